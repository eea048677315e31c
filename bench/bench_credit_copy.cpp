// The credit limit a customer shares with its company's other establishments:
// counting them and writing the limit to them (by the CNPJ's root), as the
// customer form sends it, over 200,000 customers beside the same over 1,000,
// on tables just filled (no statistics yet, the planner's worst case).
// Target: at most 1.5 times; the plans are printed.
//   build/bin/bench_credit_copy      (server: bench/run-all or scripts/devdb)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "data/globals.h"
#include "registers/customers/clientes_gravar.h"

namespace {

// n customers, three establishments per root.
std::string customers(int n) {
    return "INSERT INTO tov.corrent (id_corrent, pesso, cgcpf, suf_cgcpf, razao) "
           "SELECT i, 1, regexp_replace(lpad((i / 3)::text, 8, '0') || lpad((i % 3 + 1)::text, 4, '0') || '00', "
           "'(..)(...)(...)(....)(..)', '\\1.\\2.\\3/\\4-\\5'), '', 'Cliente ' || i "
           "FROM generate_series(1, " + std::to_string(n) + ") i";
}

}  // namespace

int main() {
    if (!bench::serverGiven("bench_credit_copy")) return 0;
    bench::Scratch big("credit_copy");
    ::setenv("LUMO_TEST_NAME", "bench_credit_copy_small", 1);
    lumo::test::Database small;
    big.exec(customers(200000));
    small.exec(customers(1000));
    big.connectRuntime();
    glo::versao_postgresql = 15;
    bench::Psql onBig(big.db()), onSmall(small);

    const std::string where = clientes::otherEstablishments("00000100", 300);
    const std::string count = "SELECT count(*) FROM tov.corrent WHERE " + where + ";";
    const std::string copy = "UPDATE tov.corrent SET limcred=2500.75,vencto_cred=Null WHERE " + where + ";";
    const std::string both = count + copy;
    if (onBig.rows("SELECT id_corrent FROM tov.corrent WHERE " + where + ";").rows != 2 ||
        onSmall.rows("SELECT id_corrent FROM tov.corrent WHERE " + where + ";").rows != 2)
        bench::fail("credit copy: not the 2 others");
    std::vector<bench::Side> sides{{"1,000 customers", [&] { return onSmall.timed(both); }},
                                   {"200,000 customers", [&] { return onBig.timed(both); }}};
    bench::interleave(sides, 60, 5);
    bench::print("credit copy: count and write the root's other establishments", sides, 0);
    double ratio = sides[1].result.median / sides[0].result.median;
    bench::figure("credit copy establishments: 200k / 1k", ratio, "<= 1.5", ratio <= 1.5);
    for (const std::string* q : {&count, &copy}) {
        std::vector<std::string> lines;
        bench::bareRead("EXPLAIN " + *q, &lines);
        std::printf("plan (200,000 customers): %s\n", q->c_str());
        for (auto& l : lines) std::printf("    %s\n", l.c_str());
    }
    return 0;
}
