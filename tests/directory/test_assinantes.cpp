// The subscriber list through the headless driver: one row per phone paged
// both ways without skipping or repeating, the name search of one
// municipality (remembered for the station) with the "%" rules and any text
// the user types, the phone search over every municipality, and the picker
// handing back the subscriber and the row's phone.
#include <atomic>
#include <iostream>
#include <thread>
#include <set>

#include "data/tables/lumo.h"
#include "directory/lumoassi.h"
#include "runtime/ini/ini.h"
#include "tests/directory/support.h"

using rt::ui::headless::Driver;
using namespace registers;

namespace {

// Each test fills the tables by SQL, sets the remembered municipality, then opens the list and
// works it as a user would. That order matters because the list is expected to open on the stored
// municipality. The searches are checked by what the window shows, and the picker also by the
// shared records and globals it leaves behind.
class Assinantes : public dirtest::Fixture {
protected:
    // The first lambda clears the shared lumoassi record before the list runs, and the second
    // reads the id left in it for chosen. The defaults suit a plain list whose result nobody
    // reads.
    static void startList(Driver& d, rt::Long request = 0, rt::Long* response = nullptr, rt::Long* chosen = nullptr) {
        runList(d, "BROWSELUMOASSI", BROWSELUMOASSI, [] { lumoassi.clear(); },
                [] { return lumoassi.rec.id_assinante; }, request, response, chosen);
    }
    // The ids are fixed because the subscribers below refer to them and remember("1") names the
    // first one.
    static void municipalities() {
        exec("INSERT INTO lumo.municipios (id_municipio, nome, estado, ddd) VALUES (1, 'Alpha', 'SC', 48), "
             "(2, 'Beta', 'PR', 41)");
    }
    // Writes the same ini entry that the list itself updates when a municipality is chosen, so
    // tests call it before opening the window.
    static void remember(const std::string& id) { rt::ini::put("vrklumo.ini", "Assinantes", "Município", id); }
};

// Fifteen first phones plus two more for subscriber 12 make 17 rows. With 12 rows a page, the
// first phone of subscriber 12 is the last row of page one and its other two fall on page two.
TEST_F(Assinantes, PagesOneRowPerPhoneBothWaysAcrossAnEdgeInsideOneSubscriber) {
    municipalities();
    // Subscribers 1..11 with one phone each, then 12 "Silva 12" with three
    // phones whose rows straddle the page edge (12 rows a page), then 13..15.
    exec("INSERT INTO lumo.assinantes (id_assinante, nome, id_municipio) SELECT n, 'Silva ' || lpad(n::text, 2, '0'), 1"
         " FROM generate_series(1, 15) n;"
         "INSERT INTO lumo.telefones (id_assinante, ddd, telefone) SELECT n, 48, (32000000 + n)::text"
         " FROM generate_series(1, 15) n;"
         "INSERT INTO lumo.telefones (id_assinante, ddd, telefone) VALUES (12, 48, '991234567'), (12, 48, '08005551234')");
    remember("1");
    Driver d;
    startList(d);
    auto w = d.window("Assinantes");
    EXPECT_TRUE(w.rows("list").empty());   // nothing before a search
    w.enter("Nome:", "silva");
    EXPECT_EQ(w.shows("Nome:"), "silva%");
    std::vector<std::vector<std::string>> all;
    // Pages can overlap, since the last one may be filled from above, so a row already gathered is
    // left out. Whole rows are compared because the three rows of subscriber 12 share an id and
    // differ in the phone.
    auto take = [&] {
        for (auto& r : w.rows("list"))
            if (std::find(all.begin(), all.end(), r) == all.end()) all.push_back(r);
    };
    take();
    w.scroll("list", rt::ui::Key::PgDn);
    take();
    ASSERT_EQ(all.size(), 17u);
    std::vector<std::string> phones12;
    for (auto& r : all)
        if (r[0] == "00000012") phones12.push_back(r[6]);
    // The phones come in the order they were inserted. Sorted as text, 0800 would come first.
    EXPECT_EQ(phones12, (std::vector<std::string>{"  3200-0012", " 99123-4567", "0800-555-1234"}));
    // Back up again: the same rows, in the same order.
    w.scroll("list", rt::ui::Key::PgUp);
    w.scroll("list", rt::ui::Key::Home);
    auto first = w.rows("list");
    EXPECT_EQ(first.front(), all.front());
    w.scroll("list", rt::ui::Key::End);
    // The last row reached from below must be the one that paging down ended on.
    EXPECT_EQ(w.rows("list").back(), all.back());
    w.press("&Fechar");
}

TEST_F(Assinantes, NameSearchTakesAnyTextAndOnlyTheRememberedMunicipality) {
    municipalities();
    // Each name serves one search: a quote, an accent, a word in the middle, an underscore, a
    // backslash. Subscriber 8 matches "silva" in the other municipality, and 9 gets no phone
    // because the series stops at 8.
    exec("INSERT INTO lumo.assinantes (id_assinante, nome, id_municipio) VALUES "
         "(1, 'O''BRIEN JOHN', 1), (2, 'Ávila Maria', 1), (3, 'JOSE DA SILVA', 1), (4, 'SILVA SANTOS', 1),"
         "(5, 'A_B', 1), (6, 'AXB', 1), (7, 'BACK\\SLASH', 1), (8, 'SILVA BETA', 2), (9, 'Sem Fone', 1);"
         "INSERT INTO lumo.telefones (id_assinante, ddd, telefone) SELECT n, 48, (32000000 + n)::text"
         " FROM generate_series(1, 8) n");
    remember("1");
    Driver d;
    startList(d);
    auto w = d.window("Assinantes");
    struct Case {
        std::string typed, shows;
        std::vector<std::string> ids;
    };
    // "avi" finds "Ávila", so case and accents do not count. "%SILVA%" gives 3 and 4 but not 8,
    // which is in municipality 2. "_" stands for any one character, so "A_B" also finds "AXB". The
    // backslash is plain text: if it escaped the added "%", "BACK\%" would find nothing. A lone
    // "%" is cleared like an empty entry and lists no rows.
    for (const Case& c : std::vector<Case>{
             {"O'BRIEN", "O'BRIEN%", {"00000001"}},
             {"avi", "avi%", {"00000002"}},
             {"%SILVA%", "%SILVA%", {"00000003", "00000004"}},
             {"%", "", {}},
             {"", "", {}},
             {"A_B", "A_B%", {"00000006", "00000005"}},  // "_" sorts after "X"
             {"BACK\\", "BACK\\%", {"00000007"}},
             {"sem", "sem%", {"00000009"}},
             {std::string(49, 'Z'), std::string(49, 'Z') + "", {}},
         }) {
        SCOPED_TRACE(c.typed);
        w.enter("Nome:", c.typed);
        EXPECT_FALSE(d.hasMessage());
        // For the 49-character text the field is not compared; that case checks that no message
        // comes up and no row is found.
        if (c.typed.size() < 49) {
            EXPECT_EQ(w.shows("Nome:"), c.shows);
        }
        // Compared without sorting, so the order of the rows is part of the check.
        EXPECT_EQ(shown(w, 0), c.ids);
    }
    // The subscriber without phones shows once, its phone columns blank.
    w.enter("Nome:", "sem");
    EXPECT_EQ(w.rows("list")[0][5], "");
    EXPECT_EQ(w.rows("list")[0][6], "");
    // Another municipality: its own rows, and it is remembered.
    w.choose("Município:", "Beta - PR");
    w.enter("Nome:", "silva");
    EXPECT_EQ(shown(w, 0), (std::vector<std::string>{"00000008"}));
    // The id is what is stored, not the "Beta - PR" text of the entry.
    EXPECT_EQ(rt::ini::get("vrklumo.ini", "Assinantes", "Município"), "2");
    w.press("&Fechar");

    // A remembered municipality that is gone, or no number: nothing chosen, no rows.
    for (std::string gone : {"7", "abc"}) {
        remember(gone);
        startList(d);
        w = d.window("Assinantes");
        // This search would match rows in both municipalities, so an empty list shows that no
        // choice is not taken to mean all of them.
        w.enter("Nome:", "%SILVA%");
        EXPECT_TRUE(w.rows("list").empty()) << gone;
        w.press("&Fechar");
    }
}

TEST_F(Assinantes, PhoneSearchRunsOverEveryMunicipalityAndThePickerHandsBackTheRow) {
    municipalities();
    // The same number exists under 48 and 41, so the area code has to tell them apart. The phone
    // ids are given so that the picked row can be named exactly.
    exec("INSERT INTO lumo.assinantes (id_assinante, nome, id_municipio) VALUES (1, 'Ana', 1), (2, 'Bia', 2);"
         "INSERT INTO lumo.telefones (id_telefone, id_assinante, ddd, telefone) VALUES "
         "(10, 1, 48, '32221234'), (11, 1, 48, '32225555'), (20, 2, 41, '32221234')");
    remember("1");
    Driver d;
    rt::Long response = 0, chosen = 0, phone = -1;
    // Started by hand rather than through startList, because the phone left in lumotel has to be
    // read as well. The request is set right before the call and the response read right after it,
    // since both are globals.
    d.start(
        [&] {
            lumoassi.clear();
            GlobalRequest = SelectRecord;
            BROWSELUMOASSI();
            response = GlobalResponse;
            chosen = lumoassi.rec.id_assinante;
            phone = lumotel.rec.id_telefone;
        },
        "picker");
    auto w = d.window("Assinantes");
    w.tab("Telefone");
    // The area code is typed without being entered, so the search runs once both parts are filled
    // in.
    auto byPhone = [&](const std::string& ddd, const std::string& number) {
        w.type("Telefone:", ddd);
        w.enter("tip:Telefone", number);
    };
    byPhone("41", "32221234");
    // Bia lives in municipality 2 while 1 is the remembered one.
    EXPECT_EQ(shown(w, 1), (std::vector<std::string>{"Bia"}));
    // Just the area code changes; the number typed before still counts. Ana therefore shows once,
    // for phone 10, and not again for 32225555.
    w.enter("Telefone:", "48");
    EXPECT_EQ(shown(w, 1), (std::vector<std::string>{"Ana"}));
    EXPECT_FALSE(w.enabled("E&xcluir"));
    w.tab("Nome");
    w.enter("Nome:", "ana");
    ASSERT_EQ(w.rows("list").size(), 2u);
    // The second row is phone 11. Handing back the subscriber's first phone would give 10 and fail
    // below.
    w.highlight("list", 1);
    w.press("&Selecionar");
    // The results are stored by the started lambda after the list returns, so the driver is left
    // to finish before they are read.
    d.idle();
    EXPECT_EQ(response, RequestCompleted);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(phone, 11);
}

// A subscriber another station holds is not deleted: said so, nothing gone.
TEST_F(Assinantes, ADeleteOfAHeldSubscriberIsRefused) {
    municipalities();
    exec("INSERT INTO lumo.assinantes (id_assinante, nome, id_municipio) VALUES (1, 'PRESO', 1);"
         "INSERT INTO lumo.telefones (id_assinante, ddd, telefone) VALUES (1, 48, '32000001')");
    remember("1");
    // The handshake between the two threads: 1 means the row lock is held, 2 means it may be let
    // go.
    std::atomic<int> step{0};
    std::thread other([&] {
        QUERYSQL("BEGIN");
        // The lock lasts until the transaction ends, so the transaction stays open while the list
        // tries its delete. Plain reads are not blocked by it, which is why the search below still
        // finds the row.
        QUERYSQL("SELECT id_assinante FROM lumo.assinantes WHERE id_assinante=1 FOR UPDATE");
        step = 1;
        while (step != 2) std::this_thread::yield();
        QUERYSQL("ROLLBACK");
        rt::db::disconnect();
    });
    while (step != 1) std::this_thread::yield();
    Driver d;
    startList(d);
    auto w = d.window("Assinantes");
    w.enter("Nome:", "PRESO");
    ASSERT_EQ(shown(w, 0), std::vector<std::string>{"00000001"});
    w.press("E&xcluir");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Registro em uso por outra estação.|Aguarde um momento e tente novamente.");
    EXPECT_EQ(d.message().caption, "Aviso");
    d.answer(rt::ui::Ok);
    EXPECT_FALSE(d.hasMessage());
    w.press("&Fechar");
    // Released after the refusal has been seen; an earlier release would let the delete go
    // through.
    step = 2;
    other.join();
    EXPECT_EQ(one("SELECT count(*) FROM lumo.assinantes"), "1");
    EXPECT_EQ(one("SELECT count(*) FROM lumo.telefones"), "1");
}

}  // namespace
