// A supplier's product links (10,000 links of one supplier among 100,000):
// a page of the list, read through its view joining dulvan.produto with the
// product's reference from the local product file (cached while the list is
// open), beside the bare keyset query with that join on the same connection;
// and the completion pass over the supplier's 1,000 blank links beside psql's
// UPDATE ... FROM of the same rows (printed for information).
//   build/bin/bench_supplier_products          (server: bench/run-all or scripts/devdb)
#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/listread.h"
#include "data/globals.h"
#include "data/tables/all.h"
#include "registers/suppliers/corxpro.h"

namespace {

constexpr int Visible = 30;
constexpr int Links = 10000;
const std::string Select = "SELECT c.*, coalesce(p.id_erp, 0) AS cod_produto FROM dulvan.corxpro c"
                           " LEFT JOIN dulvan.produto p ON p.id_produto = c.id_produto";
const std::string Condition = "id_empresa=1 and id_produto>0 and id_erp_forne=7";
// Every tenth link of the supplier has neither code nor description.
const std::string Blank = "UPDATE dulvan.corxpro SET cod_prod_forne='', descr_prod_forne='' "
                          "WHERE id_erp_forne=7 AND id_corxpro % 10 = 0";

void plan(const std::string& query) { bench::printPlan("plan of " + query, query); }

}  // namespace

int main() {
    if (!bench::serverGiven("bench_supplier_products")) return 0;
    bench::Scratch scratch("supplier_products");
    scratch.exec("INSERT INTO dulvan.produto (id_empresa, id_erp, descricao) "
                 "SELECT 1, n, 'PRODUTO ' || n FROM generate_series(1, 100000) n;"
                 // Suppliers 1..10, 10,000 links each; supplier 7 is the one listed.
                 "INSERT INTO dulvan.corxpro (id_empresa, id_erp_forne, id_produto, cod_prod_forne, descr_prod_forne, "
                 "und_prod_forne) SELECT 1, 1 + (n - 1) / 10000, n, 'C' || n, 'DESCR ' || lpad((n * 7919 % 100000)::text, "
                 "6, '0'), 'U' || (n % 100000) FROM generate_series(1, 100000) n");
    scratch.exec(Blank);
    for (const char* t : {"dulvan.produto", "dulvan.corxpro"}) scratch.exec(std::string("VACUUM ANALYZE ") + t);
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    glo::id_empresa = 1;

    // The local product file beside the database rows.
    const std::string dir = std::filesystem::absolute("bench-supplier-products").string();
    std::filesystem::create_directories(dir + "/dados");
    scratch.removeWithIt(dir);
    std::filesystem::current_path(dir + "/dados");
    diret.rec.produto = "..\\dados\\produto.tps";
    produto.open();
    produto.beginTransaction();
    for (int n = 60001; n <= 70000; ++n) {
        produto.clear();
        produto.rec.id = n;
        produto.rec.id_prodmod = n;
        produto.rec.nome = "PRODUTO " + std::to_string(n);
        produto.rec.refer = "REF-" + std::to_string(n);
        if (produto.add() != 0) bench::fail("local product " + std::to_string(n) + ": " + rt::db::fileerror());
    }
    produto.commit();
    produto.close();
    bench::Psql psql(scratch.db());

    // The list's rows: the view, the company and supplier, description order;
    // each row's reference from the local file, cached as the list does.
    corxpro.open();
    bench::PageList s(corxpro, "KEYDESCR_PROD_FORNE", corxpro.fieldIndex("DESCR_PROD_FORNE"), Condition);
    s.src.pager().setView(Select, {"cod_produto"});
    std::unordered_map<std::string, std::string> refs;
    s.src.cells = [&](const rt::db::PageRow& row) {
        std::string code = s.src.pager().extra(row, "cod_produto");
        auto it = refs.find(code);
        if (it == refs.end()) {
            products::readLocal(std::strtol(code.c_str(), nullptr, 10));
            it = refs.emplace(code, std::string(produto.rec.refer.clipped())).first;
        }
        return std::vector<std::string>{s.src.pager().text(row, 0), it->second};
    };
    const std::string plain = "SELECT * FROM (" + Select + ") AS v WHERE " + Condition +
                              " ORDER BY descr_prod_forne, id_corxpro LIMIT " + std::to_string(Visible);
    plan(plain);
    bench::compare({"supplier products: first page", [&] { s.first(Visible); }, [&] { return s.ids(); }, plain,
                    [&] { return s.sent(); }},
                   psql);

    // The completion pass: 1,000 blank links made blank again before each round.
    const std::string fill = "UPDATE dulvan.corxpro c SET cod_prod_forne = lpad(p.id_erp::text, 6, '0'), "
                             "descr_prod_forne = p.descricao FROM dulvan.produto p WHERE p.id_produto = c.id_produto "
                             "AND c.id_empresa = 1 AND c.id_erp_forne = 7 AND (coalesce(btrim(c.cod_prod_forne), '') = '' "
                             "OR coalesce(btrim(c.descr_prod_forne), '') = '')";
    int written = 0;
    std::vector<bench::Side> sides{
        {"completion pass", [&] {
             bench::bareExec(Blank);
             return bench::seconds([&] { written = suppliers::completeLinks(7); });
         }},
        {"psql UPDATE ... FROM", [&] {
             bench::bareExec(Blank);
             return psql.timed(fill + ";");
         }}};
    bench::interleave(sides, 10, 2);
    if (written != Links / 10) bench::fail("the completion pass wrote " + std::to_string(written) + " links");
    bench::print("completion pass over 1,000 blank links of 10,000", sides);
    bench::figure("supplier products: completion pass / psql UPDATE FROM",
                  sides[0].result.median / sides[1].result.median, "", true);
    corxpro.close();
    return 0;
}
