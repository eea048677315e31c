// The lists' searches and joined columns over 1,000,000 rows, through the
// program's connection:
// - Search/...: the condition of the search builder with the order the list
//   pages by; the first page and the page after it, each as the server ran
//   it (EXPLAIN ANALYZE: "execution_ms", and "removed", the rows read and
//   dropped by a filter), its plan printed once. Prefix searches on country
//   names (a prefix matching a tenth of them, one matching 1/256, one whose
//   rows sort last, one matching nothing), searches inside product
//   descriptions (pg_trgm), full text over customers (idxfti).
// - List/Joined... against Bare/Joined...: a list of subscribers with their
//   municipality's name (a join) read by the register list against the bare
//   keyset query over the same join, for opening, page down, End and a
//   locator jump; JoinedPlan prints their plans and the page-down statement
//   as sent (the subscriber's name may be NULL, so the list's keyset is the
//   NULL-aware union of keyed parts where the bare query compares rows).
// Run by hand with the test server's variables set (scripts/devdb):
//   build/bin/bench_searches
#include <benchmark/benchmark.h>

#include <cstdio>
#include <set>
#include <string>

#include "bench/bench_lists.h"
#include "data/globals.h"
#include "data/tables/dulvan.h"
#include "data/tables/lumo.h"
#include "registers/common/pagesource.h"
#include "registers/common/search.h"
#include "tests/support/testdb.h"

namespace {

using benchlists::bare;
using benchlists::channel;
namespace search = registers::search;

constexpr int Page = 30;
lumo::test::Database* db = nullptr;

bool setUp() {
    if (db) return true;
    if (!lumo::test::Server::available()) return false;
    db = new lumo::test::Database();
    db->exec(
        // Country names: a tenth "São ...", the rest ten capital hex digits.
        "INSERT INTO dulvan.pais (cod_pais, nome_pais) SELECT n, CASE WHEN n % 10 = 0 THEN 'São ' || n "
        "ELSE upper(substr(md5(n::text), 1, 10)) END FROM generate_series(1, 1000000) n;"
        // Product descriptions: a word in one row of 100, one in one of 10,000.
        "INSERT INTO dulvan.produto (descr_det) SELECT 'Produto ' || substr(md5(n::text), 1, 8) || "
        "CASE WHEN n % 100 = 0 THEN ' caixa de papelão' WHEN n % 10000 = 1 THEN ' parafuso sextavado' ELSE '' END "
        "FROM generate_series(1, 1000000) n;"
        // Customers with their full-text vectors (as the trigger fills them).
        "ALTER TABLE tov.corrent DISABLE TRIGGER USER;"
        "INSERT INTO tov.corrent (id_corrent, razao, nome, id_municipio, ativo, idxfti) SELECT n, r, r, 1 + n % 100, 1, "
        "to_tsvector('compat.portugues', r) FROM (SELECT n, 'Cliente ' || substr(md5(n::text), 1, 6) || "
        "CASE WHEN n % 100 = 0 THEN ' Comércio de Papéis' WHEN n % 10000 = 1 THEN ' Ferragens Sextavado' ELSE ' Ltda' END "
        "AS r FROM generate_series(1, 1000000) n) s;"
        "ALTER TABLE tov.corrent ENABLE TRIGGER USER;"
        // Subscribers in 100 municipalities, for the joined column.
        "INSERT INTO lumo.municipios (id_municipio, nome, estado) SELECT n, 'Cidade ' || n, 'SC' "
        "FROM generate_series(1, 100) n;"
        "INSERT INTO lumo.assinantes (id_assinante, nome, id_municipio) SELECT n, 'Assinante ' || "
        "substr(md5(n::text), 1, 12), 1 + n % 100 FROM generate_series(1, 1000000) n");
    db->exec("VACUUM ANALYZE");
    rt::db::setConnectionString(db->connectionString());
    rt::db::setConnectionOptions(
        "SHOWSYSTEMTABLES=1;UseServerSidePrepare=0;Protocol=7.4-1;ConnSettings={SET jit=off;};");
    glo::versao_postgresql = 15;
    lumoassi.open();
    return true;
}

// The server's run of a query: its time, the rows filters dropped, and the
// plan printed the first time `name` asks.
struct Run {
    double ms = 0;
    double removed = 0;
};
Run explain(const std::string& name, const std::string& sql) {
    static std::set<std::string> printed;
    auto& q = channel();
    q.sendSQL("EXPLAIN (ANALYZE, BUFFERS) " + sql);
    Run r;
    std::string plan;
    while (q.next() == 0) {
        std::string line(q.rec.c1.clipped());
        plan += line + "\n";
        if (auto at = line.find("Execution Time:"); at != std::string::npos) r.ms = std::stod(line.substr(at + 15));
        if (auto at = line.find("Rows Removed by Filter:"); at != std::string::npos)
            r.removed += std::stod(line.substr(at + 23));
        if (auto at = line.find("Rows Removed by Index Recheck:"); at != std::string::npos)
            r.removed += std::stod(line.substr(at + 30));
    }
    if (printed.insert(name).second) std::printf("---- %s\n%s\n%s", name.c_str(), sql.c_str(), plan.c_str());
    return r;
}

// A search as its list reads it: the rows of `condition` in the order, the
// first page and the page after its last row (keyset on the order's items).
struct Search {
    std::string table, columns, condition, order;   // order: "<sort expression>, <key>"
    std::string sortValue;                           // how the sort value of a row is read back
    std::string key;

