#pragma once
// Fixture of the register tests: a database of the test program's own with
// the tables the registers use, made by the schema scripts' own blocks, a
// logged-in operator, and the headless window driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/globals.h"
#include "data/sql.h"
#include "platform/access/access.h"
#include "runtime/db/table.h"
#include "runtime/ui/headless/driver.h"
#include "runtime/ui/message.h"
#include "tests/support/login.h"
#include "tests/support/testdb.h"

namespace regtest {

inline std::string sqlDir() {
    if (const char* d = std::getenv("LUMO_SQL_DIR")) return d;
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/tests/")) + "/sql";
}

// The block of a schema script that creates `table` ("dulvan.pais").
inline std::string blockOf(const std::string& script, const std::string& table) {
    std::ifstream in(sqlDir() + "/" + script);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str(), mark = "CREATE TABLE IF NOT EXISTS " + table + " (";
    std::size_t at = text.find(mark);
    if (at == std::string::npos) return {};
    // Blocks end at a line "--RUN--" (the words may stand inside comments too).
    std::size_t start = text.rfind("\n--RUN--", at);
    start = start == std::string::npos ? 0 : start + 8;
    std::size_t end = text.find("\n--RUN--", at);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

class Fixture : public ::testing::Test {
protected:
    // Tables by script: {"tov0001.sql", "tov.regiao"} ...
    static void makeDatabase(const std::vector<std::pair<std::string, std::string>>& tables) {
        if (!lumo::test::Server::available()) return;
        db_ = new lumo::test::Database();
        db_->exec("CREATE SCHEMA IF NOT EXISTS tov; CREATE SCHEMA IF NOT EXISTS dulvan; "
                  "CREATE SCHEMA IF NOT EXISTS calbet; CREATE SCHEMA IF NOT EXISTS lumo");
        for (auto& [script, table] : tables) {
            std::string block = blockOf(script, table);
            ASSERT_FALSE(block.empty()) << table << " in " << script;
            db_->exec(block);
        }
        rt::db::setConnectionString(db_->connectionString());
        rt::db::setConnectionOptions("SHOWSYSTEMTABLES=1;UseServerSidePrepare=0;Protocol=7.4-1;");
        useraccess::ensureSchema();
        std::string err;
        useraccess::createFirstSupervisor("admin", "Administrador", "segredo1", "segredo1", &err);
    }
    static void TearDownTestSuite() {
        rt::db::disconnect();
        rt::db::setConnectionString({});
        delete db_;
        db_ = nullptr;
    }
    void SetUp() override {
        LUMO_REQUIRE_DB();
        rt::ui::clearRecordedMessages();
        glo::id_empresa = 1;
        glo::versao_postgresql = 15;
    }
    void TearDown() override { AppNumQueue.clear(); }

    // Logs in a user holding `mask` on `key` (created on first use).
    static void loginWith(const std::string& key, rt::Long mask, const std::string& login = "joao") {
        lumo::test::loginWith(key, mask, login);
    }
    static void setRights(const std::string& key, rt::Long mask, const std::string& login = "joao") {
        auto user = useraccess::findUser(login);
        ASSERT_TRUE(useraccess::setRights(user->id, key, mask));
    }
    // The first column of the first row, read on the test's own connection.
    static std::string one(const std::string& query) { return QUERYSQL(query); }

    static lumo::test::Database* db_;
};
inline lumo::test::Database* Fixture::db_ = nullptr;

}  // namespace regtest
