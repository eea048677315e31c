// The commission ledger over 1,000 representatives and 200,000 entries: the
// balances report beside psql's COPY of the one query it reads; the
// write-off (the representatives held while their debits are posted) beside
// one bare INSERT ... SELECT of the same debits; and resident
// memory while printing a 100,000-entry statement.
//   build/bin/bench_commission [rounds]   (server: bench/run-all or scripts/devdb)
#include <cstdlib>
#include <fstream>

#include "bench/bench.h"
#include "data/globals.h"
#include "data/sql.h"
#include "registers/sales/relcomissao.h"
#include "runtime/core/datetime.h"


namespace {

// Picks out the write-off's debits, ignoring trailing blanks. The seeded entries are named
// "Lancamento" or "Entrada", so deleting by this condition leaves them alone; the INSERT ...
// SELECT below must use the same text.
constexpr const char* Debits = "rtrim(descr)='Baixa Processada p/Sistema'";

}  // namespace

int main(int argc, char** argv) {
    if (!bench::serverGiven("bench_commission")) return 0;
    bench::Scratch scratch("commission");
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // Every third entry belongs to company 9001, the rest to company 1. Entry 12, for example,
    // goes to 9001 and representative id 13 as a 'D' of 12.25. Multiples of 17 that are not
    // multiples of 4 are 'A', a type the write-off's sum leaves out. Representative 5000 is
    // inactive, which keeps it out of the write-off query.
    scratch.exec("INSERT INTO dulvan.vendedor (id_empresa, codigo, ativo, tipo, nome) "
                 "SELECT 1, n, 1, 1, 'Representante ' || lpad(n::text, 4, '0') FROM generate_series(1, 1000) n;"
                 "INSERT INTO dulvan.comissao (id_empresa, id_vendedor, data, descr, valor, tipo) "
                 "SELECT CASE WHEN n % 3 = 0 THEN 9001 ELSE 1 END, 1 + n % 1000, date '2020-01-01' + n % 1500, "
                 "'Lancamento ' || n, (n % 997) + 0.25, CASE WHEN n % 4 = 0 THEN 'D' WHEN n % 17 = 0 THEN 'A' "
                 "ELSE 'C' END FROM generate_series(1, 200000) n;"
                 // One representative with a long statement.
                 "INSERT INTO dulvan.vendedor (id_empresa, codigo, ativo, tipo, nome) VALUES (1, 5000, 0, 1, 'Longo');"
                 "INSERT INTO dulvan.comissao (id_empresa, id_vendedor, data, descr, valor, tipo) "
                 "SELECT 1, (SELECT id_vendedor FROM dulvan.vendedor WHERE codigo=5000), date '2000-01-01' + n % 9000, "
                 "'Entrada ' || n, 1.5, 'C' FROM generate_series(1, 100000) n");
    for (const char* t : {"dulvan.vendedor", "dulvan.comissao"}) scratch.exec(std::string("VACUUM ANALYZE ") + t);
    scratch.enterProgramFolder("bench_commission");
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    // The representatives are stored under company 1 and the measured entries under 9001; both SQL
    // statements below name the same pair.
    glo::id_empmatriz = 1;
    glo::id_empresa = 9001;
    bench::Psql psql(scratch.db());
    // The order is month, day, year. The INSERT ... SELECT spells this day out as text, so the two
    // must change together.
    const rt::Long date = rt::date(12, 31, 2023);

    // The statement streams: memory stays flat over 100,000 entries.
    sales::printStatement(1, 5000, rt::date(1, 1, 2000), rt::date(1, 1, 2001), "Empresa");
    // The figure is a peak, so the statement is measured before the heavier work below could raise
    // it.
    long before = bench::peakKb();
    sales::printStatement(1, 5000, rt::date(1, 1, 2000), rt::date(12, 31, 2025), "Empresa");
    long growth = bench::peakKb() - before;

    // Balances report.
    const std::string query = sales::balancesQuery(date, "1", "9001");
    // Keeps the lines that start with a digit and have a blank after six characters, which drops
    // the headings. The length test comes first because line[6] needs seven characters.
    auto reportCodes = [] {
        bench::Digest d;
        std::ifstream in("../rel/Comissão do Representante.rel");
        for (std::string line; std::getline(in, line);)
            if (line.size() > 6 && line[0] >= '0' && line[0] <= '9' && line[6] == ' ') d.add(line.substr(0, 6));
        return d;
    };
    std::vector<bench::Side> report{
        {"balances report (to its file)", bench::wall([&] { sales::printBalances(date, "Empresa", true); })},
        {"psql COPY of its query", [&] { return psql.timed("COPY (" + query + ") TO STDOUT;"); }},
    };
    bench::interleave(report, rounds, 1);
    // lpad gives psql's codes the six digits of the report, so code 42 is compared as 000042.
    bench::sameRows("balances of 1,000 representatives",
                    {{"report", reportCodes()},
                     {"psql", psql.rows("COPY (SELECT lpad(codigo::text, 6, '0') FROM (" + query + ") q) TO STDOUT")}});
    bench::print("balances report, 1,000 representatives over 200,000 entries", report);

    // Write-off.
    auto undo = [] { bench::bareExec(std::string("DELETE FROM dulvan.comissao WHERE ") + Debits); };
    // Pairs each representative with the amount, in a fixed order, so that a wrong sum shows up as
    // well as a missing debit.
    auto debits = [] {
        std::vector<std::string> ids;
        bench::bareRead(std::string("SELECT id_vendedor || ':' || valor FROM dulvan.comissao WHERE ") + Debits +
                            " ORDER BY id_vendedor",
                        &ids);
        return bench::digestOf(ids);
    };
    // Credits minus debits before the cut-off day for each active representative; credits of 10.25
    // and 5.25 with a debit of 4.25 give one debit of 11.25. Balances of zero or below are
    // skipped.
    const std::string insertSelect =
        "INSERT INTO dulvan.comissao (id_empresa, id_vendedor, data, descr, valor, tipo) SELECT 9001, id, '2023-12-31', "
        "'Baixa Processada p/Sistema', s, 'D' FROM (SELECT v.id_vendedor AS id, SUM(CASE WHEN c.tipo='C' THEN c.valor "
        "ELSE -c.valor END) AS s FROM dulvan.vendedor v JOIN dulvan.comissao c ON c.id_vendedor=v.id_vendedor AND "
        "c.id_empresa=9001 AND c.tipo IN ('D','C') AND c.data<'2023-12-31' WHERE v.id_empresa=1 AND v.ativo=1 "
        "GROUP BY v.id_vendedor) b WHERE s > 0";
    // Overwritten in each round, so after the rounds they hold the debits of each side's last run.
    bench::Digest ours, theirs;
    std::vector<bench::Side> writeOff{
        {"write-off (representatives held)",
         [&] {
             // Debits left from an earlier round would not lower the balance, since they are dated
             // on the cut-off day and the SQL takes only earlier days; the same debits would be
             // added again. The delete is not timed.
             undo();
             double t = bench::seconds([&] { sales::writeOff(date); });
             ours = debits();
             return t;
         }},
        {"one INSERT ... SELECT", [&] {
             undo();
             double t = bench::seconds([&] { bench::bareExec(insertSelect); });
             theirs = debits();
             return t;
         }},
    };
    bench::interleave(writeOff, rounds, 1);
    bench::sameRows("write-off debits", {{"write-off", ours}, {"INSERT ... SELECT", theirs}});
    bench::print("write-off of 1,000 representatives", writeOff);

    const double r1 = report[0].result.median / report[1].result.median;
    const double r2 = writeOff[0].result.median / writeOff[1].result.median;
    std::printf("  resident memory growth while printing a 100,000-entry statement: %ld kB\n", growth);
    bench::figure("commission balances report / psql COPY", r1, "<= 1.5x", r1 <= 1.5);
    bench::figure("commission write-off / one INSERT ... SELECT", r2, "<= 3x (aim)", r2 <= 3);
    // Growth is in kB: it is divided by 1024 for display, while the test compares it with 16 *
    // 1024 kB, the same 16 MB.
    bench::figure("statement memory growth over 100,000 entries (MB)", growth / 1024.0, "flat (< 16)",
                  growth < 16 * 1024);
    return 0;
}
