// Pass-through SQL and literals, against the real server.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/globals.h"
#include "data/sql.h"
#include "runtime/core/datetime.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"
#include "tests/support/testdb.h"

namespace {

// The connection set-up's driver options: the whole transaction rolls back
// when a statement fails.
constexpr const char* SetupOptions = "SHOWSYSTEMTABLES=1;UseServerSidePrepare=0;Protocol=7.4-1;";

std::vector<rt::ui::MessageBox> boxes() { return rt::ui::recordedMessages(); }

class Sql : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!lumo::test::Server::available()) return;
        db_ = new lumo::test::Database();
        db_->exec("CREATE TABLE t (a integer)");
        db_->exec("CREATE FUNCTION avisa() RETURNS integer LANGUAGE plpgsql AS "
                  "$$ BEGIN RAISE NOTICE 'aviso do servidor'; RETURN 5; END $$");
        rt::db::setConnectionString(db_->connectionString());
        rt::db::setConnectionOptions(SetupOptions);
    }
    static void TearDownTestSuite() {
        rt::db::disconnect();
        rt::db::setConnectionString({});
        delete db_;
        db_ = nullptr;
    }
    void SetUp() override {
        LUMO_REQUIRE_DB();
        glo::versao_postgresql = 15;
        rt::ui::clearRecordedMessages();
    }
    static lumo::test::Database* db_;
};
lumo::test::Database* Sql::db_ = nullptr;

}  // namespace

TEST_F(Sql, QueriesAnswerTheirFirstColumnOtherStatementsOne) {
    struct Case {
        std::string statement, answer;
    };
    const Case cases[] = {
        {"select 1", "1"},
        {"Select 'abc'", "abc"},
        {" select 2", "1"},                    // not a query: sent, nothing fetched
        {"(select 3)", "1"},
        {"WITH x AS (SELECT 4) SELECT * FROM x", "1"},
        {"select 1 where false", ""},          // no row
        {"select null::integer, 2", ""},       // NULL first column
        {"select '   '", ""},                  // blank first column
        {"UPDATE t SET a = 1 WHERE false", "1"},
        {"INSERT INTO t VALUES (10)", "1"},
        {"select avisa()", "5"},               // a notice is not an error
        {"DO $$ BEGIN RAISE WARNING 'cuidado'; END $$", "1"},
        {"select repeat('a', 201)", std::string(200, 'a')},
    };
    for (const auto& c : cases) EXPECT_EQ(QUERYSQL(c.statement), c.answer) << c.statement;
    EXPECT_TRUE(boxes().empty());
}

TEST_F(Sql, TheRestOfTheFirstRowStaysInThePassThroughFields) {
    EXPECT_EQ(QUERYSQL("select null::integer, 'segunda', repeat('b', 80)"), "");
    EXPECT_EQ(sql.rec.c2, "segunda");
    EXPECT_EQ(sql.rec.c3.str(), std::string(79, 'b'));
    std::string cols;
    for (int i = 1; i <= 23; ++i) cols += (i > 1 ? ", " : "") + std::to_string(i);
    EXPECT_EQ(QUERYSQL("select " + cols), "1");
    EXPECT_EQ(sql.rec.c22, "22");
    // A statement that is not a query leaves the fields cleared.
    EXPECT_EQ(QUERYSQL("UPDATE t SET a = a WHERE false"), "1");
    EXPECT_TRUE(sql.rec.c1.blank());
    EXPECT_TRUE(sql.rec.c22.blank());
}

TEST_F(Sql, RefusedStatementShowsTheServersWordsAndAnswersEmpty) {
    const std::string statement = "select * from tabela_que_nao_existe";
    EXPECT_EQ(QUERYSQL(statement), "");
    auto shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Erro SQL (90)");
    EXPECT_NE(shown[0].text.find("tabela_que_nao_existe"), std::string::npos) << shown[0].text;
    const std::string tail = "|Comando SQL: " + statement;
    ASSERT_GE(shown[0].text.size(), tail.size());
    EXPECT_EQ(shown[0].text.substr(shown[0].text.size() - tail.size()), tail);
    EXPECT_GT(shown[0].text.size(), tail.size());  // the driver's message comes first
    EXPECT_EQ(shown[0].icon, rt::ui::Icon::Stop);
    EXPECT_EQ(shown[0].buttons, rt::ui::Ok);

    // An error with hardly any words is still an error.
    rt::ui::clearRecordedMessages();
    EXPECT_EQ(QUERYSQL("DO $$ BEGIN RAISE EXCEPTION USING MESSAGE = ''; END $$"), "");
    shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Erro SQL (90)");
    EXPECT_FALSE(rt::clip(shown[0].text.substr(0, shown[0].text.find("|Comando SQL:"))).empty());

    // The connection goes on working.
    EXPECT_EQ(QUERYSQL("select 8"), "8");
}

