// The subscriber form through the headless driver: an insert run whose
// phones and highlights live in this thread's temporary tables until the
// subscriber is saved with them in one transaction (or not at all), the
// contact-log entry demanded once a change is written, the delete of a
// row's phone or of the subscriber, the duplication of a highlight and the
// highlight search.
#include <thread>

#include "data/tables/lumo.h"
#include "directory/consultadestaques.h"
#include "directory/lumoassi.h"
#include "runtime/proc/registry.h"
#include "tests/directory/support.h"

using rt::ui::headless::Driver;
using namespace registers;

namespace {

// The server process of the last form's connection.
std::string formConnection;

class AssinanteForm : public dirtest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        if (IsSkipped()) return;
        if (HasFatalFailure()) return;
        seedSubscriber();
        exec("SELECT setval('lumo.assinantes_id_assinante_seq', 100)");
    }
    void TearDown() override {
        if (IsSkipped()) return;
        exec("DROP TRIGGER IF EXISTS rouba ON lumo.assinantes; DROP FUNCTION IF EXISTS lumo.rouba();"
             "DROP TRIGGER IF EXISTS falha ON lumo.assinantes; DROP FUNCTION IF EXISTS lumo.falha()");
    }
    struct Result {
        rt::Long response = 0, id = 0;
    };
    // The form on a thread of its own with `request` for subscriber `id`
    // (and the list row's phone `phone`), as the list calls it.
    static void open(Driver& d, rt::Long request, rt::Long id, Result* out, rt::Long phone = 0) {
        d.start(
            [=] {
                lumoassi.open();
                lumoassi.clear();
                if (id) loadRow(lumoassi, lumoassi.rec.id_assinante, id);
                lumotel.clear();
                lumotel.rec.id_telefone = phone;
                formConnection = QUERYSQL("SELECT pg_backend_pid()");
                GlobalRequest = request;
                UPDATELUMOASSI();
                if (out) *out = {GlobalResponse, lumoassi.rec.id_assinante};
                lumoassi.close();
            },
            "subscriber form");
    }
    // A phone typed into the phone form the subscriber form opened.
    static void addPhone(Driver& d, rt::ui::headless::Screen& form, const std::string& number,
                         const char* kind = " Telefone", const std::string& ramal = {}) {
        form.press("&Novo");
        auto p = d.active();
        p.choose("Tipo:", kind);
        p.enter("Telefone", number);
        if (!ramal.empty()) p.enter("Ramal:", ramal);
        p.press("&Ok");
        ASSERT_FALSE(p.open());
    }
    static void addHighlight(Driver& d, rt::ui::headless::Screen& form, const std::string& name) {
        form.tab("Destaques");
        form.press("#" + std::to_string(highlightNew(form)));
        auto h = d.active();
        h.enter("Nome:", name);
        h.choose("Tipo:", " Web");
        h.press("&Ok");
        ASSERT_FALSE(h.open());
        form.tab("Assinante");
    }
    // The highlights list's "&Novo": the second of the form's.
    static int highlightNew(rt::ui::headless::Screen& form) { return nth(form, "&Novo", 2); }
    // The id of the form's n-th control showing `text` (0 when none).
    static int nth(rt::ui::headless::Screen& form, const std::string& text, int n) {
        int seen = 0;
        for (int id = 1; id < 400; ++id) {
            try {
                if (form.shows("#" + std::to_string(id)) == text && ++seen == n) return id;
            } catch (...) {
            }
        }
        return 0;
    }
    // Every waiting box answered with `button`, or Ok where it has none; the texts.
    static std::string drain(Driver& d, int button) {
        std::string texts;
        while (d.hasMessage()) {
            auto m = d.message();
            texts += m.text + "\n";
            d.answer((m.buttons & button) ? button : rt::ui::Ok);
        }
        return texts;
    }
    static std::string count(const std::string& from) { return one("SELECT count(*) FROM " + from); }
    // The form's list whose first column is headed `heading`, as "#id".
    static std::string listHeaded(rt::ui::headless::Screen& form, const std::string& heading) {
        for (int id = 1; id < 400; ++id) {
            try {
                auto cols = form.columns("#" + std::to_string(id));
                if (!cols.empty() && cols[0].heading == heading) return "#" + std::to_string(id);
            } catch (...) {
            }
        }
        return {};
    }
};

