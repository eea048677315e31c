// The script runner: which blocks of a script run, when a script runs at all,
// and what a failing block leaves behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/connection.h"
#include "data/globals.h"
#include "data/upgrade.h"
#include "runtime/db/table.h"
#include "runtime/ui/headless/driver.h"
#include "runtime/ui/message.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace {

std::string one(const std::string& query) {
    std::vector<std::string> row = startup::firstRow(query);
    return row.empty() ? std::string("<none>") : row[0];
}

// Scripts of a schema "teste" of their own, in a script folder of the test.
class Runner : public ::testing::Test {
protected:
    void SetUp() override {
        LUMO_REQUIRE_DB();
        char tmpl[] = "/tmp/lumo-runner-XXXXXX";
        root_ = ::mkdtemp(tmpl);
        fs::create_directories(root_ / "sql");
        const char* old = std::getenv("LUMO_SQL_DIR");
        // Kept as a string, since the setenv that follows may invalidate the pointer.
        oldSqlDir_ = old ? old : "";
        setenv("LUMO_SQL_DIR", (root_ / "sql").c_str(), 1);
        setenv("LUMO_LOG", (root_ / "lumo.log").c_str(), 1);
        db_ = std::make_unique<lumo::test::Database>();
        // Block number 0 and empty dates stand for a schema on which nothing has run. The hits
        // table has no key, so a block that runs twice leaves two rows instead of an error.
        db_->exec("CREATE SCHEMA teste; "
                  "CREATE TABLE teste.cfg (id_cfg integer, seqatual integer, "
                  "dataatual1 timestamp without time zone, dataatual2 timestamp without time zone); "
                  "INSERT INTO teste.cfg (id_cfg, seqatual) VALUES (1, 0); "
                  "CREATE TABLE teste.hits (block integer)");
        const auto& s = db_->server();
        startup::Settings set;
        set.database = db_->name();
        set.server = s.host;
        set.port = s.port;
        set.user = s.user;
        set.password = s.password;
        rt::db::setConnectionString(startup::connectionString(set));
        rt::ui::clearRecordedMessages();
        startup::clearStatusTrace();
    }
    void TearDown() override {
        // The session is closed before the database object goes, because PostgreSQL refuses a
        // plain drop of a database that still has sessions.
        rt::db::disconnect();
        db_.reset();
        if (oldSqlDir_.empty())
            unsetenv("LUMO_SQL_DIR");
        else
            setenv("LUMO_SQL_DIR", oldSqlDir_.c_str(), 1);
        // root_ is still empty when the set-up ended before making its folder; googletest calls
        // TearDown in that case too.
        if (!root_.empty()) fs::remove_all(root_);
    }
    // Writes the script with its modification time `age` ago.
    void script(const std::string& text, std::chrono::seconds age = std::chrono::seconds(3600)) {
        const fs::path p = root_ / "sql" / "teste.sql";
        std::ofstream(p, std::ios::binary) << text;
        // Has to follow the write, which sets the time to now. The stream above is a temporary and
        // already closed here.
        fs::last_write_time(p, fs::file_time_type::clock::now() - age);
    }
    // Clears the trace first, so windowOpened() speaks of the latest run only. The tests expect 1
    // both for a script that ran through and for one that was not due, and 0 for a failure.
    std::uint8_t run(UpgradeReport* r = nullptr) {
        startup::clearStatusTrace();
        return runScript("teste.sql", "teste", 1, r);
    }
    static std::string hits() {
        std::string out;
        // Rows are only ever inserted here, so their physical position gives the order in which
        // the blocks ran: blocks 0 and 3 read as "0 3 ".
        for (const auto& row : startup::allRows("SELECT block FROM teste.hits ORDER BY ctid")) out += row.at(0) + " ";
        return out;
    }
    static bool windowOpened() {
        for (const auto& t : startup::statusTrace())
            if (t == "abre: Executando Comando SQL...") return true;
        return false;
    }
    fs::path root_;
    std::string oldSqlDir_;
    std::unique_ptr<lumo::test::Database> db_;
};

