// Full-text pages of the customer and supplier lists over 1,000,000 rows
// each, read as the lists read them (their view, the folded name order, the
// rows of one word read from the words table in the name order): the first
// page, the page after it and End, for a common word whose names all sort
// together (its first page lies far from the start of the order), two
// common words, a common word spread through the order, a rare word and a
// word no row has. Each page as the server runs it (EXPLAIN ANALYZE: the
// figure, target 20 ms), beside the walk of the order the lists sent before
// the words table and the ideal statement for the same rows (the plain
// condition and order, the planner's choice), the rows checked equal, with
// the plans. Then the words table's cost on writes: 10,000 customers
// inserted, renamed and deleted with and without its triggers.
//   build/bin/bench_fulltext_pages [rows]   (server: bench/run-all or scripts/devdb)
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "data/globals.h"
#include "data/tables/local.h"
#include "data/tables/tov.h"
#include "runtime/db/pager.h"
#include "registers/common/search.h"

namespace search = registers::search;

namespace {

constexpr double TargetMs = 20;

struct Run {
    double ms = 0;
    std::vector<std::string> plan;
};
Run explain(const std::string& sql) {
    Run r;
    bench::bareRead("EXPLAIN (ANALYZE, BUFFERS) " + sql, &r.plan);
    for (const auto& line : r.plan)
        if (auto at = line.find("Execution Time:"); at != std::string::npos) r.ms = std::stod(line.substr(at + 15));
    return r;
}

// One list: its table, view, order and page size.
struct ListKind {
    const char* name;
    rt::db::Table& table;
    std::string view, order, filter, words;
    int page;
};

// How a page is read: by the words table (the lists now), by the walk of
// the order (before it), or by the plain condition (the ideal statement).
enum class Way { Words, Walk, Plain };

enum class Page { First, Next, End };
const char* pageName(Page p) { return p == Page::First ? "first page" : p == Page::Next ? "page down" : "End"; }

// The statement a pager sends for a page of the search, and the rows it read.
struct Read {
    std::string sql;
    std::vector<std::string> ids;
};
Read readPage(const ListKind& l, const std::string& typed, Way way, Page which) {
    const bool walk = way != Way::Plain;
    rt::db::Pager p(l.table);
    p.setView(l.view, {"municipio_nome", "municipio_uf"});
    p.setOrder(l.order);
    const std::string condition = search::fullText("idxfti", typed);
    const std::string fixed = l.filter.empty() ? "" : l.filter + " AND ";
    p.setFilter(walk ? l.filter : fixed + condition);
    if (way == Way::Words) p.setWalkedFilter(condition, search::FullTextWalk, l.words, search::fullTextWords(typed));
    if (way == Way::Walk) p.setWalkedFilter(condition, search::FullTextWalk);
    int rc = which == Page::End ? p.last(l.page) : p.first(l.page);
    if (!rc && which == Page::Next) rc = p.next(l.page);
    if (rc) bench::fail(std::string(l.name) + " '" + typed + "': " + rt::db::fileerror());
    Read out{p.lastStatement(), {}};
    for (auto& r : p.rows()) out.ids.push_back(p.text(r, 0));
    return out;
}

void measure(const ListKind& l, const std::string& what, const std::string& typed, bool matches) {
    for (Page which : {Page::First, Page::Next, Page::End}) {
        const std::string title = std::string(l.name) + ", " + what + ", " + pageName(which);
        const Read list = readPage(l, typed, Way::Words, which), walk = readPage(l, typed, Way::Walk, which),
                   ideal = readPage(l, typed, Way::Plain, which);
        if (list.ids != ideal.ids) bench::fail(title + ": the list read other rows than the ideal statement");
        if (walk.ids != ideal.ids) bench::fail(title + ": the order walk read other rows than the ideal statement");
        if (matches == list.ids.empty()) bench::fail(title + ": " + std::to_string(list.ids.size()) + " rows");
        std::printf("%s: %zu rows\n", title.c_str(), list.ids.size());
        for (const auto& [side, sql] : {std::pair{"list", list.sql}, std::pair{"ideal", ideal.sql}}) {
            const Run r = explain(sql);
            std::printf("plan of %s (%s): %s\n", title.c_str(), side, sql.c_str());
            for (const auto& line : r.plan) std::printf("    %s\n", line.c_str());
        }
        std::vector<bench::Side> sides{{"list (words table)", [&] { return explain(list.sql).ms / 1e3; }},
                                       {"ideal statement", [&] { return explain(ideal.sql).ms / 1e3; }},
                                       {"order walk (before)", [&] { return explain(walk.sql).ms / 1e3; }}};
        bench::interleave(sides, 5, 1);
        bench::print(title + " (server time)", sides, 1);
        const double ms = sides[0].result.median * 1e3;
        bench::figure(title + ": server ms", ms, "<= 20", ms <= TargetMs);
    }
}

// Names that begin with one of eight common words (so each word's names sort
// together), half of them with "Ltda", a rare first word in 1 of 20,000, and
// "Nordeste" spread through every order in 1 of 47.
std::string names(const std::string& rows) {
    return "SELECT n, r, to_tsvector('compat.portugues', r) FROM (SELECT n, CASE WHEN n % 20000 = 7 THEN 'Zanzibar ' "
           "ELSE (ARRAY['Silva ', 'Souza ', 'Comercial ', 'Padaria ', 'Mercado ', 'Oliveira ', 'Santos ', "
           "'Pereira '])[1 + n % 8] END || substr(md5(n::text), 1, 8) || CASE WHEN n % 2 = 0 THEN ' Ltda' ELSE '' "
           "END || CASE WHEN n % 47 = 3 THEN ' Nordeste' ELSE '' END AS r FROM generate_series(1, " + rows +
           ") n) s";
}

// The words table's triggers on writes: 10,000 customers inserted (the
// vector trigger and the words one), renamed and deleted, with the words
// triggers and without them, each as the server runs it.
void writeCost() {
    const std::string ids = "id_corrent > 5000000";
    auto ms = [](const std::string& sql) { return explain(sql).ms; };
    const char* names[] = {"without the words table", "with the words table"};
    double at[2][3] = {};
    for (int round = 0; round < 3; ++round)
        for (int with = 0; with < 2; ++with) {
            if (!with) bench::bareExec("ALTER TABLE tov.corrent DISABLE TRIGGER trg_palavras, "
                                       "DISABLE TRIGGER trg_palavras_muda");
            double ins = ms("INSERT INTO tov.corrent (id_corrent, razao, nome, id_municipio, ativo, id_empresa) "
                            "SELECT n, 'Silva ' || md5(n::text) || ' Ltda', 'Loja', 1, 1, 1 "
                            "FROM generate_series(5000001, 5010000) n");
            double upd = ms("UPDATE tov.corrent SET razao = 'Souza ' || id_corrent || ' Comercial' WHERE " + ids);
            double del = ms("DELETE FROM tov.corrent WHERE " + ids);
            if (!with) bench::bareExec("ALTER TABLE tov.corrent ENABLE TRIGGER trg_palavras, "
                                       "ENABLE TRIGGER trg_palavras_muda");
            std::printf("write round %d, %s: insert %.0f ms, rename %.0f ms, delete %.0f ms (10,000 rows)\n", round,
                        names[with], ins, upd, del);
            if (round == 0 || ins < at[with][0]) at[with][0] = ins;
            if (round == 0 || upd < at[with][1]) at[with][1] = upd;
            if (round == 0 || del < at[with][2]) at[with][2] = del;
        }
    const char* what[] = {"insert", "rename", "delete"};
    for (int k = 0; k < 3; ++k)
        std::printf("customers, 10,000 rows %s (server ms, best of 3): %.0f without the words table, %.0f with "
                    "(%.2fx, %.0f us a row more)\n",
                    what[k], at[0][k], at[1][k], at[1][k] / at[0][k], (at[1][k] - at[0][k]) * 1e3 / 10000);
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::serverGiven("bench_fulltext_pages")) return 0;
    const std::string rows = argc > 1 ? std::to_string(std::stol(argv[1])) : "1000000";
    bench::Scratch scratch("fulltext_pages");
    scratch.exec("INSERT INTO dulvan.municipio (id_municipio, nome, estado) SELECT n, 'Cidade ' || n, 'SC' "
                 "FROM generate_series(1, 100) n;"
                 // The vectors as the trigger fills them, written at once.
                 "ALTER TABLE tov.corrent DISABLE TRIGGER USER;"
                 "INSERT INTO tov.corrent (id_corrent, razao, nome, idxfti, id_municipio, ativo, id_empresa) "
                 "SELECT n, r, r, v, 1 + n % 100, 1, 1 FROM (" + names(rows) + ") AS c (n, r, v);"
                 "ALTER TABLE tov.corrent ENABLE TRIGGER USER;"
                 "ALTER TABLE tov.forne DISABLE TRIGGER USER;"
                 "INSERT INTO tov.forne (id_forne, nome, fanta, idxfti, id_municipio, id_empresa) "
                 "SELECT n, r, 'Loja ' || n, v, 1 + n % 100, 1 FROM (" + names(rows) + ") AS f (n, r, v);"
                 "ALTER TABLE tov.forne ENABLE TRIGGER USER");
    // The words tables built as the schema builds them (the rows above came
    // in with the triggers off).
    scratch.exec("SELECT dulvan.palavras_criar('tov.corrent', 'tov.corrent_palavras', 'id_corrent', "
                 "ARRAY['upper(compat.to_ascii(razao::text)) COLLATE \"C\"', 'id_corrent'], ARRAY['razao', 'id_corrent']);"
                 "SELECT dulvan.palavras_criar('tov.forne', 'tov.forne_palavras', 'id_forne', "
                 "ARRAY['upper(compat.to_ascii(nome::text)) COLLATE \"C\"', 'id_forne'], ARRAY['nome', 'id_forne'])");
    // As autovacuum leaves a settled table: statistics and the visibility map.
    scratch.exec("VACUUM ANALYZE");
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    diret.rec.forne = "tov.forne";
    if (corrent.open() || forne.open()) bench::fail("cannot open the tables: " + rt::db::fileerror());

    const std::vector<ListKind> lists{
        {"customers", corrent,
         "SELECT c.*, m.nome AS municipio_nome, m.estado AS municipio_uf FROM tov.corrent c"
         " LEFT JOIN dulvan.municipio m ON m.id_municipio = c.id_municipio",
         search::foldedOrder("razao") + ", id_corrent", "ativo=1", "tov.corrent_palavras", 30},
        {"suppliers", forne,
         "SELECT f.*, m.nome AS municipio_nome, m.estado AS municipio_uf FROM tov.forne f"
         " LEFT JOIN dulvan.municipio m ON m.id_municipio = f.id_municipio",
         search::foldedOrder("nome") + ", id_forne", "", "tov.forne_palavras", 12},
    };
    for (const auto& l : lists) {
        measure(l, "a common word whose names sort together", "silva", true);
        measure(l, "two common words", "silva ltda", true);
        measure(l, "a word spread through the order", "nordeste", true);
        measure(l, "a rare word", "zanzibar", true);
        measure(l, "no row's word", "xyzzy", false);
    }
    corrent.close();
    forne.close();
    writeCost();
    return 0;
}