TEST_F(AssinanteForm, CancelledInsertRunLeavesNothing) {
    Result r;
    Driver d;
    open(d, InsertRecord, 0, &r);
    auto w = d.window("Novo");
    EXPECT_FALSE(w.enabled("+ Log"));
    w.enter("Nome:", "Bruno");
    addPhone(d, w, "33334444");
    addPhone(d, w, "33335555");
    addHighlight(d, w, "Bruno Web");
    EXPECT_EQ(w.rows("list").size(), 2u);
    w.press("&Cancela");
    d.idle();
    EXPECT_EQ(r.response, RequestCancelled);
    EXPECT_EQ(count("lumo.telefones"), "4");   // the seeded ones only
    EXPECT_EQ(count("lumo.destaques"), "1");
    EXPECT_EQ(count("lumo.assinantes"), "1");
}

TEST_F(AssinanteForm, InsertRunSavesEachSubscriberWithItsRowsAndOnePrintedHighlight) {
    Result r;
    Driver d;
    open(d, InsertRecord, 0, &r);
    auto w = d.window("Novo");
    // A number the permanent table holds is refused; another extension passes.
    w.enter("Nome:", "Carla");
    w.enter("Município:", "1");
    addPhone(d, w, "32221235", " Ramal", "12");
    w.press("&Ok");
    EXPECT_EQ(answer(d), "Telefone/Ramal já cadastrado!");
    EXPECT_EQ(count("lumo.assinantes"), "1");
    w.highlight("list", 0);
    w.press("&Editar");
    auto p = d.active();
    p.enter("Ramal:", "13");
    p.press("&Ok");
    addHighlight(d, w, "Carla Web");
    w.press("&Ok");
    // The change is justified at once, for the subscriber just saved.
    auto log = d.window("Novo");
    ASSERT_NE(log.id(), w.id());
    EXPECT_EQ(log.shows("Descrição:").substr(0, 5), "Nome:");
    log.enter("Solicitante:", "Carla");
    log.press("&Ok");
    const std::string carla = one("SELECT id_assinante FROM lumo.assinantes WHERE nome='Carla'");
    EXPECT_EQ(one("SELECT count(*) FROM lumo.lumolog WHERE id_lumoassi=" + carla), "1");
    EXPECT_EQ(one("SELECT string_agg(ramal::text, ',') FROM ONLY lumo.telefones WHERE id_assinante=" + carla), "13");
    EXPECT_EQ(one("SELECT string_agg(tipo, '' ORDER BY tipo) FROM ONLY lumo.destaques WHERE id_assinante=" + carla),
              "IW");
    // The form stays for the next subscriber, with the same tables.
    EXPECT_TRUE(w.rows("list").empty());
    w.enter("Nome:", "Davi");
    w.enter("Município:", "1");
    addPhone(d, w, "33336666");
    w.press("&Ok");
    d.window("Novo").press("&Cancela");   // the demanded entry, cancelled
    w.press("&Cancela");
    d.idle();
    const std::string davi = one("SELECT id_assinante FROM lumo.assinantes WHERE nome='Davi'");
    EXPECT_EQ(r.response, RequestCompleted);
    EXPECT_EQ(std::to_string(r.id), davi);   // the caller finds the last one added
    EXPECT_EQ(one("SELECT count(*) FROM ONLY lumo.telefones WHERE id_assinante=" + davi), "1");
    EXPECT_EQ(one("SELECT count(*) FROM lumo.destaques WHERE tipo='I' AND id_assinante=" + davi), "1");
    EXPECT_EQ(one("SELECT count(*) FROM lumo.lumolog WHERE id_lumoassi=" + davi), "0");
}

