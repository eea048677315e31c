// The thread's ODBC connection under stress against a real server: many
// threads connecting at once, and a connection the server drops inside the
// caller's transaction.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/db/odbc.h"
#include "runtime/db/table.h"
#include "tests/support/testdb.h"

using namespace rt::db;
using rt::db::odbc::Connection;

namespace {

lumo::test::Database* db = nullptr;

class OdbcConnection : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!lumo::test::Server::available()) return;
        db = new lumo::test::Database();
        db->exec("CREATE TABLE tx (v text)");
        setConnectionString(db->connectionString());
        setConnectionOptions("UseServerSidePrepare=0;Protocol=7.4-1;");
    }
    static void TearDownTestSuite() {
        disconnect();
        delete db;
        db = nullptr;
    }
    void SetUp() override { LUMO_REQUIRE_DB(); }

    static int run(const std::string& sql) {
        auto c = Connection::current();
        return c ? c->exec(sql) : errorcode();
    }
    static std::string one(const std::string& sql) {
        auto c = Connection::current();
        std::vector<RawRow> rows;
        if (!c || c->exec(sql, {}, &rows) != 0 || rows.size() != 1 || !rows[0][0]) return "?";
        return *rows[0][0];
    }
    // Ends this thread's server session from another connection, as an
    // administrator shutdown does (57P01).
    static void killOwnSession() {
        std::string pid = one("SELECT pg_backend_pid()");
        db->exec("SELECT pg_terminate_backend(" + pid + ")");
    }
};

// The driver changes the process's locale while it connects: without a lock
// around it, threads connecting together corrupt its memory (seen under
// AddressSanitizer and ThreadSanitizer).
TEST_F(OdbcConnection, ManyThreadsReconnectingAtOnce) {
    constexpr int Threads = 24, Rounds = 20;
    std::vector<std::thread> threads;
    std::vector<int> wrong(Threads, 0);
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < Rounds; ++i) {
                if (connect() != 0 || one("SELECT " + std::to_string(t * 1000 + i)) != std::to_string(t * 1000 + i))
                    ++wrong[t];
                disconnect();
            }
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < Threads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

// Nothing of a transaction runs on a replacement connection: after the link
// is lost, its statements and its COMMIT fail until the caller rolls back.
TEST_F(OdbcConnection, TransactionLostWithTheLinkIsNeverHalfWritten) {
    std::thread([] {
        ASSERT_EQ(run("BEGIN"), 0) << fileerror();
        ASSERT_EQ(run("INSERT INTO tx VALUES ('T1')"), 0);
        ASSERT_EQ(run("INSERT INTO tx VALUES ('T2')"), 0);
        killOwnSession();
        EXPECT_EQ(run("INSERT INTO tx VALUES ('T3')"), FileSystemErr);
        EXPECT_TRUE(rt::db::linkLost()) << fileerrorcode() << " " << fileerror();
        for (const char* later : {"INSERT INTO tx VALUES ('T4')", "INSERT INTO tx VALUES ('T5')", "COMMIT"}) {
            EXPECT_EQ(run(later), FileSystemErr) << later;
            EXPECT_NE(fileerror().find("perdida durante a transação"), std::string::npos) << fileerror();
        }
        // COMMIT ended it; a new transaction is lost the same way until ROLLBACK.
        ASSERT_EQ(run("BEGIN; INSERT INTO tx VALUES ('U1')"), 0) << fileerror();
        killOwnSession();
        EXPECT_EQ(run("INSERT INTO tx VALUES ('U2')"), FileSystemErr);
        EXPECT_EQ(run("INSERT INTO tx VALUES ('U3')"), FileSystemErr);
        EXPECT_EQ(run("ROLLBACK"), 0);
        EXPECT_EQ(run("INSERT INTO tx VALUES ('V1')"), 0) << fileerror();
        disconnect();
    }).join();
    std::thread([] {
        EXPECT_EQ(one("SELECT string_agg(v, ',') FROM tx"), "V1");
        // Outside a transaction a dropped connection is replaced on next use.
        killOwnSession();
        run("SELECT 1");
        EXPECT_TRUE(rt::db::linkLost()) << fileerrorcode() << " " << fileerror();
        EXPECT_EQ(one("SELECT 2"), "2");
        EXPECT_FALSE(rt::db::linkLost());
        // A statement the server refuses is no lost link.
        EXPECT_EQ(run("SELECT * FROM nao_existe"), FileSystemErr);
        EXPECT_FALSE(rt::db::linkLost()) << fileerrorcode();
        disconnect();
    }).join();
}

