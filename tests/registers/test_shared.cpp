// ValorOuNull and EmpresaTabComp.
#include "data/tables/all.h"
#include "registers/common/shared.h"
#include "tests/registers/support.h"

namespace {

TEST(ValorOuNull, ZeroEmptyAndNonNumbersAreNullNumbersCanonical) {
    // Zero counts as null by value, so "0.00" is null too. A comma is read as the decimal point,
    // surplus zeros are dropped, and text that only begins with a number is rejected whole: "1;
    // DROP TABLE x" does not become 1.
    const std::pair<const char*, const char*> cases[] = {
        {"0", "Null"}, {"", "Null"}, {"   ", "Null"}, {"0.00", "Null"}, {"12", "12"}, {"0012", "12"},
        {"12 ", "12"}, {"-3", "-3"}, {"12.50", "12.5"}, {"1,5", "1.5"}, {"abc", "Null"},
        {"1; DROP TABLE x", "Null"}, {"1e5", "Null"},
    };
    for (auto& [in, out] : cases) EXPECT_EQ(ValorOuNull(in), out) << in;
}

class TabComp : public regtest::Fixture {
protected:
    static void SetUpTestSuite() {
        makeDatabase({});
        if (!db_) return;
        std::string block = regtest::blockOf("dulvan01.sql", "dulvan.tabcomp");
        // The table may be defined in either script; the main one is tried first.
        if (block.empty()) block = regtest::blockOf("pending/registers.sql", "dulvan.tabcomp");
        ASSERT_FALSE(block.empty());
        db_->exec(block);
    }
    void SetUp() override {
        regtest::Fixture::SetUp();
        if (IsSkipped()) return;
        if (!db_) return;
        db_->exec("TRUNCATE dulvan.tabcomp; INSERT INTO dulvan.tabcomp VALUES (7, 'cstpadrao', 1), (7, 'o''x', 3)");
        // The kept pair outlives a test, so it is dropped after the table is refilled; otherwise
        // an answer from the test before could be returned.
        registers::clearTabCompCache();
        // Company 7 owns both mapped words and is also the fallback, so an answer of 7 means that
        // no mapping was used.
        tolvamip.rec.id_empresa = 7;
    }
};

TEST_F(TabComp, MapRowFallbackAndTheOnePairCache) {
    EXPECT_EQ(EmpresaTabComp("cstpadrao"), 1);
    EXPECT_EQ(EmpresaTabComp("o'x"), 3);              // the word is quoted
    EXPECT_EQ(EmpresaTabComp("nada"), 7);             // no map row: the current company
    // Added after "nada" was answered with 7, so the next call tells a kept answer from a fresh
    // query.
    db_->exec("INSERT INTO dulvan.tabcomp VALUES (7, 'nada', 9)");
    EXPECT_EQ(EmpresaTabComp("nada"), 7);             // the kept answer, no query
    EXPECT_EQ(EmpresaTabComp(""), 7);                 // empty word: the cache stays
    EXPECT_EQ(EmpresaTabComp("nada"), 7);
    EXPECT_EQ(EmpresaTabComp("cstpadrao"), 1);        // another word replaces the pair
    EXPECT_EQ(EmpresaTabComp("nada"), 9);
}

TEST_F(TabComp, AFailedLookupIsShownAndNotKept) {
    db_->exec("ALTER TABLE dulvan.tabcomp RENAME TO tabcomp_fora");
    EXPECT_EQ(EmpresaTabComp("cstpadrao"), 7);
    auto boxes = rt::ui::recordedMessages();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().caption, "Erro");
    db_->exec("ALTER TABLE dulvan.tabcomp_fora RENAME TO tabcomp");
    // An answer of 7 here would mean that the fallback of the failed lookup had been kept.
    EXPECT_EQ(EmpresaTabComp("cstpadrao"), 1);
}

}  // namespace