TEST_F(AssinanteForm, TwoInsertRunsOnTwoThreadsKeepTheirOwnRows) {
    Result r1, r2;
    Driver d;
    open(d, InsertRecord, 0, &r1);
    auto a = d.window("Novo");
    open(d, InsertRecord, 0, &r2);
    auto b = d.window("Novo");
    ASSERT_NE(a.id(), b.id());
    a.enter("Nome:", "Gil");
    a.enter("Município:", "1");
    b.enter("Nome:", "Hugo");
    b.enter("Município:", "1");
    addPhone(d, a, "34440001");
    addPhone(d, b, "34440002");
    addPhone(d, a, "34440003");
    EXPECT_EQ(a.rows("list").size(), 2u);
    EXPECT_EQ(b.rows("list").size(), 1u);
    b.press("&Ok");
    d.active().press("&Cancela");   // the demanded entry
    a.press("&Ok");
    d.active().press("&Cancela");
    a.press("&Cancela");
    b.press("&Cancela");
    d.idle();
    EXPECT_EQ(one("SELECT string_agg(telefone, ',' ORDER BY telefone) FROM ONLY lumo.telefones t JOIN lumo.assinantes "
                  "s USING (id_assinante) WHERE s.nome='Gil'"), "34440001,34440003");
    EXPECT_EQ(one("SELECT string_agg(telefone, ',') FROM ONLY lumo.telefones t JOIN lumo.assinantes s "
                  "USING (id_assinante) WHERE s.nome='Hugo'"), "34440002");
}

TEST_F(AssinanteForm, ActivityOnlyForCompaniesAndWebCustomers) {
    exec("INSERT INTO lumo.atividades (id_atividade, descricao) VALUES (5, 'Padaria');"
         "UPDATE lumo.assinantes SET pessoa='J', id_atividade=5 WHERE id_assinante=1");
    Result r;
    Driver d;
    open(d, ChangeRecord, 1, &r);
    auto w = d.window("Editar");
    EXPECT_TRUE(w.enabled("Atividade:"));
    w.choose("Pessoa:", " Física");
    EXPECT_FALSE(w.enabled("Atividade:"));
    w.press("Cliente WEB");
    EXPECT_TRUE(w.enabled("Atividade:"));
    w.press("Cliente WEB");
    EXPECT_FALSE(w.enabled("Atividade:"));
    w.press("&Ok");
    d.window("Novo").press("&Cancela");
    d.idle();
    EXPECT_EQ(one("SELECT coalesce(id_atividade::text, 'NULL') FROM lumo.assinantes WHERE id_assinante=1"), "NULL");
    // A street type the register does not hold is refused at once.
    open(d, ChangeRecord, 1, &r);
    w = d.window("Editar");
    w.enter("Endereço:", "XYZ");
    EXPECT_EQ(answer(d), "Tipo de logradouro inválido!");
    EXPECT_EQ(w.focused(), "Endereço:");
    w.press("&Cancela");
}

