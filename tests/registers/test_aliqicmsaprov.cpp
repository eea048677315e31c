// ICMS credit rates for Simples billing through the headless driver: the
// month stored as its first day, one rate per company and month, a blank
// month refused, the rate's picture, the list of the station's company and
// its window memory.
#include "registers/fiscal/aliqicmsaprov.h"
#include "runtime/core/datetime.h"
#include "tests/registers/fiscal.h"

using namespace registers;
using rt::ui::headless::Driver;

namespace {

// The tests build on two July 2026 rates that the base fixture supplies: 2.56 for company 1 and
// 3.10 for company 2. The counts and lists expected below include them, so changing that seed
// changes these tests too.
class Aliqicmsaprov : public fiscaltest::Fixture {
protected:
    // The second lambda puts the id in the buffer and tells whether there is a row to position on.
    // Inserts pass 0, which gives false; a change passes the row's key.
    static void openForm(Driver& d, rt::Long id, rt::Long action, rt::Long* response = nullptr) {
        regtest::startForm(
            d, []() -> rt::db::Table& { return aliqicmsaprov; },
            [id] {
                aliqicmsaprov.rec.id_aliqicmsaprov = id;
                return id != 0;
            },
            action, Updatealiqicmsaprov, response);
    }
    // Joins the whole table into one string, ordered by month and then company, so one comparison
    // catches a missing, extra or altered row. A rate of 1.25 for company 1 in August reads
    // "1:2026-08-01:1.25".
    static std::string rates() {
        return one("SELECT string_agg(id_empresa || ':' || mesano || ':' || aliq_icms, ' ' ORDER BY mesano, "
                   "id_empresa) FROM dulvan.aliqicmsaprov");
    }
};

TEST_F(Aliqicmsaprov, AMonthIsStoredAsItsFirstDayOnceForEachCompany) {
    struct Case {
        rt::Long company;
        std::string month, rate, refusal;   // refusal: the warning's key, "" saved
    };
    // The order matters because the cases share one database. The second repeats the month the
    // first has just saved, with another rate, which shows that the rate is not part of the key.
    // The third collides with the July row the fixture supplied.
    const Case cases[] = {
        {1, "08/2026", "1,25", ""},
        {1, "08/2026", "1,50", "Mês/Ano + Empresa"},
        {1, "07/2026", "2", "Mês/Ano + Empresa"},
        {7, "07/2026", "4,75", ""},                          // another company's month
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.month + " of " + std::to_string(c.company));
        // The company must be set before the form opens: the form shows it in a read-only field,
        // so it cannot be typed.
        glo::id_empresa = c.company;
        Driver d;
        rt::Long response = 0;
        openForm(d, 0, InsertRecord, &response);
        auto w = d.window("Novo");
        EXPECT_EQ(w.shows("Empresa:"), (c.company == 1 ? "000001" : "000007"));
        EXPECT_TRUE(w.readOnly("Empresa:"));
        w.enter("Mês/Ano:", c.month);
        w.enter("Alíquota ICMS:", c.rate);
        w.press("&Ok");
        if (c.refusal.empty()) {
            EXPECT_FALSE(d.hasMessage());
            EXPECT_EQ(response, RequestCompleted);
        } else {
            EXPECT_EQ(answer(d, rt::ui::Ok), "Impossivel gravar registro, chave duplicada ao gravar: " + c.refusal);
            EXPECT_TRUE(d.hasWindow("Novo"));
            // The refused form stays open with its typed values, so cancelling asks for
            // confirmation and Yes lets it close before the next case.
            w.press("&Cancela");
            answer(d, rt::ui::Yes);
        }
    }
    // Two supplied rows plus the two accepted cases. Month sorts before company, so company 7's
    // July comes ahead of company 1's August.
    EXPECT_EQ(rates(), "1:2026-07-01:2.56 2:2026-07-01:3.10 7:2026-07-01:4.75 1:2026-08-01:1.25");

