// The subscriber import against COPY: the same rows as a fixed-width file, as
// lumoimp rows and as a pipe file, imported into an empty municipality (all
// new) and again on the same data (all known, with the not-listed pass),
// beside psql's COPY of the same rows, as fields, into an unindexed staging
// table. Target: every source at least a third of COPY's rows per second.
//   build/bin/bench_import [rows] [rounds] [only]  (default 100,000 and 3; `only`: the sides whose
//   name holds it, beside COPY; server: bench/run-all or scripts/devdb)
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "bench/bench.h"
#include "data/sql.h"
#include "directory/importa.h"
#include "runtime/ui/message.h"

namespace {

struct Row {
    std::string phone, name, given, surname, street, neighbourhood, activity;
    bool company = false;
};

Row row(int i) {
    Row r;
    r.phone = std::to_string(30000000 + i);
    r.company = i % 10 == 0;
    r.given = "NOME" + std::to_string(i % 997);
    r.surname = "SOBRENOME" + std::to_string(i);
    r.name = r.company ? "EMPRESA " + std::to_string(i) + " LTDA" : r.surname + " " + r.given;
    r.street = "RUA " + std::to_string(i % 5000);
    r.neighbourhood = "BAIRRO " + std::to_string(i % 50);
    r.activity = r.company ? "ATIVIDADE " + std::to_string(i % 20) : "";
    return r;
}

std::string fixed(const Row& r) {
    std::string l(600, ' ');
    auto put = [&l](std::size_t from, const std::string& v) { l.replace(from - 1, v.size(), v); };
    put(1, r.phone);
    put(11, "48");
    put(13, r.name);
    put(148, r.given);
    put(168, r.surname);
    put(283, r.street + ", R");
    put(363, "R. " + r.street);
    put(403, "12");
    put(429, r.neighbourhood);
    put(459, "BENCH");
    put(497, r.activity);
    put(577, r.company ? "F" : "T");
    return l;
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::serverGiven("bench_import")) return 0;
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::string only = argc > 3 ? argv[3] : "";
    bench::Scratch scratch("import");
    scratch.exec("CREATE SCHEMA bench; CREATE TABLE bench.copia (telefone text, ddd text, nome text, nome1 text, "
                 "sobrenome text, endereco text, endereco_abrev text, numero text, bairro text, municipio text, "
                 "atividade text, pessoa text)");
    scratch.exec("INSERT INTO lumo.municipios (id_municipio, nome, estado, ddd) VALUES (1, 'BENCH', 'SC', 48)");
    scratch.exec("CREATE TABLE lumoimp (id integer PRIMARY KEY, nome varchar(120), logradouro varchar(20), "
                 "rua varchar(120), numero varchar(20), complemento varchar(60), bairro varchar(60), "
                 "municipio varchar(60), uf varchar(20), ddd integer, telefone varchar(20), atividade varchar(120), "
                 "data_cadastro date, operadora varchar(60))");
    scratch.connectRuntime();
    bench::Psql psql(scratch.db());

    const std::string stem = "/tmp/bench_import_" + std::to_string(::getpid());
    const std::string fixedFile = stem + ".txt", pipeFile = stem + ".pipe", copyFile = stem + ".sql",
                      tableFile = stem + ".imp";
    for (const auto& f : {fixedFile, pipeFile, copyFile, tableFile}) scratch.removeWithIt(f);
    {
        std::ofstream fx(fixedFile, std::ios::binary), px(pipeFile, std::ios::binary), cx(copyFile),
            tx(tableFile);
        cx << "COPY bench.copia FROM STDIN;\n";
        tx << "COPY lumoimp (id, nome, logradouro, rua, bairro, municipio, ddd, telefone, atividade) FROM STDIN;\n";
        for (int i = 0; i < n; ++i) {
            Row r = row(i);
            fx << fixed(r) << "\r\n";
            px << r.name << "|Rua " << r.street << '|' << r.neighbourhood << '|' << r.phone << "||||\r\n";
            cx << r.phone << "\t48\t" << r.name << '\t' << r.given << '\t' << r.surname << '\t' << r.street
               << ", R\tR. " << r.street << "\t12\t" << r.neighbourhood << "\tBENCH\t" << r.activity << '\t'
               << (r.company ? "F" : "T") << '\n';
            tx << i + 1 << '\t' << r.name << "\tR\t" << r.street << '\t' << r.neighbourhood << "\tBENCH\t48\t"
               << r.phone.substr(0, 4) << ' ' << r.phone.substr(4) << '\t' << (r.activity.empty() ? "\\N" : r.activity)
               << '\n';
        }
        cx << "\\.\n";
        tx << "\\.\n";
    }
    psql.timed("\\i " + tableFile);