// The phones typed into a new subscriber outlive a lost connection: the copy
// is made again by whatever reads it first, Ok or the phone form.
TEST_F(AssinanteForm, PhonesTypedOutliveALostConnection) {
    for (bool addAfter : {false, true}) {
        SCOPED_TRACE(addAfter ? "a phone added, then Ok" : "Ok");
        exec("DELETE FROM lumo.telefones WHERE telefone LIKE '3555%'; DELETE FROM lumo.destaques WHERE id_assinante "
             "IN (SELECT id_assinante FROM lumo.assinantes WHERE nome='Ivo'); DELETE FROM lumo.assinantes WHERE "
             "nome='Ivo'");
        Result r;
        Driver d;
        open(d, InsertRecord, 0, &r);
        auto w = d.window("Novo");
        w.enter("Nome:", "Ivo");
        w.enter("Município:", "1");
        addPhone(d, w, "35550001");
        exec("SELECT pg_terminate_backend(" + formConnection + ")");
        if (addAfter) {
            w.press("&Novo");
            std::string told = drain(d, rt::ui::Ok);
            EXPECT_NE(told.find("perdida e restabelecida"), std::string::npos) << told;
            auto p = d.active();
            p.choose("Tipo:", " Telefone");
            p.enter("Telefone", "35550002");
            p.press("&Ok");
            EXPECT_FALSE(d.hasMessage()) << d.message().text;
        }
        w.press("&Ok");
        std::string told = drain(d, rt::ui::Ok);
        if (!addAfter) {
            EXPECT_NE(told.find("perdida e restabelecida"), std::string::npos) << told;
        }
        EXPECT_EQ(told.find("Erro"), std::string::npos) << told;
        d.window("Novo").press("&Cancela");   // the demanded entry
        w.press("&Cancela");
        d.idle();
        EXPECT_EQ(r.response, RequestCompleted);
        EXPECT_EQ(one("SELECT string_agg(telefone, ',' ORDER BY telefone) FROM ONLY lumo.telefones t JOIN "
                      "lumo.assinantes s USING (id_assinante) WHERE s.nome='Ivo'"),
                  addAfter ? "35550001,35550002" : "35550001");
    }
}

TEST_F(AssinanteForm, NumberTakenBeforeTheMergeRollsBackAndKeepsTheRows) {
    // Another station stores the number as the subscriber is written.
    exec("CREATE FUNCTION lumo.rouba() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
         "INSERT INTO lumo.telefones (id_assinante, ddd, telefone) VALUES (1, 48, '33337777'); RETURN NEW; END $$;"
         "CREATE TRIGGER rouba AFTER INSERT ON lumo.assinantes FOR EACH ROW EXECUTE FUNCTION lumo.rouba()");
    Result r;
    Driver d;
    open(d, InsertRecord, 0, &r);
    auto w = d.window("Novo");
    w.enter("Nome:", "Elis");
    w.enter("Município:", "1");
    addPhone(d, w, "33337777");
    w.press("&Ok");
    EXPECT_NE(answer(d).find("DDD + Telefone + Ramal"), std::string::npos);
    EXPECT_TRUE(w.open());
    EXPECT_EQ(w.rows("list").size(), 1u);
    EXPECT_EQ(count("lumo.assinantes"), "1");
    // Once the other station's row is gone the same rows are saved.
    exec("DROP TRIGGER rouba ON lumo.assinantes");
    w.press("&Ok");
    d.window("Novo").press("&Cancela");
    EXPECT_EQ(one("SELECT count(*) FROM ONLY lumo.telefones t JOIN lumo.assinantes a USING (id_assinante) "
                  "WHERE a.nome='Elis'"), "1");
    w.press("&Cancela");
}

