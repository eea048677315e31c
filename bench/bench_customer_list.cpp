// The customer list over 1,000,000 customers (Brazilian names, towns of
// power-law sizes): every search kind of the list as the list runs it (the
// view with the municipality joined, the situation filter, full text and
// names searched anywhere walked over the name order first), its first
// page, Page Down and End beside the ideal statement for the same rows,
// checked, and the server's time of each statement the list sent with its
// plan (at most 20 ms). Then the city tab's neighbourhood list for the
// largest town (about 100,000 customers) beside the DISTINCT it replaces.
//   build/bin/bench_customer_list      (server: bench/run-all or scripts/devdb)
#include <cstdio>
#include <string>
#include <vector>

#include "bench/listsearch.h"
#include "bench/people.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/tov.h"
#include "registers/common/frame.h"
#include "registers/common/partysearch.h"
#include "registers/common/search.h"

namespace search = registers::search;
using bench::ListSearch;

namespace {

constexpr int Page = 20;
const std::string View = "SELECT c.*, m.nome AS municipio_nome, m.estado AS municipio_uf FROM tov.corrent c"
                         " LEFT JOIN dulvan.municipio m ON m.id_municipio = c.id_municipio";

std::string customers() {
    namespace people = bench::people;
    return "INSERT INTO dulvan.municipio (id_municipio, nome, estado) SELECT n, 'Cidade ' || n, 'SC'"
           " FROM generate_series(1, 1000) n;" +
           people::bulkLoad(
               "tov.corrent",
               "INSERT INTO tov.corrent (id_corrent, razao, nome, cgcpf, suf_cgcpf, id_municipio, bairr, ativo, "
               "id_empresa) SELECT i, " + people::companyName() + ", " + people::tradeName() +
                   ", regexp_replace(lpad(i::text, 14, '0'), '(..)(...)(...)(....)(..)', '\\1.\\2.\\3/\\4-\\5'), '', " +
                   people::town() + ", " + people::neighbourhood() +
                   ", CASE WHEN i % 10 = 0 THEN 0 ELSE 1 END, 1 FROM generate_series(1, 1000000) i");
}

}  // namespace

int main() {
    if (!bench::serverGiven("bench_customer_list")) return 0;
    bench::Scratch scratch("customer_list");
    scratch.exec(customers());
    scratch.exec("VACUUM ANALYZE");
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    if (corrent.open()) bench::fail("cannot open tov.corrent: " + rt::db::fileerror());
    bench::Psql psql(scratch.db());

    const int id = registers::fieldIndexOf(corrent, &corrent.rec.id);
    const int razao = registers::fieldIndexOf(corrent, &corrent.rec.razao);
    const int nome = registers::fieldIndexOf(corrent, &corrent.rec.nome);
    const int cgcpf = registers::fieldIndexOf(corrent, &corrent.rec.cgcpf);
    const int suf = registers::fieldIndexOf(corrent, &corrent.rec.suf_cgcpf);
    const std::string active = "(ativo=1)";
    const std::vector<ListSearch::Item> byName{{"razao", razao, true, true}, {"id_corrent", id}};
    const std::vector<ListSearch::Item> byTrade{{"nome", nome, true, true}, {"id_corrent", id}};
    // The name tab as the list builds it: full text, or a prefix, walked
    // when the text is found anywhere.
    auto nameTab = [&](const std::string& name, const std::string& typed, bool fullText) {
        ListSearch s{name, "", search::foldedOrder("razao"), razao, byName, active};
        if (fullText) {
            s.walked = registers::fullTextCondition("idxfti", typed, 15);
            s.walk = search::FullTextWalk;
            s.wordsTable = "tov.corrent_palavras";
            s.words = search::fullTextWords(typed);
            return s;
        }
        auto like = search::like("razao", typed, search::Like::Begins);
        if (like.anywhere) s.walked = like.condition, s.walk = search::ContainsWalk, s.before = true, s.sampled = true;
        else s.filter += " AND (" + like.condition + ")";
        return s;
    };
    auto tradeTab = [&](const std::string& name, const std::string& typed) {
        ListSearch s{name, "", search::foldedOrder("nome"), nome, byTrade, active};
        auto like = search::like("nome", typed, search::Like::Begins);
        if (like.anywhere) s.walked = like.condition, s.walk = search::ContainsWalk, s.before = true, s.sampled = true;
        else s.filter += " AND (" + like.condition + ")";
        return s;
    };
    std::vector<ListSearch> searches{
        nameTab("name prefix, common", "jose", false),
        nameTab("name prefix, rare", "thais falcao", false),
        nameTab("name full text, common", "silva", true),
        nameTab("name full text, two words", "maria silva", true),
        nameTab("name full text, rare", "zanella", true),
        nameTab("name contains, common", "%silva", false),
        nameTab("name contains, middling", "%bittencourt", false),
        nameTab("name contains, rare", "%zanella", false),
        nameTab("name contains, absent", "%kowalski", false),
        tradeTab("trade name prefix", "farmacia"),
        // Its matches are one block (trade names that begin with it) about a
        // seventh of the order from the start and three quarters from the end.
        tradeTab("trade name contains, common", "%farmacia"),
        tradeTab("trade name contains, common far from the start", "%santos"),
        tradeTab("trade name contains, rare", "%zanella"),
        {"CNPJ / CPF", "KEYCGC", "", cgcpf, {{"cgcpf", cgcpf, false, true}, {"suf_cgcpf", suf, false, true}},
         active + " AND (cgcpf=" + search::literal(registers::documentSearchText("00000000012345")) + ")"},
        {"town", "", search::foldedOrder("razao"), razao, byName, active + " AND (id_municipio=1)"},
        {"town and neighbourhood", "", search::foldedOrder("razao"), razao, byName,
         active + " AND (id_municipio=1 AND " + search::equalFolded("bairr", "CENTRO 0") + ")"},
    };
    for (auto& s : searches) bench::timeListSearch(corrent, View, {"municipio_nome", "municipio_uf"}, 0, s, Page, psql,
                                                   "customer list");

    // The neighbourhoods of the largest town, as the city tab reads them,
    // beside the DISTINCT over all its customers that read them before.
    registers::PartySearch party(
        {.iniFile = "vrktov.ini", .iniSection = "Clientes", .table = "tov.corrent", .words = "tov.corrent_palavras"});
    const std::vector<std::string> districts = party.districts(1);
    std::printf("town 1: %s customers, %zu neighbourhoods\n",
                QUERYSQL("SELECT count(*) FROM tov.corrent WHERE id_municipio=1").c_str(), districts.size() - 1);
    const std::string distinct =
        "SELECT DISTINCT " + search::folded("bairr") + " FROM tov.corrent WHERE id_municipio=1 ORDER BY 1";
    std::vector<std::string> before;
    bench::bareRead(distinct, &before);
    std::vector<std::string> after(districts.begin() + 1, districts.end());
    std::vector<std::string> shown;
    for (auto& d : before)
        if (!d.empty()) shown.push_back(d);
    bench::sameRows("neighbourhoods of town 1", {{"skip scan", bench::digestOf(after)}, {"DISTINCT", bench::digestOf(shown)}});
    bench::serverMs("neighbourhood list before: DISTINCT over the town", distinct);
    bench::serverFigure("customer list town neighbourhoods", party.districtsStatement(1));
    corrent.close();
    return 0;
}
