#pragma once
// Fixture of the register tests: a database of the test program's own with
// the tables the registers use, made by the schema scripts' own blocks, a
// logged-in operator, and the headless window driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/local.h"
#include "platform/access/access.h"
#include "runtime/db/table.h"
#include "runtime/ui/headless/driver.h"
#include "runtime/ui/message.h"
#include "tests/support/login.h"
#include "tests/support/testdb.h"

namespace regtest {

// Column `c` of the rows a list shows.
inline std::vector<std::string> columnOf(rt::ui::headless::Screen& w, std::string_view list, std::size_t c) {
    std::vector<std::string> out;
    for (auto& r : w.rows(list)) out.push_back(r.at(c));
    return out;
}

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

// Starts `form` on a procedure thread as its list calls it: `table` names
// the thread's tables and gives the form's (record buffers are per thread),
// `key` sets the row's key in its record (false: no row, as for an insert);
// the row is read by its primary key, watched; the request goes in
// GlobalRequest and `response` gets the form's answer.
inline void startForm(rt::ui::headless::Driver& d, std::function<rt::db::Table&()> table,
                      std::function<bool()> key, rt::Long action, std::function<void()> form,
                      rt::Long* response = nullptr) {
    d.start(
        [table, key, action, form, response] {
            rt::db::Table& t = table();
            t.open();
            t.clear();
            if (key()) {
                t.watch();
                t.get();
            }
            GlobalRequest = action;
            form();
            if (response) *response = GlobalResponse;
            t.close();
        },
        "form");
}

// The tables the customer form reads and writes, by script.
inline std::vector<std::pair<std::string, std::string>> customerFormTables() {
    return {{"tov0001.sql", "tov.corrent"},     {"tov0001.sql", "tov.regiao"},
            {"tov0001.sql", "tov.portador"},    {"tov0001.sql", "tov.transp"},
            {"tov0001.sql", "calbet.moeind"},   {"tov0001.sql", "calbet.ctbconta"},
            {"tov0001.sql", "calbet.tes"},      {"dulvan01.sql", "dulvan.municipio"},
            {"dulvan01.sql", "dulvan.pais"},    {"dulvan01.sql", "dulvan.vendedor"},
            {"dulvan01.sql", "dulvan.formapag"}, {"dulvan01.sql", "dulvan.tabobsfiscal"},
            {"dulvan01.sql", "dulvan.tpcobr"},  {"dulvan01.sql", "dulvan.pauta"},
            {"dulvan01.sql", "dulvan.sticms"},  {"dulvan01.sql", "dulvan.st"},
            {"dulvan01.sql", "dulvan.socios"},  {"dulvan01.sql", "dulvan.autorizadoxml"},
            {"dulvanfn01.sql", "dulvan.log"},   {"tov0001.sql", "calbet.tesxctb"}};
}

// The company and the database names of the side tables the customer form
// uses, as a session sets them before the form opens.
inline void customerFormSettings() {
    glo::id_empmatriz = 1;
    glo::id_empctb = 1;
    diret.rec.portador = "tov.portador";
    diret.rec.transp = "tov.transp";
    diret.rec.formapag = "dulvan.formapag";
    diret.rec.socios = "dulvan.socios";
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
    // A system option (CFGSISTEMA) set as a station would, from this thread,
    // in the options file of the data folder beside the program's.
    static void option(rt::Long code, rt::Byte value) {
        std::filesystem::create_directories("../dados");
        ASSERT_EQ(cfgsis.open(), 0);
        cfgsis.clear();
        cfgsis.rec.codigo = code;
        bool found = cfgsis.get("KEYCODIGO") == 0;
        cfgsis.rec.opcao = value;
        ASSERT_EQ(found ? cfgsis.put() : cfgsis.add(), 0);
        cfgsis.close();
    }

    static lumo::test::Database* db_;
};
inline lumo::test::Database* Fixture::db_ = nullptr;

// A procedure of a register run on a thread of its own with a request; the
// answer and whatever `after` reads of the thread's buffers land in the test.
inline void startWith(rt::ui::headless::Driver& d, std::function<void()> procedure, rt::Long request,
                      std::function<void()> before = {}, std::function<void()> after = {},
                      rt::Long* response = nullptr) {
    d.start(
        [=] {
            if (before) before();
            GlobalRequest = request;
            try {
                procedure();
            } catch (const std::exception& e) {
                ADD_FAILURE() << "the procedure threw: " << e.what();
            }
            if (response) *response = GlobalResponse;
            if (after) after();
        },
        "register");
}

// A text report's lines with the printing date and time of its headings
// made constant, so that a report compares with its golden file.
inline std::string reportText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    static const std::regex stamp(R"(\d\d/\d\d/\d{4} \d\d:\d\d$)", std::regex::multiline);
    return std::regex_replace(all.str(), stamp, "DD/MM/AAAA HH:MM");
}
// The golden files beside the tests (found from the schema scripts' folder).
inline std::string goldenDir() { return sqlDir() + "/../tests/registers/golden"; }

}  // namespace regtest
