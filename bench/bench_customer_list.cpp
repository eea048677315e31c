// The customer list's searches over 200,000 synthetic customers, each first
// page (30 rows) read through the list's row source beside the bare keyset
// page of 30 rows in the same order over the same connection: a common and
// a rare name prefix, a common and a rare full-text term, one CNPJ, and a
// city with a neighbourhood. Target: at most 5 times the bare page. The plan
// of each search is printed with its server time.
//   build/bin/bench_customer_list      (server: bench/run-all or scripts/devdb)
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "data/globals.h"
#include "data/tables/tov.h"
#include "registers/common/frame.h"
#include "registers/common/pagesource.h"
#include "registers/common/partysearch.h"
#include "registers/common/search.h"

namespace search = registers::search;

namespace {

constexpr int Page = 30;
const char* View = "SELECT c.*, m.nome AS municipio_nome, m.estado AS municipio_uf FROM tov.corrent c"
                   " LEFT JOIN dulvan.municipio m ON m.id_municipio = c.id_municipio";

// Customers: common first words, one rare word in 1 of 20,000, "Ltda" in
// half of them, 100 cities with 20 neighbourhoods each.
const char* Customers =
    "INSERT INTO dulvan.municipio (id_municipio, nome, estado) SELECT n, 'Cidade ' || n, 'SC'"
    " FROM generate_series(1, 100) n;"
    "INSERT INTO tov.corrent (id_corrent, razao, nome, cgcpf, suf_cgcpf, id_municipio, bairr, ativo, id_empresa)"
    " SELECT i, CASE WHEN i % 20000 = 7 THEN 'Zanzibar ' ELSE (ARRAY['Silva ', 'Souza ', 'Comercial ', 'Padaria ',"
    " 'Mercado ', 'Oliveira ', 'Santos ', 'Pereira '])[1 + i % 8] END || substr(md5(i::text), 1, 8)"
    " || CASE WHEN i % 2 = 0 THEN ' Ltda' ELSE '' END, 'Fantasia ' || i,"
    " regexp_replace(lpad(i::text, 14, '0'), '(..)(...)(...)(....)(..)', '\\1.\\2.\\3/\\4-\\5'), '',"
    " 1 + i % 100, 'Bairro ' || (i / 100) % 20, 1, 1 FROM generate_series(1, 200000) i";

struct Search {
    std::string name, condition, order;
};

}  // namespace

int main() {
    if (!bench::serverGiven("bench_customer_list")) return 0;
    bench::Scratch scratch("customer_list");
    scratch.exec(Customers);
    scratch.exec("VACUUM ANALYZE");
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    if (corrent.open()) bench::fail("cannot open tov.corrent: " + rt::db::fileerror());
    const int razao = registers::fieldIndexOf(corrent, &corrent.rec.razao);
    const std::string byName = search::foldedOrder("razao");
    const std::string active = " AND (ativo=1)";
    std::vector<Search> searches{
        {"common name prefix", search::like("razao", "silva", search::Like::Begins).condition, byName},
        {"rare name prefix", search::like("razao", "zanzibar", search::Like::Begins).condition, byName},
        {"common full-text term", registers::fullTextCondition("idxfti", "ltda", 15), byName},
        {"rare full-text term", registers::fullTextCondition("idxfti", "zanzibar", 15), byName},
        {"one CNPJ", "cgcpf=" + search::literal(registers::documentSearchText("00000000012345")), "cgcpf, suf_cgcpf"},
        {"city and neighbourhood", "id_municipio=46 AND " + search::equalFolded("bairr", "BAIRRO 7"), byName},
    };
    const std::string bare = "SELECT * FROM tov.corrent ORDER BY " + byName + ", id_corrent LIMIT " +
                             std::to_string(Page);
    for (auto& s : searches) {
        registers::detail::PageSource src(corrent);
        src.pager().setView(View, {"municipio_nome", "municipio_uf"}, 0);
        src.setOrder("", s.order, razao);
        src.setFilter("(" + s.condition + ")" + active);
        std::vector<rt::ui::Row> rows;
        auto read = [&] { rows = src.fetch({}, rt::ui::Direction::Forward, Page, true); };
        read();
        if (rows.empty()) bench::fail(s.name + ": the list read nothing");
        std::vector<std::string> bareIds;
        std::vector<bench::Side> sides{{"list page", bench::wall(read)},
                                       {"bare keyset page, same connection",
                                        bench::wall([&] { bench::bareRead(bare, &bareIds); })}};
        bench::interleave(sides, 200, 20);
        bench::print("customer list: " + s.name + " (" + std::to_string(rows.size()) + " rows)", sides);
        double ratio = sides[0].result.median / sides[1].result.median;
        bench::figure("customer list " + s.name + " / bare page", ratio, "<= 5", ratio <= 5);
        std::vector<std::string> plan;
        bench::bareRead("EXPLAIN (ANALYZE, BUFFERS) SELECT * FROM (" + std::string(View) + ") v WHERE (" +
                            s.condition + ")" + active + " ORDER BY " + s.order + ", id_corrent LIMIT " +
                            std::to_string(Page + 1),
                        &plan);
        for (auto& l : plan) std::printf("    %s\n", l.c_str());
    }
    // The neighbourhood list of one city: one DISTINCT.
    std::vector<std::string> plan;
    bench::bareRead("EXPLAIN (ANALYZE, BUFFERS) SELECT DISTINCT " + search::folded("bairr") +
                        " FROM tov.corrent WHERE id_municipio=46 ORDER BY 1",
                    &plan);
    std::printf("plan of the neighbourhood list:\n");
    for (auto& l : plan) std::printf("    %s\n", l.c_str());
    corrent.close();
    return 0;
}
