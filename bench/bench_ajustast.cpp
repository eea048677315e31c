// The mass update of tax rules. Products: 100,000 products of one company
// (with their local records) given a new rule, beside one set-based UPDATE
// ... RETURNING id_erp of the same rows (same indexes and full-text trigger)
// plus a bare write of the same local records in one local transaction.
// Orders: over 1,000,000 items, the count and the update of the items of
// open orders and deliveries beside the same statements sent bare. All on the
// same ODBC connection; plans printed.
//   build/bin/bench_ajustast [rounds]   (server: bench/run-all or scripts/devdb)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/all.h"
#include "registers/fiscal/ajustast.h"
#include "runtime/core/text.h"

namespace {

constexpr int Products = 100000;
constexpr int Orders = 200000;
constexpr int ItemsPerOrder = 5;

// The local records of rule `rule`, in a digest of their numbers.
bench::Digest localOf(rt::Long rule) {
    bench::Digest d;
    produto.open();
    produto.set("KEYID");
    while (produto.next() == 0)
        if (produto.rec.cod_st == rule) d.add(std::to_string(produto.rec.id));
    produto.close();
    return d;
}

// The floor: one UPDATE of every matching row, then the same local records
// written bare in one local transaction.
void floorUpdate(rt::Long from, rt::Long to) {
    rt::db::TableOf<SqlRecord> t;
    if (t.open() != 0 ||
        t.sendSQL("UPDATE dulvan.produto SET cod_st=" + std::to_string(to) + " WHERE id_empresa=1 AND cod_st=" +
                  std::to_string(from) + " RETURNING id_erp") != 0)
        bench::fail("floor update: " + rt::db::fileerror());
    std::vector<rt::Long> numbers;
    while (t.next() == 0) numbers.push_back(std::strtol(std::string(t.rec.c1.clipped()).c_str(), nullptr, 10));
    if (produto.open() != 0 || produto.beginTransaction() != 0) bench::fail("local file: " + rt::db::fileerror());
    for (rt::Long n : numbers) {
        produto.clear();
        produto.rec.id = n;
        if (produto.get("KEYID") != 0) continue;
        produto.rec.cod_st = to;
        if (produto.put() != 0) bench::fail("local write: " + rt::db::fileerror());
    }
    if (produto.commit() != 0) bench::fail("local commit: " + rt::db::fileerror());
    produto.close();
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::serverGiven("bench_ajustast")) return 0;
    bench::Scratch scratch("ajustast");
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string n = std::to_string(Products);
    // Rules 1 and 2 (ids 11 and 12) take turns; 10,000 products of rule 3 and
    // 10,000 of company 2 are not touched.
    scratch.exec("INSERT INTO dulvan.st (id_st, id_empresa, codigo, descricao, tp_operacao, ativa) VALUES "
                 "(11, 1, 1, 'Um', 'S', 1), (12, 1, 2, 'Dois', 'S', 1), (13, 1, 3, 'Tres', 'S', 1);"
                 "INSERT INTO dulvan.produto (id_empresa, id_erp, codigo, descricao, descr_det, cod_st, cod_ncm, cest) "
                 "SELECT 1, i, lpad(i::text, 6, '0'), 'Produto ' || i, 'Produto de teste numero ' || i, 1, "
                 "39233000 + i % 7, 2800100 + i % 5 FROM generate_series(1, " + n + ") i;"
                 "INSERT INTO dulvan.produto (id_empresa, id_erp, codigo, descricao, cod_st) "
                 "SELECT 1, i, lpad(i::text, 6, '0'), 'Outra regra ' || i, 3 FROM generate_series(" +
                 std::to_string(Products + 1) + ", " + std::to_string(Products + 10000) + ") i;"
                 "INSERT INTO dulvan.produto (id_empresa, id_erp, codigo, descricao, cod_st) "
                 "SELECT 2, i, lpad(i::text, 6, '0'), 'Filial ' || i, 1 FROM generate_series(1, 10000) i;"
                 // Orders: types and statuses spread; items of rules 11, 12 and others.
                 "INSERT INTO tov.pedidos (id_pedido, id_empresa, tipo, situa) SELECT i, 1 + (i % 10 = 0)::int, "
                 "CASE WHEN i % 2 = 0 THEN 'P' ELSE 'E' END, (ARRAY[1,2,3,4,5,6,7,51,52,60])[1 + i % 10] "
                 "FROM generate_series(1, " + std::to_string(Orders) + ") i;"
                 "INSERT INTO tov.peditens (id_pedido, produ, id_st) SELECT 1 + (i / " + std::to_string(ItemsPerOrder) +
                 ") % " + std::to_string(Orders) + ", i % 1000, CASE WHEN i % 10 = 0 THEN 11 ELSE 20 + i % 50 END "
                 "FROM generate_series(0, " + std::to_string(Orders * ItemsPerOrder - 1) + ") i");
    for (const char* t : {"dulvan.st", "dulvan.produto", "tov.pedidos", "tov.peditens"})
        scratch.exec(std::string("VACUUM ANALYZE ") + t);
    scratch.enterProgramFolder("bench_ajustast");
    std::filesystem::create_directories("../dados");
    diret.rec.produto = "..\\dados\\produto.tps";
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    glo::id_empmatriz = 1;
    glo::id_empresa = 1;

