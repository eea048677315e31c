// A supplier's product links: the links whose product is known, with the
// product's code (joined from dulvan.produto) and its reference (from the
// local product file, read once per product while the list is open).
#include "registers/suppliers/consprodforne.h"

#include <string>
#include <unordered_map>

#include "data/globals.h"
#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "data/tables/tov.h"
#include "registers/common/frame.h"
#include "registers/suppliers/corxpro.h"

using namespace registers;
using rt::ui::Align;

namespace {

// References of the local products shown; forgotten each time the list comes
// back to the front, so that a product changed meanwhile shows as it is now.
class References {
public:
    std::string of(const std::string& codeText) {
        rt::Long code = std::strtol(codeText.c_str(), nullptr, 10);
        if (code == 0) return {};
        auto it = known_.find(code);
        if (it != known_.end()) return it->second;
        if (known_.size() > 1000) known_.clear();
        std::string ref = products::readLocal(code) ? std::string(produto.rec.refer.clipped()) : std::string();
        known_.emplace(code, ref);
        return ref;
    }
    void forget() { known_.clear(); }

private:
    std::unordered_map<rt::Long, std::string> known_;
};

}  // namespace

void ConsProdutosFornecedor(rt::Long supplier) {
    forne.open();
    forne.clear();
    forne.rec.id = supplier;
    if (forne.get("KEYID") != 0) forne.clear();
    std::string supplierText = suppliers::codeText(supplier);
    if (!forne.rec.nome.clipped().empty()) supplierText += " - " + std::string(forne.rec.nome.clipped());
    suppliers::completeLinks(supplier);

    References refs;
    List l(corxpro, "ConsProdutosFornecedor", " Consulta Produtos do Fornecedor", 680, 420);
    l.ini("vrk01.INI").form([supplier] {
        if (GlobalRequest == InsertRecord) corxpro.rec.id_erp_forne = supplier;
        UpdateCorxPro();
    });
    l.header([&supplierText](rt::ui::Container& c) {
        c.entry("Fornecedor:", supplierText, "s60").readOnly(true);
        c.entry("CNPJ/CPF:", forne.rec.cgcpf, "s18").readOnly(true);
    });
    l.source("SELECT c.*, coalesce(p.id_erp, 0) AS cod_produto FROM dulvan.corxpro c"
             " LEFT JOIN dulvan.produto p ON p.id_produto = c.id_produto");
    l.column("Código", corxpro.rec.cod_prod_forne, "s15")
        .column("Código Barras", corxpro.rec.cod_barras_forne, "s14")
        .column("Descrição", corxpro.rec.descr_prod_forne, "s60", Align::Left, 28)
        .column("Und.", corxpro.rec.und_prod_forne, "s6")
        .column(
            "Referência", [&refs](const RowView& r) { return refs.of(r.joined("cod_produto")); }, "s20",
            Align::Left, 12)
        .joined("Id", "cod_produto", "n06", Align::Right);
    l.filter([supplier] {
        return "id_empresa=" + std::to_string(suppliers::linkCompany()) +
               " and id_produto>0 and id_erp_forne=" + std::to_string(supplier);
    });
    l.tab("Descrição", "KEYDESCR_PROD_FORNE").incremental("Descrição:", "s30");
    l.tab("Código", "KEYCOD_PROD_FORNE2").entryLocator("Código:", "s15");
    l.rows(8);
    l.onEvent([&refs](List&, const rt::ui::Event& e) {
        if (e.gainedFocus()) refs.forget();
        return false;
    });
    l.run();
    forne.close();
}
