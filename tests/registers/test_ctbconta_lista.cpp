// The chart-of-accounts list: one company's accounts, its tabs and searches
// (full text and prefix), the situation, select mode and the insert loop.
#include <algorithm>

#include "registers/accounting/ctbconta_lista.h"
#include "registers/common/picker.h"
#include "runtime/ini/ini.h"
#include "tests/registers/accounting.h"

using rt::ui::headless::Driver;
using registers::RequestCompleted;

namespace {

// Runs the real list window without a screen: each test starts BrowseCtbConta through the driver,
// finds the window by a title that carries the company's name, and compares what it shows with the
// seeded accounts or with a query on the same tables.
class Lista : public ctbtest::Fixture {
protected:
    // The company text is captured by value, so the lambda keeps its own copy. `chosen` is
    // captured as a pointer: the caller's variable must stay alive until the list closes, and null
    // means the caller doesn't need the id.
    static void startList(Driver& d, std::string company, rt::Long request, rt::Long* response,
                          rt::Long* chosen = nullptr) {
        regtest::startWith(
            d, [company] { BrowseCtbConta(company); }, request, [] { ctbconta.clear(); },
            [chosen] {
                if (chosen) *chosen = ctbconta.rec.id_ctbconta;
            },
            response);
    }
    // Ids of the accounts a search condition finds in company 1.
    static std::string found(const std::string& condition) {
        // string_agg gives NULL when no row matches, and COALESCE turns it into the empty string
        // the cases use for "finds nothing". The condition is joined with AND and without
        // parentheses, so it must bind as one term to stay inside company 1.
        return one("SELECT COALESCE(string_agg(id_ctbconta::text, ',' ORDER BY id_ctbconta), '') FROM calbet.ctbconta"
                   " WHERE id_empresa=1 AND " + condition);
    }
};

// Full text matches whole words: "caixa  bancos" finds account 3, while "caixa  banco" finds none.
// Operators typed by the user lose their meaning: "caixa|geral" finds only 4, where an OR would
// also bring 3. A prefix search appends % unless the text already holds one, so "banco ita"
// becomes "banco ita%" but "%geral" stays as it is. Empty text stays empty and finds nothing.
TEST_F(Lista, TheNameSearchesFindWordsOrPrefixesWhateverTheText) {
    struct Case {
        const char* typed;
        bool fullText;
        const char* shown;
        const char* ids;
    } cases[] = {
        {"caixa  banco", true, "caixa  banco", ""},
        {"caixa  bancos", true, "caixa  bancos", "3"},
        {"(caixa)", true, "(caixa)", "3,4"},
        {" & &  ", true, " & &", ""},
        {"&&", true, "&&", ""},
        {"caixa|geral", true, "caixa|geral", "4"},
        {"caixa!:*<>", true, "caixa!:*<>", "3,4"},
        {"o'brien\\", true, "o'brien\\", ""},
        {"banco ita", false, "banco ita%", "5"},
        {"BANCO ITÁ", false, "BANCO ITÁ%", "5"},
        {"%geral", false, "%geral", "4"},
        {"x'%\\", false, "x'%\\", ""},
        {"", false, "", ""},
    };
    for (auto& c : cases) {
        std::string shown;
        // The call returns the SQL condition and writes to `shown` the text the field displays
        // afterwards, which drops trailing blanks but keeps leading ones: " & &  " becomes " & &".
        std::string cond = accounting::nameCondition(c.typed, c.fullText, 15, shown);
        EXPECT_EQ(shown, c.shown) << c.typed;
        // The condition is run instead of being compared as text, so quotes and trailing
        // backslashes must yield SQL that PostgreSQL accepts. A failure prints the condition
        // itself.
        EXPECT_EQ(found(cond), c.ids) << c.typed << " -> " << cond;
    }
}

TEST_F(Lista, NamesAreIndentedByLevelAndKind) {
    EXPECT_EQ(accounting::indentedName("ATIVO", "S", 1), "ATIVO");
    // Level and kind both count: a synthetic account of level 3 gets 4 blanks, an analytic one of
    // level 4 gets 9.
    EXPECT_EQ(accounting::indentedName("CAIXA", "S", 3), "    CAIXA");
    EXPECT_EQ(accounting::indentedName("Caixa", "A", 4), "         Caixa");
    // A deep level with a 40 character name still has to come back exactly 60 characters long.
    EXPECT_EQ(accounting::indentedName(std::string(40, 'x'), "A", 10).size(), 60u);
}

TEST_F(Lista, OneCompanysAccountsBySituationWithSyntheticOnesInBold) {
    Driver d;
    rt::Long response = 0, chosen = 0;
    startList(d, "1", registers::SelectRecord, &response, &chosen);
    auto w = d.window("Contas Contábeis - Editora Um");
    w.tab("Código");
    // The list opens on the active accounts, so 000006 is missing here. Codes are padded to six
    // digits, which the expected strings have to follow.
    EXPECT_EQ(regtest::columnOf(w, "list", 0),
              (std::vector<std::string>{"000001", "000002", "000003", "000004", "000005", "000008", "000009",
                                        "100001"}));
    auto styles = w.rowStyles("list");
    // Row 0 is code 000001, a synthetic account; row 3 is code 000004, an analytic one. The row
    // numbers depend on the code order checked just above.
    EXPECT_TRUE(styles[0].bold);
    EXPECT_FALSE(styles[3].bold);
    EXPECT_EQ(w.rows("list")[3][2], "         Caixa Geral");
    w.choose("Situação:", " Todos");
    // The eight active accounts plus the one inactive account.
    EXPECT_EQ(w.rows("list").size(), 9u);
    w.choose("Situação:", " Inativo");
    EXPECT_EQ(regtest::columnOf(w, "list", 0), (std::vector<std::string>{"000006"}));
    // The situation goes back to active before the choice, because the value in force at the end
    // is the one expected in the ini file below.
    w.choose("Situação:", " Ativo");
    w.enter("Código:", "5");
    w.press("&Selecionar");
    EXPECT_EQ(response, RequestCompleted);
    // What comes back is the account's id, not its code. They happen to be equal here, but the
    // account with code 100001 has id 9.
    EXPECT_EQ(chosen, 5);
    // The settings are kept.
    EXPECT_EQ(rt::ini::get("ctb02.ini", "Contas Contábeis", "Seleção"), "1");
    EXPECT_EQ(rt::ini::get("ctb02.ini", "Contas Contábeis", "Situacao"), "1");
}

TEST_F(Lista, AFullTextSearchRunsOnceAfterTheListsPause) {
    Driver d;
    rt::Long response = 0;
    startList(d, "1", 0, &response);
    auto w = d.window("Contas Contábeis - Editora Um");
    w.tab("Nome");
    EXPECT_TRUE(w.rows("list").empty());              // no text, no rows
    w.type("Nome:", "ban");
    // This tick lets the list notice "ban", so the text typed next has to restart the pause.
    w.tick();
    w.type("Nome:", "banco");
    // Five ticks after "banco" the list must still be empty, and the sixth fills it. Had the pause
    // been counted from "ban", the fifth tick here would already have been the sixth and rows
    // would show.
    for (int i = 0; i < 5; ++i) w.tick();             // seen, then 400 ms quiet
    EXPECT_TRUE(w.rows("list").empty());
    w.tick();
    // "CAIXA E BANCOS" is not found, since full text looks for the word "banco" and not for names
    // containing it.
    EXPECT_EQ(regtest::columnOf(w, "list", 0), (std::vector<std::string>{"000005"}));
    EXPECT_EQ(w.focused(), "Nome:");
    // Without full text the accepted text is a prefix.
    w.press("FTS");
    w.enter("Nome:", "cai");
    EXPECT_EQ(w.shows("Nome:"), "cai%");
    EXPECT_EQ(regtest::columnOf(w, "list", 0), (std::vector<std::string>{"000003", "000004"}));
    w.press("&Fechar");
    // The filter is stored as the field shows it, with the % added. It is read after the window
    // closes, as are the other settings in these tests.
    EXPECT_EQ(rt::ini::get("ctb02.ini", "Contas Contábeis", "filtro_nome"), "cai%");
    EXPECT_EQ(rt::ini::get("ctb02.ini", "Contas Contábeis", "FTS"), "0");
}

TEST_F(Lista, NewAccountsAreShownByNameWhenTheFormCloses) {
    Driver d;
    rt::Long response = 0;
    startList(d, "1", 0, &response);
    auto w = d.window("Contas Contábeis - Editora Um");
    w.tab("Nome");
    w.press("&Novo");
    auto f = d.window("Nova");
    // The form stays open after each &Ok, so both accounts go through the same window `f` and only
    // &Cancela ends the loop.
    for (const char* name : {"Banco Alfa", "Banco Beta"}) {
        w = d.window("Contas Contábeis - Editora Um");
        f.type("Mascara:", std::string("1.1.01.") + (name[6] == 'A' ? "010" : "011"));
        f.enter("Apelido:", "");
        f.enter("Nome:", name);
        f.enter("Analitica/Sintetica:", "A");
        f.press("&Ok");
        // Stops at the first refused insert, since a pending message would make the next steps
        // fail for an unrelated reason. The message text is read only on failure.
        ASSERT_FALSE(d.hasMessage()) << d.message().text;
    }
    f.press("&Cancela");
    // On closing the form, the list takes the last name added as its search text and stands on
    // that account.
    EXPECT_EQ(w.shows("Nome:"), "Banco Beta");
    // highlighted() is negative when no row is marked, and the cast to size_t below would turn
    // that into a huge index.
    ASSERT_GE(w.highlighted("list"), 0);
    EXPECT_EQ(w.rows("list")[static_cast<std::size_t>(w.highlighted("list"))][1], "1.1.01.011");
    w.press("&Fechar");
}

TEST_F(Lista, ADeletedAccountLeavesTheListWithItsAuditRow) {
    Driver d;
    rt::Long response = 0;
    startList(d, "1", 0, &response);
    auto w = d.window("Contas Contábeis - Editora Um");
    w.tab("Código");
    w.enter("Código:", "100001");
    w.press("E&xcluir");
    ASSERT_TRUE(d.hasMessage());
    d.answer(rt::ui::Ok);                             // warning 32
    EXPECT_EQ(count("calbet.ctbconta WHERE id_ctbconta=9"), 0);
    // The log row carries company 5, the current one, although the deleted account belongs to
    // company 1. The query has no WHERE, so it counts on the log holding just this deletion.
    EXPECT_EQ(one("SELECT operacao||'|'||tabela||'|'||id||'|'||descricao||'|'||id_empresa FROM dulvan.log"),
              "EXC|ctbconta|9|TP Conta: 0|5");
    // The rows are read again after the deletion: the open list must drop the account by itself,
    // without a new search.
    auto codes = regtest::columnOf(w, "list", 0);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "100001"), 0);
    w.press("&Fechar");
}

