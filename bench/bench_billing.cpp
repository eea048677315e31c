// The billing run and the contract list, among 100,000 contracts:
// - the billing run of an edition of 10,000 contracts on a payment form of 4
//   instalments, the collection sheet's pages included, beside the floor:
//   the same receivables and billing dates written set-based by one
//   statement; and beside psql running the per-contract transactions (lock,
//   4 inserts, the billing date) from a script. All three write the same
//   rows, every column checked;
// - the contract list's page with the customer's name by LEFT JOIN, opening
//   and a page down, beside the plain keyset SELECT over the same join (see
//   listread.h).
//   build/bin/bench_billing       (server: bench/run-all or scripts/devdb)
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/listread.h"
#include "contracts/relcobranca.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/lumo.h"
#include "runtime/core/datetime.h"
#include "runtime/ui/message.h"

using bench::PageList;
using rt::ui::Direction;

namespace {

// Contracts is how many of the seeded contracts belong to list 1, the edition that gets billed.
// The list reads below ask for Page + 1 rows, 15, on both sides of the comparison.
constexpr int Contracts = 10000, Page = 14;
// Stops after the join, with a trailing space, so that each comparison can append its own WHERE
// and ORDER BY.
const std::string Columns =
    "SELECT c.id, c.numero, c.data, c.id_lista, c.id_cliente, c.contato, c.id_vendedor, c.taxa_comissao, "
    "c.id_publicidade, c.foto_publicidade, c.valor_contrato, c.valor_rec_antecipado, c.condicao_pagto, "
    "c.id_cobranca, c.data_faturamento, c.obs, r.razao FROM lumo.contrato c LEFT JOIN tov.corrent r "
    "ON r.id_corrent = c.id_cliente ";
// Returns the data to its unbilled state between runs. Without it the set-based statement, which
// takes only contracts with no billing date, would find nothing to do.
const std::string Unbill = "DELETE FROM tov.ctr WHERE status = 3; UPDATE lumo.contrato SET data_faturamento = NULL "
                           "WHERE id_lista = 1 AND data_faturamento IS NOT NULL";

// psql's script: per contract the transaction the billing run makes.
std::string script() {
    std::string s;
    for (int id = 1; id <= Contracts; ++id) {
        const std::string n = std::to_string(id);
        char doc[8];
        // Contract 42 becomes "000042". The number can be built from the id because the seeded
        // contracts have both equal.
        std::snprintf(doc, sizeof doc, "%06d", id);
        s += "BEGIN;\nSET LOCAL lock_timeout = '1s';\nSELECT numero, data_faturamento, valor_contrato, "
             "valor_rec_antecipado, condicao_pagto, id_cliente, id_vendedor, taxa_comissao, id_cobranca, data "
             "FROM lumo.contrato WHERE id=" + n + " FOR UPDATE;\n";
        // A contract of 1000.00 in four parts of 25 percent. These amounts, and the customer and
        // seller computed from the id below, repeat the seed data in main and must change with it.
        const char* values[] = {"250.00", "250.00", "250.00", "250.00"};
        // The first instalment gets the suffix A and falls due after 30 days, the fourth gets D
        // and 120 days.
        for (int i = 0; i < 4; ++i)
            s += std::string("INSERT INTO tov.ctr (id_empresa, prefixo, numero, docto, porta, deved, emiss, vecto, "
                             "valor, recbt, saldo, desco, juros, cod_vendedor, bcomis, comis, especie, nbanco, "
                             "id_tpcobr, status, id_lumocont, id_nf, id_entrega, id_viagem) VALUES (1, '', '") +
                 doc + "/" + static_cast<char>('A' + i) + "', '" + doc + "', 1, " + std::to_string(1 + id % 1000) +
                 ", '2026-03-10', date '2026-03-10' + " + std::to_string(30 * (i + 1)) + ", " + values[i] +
                 ", 0, " + values[i] + ", 0, 0, " + std::to_string(1 + id % 20) + ", " + values[i] +
                 ", 5.00, 'DS', NULL, 1, 3, " + n + ", NULL, NULL, 0) RETURNING *;\n";
        // Committing per contract means 10,000 separate transactions, which is the cost this side
        // is there to show.
        s += "UPDATE lumo.contrato SET data_faturamento='2026-03-10' WHERE id=" + n + ";\nCOMMIT;\n";
    }
    return s;
}

// The floor: the unbilled contracts' receivables and billing dates in one
// statement, the same columns and values the run writes.
const std::string SetBased =
    "WITH c AS (UPDATE lumo.contrato SET data_faturamento = '2026-03-10' WHERE id_lista = 1 AND data_faturamento "
    "IS NULL RETURNING id, numero, id_cliente, id_vendedor, taxa_comissao, id_cobranca) "
    "INSERT INTO tov.ctr (id_empresa, id_entrega, id_nf, prefixo, numero, docto, porta, deved, emiss, vecto, valor, "
    "recbt, saldo, desco, juros, cod_vendedor, bcomis, comis, especie, nbanco, id_tpcobr, status, id_lumocont, "
    "id_viagem) SELECT 1, NULL, NULL, '', lpad(c.numero::text, 6, '0') || '/' || chr(64 + n), "
    "lpad(c.numero::text, 6, '0'), 1, c.id_cliente, date '2026-03-10', date '2026-03-10' + 30 * n, 250.00, 0, "
    "250.00, 0, 0, c.id_vendedor, 250.00, c.taxa_comissao, 'DS', NULL, c.id_cobranca, 3, c.id, 0 "
    "FROM c CROSS JOIN generate_series(1, 4) n ORDER BY c.id, n";

}  // namespace

