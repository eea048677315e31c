// The directory's register lists against the bare keyset query for the same
// rows, through the same connection: the neighbourhoods of one municipality
// (100,000 of them) and the activities (100,000), each with the list's name
// search, and the municipality list with the statistics of the highlighted
// municipality. The database holds 1,000,000 subscribers in 100
// municipalities with 1,500,000 phones, each municipality's subscribers
// scattered over the whole table (the worst case); StatisticsPlan prints the
// plan of the statistics view for one municipality with its execution time
// (the counter is the last, warm, run).
// Run by hand with the test server's variables set (scripts/devdb):
//   build/bin/bench_directory_lists
// Each pair "List/..." and "Bare/..." reads the same page; "rows" is what
// one read fetched.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/lumo.h"
#include "data/tables/passthrough.h"
#include "registers/common/pagesource.h"
#include "tests/support/testdb.h"
#include "bench/bench_lists.h"

namespace {

using benchlists::bare;
using benchlists::channel;

constexpr int Page = 12;
lumo::test::Database* db = nullptr;

bool setUp() {
    if (db) return true;
    if (!lumo::test::Server::available()) return false;
    db = new lumo::test::Database();
    db->exec(
        "INSERT INTO lumo.municipios (id_municipio, nome, estado) SELECT n, CASE WHEN n % 10 = 0 THEN 'São ' "
        "ELSE 'Cidade ' END || n, 'SC' FROM generate_series(1, 100) n;"
        "SELECT setval('lumo.municipios_id_municipio_seq', 100);"
        "INSERT INTO lumo.bairros (id_municipio, nome) SELECT 1, CASE WHEN n % 10 = 0 THEN 'São ' ELSE 'Bairro ' "
        "END || left(md5(n::text), 20) FROM generate_series(1, 100000) n;"
        "INSERT INTO lumo.bairros (id_municipio, nome) SELECT 2 + n % 99, 'Bairro ' || n FROM generate_series(1, 10000) n;"
        "INSERT INTO lumo.atividades (descricao) SELECT CASE WHEN n % 10 = 0 THEN 'Padaria ' ELSE 'Atividade ' END "
        "|| md5(n::text) FROM generate_series(1, 100000) n;"
        "INSERT INTO lumo.assinantes (nome, id_municipio, id_bairro, cliente_lista) SELECT 'Assinante ' || n, "
        "1 + n % 100, 100000 + n % 10000, CASE WHEN n % 7 = 0 THEN 'S' ELSE 'N' END FROM generate_series(1, 1000000) n;"
        "INSERT INTO lumo.telefones (id_assinante, ddd, telefone, tipo) SELECT n, 48, lpad(n::text, 9, '0'), "
        "(ARRAY['T','T','C','P','R','X'])[1 + n % 6] FROM generate_series(1, 1000000) n;"
        "INSERT INTO lumo.telefones (id_assinante, ddd, telefone, tipo) SELECT n, 49, lpad(n::text, 9, '0'), 'C' "
        "FROM generate_series(1, 1000000, 2) n");
    // As autovacuum leaves a settled table: statistics and the visibility map.
    db->exec("VACUUM ANALYZE");
    rt::db::setConnectionString(db->connectionString());
    // The settings the program's connection set-up gives every connection.
    rt::db::setConnectionOptions(
        "SHOWSYSTEMTABLES=1;UseServerSidePrepare=0;Protocol=7.4-1;ConnSettings={SET enable_seqscan=off;SET jit=off;};");
    glo::versao_postgresql = 15;
    lumobair.open();
    lumoativ.open();
    lumomun.open();
    return true;
}

// The filters as the lists build them: each condition in parentheses.
const std::string BairrosFilter = "(id_municipio=1) AND (upper(to_ascii(nome)) like upper(to_ascii('%')))";
const std::string BairrosSearch = "(id_municipio=1) AND (upper(to_ascii(nome)) like upper(to_ascii('SAO%')))";
const std::string AtividadesSearch = "(upper(to_ascii(descricao)) like upper(to_ascii('PADARIA%')))";
const std::string MunicipiosFilter = "(upper(to_ascii(nome)) like upper(to_ascii('%')))";

struct Source {
    registers::detail::PageSource src;
    Source(rt::db::Table& t, const char* key, int sortField, const std::string& filter) : src(t) {
        src.setOrder(key, "", sortField);
        src.setFilter(filter);
    }
};

// ---- neighbourhoods of one municipality -------------------------------------

void List_BairrosOpen(benchmark::State& state) {
    NEEDS_DB();
    static Source s(lumobair, "KEY_NOME", 3, BairrosFilter);
    std::size_t rows = 0;
    for (auto _ : state) rows = s.src.fetch({}, rt::ui::Direction::Forward, Page + 1, true).size();
    state.counters["rows"] = static_cast<double>(rows);
}
void Bare_BairrosOpen(benchmark::State& state) {
    NEEDS_DB();
    int rows = 0;
    for (auto _ : state)
        rows = bare("SELECT id_bairro, id_municipio, tipo, nome FROM lumo.bairros WHERE " + BairrosFilter +
                    " ORDER BY nome, id_bairro LIMIT 13");
    state.counters["rows"] = rows;
}

void List_BairrosPageDown(benchmark::State& state) {
    NEEDS_DB();
    static Source s(lumobair, "KEY_NOME", 3, BairrosFilter);
    std::string edge = s.src.fetch(s.src.seekPosition(3, "Bairro 8"), rt::ui::Direction::Forward, Page, true).back().position;
    std::size_t rows = 0;
    for (auto _ : state) rows = s.src.fetch(edge, rt::ui::Direction::Forward, Page + 1, false).size();
    state.counters["rows"] = static_cast<double>(rows);
}
void Bare_BairrosPageDown(benchmark::State& state) {
    NEEDS_DB();
    static Source s(lumobair, "KEY_NOME", 3, BairrosFilter);
    auto page = s.src.fetch(s.src.seekPosition(3, "Bairro 8"), rt::ui::Direction::Forward, Page, true);
    std::string id = s.src.text(page.back().position, 0), nome = s.src.text(page.back().position, 3);
    int rows = 0;
    for (auto _ : state)
        rows = bare("SELECT id_bairro, id_municipio, tipo, nome FROM lumo.bairros WHERE " + BairrosFilter +
                    " AND (nome, id_bairro) > ('" + nome + "', " + id + ") ORDER BY nome, id_bairro LIMIT 13");
    state.counters["rows"] = rows;
}

void List_BairrosSearch(benchmark::State& state) {
    NEEDS_DB();
    static Source s(lumobair, "KEY_NOME", 3, BairrosSearch);
    std::size_t rows = 0;
    for (auto _ : state) rows = s.src.fetch({}, rt::ui::Direction::Forward, Page + 1, true).size();
    state.counters["rows"] = static_cast<double>(rows);
}
void Bare_BairrosSearch(benchmark::State& state) {
    NEEDS_DB();
    int rows = 0;
    for (auto _ : state)
        rows = bare("SELECT id_bairro, id_municipio, tipo, nome FROM lumo.bairros WHERE " + BairrosSearch +
                    " ORDER BY nome, id_bairro LIMIT 13");
    state.counters["rows"] = rows;
}

// ---- activities ----------------------------------------------------------------

void List_AtividadesSearch(benchmark::State& state) {
    NEEDS_DB();
    static Source s(lumoativ, "KEYDESCR", 1, AtividadesSearch);
    std::size_t rows = 0;
    for (auto _ : state) rows = s.src.fetch({}, rt::ui::Direction::Forward, Page + 1, true).size();
    state.counters["rows"] = static_cast<double>(rows);
}
void Bare_AtividadesSearch(benchmark::State& state) {
    NEEDS_DB();
    int rows = 0;
    for (auto _ : state)
        rows = bare("SELECT id_atividade, descricao FROM lumo.atividades WHERE " + AtividadesSearch +
                    " ORDER BY descricao, id_atividade LIMIT 13");
    state.counters["rows"] = rows;
}

void List_AtividadesPageDown(benchmark::State& state) {
    NEEDS_DB();
    static Source s(lumoativ, "KEYDESCR", 1, AtividadesSearch);
    std::string edge = s.src.fetch(s.src.seekPosition(1, "Padaria 8"), rt::ui::Direction::Forward, Page, true).back().position;
    std::size_t rows = 0;
    for (auto _ : state) rows = s.src.fetch(edge, rt::ui::Direction::Forward, Page + 1, false).size();
    state.counters["rows"] = static_cast<double>(rows);
}
void Bare_AtividadesPageDown(benchmark::State& state) {
    NEEDS_DB();
    static Source s(lumoativ, "KEYDESCR", 1, AtividadesSearch);
    auto page = s.src.fetch(s.src.seekPosition(1, "Padaria 8"), rt::ui::Direction::Forward, Page, true);
    std::string id = s.src.text(page.back().position, 0), d = s.src.text(page.back().position, 1);
    int rows = 0;
    for (auto _ : state)
        rows = bare("SELECT id_atividade, descricao FROM lumo.atividades WHERE " + AtividadesSearch +
                    " AND (descricao, id_atividade) > ('" + d + "', " + id + ") ORDER BY descricao, id_atividade LIMIT 13");
    state.counters["rows"] = rows;
}

// ---- municipalities with the statistics of the highlighted one ---------------

const std::string Statistics = "SELECT t, c, x, r, total, clientes, taxa FROM lumo.vresumo_lumo WHERE id_municipio=";

void List_MunicipiosWithStatistics(benchmark::State& state) {
    NEEDS_DB();
    static Source s(lumomun, "KEY_NOME", 1, MunicipiosFilter);
    std::size_t rows = 0;
    for (auto _ : state) {
        auto page = s.src.fetch({}, rt::ui::Direction::Forward, Page + 1, true);
        rows = page.size();
        benchmark::DoNotOptimize(QUERYSQL(Statistics + s.src.text(page.front().position, 0) + ";"));
    }
    state.counters["rows"] = static_cast<double>(rows);
}
void Bare_MunicipiosWithStatistics(benchmark::State& state) {
    NEEDS_DB();
    int rows = 0;
    for (auto _ : state) {
        rows = bare("SELECT id_municipio, nome, estado, cep, ddd FROM lumo.municipios WHERE " + MunicipiosFilter +
                    " ORDER BY nome, id_municipio LIMIT 13");
        bare(Statistics + "1;");
    }
    state.counters["rows"] = rows;
}

// The plan of the statistics of one municipality (10,000 subscribers, 15,000
// phones) among 1,000,000 subscribers, with the server's execution time.
void StatisticsPlan(benchmark::State& state) {
    NEEDS_DB();
    double ms = 0;
    for (auto _ : state) {
        auto& q = channel();
        q.sendSQL("EXPLAIN (ANALYZE, BUFFERS) " + Statistics + "50");
        std::string plan;
        while (q.next() == 0) {
            std::string line(q.rec.c1.clipped());
            plan += line + "\n";
            auto at = line.find("Execution Time:");
            if (at != std::string::npos) ms = std::stod(line.substr(at + 15));
        }
        static bool printed = false;
        if (!printed) {
            std::printf("%s", plan.c_str());
            printed = true;
        }
    }
    state.counters["execution_ms"] = ms;
}

}  // namespace

BENCHMARK(List_BairrosOpen);
BENCHMARK(Bare_BairrosOpen);
BENCHMARK(List_BairrosPageDown);
BENCHMARK(Bare_BairrosPageDown);
BENCHMARK(List_BairrosSearch);
BENCHMARK(Bare_BairrosSearch);
BENCHMARK(List_AtividadesSearch);
BENCHMARK(Bare_AtividadesSearch);
BENCHMARK(List_AtividadesPageDown);
BENCHMARK(Bare_AtividadesPageDown);
BENCHMARK(List_MunicipiosWithStatistics);
BENCHMARK(Bare_MunicipiosWithStatistics);
BENCHMARK(StatisticsPlan)->Iterations(3);

BENCHMARK_MAIN();
