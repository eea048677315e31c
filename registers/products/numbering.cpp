#include "registers/products/numbering.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/sql.h"
#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "registers/common/errors.h"
#include "registers/products/matching.h"

namespace products {

namespace {

// The first number from `from` that no row of the company has: one query
// that walks the (id_erp, id_empresa) index from there to the first gap.
// -1 when the query failed.
rt::Long firstFreeInDatabase(rt::Long from) {
    std::string c = std::to_string(rowCompany()), n = std::to_string(from);
    std::string answer = QUERYSQL(
        "SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM dulvan.produto WHERE id_erp=" + n + " AND id_empresa=" + c +
        ") THEN " + n +
        " ELSE (SELECT p.id_erp+1 FROM dulvan.produto p WHERE p.id_erp>=" + n + " AND p.id_empresa=" + c +
        " AND NOT EXISTS (SELECT 1 FROM dulvan.produto q WHERE q.id_erp=p.id_erp+1 AND q.id_empresa=" + c +
        ") ORDER BY p.id_erp LIMIT 1) END");
    if (answer.empty()) return -1;
    return std::strtol(answer.c_str(), nullptr, 10);
}

// The first number from `from` that no local record has, reading the file in
// key order from there. -1 on a read error.
rt::Long firstFreeInFile(rt::Long from) {
    if (varprod.open() != 0) return -1;
    varprod.clear();
    varprod.rec.id = from;
    varprod.setFrom("KEYID");
    rt::Long free = from;
    int rc;
    while ((rc = varprod.next()) == 0 && varprod.rec.id <= free)
        if (varprod.rec.id == free) ++free;
    varprod.close();
    return rc == 0 || rc == rt::db::RecordNotAvailable ? free : -1;
}

}  // namespace

int ProximoIdProduto() {
    std::string where = "id_empresa=" + std::to_string(rowCompany()) + " AND id_erp<900000";
    if (produto.rec.grupo != 0) where += " AND cod_grupo=" + std::to_string(produto.rec.grupo);
    else if (!sisprod.rec.tipo.blank()) where += " AND tipo=" + TXTSQL(sisprod.rec.tipo.clipped());
    // The product created last, not the highest number; a row always comes
    // back, so "" is a failure.
    std::string last = QUERYSQL("SELECT coalesce((SELECT id_erp+1 FROM dulvan.produto WHERE " + where +
                                " ORDER BY id_produto DESC LIMIT 1),0)");
    if (last.empty()) return rt::db::FileSystemErr;
    rt::Long candidate = std::max<rt::Long>(std::strtol(last.c_str(), nullptr, 10), 1);
    for (;;) {
        rt::Long db = firstFreeInDatabase(candidate);
        if (db < 0) return rt::db::FileSystemErr;
        rt::Long local = firstFreeInFile(db);
        if (local < 0) return rt::db::errorcode() ? rt::db::errorcode() : rt::db::FileSystemErr;
        if (local == db) {
            produto.rec.id = db;
            return 0;
        }
        candidate = local;
    }
}

int numberNewProduct() {
    // The highest local number first: an unreadable file stops the numbering.
    ProdutoRecord keep = produto.rec;
    produto.clear();
    produto.set("KEYID");
    int rc = produto.previous();
    rt::Long highest = rc == 0 ? produto.rec.id : 0;
    produto.rec = keep;
    if (rc != 0 && rc != rt::db::RecordNotAvailable) return rc;
    produto.rec.id = highest + 1;
    return ProximoIdProduto();
}

void codeFromNumber() { produto.rec.codigo = codeText(produto.rec.id); }

void sayModelKeyTaken() {
    if (varprod.open() != 0) return;
    static_cast<ProdutoFields&>(varprod.rec) = static_cast<const ProdutoFields&>(produto.rec);
    bool taken = varprod.get("KEYID_PRODMOD") == 0;
    varprod.close();
    if (taken) registers::warning(24, "Id Produto Modelo");
}

registers::Reservation reserveNumber(std::string& position) {
    ProdutoRecord prepared = produto.rec;
    auto r = registers::reserveRow(
        produto,
        [&] {
            produto.rec = prepared;
            return numberNewProduct();
        },
        position, sayModelKeyTaken);
    if (r == registers::Reservation::Held) codeFromNumber();
    return r;
}

}  // namespace products
