// A new product's number after a dense run of 50,000 numbers taken in both
// stores (database rows and local records 1..50,000 of group 7), beside the
// like-with-like floor on the same ODBC connection: one generate_series /
// NOT EXISTS query over the (id_erp, id_empresa) index plus one key-order
// read of the local file over the same range. The numbering asks the
// database once for the first gap from the candidate and reads the local
// file from there: never a round trip per candidate. Plans are printed.
//   build/bin/bench_product_numbering      (server: bench/run-all or scripts/devdb)
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "data/globals.h"
#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "registers/products/numbering.h"

namespace {
constexpr int Taken = 50000;
}

int main() {
    if (!bench::serverGiven("bench_product_numbering")) return 0;
    bench::Scratch scratch("product_numbering");
    const std::string n = std::to_string(Taken);
    // The candidate is 1: the row created last of the group has number 0.
    scratch.exec("INSERT INTO dulvan.produto (id_empresa, id_erp, codigo, cod_grupo) "
                 "SELECT 1, i, lpad(i::text, 6, '0'), 7 FROM generate_series(1, " + n + ") i;"
                 "INSERT INTO dulvan.produto (id_empresa, id_erp, codigo, cod_grupo) VALUES (1, 0, 'ZERO', 7)");
    scratch.exec("VACUUM ANALYZE dulvan.produto");
    scratch.enterProgramFolder("bench_product_numbering");
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    glo::id_empresa = 1;
    std::filesystem::create_directories("../dados");
    diret.rec.produto = "..\\dados\\produto.tps";
    if (produto.open() != 0 || produto.beginTransaction(5) != 0) bench::fail("product file: " + rt::db::fileerror());
    for (int i = 1; i <= Taken; ++i) {
        produto.clear();
        produto.rec.id = i;
        produto.rec.grupo = 7;
        if (produto.add() != 0) bench::fail("local record " + std::to_string(i));
    }
    produto.commit();

    const std::string floorQuery = "SELECT n FROM generate_series(1, " + std::to_string(Taken + 10) +
                                   ") n WHERE NOT EXISTS (SELECT 1 FROM dulvan.produto WHERE id_erp=n AND "
                                   "id_empresa=1) LIMIT 1";
    rt::Long proposed = 0, floorFree = 0;
    auto numbering = [&] {
        produto.clear();
        produto.rec.grupo = 7;
        if (products::ProximoIdProduto() != 0) bench::fail("numbering");
        proposed = produto.rec.id;
    };
    auto floorSide = [&] {
        std::vector<std::string> first;
        bench::bareRead(floorQuery, &first);
        rt::Long free = first.empty() ? 0 : std::stol(first[0]);
        varprod.open();
        varprod.clear();
        varprod.rec.id = 1;
        varprod.setFrom("KEYID");
        rt::Long expect = 1;
        while (varprod.next() == 0 && varprod.rec.id == expect) ++expect;
        varprod.close();
        floorFree = std::max(free, expect);
    };
    numbering();
    floorSide();
    if (proposed != Taken + 1 || floorFree != Taken + 1)
        bench::fail("proposed " + std::to_string(proposed) + ", floor " + std::to_string(floorFree));

    bench::printPlan("-- numbering: the first gap from the candidate",
                     "SELECT p.id_erp+1 FROM dulvan.produto p WHERE p.id_erp>=1 AND p.id_empresa=1 AND NOT EXISTS "
                     "(SELECT 1 FROM dulvan.produto q WHERE q.id_erp=p.id_erp+1 AND q.id_empresa=1) "
                     "ORDER BY p.id_erp LIMIT 1");
    bench::printPlan("-- floor: generate_series / NOT EXISTS", floorQuery);

    std::vector<bench::Side> sides{{"ProximoIdProduto", bench::wall(numbering)},
                                   {"floor: one query + key-order read, same connection", bench::wall(floorSide)}};
    bench::interleave(sides, 30, 3);
    bench::print("new product number after 50,000 numbers taken in both stores", sides);
    const double ratio = sides[0].result.median / sides[1].result.median;
    bench::figure("product numbering / floor", ratio, "<= 2x", ratio <= 2.0);
    produto.close();
    return 0;
}
