#pragma once
// Fixture of the directory tests: a database of the test program's own,
// cloned from the template the real schema upgrade built, and helpers to
// seed it and read it back on the test's own connection.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/passthrough.h"
#include "registers/common/frame.h"
#include "runtime/db/table.h"
#include "runtime/ui/headless/driver.h"
#include "runtime/ui/message.h"
#include "tests/support/login.h"
#include "tests/support/testdb.h"

namespace dirtest {

class Fixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!lumo::test::Server::available()) return;
        db_ = new lumo::test::Database();
        rt::db::setConnectionString(db_->connectionString());
        rt::db::setConnectionOptions("SHOWSYSTEMTABLES=1;UseServerSidePrepare=0;Protocol=7.4-1;");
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
        glo::versao_postgresql = 15;
        registers::forgetLastSaved();
        db_->exec("TRUNCATE lumo.assinantes, lumo.telefones, lumo.destaques, lumo.bairros, lumo.municipios, "
                  "lumo.atividades, lumo.tipologr RESTART IDENTITY");
        std::remove("vrklumo.ini");
    }
    static void exec(const std::string& sql) { db_->exec(sql); }
    // The first column of the first row, on the test's own connection.
    static std::string one(const std::string& query) { return QUERYSQL(query); }
    // Every row of a one-column query.
    static std::vector<std::string> column(const std::string& query) {
        rt::db::TableOf<SqlRecord> q;
        std::vector<std::string> out;
        q.open();
        if (q.sendSQL(query) == 0)
            while (q.next() == 0) out.emplace_back(q.rec.c1.clipped());
        q.close();
        return out;
    }
    // The cells of one column of a list as shown.
    static std::vector<std::string> shown(rt::ui::headless::Screen w, std::size_t column = 1,
                                          const std::string& list = "list") {
        std::vector<std::string> out;
        for (auto& r : w.rows(list)) out.push_back(r.size() > column ? r[column] : std::string());
        return out;
    }
    // The text of the last box shown while no window backend was installed.
    static std::string answer(const std::vector<rt::ui::MessageBox>& boxes) {
        return boxes.empty() ? std::string() : boxes.back().text;
    }
    // The oldest waiting message's text, answered with `button`.
    static std::string answer(rt::ui::headless::Driver& d, int button = rt::ui::Ok) {
        if (!d.hasMessage()) return {};
        std::string text = d.message().text;
        d.answer(button);
        return text;
    }

    // Starts a register list on a procedure thread of its own, as the menu
    // does, with GlobalRequest `request`; when asked, its GlobalResponse and
    // the id left in its record buffer (`id`) come back. The buffers are per
    // thread, so `clear` and `id` run on the list's thread.
    template <class Clear, class Id>
    static void runList(rt::ui::headless::Driver& d, const char* name, void (*list)(), Clear clear, Id id,
                        rt::Long request = 0, rt::Long* response = nullptr, rt::Long* chosen = nullptr) {
        d.start(
            [=] {
                clear();
                GlobalRequest = request;
                list();
                if (response) *response = GlobalResponse;
                if (chosen) *chosen = id();
            },
            name);
    }

    // Logs in a user holding `mask` on the rights key `key` (created on first use).
    static void loginWith(const std::string& key, rt::Long mask, const std::string& login = "joao") {
        useraccess::ensureSchema();
        lumo::test::loginWith(key, mask, login);
    }

    static lumo::test::Database* db_;
};
inline lumo::test::Database* Fixture::db_ = nullptr;

}  // namespace dirtest
