// The typesetting export of a municipality of 100,000 listings (2.5 numbers
// each, a tenth with contracts) beside psql's \copy of the same statement to
// a file (psql started once; only the copy is timed, by psql), in
// interleaved rounds whose files are counted every round; resident memory
// must stay flat while the file is written. The plans of the statement as
// the export's cursor runs it and as \copy runs it follow the figures.
//   build/bin/bench_typesetting [rounds]  (server: bench/run-all or scripts/devdb)
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "bench/bench.h"
#include "directory/typesetting.h"

namespace {

double processCpu() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::serverGiven("bench_typesetting")) return 0;
    bench::Scratch scratch("typesetting");
    scratch.exec("INSERT INTO lumo.municipios (id_municipio, nome, estado) VALUES (1, 'Alpha', 'SC');"
                 "INSERT INTO lumo.lista (id_lista, descricao) VALUES (1, 'Lista');"
                 "INSERT INTO lumo.assinantes (id_assinante, nome, tipologr, endereco, numero, id_municipio, cliente_lista) "
                 "SELECT g, 'Assinante ' || md5(g::text), 'R.', 'Rua ' || (g % 500), g % 2000, 1, 'N' "
                 "FROM generate_series(1, 100000) g;"
                 "INSERT INTO lumo.telefones (id_assinante, ddd, telefone, tipo, ramal, listar, descricao) "
                 "SELECT g, 48, (30000000 + g)::text, 'T', 0, 'A', '' FROM generate_series(1, 100000) g;"
                 "INSERT INTO lumo.telefones (id_assinante, ddd, telefone, tipo, ramal, listar, descricao) "
                 "SELECT g, 48, (90000000 + g)::text, 'C', 0, 'A', 'Celular' FROM generate_series(1, 100000) g;"
                 "INSERT INTO lumo.telefones (id_assinante, ddd, telefone, tipo, ramal, listar, descricao) "
                 "SELECT g, 48, (40000000 + g)::text, 'X', 0, 'A', 'Fax' FROM generate_series(1, 100000, 2) g;"
                 "INSERT INTO lumo.contrato (id, id_lista) SELECT g, 1 FROM generate_series(1, 10000) g;"
                 "INSERT INTO lumo.contratoxass (id, id_contrato, id_assinante) SELECT g, g, g * 10 "
                 "FROM generate_series(1, 10000) g;"
                 "ANALYZE");
    scratch.connectRuntime();
    const std::string path = "/tmp/bench_typesetting_" + std::to_string(getpid()) + ".txt";
    const std::string copyPath = "/tmp/bench_typesetting_copy_" + std::to_string(getpid()) + ".txt";
    scratch.removeWithIt(path);
    scratch.removeWithIt(copyPath);
    lumo3::TypesettingChoice c;
    c.lista = 1;
    c.municipio = 1;
    c.path = path;
    const std::string query = lumo3::typesettingQuery(c);
    bench::Psql psql(scratch.db());

    auto lines = [](const std::string& file) {
        long n = 0;
        std::ifstream in(file);
        for (std::string l; std::getline(in, l);) ++n;
        return n;
    };
    long exported = 0, start = 0, peak = 0;
    double firstListing = 0;   // seconds into the last export when its first listing was read
    auto run = [&](bool track) {
        const auto began = std::chrono::steady_clock::now();
        exported = lumo3::exportTypesetting(c, [&](long n) {
                       if (n == 1)
                           firstListing = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
                       if (track && n % 10000 == 0) peak = std::max(peak, bench::residentKb());
                   }).exported;
    };
    run(false);
    start = peak = bench::residentKb();
    run(true);
    long growth = peak - start;
    // Every round's files, counted after the timing: the export's lines and
    // listings, and the rows of psql's copy.
    std::vector<std::pair<long, long>> exports;
    std::vector<long> copies;
    std::vector<double> clientCpu;   // this process's CPU seconds (all threads) per export
    std::vector<double> untilFirst, streaming;   // each export up to its first listing, and the rest
    std::vector<bench::Side> sides{
        {"export to the file",
         [&] {
             double cpu = processCpu();
             double t = bench::seconds([&] { run(false); });
             clientCpu.push_back(processCpu() - cpu);
             untilFirst.push_back(firstListing);
             streaming.push_back(t - firstListing);
             exports.emplace_back(lines(path), exported);
             return t;
         }},
        {"psql \\copy (same statement) to a file",
         [&] {
             double t = psql.timed("\\copy (" + query + ") TO '" + copyPath + "'");
             copies.push_back(lines(copyPath));
             return t;
         }},
    };
    bench::interleave(sides, argc > 1 ? std::max(1, std::atoi(argv[1])) : 7, 1);
    // Same rows in every round: every number psql copies is one line of the
    // file, and every listing one name line more.
    for (long rows : copies)
        if (rows != copies.front() || rows == 0)
            bench::fail("psql copied " + std::to_string(rows) + " rows in one round, " +
                        std::to_string(copies.front()) + " in another");
    for (auto [written, listings] : exports)
        if (listings != 100000 || written != 7 + copies.front() + listings)
            bench::fail("export wrote " + std::to_string(written) + " lines for " + std::to_string(listings) +
                        " listings and " + std::to_string(copies.front()) + " numbers");
    bench::print("100,000 listings, " + std::to_string(copies.front()) + " numbers, " +
                     std::to_string(sides[0].result.n) + " rounds",
                 sides, 1, 1, "s");
    // The warm-up round is left out, as the timing leaves it out.
    auto counted = [](std::vector<double> v) {
        v.erase(v.begin());
        return bench::stats(v);
    };
    bench::Stats cpu = counted(clientCpu);
    std::printf("  the export's own CPU (reading, converting, writing): %.3f s median, %.3f-%.3f\n", cpu.median,
                cpu.min, cpu.max);
    bench::Stats first = counted(untilFirst), rest = counted(streaming);
    std::printf("  the export up to its first listing (the statement's sort): %.3f s median, %.3f-%.3f;"
                " the rest: %.3f s median, %.3f-%.3f\n",
                first.median, first.min, first.max, rest.median, rest.min, rest.max);
    std::printf("  resident memory growth while exporting: %ld kB\n", growth);
    const double ratio = sides[0].result.median / sides[1].result.median;
    bench::figure("typesetting export / psql \\copy (medians)", ratio, "<= 1.3x", ratio <= 1.3);
    bench::figure("typesetting export / psql \\copy (minima)", sides[0].result.min / sides[1].result.min, "", false);
    bench::figure("memory growth while exporting (MB)", growth / 1024.0, "flat (< 16)", growth < 16 * 1024);

    // The same statement both ways: the export reads it through the
    // runtime's cursor (each row as one text), psql copies it as it stands.
    auto plan = [](const std::string& title, const std::string& explain) {
        std::vector<std::string> out;
        bench::bareExec("BEGIN");
        bench::bareRead(explain, &out);
        bench::bareExec("ROLLBACK");
        std::printf("%s\n", title.c_str());
        for (const auto& l : out) std::printf("    %s\n", l.c_str());
    };
    plan("Plan of the export's cursor:",
         "EXPLAIN (ANALYZE, BUFFERS, COSTS OFF) DECLARE bench_plan NO SCROLL CURSOR WITH HOLD FOR "
         "SELECT ROW(lumo_r.*) FROM (\n" + query + "\n) lumo_r");
    plan("Plan of psql's \\copy:", "EXPLAIN (ANALYZE, BUFFERS, COSTS OFF) " + query);
    return 0;
}
