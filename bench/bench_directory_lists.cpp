// The directory's register lists over 1,000,000 subscribers in 100
// municipalities with 1,500,000 phones (each municipality's subscribers
// scattered over the whole table, the worst case): the neighbourhoods of one
// municipality (100,000) and the activities (100,000) with the lists' name
// searches as the lists send them (accent-free, compared byte by byte, in
// the folded name's order), and the municipality list; each search's first
// page, Page Down and End beside the ideal statement for the same rows,
// checked, with the server's time of each statement the list sent and its
// plan (at most 20 ms). Then the statistics of the highlighted municipality
// and their plan with its server time.
//   build/bin/bench_directory_lists     (server: bench/run-all or scripts/devdb)
#include <cstdio>
#include <string>

#include "bench/listsearch.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/lumo.h"
#include "data/tables/passthrough.h"
#include "registers/common/search.h"

namespace search = registers::search;
using bench::ListSearch;

namespace {

constexpr int Page = 12;

// A name search as the directory's lists build it (directory/registers.cpp).
std::string named(const std::string& column, const std::string& typed, bool asTyped) {
    return search::like(column, typed, asTyped ? search::Like::AsTyped : search::Like::Begins).condition;
}
const std::string Statistics = "SELECT t, c, x, r, total, clientes, taxa FROM lumo.vresumo_lumo WHERE id_municipio=";

}  // namespace
int main() {
    if (!bench::serverGiven("bench_directory_lists")) return 0;
    bench::Scratch scratch("directory_lists");
    scratch.exec(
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
    scratch.exec("VACUUM ANALYZE");
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    if (lumobair.open() || lumoativ.open() || lumomun.open()) bench::fail("cannot open the tables: " + rt::db::fileerror());
    bench::Psql psql(scratch.db());

    // Neighbourhoods: the municipality chosen, then the name as typed ("%" appended).
    const std::vector<ListSearch::Item> byBairro{{"nome", 3, true, true}, {"id_bairro", 0}};
    const std::vector<ListSearch::Item> byAtividade{{"descricao", 1, true, true}, {"id_atividade", 0}};
    const std::vector<ListSearch::Item> byMunicipio{{"nome", 1, true, true}, {"id_municipio", 0}};
    const std::vector<ListSearch> bairros{
        {"open", "", search::foldedOrder("nome"), 3, byBairro, "(id_municipio=1) AND (" + named("nome", "", true) + ")"},
        {"search", "", search::foldedOrder("nome"), 3, byBairro, "(id_municipio=1) AND (" + named("nome", "SAO", true) + ")"},
    };
    for (auto& s : bairros) bench::timeListSearch(lumobair, "lumo.bairros", {}, 0, s, Page, psql, "directory neighbourhoods");
    bench::timeListSearch(lumoativ, "lumo.atividades", {}, 0,
                          {"search", "", search::foldedOrder("descricao"), 1, byAtividade,
                           named("descricao", "PADARIA", false)},
                          Page, psql, "directory activities");
    const ListSearch municipios{"open", "", search::foldedOrder("nome"), 1, byMunicipio, named("nome", "", false)};
    bench::timeListSearch(lumomun, "lumo.municipios", {}, 0, municipios, Page, psql, "directory municipalities");

    // The statistics of the municipality the list highlights first.
    bench::PageList m(lumomun, "", 1, municipios.filter);
    m.src.setOrder("", municipios.order, 1);
    m.first(Page + 1);
    const std::string firstId = m.ids().front();
    if (QUERYSQL(Statistics + firstId + ";").empty()) bench::fail("the statistics read nothing");
    std::vector<bench::Side> stats{
        {"statistics through QUERYSQL", bench::wall([&] { QUERYSQL(Statistics + firstId + ";"); })},
        {"plain SELECT, same ODBC connection", bench::wall([&] { bench::bareRead(Statistics + firstId); })},
        {"plain SELECT, psql", [&] { return psql.timed(Statistics + firstId + ";"); }}};
    bench::interleave(stats, 100, 5);
    bench::print("statistics of one municipality (10,000 subscribers)", stats);

    // Its plan, with the server's execution time.
    rt::db::TableOf<SqlRecord> q;
    q.open();
    q.sendSQL("EXPLAIN (ANALYZE, BUFFERS) " + Statistics + "50");
    while (q.next() == 0) std::printf("    %s\n", std::string(q.rec.c1.clipped()).c_str());
    q.close();
    lumobair.close();
    lumoativ.close();
    lumomun.close();
    return 0;
}
