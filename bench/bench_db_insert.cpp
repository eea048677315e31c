// Inserting rows with add() in one transaction, beside the same rows sent as
// single-row INSERT statements over the same ODBC connection, and loaded by
// COPY through psql (what an import will be judged against). Each side fills
// its own table; the three tables must end with the same rows.
//   build/bin/bench_db_insert [rows]    (default 100,000; server: bench/run-all or scripts/devdb)
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "bench/bench.h"
#include "data/sql.h"
#include "runtime/db/table.h"

using namespace rt::db;

namespace {
// Creates three equal tables in a scratch database and fills each by a different route from the
// same formulas over i. Item maps a record onto bench.item for the add() side, the INSERT side
// builds SQL text, and the COPY side replays a file written beforehand. A truncate precedes each
// fill, so the digests taken after the rounds describe a single fill, and the median times give
// the rates and ratios printed at the end.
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

std::string nome(int i) { return "Item " + std::to_string(i); }
// The dates cycle through 365 days: i = 364 falls on 30 December 2020 and i = 365 is back on 1
// January.
rt::Long data(int i) { return rt::date(1, 1, 2020) + i % 365; }
}  // namespace

int main(int argc, char** argv) {
    if (!bench::serverGiven("bench_db_insert")) return 0;
    // atoi gives 0 for text without a leading number, so max turns such an argument, or a negative
    // one, into one row.
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    bench::Scratch scratch("db_insert");
    scratch.exec("CREATE SCHEMA bench");
    for (const char* t : {"item", "insercao", "copia"})
        scratch.exec(std::string("CREATE TABLE bench.") + t +
                     " (id serial PRIMARY KEY, nome varchar(40), grupo integer, valor numeric(12,2), data date)");
    scratch.connectRuntime();
    TableOf<Item> t;
    if (t.open()) bench::fail("open failed: " + fileerror());
    bench::Psql psql(scratch.db());

    // COPY's input, written once: the same rows as text.
    const std::string copyFile = "/tmp/bench_db_insert_" + std::to_string(::getpid()) + ".sql";
    scratch.removeWithIt(copyFile);
    {
        // The enclosing block ends this stream's life, which flushes and closes the file before
        // psql reads it.
        std::ofstream f(copyFile);
        f << "COPY bench.copia (nome, grupo, valor, data) FROM STDIN;\n";
        for (int i = 0; i < n; ++i)
            f << nome(i) << '\t' << i % 17 << '\t' << i % 1000 << '\t' << rt::dateToIso(data(i)) << '\n';
        f << "\\.\n";
    }
    // The returned closure holds its own copy of fill because it runs after this call's parameters
    // are gone. Truncating before fill() keeps that work out of the time fill measures.
    auto emptied = [&](const char* table, const std::function<double()>& fill) {
        return [table, fill] {
            // Restarting the serial numbers the rows from 1 on each fill; id is part of the
            // digest, so the tables can only match if their numbering does.
            bench::bareExec(std::string("TRUNCATE bench.") + table + " RESTART IDENTITY");
            return fill();
        };
    };
    std::vector<bench::Side> sides{
        {"add() in one transaction", emptied("item", bench::wall([&] {
             t.sendSQL("BEGIN;");
             for (int i = 0; i < n; ++i) {
                 t.rec.nome = nome(i);
                 t.rec.grupo = i % 17;
                 // For i = 1234 the row gets grupo 10, valor 234 and 19 May 2020, the same values
                 // the other two sides send.
                 t.rec.valor = static_cast<long long>(i % 1000);
                 t.rec.data = data(i);
                 if (t.add()) bench::fail("add failed: " + fileerror());
             }
             t.sendSQL("COMMIT;");
         }))},
        {"single-row INSERT, same connection", emptied("insercao", bench::wall([&] {
             bench::bareExec("BEGIN");
             for (int i = 0; i < n; ++i)
                 bench::bareExec("INSERT INTO bench.insercao (nome, grupo, valor, data) VALUES (" + TXTSQL(nome(i)) +
                                 ", " + std::to_string(i % 17) + ", " + std::to_string(i % 1000) + ", " +
                                 DTSQL(data(i)) + ")");
             bench::bareExec("COMMIT");
         }))},
        {"COPY through psql", emptied("copia", [&] { return psql.timed("\\i " + copyFile); })},
    };
    bench::interleave(sides, argc > 2 ? std::max(1, std::atoi(argv[2])) : 3, 1);

    auto digest = [&](const char* table) {
        std::vector<std::string> v;
        // Summing the row hashes makes the result independent of the order in which the server
        // reads the rows. The text has the form count:sum, so atol below stops at the colon and
        // yields the count.
        bench::bareRead(std::string("SELECT count(*) || ':' || sum(hashtext(concat_ws('|', id, nome, grupo, valor, "
                                    "data))::bigint) FROM bench.") + table, &v);
        bench::Digest d;
        d.add(v.at(0));
        d.rows = std::atol(v.at(0).c_str());
        return d;
    };
    bench::sameRows("inserted rows", {{"add()", digest("item")}, {"INSERT", digest("insercao")}, {"COPY", digest("copia")}});
    // Equal digests only show that the tables agree with each other; this ties the count to the n
    // rows requested.
    if (digest("item").rows != n) bench::fail("add() left " + std::to_string(digest("item").rows) + " rows");

    bench::print(std::to_string(n) + " rows", sides, 1, 1, "s");
    for (const auto& s : sides) std::printf("  %-34s %10.0f rows/s\n", s.name.c_str(), n / s.result.median);
    // With equal row counts, a ratio of rates is the inverse ratio of times: 2 s for INSERT
    // against 4 s for add() gives 0.5, which meets the target.
    const double vsInsert = sides[1].result.median / sides[0].result.median;
    const double vsCopy = sides[2].result.median / sides[0].result.median;
    bench::figure("add() rate / single-row INSERT rate", vsInsert, ">= 0.33", vsInsert >= 1.0 / 3);
    bench::figure("add() rate / COPY rate", vsCopy, "", false);
    t.close();
    return 0;
}
