// Register list reads against the bare keyset query for the same rows,
// through the same connection, over 1,000,000-row tables shaped like
// tov.regiao (a key with duplicates) and dulvan.pais (a name filter).
// Run by hand with the test server's variables set (scripts/devdb):
//   build/bin/bench_registers_list
// Each pair "List/..." and "Bare/..." reads the same page; the counter
// "rows" is what one read fetched (never more than the page plus one), and
// BM_PagingWholeTable reports the resident memory growth while paging
// through every row.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "data/globals.h"
#include "data/tables/all.h"
#include "registers/common/pagesource.h"
#include "tests/support/testdb.h"
#include "bench/bench_lists.h"

namespace {

using benchlists::bare;

constexpr int Page = 12;
lumo::test::Database* db = nullptr;

bool setUp() {
    if (db) return true;
    if (!lumo::test::Server::available()) return false;
    // Its own two tables only, shaped as the schema makes them.
    db = new lumo::test::Database(/*fromTemplate=*/false);
    db->exec("CREATE SCHEMA IF NOT EXISTS tov; CREATE SCHEMA IF NOT EXISTS dulvan;"
             "CREATE TABLE tov.regiao (id_regiao serial PRIMARY KEY, descricao char(60) NOT NULL, ativa smallint);"
             "CREATE INDEX regiao_keynome ON tov.regiao (descricao, id_regiao);"
             "INSERT INTO tov.regiao (descricao, ativa) SELECT 'Regiao ' || (n % 50000), (n % 3 > 0)::int "
             "FROM generate_series(1, 1000000) n;"
             "CREATE TABLE dulvan.pais (cod_pais integer PRIMARY KEY, nome_pais char(60), cod_exportacao char(10), "
             "cod_pais_siscomex integer);"
             "CREATE INDEX pais_key_nome ON dulvan.pais (nome_pais, cod_pais);"
             "INSERT INTO dulvan.pais SELECT n, upper(substr(md5(n::text), 1, 10)), 'X', n FROM generate_series(1, 1000000) n;"
             "ANALYZE");
    rt::db::setConnectionString(db->connectionString());
    rt::db::setConnectionOptions("SHOWSYSTEMTABLES=1;UseServerSidePrepare=0;Protocol=7.4-1;");
    glo::versao_postgresql = 15;
    regiao.open();
    pais.open();
    return true;
}

struct Source {
    registers::detail::PageSource src;
    explicit Source(rt::db::Table& t, const char* key, int sortField) : src(t) {
        src.setOrder(key, "", sortField);
    }
};

Source& regioes() {
    static Source s(regiao, "KEYNOME", 1);
    return s;
}
Source& paises() {
    static Source s(pais, "KEY_NOME", 1);
    return s;
}


void List_Open(benchmark::State& state) {
    NEEDS_DB();
    auto& s = regioes().src;
    s.setFilter("ativa=1");
    std::size_t rows = 0;
    for (auto _ : state) rows = s.fetch({}, rt::ui::Direction::Forward, Page + 1, true).size();
    state.counters["rows"] = static_cast<double>(rows);
}
void Bare_Open(benchmark::State& state) {
    NEEDS_DB();
    int rows = 0;
    for (auto _ : state)
        rows = bare("SELECT id_regiao, descricao, ativa FROM tov.regiao WHERE ativa=1 "
                    "ORDER BY descricao, id_regiao LIMIT 13");
    state.counters["rows"] = rows;
}

// A page down from the middle of the table.
void List_PageDown(benchmark::State& state) {
    NEEDS_DB();
    auto& s = regioes().src;
    s.setFilter("ativa=1");
    std::string edge = s.fetch(s.seekPosition(1, "Regiao 25000"), rt::ui::Direction::Forward, Page, true).back().position;
    std::size_t rows = 0;
    for (auto _ : state) rows = s.fetch(edge, rt::ui::Direction::Forward, Page + 1, false).size();
    state.counters["rows"] = static_cast<double>(rows);
}
void Bare_PageDown(benchmark::State& state) {
    NEEDS_DB();
    auto& s = regioes().src;
    s.setFilter("ativa=1");
    auto page = s.fetch(s.seekPosition(1, "Regiao 25000"), rt::ui::Direction::Forward, Page, true);
    std::string id = s.text(page.back().position, 0), d = s.text(page.back().position, 1);
    int rows = 0;
    for (auto _ : state)
        rows = bare("SELECT id_regiao, descricao, ativa FROM tov.regiao WHERE ativa=1 AND (descricao, id_regiao) > ('" +
                    d + "', " + id + ") ORDER BY descricao, id_regiao LIMIT 13");
    state.counters["rows"] = rows;
}

void List_End(benchmark::State& state) {
    NEEDS_DB();
    auto& s = regioes().src;
    s.setFilter("ativa=1");
    std::size_t rows = 0;
    for (auto _ : state) rows = s.fetch({}, rt::ui::Direction::Backward, Page + 1, true).size();
    state.counters["rows"] = static_cast<double>(rows);
}
void Bare_End(benchmark::State& state) {
    NEEDS_DB();
    int rows = 0;
    for (auto _ : state)
        rows = bare("SELECT id_regiao, descricao, ativa FROM tov.regiao WHERE ativa=1 "
                    "ORDER BY descricao DESC, id_regiao DESC LIMIT 13");
    state.counters["rows"] = rows;
}

void List_LocatorJump(benchmark::State& state) {
    NEEDS_DB();
    auto& s = regioes().src;
    s.setFilter("ativa=1");
    std::size_t rows = 0;
    for (auto _ : state)
        rows = s.fetch(s.seekPosition(1, "Regiao 31"), rt::ui::Direction::Forward, Page + 1, true).size();
    state.counters["rows"] = static_cast<double>(rows);
}
void Bare_LocatorJump(benchmark::State& state) {
    NEEDS_DB();
    int rows = 0;
    for (auto _ : state)
        rows = bare("SELECT id_regiao, descricao, ativa FROM tov.regiao WHERE ativa=1 AND descricao >= 'Regiao 31' "
                    "ORDER BY descricao, id_regiao LIMIT 13");
    state.counters["rows"] = rows;
}

const char* NameFilter = "UPPER(TO_ASCII(nome_pais))::bpchar like UPPER(TO_ASCII('A1%')) ESCAPE ''";

void List_FilterChange(benchmark::State& state) {
    NEEDS_DB();
    auto& s = paises().src;
    std::size_t rows = 0;
    int i = 0;
    for (auto _ : state) {
        // Each read follows a new filter, as accepting the entry does.
        s.setFilter(++i % 2 ? NameFilter : std::string(NameFilter) + " ");
        rows = s.fetch({}, rt::ui::Direction::Forward, Page + 1, true).size();
    }
    state.counters["rows"] = static_cast<double>(rows);
}
void Bare_FilterChange(benchmark::State& state) {
    NEEDS_DB();
    int rows = 0;
    for (auto _ : state)
        rows = bare(std::string("SELECT cod_pais, nome_pais, cod_exportacao, cod_pais_siscomex FROM dulvan.pais WHERE ") +
                    NameFilter + " ORDER BY nome_pais, cod_pais LIMIT 13");
    state.counters["rows"] = rows;
}

long residentKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// Pages through the whole regions table once (about 83,000 page reads).
void PagingWholeTable(benchmark::State& state) {
    NEEDS_DB();
    auto& s = regioes().src;
    s.setFilter({});
    for (auto _ : state) {
        auto page = s.fetch({}, rt::ui::Direction::Forward, Page, true);
        long start = 0, peak = 0;
        long pages = 0;
        while (!page.empty()) {
            if (++pages == 100) start = residentKb();
            page = s.fetch(page.back().position, rt::ui::Direction::Forward, Page, false);
            if (pages % 1000 == 0) peak = std::max(peak, residentKb());
        }
        state.counters["pages"] = static_cast<double>(pages);
        state.counters["rss_growth_kb"] = static_cast<double>(peak - start);
    }
}

}  // namespace

BENCHMARK(List_Open);
BENCHMARK(Bare_Open);
BENCHMARK(List_PageDown);
BENCHMARK(Bare_PageDown);
BENCHMARK(List_End);
BENCHMARK(Bare_End);
BENCHMARK(List_LocatorJump);
BENCHMARK(Bare_LocatorJump);
BENCHMARK(List_FilterChange);
BENCHMARK(Bare_FilterChange);
BENCHMARK(PagingWholeTable)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
