// GRAVALOG: one row of dulvan.log per call, texts quoted, the company as a
// number.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "data/auditlog.h"
#include "data/connection.h"
#include "data/globals.h"
#include "platform/host.h"
#include "runtime/core/text.h"
#include "runtime/db/table.h"
#include "runtime/ui/message.h"
#include "tests/support/testdb.h"

namespace {

// Every test gets a Database object of its own, and GRAVALOG reaches it through the runtime's
// connection string. No CONFIGDIRET runs here, so SetUp fills the server version by hand.
class AuditLog : public ::testing::Test {
protected:
    void SetUp() override {
        LUMO_REQUIRE_DB();
        db_ = std::make_unique<lumo::test::Database>();
        rt::db::setConnectionString(db_->connectionString() + "SHOWSYSTEMTABLES=1;UseServerSidePrepare=0;Protocol=7.4-1;");
        glo::versao_postgresql = 15;
        rt::ui::clearRecordedMessages();
    }
    void TearDown() override {
        // The runtime's session is in the database that db_ owns, so it is closed before that
        // object is destroyed. TearDown also runs when SetUp ended early, and resetting an empty
        // db_ does nothing.
        rt::db::disconnect();
        glo::clear();
        db_.reset();
    }
    // The newest row: station, user, operation, table, id, description, company
    // ("<null>" for NULL).
    static std::vector<std::string> newest() {
        // The coalesce calls keep NULL apart from an empty text. The eighth column, not among
        // those listed above, is 1 when the row has a date. Tests pick columns by position: 5 is
        // the description, 6 the company.
        return startup::firstRow(
            "SELECT coalesce(nome_cpd,'<null>'), coalesce(nome_usuario,'<null>'), operacao, tabela, "
            "coalesce(id,'<null>'), coalesce(descricao,'<null>'), coalesce(id_empresa::text,'<null>'), "
            "(data IS NOT NULL)::int FROM dulvan.log ORDER BY id_log DESC LIMIT 1");
    }
    std::unique_ptr<lumo::test::Database> db_;
};

TEST_F(AuditLog, WritesOneRowWithTheStationAndQuotedTexts) {
    EXPECT_EQ(GRAVALOG("INC", "regiao", "12  ", "Região D'Ávila", "7"), 1);
    // The station is cut to 19 characters, and an empty computer name is expected as NULL. The id
    // given as "12  " comes back without its trailing blanks.
    const std::string station(rt::charPrefix(host::computerName(), 19));
    EXPECT_EQ(newest(), (std::vector<std::string>{station.empty() ? "<null>" : station, "<null>", "INC", "regiao",
                                                  "12", "Região D'Ávila", "7", "1"}));
    // An empty description is stored as NULL, and the row is still written.
    EXPECT_EQ(GRAVALOG("EXC", "vendedor", "3", "", "7"), 1);
    EXPECT_EQ(newest().at(5), "<null>");
    EXPECT_TRUE(rt::ui::recordedMessages().empty());
}

TEST_F(AuditLog, TheCompanyGoesInAsANumberOrNull) {
    // Only a call that leaves the company out falls back on this 5. An empty text counts as given
    // and is stored as NULL.
    glo::id_empresa = 5;
    const std::pair<std::optional<std::string>, const char*> cases[] = {
        {"42", "42"},
        {" 42 ", "42"},
        {"-3", "-3"},
        {"", "<null>"},
        {"abc", "<null>"},
        {"1); DELETE FROM dulvan.log; --", "<null>"},
        {std::nullopt, "5"},   // none given: the current company
    };
    for (const auto& [given, stored] : cases) {
        SCOPED_TRACE(given.value_or("(none)"));
        ASSERT_EQ(given ? GRAVALOG("ALT", "regiao", "1", "x", *given) : GRAVALOG("ALT", "regiao", "1", "x"), 1);
        EXPECT_EQ(newest().at(6), stored);
    }
    // Seven cases, one row each. The text holding a DELETE was neither run nor a reason to drop
    // its own row.
    EXPECT_EQ(startup::firstRow("SELECT count(*) FROM dulvan.log").at(0), "7");
}

TEST_F(AuditLog, ARefusedRowIsShownAndAnsweredZero) {
    // With the table renamed the insert fails on the server while the connection stays up, so
    // GRAVALOG must return 0 and record one message instead of throwing.
    db_->exec("ALTER TABLE dulvan.log RENAME TO log_antigo");
    EXPECT_EQ(GRAVALOG("INC", "regiao", "1", "x", "1"), 0);
    ASSERT_EQ(rt::ui::recordedMessages().size(), 1u);
    EXPECT_EQ(rt::ui::recordedMessages()[0].caption, "Erro SQL (90)");
}

}  // namespace
