/*
 * Edits one supplier link of the open product in a form bound to the corxpro record. The prime
 * step fills company, date and database product id, the supplier check keeps forne in step with
 * the typed supplier code, and two save checks demand a unit and fill the account holder and the
 * change date. The form and its handlers share the global buffers corxpro, forne and produto, so
 * produto must hold the product before UpdatePROx is called. The unit choices come from
 * supplierUnits when the window opens.
 */
#include "registers/products/prox.h"

#include <algorithm>
#include <memory>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "data/tables/tov.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "registers/common/picker.h"
#include "registers/products/matching.h"
#include "registers/products/settings.h"
#include "registers/suppliers/corxpro.h"
#include "runtime/core/datetime.h"
#include "runtime/core/text.h"
#include "runtime/ui/window.h"

using namespace registers;

namespace products {

std::vector<std::string> supplierUnits(const std::string& unit, rt::Long product) {
    std::vector<std::string> units;
    if (!rt::clip(unit).empty()) units.emplace_back(rt::clip(unit));
    // The tests on B in the WHERE drop conversions without a matching product, though the join is
    // an outer one.
    if (QUERYSQL("SELECT A.unid_conv FROM dulvan.fatconversao as A left outer join dulvan.produto as B "
                 "on(A.id_produto=B.id_produto and A.id_empresa=B.id_empresa) WHERE A.id_empresa=" +
                     std::to_string(rowCompany()) + " AND B.id_erp=" + std::to_string(product) + ";",
                 &sql) == "1")
        do {
            std::string u(rt::clip(sql.rec.c1.str()));
            if (!u.empty()) units.push_back(u);
        } while (sql.next() == 0);
    // unique removes only neighbours that are equal, so the sort must come first: UN from the
    // product with CX and UN from conversions gives CX, UN, UN and then CX, UN.
    std::sort(units.begin(), units.end());
    units.erase(std::unique(units.begin(), units.end()), units.end());
    return units;
}

}  // namespace products

namespace {

struct Screen {
    std::string product;
    rt::ui::Control unit;
};

// Clears forne before the keyed read, and again when the code is 0 or not found, so the name
// beside the code goes blank and does not show a previous supplier.
void showSupplier() {
    rt::Long id = corxpro.rec.id_erp_forne;
    forne.clear();
    forne.rec.id = id;
    if (id == 0 || forne.get("KEYID") != 0) forne.clear();
}

}  // namespace

void UpdatePROx() {
    auto s = std::make_shared<Screen>();
    products::readSettings();
    const int decimals = std::min<int>(tolvamip.rec.cd_preco, 4);
    s->product = suppliers::codeText(produto.rec.id) + " - " + std::string(produto.rec.nome.clipped());
    // True only when this call opened the file, so the close at the end leaves a file the caller
    // had open as it was.
    const bool forneOpened = !forne.isOpen() && forne.open() == 0;
    Form f(corxpro, "UpdatePROx", "Update the ProxFor File", 560, 300);
    f.ini("vrktov.ini")
        .titles("Novo", "Edita", "View Record")
        .buttons("&Ok", "&Cancelar")
        .routines(RIUpdateCorxpro, RIDeleteCorxpro, RIUpdateCorxproBegin)
        .conflictFlag(1)
        .serial("dulvan.corxpro_id_corxpro_seq", corxpro.rec.id_corxpro)
        .insertMode(InsertMode::StayOpen)
        .confirmCancel(false)
        .historyKey(rt::ui::Key::Ctrl | rt::ui::Key::Grave)
        .unique("KEYID", "Id")
        .unique("KEYDESCR_PROD_FORNE", "Descrição + Id")
        .unique("KEYFORPRODUND", "Empresa + Fornecedor (ERP) + Cód. Prod. Forn. + Unidade Forn.")
        .unique("KEYCOD_PROD_FORNE2", "Código + Id")
        .prime([](Form&) {
            const rt::Long company = suppliers::linkCompany();
            corxpro.rec.id_empresa = company;
            corxpro.rec.data = rt::today();
            corxpro.rec.id_produto = products::databaseId(company, produto.rec.id);
        });
    auto& r = corxpro.rec;
    f.entry("Fornecedor:", r.id_erp_forne, "n06")
        .lookup(forne, forne.rec.id, [] { pickWith("BROWSEFORNECEDORES"); })
        .check([](Form& form) {
            showSupplier();
            form.display();
            return true;
        });
    f.entry("", forne.rec.nome, "s50").readOnly().noHistory().beside();
    f.entry("Produto:", s->product, "s70").readOnly().noHistory();
    f.entry("Código:", r.cod_prod_forne, "s15");
    s->unit = f.dropList("Unidade:", r.und_prod_forne, "").control();
    f.entry("Descrição :", r.descr_prod_forne, "s60");
    // With 2 price decimals the picture is n-10.2, with 6 the cap makes it n-10.4, and with 0 the
    // point is left out.
    f.entry("Custo:", r.preco_compra, decimals > 0 ? "n-10." + std::to_string(decimals) : std::string("n-10"))
        .check([](Form& form) {
            // Accepting the price sets its date to today; the validating pass skips this, so that
            // a date typed afterwards in the next field is kept.
            if (!form.validating()) {
                corxpro.rec.data = rt::today();
                form.display();
            }
            return true;
        });
    f.entry("Data:", r.data, "d06b");

    f.saveCheck([s](Form& form) {
        if (!corxpro.rec.und_prod_forne.clipped().empty()) return true;
        form.window().select(s->unit);
        return false;
    });
    f.saveCheck([](Form&) {
        auto& c = corxpro.rec;
        const std::string company = std::to_string(suppliers::linkCompany());
        // No account holder gives 0, stored as 0.
        c.id_correntista = std::strtol(QUERYSQL("SELECT id_correntista FROM dulvan.correntista where id_empresa=" +
                                                company + " and cod_erp_for=" + std::to_string(c.id_erp_forne))
                                           .c_str(),
                                       nullptr, 10);
        c.dt_atual = rt::today();
        // Zero and blank mean no value here, so they are stored as NULL and not as 0 or empty
        // text.
        if (c.id_subgrupo == 0) corxpro.setNull(corxpro.fieldIndex("ID_SUBGRUPO"));
        if (c.unidade_entrada.clipped().empty()) corxpro.setNull(corxpro.fieldIndex("UNIDADE_ENTRADA"));
        return true;
    });
    f.onEvent([s](Form& form, const rt::ui::Event& e) {
        if (e.open()) {
            std::vector<rt::ui::Choice::Item> items;
            for (auto& u : products::supplierUnits(std::string(produto.rec.unida.clipped()), produto.rec.id))
                items.push_back({u, u});
            rt::ui::Choice(&form.window(), s->unit.id()).items(std::move(items));
            showSupplier();
            form.display();
        }
        return false;
    });
    showSupplier();
    f.run();
    if (forneOpened) forne.close();
}
