// The scale export of 20,000 local products (three in four finished, nine
// in ten active; two costs and two weights entries each in the database)
// into an empty scale file, beside its floor on the same connection: the
// same walk of the local product file, the two prefetch queries (DISTINCT ON
// (id_produto)) into maps and the same records written bare into a file of
// the scale declaration in one local transaction. Both files are compared.
// Target: at most 1.5x.
//   build/bin/bench_product_scale      (server: bench/run-all or scripts/devdb)
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/product_bench.h"
#include "data/globals.h"
#include "data/tables/local.h"
#include "registers/products/balanca.h"
#include "runtime/db/odbc.h"
#include "runtime/ui/headless/driver.h"

namespace {

// Sets both the database rows and the local records, so ids 1 to 20,000 exist on both sides. 5,000
// are not finished, 2,000 are inactive and 1,000 of these are both, which leaves 14,000 to export.
constexpr int Products = 20000;
// Filled by the function given to the driver, before its window opens. floorSide reads it, so it
// can run only once that window is there.
std::shared_ptr<rt::db::odbc::Connection> runConnection;

// An empty scale file (the program never creates one).
void emptyScaleFile() {
    // The file is closed before it is removed, so that proprod does not go on using the deleted
    // one.
    proprod.forceClose();
    std::filesystem::remove("../balanca/produto.tps");
    // The flag is set on a copy of the declaration, and the table opened with it has its own
    // record, so proprod keeps its own settings and buffer. Opening creates the file.
    rt::db::TableDecl decl = ProprodRecord::decl();
    decl.createWhenMissing = true;
    ProprodRecord rec;
    rt::db::Table t(decl, &rec);
    if (t.open() != 0) bench::fail("scale file: " + rt::db::fileerror());
    t.close();
}

// Reads the file in id order and digests one line per record, so the order of writing does not
// matter. Only the fields joined here are compared: a new field of the scale record goes unnoticed
// until it is added.
bench::Digest scaleFile() {
    std::vector<std::string> v;
    if (proprod.open() != 0) bench::fail("scale file: " + rt::db::fileerror());
    proprod.set("KEYID");
    while (proprod.next() == 0) {
        const auto& s = proprod.rec;
        v.push_back(std::to_string(s.id) + "|" + std::string(s.nome.clipped()) + "|" + s.peso_min.str() + "|" +
                    s.peso_max.str() + "|" + s.tara.str() + "|" + s.peso_medio.str() + "|" + s.custo_reposicao.str() +
                    "|" + std::to_string(s.id_prodmod) + "|" + std::to_string(s.grupo));
    }
    proprod.close();
    return bench::digestOf(v);
}

// Splits each row at its bars and files the remaining cells under the first one, the product id:
// "5|0.2|7" becomes entry 5 with "0.2" and "7". A second row for the same id would replace the
// first, so the queries return one row per product.
std::map<rt::Long, std::vector<std::string>> prefetch(SQLHDBC on, const std::string& query) {
    std::map<rt::Long, std::vector<std::string>> out;
    for (const auto& row : bench::products::readOn(on, query)) {
        std::vector<std::string> cells;
        std::size_t at = 0;
        for (;;) {
            std::size_t bar = row.find('|', at);
            // On the last cell bar is npos, and substr then stops at the end of the row, so that
            // cell is stored before the loop ends.
            cells.push_back(row.substr(at, bar - at));
            if (bar == std::string::npos) break;
            at = bar + 1;
        }
        out[std::stol(cells[0])] = {cells.begin() + 1, cells.end()};
    }
    return out;
}

}  // namespace