// First each of the three writers runs once and its rows are compared, so that the timings which
// follow are for equal work. The contract list is measured last, on the same database.
int main() {
    if (!bench::serverGiven("bench_billing")) return 0;
    bench::Scratch scratch("billing");
    // Contracts 1 to 10,000 go to list 1 and the other 90,000 to list 2, where they only make the
    // table large. Contract 42 gets customer 43 and seller 3. The sequence is moved on because the
    // ids were given explicitly.
    scratch.exec("INSERT INTO dulvan.municipio (id_municipio, nome, estado) SELECT n, 'Cidade ' || n, 'SC' "
                 "FROM generate_series(1, 100) n;"
                 "INSERT INTO dulvan.vendedor (id_vendedor, nome) SELECT n, 'Representante ' || n "
                 "FROM generate_series(1, 20) n;"
                 "INSERT INTO tov.corrent (id_corrent, razao, endereco, bairr, id_municipio, ddd, telef) SELECT n, "
                 "'Cliente ' || n, 'Rua ' || n % 37, 'Centro', 1 + n % 100, '47', '3433-' || n "
                 "FROM generate_series(1, 1000) n;"
                 "INSERT INTO dulvan.formapag (id_formapag, codigo, descr, numparc, arred) VALUES "
                 "(1, 1, '30/60/90/120', 4, 0.01);"
                 "INSERT INTO dulvan.prazopag (id_formapag, numparc, prazo, porpag) SELECT 1, n, 30 * n, 25 "
                 "FROM generate_series(1, 4) n;"
                 "INSERT INTO lumo.lista (id_lista, descricao, ativa) VALUES (1, 'Lista 2026', 1), (2, 'Antiga', 0);"
                 "INSERT INTO lumo.contrato (id, numero, data, id_lista, id_cliente, contato, id_vendedor, "
                 "taxa_comissao, id_publicidade, valor_contrato, valor_rec_antecipado, condicao_pagto, id_cobranca) "
                 "SELECT n, n, date '2026-01-01' + n % 300, CASE WHEN n <= " + std::to_string(Contracts) +
                 " THEN 1 ELSE 2 END, 1 + n % 1000, 'Contato', 1 + n % 20, 5.00, 1, 1000.00, 0, 1, 1 "
                 "FROM generate_series(1, 100000) n;"
                 "SELECT setval('lumo.contrato_id_contrato_seq', 100000)");
    // Sent on its own because VACUUM cannot run inside a transaction block. It gives the planner
    // fresh statistics after the bulk load.
    scratch.exec("VACUUM ANALYZE");
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    glo::id_empresa = 1;
    // Declared after the scratch database, so on a normal return psql is closed before the
    // database is dropped.
    bench::Psql psql(scratch.db());
    const std::string file = "/tmp/bench_billing_" + std::to_string(::getpid()) + ".sql";
    // Registered before it is written, so an interruption in between still removes it.
    scratch.removeWithIt(file);
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before psql reads it.
    std::ofstream(file) << script();

    const rt::Long date = rt::date(3, 10, 2026);
    std::size_t pages = 0;
    auto program = [&] {
        // Old messages are cleared so that the check at the end sees those of this run alone; any
        // message at all counts as a failure.
        rt::ui::clearRecordedMessages();
        rt::report::Report r("Cobrança");
        lumo2::collectionReport(r, 1, 0, date);
        r.endPage();
        pages = r.pageCount();
        if (!rt::ui::recordedMessages().empty()) bench::fail("billing: " + rt::ui::recordedMessages()[0].text);
    };
    auto byPsql = [&] {
        psql.send("\\timing off\n\\o /dev/null\n\\i " + file + "\n\\o\n\\timing on\n");
        // psql works through its input in order, so this answer arrives only after the whole
        // script has run, and the wall clock around the call covers all of it. Timing has to be on
        // again by now, since timed fails without a "Time:" line.
        psql.timed("SELECT 1;");
    };
    double floorServer = 0;   // the floor's own time on the server, last run
    // The semicolon is added here because printPlan uses the same text without one.
    auto floor = [&] { floorServer = psql.timed(SetBased + ";"); };
    // Every column of every row written but its serial id, and the billing dates.
    const std::string written = "SELECT (to_jsonb(c) - 'id_ctr')::text FROM tov.ctr c WHERE status = 3 "
                                "ORDER BY numero";
    // Without coalesce an unbilled contract would make the whole text NULL and lose its id. All
    // contracts are read, so a date written outside list 1 would show up too.
    const std::string dates = "SELECT id || ' ' || coalesce(data_faturamento::text, '-') FROM lumo.contrato "
                              "ORDER BY id";
    std::vector<std::string> rows;
    // Each query returns a single column, so the digest covers the complete text of each row. The
    // shared vector is emptied by every bareRead.
    auto digest = [&](const std::string& q) {
        bench::bareRead(q, &rows);
        return bench::digestOf(rows);
    };
    // Each writer starts from unbilled data, and its digests are taken before the next reset
    // deletes its rows.
    program();
    const auto programRows = digest(written), programDates = digest(dates);
    scratch.exec(Unbill);
    floor();
    const auto floorRows = digest(written), floorDates = digest(dates);
    scratch.exec(Unbill);
    byPsql();
    bench::sameRows("billed instalments", {{"billing run", programRows}, {"set-based floor", floorRows},
                                           {"psql script", digest(written)}});
    bench::sameRows("billing dates", {{"billing run", programDates}, {"set-based floor", floorDates},
                                      {"psql script", digest(dates)}});
    // Equal digests only show that the three agree; this checks that they also reached the full
    // 40,000 instalments.
    if (programRows.rows != 4 * Contracts) bench::fail("billing: not every contract billed");
    std::printf("collection sheet: %zu pages\n", pages);
    scratch.exec(Unbill);
    // This executes the statement and leaves the contracts billed; the reset in front of each
    // timed run clears that.
    bench::printPlan("set-based floor, its plan on the server:", SetBased);

    // Wraps a writer so that the reset happens before the clock starts and stays out of the
    // sample.
    auto unbilled = [&](std::function<void()> f) {
        return [&scratch, f] {
            scratch.exec(Unbill);
            return bench::seconds(f);
        };
    };
    std::vector<bench::Side> sides{{"billing run with its pages", unbilled(program)},
                                   {"set-based floor, one statement", unbilled(floor)},
                                   {"psql script, per-contract transactions", unbilled(byPsql)}};
    // With three sides, three counted rounds let each side start exactly once.
    bench::interleave(sides, 3, 1);
    bench::print("billing 10,000 contracts x 4 instalments (wall clock)", sides, 1, 1, "s");
    std::printf("  set-based floor, server time of its last run: %.3f s\n", floorServer);
    // Both medians are wall-clock times, so the floor's figure includes the exchange with psql,
    // not just the time psql reports.
    double ratio = sides[0].result.median / sides[1].result.median;
    bench::figure("billing run / set-based floor", ratio, "<= 2.0x", ratio <= 2.0);
    bench::figure("billing run, 10,000 contracts (s)", sides[0].result.median, "", true);
    bench::figure("set-based floor, 10,000 contracts (s)", sides[1].result.median, "", true);
    bench::figure("psql per-contract script / set-based floor", sides[2].result.median / sides[1].result.median, "",
                  true);

    // ---- the contract list's page, the customer by LEFT JOIN ----
    if (lumocont.open()) bench::fail("cannot open the contracts: " + rt::db::fileerror());
    PageList l(lumocont, "KEYNUMERO", 1, "");
    // The same join as in the bare statement, so both sides do the same work. Being a LEFT JOIN,
    // it keeps a contract whose customer is absent.
    l.src.pager().setView("SELECT c.*, r.razao AS cliente FROM lumo.contrato c "
                          "LEFT JOIN tov.corrent r ON r.id_corrent = c.id_cliente",
                          {"cliente"});
    auto ids = [&] { return l.ids(); };
    auto sent = [&] { return l.sent(); };
    // The id after the number in the ORDER BY settles ties, giving both sides one definite order.
    bench::compare({"contract list: open", [&] { l.first(Page + 1); }, ids,
                    Columns + "ORDER BY c.numero, c.id LIMIT " + std::to_string(Page + 1), sent},
                   psql);
    auto middle = l.src.fetch(l.src.seekPosition(1, "50000"), Direction::Forward, Page, true);
    // Anything but a full page ends the run, which also guarantees that there is a last row to
    // take the edge from.
    if (middle.size() != Page) bench::fail("no contracts at 50000");
    const std::string edge = middle.back().position;
    // Both sides continue after the same edge. The row comparison takes a greater number, or the
    // same number with a greater id, matching the sort order; in the position, part 1 is the
    // number and part 0 the id.
    bench::compare({"contract list: page down",
                    [&] { l.rows = l.src.fetch(edge, Direction::Forward, Page + 1, false); }, ids,
                    Columns + "WHERE (c.numero, c.id) > (" + l.src.text(edge, 1) + ", " + l.src.text(edge, 0) +
                        ") ORDER BY c.numero, c.id LIMIT " + std::to_string(Page + 1),
                    sent},
                   psql);
    lumocont.close();
    return 0;
}
