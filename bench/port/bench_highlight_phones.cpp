// The highlight form's phone list (its own phones or the subscriber's listed
// ones, in printing order) over a 1,000,000-row lumo.telefones, 30 visible
// rows, against the bare query for the same rows on the same connection.
// Run by hand with the test server's variables set (scripts/devdb):
//   build/bin/bench_highlight_phones
// "List/Open" is the first page read by the list itself, "List/PageDown" the
// page after the first through the list's row source; each has its
// "Bare/..." pair. The plans of the list's own statements are printed first:
// they must read the two owners' indexes, never the order index across the
// table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/bench_lists.h"
#include "data/globals.h"
#include "data/tables/all.h"
#include "directory/lumodest.h"
#include "registers/common/frame.h"
#include "registers/common/pagesource.h"
#include "runtime/ui/headless/driver.h"
#include "tests/support/testdb.h"

namespace {

using benchlists::bare;

constexpr int Visible = 30;
constexpr int Subscriber = 125000, Highlight = 6000;   // in the middle of the table
lumo::test::Database* db = nullptr;

// The highlight form's list on this thread (the headless backend holds the window).
struct Phones {
    rt::ui::headless::Driver driver;
    registers::Form form{lumodest, "BenchDestaque", "Destaque"};
    registers::InnerList& list;
    registers::detail::PageSource src{lumotel};
    std::string firstEdge;   // the last row of the first page

    Phones() : list(lumo3::highlightPhones(form)) {
        list.rows(Visible);
        lumodest.clear();
        lumodest.rec.id_destaque = Highlight;
        lumodest.rec.id_assinante = Subscriber;
        list.begin();
        list.build();
        list.refresh();
        src.setOrder("KEYORDEM", "", 10);
        src.setFilter(list.condition());
        firstEdge = src.fetch({}, rt::ui::Direction::Forward, Visible, true).back().position;
    }
};

Phones& phones() {
    static Phones p;
    return p;
}

// 250,000 subscribers with two phones each (listed in both listings, no
// printing order) and 12,500 highlights with 40 own phones each, so that
// every printing order is shared by 12,500 phones; the measured highlight's
// subscriber has 20 phones.
bool setUp() {
    if (db) return true;
    if (!lumo::test::Server::available()) return false;
    db = new lumo::test::Database();
    db->exec("INSERT INTO lumo.telefones (id_assinante, ddd, telefone, listar) "
             "SELECT 1 + (n - 1) / 2, 48, (30000000 + n)::text, 'A' FROM generate_series(1, 500000) n;"
             "INSERT INTO lumo.telefones (id_destaque, ddd, telefone, listar, ordem) "
             "SELECT 1 + (n - 1) / 40, 48, (30000000 + n)::text, 'D', 1 + (n - 1) % 40 "
             "FROM generate_series(1, 500000) n;"
             "INSERT INTO lumo.telefones (id_assinante, ddd, telefone, listar) "
             "SELECT " + std::to_string(Subscriber) + ", 49, (50000000 + n)::text, 'A' FROM generate_series(1, 18) n;"
             "ANALYZE lumo.telefones");
    rt::db::setConnectionString(db->connectionString());
    rt::db::setConnectionOptions("SHOWSYSTEMTABLES=1;UseServerSidePrepare=0;Protocol=7.4-1;");
    glo::versao_postgresql = 15;
    diret.rec.lumotel = "lumo.telefones";
    diret.rec.lumodest = "lumo.destaques";
    return true;
}

const std::string Columns =
    "SELECT id_telefone, id_assinante, ddd, telefone, tipo, ramal, listar, conferido, id_destaque, descricao, "
    "ordem FROM lumo.telefones WHERE (id_destaque=" + std::to_string(Highlight) + " OR (id_assinante=" +
    std::to_string(Subscriber) + " AND listar IN ('A','D')))";
std::string bareOpen() { return Columns + " ORDER BY ordem, id_telefone LIMIT 31"; }
std::string barePageDown() {
    auto& p = phones();
    // The subscriber's phones have no printing order: they come last.
    return Columns + " AND ((ordem, id_telefone) > (" + p.src.text(p.firstEdge, 10) + ", " +
           p.src.text(p.firstEdge, 0) + ") OR ordem IS NULL) ORDER BY ordem, id_telefone LIMIT 31";
}

// The row source's last statement with the edge's values written in (the
// order's value binds as a smallint, the id as an integer), for EXPLAIN.
std::string withValues(std::string sql, const std::string& ordem, const std::string& id) {
    for (auto [bound, value] : {std::pair{std::string("CAST(? AS smallint)"), ordem},
                                std::pair{std::string("CAST(? AS integer)"), id}})
        for (std::size_t at = sql.find(bound); at != std::string::npos; at = sql.find(bound, at))
            sql.replace(at, bound.size(), value);
    return sql;
}

void plan(const std::string& query) {
    auto& c = benchlists::channel();
    c.sendSQL("EXPLAIN (ANALYZE, COSTS OFF) " + query);
    std::printf("%s\n", query.c_str());
    while (c.next() == 0) std::printf("  %s\n", std::string(c.rec.c1.clipped()).c_str());
}

void Plans(benchmark::State& state) {
    NEEDS_DB();
    auto& p = phones();
    for (auto _ : state) {
        p.src.fetch({}, rt::ui::Direction::Forward, Visible + 1, true);
        plan(p.src.pager().lastStatement());
        p.src.fetch(p.firstEdge, rt::ui::Direction::Forward, Visible + 1, false);
        plan(withValues(p.src.pager().lastStatement(), p.src.text(p.firstEdge, 10), p.src.text(p.firstEdge, 0)));
        plan(bareOpen());
        plan(barePageDown());
    }
}

void List_Open(benchmark::State& state) {
    NEEDS_DB();
    auto& list = phones().list.listBox();
    for (auto _ : state) list.reset(rt::ui::Direction::Forward);
    state.counters["rows"] = static_cast<double>(list.page().size());
}
void Bare_Open(benchmark::State& state) {
    NEEDS_DB();
    phones();
    int rows = 0;
    for (auto _ : state) rows = bare(bareOpen());
    state.counters["rows"] = rows;
}

void List_PageDown(benchmark::State& state) {
    NEEDS_DB();
    auto& p = phones();
    std::size_t rows = 0;
    for (auto _ : state) rows = p.src.fetch(p.firstEdge, rt::ui::Direction::Forward, Visible + 1, false).size();
    state.counters["rows"] = static_cast<double>(rows);
}
void Bare_PageDown(benchmark::State& state) {
    NEEDS_DB();
    std::string q = barePageDown();
    int rows = 0;
    for (auto _ : state) rows = bare(q);
    state.counters["rows"] = rows;
}

}  // namespace

BENCHMARK(Plans)->Iterations(1);
BENCHMARK(List_Open);
BENCHMARK(Bare_Open);
BENCHMARK(List_PageDown);
BENCHMARK(Bare_PageDown);

BENCHMARK_MAIN();