// The text before the first SEQ line forms block 0, which has no number to be remembered by. The
// line ends are CRLF, and block 3 spreads over two lines with trailing blanks.
const std::string blocks123 =
    "-- cabeçalho: texto do bloco 0\r\n"
    "INSERT INTO teste.hits VALUES (0);\r\n"
    "--RUN--\r\n"
    "--SEQ 0001\r\n"
    "INSERT INTO teste.hits VALUES (1);\r\n"
    "--RUN--\r\n"
    "--SEQ 0002\r\n"
    "INSERT INTO teste.hits VALUES (2);\r\n"
    "--RUN--\r\n"
    "--SEQ 0003\r\n"
    "INSERT INTO teste.hits\r\n"
    "  VALUES (3);   \r\n"
    "--RUN--\r\n";

TEST_F(Runner, RunsNewBlocksOnlyAndOnlyWhenTheFileIsNewer) {
    db_->exec("UPDATE teste.cfg SET seqatual = 2");
    script(blocks123, std::chrono::hours(2));
    EXPECT_EQ(run(), 1);
    // With 2 stored, blocks 1 and 2 are passed over and 3 runs; block 0 runs whenever the script
    // does.
    EXPECT_EQ(hits(), "0 3 ");
    EXPECT_EQ(one("SELECT seqatual FROM teste.cfg"), "3");
    EXPECT_TRUE(windowOpened());
    EXPECT_EQ(startup::statusTrace().back(), "fecha: Executando Comando SQL...");
    const std::string stamp = one("SELECT dataatual1 FROM teste.cfg");
    EXPECT_NE(stamp, "");

    // Unchanged: not even read.
    UpgradeReport r;
    EXPECT_EQ(run(&r), 1);
    EXPECT_TRUE(r.scriptsRun.empty());
    EXPECT_FALSE(windowOpened());
    EXPECT_EQ(hits(), "0 3 ");

    // A newer file with a new block: block 0 again and the new block only.
    script(blocks123 + "--SEQ 0004\r\nINSERT INTO teste.hits VALUES (4);\r\n--RUN--\r\n", std::chrono::hours(1));
    // This file is an hour old, so older than the run just made, and still it runs: the stamp
    // compared is the time of the file that ran, two hours back, not the time of the run.
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(hits(), "0 3 0 4 ");
    EXPECT_EQ(one("SELECT seqatual FROM teste.cfg"), "4");
    EXPECT_NE(one("SELECT dataatual1 FROM teste.cfg"), stamp);

    // A file older than the recorded stamp is not run.
    script(blocks123 + "--SEQ 0005\r\nINSERT INTO teste.hits VALUES (5);\r\n--RUN--\r\n", std::chrono::hours(3));
    // Three hours old against a stamp of one hour: the file time decides before the block numbers
    // do, so the new block 5 stays out.
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(hits(), "0 3 0 4 ");
    EXPECT_FALSE(windowOpened());
    EXPECT_TRUE(rt::ui::recordedMessages().empty());
}

TEST_F(Runner, AFailingBlockIsRolledBackAndTriedAgainAtTheNextStart) {
    script("--SEQ 0001\nINSERT INTO teste.hits VALUES (1);\n--RUN--\n"
           "--SEQ 0002\nINSERT INTO teste.hits VALUES (2);\nINSERT INTO teste.falta VALUES (2);\n--RUN--\n"
           "--SEQ 0003\nINSERT INTO teste.hits VALUES (3);\n--RUN--\n");
    UpgradeReport r;
    EXPECT_EQ(run(&r), 0);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("bloco 2"), std::string::npos) << r.errors[0];
    EXPECT_NE(r.errors[0].find("teste.falta"), std::string::npos) << r.errors[0];
    // The first insert of block 2 is gone together with the failing second one, and block 3 was
    // not tried.
    EXPECT_EQ(hits(), "1 ");
    // The number moves forward block by block, so the work of block 1 is kept.
    EXPECT_EQ(one("SELECT seqatual FROM teste.cfg"), "1");
    // The stamp is written only when the whole script has gone through. Left null, it keeps the
    // unchanged file due at the next start.
    EXPECT_EQ(one("SELECT dataatual1 IS NULL FROM teste.cfg"), "1");
    EXPECT_EQ(one("SELECT 1"), "1");   // the connection is not left in an aborted transaction
    bool shown = false;
    for (const auto& t : startup::statusTrace())
        shown |= t.find("Erro (90): ") != std::string::npos && t.find("teste.falta") != std::string::npos;
    EXPECT_TRUE(shown);

    // Same file, next start: the failed block runs again, from where it failed.
    db_->exec("CREATE TABLE teste.falta (n integer)");
    EXPECT_EQ(run(), 1);
    // Starts from the stored 1, so block 1 is not repeated: a second run of it would read "1 1 2 3
    // ".
    EXPECT_EQ(hits(), "1 2 3 ");
    EXPECT_EQ(one("SELECT seqatual FROM teste.cfg"), "3");
    EXPECT_EQ(one("SELECT dataatual1 IS NULL FROM teste.cfg"), "0");
}