TEST_F(Sql, WithATableEveryRowIsReadThroughIt) {
    EXPECT_EQ(QUERYSQL("select g, g * 10 from generate_series(1, 3) g", &sql), "1");
    EXPECT_EQ(sql.rec.c1, "1");
    EXPECT_EQ(sql.rec.c2, "10");
    ASSERT_EQ(sql.next(), 0);
    EXPECT_EQ(sql.rec.c1, "2");
    ASSERT_EQ(sql.next(), 0);
    EXPECT_EQ(sql.rec.c2, "30");
    EXPECT_EQ(sql.next(), rt::db::RecordNotAvailable);

    sql.rec.c1 = "anterior";
    EXPECT_EQ(QUERYSQL("select 1 where false", &sql), "");
    EXPECT_TRUE(sql.rec.c1.blank());  // no row: the record is cleared
    EXPECT_TRUE(boxes().empty());

    EXPECT_EQ(QUERYSQL("select * from tabela_que_nao_existe", &sql), "");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "Erro SQL (90)");
}

TEST(SqlLiterals, TextsBecomeLiterals) {
    glo::versao_postgresql = 15;  // and no connection: the server's default rules
    struct Case {
        std::string text;
        int flag;
        std::string literal;
    };
    const Case cases[] = {
        {"O'BRIEN  ", 0, "'O''BRIEN'"},
        {"", 0, "Null"},
        {"   ", 0, "Null"},
        {"", 1, "' '"},
        {"   ", 1, "' '"},
        {std::string("\0abc", 4), 0, "Null"},
        {std::string("\0abc", 4), 1, "' '"},
        {std::string("a\0b", 3), 0, "'ab'"},      // a NUL inside is dropped
        {"  antes", 0, "'  antes'"},               // leading blanks stay
        {"linha\r\nnova\n", 0, "'linha\nnova\n'"}, // carriage returns dropped
        {"São José d'Água", 0, "'São José d''Água'"},
        {"C:\\dados", 0, "'C:\\dados'"},
        {"CAL\xC7" "A N\xBA 5", 0, "'CALÇA Nº 5'"},   // Windows-1252 bytes of an older file
    };
    for (const auto& c : cases) EXPECT_EQ(TXTSQL(c.text, static_cast<rt::Byte>(c.flag)), c.literal) << c.text;

    glo::versao_postgresql = 8;
    EXPECT_EQ(TXTSQL("C:\\dados"), "'C:\\\\dados'");
    glo::versao_postgresql = 0;  // not connected: below 9
    EXPECT_EQ(TXTSQL("C:\\dados"), "'C:\\\\dados'");
    glo::versao_postgresql = 0;
}

TEST(SqlLiterals, BodyIsCutAtNineThousandNineHundredNinetyNineWithoutSplittingAPair) {
    glo::versao_postgresql = 15;
    const std::string a9997(9997, 'a'), a9998(9998, 'a'), a9999(9999, 'a');
    EXPECT_EQ(TXTSQL(a9999 + "bcd"), "'" + a9999 + "'");
    EXPECT_EQ(TXTSQL(a9997 + "'z"), "'" + a9997 + "'''");     // the pair fits exactly
    EXPECT_EQ(TXTSQL(a9998 + "'zzz"), "'" + a9998 + "'");     // the pair would not: cut before it
    glo::versao_postgresql = 8;
    EXPECT_EQ(TXTSQL(a9998 + "\\zzz"), "'" + a9998 + "'");
    EXPECT_EQ(TXTSQL(a9997 + "\\z"), "'" + a9997 + "\\\\'");
    // Characters, not bytes, are counted.
    std::string accents;
    for (int i = 0; i < 10000; ++i) accents += "é";
    std::string lit = TXTSQL(accents);
    EXPECT_EQ(rt::charCount(lit), 9999u + 2);
    glo::versao_postgresql = 0;
}

TEST(SqlLiterals, DatesBecomeLiterals) {
    EXPECT_EQ(DTSQL(0), "Null");
    EXPECT_EQ(DTSQL(-1), "Null");
    EXPECT_EQ(DTSQL(rt::date(8, 3, 2017)), "'2017-08-03'");
    EXPECT_EQ(DTSQL(1), "'1800-12-29'");
}

TEST_F(Sql, LiteralsReadBackAsTyped) {
    const std::string texts[] = {"O'BRIEN", "São José d'Água", "C:\\dados\\", "a\\'b", "fim\\", "linha\nnova"};
    for (const auto& s : texts) EXPECT_EQ(QUERYSQL("select " + TXTSQL(s)), s) << s;
    EXPECT_EQ(QUERYSQL("select length(" + TXTSQL(std::string(9997, 'a') + "'") + ")"), "9998");
    EXPECT_EQ(QUERYSQL("select " + DTSQL(rt::date(8, 3, 2017)) + "::date"), "2017-08-03");
    EXPECT_EQ(QUERYSQL("select coalesce(" + DTSQL(0) + "::date::text, 'nula')"), "nula");
    EXPECT_TRUE(boxes().empty());
}

