// The customer list through the headless driver: the full-text and prefix
// name searches, CNPJ/CPF, trade name, city and neighbourhood, the situation
// and per-company filters, the settings kept in vrktov.ini and select mode.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/tables/dulvan.h"
#include "data/tables/tov.h"
#include "platform/utils.h"
#include "registers/common/frame.h"
#include "registers/common/partysearch.h"
#include "registers/common/search.h"
#include "registers/customers/clientes_lista.h"
#include "runtime/ini/ini.h"
#include "runtime/proc/registry.h"
#include "tests/registers/support.h"

using rt::ui::headless::Driver;
using rt::ui::headless::Screen;

namespace {

// SetUp deletes this file before a test, so a list opens with default settings unless the test
// itself writes keys, or closes an earlier list, first.
constexpr const char* Ini = "vrktov.ini";
// It is read when a button press reaches the picker, so a test sets it before entering the code
// that opens the picker.
bool pickerChooses = false;   // the municipality picker's stand-in: choose city 20 or cancel

// Registered under "BROWSEMUNIC" in SetUpTestSuite, so the list's lookup of an unknown city code
// lands here. The response starts as cancelled, which means that closing the window in any way
// other than a successful choice counts as a cancel.
void municipalityPicker() {
    GlobalRequest = 0;
    GlobalResponse = registers::RequestCancelled;
    rt::ui::Window w("Municípios", 240, 80);
    auto select = w.button("&Selecionar");
    auto cancel = w.button("&Cancelar");
    w.open();
    while (auto e = w.next()) {
        // With pickerChooses false, a press on select falls through to the second branch and
        // closes with the cancelled response still in place.
        if (e.pressed(select) && pickerChooses) {
            municipio.rec.id = 20;
            GlobalResponse = registers::RequestCompleted;
            w.close();
        } else if (e.pressed(cancel) || e.pressed(select)) {
            w.close();
        }
    }
}

// The rows are inserted once for the whole suite and shared by its tests, so a test that adds
// customers has to delete them again, while the ini file and the per-company setting are reset
// before each test.
class ClientesLista : public regtest::Fixture {
protected:
    static void SetUpTestSuite() {
        // The process id in the name keeps two runs at the same time out of each other's
        // directory.
        static std::string home = std::filesystem::temp_directory_path() / ("lumo-clientes-" + std::to_string(getpid()));
        std::filesystem::create_directories(home);
        setenv("LUMO_USER_DIR", home.c_str(), 1);
        makeDatabase({{"tov0001.sql", "tov.corrent"}, {"dulvan01.sql", "dulvan.municipio"}});
        if (!db_) return;
        rt::proc::registerProcedure("BROWSEMUNIC", municipalityPicker);
        db_->exec("TRUNCATE tov.corrent");
        // Several rows exist for one edge case: 1 and 2 differ in accents and case, 4 has a blank
        // neighbourhood and 9 a NULL one, 5 and 6 have ativo 0 and 2, 7 and 8 belong to other
        // companies, 9 has letters in its document, and 10 has a backslash in both names. The
        // expected id lists below depend on these values, so changing a row means checking every
        // test.
        db_->exec(
            "INSERT INTO tov.corrent (id_corrent, razao, nome, cgcpf, suf_cgcpf, id_municipio, bairr, ativo, "
            "id_empresa) VALUES"
            " (1, 'São José Materiais', 'Loja Um', '11.222.333/0001-81', '', 10, 'Centro', 1, 1),"
            " (2, 'SAO JOSE COMERCIO', 'Comércio Dois', '111.444.777-35', '', 10, 'CENTRO', 1, 1),"
            " (3, 'D''Ávila e Filhos', 'Ávila', NULL, '', 10, 'Trindade', 1, 1),"
            " (4, 'Padaria José', 'Pão Quente', NULL, '1', 20, '', 1, 1),"
            " (5, 'Inativa Ltda', 'Parada', NULL, '2', 20, 'Norte', 0, 1),"
            " (6, 'Sem Movimento Ltda', 'Quieta', NULL, '3', 20, 'Norte', 2, 1),"
            " (7, 'Outra José Ltda', 'Filial', NULL, '4', 20, 'Norte', 1, 2),"
            " (8, 'Grande José Ltda', 'Matriz', NULL, '5', 20, 'Sul', 1, 9001),"
            " (9, 'Letras SA', 'Letras', '12.ABC.345/01DE-35', '', 20, NULL, 1, 1),"
            " (10, 'Barra\\Invertida', 'Barra\\', NULL, '6', 20, 'Sul', 1, 1)");
        // Twenty more customers, 11 to 30, all in city 30 so that the lists for cities 10 and 20
        // stay short. Their names contain neither "jose" nor "ltda", which keeps them out of those
        // name searches too. The remainder spreads them over three neighbourhoods: 11 gets "Bairro
        // 2", 12 gets "Bairro 0".
        db_->exec("INSERT INTO tov.corrent (id_corrent, razao, nome, suf_cgcpf, id_municipio, bairr, ativo, id_empresa)"
                  " SELECT n, 'Cliente ' || n, 'Fantasia ' || n, n::text, 30, 'Bairro ' || n % 3, 1, 1"
                  " FROM generate_series(11, 30) n");
        db_->exec("INSERT INTO dulvan.municipio (id_municipio, nome, estado) VALUES"
                  " (10, 'São José', 'SC'), (20, 'Palhoça', 'SC'), (30, 'Biguaçu', 'SC')");
    }
    void SetUp() override {
        regtest::Fixture::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it has to be checked
        // again here before going on.
        if (IsSkipped()) return;
        if (!db_) return;
        std::remove(Ini);
        pickerChooses = false;
        // The setting is stored outside the fixture object, so a test that turned it on would
        // otherwise affect the next one.
        perCompany(false);
        loginWith("Correntistas", 1 | 2 | 4 | 8 | 16);
    }
    static void perCompany(bool on) {
        utils::GRAVAREGISTRO("dulvan", "Configuração", "Cadastro Correntista e Fornecedor por Empresa", on ? "1" : "0");
    }
    // The list on its thread; select mode starts at customer `at`.
    static void start(Driver& d, rt::Long request = 0, rt::Long at = 0, rt::Long* response = nullptr,
                      rt::Long* chosen = nullptr) {
        // The capture is by value because start returns while the list is still running and its
        // parameters are gone by then. Only the pointers response and chosen are copied, so the
        // variables behind them must live until the list has ended.
        d.start(
            [=] {
                corrent.open();
                // Clearing first means that a start with at = 0 gives the list an empty record
                // rather than one left from before.
                corrent.clear();
                if (at) {
                    corrent.rec.id = at;
                    corrent.get();
                }
                GlobalRequest = request;
                BROWSECLIENTES();
                // Both results are copied out before corrent is closed, while the buffer still
                // holds the record the list left there.
                if (response) *response = GlobalResponse;
                if (chosen) *chosen = corrent.rec.id;
                corrent.close();
            },
            "BROWSECLIENTES");
    }
    // Column 0 is the customer number as shown, padded to six digits, so customer 2 reads
    // "000002". The order is that of the list.
    static std::vector<std::string> ids(Screen& w) { return regtest::columnOf(w, "list", 0); }
    // A prefix search on the name tab (full text switched off).
    static void prefix(Screen& w, const std::string& text) {
        // Pressing the box toggles it, so it is pressed only while checked; a second call would
        // otherwise switch full text back on.
        if (w.checked("FTS")) w.press("FTS");
        w.enter("Nome:", text);
    }
};

using V = std::vector<std::string>;

// Calls the query builders directly, without a window. Operators, quotes and blanks act as
// separators and runs of them collapse: "a|b!(c):d*" becomes "a&b&c&d", and text with no word in
// it becomes an empty query.
TEST_F(ClientesLista, FullTextQueryJoinsTheWordsAndNamesTheConfigurationOnlyOnVersion8) {
    struct Case {
        const char* typed;
        const char* query;
    } cases[] = {
        {"caixa  & papel&", "caixa&papel"}, {"d'avila", "d&avila"},       {"  &&jose  ", "jose"},
        {"a|b!(c):d*", "a&b&c&d"},          {"x<y>z\\", "x&y&z"},         {"&& ' ", ""},
    };
    for (auto& c : cases) EXPECT_EQ(registers::search::tsQuery(c.typed), c.query) << c.typed;
    EXPECT_EQ(registers::fullTextCondition("idxfti", "caixa  & papel&", 8),
              "idxfti @@ to_tsquery('default', E'caixa&papel')");
    // For version 15 the expected value is built from the already joined words, which shows that
    // the raw text goes through the same joining before fullText sees it.
    EXPECT_EQ(registers::fullTextCondition("idxfti", "caixa  & papel&", 15),
              registers::search::fullText("idxfti", "caixa&papel"));
    // With no words left the condition is one that no row meets, instead of an empty query sent to
    // the server.
    EXPECT_EQ(registers::fullTextCondition("idxfti", "&& ", 8), "1=0");
}

TEST_F(ClientesLista, NameSearchesByFullTextWhileTypingOrByPrefixAndEveryTextGivesAList) {
    Driver d;
    start(d);
    auto w = d.window("Correntistas");
    EXPECT_TRUE(w.checked("FTS"));
    EXPECT_EQ(ids(w), V{});                        // no name yet: nothing listed
    // type leaves the cursor in the field, unlike a completed entry, so the search has to come
    // from the quiet ticks. Twice SearchQuietTicks is run to be well past the pause.
    w.type("Nome:", "jose sao");
    for (int i = 0; i < 2 * registers::SearchQuietTicks; ++i) w.tick();
    // The rows come in name order, not by number: "SAO JOSE COMERCIO" precedes "São José
    // Materiais".
    EXPECT_EQ(ids(w), (V{"000002", "000001"}));     // accents and case ignored, both words
    EXPECT_EQ(w.focused(), "Nome:");
    for (const std::string& bad : V{"da", "& & ", "a|b!(c)", "jose\\", std::string(99, '\''), "%", "_"}) {
        w.type("Nome:", bad);
        for (int i = 0; i < 2 * registers::SearchQuietTicks; ++i) w.tick();
        EXPECT_FALSE(d.hasMessage()) << bad;
        EXPECT_EQ(w.shows("Nome:"), bad.substr(0, 99)) << bad;   // never cleared
    }
    // Prefix: "%" appended and shown; a "%" typed is a wildcard anywhere.
    prefix(w, "SAO");
    EXPECT_EQ(ids(w), (V{"000002", "000001"}));
    EXPECT_EQ(w.shows("Nome:"), "SAO%");
    prefix(w, "%JOSE");                             // JOSE anywhere, every company
    EXPECT_EQ(ids(w), (V{"000008", "000007", "000004", "000002", "000001"}));
    prefix(w, "");
    EXPECT_EQ(ids(w), V{});
    // The pattern becomes barra\inv%. If the backslash acted as the LIKE escape it would vanish
    // and the pattern would look for "barrainv", missing customer 10.
    prefix(w, "barra\\inv");                        // a backslash is itself
    EXPECT_EQ(ids(w), V{"000010"});
    prefix(w, "d'á");
    EXPECT_EQ(ids(w), V{"000003"});
    EXPECT_FALSE(d.hasMessage());
    w.press("&Fechar");
}

TEST_F(ClientesLista, SituationAndCompanyFiltersJoinEverySearch) {
    // The setting and the company are in place before the list starts; the first driver's block
    // ends before id_empresa changes for the second list.
    perCompany(true);
    glo::id_empresa = 9001;
    {
        Driver d;
        start(d);
        auto w = d.window("Correntistas");
        prefix(w, "%JOSE");
        EXPECT_EQ(ids(w), V{"000008"});            // company 9001 unchanged
        w.press("&Fechar");
    }
    glo::id_empresa = 1;
    Driver d2;
    start(d2);
    auto w2 = d2.window("Correntistas");
    // No call to prefix is needed here, because the first list saved full text as switched off
    // when it closed. Company 1 has two names with "Ltda", 5 and 6, and neither is active, so the
    // default situation shows nothing.
    w2.enter("Nome:", "%LTDA");
    EXPECT_EQ(ids(w2), V{});                       // company 2's active "Outra José Ltda" stays out
    w2.choose("Situação:", "Todos");
    EXPECT_EQ(ids(w2), (V{"000005", "000006"}));
    w2.choose("Situação:", "0-Inativo");
    EXPECT_EQ(ids(w2), V{"000005"});
    // A long text of quotes is one whole literal: the company condition stays.
    w2.choose("Situação:", "Todos");
    w2.enter("Nome:", "%" + std::string(98, '\''));
    EXPECT_EQ(ids(w2), V{});
    EXPECT_FALSE(d2.hasMessage());
    w2.press("&Fechar");
}

// Eleven characters get the CPF mask and fourteen the CNPJ mask, with letters raised to capitals:
// "12abc34501de35" becomes "12.ABC.345/01DE-35", the form stored for customer 9. Twelve or
// thirteen characters stay as typed and find nothing.
TEST_F(ClientesLista, DocumentTabFormatsElevenAndFourteenCharactersAndLeavesOtherLengths) {
    Driver d;
    start(d);
    auto w = d.window("Correntistas");
    w.tab("CNPJ / CPF");
    struct Case {
        const char* typed;
        const char* shown;
        V rows;
    } cases[] = {
        {"11222333000181", "11.222.333/0001-81", {"000001"}},
        {"11144477735", "111.444.777-35", {"000002"}},
        {"12abc34501de35", "12.ABC.345/01DE-35", {"000009"}},
        {"1122233300018", "1122233300018", {}},
        {"112223330001", "112223330001", {}},
        {"11.222'333", "11.222'333", {}},
    };
    for (auto& c : cases) {
        w.enter("CNPJ / CPF:", c.typed);
        EXPECT_EQ(w.shows("CNPJ / CPF:"), c.shown) << c.typed;
        EXPECT_EQ(ids(w), c.rows) << c.typed;
    }
    EXPECT_FALSE(d.hasMessage());
    w.press("&Fechar");
}

TEST_F(ClientesLista, TradeNameTabShowsTheTradeNameAndSearchesItByPrefix) {
    Driver d;
    start(d);
    auto w = d.window("Correntistas");
    w.tab("Fantasia");
    w.enter("Fantasia:", "comercio");
    // Customer 2's razao starts with "SAO", so a prefix match on "comercio" can only come from
    // nome.
    EXPECT_EQ(ids(w), V{"000002"});
    EXPECT_EQ(w.rows("list").at(0).at(1), "Comércio Dois");
    EXPECT_EQ(w.rows("list").at(0).at(3), "São José");
    EXPECT_EQ(w.shows("Fantasia:"), "comercio%");
    // The appended "%" directly follows the backslash. Were the backslash an escape, the "%" would
    // be taken literally and customer 10 would not be found.
    w.enter("Fantasia:", "barra\\");
    EXPECT_EQ(ids(w), V{"000010"});
    w.press("&Fechar");
}

TEST_F(ClientesLista, CityTabOffersTheCitysNeighbourhoodsAndLooksUpUnknownCodes) {
    Driver d;
    start(d);
    auto w = d.window("Correntistas");
    w.tab("Município");
    EXPECT_FALSE(w.enabled("Bairro:"));            // city 0
    w.enter("Município:", "10");
    // "Centro" and "CENTRO" are stored differently but offered once, in capitals.
    EXPECT_EQ(w.items("Bairro:"), (V{"<TODOS>", "CENTRO", "TRINDADE"}));
    EXPECT_EQ(ids(w), (V{"000003", "000002", "000001"}));
    w.choose("Bairro:", "CENTRO");
    EXPECT_EQ(ids(w), (V{"000002", "000001"}));
    w.enter("Município:", "20");
    EXPECT_EQ(w.items("Bairro:"), (V{"<TODOS>", "NORTE", "SUL"}));   // the blank one is never offered
    // CENTRO was chosen for city 10 and does not carry over: all active customers of city 20 are
    // listed, including 4 and 9, which have no neighbourhood. Customers 5 and 6 are missing
    // because they are not active.
    EXPECT_EQ(ids(w), (V{"000010", "000008", "000009", "000007", "000004"}));
    // A code no municipality has: the picker; cancelled, the focus goes back.
    w.enter("Município:", "77");
    auto picker = d.window("Municípios");
    picker.press("&Cancelar");
    EXPECT_EQ(w.focused(), "Município:");
    pickerChooses = true;
    w.enter("Município:", "78");
    d.window("Municípios").press("&Selecionar");
    // The picker left 20 in municipio.rec; the list takes it into the field in place of the typed
    // 78 and searches with it.
    EXPECT_EQ(w.shows("Município:"), "000020");
    EXPECT_EQ(ids(w), (V{"000010", "000008", "000009", "000007", "000004"}));
    w.enter("Município:", "0");
    EXPECT_FALSE(w.enabled("Bairro:"));
    EXPECT_EQ(ids(w), V{});
    w.press("&Fechar");
}

TEST_F(ClientesLista, SettingsRoundTripThroughTheIniAndGarbageReadsAsDefaults) {
    {
        Driver d;
        start(d);
        auto w = d.window("Correntistas");
        prefix(w, "sao");
        w.tab("Fantasia");
        w.enter("Fantasia:", "loja");
        w.tab("Município");
        w.enter("Município:", "30");
        w.press("&Fechar");
    }
    // The values are read after the list has closed. The texts are stored with their appended "%",
    // and the city as plain "30" although the field shows "000030".
    EXPECT_EQ(rt::ini::get(Ini, "Clientes", "filtro_nome"), "sao%");
    EXPECT_EQ(rt::ini::get(Ini, "Clientes", "filtro_fantasia"), "loja%");
    EXPECT_EQ(rt::ini::get(Ini, "Clientes", "cod_cidade"), "30");
    EXPECT_EQ(rt::ini::get(Ini, "Clientes", "FTS"), "0");
    {
        Driver d;
        start(d);
        auto w = d.window("Correntistas");
        EXPECT_FALSE(w.checked("FTS"));
        EXPECT_EQ(w.shows("Nome:"), "sao%");
        EXPECT_EQ(ids(w), (V{"000002", "000001"}));
        EXPECT_EQ(w.shows("Fantasia:"), "loja%");
        EXPECT_EQ(w.shows("Município:"), "000030");
        w.press("&Fechar");
    }
    // Written once the second list has closed, so its own saving cannot overwrite them. "x1" is
    // not a number and reads as city 0, and "sim" reads as the default, full text on.
    rt::ini::put(Ini, "Clientes", "cod_cidade", "x1");
    rt::ini::put(Ini, "Clientes", "FTS", "sim");
    Driver d;
    start(d);
    auto w = d.window("Correntistas");
    EXPECT_TRUE(w.checked("FTS"));
    EXPECT_EQ(w.shows("Município:"), "000000");
    w.press("&Fechar");
}

TEST_F(ClientesLista, SelectModeOpensAtTheCustomerInTheBufferAndHandsItBack) {
    // An empty name lists nothing, so the saved filter "%" with full text off is what brings
    // customer 20 into the list at opening.
    rt::ini::put(Ini, "Clientes", "filtro_nome", "%");
    rt::ini::put(Ini, "Clientes", "FTS", "0");
    Driver d;
    rt::Long response = 0, chosen = 0;
    start(d, registers::SelectRecord, 20, &response, &chosen);
    auto w = d.window("Correntistas");
    EXPECT_TRUE(w.visible("&Selecionar"));
    // The highlighted index is looked up among the rows shown, so the check does not depend on
    // where in the page customer 20 falls.
    EXPECT_EQ(w.rows("list").at(static_cast<std::size_t>(w.highlighted("list"))).at(0), "000020");
    // The management software's buttons change nothing; one shows on Ctrl+A.
    EXPECT_FALSE(w.visible("At Dulvan"));
    w.key(rt::ui::Key::Ctrl | 'A');
    EXPECT_TRUE(w.visible("At Dulvan"));
    w.press("&Grava CALBET");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(w.rows("list").at(static_cast<std::size_t>(w.highlighted("list"))).at(0), "000020");
    w.press("&Selecionar");
    // response and chosen are written on the list's thread after BROWSECLIENTES returns, so they
    // are read only once the driver is idle.
    d.idle();
    EXPECT_EQ(response, registers::RequestCompleted);
    EXPECT_EQ(chosen, 20);
}

}  // namespace