    // The local records of the products of rule 1.
    if (produto.open() != 0 || produto.beginTransaction() != 0) bench::fail("local file: " + rt::db::fileerror());
    for (int i = 1; i <= Products; ++i) {
        produto.clear();
        produto.rec.id = i;
        produto.rec.nome = "PRODUTO " + std::to_string(i);
        produto.rec.cod_st = 1;
        if (produto.add() != 0) bench::fail("local add: " + rt::db::fileerror());
    }
    if (produto.commit() != 0) bench::fail("local commit: " + rt::db::fileerror());
    produto.close();

    // Each run moves every product of the current rule to the other one.
    rt::Long rule = 1;
    auto other = [&] { return rule == 1 ? 2 : 1; };
    auto dbOf = [](rt::Long r) {
        std::vector<std::string> rows;
        bench::bareRead("SELECT id_erp FROM dulvan.produto WHERE id_empresa=1 AND cod_st=" + std::to_string(r) +
                            " ORDER BY id_erp",
                        &rows);
        return bench::digestOf(rows);
    };
    bench::Digest oursDb, oursLocal, floorDb, floorLocal;
    int written = 0;
    std::vector<bench::Side> products{
        {"AjustaST products (stream, batches of " + std::to_string(ajustast::Batch) + ")",
         [&] {
             double t = bench::seconds([&] {
                 auto r = ajustast::updateProducts(1, {rule, 0, 0}, {other(), 0});
                 if (!r.finished) bench::fail("the update did not finish");
                 written = r.written;
             });
             rule = other();
             oursDb = dbOf(rule);
             oursLocal = localOf(rule);
             return t;
         }},
        {"one UPDATE ... RETURNING + local writes",
         [&] {
             double t = bench::seconds([&] { floorUpdate(rule, other()); });
             rule = other();
             floorDb = dbOf(rule);
             floorLocal = localOf(rule);
             return t;
         }},
    };
    bench::interleave(products, rounds, 1);
    if (written != Products) bench::fail("the update wrote " + std::to_string(written) + " local records");
    // Both sides move the same products, in both stores.
    bench::sameRows("products moved", {{"AjustaST", oursDb}, {"floor", floorDb}, {"AjustaST local", oursLocal},
                                       {"floor local", floorLocal}});
    bench::print("new rule for 100,000 products (database and local file)", products);
    bench::printPlan("products read", "SELECT id_produto, id_erp, codigo FROM dulvan.produto WHERE " +
                                          ajustast::productCondition(1, {1, 0, 0}) + " ORDER BY id_erp");
    bench::printPlan("one batch", ajustast::productUpdate({1, 0}, "1,2,3,4,5"));

    // Orders: items of rule id 11 or 12 in turn.
    rt::Long itemsRule = 11;
    auto otherId = [&] { return itemsRule == 11 ? 12 : 11; };
    auto counted = [] {
        std::vector<std::string> rows;
        bench::bareRead("SELECT id_peditem FROM tov.peditens WHERE id_st IN (11,12) ORDER BY id_peditem", &rows);
        return bench::digestOf(rows);
    };
    std::string items;
    std::vector<bench::Side> orders{
        {"Atualizar Pedidos: count and update",
         [&] {
             const std::string c = ajustast::orderCondition(itemsRule, 1);
             double t = bench::seconds([&] {
                 items = QUERYSQL(ajustast::orderCount(c));
                 if (items.empty() || QUERYSQL(ajustast::orderUpdate(otherId(), c)).empty())
                     bench::fail("order statements failed");
             });
             itemsRule = otherId();
             return t;
         }},
        {"the same statements bare",
         [&] {
             const std::string c = ajustast::orderCondition(itemsRule, 1);
             double t = bench::seconds([&] {
                 bench::bareRead(ajustast::orderCount(c));
                 bench::bareExec(ajustast::orderUpdate(otherId(), c));
             });
             itemsRule = otherId();
             return t;
         }},
    };
    bench::Digest before = counted();
    bench::interleave(orders, rounds, 1);
    bench::sameRows("items of the two rules", {{"before", before}, {"after", counted()}});
    bench::print("rule of the open items among 1,000,000 (" + items + " items)", orders);
    const std::string c = ajustast::orderCondition(itemsRule, 1);
    bench::printPlan("order count", ajustast::orderCount(c));
    bench::printPlan("order update", ajustast::orderUpdate(otherId(), c));

    const double r1 = products[0].result.median / products[1].result.median;
    const double r2 = orders[0].result.median / orders[1].result.median;
    bench::figure("AjustaST 100,000 products / one UPDATE + local writes", r1, "<= 3x", r1 <= 3);
    bench::figure("AjustaST orders over 1,000,000 items / bare statements", r2, "<= 1.5x", r2 <= 1.5);
    return 0;
}
