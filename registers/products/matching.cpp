/*
 * Ties a product's local record to its database row through the product number. Whole records are
 * read into the shared buffers produto and sisprod, while the two id lookups answer with one
 * number and leave both buffers alone. When the database has no row, readRow borrows values from
 * whatever produto holds at that moment, so a caller who wants them loads the local record first,
 * for instance with readLocal.
 */
#include "registers/products/matching.h"

#include <cstdio>
#include <cstdlib>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "registers/sales/ledger.h"

namespace products {

rt::Long rowCompany() { return sales::rowCompany(glo::id_empresa); }

int readRow(rt::Long number) {
    // Opened once for the thread, as the product form's tables are.
    if (!sisprod.isOpen())
        if (int rc = sisprod.open()) return rc;
    sisprod.clear();
    sisprod.rec.id_empresa = rowCompany();
    sisprod.rec.id_erp = number;
    sisprod.watch();
    int rc = sisprod.get("KEYID_ERP");
    if (rc != 0) {
        // Runs for every non-zero result, so after a read error too the buffer is blank except for
        // its two key values.
        sisprod.clear();
        sisprod.rec.id_empresa = rowCompany();
        sisprod.rec.id_erp = number;
        // Without a row, the gênero and service code come from the local mirrors.
        if (produto.rec.id == number) {
            // Padded to two digits: gênero 7 gives "07". A service code with gênero 0 gives "00",
            // and with neither the field stays blank.
            if (produto.rec.genero != 0 || !produto.rec.cod_class_servico.blank()) {
                char g[8];
                std::snprintf(g, sizeof g, "%02d", static_cast<int>(produto.rec.genero));
                sisprod.rec.cod_genero = g;
            }
            sisprod.rec.cod_class_servico = produto.rec.cod_class_servico.clipped();
        }
    }
    return rc;
}

rt::Long databaseId(rt::Long company, rt::Long number) {
    return std::strtol(QUERYSQL("SELECT id_produto FROM dulvan.produto WHERE id_empresa=" + std::to_string(company) +
                                " AND id_erp=" + std::to_string(number))
                           .c_str(),
                       nullptr, 10);
}

rt::Long numberOf(rt::Long idProduto) {
    if (idProduto == 0) return 0;
    return std::strtol(
        QUERYSQL("SELECT id_erp FROM dulvan.produto WHERE id_produto=" + std::to_string(idProduto)).c_str(), nullptr,
        10);
}

bool readLocal(rt::Long number) {
    produto.clear();
    if (number <= 0 || produto.open() != 0) return false;
    produto.rec.id = number;
    bool found = produto.get("KEYID") == 0;
    if (!found) produto.clear();
    // Closing pairs with the open above; the record stays in produto for the caller.
    produto.close();
    return found;
}

std::string codeText(rt::Long number) {
    char buf[24];
    // Pads but never cuts: 1234567 keeps its seven digits.
    std::snprintf(buf, sizeof buf, "%06ld", static_cast<long>(number));
    return buf;
}

}  // namespace products