    auto empty = [] {
        bench::bareExec("TRUNCATE lumo.assinantes, lumo.telefones, lumo.bairros, lumo.atividades, lumo.tipologr, "
                        "lumo.log, lumo.lumolog RESTART IDENTITY");
    };
    auto check = [](const std::string& what, bool ok) {
        std::string shown;
        for (const auto& m : rt::ui::recordedMessages()) shown += "\n  " + m.text;
        rt::ui::clearRecordedMessages();
        if (!ok) bench::fail(what + " failed:" + shown);
    };
    auto count = [](const std::string& query) {
        std::vector<std::string> v;
        bench::bareRead(query, &v);
        return std::atol(v.at(0).c_str());
    };
    // A side of each source: all new (from empty) or all known (after a run).
    auto side = [&](bool known, const std::function<bool()>& run, int rows) {
        return [=, &empty, &check, &count] {
            empty();
            if (known) check("first run", run());
            double s = bench::seconds([&] { check("run", run()); });
            long phones = count("SELECT count(*) FROM lumo.telefones");
            if (phones != rows) bench::fail("the import left " + std::to_string(phones) + " phones");
            return s;
        };
    };
    auto fixedRun = [&] { return lumo3::importFixedWidth(fixedFile, 1); };
    auto tableRun = [&] { return lumo3::importTable(); };
    auto pipeRun = [&] { return lumo3::importPipe(pipeFile, 1); };
    std::vector<bench::Side> sides{
        {"COPY through psql", [&] {
             bench::bareExec("TRUNCATE bench.copia");
             return psql.timed("\\i " + copyFile);
         }},
        {"fixed-width, all new", side(false, fixedRun, n)},
        {"fixed-width, all known", side(true, fixedRun, n)},
        {"lumoimp, all new", side(false, tableRun, n)},
        {"lumoimp, all known", side(true, tableRun, n)},
        {"pipe file, all new", side(false, pipeRun, n)},
        {"pipe file, all known", side(true, pipeRun, n)},
    };
    std::erase_if(sides, [&](const bench::Side& s) {
        return s.name.rfind("COPY", 0) != 0 && s.name.find(only) == std::string::npos;
    });
    bench::interleave(sides, rounds, 1);
    if (count("SELECT count(*) FROM bench.copia") != n) bench::fail("COPY left too few rows");

    bench::print(std::to_string(n) + " rows", sides, 0, 1, "s");
    auto rate = [&](std::size_t i) { return n / sides[i].result.median; };
    // Each side's rate, its time, and its ratio to COPY's median rate over the rounds' middle half.
    for (std::size_t i = 0; i < sides.size(); ++i) {
        const bench::Stats& t = sides[i].result;
        std::printf("  %-26s %8.0f rows/s  %7.3f s (p25-p75 %.3f-%.3f)  / COPY %.3f (%.3f-%.3f)\n",
                    sides[i].name.c_str(), rate(i), t.median, t.p25, t.p75, rate(i) / rate(0),
                    sides[0].result.median / t.p75, sides[0].result.median / t.p25);
    }
    for (std::size_t i = 1; i < sides.size(); ++i) {
        double ratio = rate(i) / rate(0);
        bench::figure(sides[i].name + " rate / COPY rate", ratio, ">= 0.33", ratio >= 1.0 / 3);
    }
    return 0;
}
