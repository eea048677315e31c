/*
 * Builds and runs the SQL for the rows an operation type keeps in other tables. Reads run at once;
 * the rewrites are only returned as text, so that the form decides when they are sent. The two row
 * readers share the global sql buffer and copy what they need out of it before returning, since a
 * later query into that buffer replaces the rows. A rewrite deletes before it inserts, so its
 * statements must go through sendAll in the order given, inside the caller's transaction if a
 * failure midway is to leave the old rows in place.
 */
#include "registers/fiscal/tes_sets.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>

#include "data/sql.h"
#include "data/tables/all.h"
#include "registers/common/shared.h"

namespace tes_sets {

namespace {

std::string n(rt::Long v) { return std::to_string(v); }

// Reads the leading digits and stops at the first other character: "12a" gives 12, and empty text
// gives 0, which the callers treat as "none".
rt::Long number(const std::string& text) { return static_cast<rt::Long>(std::strtol(text.c_str(), nullptr, 10)); }

// The result goes into a VALUES list without quotes, unlike the columns that pass through TXTSQL.
std::string digits(std::string_view text) { return ValorOuNull(text); }

}  // namespace

// 9003 gives 3, while 9000 itself is not above the limit and stays 9000.
rt::Long accountingCompany(rt::Long company) { return company > 9000 ? company - 9000 : company; }

rt::Long proposedId(rt::Long headOffice) {
    std::string h = n(headOffice);
    // GREATEST skips a NULL, so an empty table does not spoil the other two maxima, and COALESCE
    // turns "all empty" into 0. Maxima of 40, 52 and none give 53; three empty tables give 1. The
    // type table is read across companies, the other two for the head office only.
    std::string max = QUERYSQL("SELECT COALESCE(GREATEST((SELECT MAX(id_tes) FROM calbet.tes),"
                               " (SELECT MAX(cod_tes) FROM dulvan.tesxcfop WHERE id_empresa=" + h + "),"
                               " (SELECT MAX(cod_tes) FROM dulvan.stxtes WHERE id_empresa=" + h + ")), 0) + 1;");
    return number(max);
}

bool cfopKnown(rt::Long code) {
    if (code == 0) return true;
    bool found = false;
    // A complement table that does not open is not an error here: the search goes on in the CFOP
    // table.
    if (cfop2.open() == 0) {
        cfop2.clear();
        cfop2.rec.codig = code;
        found = cfop2.get("KEYCODIG") == 0;
        cfop2.close();
    }
    if (found) return true;
    if (cfop.open() != 0) return false;
    cfop.clear();
    // Integer division drops the sub-item: 510201 / 100 = 5102.
    cfop.rec.id = code / 100;
    found = cfop.get("KEYID") == 0;
    cfop.close();
    return found;
}

void insertSorted(std::vector<Pair>& pairs, Pair p) {
    // The upper bound places a pair after its equals, so duplicates are kept, not merged. With
    // (3,0), (3,7), (5,0) present, (3,5) lands between the first two. The vector must already be
    // in this order.
    auto at = std::upper_bound(pairs.begin(), pairs.end(), p, [](const Pair& a, const Pair& b) {
        return std::tie(a.rule, a.exclusive) < std::tie(b.rule, b.exclusive);
    });
    pairs.insert(at, std::move(p));
}

std::vector<Pair> readPairs(rt::Long company, rt::Long code, rt::Long headOffice) {
    std::vector<Pair> pairs;
    std::string h = n(headOffice);
    // Pairs are filtered by company, but names come from the head office. The outer joins keep a
    // pair whose rule has no row there, or whose exclusive rule is 0.
    std::string q = "SELECT a.cod_st, b.descricao, a.cod_st_exclusivo, c.descricao FROM dulvan.stxtes a"
                    " LEFT OUTER JOIN dulvan.st b ON (a.cod_st=b.codigo AND b.id_empresa=" + h + ")"
                    " LEFT OUTER JOIN dulvan.st c ON (a.cod_st_exclusivo=c.codigo AND c.id_empresa=" + h + ")"
                    " WHERE a.cod_tes=" + n(code) + " AND a.id_empresa=" + n(company) + ";";
    if (QUERYSQL(q, &sql) == "1")
        do {
            // Pair takes both codes before both names, hence c1, c3, c2, c4.
            insertSorted(pairs, {number(std::string(sql.rec.c1.clipped())), number(std::string(sql.rec.c3.clipped())),
                                 std::string(sql.rec.c2.clipped()), std::string(sql.rec.c4.clipped())});
        } while (sql.next() == 0);
    return pairs;
}

std::string ruleName(rt::Long code, rt::Long headOffice) {
    if (code == 0) return {};
    return QUERYSQL("SELECT descricao FROM dulvan.st WHERE codigo=" + n(code) + " AND id_empresa=" + n(headOffice) +
                    " LIMIT 1;");
}

bool readOwnRow(rt::Long company, rt::Long id, OwnRow& row) {
    // cfop=0 tells the type's own row from the credit rows of its CFOPs, which live in the same
    // table.
    std::string q = "SELECT conta_deb_ctb, hist_deb_ctb, conta_cre_ctb, hist_cre_ctb, cod_conta_icms_deb,"
                    " cod_conta_pis_deb, cod_conta_cofins_deb, cod_acum_av, cod_acum_ap FROM calbet.tesxctb"
                    " WHERE id_empresa=" + n(company) + " AND id_tes=" + n(id) + " AND cfop=0;";
    // On false the caller's row is left untouched.
    if (QUERYSQL(q, &sql) != "1") return false;
    auto& r = sql.rec;
    row.debit = r.c1.clipped();
    row.debitHistory = r.c2.clipped();
    row.credit = r.c3.clipped();
    row.creditHistory = r.c4.clipped();
    row.icms = number(std::string(r.c5.clipped()));
    row.pis = number(std::string(r.c6.clipped()));
    row.cofins = number(std::string(r.c7.clipped()));
    row.cashCode = r.c8.clipped();
    row.termCode = r.c9.clipped();
    return true;
}

std::vector<std::string> ownRowStatements(rt::Long company, rt::Long id, const OwnRow& row) {
    std::string c = n(company), t = n(id);
    // The INSERT does not name cfop, so the column has to come out as 0 by itself for readOwnRow,
    // and the next DELETE, to find the row again.
    return {"DELETE FROM calbet.tesxctb WHERE id_empresa=" + c + " AND id_tes=" + t + " AND cfop=0;",
            "INSERT INTO calbet.tesxctb(id_empresa, id_tes, conta_deb_ctb, hist_deb_ctb, conta_cre_ctb, hist_cre_ctb,"
            " cod_conta_icms_deb, cod_conta_pis_deb, cod_conta_cofins_deb, cod_acum_av, cod_acum_ap) VALUES (" +
                c + ", " + t + ", " + TXTSQL(row.debit, 1) + ", " + TXTSQL(row.debitHistory, 1) + ", " +
                TXTSQL(row.credit, 1) + ", " + TXTSQL(row.creditHistory, 1) + ", " + digits(n(row.icms)) + ", " +
                digits(n(row.pis)) + ", " + digits(n(row.cofins)) + "," + digits(row.cashCode) + "," +
                digits(row.termCode) + ");"};
}

std::vector<std::string> pairStatements(rt::Long company, rt::Long code, const std::vector<Pair>& pairs) {
    std::string c = n(company), t = n(code);
    // With no pairs the DELETE stands alone, which clears the type's set.
    std::vector<std::string> out{"DELETE FROM dulvan.stxtes WHERE cod_tes=" + t + " AND id_empresa=" + c + ";"};
    for (const auto& p : pairs)
        out.push_back("INSERT INTO dulvan.stxtes(id_empresa, cod_st, cod_tes, cod_st_exclusivo) VALUES (" + c + ", " +
                      n(p.rule) + ", " + t + ", " + n(p.exclusive) + ");");
    return out;
}

std::vector<std::string> creditStatements(rt::Long company, rt::Long id, rt::Long cfop, const std::string& product,
                                          rt::Long account, rt::Long history) {
    std::vector<std::string> out{"DELETE FROM calbet.tesxctb WHERE id_empresa=" + n(company) + " AND id_tes=" + n(id) +
                                 " AND cfop=" + n(cfop) + " AND tipo_produto=" + TXTSQL(product, 1) + ";"};
    // Only when both are 0 is the row left out, so saving zeros removes it; account 0 with history
    // 15 is still written.
    if (account != 0 || history != 0)
        out.push_back("INSERT INTO calbet.tesxctb(id_empresa, id_tes, conta_cre_ctb, hist_cre_ctb, cfop, tipo_produto)"
                      " VALUES (" + n(company) + ", " + n(id) + ", " + TXTSQL(n(account), 1) + ", " +
                      TXTSQL(n(history), 1) + ", " + TXTSQL(n(cfop), 1) + "," + TXTSQL(product, 1) + ");");
    return out;
}

std::string creditDeleteUnshared(rt::Long company, rt::Long id, rt::Long headOffice, rt::Long code, rt::Long cfop,
                                 const std::string& product) {
    // The subquery looks at the CFOP rows as they are when it runs, so the row being removed must
    // already be gone, or it would count as a user of its own account. The accounting table is
    // keyed by the type's id, the CFOP table by its code.
    return "DELETE FROM calbet.tesxctb WHERE id_empresa=" + n(company) + " AND id_tes=" + n(id) + " AND cfop=" +
           n(cfop) + " AND tipo_produto=" + TXTSQL(product, 1) +
           " AND NOT EXISTS (SELECT 1 FROM dulvan.tesxcfop WHERE id_empresa=" + n(headOffice) + " AND cod_tes=" +
           n(code) + " AND cfop=" + n(cfop) + " AND tipo_produto=" + TXTSQL(product, 1) + ");";
}

bool sendAll(const std::vector<std::string>& statements) {
    // Statements sent before the failing one are not undone here; that is left to the caller's
    // transaction.
    for (const auto& s : statements)
        if (QUERYSQL(s) != "1") return false;
    return true;
}

}  // namespace tes_sets
