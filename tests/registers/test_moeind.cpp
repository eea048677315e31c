// Currencies and indices through the headless driver: the type rule, the
// decimal places and periodicity checks, the list's update button on a
// currency, and the picker the customer form calls by name.
#include <string>

#include "data/tables/calbet.h"
#include "registers/common/frame.h"
#include "registers/common/picker.h"
#include "registers/reference/moeind.h"
#include "tests/registers/support.h"

using rt::ui::headless::Driver;

namespace {

// The tables are built once for the suite and emptied before each test; each test then inserts the
// one row it needs, through the form or by SQL.
class MoeInd : public regtest::Fixture {
protected:
    static void SetUpTestSuite() {
        makeDatabase({{"tov0001.sql", "calbet.moeind"}, {"tov0001.sql", "calbet.indice"}});
    }
    void SetUp() override {
        regtest::Fixture::SetUp();
        if (IsSkipped() || !db_) return;
        // RESTART IDENTITY makes the next inserted row id 1, which the picker test expects as its
        // answer.
        db_->exec("TRUNCATE calbet.moeind, calbet.indice RESTART IDENTITY");
        registers::forgetLastSaved();
        loginWith("Moedas e Índices", 1 | 2 | 4 | 8 | 16);
    }
    // Starts the form as an insert with an open, cleared record and closes the table afterwards.
    // The response is written through the pointer, so the caller's variable must outlive the form;
    // callers set it to -1 first to tell "not yet answered" from a real answer.
    static void startInsert(Driver& d, rt::Long& response) {
        regtest::startWith(
            d, UpdateMoeInd, registers::InsertRecord, [] { moeind.open(); moeind.clear(); }, [] { moeind.close(); },
            &response);
    }
};

// Switching the type back and forth in one form shows that fields are closed again as well as
// opened. The last switch to "Moeda" must also set the indicator type to "Moeda", although that
// field is then disabled.
TEST_F(MoeInd, TheTypeDecidesWhichFieldsOpen) {
    Driver d;
    rt::Long response = -1;
    startInsert(d, response);
    auto f = d.window("Novo Moeda/Indice");
    EXPECT_EQ(f.shows("Nº casas decimais:"), "2");
    EXPECT_FALSE(f.enabled("&Atualizar Indicadores"));
    struct Case {
        const char* tipo;
        bool kind, period, conv;
    } cases[] = {{"Moeda", false, false, true}, {"Indicador", true, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tipo);
        f.choose("Tipo:", c.tipo);
        EXPECT_EQ(f.enabled("Tp do Indicador:"), c.kind);
        EXPECT_EQ(f.enabled("Periodicidade"), c.period);
        EXPECT_EQ(f.enabled("Valor p/conversão:"), c.conv);
        EXPECT_FALSE(f.enabled("&Atualizar Indicadores"));   // never while inserting
    }
    f.choose("Tipo:", "Moeda");
    EXPECT_EQ(f.shows("Tp do Indicador:"), "Moeda");
    f.enter("Descr. no singular:", "Dólar");
    f.press("&Ok");
    EXPECT_EQ(response, registers::RequestCompleted);
    // Read in order: type 1, indicator type M, periodicity 0 and the two decimal places the form
    // proposed.
    EXPECT_EQ(one("SELECT tipo::text || tipo_indicador || perio::text || cdeci::text FROM calbet.moeind"), "1M02");
}

// Six is the highest number of decimal places accepted: 7 brings the message as soon as the field
// is left and returns the focus to it, 6 passes.
TEST_F(MoeInd, DecimalPlacesAndPeriodicityAreChecked) {
    Driver d;
    rt::Long response = -1;
    startInsert(d, response);
    auto f = d.window("Novo Moeda/Indice");
    f.choose("Tipo:", "Indicador");
    f.enter("Descr. no singular:", "IGP-M");
    f.enter("Nº casas decimais:", "7");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Casas decimais do indice não pode ser maior que seis!");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(f.focused(), "Nº casas decimais:");
    f.enter("Nº casas decimais:", "6");
    EXPECT_FALSE(d.hasMessage());
    // An index without periodicity is not saved, silently.
    f.press("&Ok");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_TRUE(d.hasWindow("Novo Moeda/Indice"));
    EXPECT_EQ(one("SELECT count(*) FROM calbet.moeind"), "0");
    f.choose("Periodicidade", "Mensal");
    f.press("&Ok");
    EXPECT_EQ(response, registers::RequestCompleted);
    // Type 2, periodicity 2 for "Mensal" and 6 decimal places.
    EXPECT_EQ(one("SELECT tipo::text || perio::text || cdeci::text FROM calbet.moeind"), "226");
}

// Refusing the update must leave the picker usable: after the message is answered, the same window
// still selects the highlighted row.
TEST_F(MoeInd, UpdatingValuesOfACurrencyIsRefusedAndThePickerAnswersTheRow) {
    db_->exec("INSERT INTO calbet.moeind (tipo, d_sing, tipo_indicador, perio, cdeci) VALUES (1, 'Dólar', 'M', 0, 2)");
    Driver d;
    rt::Long response = -1, chosen = 0;
    // The id is copied in the closing step, while the record still holds the selected row. It
    // starts at 0, so a 1 can only come from the selection.
    regtest::startWith(
        d, [] { BrowseMoeInd(); }, registers::SelectRecord, {}, [&chosen] { chosen = moeind.rec.id; }, &response);
    auto w = d.window("Moedas / Índices");
    EXPECT_EQ(regtest::columnOf(w, "list", 1), std::vector<std::string>{"Moeda"});
    w.press("Atualiza Índice/Cotação");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Tipo não permitir atualizar indice/cotação!");
    d.answer(rt::ui::Ok);
    EXPECT_FALSE(d.hasWindow("Atualização de Indices"));
    w.press("&Seleciona");
    EXPECT_EQ(response, registers::RequestCompleted);
    EXPECT_EQ(chosen, 1);
}

}  // namespace
