// The receivables ageing report over 200,000 receivables and 300,000
// receipts (2,000 debtors, 10 editions) and the contract report over 50,000
// contracts of one edition, each beside psql's COPY of the one query it
// streams; the groups each printed must be the ones the query gives. Memory
// while the ageing report reads its 200,000 rows.
//   build/bin/bench_contract_reports [rounds]   (server: bench/run-all or scripts/devdb)
#include <cstdlib>
#include <fstream>

#include "bench/bench.h"
#include "contracts/relcontasreceber.h"
#include "contracts/relcontratos.h"
#include "data/globals.h"
#include "data/tables/all.h"
#include "runtime/core/datetime.h"


namespace {
// The lines of a report file that start with a six-digit id and a blank,
// and whose text after it starts with `name`: their ids.
bench::Digest reportIds(const std::string& file, const std::string& name) {
    bench::Digest d;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '\f') line.erase(0, 1);
        if (line.size() > 7 + name.size() && line[6] == ' ' && line.compare(7, name.size(), name) == 0 &&
            line.find_first_not_of("0123456789") == 6)
            d.add(line.substr(0, 6));
    }
    return d;
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::serverGiven("bench_contract_reports")) return 0;
    bench::Scratch scratch("contract_reports");
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    scratch.exec(
        "INSERT INTO tov.corrent (id_corrent, razao, id_municipio) SELECT n, 'Cliente ' || n, 1 + n % 50 "
        "FROM generate_series(1, 2000) n;"
        "INSERT INTO dulvan.vendedor (id_vendedor, nome) SELECT n, 'Vendedor ' || n FROM generate_series(1, 40) n;"
        "INSERT INTO dulvan.municipio (id_municipio, nome) SELECT n, 'Cidade ' || n FROM generate_series(1, 50) n;"
        "INSERT INTO dulvan.formapag (id_formapag, descr) SELECT n, 'Forma ' || n FROM generate_series(1, 5) n;"
        "INSERT INTO lumo.lista (id_lista, descricao) SELECT n, 'Lista ' || n FROM generate_series(1, 11) n;"
        // 20,000 contracts in editions 1-10 (each customer one per edition),
        // 50,000 in edition 11.
        "INSERT INTO lumo.contrato (id, numero, data, id_lista, id_cliente, id_vendedor, taxa_comissao, "
        "id_publicidade, valor_contrato, valor_rec_antecipado, condicao_pagto) SELECT n, n, date '2024-01-01' + n % 300, "
        "CASE WHEN n <= 20000 THEN 1 + n % 10 ELSE 11 END, 1 + n % 2000, 1 + n % 40, 5 + n % 7, 1 + n % 3, "
        "1000 + (n % 997) * 1.37, n % 5 * 10, 1 + n % 5 FROM generate_series(1, 70000) n;"
        // Ten receivables a contract of editions 1-10, some without contract.
        "INSERT INTO tov.ctr (id_ctr, deved, cod_vendedor, emiss, vecto, valor, desco, juros, desp_cobranca, "
        "situacao, id_lumocont) SELECT n, 1 + n % 2000, 1 + n % 40, date '2024-01-01' + n % 200, "
        "date '2024-01-01' + n % 400, 100 + n % 50, n % 3, n % 2, 0, CASE WHEN n % 50 = 0 THEN 'C' END, "
        "CASE WHEN n % 97 = 0 THEN NULL ELSE 1 + n % 20000 END FROM generate_series(1, 200000) n;"
        "INSERT INTO tov.recbtos (id_ctr, data, valor) SELECT 1 + n % 200000, date '2024-01-01' + n % 500, "
        "30 + n % 40 FROM generate_series(1, 300000) n");
    for (const char* t : {"tov.corrent", "tov.ctr", "tov.recbtos", "lumo.contrato", "dulvan.vendedor"})
        scratch.exec(std::string("VACUUM ANALYZE ") + t);
    scratch.enterProgramFolder("bench_contract_reports");
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    diret.rec.recbtos = "tov.recbtos";   // the receipts table as the folder table names it
    bench::Psql psql(scratch.db());
    const rt::Long date = rt::date(6, 30, 2024);

    // Ageing: memory over the whole run beside one that reads no row.
    lumo2::printAgeing({rt::date(1, 1, 2000), 0, false, "Empresa", {}});
    const long before = bench::peakKb();
    long progressed = 0;
    lumo2::printAgeing({date, 0, false, "Empresa", [&](long rows) { progressed = rows; }});
    const long growth = bench::peakKb() - before;

    const std::string ageingQuery = lumo2::ageingQuery(date, 0);
    std::vector<bench::Side> ageing{
        {"ageing report (to its file)", bench::wall([&] { lumo2::printAgeing({date, 0, false, "Empresa", {}}); })},
        {"psql COPY of its query", [&] { return psql.timed("COPY (" + ageingQuery + ") TO STDOUT;"); }},
    };
    bench::interleave(ageing, rounds, 1);
    // The groups: (edition, debtor) with something open at the date.
    const std::string groups =
        "COPY (SELECT lpad(deved::text, 6, '0') FROM (" + ageingQuery +
        ") q(deved, vend, vecto, valor, desco, juros, desp, rec, lista) WHERE NOT (valor+juros+desp-desco <= rec OR "
        "valor < rec) GROUP BY lista, deved) TO STDOUT";
    bench::sameRows("ageing groups", {{"report", reportIds("../rel/relrec.rel", "Cliente ")}, {"psql", psql.rows(groups)}});
    bench::print("ageing report, 200,000 receivables and 300,000 receipts", ageing);

    // Contract report: the summary (grouped in memory) and the detailed list.
    const std::string contractsQuery = lumo2::contractsQuery(11, 0, lumo2::SummaryModel);
    const std::string detailedQuery = lumo2::contractsQuery(11, 0, lumo2::DetailedModel);
    std::vector<bench::Side> summary{
        {"contract report, summary (to its file)",
         bench::wall([&] { lumo2::printContracts(11, 0, lumo2::SummaryModel, "Empresa"); })},
        {"psql COPY of its query", [&] { return psql.timed("COPY (" + contractsQuery + ") TO STDOUT;"); }},
    };
    bench::interleave(summary, rounds, 1);
    bench::sameRows("summary representatives",
                    {{"report", reportIds("../rel/Contratos.rel", "Vendedor ")},
                     {"psql", psql.rows("COPY (SELECT DISTINCT lpad(id_vendedor::text, 6, '0') FROM lumo.contrato "
                                        "WHERE id_lista=11) TO STDOUT")}});
    bench::print("contract report summary, 50,000 contracts", summary);
    std::vector<bench::Side> detailed{
        {"contract report, detailed (to its file)",
         bench::wall([&] { lumo2::printContracts(11, 0, lumo2::DetailedModel, "Empresa"); })},
        {"psql COPY of its query", [&] { return psql.timed("COPY (" + detailedQuery + ") TO STDOUT;"); }},
    };
    bench::interleave(detailed, rounds, 1);
    auto numbers = [] {
        bench::Digest d;
        std::ifstream in("../rel/Contratos.rel");
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line[0] == '\f') line.erase(0, 1);
            if (line.size() > 17 && line.find_first_not_of("0123456789") == 6 && line[9] == '/') d.add(line.substr(0, 6));
        }
        return d;
    };
    bench::sameRows("detailed contracts",
                    {{"report", numbers()},
                     {"psql", psql.rows("COPY (SELECT lpad(numero::text, 6, '0') FROM lumo.contrato WHERE id_lista=11) "
                                        "TO STDOUT")}});
    bench::print("contract report detailed, 50,000 contracts", detailed);

    const double r1 = ageing[0].result.median / ageing[1].result.median;
    const double r2 = summary[0].result.median / summary[1].result.median;
    const double r3 = detailed[0].result.median / detailed[1].result.median;
    std::printf("  rows the ageing report read: %ld; resident memory growth while it read them: %ld kB\n", progressed,
                growth);
    bench::figure("ageing report / psql COPY of its query", r1, "<= 2x", r1 <= 2);
    bench::figure("ageing report memory growth over 200,000 receivables (MB)", growth / 1024.0, "flat (< 16)",
                  growth < 16 * 1024);
    bench::figure("contract report summary / psql COPY of its query", r2, "<= 1.5x", r2 <= 1.5);
    bench::figure("contract report detailed / psql COPY of its query", r3, "", true);
    return 0;
}
