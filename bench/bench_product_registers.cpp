// The product registers: the account push of a sub-group of 20,000 products
// beside its statements sent bare in one transaction, and pages of the group
// and brand lists over 100,000 rows (the brand name prefix included) beside
// the plain keyset SELECT over the same ODBC connection; plans printed.
//   build/bin/bench_product_registers      (server: bench/run-all or scripts/devdb)
#include <cstdio>
#include <string>
#include <vector>

#include "bench/listread.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/dulvan.h"
#include "registers/common/frame.h"
#include "registers/common/search.h"
#include "registers/products/grupos_contas.h"

using rt::ui::Direction;
namespace search = registers::search;

namespace {

// First pages are read with Page + 1 rows, 13 in all, so the LIMIT 13 written by hand in the plain
// SELECTs must change together with this constant.
constexpr int Page = 12;

// Head office 1: sub-group 2 (id 2) with 20,000 products and two cost-centre
// links; 100,000 groups and sub-groups; 100,000 brands with common first words.
const char* Rows =
    "INSERT INTO dulvan.grupo (id_grupo, id_empresa, codigo, nome, tipo, ativo)"
    " SELECT i, 1, i, (ARRAY['Papel ', 'Caderno ', 'Caneta ', 'Livro '])[1 + i % 4] || md5(i::text), 1 + i % 2,"
    " CASE WHEN i % 10 = 0 THEN 0 ELSE 1 END FROM generate_series(1, 100000) i;"
    "INSERT INTO dulvan.marca (id_empresa, codigo, nome, ativo)"
    " SELECT 1 + i % 2, i, (ARRAY['Acme ', 'Ágape ', 'Zênite ', 'Omega '])[1 + i % 4] || substr(md5(i::text), 1, 12),"
    " CASE WHEN i % 10 = 0 THEN 0 ELSE 1 END FROM generate_series(1, 100000) i;"
    "INSERT INTO dulvan.produto (id_erp, id_empresa, cod_subgrupo) SELECT i, 1, 2 FROM generate_series(1, 20000) i;"
    "INSERT INTO dulvan.produto (id_erp, id_empresa, cod_subgrupo) SELECT i, 1, 4 FROM generate_series(20001, 40000) i;"
    "INSERT INTO dulvan.ccustoxctb (id_empresa, origem, cod_ccusto, cod_ctbconta) VALUES"
    " (1, 'subgr#2', 10, 1101), (1, 'subgr#2', 20, 3101);"
    "CREATE INDEX IF NOT EXISTS bench_produto_subgrupo ON dulvan.produto (cod_subgrupo, id_empresa)";

// Keeps a list's row source together with the page it read last. first() replaces rows, while
// ids() only looks at what is already there, so ids() is empty until first() has run. It holds no
// copy of the table: the table passed in must stay open as long as the source is used.
struct Source {
    registers::detail::PageSource src;
    std::vector<rt::ui::Row> rows;
    // Callers give either the name of a key with an empty order, or an empty key with an order
    // expression. sortField is the index of the column that order sorts by.
    Source(rt::db::Table& t, const std::string& key, const std::string& order, int sortField,
           const std::string& filter)
        : src(t) {
        src.setOrder(key, order, sortField);
        src.setFilter(filter);
    }
    void first() { rows = src.fetch({}, Direction::Forward, Page + 1, true); }
    std::string sent() { return src.pager().lastStatement(); }
    // Turns each row's position back into the text of field 0, keeping the page's order, so a page
    // with the right rows in another sequence gives a different result.
    std::vector<std::string> ids() {
        std::vector<std::string> v;
        for (const auto& r : rows) v.push_back(src.text(r.position, 0));
        return v;
    }
};

// Reads one first page through the list and through the plain SELECT. The filter and the SELECT
// are separate strings, so a condition changed in one has to be changed in the other or the two
// sides read different rows.
void listPage(bench::Psql& psql, const std::string& name, rt::db::Table& t, const std::string& key,
              const std::string& order, int sortField, const std::string& filter, const std::string& plain) {
    Source l(t, key, order, sortField, filter);
    l.first();
    // Two empty pages would agree and prove nothing, so this stops first and shows the statement
    // the list sent.
    if (l.rows.empty()) bench::fail(name + ": the list read nothing: " + l.sent());
    bench::printPlan(name, plain);
    // The lambdas hold l by reference: the read, the ids and the statement text all come from this
    // one Source.
    bench::compare({name, [&] { l.first(); }, [&] { return l.ids(); }, plain, [&] { return l.sent(); }}, psql, 1.2,
                   300, 30);
}

}  // namespace

