/*
 * Fills the produto and sisprod buffers with a new product's starting values in two steps.
 * newProductSource picks the record to carry values over from and reports whether a duplicate was
 * asked for; prepareNewProduct takes that record and the same flag and spreads the values over
 * both buffers. Nothing is written here: the number comes later from the reservation, and the rows
 * from the save.
 */
#include "registers/products/newproduct.h"

#include <cstdlib>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/dulvan.h"
#include "data/tables/passthrough.h"
#include "registers/products/matching.h"
#include "runtime/core/datetime.h"
#include "runtime/ini/ini.h"

namespace products {

namespace {

inline constexpr rt::Long DuplicateRequest = 991;

// The code of an account id ("" -> 0).
rt::Long accountCode(rt::Long id) {
    if (id == 0) return 0;
    return std::strtol(
        QUERYSQL("SELECT codigo FROM calbet.ctbconta WHERE id_ctbconta=" + std::to_string(id)).c_str(), nullptr,
        10);
}

// Turns the ids now in sisprod into codes, one query for each non-zero id, so it has to run after
// sisprod has received its final account ids.
void showAccounts(AccountCodes& a) {
    a.own = accountCode(sisprod.rec.id_ctbconta);
    a.heldByOthers = accountCode(sisprod.rec.id_ctbconta_ept);
    a.othersHeld = accountCode(sisprod.rec.id_ctbconta_dtp);
    a.expense = accountCode(sisprod.rec.id_ctbconta_desp);
}

}  // namespace

ProdutoFields newProductSource(bool& duplicate) {
    ProdutoFields source;
    duplicate = glo::escolha == DuplicateRequest;
    if (duplicate) {
        // The request is used up here; left at 991, the next new product would be taken for a
        // duplicate as well.
        glo::escolha = 0;
        rt::Long number = std::strtol(rt::ini::get("vrktov.ini", "Produto", "Código a Duplicar").c_str(), nullptr, 10);
        // readLocal loads the source over the contents of produto, which is also where readRow
        // later looks for gênero and service code.
        if (readLocal(number)) source = produto.rec;
        return source;
    }
    // Read through varprod, so the record being prepared in produto is not disturbed.
    if (varprod.open() == 0) {
        varprod.set();
        if (varprod.previous() == 0) source = varprod.rec;
        varprod.close();
    }
    return source;
}

void prepareNewProduct(const ProdutoFields& source, bool duplicate, AccountCodes& accounts) {
    auto& p = produto.rec;
    accounts = {};
    sisprod.clear();
    sisprod.rec.id_empresa = rowCompany();
    if (duplicate) {
        // Everything of the source, but its key, number, code and full-text
        // column; the save adds a new row.
        rt::Long number = source.id;
        // Copies the source's id as well; the reservation replaces it with the new number.
        static_cast<ProdutoFields&>(p) = source;
        p.codigo.clear();
        if (number != 0 && readRow(number) == 0) {
            // The column is both emptied and marked NULL, so the source's full-text value does not
            // travel with the copied row.
            sisprod.rec.idxfti.clear();
            sisprod.setNull(sisprod.fieldIndex("IDXFTI"));
            sisprod.rec.id_produto = 0;
            sisprod.rec.id_erp = 0;
            showAccounts(accounts);
        } else {
            // A failed readRow leaves the source's number in id_erp, so the buffer is cleared once
            // more before the few values known locally are set.
            sisprod.clear();
            sisprod.rec.id_empresa = rowCompany();
            sisprod.rec.cod_estlocal = source.id_local;
            sisprod.rec.cod_st = source.cod_st;
        }
        return;
    }
    p.qualidade = 1;
    p.controlar_estoque = 1;
    p.fator = 1;
    p.tipo = 1;
    p.ativo = 1;
    p.data = rt::today();
    if (p.cod_ncm != 0) {
        // A row always comes back ("" is a failed query, already shown).
        std::string answer = QUERYSQL(
            "SELECT 'x', s.* FROM (SELECT 1) o LEFT JOIN (SELECT 1 AS found, cod_grupo,cod_subgrupo,cod_marca,"
            "cod_estlocal,id_ctbconta,id_ctbconta_ept,id_ctbconta_dtp,id_ctbconta_desp,tipo FROM dulvan.produto "
            "WHERE cod_ncm=" +
            std::to_string(p.cod_ncm) + " AND id_empresa=" + std::to_string(rowCompany()) +
            " ORDER BY id_produto LIMIT 1) s ON true");
        // The query's left join returns one row even without a match: c1 is then "x" and c2 blank.
        // With a match c2 is 1, and c3 to c11 follow the column list from cod_grupo to tipo. Of
        // several products with this NCM, the one with the lowest id_produto is taken.
        if (answer == "x" && !sql.rec.c2.blank()) {
            auto n = [](const rt::Text& t) { return std::strtol(std::string(t.clipped()).c_str(), nullptr, 10); };
            p.grupo = n(sql.rec.c3);
            p.subgr = n(sql.rec.c4);
            p.marca = n(sql.rec.c5);
            sisprod.rec.cod_estlocal = n(sql.rec.c6);
            sisprod.rec.id_ctbconta = n(sql.rec.c7);
            sisprod.rec.id_ctbconta_ept = n(sql.rec.c8);
            sisprod.rec.id_ctbconta_dtp = n(sql.rec.c9);
            sisprod.rec.id_ctbconta_desp = n(sql.rec.c10);
            sisprod.rec.tipo = sql.rec.c11.clipped();
            showAccounts(accounts);
        }
        // With an NCM given, the source is not consulted even when no product matched; group,
        // brand and location then stay as received.
        return;
    }
    p.grupo = source.grupo;
    p.subgr = source.subgr;
    p.marca = source.marca;
    p.categ = source.categ;
    sisprod.rec.cod_estlocal = source.id_local;
    sisprod.rec.cod_st = source.cod_st;
}

}  // namespace products
