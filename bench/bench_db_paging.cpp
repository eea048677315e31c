// A list page of 30 rows from a 1,000,000-row table through the keyed pager,
// against the same keyset query sent bare through the same ODBC connection.
#include "bench/bench_db_common.h"
#include "runtime/db/pager.h"

using namespace rt::db;

namespace {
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
    lumo::test::Database* db = nullptr;
    if (!bench::start(db)) return 0;
    db->exec("CREATE SCHEMA bench");
    db->exec("CREATE TABLE bench.cliente (id serial PRIMARY KEY, nome varchar(40) NOT NULL, cidade integer NOT NULL)");
    db->exec("INSERT INTO bench.cliente (nome, cidade) SELECT 'Cliente ' || lpad((g % 250000)::text, 6, '0'), g % 50 "
             "FROM generate_series(1, 1000000) g");
    db->exec("CREATE INDEX ON bench.cliente (nome, id)");
    db->exec("VACUUM ANALYZE bench.cliente");

    TableOf<Cliente> t;
    if (t.open()) {
        std::printf("open failed: %s\n", fileerror().c_str());
        return 1;
    }
    Pager p(t);
    p.setKey("KEYNOME");
    const int runs = 1001;
    const char* cols = "SELECT id, nome, cidade FROM bench.cliente ";
    struct Case {
        const char* name;
        std::function<void()> ours;
        std::string bare;
    } cases[] = {
        {"first page", [&] { p.first(30); }, std::string(cols) + "ORDER BY nome, id LIMIT 31"},
        {"page at key values (middle)",
         [&] {
             t.rec.nome = "Cliente 125000";
             p.around(30, 0);
         },
         std::string(cols) + "WHERE nome >= 'Cliente 125000' ORDER BY nome, id LIMIT 31"},
        {"next page from the edge row", [&] { p.next(30); }, ""},
        {"last page (backwards)", [&] { p.last(30); }, std::string(cols) + "ORDER BY nome DESC, id DESC LIMIT 31"},
    };
    // The bare form of "next page": the edge row of a middle page.
    t.rec.nome = "Cliente 125000";
    p.around(30, 0);
    std::string edgeNome = *p.rows().back().values[1], edgeId = *p.rows().back().values[0];
    cases[2].bare = std::string(cols) + "WHERE (nome, id) > ('" + edgeNome + "', " + edgeId +
                    ") ORDER BY nome, id LIMIT 31";
    std::printf("%-32s %12s %12s %8s\n", "keyed page of 30 rows", "pager ms", "bare ms", "ratio");
    for (auto& c : cases) {
        // Paging on from the middle of the table.
        t.rec.nome = "Cliente 125000";
        p.around(30, 0);
        c.ours();
        bench::bareQuery(c.bare);
        auto [ours, bare] = bench::medians(runs, c.ours, [&] { bench::bareQuery(c.bare); });
        std::printf("%-32s %12.3f %12.3f %8.2f\n", c.name, ours * 1e3, bare * 1e3, ours / bare);
    }
    t.close();
    disconnect();
    delete db;
    return 0;
}
