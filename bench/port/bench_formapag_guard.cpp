// The payment-form delete guard over 1,000,000 orders and 1,000,000 invoices
// against the bare index probe of one order column, on the same connection.
// Run by hand with the test server's variables set (scripts/devdb):
//   build/bin/bench_formapag_guard
// The guard is the list's own statement (the schema's function
// tov.formapag_em_uso: orders by either column, then invoices) for a code no
// document uses, its slowest case: every company of the head office (3 of
// the 20) is probed in every column. The bare probe is
// "SELECT 1 FROM tov.pedidos WHERE id_empresa=... AND cod_formapag=... LIMIT 1".
// Both plans are printed with EXPLAIN ANALYZE, then the median times of the
// round trips and their ratio. The indexes are made here; the management
// database needs the same:
//   tov.pedidos (id_empresa, cod_formapag), tov.pedidos (id_empresa, cod_formapag2),
//   dulvan.nf (id_empresa, cod_condpagto), dulvan.empresa (id_matriz).
#include <cstdio>
#include <string>

#include "bench/bench_db_common.h"
#include "registers/sales/formapag_use.h"

namespace {

constexpr int Rows = 1000000;
constexpr int Companies = 20;     // 1..3 of head office 1, the rest of head office 4
constexpr rt::Long Unused = 999;  // no document names it

void explain(const char* title, const std::string& query) {
    std::printf("-- %s\n", title);
    SQLHSTMT st;
    SQLAllocHandle(SQL_HANDLE_STMT, bench::rawConnection(), &st);
    std::string sql = "EXPLAIN (ANALYZE, COSTS OFF) " + query;
    if (SQL_SUCCEEDED(SQLExecDirect(st, (SQLCHAR*)sql.c_str(), SQL_NTS))) {
        char line[1024];
        SQLLEN ind;
        while (SQL_SUCCEEDED(SQLFetch(st)))
            if (SQL_SUCCEEDED(SQLGetData(st, 1, SQL_C_CHAR, line, sizeof line, &ind))) std::printf("   %s\n", line);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
}

}  // namespace

int main() {
    lumo::test::Database* db = nullptr;
    if (!bench::start(db)) return 0;
    std::printf("filling %d orders and %d invoices...\n", Rows, Rows);
    std::string n = std::to_string(Rows), c = std::to_string(Companies);
    bool ok = bench::bareExec("INSERT INTO dulvan.empresa (id_empresa, razao_social, id_matriz) "
                              "SELECT i, 'Empresa ' || i, CASE WHEN i <= 3 THEN 1 ELSE 4 END "
                              "FROM generate_series(1, " + c + ") i ON CONFLICT DO NOTHING") &&
              bench::bareExec("INSERT INTO tov.pedidos (id_empresa, tipo, situa, cod_formapag, cod_formapag2) "
                              "SELECT 1 + i % " + c + ", 'P', 0, 1 + i % 400, 1 + (i * 7) % 400 "
                              "FROM generate_series(1, " + n + ") i") &&
              bench::bareExec("INSERT INTO dulvan.nf (id_empresa, cod_condpagto) "
                              "SELECT 1 + i % " + c + ", 1 + i % 400 FROM generate_series(1, " + n + ") i") &&
              bench::bareExec("CREATE INDEX ON tov.pedidos (id_empresa, cod_formapag)") &&
              bench::bareExec("CREATE INDEX ON tov.pedidos (id_empresa, cod_formapag2)") &&
              bench::bareExec("CREATE INDEX ON dulvan.nf (id_empresa, cod_condpagto)") &&
              bench::bareExec("CREATE INDEX ON dulvan.empresa (id_matriz)") &&
              bench::bareExec("ANALYZE tov.pedidos; ANALYZE dulvan.nf; ANALYZE dulvan.empresa");
    if (!ok) {
        std::printf("could not fill the tables\n");
        return 1;
    }

    std::string guard = formapag_use::query(Unused, 1);
    std::string probe = "SELECT 1 FROM tov.pedidos WHERE id_empresa=1 AND cod_formapag=" + std::to_string(Unused) +
                        " LIMIT 1";
    auto runGuard = [&] { bench::bareQuery(guard); };
    auto runProbe = [&] { bench::bareQuery(probe); };
    for (int i = 0; i < 50; ++i) {   // warm the caches and the connection
        runGuard();
        runProbe();
    }
    explain("guard (the function's call)", guard);
    // The function's own statements, as its plans run them.
    explain("guard: orders", "SELECT 1 WHERE EXISTS (SELECT 1 FROM tov.pedidos WHERE cod_formapag=999 AND id_empresa = "
                             "ANY (ARRAY(SELECT id_empresa FROM dulvan.empresa WHERE id_matriz=1)))");
    explain("guard: invoices", "SELECT 1 WHERE EXISTS (SELECT 1 FROM dulvan.nf WHERE cod_condpagto=999 AND id_empresa = "
                               "ANY (ARRAY(SELECT id_empresa FROM dulvan.empresa WHERE id_matriz=1)))");
    explain("bare index probe", probe);
    auto [tg, tp] = bench::medians(501, runGuard, runProbe);
    std::printf("\nmedian round trips over the same connection (501 runs each):\n");
    std::printf("  bare index probe  %8.1f us\n", tp * 1e6);
    std::printf("  guard             %8.1f us   ratio %.2f\n", tg * 1e6, tg / tp);
    std::printf("  paired ratio      %8.2f\n", bench::pairedRatio(501, runGuard, runProbe));
    delete db;
    return 0;
}
