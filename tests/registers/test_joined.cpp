// A register list that reads its rows from a join: joined columns shown
// read-only, a join repeating a row of the table paged without skipping or
// repeating, and selecting still handing back the table's row.
#include <algorithm>

#include "data/tables/lumo.h"
#include "registers/common/frame.h"
#include "registers/common/search.h"
#include "tests/directory/support.h"

using rt::ui::headless::Driver;
using namespace registers;

namespace {

// Neighbourhoods with their municipality's name and state, and, when asked,
// each one twice (a join that repeats rows, told apart by "copia").
bool repeated = false;
bool typing = true;     // the search runs while the user types
std::chrono::milliseconds pause{0};   // the list's own typing pause (0: the frame's)

void joinedList() {
    List l(lumobair, "JoinedBairros", "Bairros");
    if (repeated)
        l.source("SELECT b.*, m.nome AS municipio, m.estado AS uf, c.copia FROM lumo.bairros b"
                 " LEFT JOIN lumo.municipios m ON m.id_municipio = b.id_municipio"
                 " CROSS JOIN (VALUES (1), (2)) AS c(copia)",
                 {"copia"});
    else
        l.source("SELECT b.*, m.nome AS municipio, m.estado AS uf FROM lumo.bairros b"
                 " LEFT JOIN lumo.municipios m ON m.id_municipio = b.id_municipio");
    l.column("Id", lumobair.rec.id_bairro, "n06").column("Nome", lumobair.rec.nome, "s30");
    l.joined("Município", "municipio", "s40").joined("UF", "uf", "s2");
    l.tab("Nome", "KEY_NOME").filterEntry("Nome:", "s30", [](const std::string& v) {
        return v.empty() ? std::string() : "municipio = " + search::literal(v);
    }).searchWhileTyping([] { return typing; });
    if (pause.count()) l.searchPause(pause);
    l.tab("Id", "PRIMARYKEY").entryLocator("Id:", "n06");
    l.rows(4);
    l.run();
}

class Joined : public dirtest::Fixture {
protected:
    void SetUp() override {
        dirtest::Fixture::SetUp();
        if (IsSkipped()) return;
        repeated = false;
        typing = true;
        pause = std::chrono::milliseconds(0);
        exec("INSERT INTO lumo.municipios (id_municipio, nome, estado) VALUES (1, 'Alpha', 'SC'), (2, 'Beta', 'PR');"
             "INSERT INTO lumo.bairros (id_bairro, id_municipio, nome) SELECT n, 1 + n % 2, 'Bairro ' || "
             "lpad(n::text, 2, '0') FROM generate_series(1, 9) n;"
             "INSERT INTO lumo.bairros (id_bairro, id_municipio, nome) VALUES (10, 7, 'Sem Município')");
    }
    static void start(Driver& d, rt::Long request = 0, rt::Long* response = nullptr, rt::Long* chosen = nullptr) {
        runList(d, "JoinedBairros", joinedList, [] { lumobair.clear(); }, [] { return lumobair.rec.id_bairro; },
                request, response, chosen);
    }
    // Every row of the list, read page by page to the end.
    static std::vector<std::vector<std::string>> all(rt::ui::headless::Screen& w) {
        std::vector<std::vector<std::string>> out;
        w.scroll("list", rt::ui::Key::Home);
        for (int guard = 0; guard < 50; ++guard) {
            auto rows = w.rows("list");
            for (auto& r : rows)
                if (out.empty() || std::find(out.end() - std::min<std::size_t>(out.size(), 4), out.end(), r) == out.end())
                    out.push_back(r);
            w.scroll("list", rt::ui::Key::PgDn);
            if (w.rows("list") == rows) break;
        }
        return out;
    }
};

TEST_F(Joined, JoinedColumnsShowBesideTheTablesRowsWhichTheListStillSelects) {
    Driver d;
    rt::Long response = 0, chosen = 0;
    start(d, SelectRecord, &response, &chosen);
    auto w = d.window("Bairros");
    auto rows = all(w);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"000001", "Bairro 01", "Beta", "PR"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"000002", "Bairro 02", "Alpha", "SC"}));
    EXPECT_EQ(rows[9], (std::vector<std::string>{"000010", "Sem Município", "", ""}));
    // A filter on a joined column, and the locator of the table's key.
    w.enter("Nome:", "Alpha");
    EXPECT_EQ(shown(w, 0), (std::vector<std::string>{"000002", "000004", "000006", "000008"}));
    w.tab("Id");
    w.enter("Id:", "7");
    EXPECT_EQ(w.rows("list")[static_cast<std::size_t>(w.highlighted("list"))][0], "000007");
    w.press("&Selecionar");
    EXPECT_EQ(response, RequestCompleted);
    EXPECT_EQ(chosen, 7);
}

