// The import of 3,650 daily rates of a currency (ten years) beside
// PostgreSQL's own way of loading them: psql's COPY into a temporary table,
// then one INSERT ... ON CONFLICT (id_moeind, data) DO UPDATE into
// calbet.indice, so that both sides maintain the same unique index. Into an
// index without values (every rate added) and again (every rate replaced).
//   build/bin/bench_rate_import [rounds]    (server: bench/run-all or scripts/devdb)
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bench/bench.h"
#include "bench/tablecopy.h"
#include "registers/reference/indicador.h"
#include "runtime/core/datetime.h"
#include "runtime/ui/message.h"

namespace {

constexpr int Days = 3650;
constexpr const char* Currency = "3";

std::string two(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::serverGiven("bench_rate_import")) return 0;
    // Text that is not a number, zero and negative values all give one round, so there is a median
    // to report.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    bench::Scratch scratch("rate_import");
    scratch.connectRuntime();
    bench::Psql psql(scratch.db());
    // Starts with no recorded messages, because `ours` treats any message found after an import as
    // a failure.
    rt::ui::clearRecordedMessages();

    // The rates file ("ddmmyyyy;...;value;") and the same rows as COPY input.
    const std::string dir = std::filesystem::temp_directory_path().string() + "/bench_rate_import_" +
                            std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    scratch.removeWithIt(dir);
    const std::string path = dir + "/taxas.csv", copy = dir + "/taxas.copy";
    {
        // Both streams close at the end of this block, which writes out their buffers before
        // either side opens its file.
        std::ofstream f(path), c(copy);
        c << "COPY indice_carga (data, valor) FROM STDIN;\n";
        const std::int32_t first = rt::date(1, 1, 2015);
        for (int i = 0; i < Days; ++i) {
            const std::int32_t d = first + i;
            // The decimals always have six digits, as 100000 is added to a remainder below 900000:
            // day 0 gives "4,100000" and day 1 "5,100037". No leading zeros have to be padded.
            const std::string value = std::to_string(4 + i % 3) + "," + std::to_string(100000 + i * 37 % 900000);
            f << two(rt::dayOf(d)) << two(rt::month(d)) << rt::year(d) << ";BRL;Real;Compra;Venda;" << value
              << ";\r\n";
            // The import file keeps the decimal comma; COPY into a numeric column needs a point.
            std::string v = value;
            v[v.find(',')] = '.';
            c << rt::dateToIso(d) << "\t" << v << "\n";
        }
        // A backslash and a point on a line of their own end the inline data, so psql goes back to
        // reading commands.
        c << "\\.\n";
    }
    // A temporary table belongs to its session, so every later step of this side must go through
    // the same psql object.
    psql.timed("CREATE TEMP TABLE indice_carga (data date, valor numeric);");
    const std::string floorUpsert =
        std::string("INSERT INTO calbet.indice (id_moeind, data, valor, vl_parcela) SELECT ") + Currency +
        ", data, valor, 0 FROM indice_carga ON CONFLICT (id_moeind, data) DO UPDATE SET valor = EXCLUDED.valor;";
    // Empties the loading table first and leaves that time out of the result. Rows kept from an
    // earlier run would give the same date twice, and ON CONFLICT DO UPDATE refuses to change one
    // row twice in a statement.
    auto floor = [&] {
        psql.timed("TRUNCATE indice_carga;");
        return bench::psqlSteps(psql, {"\\i " + copy, floorUpsert});
    };
    // Hold the counts of the latest import, so they can be checked after the timed rounds.
    int addedLast = 0, replacedLast = 0;
    auto ours = [&] {
        indices::ImportCounts c = indices::importRates(path, std::atol(Currency));
        if (!c.opened || c.failed || c.refused || !rt::ui::recordedMessages().empty())
            bench::fail("the rate import refused or failed lines");
        addedLast = c.added;
        replacedLast = c.replaced;
    };
    const std::string empty = "TRUNCATE calbet.indice";
    const std::string rows = std::string("SELECT id_moeind, data, valor, vl_parcela FROM calbet.indice");
    auto digest = [&] { return bench::rowsOf(rows, "t.data"); };

    // Both sides truncate calbet.indice before their measured part, so each round adds all 3,650
    // rates and the emptying is not counted.
    std::vector<bench::Side> added{{"import, every rate new", [&] {
                                        bench::bareExec(empty);
                                        return bench::seconds(ours);
                                    }},
                                   {"COPY + INSERT ... ON CONFLICT (psql)", [&] {
                                        bench::bareExec(empty);
                                        return floor();
                                    }}};
    bench::interleave(added, rounds, 1);
    // Repeats each side once from an empty table, untimed, so that the rows compared come from a
    // known side.
    bench::bareExec(empty);
    ours();
    if (addedLast != Days) bench::fail("the import added " + std::to_string(addedLast));
    const bench::Digest afterOurs = digest();
    bench::bareExec(empty);
    floor();
    bench::sameRows("rates added", {{"import", afterOurs}, {"psql", digest()}});

    // Nothing is emptied here: the table still holds the rates from the floor() call above, so
    // every row meets an existing one.
    std::vector<bench::Side> replaced{{"import, every rate there", bench::wall(ours)},
                                      {"COPY + INSERT ... ON CONFLICT (psql)", floor}};
    bench::interleave(replaced, rounds, 1);
    // One last import makes replacedLast and the digest describe the program's side, whichever
    // side the rounds ended with. The same file must leave the same rows as the first import.
    ours();
    if (replacedLast != Days) bench::fail("the import replaced " + std::to_string(replacedLast));
    bench::sameRows("rates replaced", {{"import", digest()}, {"first import", afterOurs}});

    bench::print(std::to_string(Days) + " daily rates into an index without values", added);
    bench::print(std::to_string(Days) + " daily rates again (each replaced)", replaced);
    for (auto* s : {&added, &replaced}) {
        const double r = (*s)[0].result.median / (*s)[1].result.median;
        char name[160];
        std::snprintf(name, sizeof name, "rate import, %s / COPY + INSERT ON CONFLICT (%.0f ms vs %.0f ms)",
                      s == &added ? "new rates" : "rates there", (*s)[0].result.median * 1e3,
                      (*s)[1].result.median * 1e3);
        bench::figure(name, r, "<= 5", r <= 5);
    }
    return 0;
}
