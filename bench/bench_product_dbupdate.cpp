// "Atual. SQL" / "Sim, &Todos" over 20,000 local products (half of them
// with a database row, among 100,000 rows of three companies), beside the
// like-with-like floor on the same ODBC connection: the same walk of the
// local file, the same rows staged in a temporary table and one INSERT ...
// SELECT ... ON CONFLICT (id_erp, id_empresa) DO UPDATE with the unit
// look-up joined (and the missing units added), so that both sides maintain
// the same unique indexes, full-text trigger and words' index. Each round
// starts from the same rows (the rows a round adds are removed before the
// next). Target: at most 5x. Beside the ratio: the server's own time of each
// side (pg_stat_database.active_time) and the load average.
//   build/bin/bench_product_dbupdate      (server: bench/run-all or scripts/devdb)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/product_bench.h"
#include "data/globals.h"
#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "registers/products/dbupdate.h"
#include "registers/products/fiscalcodes.h"
#include "runtime/core/datetime.h"
#include "runtime/db/odbc.h"
#include "runtime/proc/thread.h"
#include "runtime/ui/headless/driver.h"

namespace {

constexpr int Products = 20000;
std::shared_ptr<rt::db::odbc::Connection> runConnection;

// Company 1's rows of the run's products, as a digest of the columns both
// sides write.
bench::Digest written() {
    std::vector<std::string> v;
    bench::bareRead("SELECT md5(string_agg(concat_ws('|', id_erp, codigo, descricao, descr_det, referencia, unidade, "
                    "cod_ncm, cod_grupo, cod_subgrupo, data_cadastro, ativo, vl_preco1, id_prodvinc, lista_pauta, "
                    "cod_genero, tipo, controlar_estoque, idxfti), ',' ORDER BY id_erp)) || count(*) FROM "
                    "dulvan.produto WHERE id_empresa=1 AND id_erp BETWEEN 1 AND " + std::to_string(Products),
                    &v);
    return bench::digestOf(v);
}

// Back to the rows before a run: the run's added rows and units removed,
// the changed ones as they were.
void reset() {
    bench::bareExec("DELETE FROM dulvan.produto WHERE id_empresa=1 AND id_erp BETWEEN 1 AND " +
                    std::to_string(Products) + " AND id_erp % 2 = 0;"
                    "UPDATE dulvan.produto SET descr_det='ANTIGO', descricao='ANTIGO', tipo=NULL, cod_genero=NULL "
                    "WHERE id_empresa=1 AND id_erp BETWEEN 1 AND " + std::to_string(Products) + ";"
                    "DELETE FROM dulvan.unidade WHERE id_empresa=1 AND unidade='CX'");
}

}  // namespace

