// The start-up watchdogs against real sessions: disabled triggers, a session
// blocked by one idle inside its transaction, and what a login without the
// rights may not do.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "data/connection.h"
#include "data/globals.h"
#include "data/watchdogs.h"
#include "runtime/db/table.h"
#include "runtime/ui/message.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A station of its own: one ODBC connection, autocommit.
class Session {
public:
    explicit Session(const std::string& conn) {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
        if (!SQL_SUCCEEDED(SQLDriverConnect(dbc_, nullptr, (SQLCHAR*)conn.c_str(), SQL_NTS, nullptr, 0, nullptr,
                                            SQL_DRIVER_NOPROMPT)))
            throw std::runtime_error("no connection");
        pid_ = value("SELECT pg_backend_pid()");
    }
    ~Session() {
        SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }
    // The first column of the first row ("" when none); false result on error.
    bool exec(const std::string& sql, std::string* first = nullptr) {
        SQLHSTMT st = nullptr;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st);
        SQLRETURN rc = SQLExecDirect(st, (SQLCHAR*)sql.c_str(), SQL_NTS);
        bool ok = SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
        if (ok && first && SQL_SUCCEEDED(SQLFetch(st))) {
            char buf[256];
            SQLLEN len = 0;
            SQLGetData(st, 1, SQL_C_CHAR, buf, sizeof buf, &len);
            *first = len == SQL_NULL_DATA ? "" : buf;
        }
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        return ok;
    }
    std::string value(const std::string& sql) {
        std::string v;
        if (!exec(sql, &v)) throw std::runtime_error("failed: " + sql);
        return v;
    }
    const std::string& pid() const { return pid_; }

private:
    SQLHENV env_ = nullptr;
    SQLHDBC dbc_ = nullptr;
    std::string pid_;
};

