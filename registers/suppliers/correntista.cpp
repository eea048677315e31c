/*
 * Ties suppliers to account holders: a row of dulvan.correntista names its supplier in
 * cod_erp_for, within the company holderCompany gives. A holder's code is cod_erp_cli, or codigo
 * where that is null. codeAgrees judges a code and link writes the tie; both find the holder
 * through holderShowing, so they apply the same rule.
 */
#include "registers/suppliers/correntista.h"

#include <cstdlib>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/passthrough.h"
#include "registers/sales/ledger.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"

namespace suppliers {

namespace {

std::string ofCompany() { return "id_empresa=" + std::to_string(holderCompany()); }

void warn(const std::string& text) { rt::ui::message(text, "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok); }

}  // namespace

rt::Long holderCompany() { return sales::rowCompany(glo::id_empresa); }

rt::Long linkedCode(rt::Long supplier) {
    if (supplier == 0) return 0;
    std::string code = QUERYSQL("SELECT COALESCE(cod_erp_cli,codigo) FROM dulvan.correntista WHERE " + ofCompany() +
                                " AND cod_erp_for=" + std::to_string(supplier));
    // No row gives an empty text, which converts to 0, the same answer as for no supplier.
    return static_cast<rt::Long>(std::strtol(code.c_str(), nullptr, 10));
}

Holder holderShowing(rt::Long code) {
    Holder h;
    if (code == 0) return h;
    // Two rows are enough to tell one holder from several.
    std::string id = QUERYSQL("SELECT id_correntista, cnpj_cpf FROM dulvan.correntista WHERE " + ofCompany() +
                              " AND COALESCE(cod_erp_cli,codigo)=" + std::to_string(code) + " LIMIT 2");
    if (id.empty()) return h;
    h.count = 1;
    h.id = static_cast<rt::Long>(std::strtol(id.c_str(), nullptr, 10));
    h.document = std::string(rt::clip(sql.rec.c2.str()));
    if (sql.next() == 0) h.count = 2;
    return h;
}

bool codeAgrees(rt::Long code, std::string_view document) {
    Holder h = holderShowing(code);
    if (h.count == 2) {
        warn("Há mais de um correntista com o código " + std::to_string(code) +
             " nesta empresa.|Corrija o cadastro de correntistas ou informe outro código.");
        return false;
    }
    // A code without a holder passes, as does a holder without a document.
    if (h.count == 1 && !h.document.empty() && h.document != rt::clip(document)) {
        warn("CNPJ/CPF do correntista não confere com fornecedor!");
        return false;
    }
    return true;
}

void link(rt::Long code, rt::Long supplier) {
    Holder h = holderShowing(code);
    // With several holders the code does not tell which row to update, so nothing is written.
    if (h.count != 1) return;
    QUERYSQL("UPDATE dulvan.correntista SET cod_erp_for=" + std::to_string(supplier) +
             " WHERE id_correntista=" + std::to_string(h.id));
}

}  // namespace suppliers
