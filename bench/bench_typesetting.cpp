// The typesetting export of a municipality of 100,000 listings (2.5 numbers
// each, a tenth with contracts) beside psql's COPY of the same statement
// (psql started once; only the copy is timed, by psql); resident memory must
// stay flat while the file is written.
//   build/bin/bench_typesetting [rounds]  (server: bench/run-all or scripts/devdb)
#include <cstdlib>
#include <fstream>

#include "bench/bench.h"
#include "directory/typesetting.h"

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
    scratch.removeWithIt(path);
    lumo3::TypesettingChoice c;
    c.lista = 1;
    c.municipio = 1;
    c.path = path;
    const std::string query = lumo3::typesettingQuery(c);
    bench::Psql psql(scratch.db());

    long exported = 0, start = 0, peak = 0;
    auto run = [&](bool track) {
        exported = lumo3::exportTypesetting(c, [&](long n) {
                       if (track && n % 10000 == 0) peak = std::max(peak, bench::residentKb());
                   }).exported;
    };
    run(false);
    start = peak = bench::residentKb();
    run(true);
    long growth = peak - start;
    std::vector<bench::Side> sides{
        {"export to the file", bench::wall([&] { run(false); })},
        {"psql COPY (same statement) TO STDOUT", [&] { return psql.timed("COPY (" + query + ") TO STDOUT;"); }},
    };
    bench::interleave(sides, argc > 1 ? std::max(1, std::atoi(argv[1])) : 5, 1);
    // Same rows: every number psql gives is one line of the file, and every
    // listing one name line more.
    bench::Digest rows = psql.rows("COPY (" + query + ") TO STDOUT");
    long lines = 0;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);) ++lines;
    if (exported != 100000 || lines != 7 + rows.rows + exported)
        bench::fail("export wrote " + std::to_string(lines) + " lines for " + std::to_string(exported) +
                    " listings and " + std::to_string(rows.rows) + " numbers");
    bench::print("100,000 listings, 250,000 numbers", sides, 1, 1, "s");
    std::printf("  resident memory growth while exporting: %ld kB\n", growth);
    const double ratio = sides[0].result.median / sides[1].result.median;
    bench::figure("typesetting export / psql COPY", ratio, "<= 1.3x", ratio <= 1.3);
    bench::figure("memory growth while exporting (MB)", growth / 1024.0, "flat (< 16)", growth < 16 * 1024);
    return 0;
}
