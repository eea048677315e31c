// The lists' searches and a joined column over 1,000,000 rows, through the
// program's connection:
// - searches: the search builder's condition with the order the list pages
//   by; the first page and the page after it, each as the server runs it
//   (EXPLAIN ANALYZE: the server time, the figure, and the rows read and
//   dropped by a filter or an index recheck), its plan printed once; the
//   rows checked over both connections. Prefix searches on country names (a
//   prefix matching a tenth of them, one matching 1/256, one whose rows sort
//   last, one matching nothing, one with a typed pattern), searches inside
//   product descriptions (pg_trgm).
// - the customer list's full-text search as the list reads it (its view,
//   the name order, situation 1, the walk of the order before the words'
//   index): two common words always together, two common words never
//   together, a rare word, a word no row has, and a word of the names that
//   sort last; the first page and the page after it, each statement beside
//   the plain condition over the same pager (the same rows checked), both as
//   the server runs them, with the plans.
// - a list of subscribers with their municipality's name (a join) read by
//   the register list beside the plain SELECT over the same join (see
//   listread.h), for opening, page down, End and a locator jump, with the
//   plans (the subscriber's name may be NULL, so the list's keyset is the
//   NULL-aware union of keyed parts where the plain query compares rows).
//   build/bin/bench_searches [rows]     (server: bench/run-all or scripts/devdb;
//                                        rows: of each table, 1,000,000 by default)
#include <cstdio>
#include <string>
#include <vector>

#include "bench/listread.h"
#include "data/globals.h"
#include "data/tables/dulvan.h"
#include "data/tables/lumo.h"
#include "data/tables/tov.h"
#include "runtime/db/pager.h"
#include "registers/common/search.h"

using bench::PageList;
using rt::ui::Direction;
namespace search = registers::search;

namespace {

constexpr int Page = 30;
constexpr double TargetMs = 20;

// The server's run of a query: its time and the rows filters dropped.
struct Run {
    double ms = 0;
    double removed = 0;
    std::vector<std::string> plan;
};
Run explain(const std::string& sql) {
    Run r;
    bench::bareRead("EXPLAIN (ANALYZE, BUFFERS) " + sql, &r.plan);
    for (const auto& line : r.plan) {
        if (auto at = line.find("Execution Time:"); at != std::string::npos) r.ms = std::stod(line.substr(at + 15));
        for (const char* removed : {"Rows Removed by Filter:", "Rows Removed by Index Recheck:"})
            if (auto at = line.find(removed); at != std::string::npos)
                r.removed += std::stod(line.substr(at + std::string(removed).size()));
    }
    return r;
}
void plan(const std::string& title, const std::string& sql) {
    Run r = explain(sql);
    std::printf("plan of %s: %s\n", title.c_str(), sql.c_str());
    for (const auto& l : r.plan) std::printf("    %s\n", l.c_str());
}

// A search as its list reads it: the rows of `condition` in the order, the
// first page and the page after its last row (keyset on the order's items).
struct Search {
    std::string name, table, columns, condition, order;   // order: "<sort expression>, <key>"
    std::string sortValue;                                 // the sort value of a row, as the keyset compares it
    std::string key;
    bool matches;                                          // whether any row matches

