// The municipality imports against PostgreSQL's own way of loading a file:
// an IBGE list of 5,570 lines into an empty and into a full register beside
// COPY through psql into a staging table plus one INSERT ... SELECT ... WHERE
// NOT EXISTS (and the import's own closing UPDATE of the names, so that both
// sides leave the same rows); the federal-code file of 5,570 lines beside
// COPY into a temporary table plus one UPDATE ... FROM.
//   build/bin/bench_municipio_import [rounds]    (server: bench/run-all or scripts/devdb)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "bench/bench.h"
#include "registers/customers/municipio.h"
#include "registers/customers/municipio_import.h"
#include "runtime/ui/message.h"

namespace {

constexpr int Lines = 5570;
constexpr const char* UpperNames =
    "UPDATE dulvan.municipio SET nome=UPPER(TO_ASCII(nome)) WHERE NOT nome=UPPER(TO_ASCII(nome));";

// Line i: a valid IBGE code of one of the 27 states, a name with accents.
rt::Long code(int i) {
    static const int states[] = {11, 12, 13, 14, 15, 16, 17, 21, 22, 23, 24, 25, 26, 27,
                                 28, 29, 31, 32, 33, 35, 41, 42, 43, 50, 51, 52, 53};
    return states[i % 27] * 100000L + 1000 + i;
}
std::string name(int i) { return "São João da Ação " + std::to_string(i); }

bench::Digest registerRows() {
    std::vector<std::string> v;
    bench::bareRead("SELECT count(*) || ':' || md5(string_agg(concat_ws('|', codigo_ibge, nome, estado, codigo_federal,"
                    " codigo_estadual, id_regiao, populacao), ',' ORDER BY codigo_ibge)) FROM dulvan.municipio",
                    &v);
    bench::Digest d;
    d.add(v.at(0));
    d.rows = std::atol(v.at(0).c_str());
    return d;
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::serverGiven("bench_municipio_import")) return 0;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    bench::Scratch scratch("municipio_import");
    scratch.connectRuntime();
    bench::Psql psql(scratch.db());
    rt::ui::clearRecordedMessages();

    // The files, and COPY's input for psql (the same lines).
    const std::string pid = std::to_string(::getpid());
    const std::string ibge = "/tmp/bench_municipio_ibge_" + pid + ".txt";
    const std::string federal = "/tmp/bench_municipio_DOMINIO_" + pid + ".txt";
    const std::string ibgeCopy = "/tmp/bench_municipio_ibge_" + pid + ".sql";
    const std::string federalCopy = "/tmp/bench_municipio_federal_" + pid + ".sql";
    for (const auto& p : {ibge, federal, ibgeCopy, federalCopy}) scratch.removeWithIt(p);
    {
        std::ofstream f(ibge), d(federal), fc(ibgeCopy), dc(federalCopy);
        fc << "COPY municipio_carga (codigo_ibge, nome, estado) FROM STDIN WITH (DELIMITER '|');\n";
        dc << "COPY federal_carga (linha, codigo_ibge, codigo_federal) FROM STDIN WITH (DELIMITER ' ');\n";
        for (int i = 0; i < Lines; ++i) {
            std::string line = std::to_string(code(i)) + "|" + name(i) + "|" + municipios::ufOfIbge(code(i));
            f << line << "\r\n";
            fc << line << "\n";
            std::string fed = std::to_string(i + 1) + " " + std::to_string(code(i)) + " " + std::to_string(80000 + i);
            d << fed << "\r\n";
            dc << fed << "\n";
        }
        fc << "\\.\n";
        dc << "\\.\n";
    }
    psql.timed("CREATE TEMP TABLE municipio_carga (codigo_ibge integer, nome text, estado text);");
    psql.timed("CREATE TEMP TABLE federal_carga (linha integer, codigo_ibge integer, codigo_federal integer);");