// A statement the server refuses fails its whole transaction, whatever the
// driver does with it: later statements never reach the server (a sequence,
// which no rollback undoes, does not move), they and the COMMIT fail with
// the first failure's reason, nothing is stored, and the caller's ROLLBACK
// (or the failed COMMIT) ends that state.
TEST_F(OdbcConnection, RefusedStatementFailsTheWholeTransaction) {
    db->exec("CREATE TABLE tf (v text PRIMARY KEY CHECK (v <> 'mau')); CREATE SEQUENCE tf_seq");
    for (const char* protocol : {"Protocol=7.4-1;", "Protocol=7.4-2;", "Protocol=7.4-0;"})
        for (const char* end : {"COMMIT", "ROLLBACK"})
            for (const char* refused : {"INSERT INTO tf VALUES ('mau')", "INSERT INTO tf VALUES ('A')"}) {
                SCOPED_TRACE(std::string(protocol) + " " + end + " " + refused);
                std::thread([&] {
                    setConnectionOptions(std::string("UseServerSidePrepare=0;") + protocol);
                    std::string seq = one("SELECT last_value FROM tf_seq");
                    ASSERT_EQ(run("BEGIN"), 0) << fileerror();
                    ASSERT_EQ(run("INSERT INTO tf VALUES ('A')"), 0);
                    int rc = run(refused);
                    EXPECT_EQ(rc, std::string(refused).find("'A'") != std::string::npos ? DupKeyErr : FileSystemErr);
                    const std::string reason = fileerror();
                    for (const char* later : {"INSERT INTO tf VALUES ('B')", "SELECT nextval('tf_seq')"}) {
                        EXPECT_EQ(run(later), FileSystemErr) << later;
                        EXPECT_EQ(fileerrorcode(), "25P02");
                        EXPECT_EQ(fileerror(), reason);
                    }
                    auto c = Connection::current();
                    std::unique_ptr<odbc::Stream> s;
                    EXPECT_EQ(c->send("INSERT INTO tf VALUES ('C')", s), FileSystemErr);
                    EXPECT_TRUE(c->transactionFailed());
                    if (std::string(end) == "COMMIT") {
                        EXPECT_EQ(run(end), FileSystemErr);
                        EXPECT_NE(fileerror().find("nada dela foi gravado"), std::string::npos) << fileerror();
                        EXPECT_NE(fileerror().find(reason), std::string::npos) << fileerror();
                    } else {
                        EXPECT_EQ(run(end), 0) << fileerror();
                    }
                    EXPECT_FALSE(c->transactionFailed());
                    EXPECT_EQ(one("SELECT count(*) FROM tf"), "0");
                    EXPECT_EQ(one("SELECT last_value FROM tf_seq"), seq);
                    // The connection is outside any transaction again.
                    EXPECT_EQ(one("SELECT transaction_timestamp() = statement_timestamp()"), "1");
                    disconnect();
                }).join();
            }
    setConnectionOptions("UseServerSidePrepare=0;Protocol=7.4-1;");
}

// The driver leaves no log of the connection's traffic (world-readable, in
// the system's temporary folder) behind.
TEST_F(OdbcConnection, TheDriverWritesNoLog) {
    const auto started = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(2);
    std::thread([] {
        disconnect();
        EXPECT_EQ(one("SELECT 'segredo'"), "segredo");
        disconnect();
    }).join();
    const std::string mine = std::to_string(::getpid()) + ".log";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/tmp", ec)) {
        const std::string name = e.path().filename().string();
        if (!name.starts_with("psqlodbc_") || !name.ends_with(mine)) continue;
        EXPECT_LT(e.last_write_time(ec), started) << name;
    }
}

