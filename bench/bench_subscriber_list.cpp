// The subscriber list (one row per phone) over 1,000,000 subscribers with
// 1,500,000 phones (Brazilian names, towns of power-law sizes; the largest,
// the one searched, about 100,000 subscribers scattered over the table):
// every search kind as the list runs it, its first page, Page Down and End
// beside the ideal statement for the same rows, checked, and the server's
// time of each statement the list sent with its plan (at most 20 ms).
//   build/bin/bench_subscriber_list     (server: bench/run-all or scripts/devdb)
#include <cstdio>
#include <string>
#include <vector>

#include "bench/listsearch.h"
#include "bench/people.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/lumo.h"
#include "registers/common/frame.h"
#include "registers/common/search.h"

namespace search = registers::search;
using bench::ListSearch;

namespace {

constexpr int Page = 12;
const std::string View =
    "SELECT a.*, coalesce(t.id_telefone, 0) AS id_telefone, t.ddd, t.telefone FROM lumo.assinantes a"
    " LEFT JOIN ONLY lumo.telefones t ON t.id_assinante = a.id_assinante";

std::string subscribers() {
    namespace people = bench::people;
    return "INSERT INTO lumo.municipios (id_municipio, nome, estado) SELECT n, 'Cidade ' || n, 'SC'"
           " FROM generate_series(1, 1000) n;"
           "SELECT setval('lumo.municipios_id_municipio_seq', 1000);" +
           people::bulkLoad("lumo.assinantes",
                            "INSERT INTO lumo.assinantes (id_assinante, nome, id_municipio) SELECT i, " +
                                people::personName() + ", " + people::town() + " FROM generate_series(1, 1000000) i") +
           ";SELECT setval(pg_get_serial_sequence('lumo.assinantes', 'id_assinante'), 1000000);" +
           people::bulkLoad("lumo.telefones",
                            "INSERT INTO lumo.telefones (id_assinante, ddd, telefone) SELECT 1 + i % 1000000, 48, "
                            "lpad(i::text, 9, '0') FROM generate_series(1, 1500000) i");
}

}  // namespace

int main() {
    if (!bench::serverGiven("bench_subscriber_list")) return 0;
    bench::Scratch scratch("subscriber_list");
    scratch.exec(subscribers());
    scratch.exec("VACUUM ANALYZE");
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    if (lumoassi.open()) bench::fail("cannot open lumoassi: " + rt::db::fileerror());
    bench::Psql psql(scratch.db());
    std::printf("town 1: %s subscribers\n", QUERYSQL("SELECT count(*) FROM lumo.assinantes WHERE id_municipio=1").c_str());

    const int id = registers::fieldIndexOf(lumoassi, &lumoassi.rec.id_assinante);
    const int nome = registers::fieldIndexOf(lumoassi, &lumoassi.rec.nome);
    const std::vector<ListSearch::Item> byName{{"nome", nome, true, true}, {"id_assinante", id}, {"id_telefone", -1}};
    // The name tab as the list builds it: the town's subscribers whose name
    // matches the text as typed, walked when it is found anywhere.
    auto nameTab = [&](const std::string& name, const std::string& typed) {
        ListSearch s{name, "", search::foldedOrder("nome"), nome, byName, "(id_municipio=1)"};
        auto like = search::like("nome", typed, search::Like::AsTyped);
        if (like.anywhere) s.walked = like.condition, s.walk = search::ContainsWalk, s.before = true;
        else s.filter += " AND (" + like.condition + ")";
        return s;
    };
    std::vector<ListSearch> searches{
        nameTab("name prefix, common", "JOSE"),
        nameTab("name prefix, rare", "THAIS FALCAO"),
        nameTab("name contains, common", "%SILVA%"),
        nameTab("name contains, middling", "%BITTENCOURT%"),
        nameTab("name contains, rare", "%ZANELLA%"),
        nameTab("name contains, absent", "%KOWALSKI%"),
        {"phone", "", search::foldedOrder("nome"), nome, byName, "ddd=48 AND telefone=" + search::literal("000123456")},
    };
    for (auto& s : searches)
        bench::timeListSearch(lumoassi, View, {"id_telefone", "ddd", "telefone"}, 1, s, Page, psql, "subscriber list");
    lumoassi.close();
    return 0;
}