TEST_F(Lista, ThePickerByNameShowsTheChartOfTheCompanyItIsGiven) {
    // The accounting company (1) is not the current one (5); company 2 keeps its own chart.
    Driver d;
    bool picked = false;
    rt::Long code = 0;
    d.start([&] {
        picked = registers::pickWith<void(std::string)>("BrowseCtbConta", std::to_string(glo::id_empctb));
        // The code is copied inside the same lambda, right after the pick returns, while the
        // shared ctbconta record still holds the chosen account.
        code = ctbconta.rec.codigo;
    });
    // The title names company 1, which shows that the picker used its argument and not the current
    // company.
    auto w = d.window("Contas Contábeis - Editora Um");
    w.tab("Mascara");
    w.enter("Mascara:", "1.1.01.002");
    w.press("&Selecionar");
    EXPECT_TRUE(picked);
    EXPECT_EQ(code, 5);
}

TEST_F(Lista, AnotherCompanysChartAndNoDeleteInSelectMode) {
    Driver d2;
    startList(d2, "2", registers::SelectRecord, nullptr);
    auto w2 = d2.window("Contas Contábeis - Editora Dois");
    w2.tab("Código");
    // Code 000003 exists in company 1 too, so a code identifies an account only together with its
    // company.
    EXPECT_EQ(regtest::columnOf(w2, "list", 0), (std::vector<std::string>{"000003", "000020"}));
    w2.key("list", rt::ui::Key::Delete);              // select mode: nothing
    EXPECT_FALSE(d2.hasMessage());
    EXPECT_FALSE(w2.enabled("E&xcluir"));
    w2.press("&Fechar");
}

}  // namespace