// Results are read a block of rows at a time: every value comes back whole
// and in place, whatever its length, across blocks and with NULLs between.
TEST_F(OdbcConnection, ResultsReadWholeAcrossBlocks) {
    auto c = Connection::current();
    ASSERT_TRUE(c);
    std::vector<RawRow> rows;
    ASSERT_EQ(c->exec("SELECT g, CASE WHEN g % 3 = 0 THEN NULL ELSE repeat(chr(65 + g % 26), g * 151) END, "
                      "'', CAST('ab' AS char(5)) FROM generate_series(1, 150) g ORDER BY g",
                      {}, &rows),
              0);
    ASSERT_EQ(rows.size(), 150u);
    for (int g = 1; g <= 150; ++g) {
        const RawRow& r = rows[static_cast<std::size_t>(g - 1)];
        ASSERT_EQ(r.size(), 4u);
        EXPECT_EQ(r[0], std::to_string(g));
        if (g % 3 == 0) EXPECT_FALSE(r[1]) << g;
        else EXPECT_EQ(r[1], std::string(static_cast<std::size_t>(g * 151), static_cast<char>('A' + g % 26))) << g;
        EXPECT_EQ(r[2], std::string());
        EXPECT_EQ(r[3], std::string("ab   "));
    }
    // No rows, and a statement that leaves no cursor.
    ASSERT_EQ(c->exec("SELECT 1 WHERE false", {}, &rows), 0);
    EXPECT_TRUE(rows.empty());
    ASSERT_EQ(c->exec("UPDATE tx SET v = v WHERE false RETURNING v", {}, &rows), 0);
    EXPECT_TRUE(rows.empty());
}

// A read that runs again and again keeps its statement handle and buffers
// by its widths: results of other shapes, bound values, more rows, a failed
// run and a new connection each read exactly their own rows, into the
// storage of the rows read before.
TEST_F(OdbcConnection, RepeatedReadsKeepTheirHandleAcrossShapes) {
    std::vector<std::size_t> widths;
    std::vector<RawRow> rows;
    auto read = [&](const std::string& sql, std::vector<Raw> params = {}) {
        auto c = Connection::current();
        return c ? c->exec(sql, params, &rows, nullptr, &widths) : -1;
    };
    const std::string longText(3000, 'x');
    ASSERT_EQ(read("SELECT g, CASE WHEN g = 2 THEN NULL ELSE 'v' || g END, repeat('x', 3000) "
                   "FROM generate_series(1, 3) g ORDER BY g"),
              0);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], (RawRow{"2", std::nullopt, longText}));
    EXPECT_EQ(rows[2], (RawRow{"3", "v3", longText}));
    // Fewer columns, a bound value, a NULL where a value was.
    ASSERT_EQ(read("SELECT NULL::text, CAST(? AS text) || g FROM generate_series(1, 2) g ORDER BY g", {"p"}), 0);
    EXPECT_EQ(rows, (std::vector<RawRow>{{std::nullopt, "p1"}, {std::nullopt, "p2"}}));
    // No bound value any more, and more rows than any block before.
    ASSERT_EQ(read("SELECT g, g * 2 FROM generate_series(1, 40) g ORDER BY g"), 0);
    ASSERT_EQ(rows.size(), 40u);
    for (int g = 1; g <= 40; ++g)
        EXPECT_EQ(rows[static_cast<std::size_t>(g - 1)], (RawRow{std::to_string(g), std::to_string(g * 2)}));
    // A failed run, then the same read again; then on a new connection.
    EXPECT_NE(read("SELECT no_such_column FROM tx"), 0);
    ASSERT_EQ(read("SELECT 'a', 'b', 'c'"), 0);
    EXPECT_EQ(rows, (std::vector<RawRow>{{"a", "b", "c"}}));
    disconnect();
    ASSERT_EQ(read("SELECT 'd', NULL"), 0);
    EXPECT_EQ(rows, (std::vector<RawRow>{{"d", std::nullopt}}));
    ASSERT_EQ(read("SELECT 1 WHERE false"), 0);
    EXPECT_TRUE(rows.empty());
}

