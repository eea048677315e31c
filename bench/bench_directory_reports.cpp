// The directory's reports against the statement they read:
// - the subscriber report (every neighbourhood of a municipality of 100,000
//   numbers) and the change-log report (100,000 log rows of one day), each
//   built into its pages beside psql's COPY of its one statement to
//   /dev/null; target at most 1.5x;
// - the check against the old system, 10,000 old records of one municipality
//   against 1,000,000 stored numbers, beside a statement per old number;
//   target at least 10x faster.
//   build/bin/bench_directory_reports [rounds]  (server: bench/run-all or scripts/devdb)
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "bench/bench.h"
#include "data/sql.h"
#include "directory/confere.h"
#include "directory/relassinantes.h"
#include "runtime/core/datetime.h"
#include "runtime/ini/ini.h"
#include "runtime/report/report.h"

int main(int argc, char** argv) {
    if (!bench::serverGiven("bench_directory_reports")) return 0;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    bench::Scratch scratch("directory_reports");
    scratch.exec(
        "INSERT INTO lumo.municipios (id_municipio, nome, estado) VALUES (1, 'Alpha', 'SC');"
        "INSERT INTO lumo.tipologr (abrev, descricao) VALUES ('R.', 'Rua');"
        "INSERT INTO lumo.bairros (id_bairro, id_municipio, nome) SELECT g, 1, 'Bairro ' || g FROM generate_series(1, 50) g;"
        // 50,000 subscribers of two numbers each, a fiftieth without neighbourhood.
        "INSERT INTO lumo.assinantes (id_assinante, pessoa, nome, tipologr, endereco, numero, id_bairro, id_municipio, "
        "cliente_lista) SELECT g, CASE WHEN g % 3 = 0 THEN 'J' ELSE 'F' END, 'Assinante ' || md5(g::text), 'R.', "
        "'Rua ' || (g % 700), g % 2000, nullif(g % 51, 0), 1, 'N' FROM generate_series(1, 50000) g;"
        "INSERT INTO lumo.telefones (id_assinante, ddd, telefone, tipo, ramal) SELECT (g + 1) / 2, 48, "
        "(30000000 + g)::text, 'T', 0 FROM generate_series(1, 100000) g;"
        // Two log rows of the import for each subscriber.
        "INSERT INTO lumo.log (id_assinante, usuario, operacao, historico) SELECT (g + 1) / 2, 'IMPORTACAO', "
        "CASE WHEN g % 2 = 1 THEN 'INCASS' ELSE 'INCTEL' END, CASE WHEN g % 2 = 1 THEN 'INCLUIDO NOVO ASSINANTE' "
        "ELSE 'TELEFONE (48) ' || (30000000 + g) || ' INCLUIDO NO ASSINANTE' END FROM generate_series(1, 100000) g;"
        // The stored numbers the old records are checked against, of a
        // subscriber of another municipality.
        "INSERT INTO lumo.municipios (id_municipio, nome, estado) VALUES (2, 'Beta', 'SC');"
        "INSERT INTO lumo.assinantes (id_assinante, nome, id_municipio) VALUES (50001, 'Outro', 2);"
        "INSERT INTO lumo.telefones (id_assinante, ddd, telefone, tipo, ramal) SELECT 50001, 48, (40000000 + g)::text, "
        "'T', 0 FROM generate_series(1, 900000) g;"
        "ANALYZE");
    scratch.connectRuntime();
    bench::Psql psql(scratch.db());

    // ---- The graphical reports ----------------------------------------------
    const rt::Long today = rt::today();
    const std::string subscribers = lumo3::subscriberReportQuery(1, lumo3::AllNeighbourhoods);
    const std::string changes = lumo3::changeLogQuery(1, 1, today, today);
    std::size_t subscriberPages = 0, changePages = 0;
    std::vector<bench::Side> sides{
        {"subscriber report pages", bench::wall([&] {
             rt::report::Report r("Relatório Assinantes");
             lumo3::subscriberReport(r, 1, lumo3::AllNeighbourhoods);
             subscriberPages = r.pages().size();
         })},
        {"psql COPY (subscriber statement)", [&] { return psql.timed("COPY (" + subscribers + ") TO STDOUT;"); }},
        {"change-log report pages", bench::wall([&] {
             rt::report::Report r("Relatório de LOG");
             lumo3::changeLogReport(r, 1, 1, today, today);
             changePages = r.pages().size();
         })},
        {"psql COPY (change-log statement)", [&] { return psql.timed("COPY (" + changes + ") TO STDOUT;"); }},
    };
    bench::interleave(sides, rounds, 1);
    if (psql.rows("COPY (" + subscribers + ") TO STDOUT").rows != 100000 ||
        psql.rows("COPY (" + changes + ") TO STDOUT").rows != 50000 || subscriberPages < 100 || changePages < 100)
        bench::fail("the reports read too few rows");
    bench::print("subscriber report, 100,000 numbers", {sides[0], sides[1]}, 1, 1, "s");
    bench::print("change-log report, 100,000 log rows", {sides[2], sides[3]}, 1, 1, "s");
    const double subscriberRatio = sides[0].result.median / sides[1].result.median;
    const double changeRatio = sides[2].result.median / sides[3].result.median;
    bench::figure("subscriber report / psql COPY", subscriberRatio, "<= 1.5x", subscriberRatio <= 1.5);
    bench::figure("change-log report / psql COPY", changeRatio, "<= 1.5x", changeRatio <= 1.5);

    // ---- The check against the old system ------------------------------------
    // Old records in a folder of the benchmark's; the report goes to ../rel.
    const std::string home = "/tmp/bench_directory_reports_" + std::to_string(::getpid());
    scratch.removeWithIt(home);
    ::mkdir(home.c_str(), 0755);
    ::mkdir((home + "/rel").c_str(), 0755);
    ::mkdir((home + "/bin").c_str(), 0755);
    if (::chdir((home + "/bin").c_str()) != 0) bench::fail("no folder for the old files");
    ::mkdir("antigo", 0755);
    rt::ini::put("lumo3.INI", "ConfereAssinantes", "Pasta", "antigo");
    std::vector<lumo3::Ass2Record> old;
    {
        rt::db::TableDecl d = lumo3::Ass2Record::decl();
        d.createWhenMissing = true;
        d.readOnlyFile = false;
        lumo3::Ass2Record rec;
        rt::db::Table t(d, &rec);
        if (t.open() != 0) bench::fail("the old file cannot be written");
        // Three numbers each; one record in four has none of them stored.
        for (int i = 1; i <= 10000; ++i) {
            rec = {};
            rec.id = i;
            rec.idmunic = 7;
            rec.nome = "Antigo " + std::to_string(i);
            rec.ender = "Rua " + std::to_string(i);
            rec.indice = rec.nome.clipped();
            rec.fone1 = i % 4 == 0 ? 20000000 + i : 40000000 + i * 90;
            rec.fone2 = 20100000 + i;
            rec.fone3 = i % 4 == 0 ? 0 : 4000000 + i;   // seven digits: 34000000 + i once adjusted
            if (t.add() != 0) bench::fail("the old file cannot be written");
            old.push_back(rec);
        }
        t.close();
    }
    long missing = 0, missingOneByOne = 0;
    std::vector<bench::Side> check{
        {"check, numbers looked up in batches", bench::wall([&] {
             missing = lumo3::checkOldSystem(7, "Alpha - SC").missing;
         })},
        {"a statement per old number", bench::wall([&] {
             missingOneByOne = 0;
             for (const auto& r : old) {
                 bool found = false;
                 for (rt::Long n : {r.fone1, r.fone2, r.fone3, r.fone4, r.fone5, r.fax}) {
                     if (n == 0) continue;
                     rt::Long adjusted = n < 10000000 ? n + 30000000 : n;
                     if (!QUERYSQL("SELECT id_assinante FROM lumo.telefones WHERE telefone=" +
                                   TXTSQL(std::to_string(adjusted)))
                              .empty())
                         found = true;
                 }
                 missingOneByOne += !found;
             }
         })},
    };
    bench::interleave(check, rounds, 1);
    if (missing != missingOneByOne || missing != 2500)
        bench::fail("the check found " + std::to_string(missing) + " missing, the lookups one by one " +
                    std::to_string(missingOneByOne));
    bench::print("10,000 old records, 1,000,000 stored numbers", check, 1, 1, "s");
    const double speedup = check[1].result.median / check[0].result.median;
    bench::figure("old-system check speed-up over a statement per number", speedup, ">= 10x", speedup >= 10);
    return 0;
}