namespace {

TEST_F(ClientesLista, ARowDeletedByAnotherStationIsReadAgainWithoutHarm) {
    // "Anterior" and "Apagada" sort before the "Cliente" names of city 30, which puts 32 at row 0
    // and 31 at row 1.
    db_->exec("INSERT INTO tov.corrent (id_corrent, razao, suf_cgcpf, id_municipio, ativo) VALUES"
              " (31, 'Apagada', '31', 30, 1), (32, 'Anterior', '32', 30, 1)");
    Driver d;
    start(d);
    auto w = d.window("Correntistas");
    w.tab("Município");
    w.enter("Município:", "30");
    EXPECT_EQ(ids(w).at(1), "000031");
    w.highlight("list", 1);
    // Deleted directly in the database while the open list still shows the row, so the edit is the
    // first to find it gone.
    db_->exec("DELETE FROM tov.corrent WHERE id_corrent = 31");
    w.press("&Editar");
    ASSERT_TRUE(d.hasMessage());                  // the row is gone: said, and the page read again
    d.answer(rt::ui::Ok);
    EXPECT_FALSE(d.hasMessage());
    auto after = ids(w);
    EXPECT_EQ(std::count(after.begin(), after.end(), "000031"), 0);
    EXPECT_EQ(after.at(0), "000032");
    w.press("&Fechar");
    // Customer 31 is already deleted; removing 32 as well returns the shared table to the rows the
    // other tests expect.
    db_->exec("DELETE FROM tov.corrent WHERE id_corrent = 32");
}

}  // namespace
