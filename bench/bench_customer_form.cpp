// The customer form's own questions to the database over 200,000 customers
// beside the same over 1,000, in two databases side by side: the economic
// groups read when the form opens, the duplicate search of an accepted
// CNPJ and the municipality suggested by an accepted postal code. Each
// should cost about the same whatever the number of customers (target:
// at most 1.5 times); the plans are printed.
//   build/bin/bench_customer_form      (server: bench/run-all or scripts/devdb)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "data/globals.h"
#include "registers/customers/clientes_campos.h"

namespace {

// n customers: CNPJs in their pattern, 40 economic groups, postal codes
// shared by a few customers each.
std::string customers(int n) {
    return "INSERT INTO tov.corrent (id_corrent, pesso, cgcpf, suf_cgcpf, razao, cep, id_municipio, grupo_eco) "
           "SELECT i, 1, regexp_replace(lpad(i::text, 14, '0'), '(..)(...)(...)(....)(..)', '\\1.\\2.\\3/\\4-\\5'), "
           "'', 'Cliente ' || i, lpad((i % 90000)::text, 5, '0') || '-000', i % 5000, 'Grupo ' || (i % 40) "
           "FROM generate_series(1, " + std::to_string(n) + ") i";
}

void plan(const std::string& title, const std::string& query) {
    std::vector<std::string> lines;
    bench::bareRead("EXPLAIN " + query, &lines);
    std::printf("plan of %s:\n", title.c_str());
    for (auto& l : lines) std::printf("    %s\n", l.c_str());
}

}  // namespace

int main() {
    if (!bench::serverGiven("bench_customer_form")) return 0;
    bench::Scratch big("customer_form");
    ::setenv("LUMO_TEST_NAME", "bench_customer_form_small", 1);
    lumo::test::Database small;
    big.exec(customers(200000));
    small.exec(customers(1000));
    big.exec("VACUUM ANALYZE tov.corrent");
    small.exec("VACUUM ANALYZE tov.corrent");
    big.connectRuntime();
    glo::versao_postgresql = 15;
    bench::Psql onBig(big.db()), onSmall(small);

    struct Question {
        std::string name, query;
    } questions[] = {
        {"groups on opening", clientes::GroupsQuery},
        {"CNPJ accepted", clientes::duplicateQuery(0, 0, "00000000000500", "")},
        {"postal code accepted", clientes::suggestionQuery(0, "00500-000")},
    };
    for (auto& q : questions) {
        if (!(onBig.rows(q.query) == onBig.rows(q.query)) || onSmall.rows(q.query).rows == 0)
            bench::fail(q.name + ": no rows");
        std::vector<bench::Side> sides{{"1,000 customers", [&] { return onSmall.timed(q.query); }},
                                       {"200,000 customers", [&] { return onBig.timed(q.query); }}};
        bench::interleave(sides, 30, 5);
        bench::print("customer form: " + q.name, sides, 0);
        double ratio = sides[1].result.median / sides[0].result.median;
        bench::figure("customer form " + q.name + ": 200k / 1k", ratio, "<= 1.5", ratio <= 1.5);
        plan(q.name + " (200,000 customers)", q.query);
    }
    return 0;
}