TEST_F(AssinanteForm, SavesWriteDemandAndAddThePrintedHighlightAsTheyShould) {
    struct Case {
        const char* label;
        std::string name;          // typed ("" untouched)
        bool phone;                // a phone changed through the phone form
        bool refuse;               // the write fails
        bool cancelLog;            // the demanded entry cancelled
        bool written, demanded;
    };
    const Case cases[] = {
        {"unchanged", "", false, false, false, false, false},
        {"field change", "Ana Maria", false, false, false, true, true},
        {"phone-only change", "", true, false, false, false, true},
        {"refused write", "Ana Recusada", false, true, false, false, false},
        {"cancelled log entry", "Ana Cancela", false, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        exec("DELETE FROM lumo.lumolog; DELETE FROM lumo.destaques;"
             "UPDATE lumo.assinantes SET nome='Ana' WHERE id_assinante=1");
        if (c.refuse)
            exec("CREATE FUNCTION lumo.falha() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                 "RAISE EXCEPTION 'falha de teste'; END $$;"
                 "CREATE TRIGGER falha BEFORE UPDATE ON lumo.assinantes FOR EACH ROW EXECUTE FUNCTION lumo.falha()");
        Result r;
        Driver d;
        open(d, ChangeRecord, 1, &r);
        auto w = d.window("Editar");
        if (!c.name.empty()) w.enter("Nome:", c.name);
        if (c.phone) {
            w.highlight("list", 0);
            w.press("&Editar");
            auto p = d.active();
            p.enter("Telefone", "32229999");
            p.press("&Ok");
        }
        w.press("&Ok");
        if (c.refuse) {
            EXPECT_FALSE(drain(d, rt::ui::No).empty());   // warning 16: no retry, close
        }
        bool demanded = d.hasWindow("Novo");
        EXPECT_EQ(demanded, c.demanded);
        if (demanded) {
            auto log = d.window("Novo");
            if (c.cancelLog) log.press("&Cancela");
            else {
                log.enter("Solicitante:", "Ana");
                log.press("&Ok");
            }
        }
        d.idle();
        EXPECT_EQ(one("SELECT nome FROM lumo.assinantes WHERE id_assinante=1") != "Ana", c.written);
        EXPECT_EQ(count("lumo.lumolog"), c.demanded && !c.cancelLog ? "1" : "0");
        EXPECT_EQ(one("SELECT count(*) FROM lumo.destaques WHERE tipo='I' AND id_assinante=1"), c.refuse ? "0" : "1");
        if (c.refuse) exec("DROP TRIGGER falha ON lumo.assinantes; DROP FUNCTION lumo.falha()");
    }
}

TEST_F(AssinanteForm, DeleteTakesTheRowsPhoneAndTheSubscriberWithItsLast) {
    Result r;
    Driver d;
    open(d, DeleteRecord, 1, &r, 10);
    EXPECT_FALSE(drain(d, rt::ui::Ok).empty());   // warning 32
    d.idle();
    EXPECT_EQ(r.response, RequestCompleted);
    EXPECT_EQ(one("SELECT string_agg(id_telefone::text, ',') FROM lumo.telefones WHERE id_assinante=1"), "11");
    EXPECT_EQ(count("lumo.assinantes"), "1");

    // A failing delete deletes nothing.
    exec("CREATE FUNCTION lumo.falha() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
         "RAISE EXCEPTION 'falha de teste'; END $$;"
         "CREATE TRIGGER falha BEFORE DELETE ON lumo.assinantes FOR EACH ROW EXECUTE FUNCTION lumo.falha()");
    open(d, DeleteRecord, 1, &r, 11);
    drain(d, rt::ui::No);
    d.idle();
    EXPECT_EQ(r.response, RequestCancelled);
    EXPECT_EQ(count("lumo.telefones WHERE id_telefone=11"), "1");
    EXPECT_EQ(count("lumo.destaques"), "1");
    exec("DROP TRIGGER falha ON lumo.assinantes");

    // The last phone takes the subscriber and its highlights with it.
    open(d, DeleteRecord, 1, &r, 11);
    drain(d, rt::ui::Ok);
    d.idle();
    EXPECT_EQ(r.response, RequestCompleted);
    EXPECT_EQ(count("lumo.assinantes"), "0");
    EXPECT_EQ(count("lumo.destaques"), "0");
    EXPECT_EQ(count("lumo.telefones"), "0");
}

TEST_F(AssinanteForm, DuplicateCopiesTheHighlightWithItsPhones) {
    exec("INSERT INTO lumo.telefones (id_destaque, ddd, telefone, listar, ordem) VALUES (1, 48, '32230002', 'D', 3)");
    Result r;
    Driver d;
    open(d, ChangeRecord, 1, &r);
    auto w = d.window("Editar");
    w.tab("Destaques");
    w.press("&Duplicar");
    EXPECT_EQ(answer(d, rt::ui::Yes), "Confirma duplica destaque?");
    auto copy = d.active();
    ASSERT_NE(copy.id(), w.id());
    const std::string id = one("SELECT max(id_destaque) FROM lumo.destaques");
    EXPECT_EQ(one("SELECT count(*) FROM lumo.telefones WHERE id_destaque=" + id), "3");
    copy.press("&Fechar");
    w.press("&Cancela");
    d.idle();

    // In an insert run the copies stay in the run's tables: a cancel leaves none.
    open(d, InsertRecord, 0, &r);
    w = d.window("Novo");
    w.enter("Nome:", "Fabio");
    addHighlight(d, w, "Fabio Web");
    w.tab("Destaques");
    w.press("&Duplicar");
    answer(d, rt::ui::Yes);
    d.active().press("&Fechar");
    w.press("&Cancela");
    d.idle();
    EXPECT_EQ(count("lumo.destaques"), "2");
}

TEST_F(AssinanteForm, HighlightSearchFindsBySubscriberOrHighlightMunicipality) {
    exec("INSERT INTO lumo.municipios (id_municipio, nome, estado) VALUES (2, 'Beta', 'PR');"
         "INSERT INTO lumo.telefones (id_assinante, ddd, telefone) VALUES (1, 48, '32226666');"
         "INSERT INTO lumo.assinantes (id_assinante, nome, id_municipio) VALUES (2, 'Bia', 2);"
         "INSERT INTO lumo.destaques (id_assinante, nome, tipo, id_municipio) VALUES "
         "(1, 'Ana em Beta', 'W', 2), (2, 'D''Avila Bia', 'I', 1)");
    Driver d;
    auto run = [&](const std::string& text, rt::Long m) {
        d.start([=] { CONSULTADESTAQUES(text, m); }, "search");
        auto w = d.window("Consulta Destaques");
        auto rows = w.rows("list");
        w.press("&Fechar");
        d.idle();
        return rows;
    };
    // Three phones of the subscriber: three rows, its number in five digits.
    exec("UPDATE lumo.assinantes SET numero=12 WHERE id_assinante=1");
    auto ana = run("ANA DESTAQUE", 1);
    ASSERT_EQ(ana.size(), 3u);
    EXPECT_EQ(ana[0][3], "00012");
    EXPECT_EQ(ana[0][4], " 48");
    EXPECT_TRUE(run("ANA", 1).empty());               // no "%" added
    EXPECT_EQ(run("ana em%", 1).size(), 3u);           // its subscriber lives in 1
    auto bia = run("D'AVILA%", 1);                     // its own municipality is 1
    ASSERT_EQ(bia.size(), 1u);
    EXPECT_EQ(bia[0][4], "");
    EXPECT_EQ(run("D'AVILA%", 2).size(), 1u);

    // An edit refreshes the rows; a cancel leaves them.
    d.start([] { CONSULTADESTAQUES("ANA DESTAQUE", 1); }, "search");
    auto w = d.window("Consulta Destaques");
    w.press("&Editar");
    auto f = d.window("Editar");
    f.enter("Complemento:", "Fundos");
    f.press("&Cancela");
    exec("UPDATE lumo.assinantes SET endereco='Outra' WHERE id_assinante=1");
    EXPECT_EQ(w.rows("list")[0][2], "");
    w.press("&Editar");
    f = d.window("Editar");
    f.press("&Ok");
    EXPECT_EQ(w.rows("list")[0][2], "Outra");
    w.press("&Fechar");
}

TEST_F(AssinanteForm, OkLooksTheMunicipalityUpAgainAndOnlyIt) {
    // The subscriber's municipality was deleted; its neighbourhood never existed.
    exec("INSERT INTO lumo.municipios (id_municipio, nome, estado) VALUES (2, 'Beta', 'PR');"
         "UPDATE lumo.assinantes SET id_municipio=9, id_bairro=77 WHERE id_assinante=1");
    Result r;
    Driver d;
    open(d, ChangeRecord, 1, &r);
    auto w = d.window("Editar");
    w.enter("Nome:", "Ana Paula");
    w.press("&Ok");
    ASSERT_TRUE(d.hasWindow("Municípios"));
    d.window("Municípios").press("&Fechar");
    EXPECT_EQ(w.focused(), "Município:");
    EXPECT_EQ(one("SELECT nome FROM lumo.assinantes WHERE id_assinante=1"), "Ana");
    // A municipality picked there is saved; the neighbourhood is not asked for.
    w.press("&Ok");
    auto m = d.window("Municípios");
    m.enter("Nome:", "Bet");
    m.press("&Selecionar");
    ASSERT_TRUE(d.hasWindow("Novo"));   // the demanded contact-log entry
    d.window("Novo").press("&Cancela");
    d.idle();
    EXPECT_EQ(one("SELECT nome || '/' || id_municipio || '/' || id_bairro FROM lumo.assinantes WHERE id_assinante=1"),
              "Ana Paula/2/77");

    // Municipality 0 is not looked up by Ok.
    exec("UPDATE lumo.assinantes SET id_municipio=0 WHERE id_assinante=1");
    open(d, ChangeRecord, 1, &r);
    w = d.window("Editar");
    w.enter("Complemento:", "Casa");
    w.press("&Ok");
    EXPECT_FALSE(d.hasWindow("Municípios"));
    d.window("Novo").press("&Cancela");
    d.idle();
    EXPECT_EQ(one("SELECT complemento FROM lumo.assinantes WHERE id_assinante=1"), "Casa");
}

TEST_F(AssinanteForm, InnerListsOfferTheirOwnCaptionsAndMenus) {
    Result r;
    Driver d;
    open(d, ChangeRecord, 1, &r);
    auto w = d.window("Editar");
    // The contact log: a view button of its own words, "+ Log" in its menu
    // and on its Insert key.
    w.tab("Log");
    EXPECT_TRUE(w.enabled("Con&sulta"));
    const std::string logs = listHeaded(w, "Data");
    ASSERT_FALSE(logs.empty());
    w.rightClick(logs);
    EXPECT_EQ(d.popup(), "+ Log|&Editar|E&xcluir|-|Con&sulta");
    d.choosePopup("+ Log");
    ASSERT_TRUE(d.hasWindow("Novo"));
    d.window("Novo").press("&Cancela");
    w.key(logs, rt::ui::Key::Insert);
    ASSERT_TRUE(d.hasWindow("Novo"));
    d.window("Novo").press("&Cancela");
    // The highlights' menu has no "&Duplicar" (its button does it).
    w.tab("Destaques");
    w.rightClick(listHeaded(w, "Nome para Destaque"));
    EXPECT_EQ(d.popup(), "&Novo|&Editar|E&xcluir");
    d.choosePopup("");
    // The highlight form's phone list has no menu.
    w.highlight(listHeaded(w, "Nome para Destaque"), 0);
    w.press("#" + std::to_string(nth(w, "&Editar", 2)));
    auto h = d.window("Editar");
    ASSERT_NE(h.id(), w.id());
    h.rightClick(listHeaded(h, "DDD"));
    EXPECT_FALSE(d.hasPopup());
    h.press("&Fechar");
    w.press("&Cancela");
    d.idle();

    // Nothing is written from a form opened to view: "+ Log" is off, in its
    // menu too, and the Insert key does nothing.
    open(d, ViewRecord, 1, &r);
    auto v = d.window("View Record");
    EXPECT_FALSE(v.enabled("+ Log"));
    v.tab("Log");
    const std::string viewLogs = listHeaded(v, "Data");
    v.rightClick(viewLogs);
    EXPECT_EQ(d.popup(), "~+ Log|~&Editar|~E&xcluir|-|Con&sulta");
    d.choosePopup("");
    v.key(viewLogs, rt::ui::Key::Insert);
    EXPECT_FALSE(d.hasWindow("Novo"));
    v.press("&Cancela");
    d.idle();
    EXPECT_EQ(count("lumo.lumolog"), "1");
}

}  // namespace
