// The table layer's keyed pager: pages of 30 rows of a 1,000,000-row table,
// each read beside the plain SELECT for the same rows (see listread.h).
//   build/bin/bench_db_paging           (server: bench/run-all or scripts/devdb)
#include "bench/listread.h"
#include "data/sql.h"
#include "runtime/db/pager.h"

using namespace rt::db;

namespace {
// Fills and indexes a table, then has one Pager read four kinds of page from it in KEYNOME order.
// Each comparison pairs a closure that moves the pager with the ids it then holds, the plain
// statement for the same rows and the statement the pager last sent. The next-page case starts
// from the last row of the page read at the key value, so that page has to be loaded first.
struct Cliente {
    rt::Long id = 0;
    rt::String<40> nome;
    rt::Long cidade = 0;
    static const TableDecl& decl() {
        static const TableDecl d = declare<Cliente>("cliente", "CLI", rt::db::Driver::ODBC)
                                       .physical("bench.cliente")
                                       .field("ID", &Cliente::id, readOnly)
                                       .field("NOME", &Cliente::nome)
                                       .field("CIDADE", &Cliente::cidade)
                                       .key("PK_CLIENTE", Primary, {"ID"})
                                       .key("KEYNOME", Duplicates, {"NOME"})
                                       .done();
        return d;
    }
};
}  // namespace

int main() {
    if (!bench::serverGiven("bench_db_paging")) return 0;
    bench::Scratch scratch("db_paging");
    // Taking g % 250000 gives each name to four rows, so nome alone does not fix an order; id
    // breaks the ties, in the index as in the plain statements.
    scratch.exec("CREATE SCHEMA bench;"
                 "CREATE TABLE bench.cliente (id serial PRIMARY KEY, nome varchar(40) NOT NULL, cidade integer NOT NULL);"
                 "INSERT INTO bench.cliente (nome, cidade) SELECT 'Cliente ' || lpad((g % 250000)::text, 6, '0'), g % 50 "
                 "FROM generate_series(1, 1000000) g;"
                 "CREATE INDEX ON bench.cliente (nome, id)");
    // VACUUM cannot run inside a transaction block, so it is sent apart from the statements above.
    scratch.exec("VACUUM ANALYZE bench.cliente");
    scratch.connectRuntime();
    TableOf<Cliente> t;
    if (t.open()) bench::fail("open failed: " + fileerror());
    bench::Psql psql(scratch.db());
    Pager p(t);
    p.setKey("KEYNOME");
    auto ids = [&] {
        std::vector<std::string> v;
        for (const auto& r : p.rows()) v.push_back(r.values[0].value_or(""));
        return v;
    };
    auto check = [&](int rc) {
        if (rc) bench::fail("page read failed: " + fileerror());
    };
    // The starting value travels in the table's record, so it must be set before around() is
    // called.
    auto middle = [&] {
        t.rec.nome = "Cliente 125000";
        check(p.around(30, 0));
    };
    const std::string cols = "SELECT id, nome, cidade FROM bench.cliente ";
    bench::compare({"pager: first page", [&] { check(p.first(30)); }, ids, cols + "ORDER BY nome, id LIMIT 30",
    [&] { return p.lastStatement(); }}, psql);
    bench::compare({"pager: page at key values", middle, ids,
                    cols + "WHERE nome >= 'Cliente 125000' ORDER BY nome, id LIMIT 30",
                    [&] { return p.lastStatement(); }},
                   psql);
    middle();
    // A copy, so later page reads cannot change the starting point. At four rows a name, 30 rows
    // cover 125000 to 125006 and two rows of 125007.
    const PageRow edge = p.rows().back();
    // Comparing the pair (nome, id) keeps the other two rows of 'Cliente 125007' on this page;
    // nome > alone would skip them.
    bench::compare({"pager: next page", [&] { check(p.after(edge, 30)); }, ids,
                    cols + "WHERE (nome, id) > (" + TXTSQL(*edge.values[1]) + ", " + *edge.values[0] +
                        ") ORDER BY nome, id LIMIT 30", [&] { return p.lastStatement(); }},
                   psql);
    // Descending order lets the plain statement start from the index's far end instead of passing
    // over 999,970 rows.
    bench::compare({"pager: last page", [&] { check(p.last(30)); }, ids, cols + "ORDER BY nome DESC, id DESC LIMIT 30",
    [&] { return p.lastStatement(); }},
                   psql);
    t.close();
    return 0;
}
