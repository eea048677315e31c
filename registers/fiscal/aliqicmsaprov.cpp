// ICMS credit rates for Simples billing, per company and month.
#include "registers/fiscal/aliqicmsaprov.h"

#include <string>

#include "data/globals.h"
#include "data/tables/dulvan.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "runtime/core/datetime.h"

using namespace registers;
using rt::ui::Align;

namespace {

constexpr const char* Ini = "vrktov.ini";
// Month and year ("08/2026"); the rate in two decimals up to 99,99.
constexpr const char* MonthPicture = "d014b";
constexpr const char* RatePicture = "n5.2";

// Whatever day was typed, a month's rate is stored on its first day.
bool firstOfMonth(Form&) {
    std::int32_t d = aliqicmsaprov.rec.mesano;
    if (d) aliqicmsaprov.rec.mesano = rt::date(rt::month(d), 1, rt::year(d));
    return true;
}

}  // namespace

void BrowseAliqIcmsAprov() {
    List l(aliqicmsaprov, "BrowseAliqIcmsAprov", "Alíq. Aproveitamento ICMS - Faturamento Simples");
    l.ini(Ini).form(Updatealiqicmsaprov).popup(Popup::None);
    l.column("Empresa", aliqicmsaprov.rec.id_empresa, "n06", Align::Right)
        .column("Mês/Ano", aliqicmsaprov.rec.mesano, MonthPicture, Align::Center)
        .column("Alíq. ICMS", aliqicmsaprov.rec.aliq_icms, RatePicture, Align::Right);
    l.tab("Mês/Ano", "KEY_MESANO").entryLocator("Mês/Ano:", MonthPicture);
    l.filter([] { return "id_empresa=" + std::to_string(glo::id_empresa); });
    l.run();
}

void Updatealiqicmsaprov() {
    Form f(aliqicmsaprov, "Updatealiqicmsaprov", "Alíquota ICMS", 360, 200);
    f.ini(Ini)
        .routines(RIUpdateAliqicmsaprov, RIDeleteAliqicmsaprov, RIUpdateAliqicmsaprovBegin)
        .unique("PK_ALIQICMSAPROV", "Id (PK)")
        .unique("KEY_MESANO", "Mês/Ano + Empresa")
        .prime([](Form&) { aliqicmsaprov.rec.id_empresa = glo::id_empresa; })
        .saveCheck(firstOfMonth);
    f.window().keypadComma(true);
    f.entry("Empresa:", aliqicmsaprov.rec.id_empresa, "n06").readOnly();
    // Required: a blank month would escape the one-rate-per-month key.
    // Refused fields keep the focus without a word, as in every fiscal register.
    f.entry("Mês/Ano:", aliqicmsaprov.rec.mesano, MonthPicture).required().stopsSilently();
    f.entry("Alíquota ICMS:", aliqicmsaprov.rec.aliq_icms, RatePicture).tip("Alíquota de 0,00 a 99,99");
    f.run();
}