// A block runs whole or not at all: one that would end (or begin) its
// transaction itself is refused by file and line before any of it runs;
// words in bodies, literals and comments are no such statement.
TEST_F(Runner, ABlockThatControlsItsTransactionIsRefusedWhole) {
    // Block 2 carries the forbidden words in a comment, a dollar-quoted body and a literal, and
    // must run; block 3 has a real commit, in lower case, as the eleventh line of the file.
    script("--SEQ 0001\nINSERT INTO teste.hits VALUES (1);\n--RUN--\n"
           "--SEQ 0002\n-- COMMIT; here is a comment\nDO $$BEGIN INSERT INTO teste.hits VALUES (2); END$$;\n"
           "INSERT INTO teste.hits SELECT length('ROLLBACK; END;');\n--RUN--\n"
           "--SEQ 0003\nINSERT INTO teste.hits VALUES (3);\ncommit;\nINSERT INTO teste.falta VALUES (3);\n--RUN--\n"
           "--SEQ 0004\nINSERT INTO teste.hits VALUES (4);\n--RUN--\n");
    UpgradeReport r;
    EXPECT_EQ(run(&r), 0);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("teste.sql"), std::string::npos) << r.errors[0];
    EXPECT_NE(r.errors[0].find("linha 11 (bloco 3)"), std::string::npos) << r.errors[0];
    // 14 is the length of the literal 'ROLLBACK; END;', so block 2 ran in full. No 3 appears
    // although that insert stands before the commit, and block 4 was not reached.
    EXPECT_EQ(hits(), "1 2 14 ");
    EXPECT_EQ(one("SELECT seqatual FROM teste.cfg"), "2");
}

TEST_F(Runner, IgnoreErroRightAfterTheRunMarkToleratesTheFailure) {
    // Blocks 1 and 3 fail alike and differ only in the blank after the run mark. Without it the
    // failure of block 1 is passed over and block 2 runs; with it the words don't count, and the
    // script stops at 3.
    script("--SEQ 0001\nSELECT 1/0;\n--RUN--IGNORE ERRO\n"
           "--SEQ 0002\nINSERT INTO teste.hits VALUES (2);\n--RUN--\n"
           "--SEQ 0003\nSELECT 1/0;\n--RUN-- IGNORE ERRO\n"
           "--SEQ 0004\nINSERT INTO teste.hits VALUES (4);\n--RUN--\n");
    UpgradeReport r;
    EXPECT_EQ(run(&r), 0);
    EXPECT_EQ(hits(), "2 ");
    EXPECT_EQ(one("SELECT seqatual FROM teste.cfg"), "2");
    // The tolerated failure of block 1 leaves no entry in the report.
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("bloco 3"), std::string::npos) << r.errors[0];
}