std::string one(const std::string& query) {
    std::vector<std::string> row = startup::firstRow(query);
    return row.empty() ? std::string("<none>") : row[0];
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool logged(const std::string& part) {
    for (const auto& l : startup::loggedLines())
        if (l.find(part) != std::string::npos) return true;
    return false;
}

class Watchdogs : public ::testing::Test {
protected:
    void SetUp() override {
        LUMO_REQUIRE_DB();
        char tmpl[] = "/tmp/lumo-watchdogs-XXXXXX";
        root_ = ::mkdtemp(tmpl);
        fs::create_directories(root_ / "bin");
        fs::create_directories(root_ / "rel");
        old_ = fs::current_path();
        fs::current_path(root_ / "bin");
        setenv("LUMO_LOG", (root_ / "lumo.log").c_str(), 1);
        db_ = std::make_unique<lumo::test::Database>();
        db_->exec("CREATE SCHEMA w; CREATE TABLE w.t (id int PRIMARY KEY, v int); INSERT INTO w.t VALUES (1, 0), (2, 0)");
        conn_ = db_->connectionString() + "SHOWSYSTEMTABLES=1;UseServerSidePrepare=0;Protocol=7.4-1;";
        rt::db::setConnectionString(conn_);
        glo::versao_postgresql = static_cast<rt::Byte>(std::stoi(one("SHOW server_version_num")) / 10000);
        settings("");
        rt::ui::clearRecordedMessages();
    }
    void TearDown() override {
        rt::db::disconnect();
        glo::clear();
        db_.reset();
        if (!root_.empty()) {
            fs::current_path(old_);
            fs::remove_all(root_);
        }
    }
    void settings(const std::string& mail) {
        std::ofstream("vrktov.cfg") << "[Configuração]\nDataBase=" << db_->name() << "\n[Correio]\nPasta Relatório="
                                    << (root_ / "rel").string() << "\n" << mail;
    }
    // `holder` holds row 1 idle inside its transaction; `waiter` waits for it.
    void block(Session& holder, Session& waiter, std::future<bool>& waiting) {
        ASSERT_TRUE(holder.exec("BEGIN"));
        ASSERT_TRUE(holder.exec("UPDATE w.t SET v = 1 WHERE id = 1"));
        waiting = std::async(std::launch::async, [&waiter] { return waiter.exec("UPDATE w.t SET v = 2 WHERE id = 1"); });
        for (int i = 0; i < 200; ++i) {
            if (one("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND pid = " + waiter.pid()) == "1")
                return;
            std::this_thread::sleep_for(20ms);
        }
        FAIL() << "the second session never waited";
    }
    fs::path root_, old_;
    std::unique_ptr<lumo::test::Database> db_;
    std::string conn_;
};

TEST_F(Watchdogs, DisabledTriggersAreSwitchedBackOnOncePerTable) {
    db_->exec("CREATE TABLE w.u (id int PRIMARY KEY, t_id int REFERENCES w.t (id)); "
              "CREATE SCHEMA \"Esquema X\"; CREATE TABLE \"Esquema X\".\"Tabela Y\" (n int); "
              "CREATE FUNCTION w.f() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NEW; END $$; "
              "CREATE TRIGGER a BEFORE INSERT ON \"Esquema X\".\"Tabela Y\" FOR EACH ROW EXECUTE FUNCTION w.f(); "
              "CREATE TRIGGER b BEFORE UPDATE ON \"Esquema X\".\"Tabela Y\" FOR EACH ROW EXECUTE FUNCTION w.f(); "
              "ALTER TABLE \"Esquema X\".\"Tabela Y\" DISABLE TRIGGER USER; ALTER TABLE w.u DISABLE TRIGGER ALL");
    std::vector<std::string> enabled = reenableTriggers();
    std::sort(enabled.begin(), enabled.end());
    EXPECT_EQ(enabled, (std::vector<std::string>{"\"Esquema X\".\"Tabela Y\"", "w.t", "w.u"}));
    EXPECT_EQ(one("SELECT count(*) FROM pg_trigger WHERE tgenabled = 'D'"), "0");
    EXPECT_TRUE(reenableTriggers().empty());
    EXPECT_TRUE(rt::ui::recordedMessages().empty());
}

TEST_F(Watchdogs, ABlockedSessionIsReportedAndItsIdleBlockerEndedWhenIdleLongEnough) {
    Session holder(conn_), waiter(conn_), idleAlone(conn_), elsewhere(lumo::test::Server::fromEnv().connectionString("postgres"));
    // Idle in transactions that block nobody: another database, and this one.
    ASSERT_TRUE(elsewhere.exec("BEGIN"));
    ASSERT_TRUE(elsewhere.exec("SELECT 1"));
    ASSERT_TRUE(idleAlone.exec("BEGIN"));
    ASSERT_TRUE(idleAlone.exec("UPDATE w.t SET v = 9 WHERE id = 2"));
    std::this_thread::sleep_for(1100ms);

    // Idle, but nobody waits: nothing to report or end.
    EXPECT_EQ(reportPendingTransactions(), "");
    EXPECT_EQ(terminateIdleTransaction(1s), 0);

    std::future<bool> waiting;
    block(holder, waiter, waiting);
    std::this_thread::sleep_for(1100ms);

    const std::string file = reportPendingTransactions();
    ASSERT_NE(file, "");
    EXPECT_EQ(fs::path(file).parent_path(), root_ / "rel");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    const std::string html = readFile(file);
    EXPECT_EQ(html.rfind("<table border=\"1\">\r\n<tr>\r\n<td>pid</td>\r\n<td>waiting</td>\r\n", 0), 0u) << html;
    EXPECT_NE(html.find("<td>" + waiter.pid() + "</td>\r\n<td>1</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("<td>" + holder.pid() + "</td>\r\n<td>0</td>\r\n<td>idle in transaction</td>"), std::string::npos);
    EXPECT_NE(html.find("<td>" + idleAlone.pid() + "</td>"), std::string::npos);
    EXPECT_EQ(html.find("<td>" + elsewhere.pid() + "</td>"), std::string::npos);   // another database
    EXPECT_EQ(html.substr(html.size() - 10), "</table>\r\n");
    EXPECT_TRUE(logged("nenhum e-mail enviado"));

    // Idle for less than asked ("4 of 5 minutes"): nothing is ended.
    EXPECT_EQ(terminateIdleTransaction(240s), 0);
    // Long enough: the blocker goes, the waiter goes on, the others stay.
    EXPECT_EQ(std::to_string(terminateIdleTransaction(1s)), holder.pid());
    ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(waiting.get());
    EXPECT_TRUE(idleAlone.exec("SELECT 1"));
    EXPECT_TRUE(elsewhere.exec("SELECT 1"));
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log WHERE operacao = 'SYS' AND tabela = 'SYS' AND id IS NULL "
                  "AND descricao = 'Terminate backend - PID " + holder.pid() + " - IP 127.0.0.1'"),
              "1");
    EXPECT_TRUE(rt::ui::recordedMessages().empty());
    idleAlone.exec("ROLLBACK");
    elsewhere.exec("ROLLBACK");
}

TEST_F(Watchdogs, TheMailerGetsTheReportAndTheCredentialsOnlyThroughItsInput) {
    const fs::path mailer = root_ / "mailer.sh";
    std::ofstream(mailer) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << (root_ / "args.txt").string() << "\"\ncat > \""
                          << (root_ / "stdin.txt").string() << ".tmp\"\nmv \"" << (root_ / "stdin.txt").string()
                          << ".tmp\" \"" << (root_ / "stdin.txt").string() << "\"\n";
    fs::permissions(mailer, fs::perms::owner_all);
    settings("Programa=" + mailer.string() +
             "\nPara=suporte@exemplo.com.br,ti@exemplo.com.br\nDe=lumo@exemplo.com.br\nServidor=smtp.exemplo.com.br"
             "\nUsuário=9c2e61b0f8d47a35e1c06b2d94f7a0e8\nSenha=c93e0d7a56b1f482e0a9c7d15b3e6f20\n");
    Session holder(conn_), waiter(conn_);
    std::future<bool> waiting;
    block(holder, waiter, waiting);

    const std::string file = reportPendingTransactions();
    ASSERT_NE(file, "");
    for (int i = 0; i < 250 && !fs::exists(root_ / "stdin.txt"); ++i) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(fs::exists(root_ / "stdin.txt"));
    EXPECT_EQ(readFile(root_ / "args.txt"), file + "\n-html\n-subject\nTRANSAÇÃO PENDENTE - " + db_->name() +
                                                "\n-to\nsuporte@exemplo.com.br,ti@exemplo.com.br\n-f\n"
                                                "lumo@exemplo.com.br\n-server\nsmtp.exemplo.com.br\n");
    EXPECT_EQ(readFile(root_ / "stdin.txt"), "9c2e61b0f8d47a35e1c06b2d94f7a0e8\nc93e0d7a56b1f482e0a9c7d15b3e6f20\n");
    const std::string log = readFile(root_ / "lumo.log");
    EXPECT_EQ(log.find("c93e0d7a56b1f482e0a9c7d15b3e6f20"), std::string::npos);
    EXPECT_EQ(log.find("9c2e61b0f8d47a35e1c06b2d94f7a0e8"), std::string::npos);
    EXPECT_NE(log.find(file), std::string::npos);
    holder.exec("ROLLBACK");
    EXPECT_EQ(waiting.wait_for(10s), std::future_status::ready);
}

// The report holds other sessions' SQL: a configured folder that is a
// symbolic link is not followed; it goes to a private folder of its own and
// both are gone once the mailer has ended.
TEST_F(Watchdogs, TheReportIsWrittenPrivatelyAndRemovedOnceMailed) {
    fs::create_directory_symlink(root_ / "rel", root_ / "link");
    const fs::path mailer = root_ / "mailer.sh";
    std::ofstream(mailer) << "#!/bin/sh\ncat > /dev/null\nls -ld \"$1\" \"$(dirname \"$1\")\" > \""
                          << (root_ / "seen.tmp").string() << "\"\nmv \"" << (root_ / "seen.tmp").string() << "\" \""
                          << (root_ / "seen.txt").string() << "\"\n";
    fs::permissions(mailer, fs::perms::owner_all);
    std::ofstream("vrktov.cfg") << "[Configuração]\nDataBase=" << db_->name() << "\n[Correio]\nPasta Relatório="
                                << (root_ / "link").string() << "\nPrograma=" << mailer.string()
                                << "\nPara=suporte@exemplo.com.br\n";
    Session holder(conn_), waiter(conn_);
    std::future<bool> waiting;
    block(holder, waiter, waiting);

    const fs::path file = reportPendingTransactions();
    ASSERT_NE(file, "");
    EXPECT_NE(file.parent_path(), root_ / "link");
    EXPECT_TRUE(fs::is_empty(root_ / "rel"));
    for (int i = 0; i < 250 && !fs::exists(root_ / "seen.txt"); ++i) std::this_thread::sleep_for(20ms);
    const std::string seen = readFile(root_ / "seen.txt");
    EXPECT_NE(seen.find("-rw------- "), std::string::npos) << seen;
    EXPECT_NE(seen.find("drwx------ "), std::string::npos) << seen;
    for (int i = 0; i < 250 && fs::exists(file.parent_path()); ++i) std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(file.parent_path()));
    holder.exec("ROLLBACK");
    EXPECT_EQ(waiting.wait_for(10s), std::future_status::ready);
}

