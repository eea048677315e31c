// The carrier list over 100,000 carriers (first page of the name tab, a
// locator jump, the id tab filtered by "Situação:") beside the plain SELECT
// for the same rows (see listread.h); then the conversion factors' check for
// entry documents over 1,000,000 entry items: the form's statement (items,
// documents and products joined, with the company condition) beside the same
// statement sent bare on the same connection, both answering the same
// document, and its plan (an index probe of entradet (produ, und, id_entrada)).
//   build/bin/bench_fiscal_registers      (server: bench/run-all or scripts/devdb)
#include <cstdio>
#include <string>
#include <vector>

#include "bench/listread.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/all.h"
#include "registers/fiscal/fatconversao.h"

using bench::PageList;
using rt::ui::Direction;

namespace {

constexpr int Page = 12;

const char* Carriers =
    "INSERT INTO tov.transp (tipo, nome, cgcpf, ie, placa, ativo)"
    " SELECT 1 + i % 4, (ARRAY['Rápido ', 'Trans ', 'Expresso ', 'Cargas '])[1 + i % 4] || substr(md5(i::text), 1, 10),"
    " lpad(i::text, 14, '0'), 'ISENTO', CASE WHEN i % 3 = 0 THEN NULL ELSE 'P' || lpad(i::text, 6, '0') END,"
    " (i % 5 > 0)::int FROM generate_series(1, 100000) i";

// 1,000 products in each of 4 companies; 100,000 entry documents of 10
// items each, units among 8, spread over the companies; one more document.
const char* Entries =
    "INSERT INTO dulvan.produto (id_produto, id_empresa, id_erp, codigo, descricao, unidade)"
    " SELECT c * 10000 + p, c, p, p::text, 'Produto ' || p, 'UN'"
    " FROM generate_series(1, 4) c, generate_series(1, 1000) p;"
    "INSERT INTO dulvan.entradas (id_entrada, numero, id_empresa)"
    " SELECT d, 100000 + d, 1 + d % 4 FROM generate_series(1, 100000) d;"
    "INSERT INTO dulvan.entradet (id_entrada, produ, und)"
    " SELECT 1 + i / 10, 1 + (i::bigint * 7919) % 1000, (ARRAY['CX','PC','DZ','FD','KG','LT','MT','UN'])[1 + i % 8]"
    " FROM generate_series(0, 999999) i;"
    // Product 421 of company 2 came in boxes on the latest document of that company.
    "INSERT INTO dulvan.entradas (id_entrada, numero, id_empresa) VALUES (100001, 999999, 2);"
    "INSERT INTO dulvan.entradet (id_entrada, produ, und) VALUES (100001, 421, 'CX')";

}  // namespace

int main() {
    if (!bench::serverGiven("bench_fiscal_registers")) return 0;
    bench::Scratch scratch("fiscal_registers");
    diret.rec.transp = "tov.transp";
    scratch.exec(Carriers);
    scratch.exec(Entries);
    for (const char* t : {"tov.transp", "dulvan.produto", "dulvan.entradas", "dulvan.entradet"})
        scratch.exec(std::string("VACUUM ANALYZE ") + t);
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    if (transp.open()) bench::fail("cannot open tov.transp: " + rt::db::fileerror());
    bench::Psql psql(scratch.db());

    const std::string active = "SELECT * FROM tov.transp WHERE ativo=1 ";
    PageList names(transp, "KEYNOME", 2, "ativo=1");
    auto ids = [&] { return names.ids(); };
    bench::compare({"carrier list: name tab", [&] { names.first(Page + 1); }, ids,
                    active + "ORDER BY lower(nome), id_transp LIMIT 13", [&] { return names.sent(); }},
                   psql);
    bench::compare({"carrier list: name locator jump",
                    [&] {
                        names.rows = names.src.fetch(names.src.seekPosition(2, "expresso 8"), Direction::Forward,
                                                     Page + 1, true);
                    },
                    ids, active + "AND lower(nome) >= 'expresso 8' ORDER BY lower(nome), id_transp LIMIT 13",
                    [&] { return names.sent(); }},
                   psql);
    PageList byId(transp, "KEYID", 0, "ativo=0");
    bench::compare({"carrier list: inactive by id", [&] { byId.first(Page + 1); }, [&] { return byId.ids(); },
                    "SELECT * FROM tov.transp WHERE ativo=0 ORDER BY id_transp LIMIT 13",
                    [&] { return byId.sent(); }},
                   psql);

    // The check as the form sends it, for a unit a product's items carry in
    // the current company (the latest document found) and for one they do not.
    glo::id_empresa = 2;
    sisprod.rec.id_empresa = 2;
    sisprod.rec.id_produto = 20000 + 421;
    for (const char* unit : {"CX", "ZZ"}) {
        std::string check = fatconversao_rules::entryDocumentQuery(unit, 2, 20000 + 421, 2);
        check.pop_back();   // its ";": psql and EXPLAIN add their own
        std::vector<std::string> formRows, bareRows;
        std::string found;
        auto run = [&](const char* when) {
            auto doc = fatconversao_rules::entryDocument(unit);
            if (!doc) bench::fail(std::string("the form's check failed") + when);
            found = *doc;
            bench::bareRead(check, &bareRows);
            formRows = {found};
            if (bareRows.size() != 1 || bareRows[0] != found)
                bench::fail(std::string("the form's check and the bare statement differ") + when);
            bench::sameRows(std::string("entry-document check ") + unit + when,
                            {{"form", bench::digestOf(formRows)}, {"bare statement", bench::digestOf(bareRows)},
                             {"bare statement (psql)", psql.rows(check)}});
        };
        run("");
        bench::printPlan(std::string("-- entry-document check, unit ") + unit, check);
        std::vector<bench::Side> sides{
            {"form's check", bench::wall([&] { (void)fatconversao_rules::entryDocument(unit); })},
            {"same statement bare, same ODBC connection", bench::wall([&] { bench::bareRead(check, &bareRows); })},
            {"same statement, psql", [&] { return psql.timed(check + ";"); }}};
        bench::interleave(sides, 400, 40);
        run(" (after timing)");
        bench::print(std::string("entry-document check, unit ") + unit + " (document " +
                         (found.empty() ? std::string("none") : found) + "; 1,000,000 items)",
                     sides);
        const double ratio = sides[0].result.median / sides[1].result.median;
        bench::figure(std::string("entry-document check ") + unit + " / bare statement", ratio, "<= 1.2x",
                      ratio <= 1.2);
    }
    return 0;
}
