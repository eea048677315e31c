// Brands are names products point to by code, numbered per head office. Two
// system options can forbid creating or deleting them.
#include "registers/products/marca.h"

#include <string>

#include "data/globals.h"
#include "data/options.h"
#include "data/tables/dulvan.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "registers/common/search.h"
#include "registers/products/proposal.h"
#include "runtime/core/datetime.h"
#include "runtime/ui/message.h"

using namespace registers;
using rt::ui::Align;

namespace {

constexpr rt::Long NoInsertOption = 901000;
constexpr rt::Long NoDeleteOption = 902000;
constexpr int HistoryKey = rt::ui::Key::Ctrl | rt::ui::Key::Grave;

std::string headOffice() { return "id_empresa=" + std::to_string(glo::id_empmatriz); }

std::string activeFilter(const std::string& value) {
    if (value == "1") return "ativo=1";
    if (value == "0") return "ativo=0";
    return {};
}

// Names beginning with the typed text, accents and case ignored.
std::string nameFilter(const std::string& value) {
    return search::like("nome", value, search::Like::Begins).condition;
}

// The options may forbid new brands and deletes; changing and choosing stay.
bool optionsAllow(List&, rt::Long action) {
    rt::Long option = action == InsertRecord ? NoInsertOption : action == DeleteRecord ? NoDeleteOption : 0;
    if (option == 0 || CFGSISTEMA(option) == 0) return true;
    rt::ui::message(action == InsertRecord ? "Impossivel incluir!" : "Impossivel excluir!", "Aviso",
                    rt::ui::Icon::Exclamation, rt::ui::Ok);
    return false;
}

// A new brand of the head office with its next code; it stays inactive
// unless the user ticks "Ativo".
void primeNew(Form&) {
    marca.rec.id_empresa = glo::id_empmatriz;
    marca.rec.codigo =
        products::proposedCode(marca, "KEYCODIGO", fieldIndexOf(marca, &marca.rec.codigo), headOffice());
}

}  // namespace

void BrowseMARCA() {
    List l(marca, "BrowseMARCA", " Marca");
    l.ini("vrktov.ini").selectCaption("&Seleciona").form(UpdateMARCA).beforeForm(optionsAllow).thumbStops();
    l.column("Código", marca.rec.codigo, "n06", Align::Right)
        .column("Descrição", marca.rec.nome, "s25")
        .column("Id", marca.rec.id, "n06", Align::Right);
    l.tab("Código", "KEYCODIGO").entryLocator("Código:", "n06");
    l.tabOrder("Descrição", search::foldedOrder("nome"), marca.rec.nome)
        .incremental("Nome:", "s25")
        .filterEntry("Nome:", "s25", nameFilter);
    l.tab("Id", "KEYID").entryLocator("Id:", "n06");
    l.filter(headOffice);
    l.dropFilter("Ativo:", "Ativo|#1|Inativo|#0|Todos|#9", "1", activeFilter);
    l.run();
}

void UpdateMARCA() {
    Form f(marca, "UpdateMARCA", " Marca");
    f.ini("vrktov.ini")
        .titles("Nova Marca", "Editar Marca", "View Record")
        .buttons("&Ok", "&Cancelar")
        .routines(RIUpdateMarca, RIDeleteMarca, RIUpdateMarcaBegin)
        .unique("KEYID", "Id")
        .unique("KEYCODIGO", "Código + Empresa")
        .historyKey(HistoryKey)
        .prime(primeNew)
        .saveCheck([](Form&) { return products::codeGiven(marca.rec.codigo); })
        .beforeConfirm([](Form&) {
            marca.rec.da = rt::today();
            marca.rec.ha = rt::clock();
        });
    f.entry("Código:", marca.rec.codigo, "n06");
    f.entry("Id:", marca.rec.id, "n06").insertOnly().beside();
    f.check("Ativo", marca.rec.ativo);
    f.entry("Nome:", marca.rec.nome, "s25");
    f.run();
}
