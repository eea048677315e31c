// A business unit is a strategic unit of one company, known by a short code
// that products and other registers carry; it may name the expense-rate set
// its sale prices are calculated with.
#include "registers/products/uen.h"

#include <string>

#include "data/globals.h"
#include "data/tables/dulvan.h"
#include "data/tables/tov.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "registers/products/proposal.h"
#include "registers/products/tabdesp.h"
#include "registers/sales/ledger.h"

using namespace registers;
using rt::ui::Align;

namespace {

// Units belong to the current company, 9001 standing for company 1.
std::string companyScope() { return "id_empresa=" + std::to_string(sales::rowCompany(glo::id_empresa)); }

void primeNew(Form&) {
    uen.rec.ativa = 1;
    uen.rec.id_empresa = sales::rowCompany(glo::id_empresa);
    uen.rec.codigo = products::proposedCode(uen, "KEYCODIGO", fieldIndexOf(uen, &uen.rec.codigo), companyScope());
}

}  // namespace

void BrowseUEN() {
    List l(uen, "BrowseUEN", "Unidade Estratégica de Negócio");
    l.ini("vrktov.ini").popup(Popup::SelectOnly).viewButton("C&onsulta").selectAlwaysShown().form(UPDATEUEN);
    l.column("Código", uen.rec.codigo, "n06", Align::Center)
        .column("Apelido", uen.rec.apelido, "s20")
        .column("Nome", uen.rec.nome, "s40");
    l.tab("Código", "KEYCODIGO").stepLocator();
    l.filter(companyScope);
    l.run();
}

void UPDATEUEN() {
    Form f(uen, "Updateuen", "Unidade Estratégica de Negócio");
    std::string description;
    rt::Long described = -1;
    f.ini("vrktov.ini")
        .routines(RIUpdateUen, RIDeleteUen, RIUpdateUenBegin)
        .unique("PK_UEN", "Id")
        .unique("KEYCODIGO", "Código + Empresa")
        .prime(primeNew)
        .saveCheck([](Form&) { return products::codeGiven(uen.rec.codigo); });
    f.window().enterAsTab(false).keypadComma(false);
    f.window().handle().packed();
    f.entry("Código:", uen.rec.codigo, "n06").insertOnly();
    f.entry("Apelido:", uen.rec.apelido, "s20");
    f.entry("Nome:", uen.rec.nome, "s40").tip("Descrição");
    // A set no row has (0 included) is chosen from the sets' list.
    f.entry("Tab Despesas:", uen.rec.id_tabdesp, "n06")
        .tip("Id Tabela de Despesas")
        .lookup(tabdesp, tabdesp.rec.id_tabdesp, BrwTabDesp, "PK_TABDESP");
    f.entry("", description, "s60").readOnly().beside();
    f.check("Ativa", uen.rec.ativa);
    f.onRefresh([&description, &described](Form& form) {
        if (described == uen.rec.id_tabdesp) return;
        described = uen.rec.id_tabdesp;
        description.clear();
        rt::db::TableOf<TabdespRecord> set;
        if (set.open() == 0) {
            set.rec.id_tabdesp = uen.rec.id_tabdesp;
            if (set.get("PK_TABDESP") == 0) description = std::string(set.rec.descricao.clipped());
            set.close();
        }
        form.display();
    });
    f.run();
}
