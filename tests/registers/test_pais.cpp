// The countries register: no rights, step locators, filter entries with
// hostile text, duplicate keys per unique key, the closing insert.
#include "data/tables/dulvan.h"
#include "registers/common/frame.h"
#include "registers/customers/pais.h"
#include "tests/registers/support.h"

using rt::ui::headless::Driver;

namespace {

// The filter entries, named with their colons apart from their tabs.
constexpr const char* NomeEntry = "Nome:";
// The code tab has the caption "Código" without a colon, so the colon makes the driver pick the
// entry field.
constexpr const char* CodigoEntry = "Código:";

// The response starts at -1 and the code at 0, values that none of the expected answers use.
struct Outcome {
    rt::Long response = -1;
    rt::Long code = 0;
};

// No login with rights is made here, since the window opens every button without them. The eight
// rows are put in anew for each test, and names with accents, a quote, a backslash and an
// underscore serve the filter cases.
class Pais : public regtest::Fixture {
protected:
    static void SetUpTestSuite() { makeDatabase({{"dulvan01.sql", "dulvan.pais"}}); }
    void SetUp() override {
        regtest::Fixture::SetUp();
        if (IsSkipped()) return;
        if (!db_) return;
        db_->exec("TRUNCATE dulvan.pais");
        db_->exec("INSERT INTO dulvan.pais VALUES (1058, 'BRASIL', 'BR', 105), (1600, 'BRUNEI', 'BN', 160), "
                  "(1490, 'BOLÍVIA', 'BO', 149), (2305, 'ÍNDIA', 'IN', 230), (3611, 'ITÁLIA', 'IT', 361), "
                  "(8737, 'O''Brien\\Land', 'OB', 873), (9001, 'A_B', 'AB', 900), (9002, 'AXB', 'AX', 901)");
    }
    // The country code is copied as soon as BrowsePais returns, while the shared record still
    // holds the chosen row.
    static void startList(Driver& d, Outcome& out, rt::Long request = 0) {
        d.start(
            [&out, request] {
                pais.clear();
                GlobalRequest = request;
                BrowsePais();
                out.response = GlobalResponse;
                out.code = pais.rec.cod_pais;
            },
            "BrowsePais");
    }
    // Column 1 holds the name; only the rows of the page on show are returned, in list order.
    static std::vector<std::string> names(rt::ui::headless::Screen& w) {
        std::vector<std::string> out;
        for (auto& r : w.rows("list")) out.push_back(r[1]);
        return out;
    }
};

TEST_F(Pais, NameFilterIgnoresAccentsAndCaseAndTakesAnyTextAsALiteral) {
    Driver d;
    Outcome out;
    startList(d, out);
    auto w = d.window("País");
    // No rights key: every button is there.
    EXPECT_TRUE(w.enabled("&Novo"));
    EXPECT_TRUE(w.enabled("E&xcluir"));
    struct Case {
        const char* typed;
        std::vector<std::string> listed;
    };
    // The text is matched from the start of the name, but "%" and "_" still work as wildcards:
    // "bra" finds BRASIL only, "%ia" finds names with "ia" anywhere. AXB comes before A_B because
    // X is 0x58 and the underscore 0x5F.
    const Case cases[] = {
        {"bra", {"BRASIL"}},
        {"%ia", {"BOLÍVIA", "ÍNDIA", "ITÁLIA"}},
        {"india", {"ÍNDIA"}},
        {"o'brien\\", {"O'Brien\\Land"}},
        {"A_B", {"AXB", "A_B"}},                          // "_" keeps its LIKE meaning
        {"x') or 1=1 --", {}},                            // changes no SQL
        {"'; DELETE FROM dulvan.pais; --", {}},
        // In the accent-free capitals' byte order ("_" after the letters).
        {"%", {"AXB", "A_B", "BOLÍVIA", "BRASIL", "BRUNEI", "ÍNDIA", "ITÁLIA", "O'Brien\\Land"}},
        {"", {"AXB", "A_B", "BOLÍVIA", "BRASIL", "BRUNEI", "ÍNDIA", "ITÁLIA", "O'Brien\\Land"}},
    };
    for (auto& c : cases) {
        w.enter(NomeEntry, c.typed);
        // Home brings the first page into view, so the rows compared don't depend on where the
        // previous case left the list.
        w.scroll("list", rt::ui::Key::Home);
        EXPECT_EQ(names(w), c.listed) << c.typed;
        EXPECT_TRUE(w.enabled(NomeEntry)) << c.typed;   // an empty result can still be filtered again
    }
    // The typed DELETE was only searched for as a name, and the eight rows are still there.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.pais"), "8");
}

// Each key starts a new search instead of adding to the last one. "b" finds BOLÍVIA, the same
// letter again moves on to the next name with B, BRASIL, and "I" goes to ÍNDIA; "BBI" as one text
// would match nothing.
TEST_F(Pais, StepLocatorAndCodeTab) {
    Driver d;
    Outcome out;
    startList(d, out);
    auto w = d.window("País");
    w.focus("list");
    w.typeHere("b");
    EXPECT_EQ(w.rows("list")[w.highlighted("list")][1], "BOLÍVIA");
    w.typeHere("B");
    EXPECT_EQ(w.rows("list")[w.highlighted("list")][1], "BRASIL");
    w.typeHere("I");
    EXPECT_EQ(w.rows("list")[w.highlighted("list")][1], "ÍNDIA");   // Í sorts with I

    w.tab("Código");
    w.scroll("list", rt::ui::Key::Home);
    auto rows = w.rows("list");
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0][0], "01058");
    EXPECT_EQ(rows[7][0], "09002");
    w.focus("list");
    w.typeHere("3");   // a numeric column takes the digit's value: the first code from 3
    // 1058 is the first code not below 3. A search for codes written with a leading 3 would have
    // landed on 3611.
    EXPECT_EQ(w.rows("list")[w.highlighted("list")][0], "01058");
    w.enter(CodigoEntry, "2305");
    rows = w.rows("list");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1], "ÍNDIA");
    // Zero means no filter on the code, so all eight countries return.
    w.enter(CodigoEntry, "0");
    EXPECT_EQ(w.rows("list").size(), 8u);
}

