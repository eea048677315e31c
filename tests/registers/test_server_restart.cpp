// The database server restarted while a register is open: a PostgreSQL
// server of this program's own (the shared one of the other test programs
// stays up), restarted under the payment form's save, between typing and Ok,
// and under its list. Nothing is half-written, the form keeps what was
// typed, and the next action reconnects or says why not in Portuguese.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "data/tables/all.h"
#include "registers/common/frame.h"
#include "registers/sales/formapag.h"
#include "runtime/core/text.h"
#include "tests/registers/support.h"

using namespace registers;
using rt::ui::headless::Driver;
using rt::ui::headless::Screen;

namespace {

std::string root() { return regtest::sqlDir() + "/.."; }

// Runs `commands` in bash with the scripts' cluster helpers; its exit status.
int cluster(const std::string& commands) {
    std::string script = "set -e; source '" + root() + "/scripts/common.sh'; " + commands;
    std::string quoted;
    for (char c : script) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return std::system(("bash -c '" + quoted + "' >/dev/null 2>&1").c_str());
}

class ServerRestart : public regtest::Fixture {
protected:
    static void SetUpTestSuite() {
        if (!lumo::test::Server::available()) return;
        dir_ = new std::string(std::filesystem::temp_directory_path() /
                               ("lumo-restart-" + std::to_string(::getpid())));
        const auto s = lumo::test::Server::fromEnv();
        // Same user and password as the shared server; another port.
        ASSERT_EQ(cluster("pg_new '" + *dir_ + "' '" + s.password + "'; pg_createdb '" + *dir_ +
                          "' \"$PORT\" '" + s.templ + "'"),
                  0);
        sharedPort_ = new std::string(s.port);
        ::setenv("LUMO_PGPORT", portFile().c_str(), 1);
        makeDatabase({{"dulvan01.sql", "dulvan.formapag"},
                      {"dulvan01.sql", "dulvan.prazopag"},
                      {"dulvan01.sql", "dulvan.empresa"},
                      {"dulvan01.sql", "dulvan.nf"},
                      {"tov0001.sql", "tov.pedidos"},
                      {"dulvanfn01.sql", "dulvan.log"}});
    }
    static void TearDownTestSuite() {
        regtest::Fixture::TearDownTestSuite();
        if (!dir_) return;
        cluster("pg_stop '" + *dir_ + "'; rm -rf '" + *dir_ + "'");
        ::setenv("LUMO_PGPORT", sharedPort_->c_str(), 1);
        delete dir_;
        delete sharedPort_;
        dir_ = sharedPort_ = nullptr;
    }
    static std::string portFile() {
        std::ifstream in(*dir_ + "/data/postgresql.conf");
        std::string line, port;
        while (std::getline(in, line))
            if (line.rfind("port = ", 0) == 0) port = line.substr(7);
        return port;
    }
    static void stop() { ASSERT_EQ(cluster("as_pg \"$PG_BIN/pg_ctl\" -D '" + *dir_ + "/data' -m fast -w stop"), 0); }
    static void start() { ASSERT_EQ(cluster("pg_start '" + *dir_ + "'"), 0); }
    // Stops the server and starts it again (sessions ended as at a server
    // restart), `downFor` in between.
    static void restart(std::chrono::milliseconds downFor = std::chrono::milliseconds(0)) {
        stop();
        std::this_thread::sleep_for(downFor);
        start();
    }
    // The test's own reads (another station's, in effect) on a new connection.
    static void freshReads() { rt::db::disconnect(); }

    void SetUp() override {
        regtest::Fixture::SetUp();
        if (IsSkipped() || !db_) return;
        glo::id_empmatriz = 1;
        db_->exec("DROP TRIGGER IF EXISTS lenta ON dulvan.prazopag; "
                  "TRUNCATE dulvan.formapag, dulvan.prazopag RESTART IDENTITY; TRUNCATE dulvan.log; "
                  "TRUNCATE dulvan.empresa; INSERT INTO dulvan.empresa (id_empresa, razao_social, id_matriz) "
                  "VALUES (1, 'Matriz', 1); INSERT INTO dulvan.formapag (id_formapag, id_empresa, codigo, descr, "
                  "numparc, arred, prazo_medio) VALUES (1, 1, 1, 'Tres vezes', 3, 0.01, 7); "
                  "SELECT setval('dulvan.formapag_id_formapag_seq', 20)");
        registers::forgetLastSaved();
        loginWith("Froma Pag", 1 | 2 | 4 | 8);
    }

    static void names() {
        formapag.setName("dulvan.formapag");
        prazopag.setName("dulvan.prazopag");
    }
    static void openNewForm(Driver& d) {
        regtest::startForm(
            d,
            []() -> rt::db::Table& {
                names();
                return formapag;
            },
            [] { return false; }, InsertRecord, UpdateFORMAPAG);
    }
    // "n:days:share" of the rows the form shows.
    static std::string shown(Screen& w) {
        std::string out;
        for (auto& r : w.rows("Nº")) {
            std::string share(rt::clip(r[2]));
            std::replace(share.begin(), share.end(), ',', '.');
            out += (out.empty() ? "" : " ") + std::to_string(std::stoi(r[0])) + ":" + std::string(rt::clip(r[1])) +
                   ":" + share;
        }
        return out;
    }
    static std::string stored() {
        return one("SELECT coalesce(string_agg(p.numparc || ':' || p.prazo || ':' || p.porpag::numeric(9,2), ' ' "
                   "ORDER BY p.numparc), '') FROM dulvan.prazopag p JOIN dulvan.formapag f USING (id_formapag) "
                   "WHERE f.descr = 'Reinicio'");
    }
    // Every message shown until none is left, each answered Ok.
    static std::string messages(Driver& d) {
        std::string said;
        while (d.hasMessage()) {
            said += d.message().text + "\n";
            d.answer(rt::ui::Ok);
        }
        return said;
    }
    // A new form "Reinicio" with three instalments, the second at 30 days.
    static Screen typed(Driver& d) {
        openNewForm(d);
        auto w = d.window("Novo");
        w.type("Descrição:", "Reinicio");
        w.enter("Nº Parcelas:", "3");
        w.highlight("Nº", 1);
        w.press("&Editar");
        auto p = d.window("Prazo Parcela");
        p.enter("Prazo:", "30");
        p.press("&Ok");
        return w;
    }