    // A row another program stored on the 15th goes back to the first when saved.
    db_->exec("INSERT INTO dulvan.aliqicmsaprov (id_empresa, mesano, aliq_icms) VALUES (1, '2026-09-15', 1)");
    // The key is generated by the insert, so it is read back through the day 15 that no other row
    // has.
    rt::Long id = std::stol(one("SELECT id_aliqicmsaprov FROM dulvan.aliqicmsaprov WHERE mesano='2026-09-15'"));
    Driver d;
    openForm(d, id, ChangeRecord);
    auto w = d.window("Editar");
    EXPECT_EQ(w.shows("Mês/Ano:"), "09/2026");
    // The largest rate with two decimals below the refused 100,00. The month is left untouched, so
    // its return to the first comes from saving and not from typing.
    w.enter("Alíquota ICMS:", "99,99");
    w.press("&Ok");
    EXPECT_FALSE(d.hasMessage());
    // Looked up by id, because the date it was inserted with is gone after the save.
    EXPECT_EQ(one("SELECT mesano || ' ' || aliq_icms FROM dulvan.aliqicmsaprov WHERE id_aliqicmsaprov=" + std::to_string(id)),
              "2026-09-01 99.99");
}

TEST_F(Aliqicmsaprov, BlankMonthAndRatesOf100AreRefused) {
    Driver d;
    rt::Long response = 0;
    openForm(d, 0, InsertRecord, &response);
    auto w = d.window("Novo");
    // type() enters the text without accepting the field, so this checks the picture alone;
    // enter() below also accepts it.
    w.type("Alíquota ICMS:", "100,00");
    EXPECT_NE(w.shows("Alíquota ICMS:"), "100,00");
    // Accepted, it is refused with the reason, never sent to the database.
    w.enter("Alíquota ICMS:", "100,00");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "O valor é grande demais para este campo.");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(w.focused(), "Alíquota ICMS:");
    w.enter("Alíquota ICMS:", "3,5");
    w.press("&Ok");
    // A blank month brings no message: Ok just puts the focus on the field, and the count of 2
    // shows that nothing was inserted.
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(w.focused(), "Mês/Ano:");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.aliqicmsaprov"), "2");
    // Cancel after a change asks; No keeps what was typed.
    w.press("&Cancela");
    EXPECT_EQ(answer(d, rt::ui::No), "Tem certeza que deseja cancelar?");
    EXPECT_EQ(w.shows("Alíquota ICMS:"), "3,50");
    w.press("&Cancela");
    answer(d, rt::ui::Yes);
    // The response is known once the form has closed, so it is read after the Yes.
    EXPECT_EQ(response, RequestCancelled);
}

TEST_F(Aliqicmsaprov, TheListShowsTheStationsCompanyAndRemembersItsPlace) {
    // With the supplied July row, company 1 now has months 1, 3 and 7. Company 2's July row must
    // stay out of the list.
    db_->exec("INSERT INTO dulvan.aliqicmsaprov (id_empresa, mesano, aliq_icms) VALUES "
              "(1, '2026-01-01', 1.00), (1, '2026-03-01', 1.50)");
    Driver d;
    regtest::startWith(d, BrowseAliqIcmsAprov, 0);
    auto w = d.window("Alíq. Aproveitamento ICMS - Faturamento Simples");
    EXPECT_EQ(regtest::columnOf(w, "list", 1), (std::vector<std::string>{"01/2026", "03/2026", "07/2026"}));
    EXPECT_EQ(regtest::columnOf(w, "list", 2).back(), "2,56");
    // No row has February, so the highlight goes to the next month present, 03/2026, at index 1.
    w.enter("Mês/Ano:", "02/2026");
    EXPECT_EQ(w.highlighted("list"), 1);
    w.rightClick("list");
    EXPECT_FALSE(d.hasPopup());
    w.move(40, 30);
    w.resize(640, 420);
    w.press("&Fechar");

    // Opened a second time on the same driver after a normal close: the position 40 and width 640
    // set above must come back from what the first window stored.
    regtest::startWith(d, BrowseAliqIcmsAprov, 0);
    auto again = d.window("Alíq. Aproveitamento ICMS - Faturamento Simples");
    EXPECT_EQ(again.geometry().x, 40);
    EXPECT_EQ(again.geometry().width, 640);
    again.press("&Fechar");
}

}  // namespace