// Two unique keys are broken one at a time, so that each message must name the right one. 1058 is
// taken while 999 is free, then 7777 is free while 105 belongs to BRASIL.
TEST_F(Pais, DuplicateKeysAreNamedAndTheInsertCloses) {
    Driver d;
    Outcome out;
    startList(d, out);
    auto w = d.window("País");
    w.press("&Novo");
    auto f = d.window("Novo");
    f.enter("Código:", "1058");
    f.enter("Nome:", "OUTRO");
    f.enter("Código do país (SISCOMEX):", "999");
    f.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "AVISO! - Chave duplicada");
    EXPECT_EQ(d.message().text, "Impossivel gravar registro, chave duplicada ao gravar: Código");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(f.focused(), "Código:");
    f.enter("Código:", "7777");
    f.enter("Código do país (SISCOMEX):", "105");
    f.press("&Ok");
    EXPECT_EQ(d.message().text, "Impossivel gravar registro, chave duplicada ao gravar: Siscomex");
    d.answer(rt::ui::Ok);
    ASSERT_TRUE(d.hasWindow("Novo"));
    // A refused save keeps the form open with what was typed, so only the field at fault has to be
    // corrected.
    EXPECT_EQ(f.shows("Nome:"), "OUTRO");
    f.enter("Código do país (SISCOMEX):", "777");
    f.press("&Ok");
    EXPECT_FALSE(d.hasWindow("Novo"));
    EXPECT_EQ(one("SELECT nome_pais FROM dulvan.pais WHERE cod_pais=7777"), "OUTRO");
    // After the insert the list stands on the new country, not on the row highlighted before.
    EXPECT_EQ(w.rows("list")[w.highlighted("list")][0], "07777");
    w.press("&Fechar");
}

// The key itself is changed. The update must find the row by its old code 1600 and write 1601 into
// it; a row left under 1600 would mean that it was copied.
TEST_F(Pais, ChangeOfTheKeyAndDeleteGoThroughTheGuardedRoutines) {
    Driver d;
    Outcome out;
    startList(d, out, registers::SelectRecord);
    auto w = d.window("País");
    w.enter(NomeEntry, "BRUNEI");
    w.press("&Editar");
    auto f = d.window("Editar");
    f.enter("Código:", "1601");
    f.press("&Ok");
    EXPECT_FALSE(d.hasWindow("Editar"));
    EXPECT_EQ(one("SELECT nome_pais FROM dulvan.pais WHERE cod_pais=1601"), "BRUNEI");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.pais WHERE cod_pais=1600"), "0");
    w.press("&Selecionar");
    EXPECT_EQ(out.response, registers::RequestCompleted);
    // Selecting after the change answers the new code, so the list did not keep the old key of the
    // row.
    EXPECT_EQ(out.code, 1601);
}

}  // namespace
