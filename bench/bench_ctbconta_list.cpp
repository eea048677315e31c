// The chart-of-accounts list over 100,000 accounts, 20,000 of them the
// company's: each tab's first page, a page down, the end and a locator jump
// (the full-text search: first page and page down), read through the list's
// row source beside the plain SELECT with the same condition, order and limit
// over the same connection (see listread.h); the plans are printed.
//   build/bin/bench_ctbconta_list      (server: bench/run-all or scripts/devdb)
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/listread.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/calbet.h"
#include "data/tables/passthrough.h"
#include "registers/accounting/ctbconta_lista.h"
#include "registers/common/frame.h"
#include "registers/common/search.h"

using rt::ui::Direction;
namespace search = registers::search;

namespace {

constexpr int Page = 12;

// Five companies, accounts with common words in their names.
const char* Accounts =
    "INSERT INTO calbet.ctbconta (id_empresa, codigo, mascara, nome, ana_sin, nivel, ativa)"
    " SELECT 1 + i % 5, i, (i % 9 + 1) || '.' || (i % 7 + 1) || '.' || lpad((i % 97)::text, 2, '0') || '.' ||"
    " lpad((i / 5 % 1000)::text, 3, '0'),"
    " (ARRAY['Caixa ', 'Banco ', 'Fornecedores ', 'Clientes ', 'Despesas ', 'Receitas ', 'Impostos ',"
    " 'Salários '])[1 + i % 8] || substr(md5(i::text), 1, 8), CASE WHEN i % 4 = 0 THEN 'S' ELSE 'A' END,"
    " 1 + i % 4, CASE WHEN i % 10 = 0 THEN 0 ELSE 1 END FROM generate_series(1, 100000) i";

struct Tab {
    std::string name, order, condition;
    // The order's leading item over a column or a literal (the account's id follows).
    std::function<std::string(const std::string&)> item;
    std::string column;
    int sortField;
    bool fullText = false;
    std::string seekTo;   // a locator's value (none: no end or locator read)
};

struct AccountList {
    registers::detail::PageSource src{ctbconta};
    std::vector<rt::ui::Row> rows;
    explicit AccountList(const Tab& t, const std::string& base) {
        src.setOrder({}, t.order, t.sortField);
        if (t.fullText) src.setFilter(base, t.condition, search::FullTextWalk);
        else src.setFilter(t.condition.empty() ? base : base + " AND (" + t.condition + ")");
    }
    std::string sent() { return src.pager().lastStatement(); }
    std::vector<std::string> ids() {
        std::vector<std::string> v;
        for (const auto& r : rows) v.push_back(src.text(r.position, 0));
        return v;
    }
};

std::string plain(const Tab& t, const std::string& base, const std::string& edge = {}, bool backward = false) {
    const std::string dir = backward ? " DESC" : "";
    return "SELECT * FROM calbet.ctbconta WHERE " + base + (t.condition.empty() ? "" : " AND (" + t.condition + ")") +
           edge + " ORDER BY " + t.item(t.column) + dir + ", id_ctbconta" + dir + " LIMIT " + std::to_string(Page + 1);
}

}  // namespace

int main() {
    if (!bench::serverGiven("bench_ctbconta_list")) return 0;
    bench::Scratch scratch("ctbconta_list");
    scratch.exec(Accounts);
    scratch.exec("VACUUM ANALYZE");
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    if (ctbconta.open()) bench::fail("cannot open calbet.ctbconta: " + rt::db::fileerror());
    bench::Psql psql(scratch.db());

    const int codigo = registers::fieldIndexOf(ctbconta, &ctbconta.rec.codigo);
    const int mascara = registers::fieldIndexOf(ctbconta, &ctbconta.rec.mascara);
    const int nome = registers::fieldIndexOf(ctbconta, &ctbconta.rec.nome);
    const std::string base = "(id_empresa = 1) AND (ativa = 1)";
    std::string shown;
    const std::string words = accounting::nameCondition("banco", true, 15, shown);
    const std::string prefix = accounting::nameCondition("banco", false, 15, shown);
    auto same = [](const std::string& c) { return c; };
    auto lower = [](const std::string& c) { return "lower(" + c + ")"; };
    auto folded = [](const std::string& c) { return search::folded(c); };
    const std::string byName = search::foldedOrder("nome");
    std::vector<Tab> tabs{
        {"Código", "codigo", "", same, "codigo", codigo, false, "10000"},
        {"Mascara", "lower(mascara)", "", lower, "mascara", mascara, false, "5.3"},
        {"Nome, full text", byName, words, folded, "nome", nome, true, ""},
        {"Nome, prefix", byName, prefix, folded, "nome", nome, false, "BANCO 8"},
    };
    const int id = registers::fieldIndexOf(ctbconta, &ctbconta.rec.id_ctbconta);
    for (auto& t : tabs) {
        AccountList l(t, base);
        auto first = [&] { l.rows = l.src.fetch({}, Direction::Forward, Page + 1, true); };
        first();
        if (l.rows.empty()) bench::fail(t.name + ": the list read nothing: " + l.sent());
        std::printf("plan of %s:\n", t.name.c_str());
        if (QUERYSQL("EXPLAIN " + l.sent(), &sql) == "1")
            do std::printf("    %s\n", std::string(sql.rec.c1.clipped()).c_str());
            while (sql.next() == 0);
        auto figure = [&](const std::string& read, std::function<void()> f, const std::string& bare) {
            bench::compare({"account list " + t.name + ": " + read, std::move(f), [&] { return l.ids(); }, bare,
                            [&] { return l.sent(); }},
                           psql, 1.2, 300, 30);
        };
        figure("first page", first, plain(t, base));
        l.rows = l.src.fetch({}, Direction::Forward, Page, true);
        const std::string at = l.rows.back().position;
        const std::string edge = " AND (" + t.item(t.column) + ", id_ctbconta) > (" +
                                 t.item(search::literal(l.src.text(at, t.sortField))) + ", " + l.src.text(at, id) +
                                 ")";
        figure("page down", [&] { l.rows = l.src.fetch(at, Direction::Forward, Page + 1, false); },
               plain(t, base, edge));
        if (t.seekTo.empty()) continue;
        figure("end", [&] { l.rows = l.src.fetch({}, Direction::Backward, Page + 1, true); },
               plain(t, base, "", true));
        const std::string seek = l.src.seekPosition(t.sortField, t.seekTo);
        figure("locator jump", [&] { l.rows = l.src.fetch(seek, Direction::Forward, Page + 1, true); },
               plain(t, base, " AND " + t.item(t.column) + " >= " + t.item(search::literal(t.seekTo))));
    }
    ctbconta.close();
    return 0;
}