    std::string first() const {
        return "SELECT " + columns + " FROM " + table + " WHERE (" + condition + ") ORDER BY " + order +
               " LIMIT " + std::to_string(Page + 1);
    }
    // The page after the first page's last row (the rows after the last
    // match, when they fit on one page); the first page again when none matches.
    std::string next() {
        auto& q = channel();
        q.sendSQL("SELECT " + sortValue + ", " + key + " FROM (" + first() + ") p ORDER BY " + order);
        std::string value, id;
        for (int n = 0; n < Page && q.next() == 0; ++n) {
            value = std::string(q.rec.c1.clipped());
            id = std::string(q.rec.c2.clipped());
        }
        while (q.next() == 0) {}
        if (id.empty()) return first();
        std::string sortExpr = order.substr(0, order.rfind(','));
        return "SELECT " + columns + " FROM " + table + " WHERE (" + condition + ") AND (" + sortExpr + ", " + key +
               ") > (" + search::literal(value) + ", " + id + ") ORDER BY " + order + " LIMIT " +
               std::to_string(Page + 1);
    }
};

Search prefix(const std::string& text) {
    return {"dulvan.pais", "cod_pais, nome_pais", search::like("nome_pais", text, search::Like::AsTyped).condition,
            search::foldedOrder("nome_pais") + ", cod_pais", "nome_pais", "cod_pais"};
}
Search contains(const std::string& text) {
    return {"dulvan.produto", "id_produto, descr_det",
            search::like("descr_det", text, search::Like::Contains).condition,
            search::foldedOrder("descr_det") + ", id_produto", "descr_det", "id_produto"};
}
Search fullText(const std::string& text) {
    return {"tov.corrent", "id_corrent, razao, nome, cgcpf, id_municipio", search::fullText("idxfti", text),
            "razao, id_corrent", "razao", "id_corrent"};
}

void runSearch(benchmark::State& state, const std::string& name, Search s, bool nextPage) {
    NEEDS_DB();
    // The sort value read back is the raw column; the keyset compares its folded form.
    if (s.order.rfind("upper(", 0) == 0) s.sortValue = "upper(compat.to_ascii(" + s.sortValue + "::text))";
    std::string sql = nextPage ? s.next() : s.first();
    Run r;
    for (auto _ : state) r = explain(name, sql);
    state.counters["execution_ms"] = r.ms;
    state.counters["removed"] = r.removed;
}

#define SEARCH(name, make, text)                                                                     \
    void Search_##name##_First(benchmark::State& st) { runSearch(st, #name " first", make(text), false); } \
    void Search_##name##_Next(benchmark::State& st) { runSearch(st, #name " next", make(text), true); }  \
    BENCHMARK(Search_##name##_First);                                                               \
    BENCHMARK(Search_##name##_Next)

SEARCH(PrefixTenth, prefix, "sao");
SEARCH(PrefixRare, prefix, "A1");
SEARCH(PrefixSortsLast, prefix, "FFFF");
SEARCH(PrefixNone, prefix, "ZZZ");
SEARCH(PrefixPatternTyped, prefix, "A1%B");
SEARCH(ContainsCommon, contains, "PAPELAO");
SEARCH(ContainsRare, contains, "sextavado");
SEARCH(ContainsNone, contains, "xyzzy");
SEARCH(FullTextCommon, fullText, "papeis comercio");
SEARCH(FullTextRare, fullText, "sextavado");
SEARCH(FullTextNone, fullText, "xyzzy");

// ---- a joined column: subscribers with their municipality's name -------------

const std::string JoinSelect =
    "SELECT a.*, m.nome AS municipio FROM lumo.assinantes a LEFT JOIN lumo.municipios m "
    "ON m.id_municipio = a.id_municipio";
const std::string BareJoin =
    "SELECT a.id_assinante, a.pessoa, a.nome, a.tipologr, a.endereco, a.numero, a.complemento, a.id_bairro, "
    "a.id_municipio, a.id_atividade, a.cliente_lista, a.cnpj_cpf, a.cliente_web, a.texto_web, a.site, a.url_site, "
    "a.email, a.nome_abrev, a.endereco_abrev, m.nome FROM lumo.assinantes a LEFT JOIN lumo.municipios m "
    "ON m.id_municipio = a.id_municipio";
constexpr int NomeField = 2;

registers::detail::PageSource& joined() {
    static registers::detail::PageSource* s = [] {
        auto* p = new registers::detail::PageSource(lumoassi);
        p->setOrder("", "nome, id_assinante", NomeField);
        p->pager().setView(JoinSelect, {"municipio"});
        return p;
    }();
    return *s;
}

void List_JoinedOpen(benchmark::State& state) {
    NEEDS_DB();
    std::size_t rows = 0;
    for (auto _ : state) rows = joined().fetch({}, rt::ui::Direction::Forward, Page + 1, true).size();
    state.counters["rows"] = static_cast<double>(rows);
}
void Bare_JoinedOpen(benchmark::State& state) {
    NEEDS_DB();
    int rows = 0;
    for (auto _ : state) rows = bare(BareJoin + " ORDER BY a.nome, a.id_assinante LIMIT 31");
    state.counters["rows"] = rows;
}

std::string middle() {
    static std::string edge =
        joined().fetch(joined().seekPosition(NomeField, "Assinante 8"), rt::ui::Direction::Forward, Page, true)
            .back()
            .position;
    return edge;
}
void List_JoinedPageDown(benchmark::State& state) {
    NEEDS_DB();
    std::string edge = middle();
    std::size_t rows = 0;
    for (auto _ : state) rows = joined().fetch(edge, rt::ui::Direction::Forward, Page + 1, false).size();
    state.counters["rows"] = static_cast<double>(rows);
}
std::string bareAfterMiddle() {
    std::string edge = middle();
    return BareJoin + " WHERE (a.nome, a.id_assinante) > (" + search::literal(joined().text(edge, NomeField)) + ", " +
           joined().text(edge, 0) + ") ORDER BY a.nome, a.id_assinante LIMIT 31";
}
void Bare_JoinedPageDown(benchmark::State& state) {
    NEEDS_DB();
    std::string sql = bareAfterMiddle();
    int rows = 0;
    for (auto _ : state) rows = bare(sql);
    state.counters["rows"] = rows;
}

void List_JoinedEnd(benchmark::State& state) {
    NEEDS_DB();
    std::size_t rows = 0;
    for (auto _ : state) rows = joined().fetch({}, rt::ui::Direction::Backward, Page + 1, true).size();
    state.counters["rows"] = static_cast<double>(rows);
}
void Bare_JoinedEnd(benchmark::State& state) {
    NEEDS_DB();
    int rows = 0;
    for (auto _ : state) rows = bare(BareJoin + " ORDER BY a.nome DESC, a.id_assinante DESC LIMIT 31");
    state.counters["rows"] = rows;
}

// A locator jump: the rows at or after a typed name.
void List_JoinedLocate(benchmark::State& state) {
    NEEDS_DB();
    std::string seek = joined().seekPosition(NomeField, "Assinante c");
    std::size_t rows = 0;
    for (auto _ : state) rows = joined().fetch(seek, rt::ui::Direction::Forward, Page + 1, true).size();
    state.counters["rows"] = static_cast<double>(rows);
}
void Bare_JoinedLocate(benchmark::State& state) {
    NEEDS_DB();
    int rows = 0;
    for (auto _ : state)
        rows = bare(BareJoin + " WHERE a.nome >= 'Assinante c' ORDER BY a.nome, a.id_assinante LIMIT 31");
    state.counters["rows"] = rows;
}

void JoinedPlan(benchmark::State& state) {
    NEEDS_DB();
    joined().fetch(middle(), rt::ui::Direction::Forward, Page + 1, false);
    std::printf("---- joined list, page down (as sent, its parameters bound)\n%s\n",
                joined().pager().lastStatement().c_str());
    joined().fetch({}, rt::ui::Direction::Forward, Page + 1, true);
    std::string listed = joined().pager().lastStatement();
    Run a, b;
    for (auto _ : state) {
        a = explain("joined list, first page", listed);
        b = explain("joined bare, page down", bareAfterMiddle());
    }
    state.counters["list_ms"] = a.ms;
    state.counters["bare_next_ms"] = b.ms;
}

}  // namespace

BENCHMARK(List_JoinedOpen);
BENCHMARK(Bare_JoinedOpen);
BENCHMARK(List_JoinedPageDown);
BENCHMARK(Bare_JoinedPageDown);
BENCHMARK(List_JoinedEnd);
BENCHMARK(Bare_JoinedEnd);
BENCHMARK(List_JoinedLocate);
BENCHMARK(Bare_JoinedLocate);
BENCHMARK(JoinedPlan)->Iterations(3);

BENCHMARK_MAIN();