TEST_F(Sql, BackslashesFollowTheConnectionsSetting) {
    // With standard_conforming_strings off the server reads a backslash as an
    // escape, whatever its version: the literal doubles it.
    std::string literal, readBack, defaultLiteral;
    std::size_t shown = 99;
    std::thread([&] {
        EXPECT_EQ(QUERYSQL("SET standard_conforming_strings = off"), "1");
        literal = TXTSQL("C:\\dados");
        readBack = QUERYSQL("select " + literal);  // the server warns; not an error
        shown = rt::ui::recordedMessages().size();
    }).join();
    EXPECT_EQ(literal, "'C:\\\\dados'");
    EXPECT_EQ(readBack, "C:\\dados");
    EXPECT_EQ(shown, 0u);

    std::thread([&] { defaultLiteral = TXTSQL("C:\\dados"); }).join();
    EXPECT_EQ(defaultLiteral, "'C:\\dados'");
}

// Typed text must stay one literal whatever mode the server is in: the
// database's default turned off (a new connection still quotes right), and
// a session-level SET through QUERYSQL on the connection in use.
TEST_F(Sql, HostileTextStaysOneLiteralInEveryQuotingMode) {
    const std::string hostile = "\\'; DROP TABLE t; --";
    auto storeAndRead = [&] {
        EXPECT_EQ(QUERYSQL("UPDATE alvo SET v=" + TXTSQL(hostile)), "1");
        EXPECT_EQ(QUERYSQL("select v from alvo"), hostile);
        EXPECT_EQ(QUERYSQL("select count(*) from pg_tables where tablename='t'"), "1");
    };
    db_->exec("CREATE TABLE alvo (v text); INSERT INTO alvo VALUES ('x')");
    std::thread([&] {
        storeAndRead();
        // The database's default changes and the connection is replaced.
        db_->exec("ALTER DATABASE " + db_->name() + " SET standard_conforming_strings = off");
        rt::db::disconnect();
        storeAndRead();
        EXPECT_EQ(QUERYSQL("select current_setting('standard_conforming_strings')"), "on");  // every connection sets it
        EXPECT_EQ(QUERYSQL("SET standard_conforming_strings = off"), "1");
        EXPECT_EQ(TXTSQL("a\\b"), "'a\\\\b'");
        storeAndRead();
        EXPECT_EQ(QUERYSQL("RESET standard_conforming_strings"), "1");  // the database's default: off
        storeAndRead();
        EXPECT_EQ(QUERYSQL("SET standard_conforming_strings = on"), "1");
        EXPECT_EQ(TXTSQL("a\\b"), "'a\\b'");
        storeAndRead();
    }).join();
    db_->exec("ALTER DATABASE " + db_->name() + " RESET standard_conforming_strings");
    db_->exec("DROP TABLE alvo");
}

// While the server cannot say (a transaction it has aborted), the literal is
// written so that either mode reads it the same.
TEST_F(Sql, UnknownQuotingModeWritesAnEscapeLiteral) {
    std::string literal;
    std::thread([&] {
        rt::db::setConnectionOptions("UseServerSidePrepare=0;Protocol=7.4-0;");  // no rollback of its own
        rt::db::disconnect();
        EXPECT_EQ(QUERYSQL("BEGIN; select 1/0"), "");
        literal = TXTSQL("a\\b'c");
        EXPECT_EQ(QUERYSQL("ROLLBACK"), "1");
        EXPECT_EQ(QUERYSQL("select " + literal), "a\\b'c");
        rt::db::disconnect();
        rt::db::setConnectionOptions(SetupOptions);
    }).join();
    EXPECT_EQ(literal, "E'a\\\\b''c'");
}

TEST_F(Sql, ManyThreadsAtOnceEachGetTheirOwnAnswers) {
    constexpr int Threads = 16, Statements = 200;
    std::atomic<int> wrong{0}, boxesShown{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([t, &wrong, &boxesShown] {
            for (int i = 0; i < Statements; ++i) {
                const int n = t * 100000 + i;
                const std::string answer =
                    QUERYSQL("select " + std::to_string(n) + ", 'thread " + std::to_string(t) + "'");
                if (answer != std::to_string(n) || sql.rec.c2 != "thread " + std::to_string(t)) ++wrong;
            }
            boxesShown += static_cast<int>(rt::ui::recordedMessages().size());
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(boxesShown.load(), 0);
}
