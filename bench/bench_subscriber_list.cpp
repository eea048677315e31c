// The subscriber list (one row per phone) over a municipality of 200,000
// subscribers, 1,000,000 phones in all, read beside the plain SELECT for the
// same rows (see listread.h): a search's first page, the page after a page
// edge, and a rare prefix; then the plans of the list's own statements,
// which must read the municipality's name index, never walk the municipality.
//   build/bin/bench_subscriber_list     (server: bench/run-all or scripts/devdb)
#include <cstdio>
#include <string>

#include "bench/listread.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/lumo.h"
#include "data/tables/passthrough.h"
#include "registers/common/search.h"

using rt::ui::Direction;
namespace search = registers::search;

namespace {

constexpr int Page = 12;
const std::string View =
    "SELECT a.*, coalesce(t.id_telefone, 0) AS id_telefone, t.ddd, t.telefone FROM lumo.assinantes a"
    " LEFT JOIN ONLY lumo.telefones t ON t.id_assinante = a.id_assinante";

// The list's rows as it reads them: the view, the folded name's order, the filter.
struct SubscriberList {
    registers::detail::PageSource src{lumoassi};
    std::vector<rt::ui::Row> rows;
    explicit SubscriberList(const std::string& filter) {
        src.pager().setView(View, {"id_telefone", "ddd", "telefone"}, 1);
        src.setOrder("", search::foldedOrder("nome"), 2);
        src.setFilter(filter);
    }
    void first(int n) { rows = src.fetch({}, Direction::Forward, n, true); }
    std::string sent() { return src.pager().lastStatement(); }
    std::vector<std::string> ids() {
        std::vector<std::string> v;
        for (const auto& r : rows) v.push_back(src.text(r.position, 0));
        return v;
    }
};

std::string filterOf(const std::string& typed) {
    return "(id_municipio=1) AND (" + search::like("nome", typed, search::Like::AsTyped).condition + ")";
}

const std::string Folded = search::folded("a.nome");
std::string plain(const std::string& typed, const std::string& edge = {}) {
    // The same columns as the list reads: the whole subscriber and the phone.
    return "SELECT a.*, coalesce(t.id_telefone, 0), t.ddd, t.telefone FROM lumo.assinantes a LEFT JOIN ONLY "
           "lumo.telefones t ON t.id_assinante = a.id_assinante WHERE a.id_municipio=1 AND " +
           search::like("a.nome", typed, search::Like::AsTyped).condition + edge + " ORDER BY " + Folded +
           ", a.id_assinante, coalesce(t.id_telefone, 0) LIMIT " + std::to_string(Page + 1);
}

void plan(const std::string& query) {
    rt::db::TableOf<SqlRecord> q;
    q.open();
    q.sendSQL("EXPLAIN (ANALYZE, BUFFERS) " + query);
    std::printf("%s\n", query.c_str());
    while (q.next() == 0) std::printf("    %s\n", std::string(q.rec.c1.clipped()).c_str());
    q.close();
}

}  // namespace

int main() {
    if (!bench::serverGiven("bench_subscriber_list")) return 0;
    bench::Scratch scratch("subscriber_list");
    // 400,000 subscribers, half of them in municipality 1, scattered over the
    // table; 2.5 phones each (1,000,000); a rare name "Zuleica" 20 times.
    scratch.exec(
        "INSERT INTO lumo.municipios (id_municipio, nome, estado) VALUES (1, 'Alpha', 'SC'), (2, 'Beta', 'SC');"
        "INSERT INTO lumo.assinantes (nome, id_municipio) SELECT CASE WHEN n % 20000 = 7 THEN 'Zuleica ' "
        "ELSE (ARRAY['Silva ','Souza ','Santos ','Oliveira '])[1 + n % 4] END || left(md5(n::text), 12), 1 + (n / 7) % 2 "
        "FROM generate_series(1, 400000) n;"
        "INSERT INTO lumo.telefones (id_assinante, ddd, telefone) SELECT 1 + n % 400000, 48, lpad(n::text, 9, '0') "
        "FROM generate_series(1, 1000000) n");
    scratch.exec("VACUUM ANALYZE");
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    if (lumoassi.open()) bench::fail("cannot open lumoassi: " + rt::db::fileerror());
    bench::Psql psql(scratch.db());

    SubscriberList open(filterOf("SOUZA"));
    open.first(Page + 1);
    if (open.rows.empty()) bench::fail("the list read nothing: " + open.sent() + " / " + rt::db::fileerror());
    bench::compare({"subscriber list: search SOUZA", [&] { open.first(Page + 1); }, [&] { return open.ids(); },
                    plain("SOUZA"), [&] { return open.sent(); }},
                   psql);
    // The page after the first page's last row.
    open.first(Page);
    const std::string edge = open.rows.back().position;
    const std::string edgeName = open.src.text(edge, 2), edgeId = open.src.text(edge, 0);
    rt::db::PageRow row;
    registers::detail::PageSource::decode(edge, row);
    const std::string edgePhone = open.src.pager().extra(row, std::size_t{0});
    const std::string foldedEdge = "upper(compat.to_ascii((" + search::literal(edgeName) + ")::text)) COLLATE \"C\"";
    bench::compare({"subscriber list: page down", [&] { open.rows = open.src.fetch(edge, Direction::Forward, Page + 1, false); },
                    [&] { return open.ids(); },
                    plain("SOUZA", " AND (" + Folded + ", a.id_assinante) >= (" + foldedEdge + ", " + edgeId +
                                       ") AND (" + Folded + ", a.id_assinante, coalesce(t.id_telefone, 0)) > (" +
                                       foldedEdge + ", " + edgeId + ", " + edgePhone + ")"),
                    [&] { return open.sent(); }},
                   psql);
    SubscriberList rare(filterOf("ZULEICA"));
    bench::compare({"subscriber list: rare prefix ZULEICA", [&] { rare.first(Page + 1); }, [&] { return rare.ids(); },
                    plain("ZULEICA"), [&] { return rare.sent(); }},
                   psql);

    // The plans: the first page of the rare prefix, and the page down with
    // its edge written in.
    rare.first(Page + 1);
    plan(rare.sent());
    open.src.fetch(edge, Direction::Forward, Page + 1, false);
    std::string sent = open.sent();
    for (const std::string& v : {search::literal(edgeName), edgeId, edgePhone, search::literal(edgeName), edgeId}) {
        std::size_t at = sent.find('?');
        if (at == std::string::npos) break;
        std::size_t from = sent.rfind("CAST(", at), to = sent.find(')', at);
        if (from != std::string::npos && to != std::string::npos && from + 5 == at) sent.replace(from, to + 1 - from, v);
        else sent.replace(at, 1, v);
    }
    plan(sent);
    lumoassi.close();
    return 0;
}
