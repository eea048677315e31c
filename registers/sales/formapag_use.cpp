#include "registers/sales/formapag_use.h"

namespace formapag_use {

std::string query(rt::Long code, rt::Long headOffice) {
    // The companies as an array: each EXISTS is one index scan over their keys.
    std::string companies = "id_empresa = ANY(ARRAY(SELECT id_empresa FROM dulvan.empresa WHERE id_matriz=" +
                            std::to_string(headOffice) + "))";
    auto exists = [&](const char* table, const char* column) {
        return std::string("EXISTS (SELECT 1 FROM ") + table + " WHERE " + companies + " AND " + column + "=" +
               std::to_string(code) + ")";
    };
    return "SELECT CASE WHEN " + exists("tov.pedidos", "cod_formapag") + " OR " +
           exists("tov.pedidos", "cod_formapag2") + " THEN " + InOrders + " WHEN " +
           exists("dulvan.nf", "cod_condpagto") + " THEN " + InInvoices + " ELSE " + NotUsed + " END";
}

}  // namespace formapag_use
