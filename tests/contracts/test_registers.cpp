// The edition and advertising-kind lists and forms through the headless
// driver: numbering of new rows (the database's sequence for editions, the
// highest id plus 1 for kinds), cancelled inserts, unchanged saves, the lists
// with duplicates and blank dates, select mode, holds before a delete, and
// the kinds' file created when missing.
#include <fstream>

#include "contracts/lumolist.h"
#include "contracts/lumopub.h"
#include "runtime/proc/registry.h"
#include "tests/contracts/support.h"

using rt::ui::headless::Driver;
using rt::ui::headless::Screen;

namespace {

class Registers : public ctrtest::Fixture {
protected:
    static void editions(Driver& d, rt::Long request = 0, rt::Long* response = nullptr, rt::Long* chosen = nullptr) {
        runList(d, "BROWSELUMOLIST", BROWSELUMOLIST, [] { lumolist.clear(); }, [] { return lumolist.rec.id; },
                request, response, chosen);
    }
    static void kinds(Driver& d, rt::Long request = 0, rt::Long* response = nullptr, rt::Long* chosen = nullptr) {
        runList(d, "BROWSELUMOPUB", BROWSELUMOPUB, [] { lumopub.clear(); }, [] { return lumopub.rec.id; }, request,
                response, chosen);
    }
    // The kinds' file as "id descrição ativa" lines, read on the test's thread.
    static std::vector<std::string> kindRows() {
        std::vector<std::string> out;
        lumopub.open();
        lumopub.clear();
        lumopub.set("KEYID");
        while (lumopub.next() == 0)
            out.push_back(std::to_string(lumopub.rec.id) + " " + std::string(lumopub.rec.descricao.clipped()) + " " +
                          std::to_string(lumopub.rec.ativa));
        lumopub.close();
        return out;
    }
    static std::vector<std::string> editionRows() {
        return column("SELECT id_lista || ' ' || coalesce(rtrim(descricao), '') || ' ' || ativa FROM lumo.lista "
                      "ORDER BY id_lista");
    }
};

// One register as the form test sees it.
struct Register {
    const char* word;
    void (*start)(Driver&, rt::Long, rt::Long*, rt::Long*);
    std::vector<std::string> (*rows)();
    const char* firstId;     // the first id proposed on an empty table
    const char* secondId;    // the id stored after a cancelled insert
};

TEST_F(Registers, NewRowsAreNumberedHeldAndNeverLeftBehind) {
    const Register registers_[] = {
        // An edition's id comes from the sequence, which a cancelled insert moved on.
        {"lumolist", [](Driver& d, rt::Long r, rt::Long* a, rt::Long* b) { editions(d, r, a, b); }, editionRows,
         "000001", "2"},
        {"lumopub", [](Driver& d, rt::Long r, rt::Long* a, rt::Long* b) { kinds(d, r, a, b); }, kindRows, "000001",
         "1"},
    };
    for (const auto& r : registers_) {
        SCOPED_TRACE(r.word);
        const std::string word = r.word;
        Driver d;
        r.start(d, 0, nullptr, nullptr);
        auto w = d.window("Browse the " + word + " File");
        EXPECT_TRUE(w.rows("list").empty());

        // The proposal is stored, active, before the window opens; Cancel takes it away.
        w.press("&Insert");
        auto form = d.window("Adding a " + word + " Record");
        EXPECT_EQ(form.shows("Id:"), r.firstId);
        if (word == "lumolist") EXPECT_EQ(form.shows("Situação da Lista:"), " Ativa");
        else EXPECT_TRUE(form.checked("Ativa"));
        EXPECT_EQ(r.rows().size(), 1u);
        form.press("Cancel");
        EXPECT_FALSE(form.open());
        EXPECT_TRUE(r.rows().empty());

        // Quotes, backslashes and accents are stored as typed.
        w.press("&Insert");
        form = d.window("Adding a " + word + " Record");
        form.type("Descrição:", "Olho d'Água \\ Sul");
        form.press("OK");
        EXPECT_FALSE(form.open());
        EXPECT_FALSE(d.hasMessage()) << d.message().text;
        EXPECT_EQ(r.rows(), std::vector<std::string>{std::string(r.secondId) + " Olho d'Água \\ Sul 1"});
        EXPECT_EQ(shown(w), std::vector<std::string>{"Olho d'Água \\ Sul"});

        // The ditto key puts back the last saved value; Cancel still leaves nothing.
        w.press("&Insert");
        form = d.window("Adding a " + word + " Record");
        form.focus("Descrição:");
        form.key(rt::ui::Key::Ctrl | rt::ui::Key::Apostrophe);
        EXPECT_EQ(form.shows("Descrição:"), "Olho d'Água \\ Sul");
        form.press("Cancel");
        if (d.hasMessage()) d.answer(rt::ui::Yes);
        EXPECT_FALSE(form.open());
        EXPECT_EQ(r.rows().size(), 1u);

        // Ok on a change with nothing changed writes nothing.
        std::string before = word == "lumolist" ? one("SELECT xmin FROM lumo.lista") : std::string();
        std::error_code none;
        auto stamp = std::filesystem::last_write_time(ctrtest::KindsFile, none);
        w.press("&Change");
        form = d.window("Changing a " + word + " Record");
        form.press("OK");
        EXPECT_FALSE(form.open());
        if (word == "lumolist") EXPECT_EQ(one("SELECT xmin FROM lumo.lista"), before);
        else EXPECT_EQ(std::filesystem::last_write_time(ctrtest::KindsFile, none), stamp);

        // The delete asks, then the row goes.
        w.press("&Delete");
        EXPECT_EQ(d.message().caption, "Confirma Excluir");
        d.answer(rt::ui::Ok);
        EXPECT_TRUE(r.rows().empty());
        EXPECT_TRUE(w.rows("list").empty());
        w.press("Close");
    }
}

TEST_F(Registers, EditionIdsFollowTheSequenceAheadOrBehind) {
    seedEditions();
    auto add = [&](Driver& d, Screen& w, const std::string& text) {
        w.press("&Insert");
        auto form = d.window("Adding a lumolist Record");
        std::string id = form.shows("Id:");
        form.type("Descrição:", text);
        form.press("OK");
        EXPECT_FALSE(form.open());
        EXPECT_FALSE(d.hasMessage());
        return id;
    };
    Driver d;
    editions(d);
    auto w = d.window("Browse the lumolist File");
    // Ahead of the highest id: the sequence's value, no orphan row.
    exec("SELECT setval('lumo.lista_id_lista_seq', 10)");
    EXPECT_EQ(add(d, w, "Adiante"), "000011");
    // One behind: the first try collides with edition 3, the retry stores 4.
    exec("SELECT setval('lumo.lista_id_lista_seq', 2)");
    EXPECT_EQ(add(d, w, "Atrás"), "000004");
    const std::vector<std::string> stored = {"1 Lista 2026 1", "2 Lista 2026 2", "3 Sem datas 0", "4 Atrás 1",
                                             "11 Adiante 1"};
    EXPECT_EQ(editionRows(), stored);

    // Three behind: three failed tries, then warning 25; Retry goes on, Cancel gives up. Nothing is left behind.
    for (int answerWith : {rt::ui::Retry, rt::ui::Cancel}) {
        exec("SELECT setval('lumo.lista_id_lista_seq', 1)");
        w.press("&Insert");
        ASSERT_TRUE(d.hasMessage());
        EXPECT_EQ(d.message().caption, "Auto Increment Error");
        d.answer(answerWith);
        if (answerWith == rt::ui::Retry) {
            auto form = d.window("Adding a lumolist Record");
            EXPECT_EQ(form.shows("Id:"), "000005");
            form.press("Cancel");
            EXPECT_FALSE(form.open());
        }
        EXPECT_FALSE(d.hasMessage());
        EXPECT_EQ(editionRows(), stored);
    }
}

TEST_F(Registers, TheEditionListShowsEveryEditionAndPicks) {
    seedEditions();
    EXPECT_TRUE(rt::proc::exists("BROWSELUMOLIST"));
    Driver d;
    rt::Long response = 0, chosen = 0;
    editions(d, registers::SelectRecord, &response, &chosen);
    auto w = d.window("Browse the lumolist File");
    EXPECT_EQ(w.rows("list"), (std::vector<std::vector<std::string>>{
                                  {"000001", "Lista 2026", "01/01/2026", "31/12/2026", "1"},
                                  {"000002", "Lista 2026", "01/03/2026", "28/02/2027", "2"},
                                  {"000003", "Sem datas", "", "", "0"}}));
    // The step locator, without regard to case.
    w.focus("list");
    w.typeHere("s");
    EXPECT_EQ(w.highlighted("list"), 2);
    w.typeHere("l");
    EXPECT_EQ(w.highlighted("list"), 0);
    w.typeHere("L");
    EXPECT_EQ(w.highlighted("list"), 1);

    // Select mode: Delete does nothing and the menu's "&Delete" is disabled.
    w.key("list", rt::ui::Key::Delete);
    EXPECT_FALSE(d.hasMessage());
    w.rightClick("list");
    EXPECT_EQ(d.popup(), "&Insert|&Change|~&Delete|-|&Select");
    d.choosePopup("");
    EXPECT_TRUE(w.visible("&Select"));
    w.press("&Select");
    EXPECT_EQ(response, registers::RequestCompleted);
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(one("SELECT count(*) FROM lumo.lista"), "3");
}

// Both lists sort their descriptions without regard to case; a kinds' file
// made when its key minded case gets the key rebuilt at start-up.
TEST_F(Registers, DescriptionsSortWithoutRegardToCase) {
    struct Old : LumopubRecord {
        static const rt::db::TableDecl& decl() {
            static rt::db::TableDecl d = [] {
                rt::db::TableDecl o = LumopubRecord::decl();
                for (auto& k : o.keys) k.options = 0;
                return o;
            }();
            return d;
        }
    };
    const char* const names[] = {"Zeta", "beta", "Alfa", "gama"};
    {
        rt::db::TableOf<Old> old;
        ASSERT_EQ(old.open(), 0) << rt::db::fileerror();
        for (int i = 0; i < 4; ++i) {
            old.clear();
            old.rec.id = i + 1;
            old.rec.descricao = names[i];
            ASSERT_EQ(old.add(), 0);
            exec("INSERT INTO lumo.lista (id_lista, descricao, ativa) VALUES (" + std::to_string(i + 1) + ", '" +
                 names[i] + "', 1)");
        }
    }
    EXPECT_EQ(lumopub.open(), rt::db::InvalidFileErr);
    ASSERT_EQ(upgradeLocalKeys(), 0);
    const std::vector<std::string> sorted = {"Alfa", "beta", "gama", "Zeta"};
    auto descriptions = [](Screen& w) {
        std::vector<std::string> out;
        for (auto& r : w.rows("list")) out.push_back(r[1]);
        return out;
    };
    Driver d;
    editions(d);
    auto e = d.window("Browse the lumolist File");
    EXPECT_EQ(descriptions(e), sorted);
    e.press("Close");
    kinds(d);
    auto k = d.window("Browse the lumopub File");
    EXPECT_EQ(descriptions(k), sorted);
    k.press("Close");
}

TEST_F(Registers, EditionFormShowsTheSituationAndEnterStaysInItsField) {
    seedEditions();
    Driver d;
    editions(d);
    auto w = d.window("Browse the lumolist File");
    EXPECT_FALSE(w.visible("&Select"));
    w.rightClick("list");
    EXPECT_EQ(d.popup(), "&Insert|&Change|&Delete|-|~&Select");
    d.choosePopup("");
    w.highlight("list", 2);
    w.press("&Change");
    auto form = d.window("Changing a lumolist Record");
    EXPECT_EQ(form.shows("Situação da Lista:"), " Inativa");
    EXPECT_EQ(form.shows("Data Inicio Vigência :"), "");
    EXPECT_TRUE(form.readOnly("Id:"));
    // The keypad's decimal point types a point; Enter accepts the field where it is and confirms.
    form.type("Descrição:", "Nova 2");
    form.key(rt::ui::Key::KeypadDecimal);
    EXPECT_EQ(form.shows("Descrição:"), "Nova 2.");
    form.key(rt::ui::Key::Enter);
    EXPECT_FALSE(form.open());
    EXPECT_EQ(one("SELECT descricao FROM lumo.lista WHERE id_lista=3"), "Nova 2.");
    // Empty dates and an end before the start are stored as typed.
    w.press("&Change");
    form = d.window("Changing a lumolist Record");
    form.type("Data Inicio Vigência :", "31/12/2026");
    form.type("Data Final Vigência:", "01/01/2026");
    form.choose("Situação da Lista:", " Em Produção");
    form.press("OK");
    EXPECT_FALSE(form.open());
    EXPECT_EQ(one("SELECT data1 || ' ' || data2 || ' ' || ativa FROM lumo.lista WHERE id_lista=3"),
              "2026-12-31 2026-01-01 2");
    w.press("Close");
}

TEST_F(Registers, AHeldEditionIsNotDeleted) {
    seedEditions();
    Driver d;
    editions(d);
    auto w = d.window("Browse the lumolist File");
    w.tab("Id");
    w.highlight("list", 0);
    {
        auto other = ctrtest::Station::holdingRow(db_->connectionString(),
                                                  "SELECT id_lista FROM lumo.lista WHERE id_lista=1");
        w.key("list", rt::ui::Key::Delete);
        ASSERT_TRUE(d.hasMessage());
        EXPECT_EQ(d.message().caption, "Aviso");
        EXPECT_EQ(answer(d), registers::RowInUseText);
        EXPECT_FALSE(d.hasMessage());
    }
    EXPECT_EQ(one("SELECT count(*) FROM lumo.lista WHERE id_lista=1"), "1");
}

TEST_F(Registers, AHeldKindIsNotDeleted) {
    seedKinds();
    Driver d;
    kinds(d);
    auto w = d.window("Browse the lumopub File");
    w.tab("Id");
    w.highlight("list", 0);
    {
        ctrtest::Station other(
            [] {
                lumopub.open();
                lumopub.clear();
                lumopub.rec.id = 1;
                lumopub.get();
                lumopub.hold(1);
            },
            [] {
                lumopub.release();
                lumopub.close();
            });
        w.key("list", rt::ui::Key::Delete);
        ASSERT_TRUE(d.hasMessage());
        EXPECT_EQ(d.message().caption, "Aviso");
        EXPECT_EQ(answer(d), registers::RowInUseText);
        EXPECT_FALSE(d.hasMessage());
    }
    EXPECT_EQ(kindRows().size(), 2u);
    // Let go: the delete asks and goes through.
    w.key("list", rt::ui::Key::Delete);
    EXPECT_EQ(d.message().caption, "Confirma Excluir");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(kindRows(), std::vector<std::string>{"2 Destaque 0"});
}

TEST_F(Registers, TheKindsFileIsCreatedWhenMissingAndInactiveKindsArePicked) {
    EXPECT_TRUE(rt::proc::exists("BROWSELUMOPUB"));
    {
        Driver d;
        kinds(d);
        auto w = d.window("Browse the lumopub File");
        EXPECT_TRUE(w.rows("list").empty());
        w.press("Close");
    }
    EXPECT_TRUE(std::filesystem::exists(ctrtest::KindsFile));

    lumopub.forceClose();
    std::filesystem::remove(ctrtest::KindsFile);
    seedKinds();
    Driver d;
    rt::Long response = 0, chosen = 0;
    kinds(d, registers::SelectRecord, &response, &chosen);
    auto w = d.window("Browse the lumopub File");
    const std::vector<std::vector<std::string>> both = {{"000001", "Anúncio", "1"}, {"000002", "Destaque", "0"}};
    EXPECT_EQ(w.rows("list"), both);
    // Read again from its first row (on gaining the focus): still every kind.
    w.activate();
    EXPECT_EQ(w.rows("list"), both);
    // A kind's id is typed as proposed: one in use is refused by name.
    w.press("&Insert");
    auto form = d.window("Adding a lumopub Record");
    EXPECT_EQ(form.shows("Id:"), "000003");
    // A kind needs its description.
    form.type("Id:", "2");
    form.key(rt::ui::Key::Enter);
    EXPECT_EQ(answer(d), "Preencha o campo \"Descrição\".");
    EXPECT_EQ(form.focused(), "Descrição:");
    form.type("Descrição:", "Outro");
    form.press("OK");
    EXPECT_EQ(d.message().caption, "AVISO! - Chave duplicada");
    EXPECT_EQ(answer(d), "Impossivel gravar registro, chave duplicada ao gravar: Id");
    EXPECT_TRUE(form.open());
    form.press("Cancel");
    if (d.hasMessage()) d.answer(rt::ui::Yes);
    EXPECT_EQ(kindRows(), (std::vector<std::string>{"1 Anúncio 1", "2 Destaque 0"}));

    w.focus("list");
    w.typeHere("d");
    w.press("&Select");
    EXPECT_EQ(response, registers::RequestCompleted);
    EXPECT_EQ(chosen, 2);
}

TEST_F(Registers, AKindsFileKeptByAnotherStationLeavesTheFormUsable) {
    seedKinds();
    Driver d;
    kinds(d);
    auto w = d.window("Browse the lumopub File");
    w.press("&Change");
    auto form = d.window("Changing a lumopub Record");
    form.type("Descrição:", "Classificado");
    {
        ctrtest::Station other([] {
            lumopub.open();
            lumopub.beginTransaction(2);
        }, [] {
            lumopub.rollback();
            lumopub.close();
        });
        form.press("OK");
        EXPECT_EQ(d.message().caption, "Transaction Framing Error");
        d.answer(rt::ui::Ok);
        EXPECT_EQ(d.message().caption, "Erro ao gravar");
        d.answer(rt::ui::Cancel);
        EXPECT_TRUE(form.open());
        EXPECT_EQ(kindRows()[0], "1 Anúncio 1");
    }
    form.press("OK");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_FALSE(form.open());
    EXPECT_EQ(kindRows()[0], "1 Classificado 1");
}

TEST_F(Registers, AnUnreadableKindsFileClosesTheListAndWritesNothing) {
    {
        std::ofstream bad(ctrtest::KindsFile, std::ios::binary);
        bad << "isto não é uma tabela";
    }
    Driver d;
    kinds(d);
    ASSERT_TRUE(d.hasMessage());
    // The frame's message on a table that does not open, with the runtime's error.
    EXPECT_EQ(d.message().caption, "View Open Error");
    EXPECT_NE(d.message().text.find("(47)"), std::string::npos) << d.message().text;
    d.answer(rt::ui::Ok);
    EXPECT_FALSE(d.hasWindow("Browse the lumopub File"));
    std::ifstream in(ctrtest::KindsFile, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "isto não é uma tabela");
}

}  // namespace