namespace {

// Typing in the list on the "Nome" tab seeks a name prefix among the rows
// the name text found; the name text stays what the user typed there.
TEST_F(Lista, APrefixTypedInTheNameTabsListSeeksANameAndKeepsTheNameText) {
    Driver d;
    rt::Long response = 0;
    startList(d, "1", 0, &response);
    auto w = d.window("Contas Contábeis - Editora Um");
    w.tab("Nome");
    // Full text is on when the window opens; this press turns it off, so that "%" below works as a
    // prefix pattern matching every name.
    w.press("FTS");
    w.enter("Nome:", "%");   // every name
    // Eight rows, because the inactive account stays out even when every name matches.
    ASSERT_EQ(w.rows("list").size(), 8u);
    // Gives the mask of the highlighted row, or an empty string when none is highlighted, so a
    // failed seek shows up as a mismatch and not as a bad index.
    auto mask = [&w] {
        int h = w.highlighted("list");
        return h < 0 ? std::string() : w.rows("list")[static_cast<std::size_t>(h)][1];
    };
    w.focus("list");
    w.typeHere("co");
    EXPECT_EQ(mask(), "9.9.99.999");   // Conta Especial
    // Backspace shortens the sought prefix from "co" to "c" and seeks again from the first name,
    // moving the highlight back up.
    w.key(rt::ui::Key::Backspace);
    EXPECT_EQ(mask(), "1.1.01");       // CAIXA E BANCOS, the first name from C
    // The letters add to the "c" that is left, giving "caixa g", which passes over "CAIXA E
    // BANCOS".
    w.typeHere("aixa g");
    EXPECT_EQ(mask(), "1.1.01.001");   // Caixa Geral, accents and case aside
    EXPECT_EQ(w.shows("Nome:"), "%");
    EXPECT_EQ(w.rows("list").size(), 8u);
    w.press("&Fechar");
}

}  // namespace