TEST_F(Runner, ScriptsThatWouldRunCutOrNotAtAllFailInstead) {
    struct Case {
        const char* name;
        std::string text;
        const char* error;
    };
    std::string longBlock = "--SEQ 0001\nSELECT length('";
    // Fifty lines of 401 characters make 20,050, just past the limit of 19,999, while each line
    // stays below 512 so that the line limit is not what stops it.
    for (int i = 0; i < 50; ++i) longBlock += std::string(400, 'x') + "\n";
    longBlock += "');\n--RUN--\n";
    // The last member is a fragment the error text must contain, which ties each failure to its
    // own cause. The NUL is added as a one-character string because a plain literal would be cut
    // off at it.
    const Case cases[] = {
        {"longer than the collecting limit", longBlock, "19.999"},
        {"block without its run line", "--SEQ 0001\nINSERT INTO teste.hits VALUES (1);\n", "--RUN--"},
        {"run line lost before the next block",
         "--SEQ 0001\nINSERT INTO teste.hits VALUES (1);\n--SEQ 0002\nINSERT INTO teste.hits VALUES (2);\n--RUN--\n",
         "--RUN--"},
        {"line longer than 512", "--SEQ 0001\nSELECT '" + std::string(600, 'y') + "';\n--RUN--\n", "512"},
        {"NUL inside a block",
         "--SEQ 0001\nINSERT INTO teste.hits VALUES (1);" + std::string(1, '\0') +
             "INSERT INTO teste.hits VALUES (2);\n--RUN--\n",
         "linha 2"},
        {"CR-only line endings", "--SEQ 0001\rINSERT INTO teste.hits VALUES (1);\r--RUN--\r", "CR"},
        {"block number that is not a number", "--SEQ abcd\nINSERT INTO teste.hits VALUES (1);\n--RUN--\n",
         "--SEQ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so each begins with the bookkeeping of a script that has
        // never run.
        db_->exec("UPDATE teste.cfg SET seqatual = 0, dataatual1 = NULL");
        script(c.text);
        UpgradeReport r;
        EXPECT_EQ(run(&r), 0);
        // The good inserts in some of these scripts are not sent either: a script cut short must
        // leave neither rows nor a block number behind.
        EXPECT_EQ(r.blocksSent, 0);
        ASSERT_EQ(r.errors.size(), 1u);
        EXPECT_NE(r.errors[0].find(c.error), std::string::npos) << r.errors[0];
        EXPECT_EQ(hits(), "");
        EXPECT_EQ(one("SELECT coalesce(seqatual, 0) FROM teste.cfg"), "0");
        EXPECT_EQ(one("SELECT dataatual1 IS NULL FROM teste.cfg"), "1");
    }
}

TEST_F(Runner, AFailedBlockStaysOnTheRunnersWindowUntilTheUserClosesIt) {
    script("--SEQ 0001\nINSERT INTO teste.falta VALUES (1);\n--RUN--\n");
    rt::ui::headless::Driver driver;
    // 9 is neither of the results the tests expect from runScript, so finding it unchanged later
    // proves that the call has not returned.
    std::uint8_t result = 9;
    driver.start([&] {
        result = runScript("teste.sql", "teste", 1);
        rt::db::disconnect();
    });
    ASSERT_TRUE(driver.hasWindow("Executando Comando SQL..."));
    auto w = driver.window("Executando Comando SQL...");
    EXPECT_NE(w.shows("#1").find("INSERT INTO teste.falta VALUES (1);"), std::string::npos) << w.shows("#1");
    // rfind with position 0 tests for a prefix: the error line must begin with the code.
    EXPECT_EQ(w.shows("#2").rfind("Erro (90): ", 0), 0u) << w.shows("#2");
    EXPECT_NE(w.shows("#2").find("teste.falta"), std::string::npos);
    EXPECT_EQ(result, 9);   // still waiting for the user
    w.close();
    // Lets the procedure finish, so that result has been written before it is read.
    driver.idle();
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(driver.hasWindow("Executando Comando SQL..."));
}

TEST_F(Runner, AMissingScriptIsShownAndTheStartGoesOn) {
    UpgradeReport r;
    // Calls the runner directly, since run() has the name teste.sql built in. No such file was
    // written, and the failure comes back as 0 and not as an exception.
    EXPECT_EQ(runScript("nao_existe.sql", "teste", 2, &r), 0);
    ASSERT_EQ(rt::ui::recordedMessages().size(), 1u);
    const auto box = rt::ui::recordedMessages()[0];
    EXPECT_EQ(box.caption, "Aviso");
    // The message names the full path, built from the folder in LUMO_SQL_DIR, so the user sees
    // where the script was looked for.
    EXPECT_EQ(box.text, "Arquivo não encontrado (" + (root_ / "sql" / "nao_existe.sql").string() + ")!");
    EXPECT_FALSE(r.ok);
}

}  // namespace
