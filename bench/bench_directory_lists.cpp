// The directory's register lists over 1,000,000 subscribers in 100
// municipalities with 1,500,000 phones (each municipality's subscribers
// scattered over the whole table, the worst case), each read beside the
// plain SELECT for the same rows (see listread.h): the neighbourhoods of one
// municipality (100,000) and the activities (100,000) with the lists' name
// search, and the municipality list with the statistics of the highlighted
// municipality. Then the plan of that statistics view with its server time.
//   build/bin/bench_directory_lists     (server: bench/run-all or scripts/devdb)
#include <cstdio>
#include <string>

#include "bench/listread.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/lumo.h"
#include "data/tables/passthrough.h"

using bench::PageList;
using rt::ui::Direction;

namespace {

constexpr int Page = 12;

// The filters as the lists build them: each condition in parentheses.
const std::string BairrosFilter = "(id_municipio=1) AND (upper(to_ascii(nome)) like upper(to_ascii('%')))";
const std::string BairrosSearch = "(id_municipio=1) AND (upper(to_ascii(nome)) like upper(to_ascii('SAO%')))";
const std::string AtividadesSearch = "(upper(to_ascii(descricao)) like upper(to_ascii('PADARIA%')))";
const std::string MunicipiosFilter = "(upper(to_ascii(nome)) like upper(to_ascii('%')))";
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

    const std::string bairros = "SELECT id_bairro, id_municipio, tipo, nome FROM lumo.bairros WHERE ";
    PageList b(lumobair, "KEY_NOME", 3, BairrosFilter);
    bench::compare({"directory neighbourhoods: open", [&] { b.first(Page + 1); }, [&] { return b.ids(); },
                    bairros + BairrosFilter + " ORDER BY nome, id_bairro LIMIT 13", [&] { return b.sent(); }},
                   psql);
    auto page = b.src.fetch(b.src.seekPosition(3, "Bairro 8"), Direction::Forward, Page, true);
    if (page.empty()) bench::fail("no neighbourhood at 'Bairro 8'");
    const std::string edge = page.back().position;
    bench::compare({"directory neighbourhoods: page down",
                    [&] { b.rows = b.src.fetch(edge, Direction::Forward, Page + 1, false); }, [&] { return b.ids(); },
                    bairros + BairrosFilter + " AND (nome, id_bairro) > (" + TXTSQL(b.src.text(edge, 3)) + ", " +
                        b.src.text(edge, 0) + ") ORDER BY nome, id_bairro LIMIT 13", [&] { return b.sent(); }},
                   psql);
    PageList bs(lumobair, "KEY_NOME", 3, BairrosSearch);
    bench::compare({"directory neighbourhoods: search", [&] { bs.first(Page + 1); }, [&] { return bs.ids(); },
                    bairros + BairrosSearch + " ORDER BY nome, id_bairro LIMIT 13", [&] { return bs.sent(); }},
                   psql);

    const std::string atividades = "SELECT id_atividade, descricao FROM lumo.atividades WHERE ";
    PageList a(lumoativ, "KEYDESCR", 1, AtividadesSearch);
    bench::compare({"directory activities: search", [&] { a.first(Page + 1); }, [&] { return a.ids(); },
                    atividades + AtividadesSearch + " ORDER BY descricao, id_atividade LIMIT 13",
                    [&] { return a.sent(); }},
                   psql);
    page = a.src.fetch(a.src.seekPosition(1, "Padaria 8"), Direction::Forward, Page, true);
    if (page.empty()) bench::fail("no activity at 'Padaria 8'");
    const std::string aedge = page.back().position;
    bench::compare({"directory activities: page down",
                    [&] { a.rows = a.src.fetch(aedge, Direction::Forward, Page + 1, false); }, [&] { return a.ids(); },
                    atividades + AtividadesSearch + " AND (descricao, id_atividade) > (" +
                        TXTSQL(a.src.text(aedge, 1)) + ", " + a.src.text(aedge, 0) +
                        ") ORDER BY descricao, id_atividade LIMIT 13", [&] { return a.sent(); }},
                   psql);

    // The municipality list, then the statistics of its first municipality
    // (the statement the window sends for the highlighted row).
    PageList m(lumomun, "KEY_NOME", 1, MunicipiosFilter);
    const std::string municipios = "SELECT id_municipio, nome, estado, cep, ddd FROM lumo.municipios WHERE " +
                                   MunicipiosFilter + " ORDER BY nome, id_municipio LIMIT 13";
    m.first(Page + 1);
    const std::string firstId = m.ids().front();
    bench::compare({"directory municipalities: open", [&] { m.first(Page + 1); }, [&] { return m.ids(); }, municipios,
    [&] { return m.sent(); }}, psql);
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