    std::string first() const {
        return "SELECT " + columns + " FROM " + table + " WHERE (" + condition + ") ORDER BY " + order + " LIMIT " +
               std::to_string(Page + 1);
    }
    // The page after the first page's last row (the rows after the last
    // match, when they fit on one page); the first page again when none matches.
    std::string next() const {
        std::vector<std::string> values, ids;
        const std::string page = " FROM (" + first() + ") p ORDER BY " + order;
        bench::bareRead("SELECT " + sortValue + page, &values);
        bench::bareRead("SELECT " + key + page, &ids);
        if (ids.empty()) return first();
        const std::size_t last = std::min<std::size_t>(Page, ids.size()) - 1;
        const std::string sortExpr = order.substr(0, order.rfind(','));
        return "SELECT " + columns + " FROM " + table + " WHERE (" + condition + ") AND (" + sortExpr + ", " + key +
               ") > (" + search::literal(values[last]) + ", " + ids[last] + ") ORDER BY " + order + " LIMIT " +
               std::to_string(Page + 1);
    }
};

Search prefix(const std::string& name, const std::string& text, bool matches = true) {
    return {name, "dulvan.pais", "cod_pais, nome_pais", search::like("nome_pais", text, search::Like::AsTyped).condition,
            search::foldedOrder("nome_pais") + ", cod_pais", "upper(compat.to_ascii(nome_pais::text))", "cod_pais",
            matches};
}
Search contains(const std::string& name, const std::string& text, bool matches = true) {
    return {name, "dulvan.produto", "id_produto, descr_det",
            search::like("descr_det", text, search::Like::Contains).condition,
            search::foldedOrder("descr_det") + ", id_produto", "upper(compat.to_ascii(descr_det::text))", "id_produto",
            matches};
}

// ---- the customer list's full text ----

const char* CustomerView = "SELECT c.*, m.nome AS municipio_nome, m.estado AS municipio_uf FROM tov.corrent c"
                           " LEFT JOIN dulvan.municipio m ON m.id_municipio = c.id_municipio";

// The first page and the page after it of a full-text search, through a
// pager as the list sets it up, with the condition walked or plain.
struct ListPages {
    std::string sql[2];
    std::vector<std::string> ids[2];
};
ListPages listPages(const std::string& typed, bool walk) {
    rt::db::Pager p(corrent);
    p.setView(CustomerView, {"municipio_nome", "municipio_uf"});
    p.setOrder(search::foldedOrder("razao") + ", id_corrent");
    const std::string condition = search::fullText("idxfti", typed);
    p.setFilter(walk ? "ativo=1" : "ativo=1 AND " + condition);
    if (walk) p.setWalkedFilter(condition, search::FullTextWalk);
    ListPages out;
    for (int page = 0; page < 2; ++page) {
        if (page == 0 ? p.first(Page) : p.next(Page)) bench::fail("full text '" + typed + "': " + rt::db::fileerror());
        out.sql[page] = p.lastStatement();
        for (auto& r : p.rows()) out.ids[page].push_back(p.text(r, 0));
    }
    return out;
}

void measureListFullText(const std::string& name, const std::string& typed) {
    const ListPages walked = listPages(typed, true), plain = listPages(typed, false);
    // Each kind timed among its own: the plain condition may read the whole
    // order, which would leave the walked statement a cold cache to start from.
    std::vector<bench::Side> walkedSides, plainSides;
    Run last[4];
    for (int page = 0; page < 2; ++page) {
        const std::string what = name + (page ? ", next page" : ", first page");
        if (walked.ids[page] != plain.ids[page]) bench::fail(what + ": the walked search read other rows");
        std::printf("%s: %zu rows\n", what.c_str(), walked.ids[page].size());
        plan(what + " (walked)", walked.sql[page]);
        plan(what + " (plain)", plain.sql[page]);
        walkedSides.emplace_back(std::string(page ? "next" : "first") + " page, walked",
                                 [&, page] { return (last[2 * page] = explain(walked.sql[page])).ms / 1e3; });
        plainSides.emplace_back(std::string(page ? "next" : "first") + " page, plain",
                                [&, page] { return (last[2 * page + 1] = explain(plain.sql[page])).ms / 1e3; });
    }
    bench::interleave(plainSides, 3, 1);
    bench::interleave(walkedSides, 8, 1);
    const std::vector<bench::Side> sides{walkedSides[0], plainSides[0], walkedSides[1], plainSides[1]};
    bench::print(name + " (server time)", sides, 1);
    for (int page = 0; page < 2; ++page) {
        const double ms = sides[2 * page].result.median * 1e3;
        std::printf("    %s page walked: %.0f rows removed by filters (plain: %.0f)\n", page ? "next" : "first",
                    last[2 * page].removed, last[2 * page + 1].removed);
        bench::figure(name + (page ? ", next page" : ", first page") + ": server ms", ms, "<= 20", ms <= TargetMs);
    }
}

// Both pages of a search, interleaved; its figures are the server's times.
void measure(const Search& s, bench::Psql& psql) {
    struct Read {
        const char* page;
        std::string sql;
        Run last;
    } reads[] = {{"first page", s.first(), {}}, {"next page", s.next(), {}}};
    std::vector<bench::Side> sides;
    long firstRows = 0;
    for (auto& r : reads) {
        std::vector<std::string> ids;
        const long n = bench::bareRead(r.sql, &ids);
        // A next page exists only when the first page did not hold every match.
        const bool rows = s.matches && (sides.empty() || firstRows > Page);
        if (sides.empty()) firstRows = n;
        if (!rows) {
            if (n != 0 || psql.rows(r.sql).rows != 0) bench::fail(s.name + ", " + r.page + ": rows where none should be");
        } else {
            bench::sameRows(s.name + ", " + r.page, {{"ODBC", bench::digestOf(ids)}, {"psql", psql.rows(r.sql)}});
        }
        plan(s.name + ", " + r.page, r.sql);
        sides.emplace_back(r.page, [&r] {
            r.last = explain(r.sql);
            return r.last.ms / 1e3;
        });
    }
    bench::interleave(sides, 20, 3);
    bench::print(s.name + " (server time)", sides, 0);
    for (std::size_t i = 0; i < sides.size(); ++i) {
        const double ms = sides[i].result.median * 1e3;
        std::printf("    %s: %.0f rows removed by filters\n", reads[i].page, reads[i].last.removed);
        bench::figure(s.name + ", " + reads[i].page + ": server ms", ms, "<= 20", ms <= TargetMs);
    }
}

const std::string JoinSelect =
    "SELECT a.*, m.nome AS municipio FROM lumo.assinantes a LEFT JOIN lumo.municipios m "
    "ON m.id_municipio = a.id_municipio";
const std::string PlainJoin =
    "SELECT a.id_assinante, a.pessoa, a.nome, a.tipologr, a.endereco, a.numero, a.complemento, a.id_bairro, "
    "a.id_municipio, a.id_atividade, a.cliente_lista, a.cnpj_cpf, a.cliente_web, a.texto_web, a.site, a.url_site, "
    "a.email, a.nome_abrev, a.endereco_abrev, m.nome FROM lumo.assinantes a LEFT JOIN lumo.municipios m "
    "ON m.id_municipio = a.id_municipio";
constexpr int NomeField = 2;

}  // namespace

