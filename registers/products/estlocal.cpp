// A stock location is a place where goods are kept and counted: own stock at
// home, own stock held by a third party, or a third party's stock held here.
#include "registers/products/estlocal.h"

#include <string>

#include "data/tables/dulvan.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "runtime/core/text.h"
#include "runtime/ui/filedialog.h"
#include "runtime/ui/message.h"

using namespace registers;
using rt::ui::Align;

namespace {

constexpr int HistoryKey = rt::ui::Key::Ctrl | rt::ui::Key::Apostrophe;
constexpr std::size_t LogoMax = 99;   // the column's length

// The logo's path, as chosen; the file itself is never opened. A path the
// column cannot hold whole is refused rather than cut.
void chooseLogo(Form& form) {
    std::string path = rt::ui::fileDialog(
        {"Selecione arquivo do logotipo", "bmp|*.bmp|wmf|*.wmf|jpeg|*.jpg|Todos|*.*", {}, false});
    if (path.empty()) return;
    if (rt::charCount(path) > LogoMax) {
        rt::ui::message("O caminho do arquivo tem mais de " + std::to_string(LogoMax) +
                            " caracteres e não cabe no cadastro.|Escolha um arquivo de caminho mais curto.",
                        "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok);
        return;
    }
    estlocal.rec.imagem_logo = path;
    form.display();
}

// No company for the location's movements is kept as NULL.
bool noCompanyAsNull(Form& form) {
    if (estlocal.rec.id_empmovto == 0) form.table().setNull(fieldIndexOf(estlocal, &estlocal.rec.id_empmovto));
    return true;
}

}  // namespace

void BrwEstLocal() {
    List l(estlocal, "BrwEstLocal", "Localização");
    l.ini("vrktov.ini").rights("Localizacao").form(Updateestlocal);
    l.column("Id", estlocal.rec.id, "n03", Align::Center).column("Nome", estlocal.rec.nome, "s30");
    l.tab("Nome", "KEYNOME").incremental("Nome:", "s30");
    l.tab("Id", "KEYID").entryLocator("Id:", "n03");
    l.run();
}

void Updateestlocal() {
    Form f(estlocal, "Updateestlocal", "Localização", 520, 280);
    f.ini("vrktov.ini")
        .titles("Novo", "Editar", "View Record")
        .routines(RIUpdateEstlocal, RIDeleteEstlocal, RIUpdateEstlocalBegin)
        .serial("dulvan.estlocal_id_estlocal_seq", estlocal.rec.id)
        .insertMode(InsertMode::StayOpen)
        .confirmCancel(false)
        .unique("KEYID", "Id")
        .audit("estlocal", estlocal.rec.id, estlocal.rec.nome)
        .historyKey(HistoryKey)
        .prime([](Form&) { estlocal.rec.sit_estoque = 1; })
        .saveCheck(noCompanyAsNull);
    f.window().handle().packed();
    // The database numbers a new location: its id is shown, never typed.
    f.entry("Id:", estlocal.rec.id, "n03").readOnly();
    f.entry("Nome:", estlocal.rec.nome, "s30");
    f.dropList("Situação Estoque:", estlocal.rec.sit_estoque,
               "Estoque próprio em poder da empresa|#1|Estoque próprio em poder de terceiros|#2|"
               "Estoque de teceiros em poder da empresa|#3");
    f.entry("Imagem Cabeçalho:", estlocal.rec.imagem_logo, "s99").tip("Imagem do Cabeçalho com Logotipo (1x6)");
    f.button("...", chooseLogo).beside();
    f.entry("Status:", estlocal.rec.status, "n1");
    f.entry("Correntista Proprietário/Estoque:", estlocal.rec.id_corr_prop, "n06");
    f.run();
}
