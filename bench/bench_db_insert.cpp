// Inserting 100,000 rows with add() in one transaction, against bare
// single-row INSERT statements on the same connection.
#include "bench/bench_db_common.h"

using namespace rt::db;

namespace {
struct Item {
    rt::Long id = 0;
    rt::String<40> nome;
    rt::Long grupo = 0;
    rt::Dec<12, 2> valor;
    rt::Date data;
    static const TableDecl& decl() {
        static const TableDecl d = declare<Item>("item", "ITEM", rt::db::Driver::ODBC)
                                       .physical("bench.item")
                                       .field("ID", &Item::id, readOnly)
                                       .field("NOME", &Item::nome)
                                       .field("GRUPO", &Item::grupo)
                                       .field("VALOR", &Item::valor)
                                       .field("DATA", &Item::data)
                                       .key("PK_ITEM", Primary, {"ID"})
                                       .done();
        return d;
    }
};
}  // namespace

int main() {
    lumo::test::Database* db = nullptr;
    if (!bench::start(db)) return 0;
    db->exec("CREATE SCHEMA bench");
    for (const char* t : {"item", "bare"})
        db->exec(std::string("CREATE TABLE bench.") + t +
                 " (id serial PRIMARY KEY, nome varchar(40), grupo integer, valor numeric(12,2), data date)");
    const int n = 100000;
    TableOf<Item> t;
    if (t.open()) {
        std::printf("open failed: %s\n", fileerror().c_str());
        return 1;
    }
    long lastId = 0;
    double ours = bench::seconds([&] {
        t.sendSQL("BEGIN;");
        for (int i = 0; i < n; ++i) {
            t.rec.nome = "Item " + std::to_string(i);
            t.rec.grupo = i % 17;
            t.rec.valor = static_cast<long long>(i % 1000);
            t.rec.data = rt::date(1, 1, 2020) + i % 365;
            if (t.add()) {
                std::printf("add failed: %s\n", fileerror().c_str());
                break;
            }
        }
        lastId = t.rec.id;
        t.sendSQL("COMMIT;");
    });
    double bare = bench::seconds([&] {
        bench::bareExec("BEGIN");
        for (int i = 0; i < n; ++i)
            bench::bareExec("INSERT INTO bench.bare (nome, grupo, valor, data) VALUES ('Item " + std::to_string(i) +
                            "', " + std::to_string(i % 17) + ", " + std::to_string(i % 1000) + ", '" +
                            rt::dateToIso(rt::date(1, 1, 2020) + i % 365) + "')");
        bench::bareExec("COMMIT");
    });
    std::printf("100,000 inserts in one transaction   seconds   rows/s\n");
    std::printf("add() (serial read back)             %7.3f   %8.0f   (last id %ld)\n", ours, n / ours, lastId);
    std::printf("bare single-row INSERT               %7.3f   %8.0f\n", bare, n / bare);
    std::printf("rate ratio add() / bare: %.2f (target >= 0.33)\n", bare / ours);
    t.close();
    disconnect();
    delete db;
    return 0;
}
