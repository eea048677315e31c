// The lists' searches and a joined column over 1,000,000 rows, through the
// program's connection:
// - searches: the search builder's condition with the order the list pages
//   by; the first page and the page after it, each as the server runs it
//   (EXPLAIN ANALYZE: the server time, the figure, and the rows read and
//   dropped by a filter or an index recheck), its plan printed once; the
//   rows checked over both connections. Prefix searches on country names (a
//   prefix matching a tenth of them, one matching 1/256, one whose rows sort
//   last, one matching nothing, one with a typed pattern), searches inside
//   product descriptions (pg_trgm), full text over customers (idxfti).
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
Search fullText(const std::string& name, const std::string& text, bool matches = true) {
    return {name, "tov.corrent", "id_corrent, razao, nome, cgcpf, id_municipio", search::fullText("idxfti", text),
            "razao, id_corrent", "razao", "id_corrent", matches};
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
        "INSERT INTO tov.corrent (id_corrent, razao, nome, id_municipio, ativo, idxfti) SELECT n, r, r, 1 + n % 100, 1, "
        "to_tsvector('compat.portugues', r) FROM (SELECT n, 'Cliente ' || substr(md5(n::text), 1, 6) || "
        "CASE WHEN n % 100 = 0 THEN ' Comércio de Papéis' WHEN n % 10000 = 1 THEN ' Ferragens Sextavado' ELSE ' Ltda' END "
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
                            contains("contains search, none", "xyzzy", false),
                            fullText("full-text search, common", "papeis comercio"),
                            fullText("full-text search, rare", "sextavado"),
                            fullText("full-text search, none", "xyzzy", false)})
        measure(s, psql);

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