TEST_F(Joined, AJoinRepeatingRowsPagesEachOnceInBothDirections) {
    repeated = true;
    Driver d;
    start(d);
    auto w = d.window("Bairros");
    std::vector<std::string> down;
    w.scroll("list", rt::ui::Key::Home);
    for (int i = 0; i < 25; ++i) {
        auto r = w.rows("list")[static_cast<std::size_t>(w.highlighted("list"))];
        down.push_back(r[0]);
        w.scroll("list", rt::ui::Key::Down);
    }
    std::vector<std::string> expected;
    for (int n = 1; n <= 10; ++n)
        for (int c = 0; c < 2; ++c) expected.push_back(n == 10 ? "000010" : "00000" + std::to_string(n));
    // Sorted by name: "Bairro 01".."Bairro 09", then "Sem Município"; each twice, then the end holds.
    down.resize(20);
    EXPECT_EQ(down, expected);
    std::vector<std::string> up;
    w.scroll("list", rt::ui::Key::End);
    for (int i = 0; i < 20; ++i) {
        up.insert(up.begin(), w.rows("list")[static_cast<std::size_t>(w.highlighted("list"))][0]);
        w.scroll("list", rt::ui::Key::Up);
    }
    EXPECT_EQ(up, expected);
    w.press("&Fechar");
}

TEST_F(Joined, ATypedSearchWaitsHalfASecondOrTheListsOwnPauseInWholeTicks) {
    const std::vector<std::string> unfiltered{"000001", "000002", "000003", "000004"};
    const std::vector<std::string> alpha{"000002", "000004", "000006", "000008"};
    // Ticks of 100 ms: the frame's half second, a list's own 250 ms (three ticks).
    for (auto [own, quiet] : {std::pair{0, 5}, std::pair{250, 3}}) {
        SCOPED_TRACE(own);
        pause = std::chrono::milliseconds(own);
        Driver d;
        start(d);
        auto w = d.window("Bairros");
        w.type("Nome:", "Alpha");
        for (int i = 0; i < quiet; ++i) w.tick();   // the change seen, then one tick short of the pause
        EXPECT_EQ(shown(w, 0), unfiltered);
        w.tick();
        EXPECT_EQ(shown(w, 0), alpha);
        w.press("&Fechar");
    }
}

TEST_F(Joined, ATypedSearchWaitsForThePauseAndDropsAWaitingSearchWhenTheTextChanges) {
    Driver d;
    start(d);
    auto w = d.window("Bairros");
    const std::vector<std::string> unfiltered{"000001", "000002", "000003", "000004"};
    const std::vector<std::string> alpha{"000002", "000004", "000006", "000008"};
    auto ticks = [&](int n) {
        for (int i = 0; i < n; ++i) w.tick();
    };
    w.type("Nome:", "Beta");
    ticks(1 + SearchQuietTicks - 1);              // the change seen, then not yet quiet long enough
    EXPECT_EQ(shown(w, 0), unfiltered);
    w.type("Nome:", "Alpha");                     // typing on: the waiting "Beta" never runs
    ticks(SearchQuietTicks);
    EXPECT_EQ(shown(w, 0), unfiltered);
    w.tick();
    EXPECT_EQ(shown(w, 0), alpha);
    EXPECT_EQ(w.focused(), "Nome:");              // the typist stays in the entry
    ticks(5);                                     // nothing runs again for the same text
    EXPECT_EQ(shown(w, 0), alpha);
    // Searching while typing switched off: only accepting the entry searches.
    typing = false;
    w.type("Nome:", "Beta");
    ticks(10);
    EXPECT_EQ(shown(w, 0), alpha);
    w.key(rt::ui::Key::Enter);
    EXPECT_EQ(shown(w, 0), (std::vector<std::string>{"000001", "000003", "000005", "000007"}));
    w.press("&Fechar");
}

}  // namespace