int main() {
    if (!bench::serverGiven("bench_product_scale")) return 0;
    bench::Scratch scratch("product_scale");
    const std::string n = std::to_string(Products);
    // Each product gets two costs in company 1 and a later one of 999 in company 2. A query that
    // forgot the company would pick 999, and the comparison of the files would show it.
    scratch.exec("INSERT INTO dulvan.cstpadrao (id_empresa, id_produto, data, valor) SELECT 1, i, date '2026-01-01' + d,"
                 " i % 300 + d FROM generate_series(1, " + n + ") i, generate_series(0, 1) d;"
                 "INSERT INTO dulvan.cstpadrao (id_empresa, id_produto, data, valor) SELECT 2, i, date '2026-03-01',"
                 " 999 FROM generate_series(1, " + n + ") i;"
                 "INSERT INTO tov.pesomed (id_produto, data, larg_cm, alt_cm, prof_cm, tam_m3, peso_emb, peso_liq,"
                 " peso_bruto) SELECT i, date '2026-01-01' + d, 0, 0, 0, 0, 0.1 + d * 0.1, 1, 1 + i % 9 + d"
                 " FROM generate_series(1, " + n + ") i, generate_series(0, 1) d");
    scratch.exec("VACUUM ANALYZE");
    // The relative paths below, "../dados" and "../balanca", start from this folder, so it has to
    // be entered before they are used.
    scratch.enterProgramFolder("bench_product_scale");
    std::filesystem::create_directories("../dados");
    std::filesystem::create_directories("../balanca");
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    glo::id_empresa = glo::id_empmatriz = 1;
    glo::pasta_config = "..\\dados\\config.tps";
    diret.rec.produto = "..\\dados\\produto.tps";
    // The settings record names the folder that emptyScaleFile() also has written out in its path;
    // the two must agree.
    if (tolvamip.open() != 0) bench::fail("settings: " + rt::db::fileerror());
    tolvamip.clear();
    tolvamip.rec.pasta_balanca = "..\\balanca";
    if (tolvamip.add() != 0) bench::fail("settings record");
    tolvamip.close();
    if (produto.open() != 0 || produto.beginTransaction(5) != 0) bench::fail("product file: " + rt::db::fileerror());
    for (int i = 1; i <= Products; ++i) {
        produto.clear();
        auto& p = produto.rec;
        p.id = i;
        p.nome = "PRODUTO " + std::to_string(i);
        p.refer = "R" + std::to_string(i % 500);
        p.categ = i % 4 ? 2 : 1;
        p.ativo = i % 10 ? 1 : 0;
        p.grupo = 1 + i % 30;
        p.subgr = 1 + i % 5;
        p.id_prodmod = i % 50 == 0 ? 300 + i : 0;
        // One product in three has weight percentages and the others keep what clear() left, so
        // both cases reach the compared file.
        if (i % 3 == 0) {
            p.perc_peso_min.setFromText("5");
            p.perc_peso_max.setFromText("7.5");
        }
        if (produto.add() != 0) bench::fail("local record " + std::to_string(i));
    }
    produto.commit();
    produto.close();
    products::scaleFolder();   // names the scale file on this thread

    rt::ui::headless::Driver d;
    d.start(
        [] {
            // Taken inside the driver's function because the floor has to use the connection the
            // export runs on. scaleFolder() is called again here since the name it sets belongs to
            // the thread.
            runConnection = rt::db::odbc::Connection::current();
            products::scaleFolder();
            rt::ui::Window w("Produtos", 300, 100);
            auto run = w.button("E&xportar");
            auto close = w.button("&Fechar");
            w.open();
            while (auto e = w.next()) {
                if (e.pressed(run)) products::exportToScale();
                else if (e.pressed(close)) w.close();
            }
        },
        "bench");
    auto list = d.window("Produtos");
    // The file is emptied before the clock starts, so only the export is timed. A message on
    // screen counts as a failure, as a run cut short would look fast.
    auto program = [&] {
        emptyScaleFile();
        double s = bench::seconds([&] { list.press("E&xportar"); });
        if (d.hasMessage()) bench::fail("the export said: " + d.message().text);
        return s;
    };
    auto floorSide = [&] {
        emptyScaleFile();
        auto on = static_cast<SQLHDBC>(runConnection->dbc());
        return bench::seconds([&] {
            if (proprod.open() != 0 || produto.open() != 0) bench::fail("files: " + rt::db::fileerror());
            // DISTINCT ON keeps the first row of each product in the ORDER BY, so the latest date
            // wins and then the highest id. Product 7 has costs 7 and 8, and 8 is kept.
            const auto costs = prefetch(on, "SELECT DISTINCT ON (id_produto) id_produto, valor FROM dulvan.cstpadrao "
                                            "WHERE id_empresa=1 ORDER BY id_produto, data DESC, id_cstpadrao DESC");
            const auto weights = prefetch(on, "SELECT DISTINCT ON (id_produto) id_produto, peso_emb, peso_bruto FROM "
                                              "tov.pesomed ORDER BY id_produto, data DESC, id_pesomed DESC");
            proprod.beginTransaction();
            produto.set("KEYID");
            while (produto.next() == 0) {
                const auto& p = produto.rec;
                // Product 4 is dropped for its category and product 10 for being inactive.
                if (p.categ != 2 || p.ativo == 0) continue;
                // Declared inside the loop, so a product without a cost or weights cannot take
                // over those of the product before it.
                rt::Dec<15, 4> cost;
                rt::Dec<13, 3> tare, gross;
                if (auto c = costs.find(p.id); c != costs.end()) cost.setFromText(c->second[0]);
                if (auto m = weights.find(p.id); m != weights.end()) {
                    // prefetch() has taken the id off, so cell 0 is peso_emb and cell 1 is
                    // peso_bruto.
                    tare.setFromText(m->second[0]);
                    gross.setFromText(m->second[1]);
                }
                proprod.clear();
                proprod.rec.id = p.id;
                // Both sides fill the record with the program's own function, so the comparison
                // checks which products and values were chosen, not the arithmetic in here.
                products::fillScaleRecord(p, tare, gross, cost, proprod.rec);
                if (proprod.add() != 0) bench::fail("scale record: " + rt::db::fileerror());
            }
            if (proprod.commit() != 0) bench::fail("scale commit: " + rt::db::fileerror());
            produto.close();
            proprod.close();
        });
    };
    program();
    // The digest is taken now because floorSide() begins by deleting this file.
    const bench::Digest byProgram = scaleFile();
    floorSide();
    bench::sameRows("the scale file", {{"export", byProgram}, {"floor", scaleFile()}});
    bench::printPlan("-- costs prefetch", "SELECT DISTINCT ON (id_produto) id_produto, valor FROM dulvan.cstpadrao WHERE "
                                          "id_empresa=1 ORDER BY id_produto, data DESC, id_cstpadrao DESC");
    bench::printPlan("-- weights prefetch", "SELECT DISTINCT ON (id_produto) id_produto, peso_emb, peso_bruto FROM "
                                            "tov.pesomed ORDER BY id_produto, data DESC, id_pesomed DESC");
    // Both functions return their own seconds, leaving out the emptying of the file, so they are
    // not wrapped in bench::wall.
    std::vector<bench::Side> sides{{"scale export (20,000 products)", program},
                                   {"floor: walk, two prefetches, same records in one transaction", floorSide}};
    bench::interleave(sides, 5, 1);
    bench::print("scale export of 20,000 products", sides, 1, 1, "s");
    const double ratio = sides[0].result.median / sides[1].result.median;
    bench::figure("product scale export / floor", ratio, "<= 1.5x", ratio <= 1.5);
    // Closes the window, which ends the event loop and lets the driver's function return before
    // main does.
    list.press("&Fechar");
    return 0;
}