    static std::string* dir_;
    static std::string* sharedPort_;
};
std::string* ServerRestart::dir_ = nullptr;
std::string* ServerRestart::sharedPort_ = nullptr;

// Restarted between typing and Ok: Ok makes the working copy again on a new
// connection, says so once and saves what was typed.
TEST_F(ServerRestart, BetweenTypingAndOkTheTypedRowsAreSaved) {
    Driver d;
    auto w = typed(d);
    EXPECT_EQ(shown(w), "1:0:33.33 2:30:33.33 3:0:33.34");
    restart();
    freshReads();
    w.press("&Ok");
    std::string said = messages(d);
    EXPECT_NE(said.find("perdida e restabelecida"), std::string::npos) << said;
    EXPECT_EQ(stored(), "1:0:33.33 2:30:33.33 3:0:33.34");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log"), "1");
    if (w.open()) w.press("&Cancelar");
    messages(d);
}

// Restarted while the save waits inside its transaction: nothing of it is
// stored, the user is told in Portuguese, the form keeps the typed rows, and
// the next Ok stores them whole.
TEST_F(ServerRestart, UnderASaveNothingIsHalfWrittenAndTheNextOkSaves) {
    db_->exec("CREATE OR REPLACE FUNCTION dulvan.lenta() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
              "PERFORM pg_sleep(30); RETURN NEW; END $$; CREATE TRIGGER lenta BEFORE INSERT ON dulvan.prazopag "
              "FOR EACH ROW EXECUTE FUNCTION dulvan.lenta()");
    Driver d;
    auto w = typed(d);
    // The save's first instalment sleeps in the trigger; the server restarts under it.
    std::thread restarter([] {
        for (int i = 0; i < 200; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            try {
                db_->exec("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_stat_activity WHERE wait_event = 'PgSleep') "
                          "THEN RAISE EXCEPTION 'not yet'; END IF; END $$");
                break;
            } catch (const std::exception&) {
            }
        }
        restart(std::chrono::milliseconds(300));
    });
    w.press("&Ok");
    restarter.join();
    freshReads();
    std::string said = messages(d);
    EXPECT_FALSE(said.empty());
    // Told in Portuguese, never in the driver's English alone.
    EXPECT_TRUE(said.find("conexão") != std::string::npos || said.find("Conexão") != std::string::npos) << said;
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.formapag WHERE descr = 'Reinicio'"), "0");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.prazopag"), "0");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log"), "0");
    ASSERT_TRUE(w.open());
    EXPECT_EQ(w.shows("Descrição:"), "Reinicio");
    EXPECT_EQ(shown(w), "1:0:33.33 2:30:33.33 3:0:33.34");

    db_->exec("DROP TRIGGER lenta ON dulvan.prazopag");
    w.press("&Ok");
    said = messages(d);
    EXPECT_EQ(stored(), "1:0:33.33 2:30:33.33 3:0:33.34") << said;
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.formapag WHERE descr = 'Reinicio'"), "1");
    if (w.open()) w.press("&Cancelar");
    messages(d);
}

// The list open across a restart: its next read reconnects and shows the
// rows. A read while the server is down says so in Portuguese and leaves
// the list as it was; the read after the start shows the rows.
TEST_F(ServerRestart, AListReadsAgainAfterARestart) {
    Driver d;
    d.start(
        [] {
            names();
            formapag.clear();
            GlobalRequest = 0;
            BROWSEFORMAPAG();
        },
        "BROWSEFORMAPAG");
    auto l = d.window("Formas de Pagamento");
    l.tab("Código");
    EXPECT_EQ(regtest::columnOf(l, "list", 0), std::vector<std::string>{"000001"});
    db_->exec("INSERT INTO dulvan.formapag (id_formapag, id_empresa, codigo, descr, numparc, arred, prazo_medio) "
              "VALUES (2, 1, 2, 'Duas vezes', 2, 0.01, 0)");
    restart();
    freshReads();
    l.enter("Código:", "2");
    EXPECT_EQ(messages(d), "");
    EXPECT_EQ(regtest::columnOf(l, "list", 0), (std::vector<std::string>{"000001", "000002"}));

    stop();
    l.enter("Código:", "1");
    std::string said = messages(d);
    EXPECT_TRUE(said.find("conexão") != std::string::npos || said.find("Conexão") != std::string::npos) << said;
    ASSERT_TRUE(l.open());
    start();
    freshReads();
    // The failed read left the list empty; another order reads it again.
    l.tab("Id");
    said = messages(d);
    EXPECT_EQ(regtest::columnOf(l, "list", 0), (std::vector<std::string>{"000001", "000002"})) << said;
    l.press("&Fechar");
    messages(d);
}

}  // namespace
