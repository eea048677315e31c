// The chart-of-accounts list over 100,000 accounts, 20,000 of them the
// company's: each tab's first page and a page down, read through the list's
// row source beside the plain SELECT with the same condition, order and limit
// over the same connection (see listread.h); the plans are printed.
//   build/bin/bench_ctbconta_list      (server: bench/run-all or scripts/devdb)
#include <cstdio>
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

// Rows in one page; the timed reads and the plain SELECT both ask for one row more, 13.
constexpr int Page = 12;

// Five companies, accounts with common words in their names.
const char* Accounts =
    "INSERT INTO calbet.ctbconta (id_empresa, codigo, mascara, nome, ana_sin, nivel, ativa)"
    " SELECT 1 + i % 5, i, (i % 9 + 1) || '.' || (i % 7 + 1) || '.' || lpad((i % 97)::text, 2, '0') || '.' ||"
    " lpad((i / 5 % 1000)::text, 3, '0'),"
    " (ARRAY['Caixa ', 'Banco ', 'Fornecedores ', 'Clientes ', 'Despesas ', 'Receitas ', 'Impostos ',"
    " 'Salários '])[1 + i % 8] || substr(md5(i::text), 1, 8), CASE WHEN i % 4 = 0 THEN 'S' ELSE 'A' END,"
    " 1 + i % 4, CASE WHEN i % 10 = 0 THEN 0 ELSE 1 END FROM generate_series(1, 100000) i";

// One tab of the list. The order comes from key or, where key is empty, from the expression in
// order; plainOrder spells out the same order, tie-breakers included, for the plain SELECT.
struct Tab {
    std::string name, key, order, plainOrder, condition;
    int sortField;
    bool fullText = false;
};

// Rows are kept only as positions, which src turns back into field texts, so ids() must read them
// through the same src that fetched them.
struct AccountList {
    registers::detail::PageSource src{ctbconta};
    std::vector<rt::ui::Row> rows;
    explicit AccountList(const Tab& t, const std::string& base) {
        src.setOrder(t.key, t.order, t.sortField);
        // A full-text condition is handed over apart from the base filter, with its walk; other
        // conditions are joined to the base in parentheses, so that an OR inside one cannot escape
        // the company filter.
        if (t.fullText) src.setFilter(base, t.condition, search::FullTextWalk);
        else src.setFilter(t.condition.empty() ? base : base + " AND (" + t.condition + ")");
    }
    // Reflects the latest fetch, so a fetch has to come first.
    std::string sent() { return src.pager().lastStatement(); }
    std::vector<std::string> ids() {
        std::vector<std::string> v;
        for (const auto& r : rows) v.push_back(src.text(r.position, 0));
        return v;
    }
};

// edge, when given, must begin with " AND ", as it is appended straight after the conditions.
std::string plain(const Tab& t, const std::string& base, const std::string& edge = {}) {
    return "SELECT * FROM calbet.ctbconta WHERE " + base + (t.condition.empty() ? "" : " AND (" + t.condition + ")") +
           edge + " ORDER BY " + t.plainOrder + " LIMIT " + std::to_string(Page + 1);
}

}  // namespace

int main() {
    if (!bench::serverGiven("bench_ctbconta_list")) return 0;
    bench::Scratch scratch("ctbconta_list");
    scratch.exec(Accounts);
    // Gives the planner statistics on the rows just loaded before any plan is read.
    scratch.exec("VACUUM ANALYZE");
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    if (ctbconta.open()) bench::fail("cannot open calbet.ctbconta: " + rt::db::fileerror());
    bench::Psql psql(scratch.db());

    const int codigo = registers::fieldIndexOf(ctbconta, &ctbconta.rec.codigo);
    const int mascara = registers::fieldIndexOf(ctbconta, &ctbconta.rec.mascara);
    const int nome = registers::fieldIndexOf(ctbconta, &ctbconta.rec.nome);
    // Accounts puts i in company 1 when 5 divides it and makes it inactive when 10 does, which
    // leaves i = 5, 15, 25 and so on: 10,000 of the company's 20,000.
    const std::string base = "(id_empresa = 1) AND (ativa = 1)";
    std::string shown;
    const std::string words = accounting::nameCondition("banco", true, 15, shown);
    const std::string prefix = accounting::nameCondition("banco", false, 15, shown);
    std::vector<Tab> tabs{
        {"Código", "KEYCODIGO", "", "codigo, id_empresa", "", codigo},
        {"Mascara", "KEYMASCARA", "", "lower(mascara), lower(nome), codigo", "", mascara},
        {"Nome, full text", "", search::foldedOrder("nome"), search::folded("nome") + ", id_ctbconta", words, nome,
         true},
        {"Nome, prefix", "", search::foldedOrder("nome"), search::folded("nome") + ", id_ctbconta", prefix, nome},
    };
    for (auto& t : tabs) {
        AccountList l(t, base);
        auto first = [&] { l.rows = l.src.fetch({}, Direction::Forward, Page + 1, true); };
        // Run once untimed, so that sent() has a statement to explain and an empty list stops the
        // benchmark.
        first();
        if (l.rows.empty()) bench::fail(t.name + ": the list read nothing: " + l.sent());
        std::printf("plan of %s:\n", t.name.c_str());
        if (QUERYSQL("EXPLAIN " + l.sent(), &sql) == "1")
            do std::printf("    %s\n", std::string(sql.rec.c1.clipped()).c_str());
            while (sql.next() == 0);
        bench::compare({"account list " + t.name + ": first page", first, [&] { return l.ids(); }, plain(t, base),
                        [&] { return l.sent(); }},
                       psql, 1.2, 300, 30);
        // The edge below knows only the code and name orders; this tab sorts by three expressions
        // and would get the name's edge.
        if (t.sortField == mascara) continue;
        // Exactly one page this time, so that the last row is the page's own and not the extra
        // one.
        l.rows = l.src.fetch({}, Direction::Forward, Page, true);
        // A copy, because the timed fetch below replaces l.rows.
        const std::string at = l.rows.back().position;
        const int id = registers::fieldIndexOf(ctbconta, &ctbconta.rec.id_ctbconta);
        const std::string edgeId = l.src.text(at, id), value = l.src.text(at, t.sortField);
        // Row comparison starts strictly after the last row shown. By code the twelfth account is
        // 115, so the edge is (codigo, id_empresa) > (115, 1) and the next 13 rows are 125 to 245.
        // By name, the value is folded like the column and the id separates equal names.
        std::string edge = t.sortField == codigo
                               ? " AND (codigo, id_empresa) > (" + value + ", 1)"
                               : " AND (" + search::folded("nome") + ", id_ctbconta) > (" +
                                     search::folded(search::literal(value)) + ", " + edgeId + ")";
        bench::compare({"account list " + t.name + ": page down",
                        [&] { l.rows = l.src.fetch(at, Direction::Forward, Page + 1, false); },
                        [&] { return l.ids(); }, plain(t, base, edge), [&] { return l.sent(); }},
                       psql, 1.2, 300, 30);
    }
    ctbconta.close();
    return 0;
}
