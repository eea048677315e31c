// The payment-form delete guard over 1,000,000 orders and 1,000,000 invoices
// beside the bare index probe of one order column, on the same connection.
// The guard is the list's own statement (the schema's function
// tov.formapag_em_uso: orders by either column, then invoices) for a code no
// document uses, its slowest case: every company of the head office (3 of
// the 20) is probed in every column. The bare probe asks one order column
// of one company; both answer "0". Both plans are printed with EXPLAIN
// ANALYZE (the function's own statements as it runs them). The indexes are
// made here; the management database needs the same:
//   tov.pedidos (id_empresa, cod_formapag), tov.pedidos (id_empresa, cod_formapag2),
//   dulvan.nf (id_empresa, cod_condpagto), dulvan.empresa (id_matriz).
//   build/bin/bench_formapag_guard      (server: bench/run-all or scripts/devdb)
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "data/globals.h"
#include "registers/sales/formapag_use.h"

namespace {

constexpr int Rows = 1000000;
constexpr int Companies = 20;     // 1..3 of head office 1, the rest of head office 4
constexpr rt::Long Unused = 999;  // no document names it

void explain(const char* title, const std::string& query) { bench::printPlan(std::string("-- ") + title, query); }

}  // namespace

int main() {
    if (!bench::serverGiven("bench_formapag_guard")) return 0;
    bench::Scratch scratch("formapag_guard");
    const std::string n = std::to_string(Rows), c = std::to_string(Companies);
    scratch.exec("INSERT INTO dulvan.empresa (id_empresa, razao_social, id_matriz) "
                 "SELECT i, 'Empresa ' || i, CASE WHEN i <= 3 THEN 1 ELSE 4 END "
                 "FROM generate_series(1, " + c + ") i ON CONFLICT DO NOTHING;"
                 "INSERT INTO tov.pedidos (id_empresa, tipo, situa, cod_formapag, cod_formapag2) "
                 "SELECT 1 + i % " + c + ", 'P', 0, 1 + i % 400, 1 + (i * 7) % 400 "
                 "FROM generate_series(1, " + n + ") i;"
                 "INSERT INTO dulvan.nf (id_empresa, cod_condpagto) "
                 "SELECT 1 + i % " + c + ", 1 + i % 400 FROM generate_series(1, " + n + ") i;"
                 "CREATE INDEX ON tov.pedidos (id_empresa, cod_formapag);"
                 "CREATE INDEX ON tov.pedidos (id_empresa, cod_formapag2);"
                 "CREATE INDEX ON dulvan.nf (id_empresa, cod_condpagto);"
                 "CREATE INDEX ON dulvan.empresa (id_matriz)");
    for (const char* t : {"tov.pedidos", "dulvan.nf", "dulvan.empresa"}) scratch.exec(std::string("VACUUM ANALYZE ") + t);
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    bench::Psql psql(scratch.db());

    const std::string code = std::to_string(Unused);
    const std::string guard = formapag_use::query(Unused, 1);
    const std::string probe = "SELECT count(*) FROM (SELECT 1 FROM tov.pedidos WHERE id_empresa=1 AND cod_formapag=" +
                              code + " LIMIT 1) p";
    std::vector<std::string> guardRows, probeRows;
    auto check = [&](const char* when) {
        bench::bareRead(guard, &guardRows);
        bench::bareRead(probe, &probeRows);
        if (guardRows != std::vector<std::string>{formapag_use::NotUsed})
            bench::fail(std::string("the guard finds the unused code in use") + when);
        bench::sameRows(std::string("payment-form guard") + when,
                        {{"guard", bench::digestOf(guardRows)}, {"bare index probe", bench::digestOf(probeRows)},
                         {"guard (psql)", psql.rows(guard)}});
    };
    check("");

    explain("guard (the function's call)", guard);
    const std::string companies = "ANY (ARRAY(SELECT id_empresa FROM dulvan.empresa WHERE id_matriz=1))";
    explain("guard: orders", "SELECT 1 WHERE EXISTS (SELECT 1 FROM tov.pedidos WHERE cod_formapag=" + code +
                                 " AND id_empresa = " + companies + ")");
    explain("guard: orders, second column", "SELECT 1 WHERE EXISTS (SELECT 1 FROM tov.pedidos WHERE cod_formapag2=" +
                                                code + " AND id_empresa = " + companies + ")");
    explain("guard: invoices", "SELECT 1 WHERE EXISTS (SELECT 1 FROM dulvan.nf WHERE cod_condpagto=" + code +
                                   " AND id_empresa = " + companies + ")");
    explain("bare index probe", probe);

    std::vector<bench::Side> sides{{"guard", bench::wall([&] { bench::bareRead(guard, &guardRows); })},
                                   {"bare index probe, same ODBC connection",
                                    bench::wall([&] { bench::bareRead(probe, &probeRows); })},
                                   {"guard, psql", [&] { return psql.timed(guard + ";"); }}};
    bench::interleave(sides, 500, 50);
    check(" (after timing)");
    bench::print("payment-form delete guard, code in no document (1,000,000 orders and invoices)", sides);
    const double ratio = sides[0].result.median / sides[1].result.median;
    bench::figure("payment-form guard / bare index probe", ratio, "<= 1.2x", ratio <= 1.2);
    return 0;
}