namespace {

// Codes and masks may be NULL, and masks repeat: the "Código" and "Mascara"
// tabs page down from the top and up from the end showing each account once,
// in the tab's order (NULLs last, ties by id), and no other company's.
TEST_F(Lista, TheCodeAndMaskTabsPageOverNullAndRepeatedValues) {
    // Ids 21 to 46 add 26 active accounts to the 8 of company 1. Codes are 300 minus the id, so
    // their order runs against the ids, and multiples of 3 have none. Masks repeat as 2.0, 2.1 and
    // 2.2, and multiples of 4 have none. The six rows of company 2 have neither, so they would
    // turn up among the NULLs if the company filter failed.
    db_->exec("INSERT INTO calbet.ctbconta (id_ctbconta, id_empresa, codigo, mascara, nome, ana_sin, nivel, ativa)"
              " SELECT i, 1, CASE WHEN i % 3 = 0 THEN NULL ELSE 300 - i END,"
              " CASE WHEN i % 4 = 0 THEN NULL ELSE '2.' || i % 3 END, 'Conta N' || i, 'A', 4, 1"
              " FROM generate_series(21, 46) i;"
              "INSERT INTO calbet.ctbconta (id_ctbconta, id_empresa, codigo, mascara, nome, ana_sin, nivel, ativa)"
              " SELECT i, 2, NULL, NULL, 'Outra N' || i, 'A', 4, 1 FROM generate_series(47, 52) i");
    Driver d;
    rt::Long response = 0;
    startList(d, "1", 0, &response);
    auto w = d.window("Contas Contábeis - Editora Um");
    // `last` is the highest id among the NULLs: 45 is the last multiple of 3 up to 46, and 44 the
    // last multiple of 4.
    for (auto [tab, order, last] : {std::tuple{"Código", "codigo, id_ctbconta", "Conta N45"},
                                    std::tuple{"Mascara", "lower(mascara), id_ctbconta", "Conta N44"}}) {
        std::vector<std::string> expected;
        // Each position is a separate query, which works only because the id in the ORDER BY
        // leaves no ties: otherwise OFFSET could repeat or miss a row between queries. 34 is 8
        // plus 26.
        for (int k = 0; k < 34; ++k)
            expected.push_back(one("SELECT trim(nome) FROM calbet.ctbconta WHERE id_empresa = 1 AND ativa = 1 ORDER BY " +
                                   std::string(order) + " OFFSET " + std::to_string(k) + " LIMIT 1"));
        ASSERT_EQ(expected.back(), last) << tab;   // NULLs last, ties by id
        w.tab(tab);
        // Removes the level indentation, so that a cell can be compared with the trimmed name from
        // the database.
        auto name = [](const std::string& cell) {
            const auto b = cell.find_first_not_of(' ');
            return b == std::string::npos ? std::string() : std::string(rt::clip(cell.substr(b)));
        };
        // Each page shown is a run of the expected order; together they show every account.
        std::vector<bool> shown(expected.size());
        // Finds the page's first row by name in the expected order, which works because names
        // don't repeat, then checks that the other rows follow it without a gap and marks them as
        // shown. Returns where the page starts; the early returns of 0 come after a failure has
        // been recorded.
        auto page = [&] {
            auto rows = w.rows("list");
            EXPECT_FALSE(rows.empty()) << tab;
            if (rows.empty()) return std::size_t{0};
            const auto at = std::find(expected.begin(), expected.end(), name(rows[0][2]));
            EXPECT_NE(at, expected.end()) << tab << ": " << rows[0][2];
            if (at == expected.end()) return std::size_t{0};
            const auto from = static_cast<std::size_t>(at - expected.begin());
            for (std::size_t i = 0; i < rows.size(); ++i) {
                EXPECT_LT(from + i, expected.size()) << tab;
                // EXPECT_LT does not stop the test, so this break prevents reading past the end.
                if (from + i >= expected.size()) break;
                EXPECT_EQ(name(rows[i][2]), expected[from + i]) << tab << " row " << from + i;
                shown[from + i] = true;
            }
            return from;
        };
        w.scroll("list", rt::ui::Key::Home);
        EXPECT_EQ(page(), 0u) << tab;
        // Home and five PgDn make six pages, which must cover all 34 accounts; a row skipped
        // between two pages leaves its flag false.
        for (int i = 0; i < 5; ++i) {
            w.scroll("list", rt::ui::Key::PgDn);
            page();
        }
        EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](bool s) { return s; })) << tab << " paging down";
        // The flags are cleared so that the upward pass has to show every account by itself.
        std::fill(shown.begin(), shown.end(), false);
        w.scroll("list", rt::ui::Key::End);
        page();
        EXPECT_TRUE(shown.back()) << tab;
        // Starts at a position no page can return, so the final check for 0 depends on the paging
        // up.
        std::size_t top = expected.size();
        for (int i = 0; i < 5; ++i) {
            w.scroll("list", rt::ui::Key::PgUp);
            top = page();
        }
        EXPECT_EQ(top, 0u) << tab;
        EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](bool s) { return s; })) << tab << " paging up";
    }
    w.press("&Fechar");
}

}  // namespace
