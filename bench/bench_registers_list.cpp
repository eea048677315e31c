// Register list reads over 1,000,000-row tables shaped as the schema makes
// them (tov.regiao: a key with duplicates and a condition; dulvan.pais: a
// name filter through compat.to_ascii), each beside the plain SELECT for the
// same rows (see listread.h); then the resident memory while paging through
// the whole regions table.
//   build/bin/bench_registers_list      (server: bench/run-all or scripts/devdb)
#include <cstdio>
#include <string>

#include "bench/listread.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/all.h"

using bench::PageList;
using rt::ui::Direction;

namespace {

// The compared reads ask for Page + 1 rows, which is the LIMIT 13 in the plain statements; a
// change here has to be made there too.
constexpr int Page = 12;

}  // namespace

int main() {
    if (!bench::serverGiven("bench_registers_list")) return 0;
    bench::Scratch scratch("registers_list");
    // Each of the 50,000 region names occurs 20 times, and two rows in three are active. The name
    // alone therefore does not fix the order, and id_regiao has to break the ties. The countries
    // are inserted by column position, so this depends on the table's column order.
    scratch.exec("INSERT INTO tov.regiao (descricao, ativa) SELECT 'Regiao ' || (n % 50000), (n % 3 > 0)::int "
                 "FROM generate_series(1, 1000000) n;"
                 "INSERT INTO dulvan.pais SELECT n, upper(substr(md5(n::text), 1, 10)), 'X', n "
                 "FROM generate_series(1, 1000000) n");
    // One call per table, since VACUUM cannot share a transaction with other statements.
    for (const char* t : {"tov.regiao", "dulvan.pais"}) scratch.exec(std::string("VACUUM ANALYZE ") + t);
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    if (regiao.open() || pais.open()) bench::fail("cannot open the tables: " + rt::db::fileerror());
    bench::Psql psql(scratch.db());

    const std::string regioes = "SELECT id_regiao, descricao, ativa FROM tov.regiao WHERE ativa=1 ";
    PageList r(regiao, "KEYNOME", 1, "ativa=1");
    // Reads whatever r holds when it is called, so the four region comparisons can share it.
    auto idsR = [&] { return r.ids(); };

    bench::compare({"registers list: open", [&] { r.first(Page + 1); },
                    idsR, regioes + "ORDER BY descricao, id_regiao LIMIT 13", [&] { return r.sent(); }},
                   psql);

    // Takes a page from the middle of the table and keeps the position of its last row as the
    // starting point for page down.
    auto middle = r.src.fetch(r.src.seekPosition(1, "Regiao 25000"), Direction::Forward, Page, true);
    if (middle.empty()) bench::fail("no rows at 'Regiao 25000'");
    const std::string edge = middle.back().position;
    // Passing false leaves out the row at the edge itself, as the strict > does in the plain
    // query. Field 1 is the name and field 0 the id, compared as a pair so that rows sharing a
    // name are neither skipped nor repeated.
    bench::compare({"registers list: page down",
                    [&] { r.rows = r.src.fetch(edge, Direction::Forward, Page + 1, false); }, idsR,
                    regioes + "AND (descricao, id_regiao) > (" + TXTSQL(r.src.text(edge, 1)) + ", " +
                        r.src.text(edge, 0) + ") ORDER BY descricao, id_regiao LIMIT 13", [&] { return r.sent(); }},
                   psql);

    // An empty position read backward starts at the end of the order, hence both columns
    // descending in the plain query.
    bench::compare({"registers list: End", [&] { r.rows = r.src.fetch({}, Direction::Backward, Page + 1, true); },
                    idsR, regioes + "ORDER BY descricao DESC, id_regiao DESC LIMIT 13", [&] { return r.sent(); }},
                   psql);

    // Finding the position is part of the measured read. Here true keeps rows equal to the typed
    // name, matching >=.
    bench::compare({"registers list: locator jump",
                    [&] { r.rows = r.src.fetch(r.src.seekPosition(1, "Regiao 31"), Direction::Forward, Page + 1, true); },
                    idsR, regioes + "AND descricao >= 'Regiao 31' ORDER BY descricao, id_regiao LIMIT 13",
                    [&] { return r.sent(); }},
                   psql);

    // Each read follows a new filter, as accepting the filter entry does.
    const std::string nameFilter = "UPPER(TO_ASCII(nome_pais))::bpchar like UPPER(TO_ASCII('A1%')) ESCAPE ''";
    PageList p(pais, "KEY_NOME", 1, nameFilter);
    int flip = 0;
    bench::compare({"registers list: filter",
                    [&] {
                        // The added blank changes the filter's text but not its rows: run 1 sets
                        // the plain text, run 2 the one with the blank, and so on. No run sets the
                        // same text as the one before it.
                        p.src.setFilter(++flip % 2 ? nameFilter : nameFilter + " ");
                        p.first(Page + 1);
                    },
                    [&] { return p.ids(); },
                    "SELECT cod_pais, nome_pais, cod_exportacao, cod_pais_siscomex FROM dulvan.pais WHERE " + nameFilter +
                        " ORDER BY nome_pais, cod_pais LIMIT 13", [&] { return p.sent(); }},
                   psql);

    // Paging through every row: memory must not grow with the rows read.
    PageList all(regiao, "KEYNOME", 1, "");
    auto page = all.src.fetch({}, Direction::Forward, Page, true);
    long pages = 0, rows = 0, start = 0, peak = 0;
    double secs = bench::seconds([&] {
        while (!page.empty()) {
            rows += static_cast<long>(page.size());
            // Memory is first noted at page 100, so what the first pages allocate does not count
            // as growth. The peak is then sampled every 1,000 pages, out of 83,334 in all (83,333
            // full ones and a last one of 4 rows).
            if (++pages == 100) start = bench::residentKb();
            if (pages % 1000 == 0) peak = std::max(peak, bench::residentKb());
            // Continues after the last row read. Including that row would return it again at the
            // end of the table, and the loop would never see an empty page.
            page = all.src.fetch(page.back().position, Direction::Forward, Page, false);
        }
    });
    // A keyset that skipped or repeated rows among equal names would show up in this total.
    if (rows != 1000000) bench::fail("paging through the regions read " + std::to_string(rows) + " rows, not 1,000,000");
    std::printf("paging through 1,000,000 rows: %ld pages in %.1f s, resident memory growth %ld kB\n", pages, secs,
                std::max(0L, peak - start));
    regiao.close();
    pais.close();
    return 0;
}
