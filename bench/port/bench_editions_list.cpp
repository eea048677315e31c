// The edition list against the bare keyset query for the same rows, through
// the same connection, over 100,000 editions whose descriptions repeat (every
// description is shared by 100 editions): the first page in description
// order, a page down from the middle of a run of equal descriptions, and the
// first page in id order.
// Run by hand with the test server's variables set (scripts/devdb):
//   build/bin/bench_editions_list
// Each pair "List/..." and "Bare/..." reads the same page; "rows" is what
// one read fetched.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_lists.h"
#include "data/globals.h"
#include "data/tables/lumo.h"
#include "registers/common/pagesource.h"
#include "tests/support/testdb.h"

namespace {

using benchlists::bare;

constexpr int Page = 12;
constexpr const char* Columns = "SELECT id_lista, descricao, data1, data2, ativa FROM lumo.lista";
lumo::test::Database* db = nullptr;

bool setUp() {
    if (db) return true;
    if (!lumo::test::Server::available()) return false;
    db = new lumo::test::Database();
    db->exec("INSERT INTO lumo.lista (descricao, data1, data2, ativa) SELECT 'Lista ' || lpad((n % 1000)::text, 4, '0'), "
             "CASE WHEN n % 3 = 0 THEN NULL ELSE date '2026-01-01' + n % 365 END, NULL, n % 3 "
             "FROM generate_series(1, 100000) n");
    // As autovacuum leaves a settled table: statistics and the visibility map.
    db->exec("VACUUM ANALYZE lumo.lista");
    rt::db::setConnectionString(db->connectionString());
    rt::db::setConnectionOptions(
        "SHOWSYSTEMTABLES=1;UseServerSidePrepare=0;Protocol=7.4-1;ConnSettings={SET enable_seqscan=off;SET jit=off;};");
    glo::versao_postgresql = 15;
    lumolist.open();
    return true;
}

struct Source {
    registers::detail::PageSource src;
    Source(const char* key, int sortField) : src(lumolist) { src.setOrder(key, "", sortField); }
};

void List_EditionsOpen(benchmark::State& state) {
    NEEDS_DB();
    static Source s("KEYDESCRICAO", 1);
    std::size_t rows = 0;
    for (auto _ : state) rows = s.src.fetch({}, rt::ui::Direction::Forward, Page + 1, true).size();
    state.counters["rows"] = static_cast<double>(rows);
}
void Bare_EditionsOpen(benchmark::State& state) {
    NEEDS_DB();
    int rows = 0;
    for (auto _ : state) rows = bare(std::string(Columns) + " ORDER BY descricao, id_lista LIMIT 13");
    state.counters["rows"] = rows;
}

// From the middle of the 100 editions named "Lista 0500".
void List_EditionsPageDown(benchmark::State& state) {
    NEEDS_DB();
    static Source s("KEYDESCRICAO", 1);
    std::string edge =
        s.src.fetch(s.src.seekPosition(1, "Lista 0500"), rt::ui::Direction::Forward, Page * 4, true).back().position;
    std::size_t rows = 0;
    for (auto _ : state) rows = s.src.fetch(edge, rt::ui::Direction::Forward, Page + 1, false).size();
    state.counters["rows"] = static_cast<double>(rows);
}
void Bare_EditionsPageDown(benchmark::State& state) {
    NEEDS_DB();
    static Source s("KEYDESCRICAO", 1);
    auto page = s.src.fetch(s.src.seekPosition(1, "Lista 0500"), rt::ui::Direction::Forward, Page * 4, true);
    std::string id = s.src.text(page.back().position, 0), d = s.src.text(page.back().position, 1);
    int rows = 0;
    for (auto _ : state)
        rows = bare(std::string(Columns) + " WHERE (descricao, id_lista) > ('" + d + "', " + id +
                    ") ORDER BY descricao, id_lista LIMIT 13");
    state.counters["rows"] = rows;
}

void List_EditionsById(benchmark::State& state) {
    NEEDS_DB();
    static Source s("KEYID", 0);
    std::size_t rows = 0;
    for (auto _ : state) rows = s.src.fetch({}, rt::ui::Direction::Forward, Page + 1, true).size();
    state.counters["rows"] = static_cast<double>(rows);
}
void Bare_EditionsById(benchmark::State& state) {
    NEEDS_DB();
    int rows = 0;
    for (auto _ : state) rows = bare(std::string(Columns) + " ORDER BY id_lista LIMIT 13");
    state.counters["rows"] = rows;
}

}  // namespace

BENCHMARK(List_EditionsOpen);
BENCHMARK(Bare_EditionsOpen);
BENCHMARK(List_EditionsPageDown);
BENCHMARK(Bare_EditionsPageDown);
BENCHMARK(List_EditionsById);
BENCHMARK(Bare_EditionsById);
BENCHMARK_MAIN();
