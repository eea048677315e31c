// Index values: the next date of each periodicity, the form's insert loop
// proposing from the value just added, and the rate import (dates of seven
// or eight digits, values in either notation, lines refused and counted,
// instalment amounts kept, a read-only file).
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "data/tables/calbet.h"
#include "registers/common/frame.h"
#include "registers/reference/indicador.h"
#include "runtime/core/datetime.h"
#include "tests/registers/support.h"

using rt::ui::headless::Driver;

namespace {

// Lets the tables below be written day first, while rt::date takes the month first.
std::int32_t d(int day, int month, int year) { return rt::date(month, day, year); }

TEST(NextDate, FollowsThePeriodicity) {
    // Periodicities 3 to 6 go to the start of the next block of two, three, six or twelve months,
    // not a fixed distance ahead: under 3, 1 October gives 1 November; under 4, 1 August gives 1
    // October; under 5, 1 June gives 1 July; under 6, 1 March gives 1 January. Without a last
    // date, or with periodicity 0, the result is 0.
    struct Case {
        std::int32_t last;
        rt::Byte perio;
        std::int32_t next;
    } cases[] = {
        {d(31, 12, 2023), 1, d(1, 1, 2024)},  {d(15, 2, 2024), 1, d(16, 2, 2024)},
        {d(1, 12, 2023), 2, d(1, 1, 2024)},   {d(1, 5, 2024), 2, d(1, 6, 2024)},
        {d(1, 10, 2024), 3, d(1, 11, 2024)},  {d(1, 2, 2024), 3, d(1, 3, 2024)},
        {d(1, 12, 2024), 3, d(1, 1, 2025)},   {d(1, 8, 2024), 4, d(1, 10, 2024)},
        {d(1, 11, 2024), 4, d(1, 1, 2025)},   {d(1, 6, 2024), 5, d(1, 7, 2024)},
        {d(1, 7, 2024), 5, d(1, 1, 2025)},    {d(1, 3, 2024), 6, d(1, 1, 2025)},
        {0, 2, 0},                            {d(1, 3, 2024), 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(indices::nextDate(c.last, c.perio), c.next) << rt::dateToIso(c.last) << " " << int(c.perio);
}

TEST(RateLine, DatesAndValuesAcceptedAndRefused) {
    // The value is the sixth field, so a line with five is refused and anything after the sixth is
    // ignored. Seven digits are a day without its leading zero: 1012024 is 1 January 2024; six or
    // nine digits are refused. A comma makes the points thousands marks, so 1.234,56 and 1234.56
    // both give 1234.560000.
    struct Case {
        const char* line;
        std::int32_t data;
        const char* valor;   // nullptr: refused
    } cases[] = {
        {"01122023;;;;;5,123456;", d(1, 12, 2023), "5.123456"},
        {"1012024;;;;;5,2;", d(1, 1, 2024), "5.200000"},
        {"01012024;x;y;z;w;1.234,56;resto;mais", d(1, 1, 2024), "1234.560000"},
        {"01012024;;;;;1234.56;", d(1, 1, 2024), "1234.560000"},
        {"01012024;;;;;-0,5;", d(1, 1, 2024), "-0.500000"},
        {"31022024;;;;;1;", 0, nullptr},
        {"00012024;;;;;1;", 0, nullptr},
        {"012024;;;;;1;", 0, nullptr},
        {"010120245;;;;;1;", 0, nullptr},
        {"Data;a;b;c;d;Valor;", 0, nullptr},
        {"01012024;;;;;abc;", 0, nullptr},
        {"01012024;;;;;1234567890123456;", 0, nullptr},
        {"01012024;;;;5,1", 0, nullptr},
        {"", 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto r = indices::parseRateLine(c.line);
        if (!c.valor) {
            EXPECT_FALSE(r.has_value());
            // A refused line has no result to look into, so the comparisons below must be passed
            // over.
            continue;
        }
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->data, c.data);
        EXPECT_EQ(r->valor, c.valor);
    }
}

class Indicador : public regtest::Fixture {
protected:
    static void SetUpTestSuite() {
        makeDatabase({{"tov0001.sql", "calbet.moeind"}, {"tov0001.sql", "calbet.indice"}});
    }
    void SetUp() override {
        regtest::Fixture::SetUp();
        if (IsSkipped() || !db_) return;
        // Restarting the identity makes the ids predictable: IGP-M becomes 1 and Dólar 2, the
        // numbers the tests use without looking them up.
        db_->exec("TRUNCATE calbet.moeind, calbet.indice RESTART IDENTITY");
        db_->exec("INSERT INTO calbet.moeind (tipo, d_sing, tipo_indicador, perio, cdeci) VALUES "
                  "(2, 'IGP-M', 'I', 2, 4), (1, 'Dólar', 'M', 0, 6)");
        // The insert form proposes its date from the value just added, so nothing saved by an
        // earlier test may carry over.
        registers::forgetLastSaved();
    }
    // Gives the stored values as one line of "date=value/instalment" in date order. The coalesce
    // matters: joining text with NULL gives NULL, and string_agg leaves NULLs out, so a row
    // without an instalment amount would vanish from the result.
    static std::string values(int id) {
        return one("SELECT string_agg(to_char(data, 'DD/MM/YYYY') || '=' || valor::text || '/' || "
                   "coalesce(vl_parcela::text, 'null'), ' ' ORDER BY data) FROM calbet.indice WHERE id_moeind=" +
                   std::to_string(id));
    }
};

TEST_F(Indicador, TheInsertLoopProposesFromTheValueJustAdded) {
    db_->exec("INSERT INTO calbet.indice (id_moeind, data, valor, vl_parcela) VALUES "
              "(1, '2023-11-01', 1, 0), (1, '2024-03-01', 2, 0)");
    Driver drv;
    rt::Long response = -1;
    regtest::startWith(
        drv, UpdateIndicador, registers::InsertRecord,
        [] {
            moeind.open();
            moeind.rec.id = 1;
            moeind.get();
            indice.open();
            indice.clear();
        },
        [] {
            indice.close();
            moeind.close();
        },
        &response);
    auto f = drv.window("Novo");
    // Indicator 1 is monthly (perio 2) and its latest value is of 1 March 2024, hence April.
    EXPECT_EQ(f.shows("Data:"), "04/2024");   // after the latest
    f.enter("Data:", "12/2023");
    f.enter("Valor:", "1,5");
    f.press("&Ok");
    // The form stays open for another insert. December 2023 plus a month gives January 2024,
    // although March is still the latest value stored.
    EXPECT_EQ(f.shows("Data:"), "01/2024");   // after the one just added
    f.press("&Cancelar");
    // Cancelling the second proposal doesn't undo the first insert, so the request still counts as
    // completed.
    EXPECT_EQ(response, registers::RequestCompleted);
    EXPECT_EQ(values(1), "01/11/2023=1.000000/0.00 01/12/2023=1.500000/0.00 01/03/2024=2.000000/0.00");

    // No value yet: nothing proposed.
    regtest::startWith(
        drv, UpdateIndicador, registers::InsertRecord,
        [] {
            moeind.open();
            moeind.rec.id = 2;
            moeind.get();
            indice.open();
            indice.clear();
        },
        [] { moeind.close(); });
    // Indicator 2 has no value and its perio is 0; nextDate gives 0 for either, so the entry stays
    // blank.
    EXPECT_EQ(drv.window("Novo").shows("Data:"), "");
    drv.window("Novo").press("&Cancelar");
}

TEST_F(Indicador, TheImportAddsReplacesAndCountsKeepingInstalments) {
    // The odd amount 12.34 makes it visible that replacing the value leaves the instalment alone.
    db_->exec("INSERT INTO calbet.indice (id_moeind, data, valor, vl_parcela) VALUES (2, '2023-12-01', 9, 12.34)");
    std::filesystem::create_directories("../dados");
    const std::string path = "../dados/taxas.csv";
    {
        // The block closes the stream, so the whole file is on disk before the import reads it.
        // Binary mode keeps the line ends as written.
        std::ofstream out(path, std::ios::binary);
        // The first three bytes are the UTF-8 byte order mark, joined to the header line.
        out << "\xEF\xBB\xBF" << "Data;;;;;Valor;\r\n"
            << "01122023;;;;;5,123456;\r\n"
            << "1012024;;;;;5,2;\r\n"
            << "31022024;;;;;1;\r\n"
            << "02012024;;;;;5.25;\r\n"
            << "01122023;;;;;5,3;\r\n"
            << "\r\n";
    }
    ::chmod(path.c_str(), 0444);
    // The file is read-only by now, so for an ordinary user an import asking for write access
    // could not open it.
    indices::ImportCounts c;
    Driver drv;
    drv.start([&] { c = indices::importRates(path, 2); });
    drv.idle();
    EXPECT_FALSE(drv.hasMessage());
    EXPECT_TRUE(c.opened);
    EXPECT_EQ(c.added, 2);
    // 1 December stands in the file twice but counts once as replaced. The later line wins:
    // 5,123456 gives way to 5,3.
    EXPECT_EQ(c.replaced, 1);
    EXPECT_EQ(c.refused, 3);   // the header, the impossible date, the blank line
    EXPECT_EQ(values(2), "01/12/2023=5.300000/12.34 01/01/2024=5.200000/0.00 02/01/2024=5.250000/0.00");
    ::chmod(path.c_str(), 0644);

    // A file that is not there: the open's message, nothing else.
    drv.start([&] { c = indices::importRates("../dados/nada.csv", 2); });
    ASSERT_TRUE(drv.hasMessage());
    EXPECT_EQ(drv.message().caption, "Erro");
    EXPECT_NE(drv.message().text.find("ao abrir o arquivo \"../dados/nada.csv\"!"), std::string::npos);
    // importRates returns only after its message is answered, and c is assigned on that return;
    // until then it still holds the counts of the first import.
    drv.answer(rt::ui::Ok);
    drv.idle();
    EXPECT_FALSE(c.opened);
}

}  // namespace