TEST_F(Watchdogs, WhatTheLoginMayNotDoIsLoggedNotShown) {
    const std::string role = "wd_" + std::to_string(::getpid());
    lumo::test::Database::admin("DROP ROLE IF EXISTS " + role);
    lumo::test::Database::admin("CREATE ROLE " + role + " LOGIN PASSWORD 'Limitada1' IN ROLE pg_read_all_stats");
    db_->exec("GRANT USAGE ON SCHEMA w, dulvan TO " + role + "; GRANT INSERT ON dulvan.log TO " + role +
              "; CREATE FUNCTION w.f() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NEW; END $$; "
              "CREATE TRIGGER a BEFORE INSERT ON w.t FOR EACH ROW EXECUTE FUNCTION w.f(); "
              "ALTER TABLE w.t DISABLE TRIGGER a");
    Session holder(conn_), waiter(conn_);
    std::future<bool> waiting;
    block(holder, waiter, waiting);
    std::this_thread::sleep_for(1100ms);

    const auto& s = db_->server();
    rt::db::disconnect();
    rt::db::setConnectionString("DRIVER={PostgreSQL ANSI};DATABASE=" + db_->name() + ";SERVER=" + s.host +
                                ";PORT=" + s.port + ";UID=" + role + ";PWD=Limitada1;Protocol=7.4-1;");
    EXPECT_TRUE(reenableTriggers().empty());
    EXPECT_TRUE(logged("Gatilhos de w.t não religados"));
    EXPECT_EQ(terminateIdleTransaction(1s), 0);
    EXPECT_TRUE(logged("Sessão " + holder.pid()));
    EXPECT_TRUE(rt::ui::recordedMessages().empty());
    EXPECT_TRUE(holder.exec("SELECT 1"));

    rt::db::disconnect();
    holder.exec("ROLLBACK");
    EXPECT_EQ(waiting.wait_for(10s), std::future_status::ready);
    db_.reset();   // takes the role's grants with it
    lumo::test::Database::admin("DROP ROLE " + role);
}

}  // namespace