int main() {
    if (!bench::serverGiven("bench_product_registers")) return 0;
    bench::Scratch scratch("product_registers");
    scratch.exec(Rows);
    // Done after the bulk inserts, so the planner has statistics for the new rows when the plans
    // are printed and the statements timed.
    scratch.exec("VACUUM ANALYZE");
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    glo::id_empmatriz = 1;
    glo::id_empresa = 1;
    if (grupo.open() || marca.open()) bench::fail("cannot open the tables: " + rt::db::fileerror());
    bench::Psql psql(scratch.db());

    // ---- the account push ----
    grupos::Push p;
    p.ids = {7, 8, 0, 0};
    p.subgroupId = 2;
    p.subgroupCode = 2;
    p.headOffice = 1;
    p.company = 1;
    // Builds its statements from the same p with the same grupos functions as the push, so the
    // difference in time is what pushToProducts adds around them.
    auto bare = [&] {
        bench::bareExec("BEGIN");
        for (const auto& s : grupos::accountUpdates(p)) bench::bareExec(s);
        std::vector<std::string> count;
        bench::bareRead(grupos::linkCount(p), &count);
        // The count arrives as text, hence the comparison with "0". No row at all also skips the
        // rebuild.
        if (!count.empty() && count.front() != "0")
            for (const auto& s : grupos::linkRebuild(p)) bench::bareExec(s);
        bench::bareExec("COMMIT");
    };
    auto push = [&] {
        std::string why = grupos::pushToProducts(p);
        if (!why.empty()) bench::fail("account push: " + why);
    };
    // Runs once untimed and before bare, so the links counted next were written by the push alone.
    push();
    // 20,000 products of sub-group 2 times its two cost-centre links gives 40,000. The 20,000
    // products of sub-group 4 have no links to copy and must add none.
    if (QUERYSQL("SELECT count(*) FROM dulvan.ccustoxctb WHERE origem LIKE 'prod#%'") != "40000")
        bench::fail("account push: the products' links were not rebuilt");
    std::vector<bench::Side> sides{{"account push", bench::wall(push)},
                                   {"bare statements, one transaction, same ODBC connection", bench::wall(bare)}};
    bench::interleave(sides, 15, 2);
    bench::print("account push of a sub-group of 20,000 products", sides);
    double ratio = sides[0].result.median / sides[1].result.median;
    bench::figure("account push (20,000 products) / bare statements", ratio, "<= 1.2x", ratio <= 1.2);
    // Takes the first statement of the rebuild, so the label holds only while linkRebuild() puts
    // its delete first.
    bench::printPlan("link rebuild: delete", grupos::linkRebuild(p)[0]);

    // ---- list pages ----
    const int gid = registers::fieldIndexOf(grupo, &grupo.rec.id);
    // The index is found from the member's address, so the field has to be taken from the record
    // of the same table that is passed.
    const int gcode = registers::fieldIndexOf(grupo, &grupo.rec.codigo);
    const int gname = registers::fieldIndexOf(grupo, &grupo.rec.nome);
    (void)gid;
    // Every tenth group is inactive, so the 13 rows are codes 1 to 14 without 10.
    listPage(psql, "group list, Código tab", grupo, "KEYCODIGO", "", gcode, "(id_empresa=1) AND (ativo=1)",
             "SELECT * FROM dulvan.grupo WHERE id_empresa=1 AND ativo=1 ORDER BY codigo, id_empresa LIMIT 13");
    // Type 2 falls on the odd numbers, which are never multiples of ten, so the active condition
    // drops nothing more and 50,000 rows remain to be ordered by name.
    listPage(psql, "group list, Descrição tab, sub-groups", grupo, "KEYNOME", "", gname,
             "(id_empresa=1) AND (tipo=2) AND (ativo=1)",
             "SELECT * FROM dulvan.grupo WHERE id_empresa=1 AND tipo=2 AND ativo=1 ORDER BY nome, id_grupo LIMIT 13");
    const int mname = registers::fieldIndexOf(marca, &marca.rec.nome);
    const int mcode = registers::fieldIndexOf(marca, &marca.rec.codigo);
    // Company 1 has the even codes, less the multiples of ten: 40,000 brands, the page running 2,
    // 4, 6, 8, 12 and so on to 32.
    listPage(psql, "brand list, Código tab", marca, "KEYCODIGO", "", mcode, "(id_empresa=1) AND (ativo=1)",
             "SELECT * FROM dulvan.marca WHERE id_empresa=1 AND ativo=1 ORDER BY codigo, id_empresa LIMIT 13");
    // Typed without accent or capital, while the stored names begin with "Zênite ", so the
    // condition must fold both to find anything. The same text goes into the list's filter and the
    // plain SELECT.
    const std::string prefix = search::like("nome", "zenite 1", search::Like::Begins).condition;
    listPage(psql, "brand list, name prefix", marca, "", search::foldedOrder("nome"), mname,
             "(id_empresa=1) AND (ativo=1) AND (" + prefix + ")",
             "SELECT * FROM dulvan.marca WHERE id_empresa=1 AND ativo=1 AND " + prefix + " ORDER BY " +
                 search::foldedOrder("nome") + ", id_marca LIMIT 13");
    grupo.close();
    marca.close();
    return 0;
}