TEST(TransactionEffect, ReadsTheStatementsThatOpenAndEndTransactions) {
    struct Case {
        const char* sql;
        int effect;
    };
    const Case cases[] = {
        {"BEGIN;", 1},
        {" begin transaction isolation level serializable", 1},
        {"START TRANSACTION", 1},
        {"COMMIT;", 0},
        {"end", 0},
        {"ROLLBACK", 0},
        {"abort;", 0},
        {"PREPARE TRANSACTION 'x'", 0},
        {"ROLLBACK TO SAVEPOINT a", -1},
        {"COMMIT PREPARED 'x'", -1},
        {"BEGIN; INSERT INTO t VALUES (1); COMMIT;", 0},
        {"COMMIT; BEGIN", 1},
        {"-- BEGIN\nSELECT 1", -1},
        {"/* COMMIT; */ BEGIN", 1},
        {"SELECT 'x; COMMIT'", -1},
        {"SELECT E'\\'; COMMIT'", -1},
        {"DO $$ BEGIN PERFORM 1; END $$", -1},
        {"UPDATE t SET begin = 1", -1},
        {"SELECT \"a;\" FROM t; BEGIN", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(odbc::transactionEffect(c.sql), c.effect) << c.sql;
}

// A query's own final LIMIT bounds its rows; one of a part of it does not.
TEST(QueryShape, ReadsTheRowsAFinalLimitAllows) {
    struct Case {
        const char* sql;
        bool streamable;
        long limit;
    };
    const Case cases[] = {
        {"select 1 from t where a=1 limit 1;", true, 1},
        {"SELECT a FROM t ORDER BY a LIMIT 9 OFFSET 18", true, 9},
        {"SELECT a FROM t", true, -1},
        {"SELECT a FROM t LIMIT ALL", true, -1},
        {"SELECT a FROM (SELECT a FROM t LIMIT 1) s", true, -1},
        {"(SELECT a FROM t LIMIT 1) UNION ALL (SELECT a FROM u)", true, -1},
        {"SELECT a FROM t WHERE b IN (SELECT b FROM u LIMIT 2) LIMIT 5", true, 5},
        {"SELECT 'LIMIT 1' FROM t", true, -1},
        {"SELECT a FROM t LIMIT 1 FOR UPDATE", false, -1},
        {"SELECT a FROM t LIMIT 1; DELETE FROM t", false, -1},
    };
    for (const auto& c : cases) {
        odbc::QueryShape shape = odbc::shapeOf(c.sql);
        EXPECT_EQ(shape.streamable, c.streamable) << c.sql;
        EXPECT_EQ(shape.limit, c.limit) << c.sql;
    }
}

TEST(ChangesDefinitions, SeesStatementsThatMayChangeWhatATableNameMeans) {
    struct Case {
        const char* sql;
        bool undoing;
        bool changes;
    };
    const Case cases[] = {
        {"ALTER TABLE t RENAME COLUMN a TO b", false, true},
        {"create temp table x (a int)", false, true},
        {"UPDATE t SET a = 1; DROP TABLE t", false, true},
        {"DO $$ BEGIN EXECUTE 'x'; END $$", false, true},
        {"SET search_path = compat, public", false, true},
        {"SELECT set_config('search_path', 'x', false)", false, true},
        {"DISCARD TEMP", false, true},
        {"INSERT INTO t VALUES ('Rua do Comércio', 'drop', E'\\\\', 'create')", false, false},
        {"SELECT \"create\" FROM t", false, false},
        {"SELECT 1 FROM t WHERE dropped = 0", false, false},
        {"SET lock_timeout = '1000ms'", false, false},
        {"ROLLBACK", false, false},
        {"ROLLBACK TO SAVEPOINT a", true, true},
    };
    for (const auto& c : cases) EXPECT_EQ(odbc::changesDefinitions(c.sql, c.undoing), c.changes) << c.sql;
}

// A braced password may hold ';' and '}' (doubled): it is masked whole.
TEST(ConnectionStrings, BracedPasswordsAreMaskedWhole) {
    struct Case {
        const char* conn;
        const char* redacted;
    };
    const Case cases[] = {
        {"DATABASE=x;PWD=abc;UID=u", "DATABASE=x;PWD=***;UID=u"},
        {"DATABASE=x;PWD={se;gr}}edo};UID=u", "DATABASE=x;PWD=***;UID=u"},
        {"Password = {a}}b;c}", "Password = ***"},
        {"UID={x;y};pwd=z", "UID={x;y};pwd=***"},
    };
    for (const auto& c : cases) EXPECT_EQ(redactConnectionString(c.conn), c.redacted) << c.conn;

    const std::string kept = connectionString();
    setConnectionString("DRIVER=x;PWD={se;gr}}edo};UID=u");
    const std::string scrubbed = odbc::scrub("falhou com {se;gr}}edo} e com se;gr}edo");
    setConnectionString(kept);
    EXPECT_EQ(scrubbed, "falhou com *** e com ***");
}

}  // namespace
