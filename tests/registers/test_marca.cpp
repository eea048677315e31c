// Brands through the headless driver: the options that forbid inserts and
// deletes, the head office's rows, the accent-free name filter, the
// incremental locator, code proposals and inactive new brands.
#include "registers/products/marca.h"

#include "tests/registers/product_registers.h"

using namespace registers;
using namespace registertest;

namespace {

// Each test starts from ten seeded brands: nine of head office 1, one of them inactive, and one of
// head office 5. The expected codes, list sizes and total of 10 rest on these numbers, so a row
// added to the seed changes results in several tests.
class Marca : public registertest::Fixture {
protected:
    void SetUp() override {
        registertest::Fixture::SetUp();
        if (IsSkipped() || !db_) return;
        // Both options go back to 0 before and after each test, so the values set by the test of
        // the refusals can't block inserts or deletes elsewhere.
        option(901000, 0);
        option(902000, 0);
        // The highest code of head office 1 is 11, on the inactive Azul. The quote, backslash,
        // percent sign and underscore in the names are there for the filter test. Ids given by
        // hand don't advance the sequence, so setval moves it to 20 and the next insert gets 21.
        db_->exec("INSERT INTO dulvan.marca (id_marca, id_empresa, codigo, nome, ativo) VALUES "
                  "(1, 1, 1, 'Acme', 1), (2, 1, 2, 'Ágape', 1), (3, 1, 5, 'O''Neil', 1), (4, 1, 7, 'Barra\\X', 1), "
                  "(5, 1, 8, '100% Algodão', 1), (6, 1, 9, 'Sub_linha', 1), (7, 5, 12, 'Outra matriz', 1), "
                  "(8, 1, 10, 'Axis', 1), (9, 1, 11, 'Azul', 0), (10, 1, 3, 'Abacate', 1); "
                  "SELECT setval('dulvan.marca_id_marca_seq', 20)");
    }
    void TearDown() override {
        option(901000, 0);
        option(902000, 0);
        registertest::Fixture::TearDown();
    }
    // The lambda copies the request and the pointer, not references to this function's parameters.
    // The response is written only once BrowseMARCA returns, so the caller's variable must live
    // until the window has closed.
    static void openList(Driver& d, rt::Long request = 0, rt::Long* response = nullptr) {
        d.start(
            [=] {
                marca.clear();
                GlobalRequest = request;
                BrowseMARCA();
                if (response) *response = GlobalResponse;
            },
            "BrowseMARCA");
    }
    // Reads column 1 of the list as shown and clips trailing blanks, so the result compares with
    // plain literals.
    static std::vector<std::string> names(Screen& l) {
        std::vector<std::string> out;
        for (auto& n : regtest::columnOf(l, "list", 1)) out.emplace_back(rt::clip(n));
        return out;
    }
};

TEST_F(Marca, OptionsForbidInsertsAndDeletesButNeverChanges) {
    option(901000, 1);
    option(902000, 7);
    // 901000 is tried with 1 and 902000 with 7, so the refusal to delete must not depend on the
    // value being exactly 1. The delete is tried only in the plain list, request 0; the refused
    // insert and the allowed change are checked in both modes.
    for (rt::Long request : {rt::Long(0), SelectRecord}) {
        SCOPED_TRACE(request);
        Driver d;
        openList(d, request);
        auto l = d.window(" Marca");
        l.press("&Novo");
        ASSERT_TRUE(d.hasMessage());
        EXPECT_EQ(d.message().text, "Impossivel incluir!");
        EXPECT_EQ(d.message().caption, "Aviso");
        d.answer(rt::ui::Ok);
        EXPECT_FALSE(d.hasWindow("Nova Marca"));
        if (request == 0) {
            l.press("E&xcluir");
            EXPECT_EQ(answered(d), "Impossivel excluir!");
            EXPECT_EQ(one("SELECT count(*) FROM dulvan.marca"), "10");
        }
        l.press("&Editar");
        EXPECT_TRUE(d.hasWindow("Editar Marca"));
        d.window("Editar Marca").press("&Cancelar");
        answered(d);
        l.press("&Fechar");
    }
}

// The proposal is the head office's highest code plus one, inactive brands included: Azul holds
// 11, so 12 is offered although the last listed code is 10.
TEST_F(Marca, ANewBrandTakesTheNextCodeAndStaysInactiveUnlessTicked) {
    Driver d;
    openList(d);
    auto l = d.window(" Marca");
    // The head office's active brands only, by code.
    EXPECT_EQ(names(l), (std::vector<std::string>{"Acme", "Ágape", "Abacate", "O'Neil", "Barra\\X", "100% Algodão",
                                                   "Sub_linha", "Axis"}));
    l.press("&Novo");
    auto w = d.window("Nova Marca");
    EXPECT_EQ(w.shows("Código:"), "000012");   // head office 5's code 12 counts apart
    EXPECT_FALSE(w.checked("Ativo"));
    w.type("Nome:", "Zebra");
    w.press("&Ok");
    EXPECT_FALSE(d.hasWindow("Nova Marca"));
    EXPECT_EQ(one("SELECT concat_ws(' ', id_empresa, codigo, ativo, da IS NOT NULL) FROM dulvan.marca WHERE nome='Zebra'"),
              "1 12 0 t");
    EXPECT_EQ(names(l).size(), 8u);   // inactive: not listed under "Ativo"
    l.choose("Ativo:", "Todos");
    EXPECT_EQ(names(l).size(), 10u);
    // The other station's code: the duplicate warning names the key.
    l.press("&Novo");
    w = d.window("Nova Marca");
    w.enter("Código:", "12");
    w.type("Nome:", "Zebra 2");
    w.press("&Ok");
    auto box = d.message();
    EXPECT_EQ(box.caption, "AVISO! - Chave duplicada");
    EXPECT_NE(box.text.find("Código + Empresa"), std::string::npos) << box.text;
    d.answer(rt::ui::Ok);
    EXPECT_TRUE(d.hasWindow("Nova Marca"));
    w.press("&Cancelar");
    answered(d);
    l.press("&Fechar");
}

// No seeded brand belongs to head office 3, so there is no highest code to add to and numbering
// starts at 1.
TEST_F(Marca, TheFirstBrandOfAHeadOfficeIsCodeOne) {
    glo::id_empmatriz = 3;
    Driver d;
    openList(d);
    d.window(" Marca").press("&Novo");
    EXPECT_EQ(d.window("Nova Marca").shows("Código:"), "000001");
    d.window("Nova Marca").press("&Cancelar");
    answered(d);
    d.window(" Marca").press("&Fechar");
}

TEST_F(Marca, NameFilterBeginsWithTheTextWhateverItHolds) {
    struct Case {
        std::string typed;
        std::vector<std::string> found;
    };
    // The filters run one after another in the same window, so each must replace the one before.
    // Azul is inactive and therefore not among the names with "a", and the blank text at the end
    // brings back the eight active brands in name order.
    const Case cases[] = {
        {"a", {"Abacate", "Acme", "Ágape", "Axis"}},   // accents and case ignored
        {"o'n", {"O'Neil"}},
        {"barra\\", {"Barra\\X"}},
        {"100%", {"100% Algodão"}},
        {"sub_l", {"Sub_linha"}},
        {"'; DROP TABLE dulvan.marca; --", {}},
        {"", {"100% Algodão", "Abacate", "Acme", "Ágape", "Axis", "Barra\\X", "O'Neil", "Sub_linha"}},
    };
    Driver d;
    openList(d);
    auto l = d.window(" Marca");
    l.tab("Descrição");
    for (auto& c : cases) {
        SCOPED_TRACE(c.typed);
        l.enter("Nome:", c.typed);
        EXPECT_FALSE(d.hasMessage());
        EXPECT_EQ(names(l), c.found);
    }
    // The typed SQL must have been treated as text: the table still exists with its ten rows.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.marca"), "10");
    l.press("&Fechar");
}

// The typed letters add up to one search text: "AB" lands on Abacate. Backspace takes off the B
// only, so the X that follows makes "AX" and finds Axis.
TEST_F(Marca, TheIncrementalLocatorFollowsTheTypedName) {
    Driver d;
    openList(d);
    auto l = d.window(" Marca");
    l.tab("Descrição");
    l.focus("list");
    l.typeHere("A");
    l.typeHere("B");
    EXPECT_EQ(rt::clip(l.rows("list")[static_cast<std::size_t>(l.highlighted("list"))][1]), "Abacate");
    l.key(rt::ui::Key::Backspace);
    l.typeHere("X");
    EXPECT_EQ(rt::clip(l.rows("list")[static_cast<std::size_t>(l.highlighted("list"))][1]), "Axis");
    l.press("&Fechar");
}

}  // namespace

// Neither brand window can be made smaller than it opened; larger it can.
TEST_F(Marca, TheWindowsAreNotMadeSmallerThanTheyOpened) {
    Driver d;
    openList(d);
    auto l = d.window(" Marca");
    // The size on opening is the lower limit. Asking for 50 less in both directions must leave it
    // as it was, and asking for 50 more must widen the window by exactly 50.
    auto check = [](rt::ui::headless::Screen w) {
        const auto opened = w.geometry();
        w.resize(opened.width - 50, opened.height - 50);
        EXPECT_EQ(w.geometry().width, opened.width);
        EXPECT_EQ(w.geometry().height, opened.height);
        w.resize(opened.width + 50, opened.height + 50);
        EXPECT_EQ(w.geometry().width, opened.width + 50);
    };
    check(l);
    l.press("&Novo");
    check(d.window("Nova Marca"));
    d.window("Nova Marca").press("&Cancelar");
    answered(d);
    l.press("&Fechar");
}
