// The supplier list through the headless driver: its tabs on the shared
// party search (full text, prefix, CNPJ/CPF, trade name, municipality), the
// per-company switch, the settings in vrktov.ini, select mode, "&Novo"
// under the switch and "&Produtos" with the corxpro buffer kept.
#include <cstdio>
#include <string>
#include <vector>

#include "registers/suppliers/fornecedores_lista.h"
#include "runtime/ini/ini.h"
#include "tests/registers/suppliers.h"

using rt::ui::headless::Driver;
using rt::ui::headless::Screen;
using V = std::vector<std::string>;

namespace {

// The path is relative, so the settings land in the working directory of the test run and outlive
// a test unless they are removed.
constexpr const char* Ini = "vrktov.ini";

// Runs the supplier list as a procedure of the headless driver. Each test opens it with `start`,
// works its window by captions, and compares the ids in column 0 with the rows it expects.
class Fornecedores : public suppliertest::Fixture {
protected:
    void SetUp() override {
        suppliertest::Fixture::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it has to be checked
        // again here before going on.
        if (IsSkipped()) return;
        if (!db_) return;
        // Filters saved by an earlier test would come back when the list opens and change its
        // first rows. The result is ignored because the file may not exist yet.
        std::remove(Ini);
    }
    // The pointers are optional and are written only once the list has returned, so what they
    // point to must live until the window is closed.
    static void start(Driver& d, rt::Long request = 0, rt::Long* response = nullptr, rt::Long* chosen = nullptr,
                      std::string* corxproAfter = nullptr) {
        // Captured by copy: the list is still open when `start` returns, and the lines after the
        // call run later, when the parameters are gone.
        d.start(
            [=] {
                forne.open();
                forne.clear();
                corxpro.clear();
                // Marker values in the shared buffer. If the list leaves them alone or puts them
                // back, `corxproAfter` reads "HELD/42".
                corxpro.rec.cod_prod_forne = "HELD";
                corxpro.rec.id_erp_forne = 42;
                GlobalRequest = request;
                BROWSEFORNECEDORES();
                if (response) *response = GlobalResponse;
                // The list leaves the chosen supplier in the record buffer, which is read here
                // before the table is closed.
                if (chosen) *chosen = forne.rec.id;
                if (corxproAfter)
                    *corxproAfter = std::string(corxpro.rec.cod_prod_forne.clipped()) + "/" +
                                    std::to_string(corxpro.rec.id_erp_forne);
                forne.close();
            },
            "BROWSEFORNECEDORES");
    }
    static V ids(Screen& w) { return regtest::columnOf(w, "list", 0); }
    // Typing only starts the wait. Ticking twice the quiet period makes sure that the search has
    // run before the rows are read.
    static void searchTyped(Screen& w, const std::string& text) {
        w.type("Nome:", text);
        for (int i = 0; i < 2 * registers::SearchQuietTicks; ++i) w.tick();
    }
};

TEST_F(Fornecedores, NameTabSearchesEveryWordByFullTextAndNoTextChangesTheSql) {
    Driver d;
    start(d);
    auto w = d.window("Fornecedores");
    EXPECT_EQ(ids(w), (V{"000001", "000002", "000003", "000004", "000005", "000006"}));   // "Id": all
    w.tab("Nome / Razão Social");
    EXPECT_TRUE(w.checked("FTS"));
    EXPECT_EQ(ids(w), V{});                        // no text: nothing
    struct Case {
        std::string typed;
        V rows;
    } cases[] = {
        {"jose sao", {"000001"}},                  // every word, accents and case ignored
        {"caixa  & papel&", {"000002"}},
        {"  &&papel caixa", {"000002"}},
        {"o'neil", {"000003"}},
        {"acao", {"000004"}},
        {"a!b", {}},
        {"(x", {}},
        {"\\", {}},
        {" & ' ", {}},                             // separators only
        {"barra\\invertida", {"000006"}},
        {std::string(99, '\''), {}},
    };
    for (auto& c : cases) {
        searchTyped(w, c.typed);
        EXPECT_EQ(ids(w), c.rows) << c.typed;
        // An empty list alone could also come from a statement that failed; the absence of a
        // message tells the two apart.
        EXPECT_FALSE(d.hasMessage()) << c.typed;
    }
    // A burst of keystrokes: nothing runs until the text rests, then only the last.
    searchTyped(w, "jose sao");
    w.type("Nome:", "cai");
    w.tick();
    w.type("Nome:", "caixa");
    w.tick();
    // One tick after each keystroke is too short a rest, so the rows are still those of "jose
    // sao".
    EXPECT_EQ(ids(w), V{"000001"});
    for (int i = 0; i < 2 * registers::SearchQuietTicks; ++i) w.tick();
    EXPECT_EQ(ids(w), V{"000002"});
    // Without full text: a prefix, "%" a wildcard anywhere.
    w.press("FTS");
    // The entry completes the text with a closing "%", so "papel" finds only names that begin with
    // it, while "%papel" below finds it anywhere.
    w.enter("Nome:", "papel");
    EXPECT_EQ(w.shows("Nome:"), "papel%");
    EXPECT_EQ(ids(w), V{"000001"});
    w.enter("Nome:", "%papel");
    EXPECT_EQ(ids(w), (V{"000005", "000002", "000001"}));   // in name order
    w.enter("Nome:", "o'n");
    EXPECT_EQ(ids(w), V{"000003"});
    // Empty text must list nothing. Completed to a bare "%" it would match every name.
    w.enter("Nome:", "");
    EXPECT_EQ(ids(w), V{});
    w.press("&Fechar");
}

TEST_F(Fornecedores, OtherTabsAndTheirColumns) {
    Driver d;
    start(d);
    auto w = d.window("Fornecedores");
    EXPECT_EQ(w.rows("list").at(0), (V{"000001", "Papelaria São José", "11.222.333/0001-81", "São José", "SC"}));
    EXPECT_EQ(w.columns("list").at(1).picture, "s60");   // the name, 60 wide
    w.tab("CNPJ / CPF");
    struct Case {
        const char* typed;
        const char* shown;
        V rows;
    } documents[] = {
        {"11222333000181", "11.222.333/0001-81", {"000001"}},
        {"11144477735", "111.444.777-35", {"000002"}},
        {"12abc34501de35", "12.ABC.345/01DE-35", {"000004"}},
        {"1122233300018", "1122233300018", {}},
        {"11.222'333", "11.222'333", {}},
        {"", "", {}},
    };
    // A complete number is shown with its punctuation, and letters go to capitals. One digit
    // short, "1122233300018" stays as typed and finds nothing.
    for (auto& c : documents) {
        w.enter("CNPJ / CPF:", c.typed);
        EXPECT_EQ(w.shows("CNPJ / CPF:"), c.shown) << c.typed;
        EXPECT_EQ(ids(w), c.rows) << c.typed;
    }
    w.tab("Fantasia");
    w.enter("Fantasia:", "papel");
    EXPECT_EQ(ids(w), V{"000001"});
    EXPECT_EQ(w.rows("list").at(0).at(1), "Papel Bom");   // the trade name on this tab
    w.enter("Fantasia:", "%a%");
    EXPECT_EQ(ids(w), (V{"000004", "000005", "000006", "000002", "000001"}));
    // One backslash is typed. In LIKE it is the default escape character, so passed on as it is,
    // "barra\%" would look for a literal percent sign.
    w.enter("Fantasia:", "barra\\");
    EXPECT_EQ(ids(w), V{"000006"});
    w.tab("Município");
    w.enter("Município:", "20");
    EXPECT_EQ(ids(w), (V{"000003", "000004", "000005"}));
    EXPECT_EQ(w.rows("list").at(0).at(3), "Palhoça");
    w.enter("Município:", "77");                  // unknown: the list chooses 20
    EXPECT_EQ(w.shows("Município:"), "000020");
    EXPECT_FALSE(d.hasMessage());
    w.press("&Fechar");
}

TEST_F(Fornecedores, PerCompanySwitchAddsTheCompanyUnreducedToEveryTab) {
    perCompany(true);
    glo::id_empresa = 9001;
    {
        Driver d;
        start(d);
        auto w = d.window("Fornecedores");
        EXPECT_EQ(ids(w), V{"000004"});
        w.tab("Município");
        w.enter("Município:", "20");
        // Municipality 20 has suppliers 3, 4 and 5 without the switch; only 4 remains, so the
        // company condition is joined to the tab's own filter.
        EXPECT_EQ(ids(w), V{"000004"});
        w.press("&Fechar");
    }
    glo::id_empresa = 1;
    Driver d2;
    start(d2);
    auto w2 = d2.window("Fornecedores");
    EXPECT_EQ(ids(w2), (V{"000001", "000002", "000003", "000006"}));   // none of 9001, none without company
    w2.tab("Fantasia");
    // The wildcard and 98 quotes make 99 characters, as long as the longest text tried on the name
    // tab.
    w2.enter("Fantasia:", "%" + std::string(98, '\''));
    EXPECT_EQ(ids(w2), V{});
    EXPECT_FALSE(d2.hasMessage());
    w2.press("&Fechar");
}

TEST_F(Fornecedores, SettingsRoundTripAndGarbageReadsAsDefaults) {
    {
        Driver d;
        start(d);
        auto w = d.window("Fornecedores");
        w.tab("Nome / Razão Social");
        // The box starts checked, so this press turns full text off, which is stored as "0".
        w.press("FTS");
        w.enter("Nome:", "pap");
        w.tab("Fantasia");
        w.enter("Fantasia:", "cai");
        w.tab("Município");
        w.enter("Município:", "10");
        w.press("&Fechar");
    }
    EXPECT_EQ(rt::ini::get(Ini, "Fornecedores", "filtro_nome"), "pap%");
    EXPECT_EQ(rt::ini::get(Ini, "Fornecedores", "filtro_fantasia"), "cai%");
    // The code is stored as a plain number, without the leading zeros that the entry shows.
    EXPECT_EQ(rt::ini::get(Ini, "Fornecedores", "cod_cidade"), "10");
    EXPECT_EQ(rt::ini::get(Ini, "Fornecedores", "FTS"), "0");
    {
        Driver d;
        start(d);
        auto w = d.window("Fornecedores");
        w.tab("Nome / Razão Social");
        EXPECT_FALSE(w.checked("FTS"));
        // The stored "pap%" filters as soon as the tab is opened, with nothing typed.
        EXPECT_EQ(ids(w), V{"000001"});
        w.tab("Município");
        EXPECT_EQ(ids(w), (V{"000001", "000002"}));
        w.press("&Fechar");
    }
    rt::ini::put(Ini, "Fornecedores", "cod_cidade", "555");   // no such municipality
    rt::ini::put(Ini, "Fornecedores", "FTS", "talvez");
    Driver d;
    start(d);
    auto w = d.window("Fornecedores");
    w.tab("Nome / Razão Social");
    EXPECT_TRUE(w.checked("FTS"));
    w.tab("Município");
    // A stored code that does not exist is kept and lists nothing, unlike an unknown code typed in
    // the entry, which is replaced through the municipality list.
    EXPECT_EQ(w.shows("Município:"), "000555");
    EXPECT_EQ(ids(w), V{});
    EXPECT_FALSE(d.hasMessage());
    w.press("&Fechar");
}

TEST_F(Fornecedores, SelectModeProductsAndTheCalbetButton) {
    std::vector<rt::Long> asked;
    rt::proc::registerProcedure<void(rt::Long)>("ConsProdutosFornecedor", [&asked](rt::Long id) {
        asked.push_back(id);
        corxpro.clear();
        corxpro.rec.cod_prod_forne = "OTHER";
        GlobalResponse = registers::RequestCancelled;
    });
    Driver d;
    rt::Long response = 0, chosen = 0;
    std::string held;
    start(d, registers::SelectRecord, &response, &chosen, &held);
    auto w = d.window("Fornecedores");
    EXPECT_TRUE(w.visible("&Selecionar"));
    EXPECT_FALSE(w.enabled("&Grava CALBET"));
    // Rows count from 0, so row 2 is supplier 3.
    w.highlight("list", 2);
    w.press("&Produtos");
    EXPECT_EQ(asked, std::vector<rt::Long>{3});
    w.tab("CNPJ / CPF");                          // nothing listed: nothing asked
    w.press("&Produtos");
    EXPECT_EQ(asked.size(), 1u);
    w.tab("Id");
    w.highlight("list", 1);
    w.press("&Selecionar");
    // Lets the procedure run to its end, where the response, the chosen id and the buffer text are
    // written.
    d.idle();
    EXPECT_EQ(response, registers::RequestCompleted);
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(held, "HELD/42");                   // the caller's link, as it was
}

TEST_F(Fornecedores, NewSupplierTakesTheCompanyUnderTheSwitch) {
    perCompany(true);
    glo::id_empresa = 9001;
    Driver d;
    start(d);
    auto w = d.window("Fornecedores");
    w.press("&Novo");
    auto f = d.window("Novo Fornecedor");
    f.enter("Nome:", "Da Empresa");
    f.press("&OK");
    // The form is still open after OK, ready for another supplier, and has to be closed before
    // going back to the list.
    f.press("&Cancelar");
    // The new row shows up in a list limited to company 9001, so it was stored with that company
    // although only the name was typed.
    EXPECT_EQ(ids(w), (V{"000004", "000007"}));
    EXPECT_EQ(one("SELECT id_empresa FROM tov.forne WHERE id_forne=7"), "9001");
    w.press("&Fechar");
}

}  // namespace
