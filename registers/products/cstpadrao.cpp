/*
 * Edits one dated cost entry of a product and keeps its tax values and final cost in step with
 * what is typed. Checks on the cost, rate and value fields call recompute, which rereads the
 * company settings, runs recomputeCost on the shared cstpadrao record and redisplays the form. A
 * rate change also locks or unlocks the value beside it. A new entry takes its product from the
 * shared produto record, which must already hold it.
 */
#include "registers/products/cstpadrao.h"

#include <array>
#include <string>

#include "data/globals.h"
#include "data/tables/local.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "registers/common/shared.h"
#include "registers/products/settings.h"
#include "runtime/core/datetime.h"
#include "runtime/core/picture.h"
#include "runtime/ui/message.h"

using namespace registers;

namespace products {

namespace {
// A cost of 200 at a rate of 18 gives 200 * 18 / 100 = 36. The hundred is a decimal too, so the
// whole calculation stays in decimal arithmetic.
void percentOf(rt::Decimal& value, const rt::Decimal& cost, const rt::Decimal& rate) {
    rt::Decimal hundred(3, 0);
    hundred = 100;
    value = cost * rate / hundred;
}
}  // namespace

// With a cost of 100, ICMS at 18 and creditOnPurchase set, and IPI at 10 without creditIpi, the
// values are 18 and 10 and the cost 128. A set rate whose setting rules it out writes 0 over the
// old value. The sum comes last because it reads the four values.
void recomputeCost(CstpadraoRecord& r, bool creditOnPurchase, bool creditIpi) {
    if (!r.taxa_icms.isZero()) {
        if (creditOnPurchase) percentOf(r.valor_icms, r.custo_forn_prod, r.taxa_icms);
        else r.valor_icms = 0;
    }
    if (!r.taxa_ipi.isZero()) {
        if (creditIpi) r.valor_ipi = 0;
        else percentOf(r.valor_ipi, r.custo_forn_prod, r.taxa_ipi);
    }
    if (!r.taxa_pis_cofins.isZero()) percentOf(r.valor_pis_cofins, r.custo_forn_prod, r.taxa_pis_cofins);
    if (!r.taxa_outros.isZero()) percentOf(r.valor_outros, r.custo_forn_prod, r.taxa_outros);
    r.valor = r.custo_forn_prod + r.valor_icms + r.valor_ipi + r.valor_pis_cofins + r.valor_outros;
}

}  // namespace products

namespace {

std::string entryId() {
    return std::to_string(cstpadrao.rec.id_produto) + " - " +
           rt::format(std::to_string(cstpadrao.rec.data.day), "d06b");
}

void recompute(Form& form) {
    products::readSettings();
    products::recomputeCost(cstpadrao.rec, tolvamip.rec.credito_tributos_entrada != 0, tolvamip.rec.cred_ipi != 0);
    form.display();
}

}  // namespace

void Updcstpadrao() {
    Form f(cstpadrao, "Updcstpadrao", "Custo de Reposição", 470, 330);
    f.ini("vrktov.ini")
        .titles("Novo", "Editar", "View Record")
        .routines(RIUpdateCstpadrao, RIDeleteCstpadrao, RIUpdateCstpadraoBegin)
        .confirmCancel(false)
        .unique("PK_CSTPADRAO", "Id (PK)")
        .audit("cstpadrao", [](Form&) { return entryId(); }, [](Form&) { return cstpadrao.rec.valor.str(); });
    // A new entry starts clean: nothing of another entry's is written with it.
    f.prime([](Form&) {
        // Clearing comes first, as it would wipe the defaults set after it.
        cstpadrao.clear();
        cstpadrao.rec.hora = rt::clock();
        cstpadrao.rec.data = rt::today();
        cstpadrao.rec.id_produto = produto.rec.id;
        cstpadrao.rec.id_empresa = EmpresaTabComp("cstpadrao");
    });
    auto& r = cstpadrao.rec;
    f.entry("Produto:", r.id_produto, "n06").readOnly();
    auto date = f.entry("Data:", r.data, "d06b");
    auto costChanged = [](Form& form) {
        recompute(form);
        return true;
    };
    f.entry("Custo Fornecedor/Produção:", r.custo_forn_prod, "n-17.4").check(costChanged);
    // Each rate beside its value: a value is computed (and locked) while its rate is set.
    struct Tax {
        rt::ui::Control value;
        const rt::Decimal* rate;
    };
    // Shared, because the handlers copy the pointer before the loop below has filled the array;
    // through it each copy sees the finished entries.
    auto taxes = std::make_shared<std::array<Tax, 4>>();
    auto states = [taxes](Form& form) {
        // A value can be typed only while its rate is 0, since recomputeCost would overwrite it
        // otherwise. In view mode all four stay locked.
        for (auto& t : *taxes) t.value.enable(t.rate->isZero() && form.action() != ViewRecord);
    };
    auto rateChanged = [states](Form& form) {
        recompute(form);
        states(form);
        return true;
    };
    const char* names[4] = {"ICMS", "IPI", "PIS/COFINS", "Outros"};
    rt::Decimal* rates[4] = {&r.taxa_icms, &r.taxa_ipi, &r.taxa_pis_cofins, &r.taxa_outros};
    rt::Decimal* values[4] = {&r.valor_icms, &r.valor_ipi, &r.valor_pis_cofins, &r.valor_outros};
    for (int i = 0; i < 4; ++i) {
        f.entry(std::string("% ") + names[i] + ":", *rates[i], "n-7.2").check(rateChanged);
        auto v = f.entry("Valor " + std::string(names[i]) + ":", *values[i], "n-17.4").check(costChanged).beside();
        (*taxes)[static_cast<std::size_t>(i)] = {v.control(), rates[i]};
    }
    f.entry("Custo Reposição:", r.valor, "n-17.6").readOnly();
    f.entry("Historico:", r.historico, "s30");
    // Day 0 is an empty date; saving is refused and the focus goes back to the date.
    f.saveCheck([date](Form& form) {
        if (cstpadrao.rec.data.day != 0) return true;
        rt::ui::message("Informe a data do custo.", "Aviso", rt::ui::Icon::Exclamation);
        form.focus(date);
        return false;
    });
    f.onEvent([states](Form& form, const rt::ui::Event& e) {
        // Recomputing on focus picks up settings changed in another window. The locks depend on
        // rates and mode alone, so setting them at opening is enough here.
        if (e.open() || e.gainedFocus()) {
            recompute(form);
            if (e.open()) states(form);
        }
        return false;
    });
    f.run();
}
