#pragma once
// Fixture of the directory tests: a database of the test program's own,
// cloned from the template the real schema upgrade built, and helpers to
// seed it and read it back on the test's own connection.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/local.h"
#include "data/tables/lumo.h"
#include "data/tables/passthrough.h"
#include "directory/globals.h"
#include "registers/common/frame.h"
#include "runtime/db/table.h"
#include "runtime/ui/headless/driver.h"
#include "runtime/ui/message.h"
#include "tests/support/login.h"
#include "tests/support/testdb.h"

namespace dirtest {


// A line of the fixed-width subscriber file from its field values, each
// written at its byte positions (Windows-1252: give accented letters as
// their single bytes), blank between them, 600 bytes in all.
struct FixedLine {
    std::string phone, ddd = "48", name, given, surname, address, abbreviated, number, neighbourhood,
        municipality = "ALPHA", activity, person = "T";
    std::string text() const {
        std::string l(600, ' ');
        auto put = [&l](std::size_t from, std::size_t width, const std::string& v) {
            l.replace(from - 1, std::min(width, v.size()), v.substr(0, width));
        };
        put(1, 8, phone);
        put(11, 2, ddd);
        put(13, 60, name);
        put(148, 20, given);
        put(168, 40, surname);
        put(283, 80, address);
        put(363, 40, abbreviated);
        put(403, 6, number);
        put(429, 30, neighbourhood);
        put(459, 30, municipality);
        put(497, 50, activity);
        put(577, 1, person);
        return l;
    }
};

// Writes the lines to `path`, each followed by `end`; `tail` after the last.
inline void writeLines(const std::string& path, const std::vector<std::string>& lines, const std::string& end = "\r\n",
                       const std::string& tail = {}) {
    std::ofstream out(path, std::ios::binary);
    for (const auto& l : lines) out << l << end;
    out << tail;
}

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
        db_->exec("TRUNCATE lumo.assinantes, lumo.telefones, lumo.destaques, lumo.lumolog, lumo.bairros, "
                  "lumo.municipios, lumo.atividades, lumo.tipologr RESTART IDENTITY");
        std::remove("vrklumo.ini");
        // The physical names the connection set-up puts in the folder table.
        diret.rec.lumotel = "lumo.telefones";
        diret.rec.lumodest = "lumo.destaques";
    }

    // A subscriber of municipality 1 ("Alpha", DDD 48) as most directory
    // tests need one: subscriber 1 "Ana" with two phones of her own (10:
    // 48 3222-1234, listed in both; 11: extension 12 of 48 3222-1235, own
    // listing only), highlight 1 "Ana Destaque" with its own phones 20 and 21
    // (ordem 1 and 2), and one contact-log entry (id 1).
    static void seedSubscriber() {
        exec("INSERT INTO lumo.municipios (id_municipio, nome, estado, ddd) VALUES (1, 'Alpha', 'SC', 48);"
             "INSERT INTO lumo.assinantes (id_assinante, pessoa, nome, id_municipio) VALUES (1, 'F', 'Ana', 1);"
             "INSERT INTO lumo.telefones (id_telefone, id_assinante, ddd, telefone, tipo, ramal, listar) VALUES "
             "(10, 1, 48, '32221234', 'T', 0, 'A'), (11, 1, 48, '32221235', 'R', 12, 'P');"
             "INSERT INTO lumo.destaques (id_destaque, id_assinante, nome, tipo, id_municipio) VALUES "
             "(1, 1, 'Ana Destaque', 'I', 1);"
             "INSERT INTO lumo.telefones (id_telefone, id_destaque, ddd, telefone, tipo, ramal, listar, ordem) VALUES "
             "(20, 1, 48, '32230001', 'T', 0, 'D', 1), (21, 1, 48, '08001234567', 'T', 0, 'D', 2);"
             "INSERT INTO lumo.lumolog (id_lumolog, id_lumoassi, data, hora, usuario, solicitante, descricao) VALUES "
             "(1, 1, '2026-01-05', '10:30', 'maria', 'Ana', 'Nome de: Ana');"
             "SELECT setval('lumo.telefones_id_telefone_seq', 100), setval('lumo.destaques_id_destaque_seq', 100),"
             " setval('lumo.lumolog_id_lumolog_seq', 100)");
    }

    // Runs a child form of the subscriber form (phone, highlight, contact
    // log) on a procedure thread of its own, as the subscriber form would:
    // subscriber `subscriber` in the lumoassi buffer, the thread's change
    // description `description`, then `load` fills the child's buffer (a
    // stored row by id, or a cleared one with its owner) and the form runs
    // with `request`. Its GlobalResponse and the thread's change description
    // and flag after it come back when asked (`out` must outlive the driver,
    // which ends a form still open).
    struct Outcome {
        rt::Long response = 0;
        std::string description;
        int flag = -1;
    };
    template <class Load>
    static void runChild(rt::ui::headless::Driver& d, void (*form)(), rt::Long subscriber, Load load,
                         rt::Long request, Outcome* out = nullptr, std::string description = {}) {
        d.start(
            [=] {
                lumoassi.open();
                lumoassi.clear();
                lumoassi.rec.id_assinante = subscriber;
                if (subscriber) lumoassi.get("PK_LUMOASSI");
                glo::alteracao = description;
                glo::alterou_telefone = 0;
                load();
                GlobalRequest = request;
                form();
                if (out) *out = {GlobalResponse, std::string(glo::alteracao.str()), glo::alterou_telefone};
                lumoassi.close();
            },
            "child form");
    }
    // Loads a stored row of `t` by its primary key into the thread's
    // buffer, watched, as a list hands it to its form (the table stays open
    // for the thread's life).
    template <class T, class Id>
    static void loadRow(T& t, Id& idField, rt::Long id) {
        t.open();
        t.clear();
        idField = id;
        t.get();
        t.watch();
        t.reget(t.position());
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