    auto ours = [&](auto import, const std::string& path) {
        return bench::wall([&, import, path] {
            auto c = import(path);
            rt::ui::clearRecordedMessages();
            if (!c.opened || c.failed || c.malformed) bench::fail("the import failed on " + path);
        });
    };
    // psql's own times of the statements, in order (emptying the staging table not counted).
    auto inOrder = [&](std::vector<std::string> statements) {
        double t = 0;
        for (const auto& s : statements) t += psql.timed(s);
        return t;
    };
    auto psqlIbge = [&] {
        psql.timed("TRUNCATE municipio_carga;");
        return inOrder({"\\i " + ibgeCopy,
                        "INSERT INTO dulvan.municipio (codigo_ibge, nome, estado, populacao, cst_frete_m3)"
                        " SELECT codigo_ibge, nome, estado, 0, 0 FROM municipio_carga c WHERE NOT EXISTS"
                        " (SELECT 1 FROM dulvan.municipio m WHERE m.codigo_ibge = c.codigo_ibge);",
                        UpperNames});
    };
    auto emptied = [](std::function<double()> fill) {
        return [fill] {
            bench::bareExec("TRUNCATE dulvan.municipio RESTART IDENTITY");
            return fill();
        };
    };

    // IBGE list into an empty register.
    std::vector<bench::Side> empty{{"import into an empty register", emptied(ours(municipios::importIbge, ibge))},
                                   {"COPY + INSERT ... SELECT (psql)", emptied(psqlIbge)}};
    bench::interleave(empty, rounds, 1);
    bench::Digest afterOurs = registerRows();
    bench::bareExec("TRUNCATE dulvan.municipio RESTART IDENTITY");
    psqlIbge();
    bench::sameRows("IBGE list, empty register", {{"import", afterOurs}, {"psql", registerRows()}});
    if (afterOurs.rows != Lines) bench::fail("the import left " + std::to_string(afterOurs.rows) + " rows");

    // The same list again: every code exists.
    std::vector<bench::Side> full{{"import into a full register", ours(municipios::importIbge, ibge)},
                                  {"COPY + INSERT ... SELECT (psql)", psqlIbge}};
    bench::interleave(full, rounds, 1);
    bench::sameRows("IBGE list, full register", {{"before", afterOurs}, {"after", registerRows()}});

    // Federal codes, set again from nothing before each side.
    auto cleared = [](std::function<double()> fill) {
        return [fill] {
            bench::bareExec("UPDATE dulvan.municipio SET codigo_federal = NULL");
            return fill();
        };
    };
    auto psqlFederal = [&] {
        psql.timed("TRUNCATE federal_carga;");
        return inOrder({"\\i " + federalCopy,
                        "UPDATE dulvan.municipio m SET codigo_federal = c.codigo_federal FROM federal_carga c"
                        " WHERE m.codigo_ibge = c.codigo_ibge;"});
    };
    std::vector<bench::Side> fed{{"federal-code update", cleared(ours(municipios::importFederal, federal))},
                                 {"COPY + UPDATE ... FROM (psql)", cleared(psqlFederal)}};
    bench::interleave(fed, rounds, 1);
    bench::bareExec("UPDATE dulvan.municipio SET codigo_federal = NULL");
    municipios::importFederal(federal);
    bench::Digest fedOurs = registerRows();
    bench::bareExec("UPDATE dulvan.municipio SET codigo_federal = NULL");
    psqlFederal();
    bench::sameRows("federal codes", {{"import", fedOurs}, {"psql", registerRows()}});

    bench::print(std::to_string(Lines) + "-line IBGE list, empty register", empty);
    bench::print(std::to_string(Lines) + "-line IBGE list, full register", full);
    bench::print(std::to_string(Lines) + "-line federal-code file", fed);
    const double e = empty[0].result.median / empty[1].result.median;
    const double f = full[0].result.median / full[1].result.median;
    const double d = fed[0].result.median / fed[1].result.median;
    bench::figure("IBGE import, empty register / psql COPY + INSERT", e, "<= 5", e <= 5);
    bench::figure("IBGE import, full register / psql COPY + INSERT", f, "<= 5", f <= 5);
    bench::figure("federal-code import / psql COPY + UPDATE", d, "<= 5", d <= 5);
    return 0;
}