int main(int argc, char** argv) {
    if (!bench::serverGiven("bench_searches")) return 0;
    const std::string rows = argc > 1 ? std::to_string(std::stol(argv[1])) : "1000000";
    bench::Scratch scratch("searches");
    scratch.exec(
        // Country names: a tenth "São ...", the rest ten capital hex digits.
        "INSERT INTO dulvan.pais (cod_pais, nome_pais) SELECT n, CASE WHEN n % 10 = 0 THEN 'São ' || n "
        "ELSE upper(substr(md5(n::text), 1, 10)) END FROM generate_series(1, " + rows + ") n;"
        // Product descriptions: a word in one row of 100, one in one of 10,000.
        "INSERT INTO dulvan.produto (descr_det) SELECT 'Produto ' || substr(md5(n::text), 1, 8) || "
        "CASE WHEN n % 100 = 0 THEN ' caixa de papelão' WHEN n % 10000 = 1 THEN ' parafuso sextavado' ELSE '' END "
        "FROM generate_series(1, " + rows + ") n;"
        // Customers with their full-text vectors (as the trigger fills them).
        "ALTER TABLE tov.corrent DISABLE TRIGGER USER;"
        "INSERT INTO tov.corrent (id_corrent, razao, nome, id_municipio, ativo, id_empresa, idxfti) "
        "SELECT n, r, r, 1 + n % 100, 1, 1, to_tsvector('compat.portugues', r) FROM (SELECT n, "
        "'Cliente ' || substr(md5(n::text), 1, 6) || CASE WHEN n % 100 = 0 THEN ' Comércio de Papéis' "
        "WHEN n % 100 = 1 THEN ' Atacado Norte' WHEN n % 100 = 2 THEN ' Varejo Sul' "
        "WHEN n % 10000 = 3 THEN ' Ferragens Sextavado' ELSE ' Ltda' END "
        // A word of the names that sort last (md5 from 'ff'): 1/256 of them.
        "|| CASE WHEN md5(n::text) LIKE 'ff%' THEN ' Zebu' ELSE '' END "
        "AS r FROM generate_series(1, " + rows + ") n) s;"
        "ALTER TABLE tov.corrent ENABLE TRIGGER USER;"
        // Subscribers in 100 municipalities, for the joined column.
        "INSERT INTO lumo.municipios (id_municipio, nome, estado) SELECT n, 'Cidade ' || n, 'SC' "
        "FROM generate_series(1, 100) n;"
        "INSERT INTO lumo.assinantes (id_assinante, nome, id_municipio) SELECT n, 'Assinante ' || "
        "substr(md5(n::text), 1, 12), 1 + n % 100 FROM generate_series(1, " + rows + ") n");
    // As autovacuum leaves a settled table: statistics and the visibility map.
    scratch.exec("VACUUM ANALYZE");
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    if (lumoassi.open()) bench::fail("cannot open the subscribers: " + rt::db::fileerror());
    bench::Psql psql(scratch.db());

    for (const Search& s : {prefix("prefix search, a tenth", "sao"), prefix("prefix search, rare", "A1"),
                            prefix("prefix search, sorts last", "FFFF"), prefix("prefix search, none", "ZZZ", false),
                            prefix("prefix search, typed pattern", "A1%B"),
                            contains("contains search, common", "PAPELAO"),
                            contains("contains search, rare", "sextavado"),
                            contains("contains search, none", "xyzzy", false)})
        measure(s, psql);

    if (corrent.open()) bench::fail("cannot open the customers: " + rt::db::fileerror());
    measureListFullText("full text, two common words together", "papeis comercio");
    measureListFullText("full text, two common words never together", "atacado varejo");
    measureListFullText("full text, rare word", "sextavado");
    measureListFullText("full text, no row's word", "xyzzy");
    measureListFullText("full text, words of the names sorting last", "zebu");
    corrent.close();

    // ---- a joined column: subscribers with their municipality's name ----
    PageList j(lumoassi, "", NomeField, "");
    j.src.setOrder("", "nome, id_assinante", NomeField);
    j.src.pager().setView(JoinSelect, {"municipio"});
    auto ids = [&] { return j.ids(); };
    auto sent = [&] { return j.sent(); };
    bench::compare({"joined list: open", [&] { j.first(Page + 1); }, ids,
                    PlainJoin + " ORDER BY a.nome, a.id_assinante LIMIT 31", sent},
                   psql);

    auto middle = j.src.fetch(j.src.seekPosition(NomeField, "Assinante 8"), Direction::Forward, Page, true);
    if (middle.size() != Page) bench::fail("no subscribers at 'Assinante 8'");
    const std::string edge = middle.back().position;
    const std::string pageDown = PlainJoin + " WHERE (a.nome, a.id_assinante) > (" +
                                 search::literal(j.src.text(edge, NomeField)) + ", " + j.src.text(edge, 0) +
                                 ") ORDER BY a.nome, a.id_assinante LIMIT 31";
    bench::compare({"joined list: page down", [&] { j.rows = j.src.fetch(edge, Direction::Forward, Page + 1, false); },
                    ids, pageDown, sent},
                   psql);
    plan("joined list, page down (plain)", pageDown);

    bench::compare({"joined list: End", [&] { j.rows = j.src.fetch({}, Direction::Backward, Page + 1, true); }, ids,
                    PlainJoin + " ORDER BY a.nome DESC, a.id_assinante DESC LIMIT 31", sent},
                   psql);

    // A locator jump: the rows at or after a typed name.
    const std::string seek = j.src.seekPosition(NomeField, "Assinante c");
    bench::compare({"joined list: locator jump",
                    [&] { j.rows = j.src.fetch(seek, Direction::Forward, Page + 1, true); }, ids,
                    PlainJoin + " WHERE a.nome >= 'Assinante c' ORDER BY a.nome, a.id_assinante LIMIT 31", sent},
                   psql);

    j.first(Page + 1);
    plan("joined list, first page (as sent)", j.sent());
    lumoassi.close();
    return 0;
}