int main() {
    if (!bench::serverGiven("bench_product_dbupdate")) return 0;
    bench::Scratch scratch("product_dbupdate");
    const std::string n = std::to_string(Products);
    // Rows of three companies; company 1 has the odd numbers of the run.
    scratch.exec("ALTER TABLE dulvan.produto DISABLE TRIGGER USER;"
                 "INSERT INTO dulvan.produto (id_empresa, id_erp, codigo, descricao, descr_det, unidade, tipo, ativo)"
                 " SELECT c, i, lpad(i::text, 6, '0'), 'ANTIGO', 'ANTIGO', 'UN', NULL, 1"
                 " FROM generate_series(1, 3) c, generate_series(1, 33333) i"
                 " WHERE NOT (c = 1 AND i <= " + n + " AND i % 2 = 0);"
                 "UPDATE dulvan.produto SET idxfti = to_tsvector('simple', descr_det);"
                 "ALTER TABLE dulvan.produto ENABLE TRIGGER USER;"
                 "INSERT INTO dulvan.unidade (id_empresa, unidade, descricao) VALUES (1, 'UN', 'UN'), (2, 'UN', 'UN')");
    scratch.exec("VACUUM ANALYZE");
    scratch.enterProgramFolder("bench_product_dbupdate");
    std::filesystem::create_directories("../dados");
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    glo::id_empresa = glo::id_empmatriz = glo::id_empctb = 1;
    diret.rec.produto = "..\\dados\\produto.tps";
    const rt::Date today = rt::today();
    if (produto.open() != 0 || produto.beginTransaction(5) != 0) bench::fail("product file: " + rt::db::fileerror());
    for (int i = 1; i <= Products; ++i) {
        produto.clear();
        auto& p = produto.rec;
        p.id = i;
        char code[16];
        std::snprintf(code, sizeof code, "%06d", i);
        p.codigo = code;
        p.nome = "PRODUTO " + std::to_string(i);
        p.descr_det = "PRODUTO " + std::to_string(i) + (i % 3 ? " CAIXA DE PAPEL" : " PARAFUSO ZINCADO");
        p.refer = "R" + std::to_string(i % 700);
        p.unida = i % 10 == 0 ? "CX" : "UN";
        p.ativo = 1;
        p.categ = 1;
        p.grupo = 1 + i % 40;
        p.subgr = 1 + i % 7;
        p.cod_ncm = 39233000 + i % 90;
        p.data = today;
        p.preco.setFromText(std::to_string(i % 500) + ".125");
        p.id_prodmod = i % 20 == 0 ? i - 1 : 0;
        if (produto.add() != 0) bench::fail("local record " + std::to_string(i));
    }
    produto.commit();
    produto.close();
    const std::string tipo = products::itemTypeOf(1);
    // Every record's date is today's (its database form, for the staged rows).
    std::vector<std::string> day;
    bench::bareRead("SELECT current_date", &day);
    const std::string todayIso = day.at(0);

    // The program: the list's button through the headless driver, from the
    // answer to the question to the summary.
    rt::ui::headless::Driver d;
    d.start(
        [] {
            runConnection = rt::db::odbc::Connection::current();
            rt::ui::Window w("Produtos", 300, 100);
            auto run = w.button("Atual. SQL");
            auto close = w.button("&Fechar");
            w.open();
            while (auto e = w.next()) {
                if (e.pressed(run)) products::updateDatabase();
                else if (e.pressed(close)) w.close();
            }
        },
        "bench");
    auto list = d.window("Produtos");
    std::string summary;
    std::vector<double> programServer, floorServer;
    auto program = [&] {
        reset();
        const double before = bench::products::activeMs();
        list.press("Atual. SQL");
        auto ask = d.window("Confirma");
        // The run may outlast the driver's wait for an idle program: waited
        // for here until it shows its summary.
        double s = bench::seconds([&] {
            ask.press("Sim, &Todos");
            if (!rt::proc::waitIdle(std::chrono::minutes(20))) bench::fail("the run did not end");
        });
        if (!d.hasMessage()) bench::fail("no summary after the run");
        auto m = d.message();
        summary = m.text;
        d.answer(rt::ui::Ok);
        if (m.caption != "Atual. SQL") bench::fail("the run said: " + m.text);
        programServer.push_back(bench::products::activeMs() - before);
        return s;
    };

    // The floor: the same walk and rows, staged and written in one statement.
    const std::string columns = "id_empresa, id_erp, codigo, descricao, descr_det, referencia, unidade, cod_ncm, "
                                "cod_grupo, cod_subgrupo, data_cadastro, ativo, vl_preco1, id_prodvinc, lista_pauta, "
                                "cod_genero, tipo, controlar_estoque";
    auto floorSide = [&] {
        reset();
        auto on = static_cast<SQLHDBC>(runConnection->dbc());
        const double before = bench::products::activeMs();
        const double s = bench::seconds([&] {
            bench::bareExec("CREATE TEMP TABLE IF NOT EXISTS lumo_stage (id_erp integer, codigo text, descricao text, "
                            "descr_det text, referencia text, unidade text, cod_ncm integer, cod_grupo integer, "
                            "cod_subgrupo integer, data_cadastro date, ativo smallint, vl_preco1 numeric, "
                            "id_prodvinc integer, controlar_estoque smallint); TRUNCATE lumo_stage", on);
            if (produto.open() != 0) bench::fail("product file: " + rt::db::fileerror());
            produto.clear();
            produto.setFrom("KEYID");
            std::string values;
            int rows = 0;
            auto flush = [&] {
                if (rows == 0) return;
                bench::bareExec("INSERT INTO lumo_stage VALUES " + values, on);
                values.clear();
                rows = 0;
            };
            auto q = [](std::string_view s) { return "'" + std::string(s) + "'"; };
            while (produto.next() == 0) {
                const auto& p = produto.rec;
                values += std::string(rows ? "," : "") + "(" + std::to_string(p.id) + "," + q(p.codigo.clipped()) +
                          "," + q(p.nome.clipped()) + "," + q(p.descr_det.clipped()) + "," + q(p.refer.clipped()) +
                          "," + q(p.unida.clipped()) + "," + std::to_string(p.cod_ncm) + "," +
                          std::to_string(p.grupo) + "," + std::to_string(p.subgr) + ",'" + todayIso + "'," +
                          std::to_string(p.ativo) + "," + p.preco.str() + "," + std::to_string(p.id_prodmod) + "," +
                          std::to_string(p.controlar_estoque) + ")";
                if (++rows == 1000) flush();
            }
            flush();
            produto.close();
            bench::bareExec("INSERT INTO dulvan.unidade (id_empresa, unidade, descricao) SELECT DISTINCT 1, "
                            "upper(s.unidade), s.unidade FROM lumo_stage s WHERE s.unidade <> '' AND NOT EXISTS "
                            "(SELECT 1 FROM dulvan.unidade u WHERE u.id_empresa=1 AND u.unidade=upper(s.unidade))", on);
            bench::bareExec("INSERT INTO dulvan.produto (" + columns + ") SELECT 1, s.id_erp, s.codigo, s.descricao, "
                            "s.descr_det, s.referencia, u.unidade, s.cod_ncm, s.cod_grupo, s.cod_subgrupo, "
                            "s.data_cadastro, s.ativo, s.vl_preco1, s.id_prodvinc, CASE WHEN s.id_prodvinc IN (0, "
                            "s.id_erp) THEN 1 ELSE 0 END, left(lpad(s.cod_ncm::text, 8, '0'), 2), '" + tipo +
                            "', s.controlar_estoque FROM lumo_stage s JOIN dulvan.unidade u ON u.id_empresa=1 AND "
                            "u.unidade=upper(s.unidade) WHERE s.unidade <> '' ON CONFLICT (id_erp, id_empresa) DO "
                            "UPDATE SET codigo=excluded.codigo, descricao=excluded.descricao, "
                            "descr_det=excluded.descr_det, referencia=excluded.referencia, unidade=excluded.unidade, "
                            "cod_ncm=excluded.cod_ncm, cod_grupo=excluded.cod_grupo, "
                            "cod_subgrupo=excluded.cod_subgrupo, data_cadastro=excluded.data_cadastro, "
                            "ativo=excluded.ativo, vl_preco1=excluded.vl_preco1, "
                            // A row's NULL stays where the record holds 0, as the row's own update leaves it.
                            "id_prodvinc=CASE WHEN excluded.id_prodvinc=0 AND dulvan.produto.id_prodvinc IS NULL "
                            "THEN NULL ELSE excluded.id_prodvinc END, lista_pauta=CASE WHEN excluded.lista_pauta=1 "
                            "THEN 1 ELSE dulvan.produto.lista_pauta END, cod_genero=excluded.cod_genero, "
                            "tipo=excluded.tipo, controlar_estoque=CASE WHEN excluded.controlar_estoque=0 AND "
                            "dulvan.produto.controlar_estoque IS NULL THEN NULL ELSE excluded.controlar_estoque END",
                            on);
        });
        floorServer.push_back(bench::products::activeMs() - before);
        return s;
    };

    program();
    const std::string first = summary;
    const bench::Digest byProgram = written();
    floorSide();
    const bench::Digest byFloor = written();
    std::printf("program's summary: %s\n", first.c_str());
    if (first.find("Gravados: " + n) == std::string::npos) bench::fail("the run did not write every product: " + first);
    bench::sameRows("the run's rows", {{"Atual. SQL Todos", byProgram}, {"INSERT ... ON CONFLICT", byFloor}});

    std::vector<bench::Side> sides{{"Atual. SQL, Sim, Todos (20,000 products)", program},
                                   {"floor: walk, stage, one INSERT ... ON CONFLICT", floorSide}};
    const std::string loadBefore = bench::products::loadAverage();
    programServer.clear();
    floorServer.clear();
    bench::interleave(sides, 3, 0);
    bench::print("database update of 20,000 products", sides, 1, 1, "s");
    const double ratio = sides[0].result.median / sides[1].result.median;
    std::printf("  per product: program %.3f ms, floor %.3f ms\n", sides[0].result.median * 1e3 / Products,
                sides[1].result.median * 1e3 / Products);
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    std::printf("  server time (all sessions' statements), median of the rounds: program %.2f s, floor %.2f s "
                "(%.2fx)\n", median(programServer) / 1e3, median(floorServer) / 1e3,
                median(programServer) / std::max(median(floorServer), 1.0));
    std::printf("  program rounds:");
    for (double v : sides[0].samples) std::printf(" %.2f s", v);
    std::printf("\n  floor rounds:");
    for (double v : sides[1].samples) std::printf(" %.2f s", v);
    std::printf("\n  load average before %s, after %s\n", loadBefore.c_str(),
                bench::products::loadAverage().c_str());
    bench::figure("product database update (Todos) / INSERT ON CONFLICT", ratio, "<= 5x", ratio <= 5);
    list.press("&Fechar");
    return 0;
}
