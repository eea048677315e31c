// The frame with users that exist: title and company globals from the
// settings record, rights on the menus, procedures started from the menu,
// the station-close signal while running.
#include <atomic>

#include "data/connection.h"
#include "data/globals.h"
#include "data/tables/local.h"
#include "platform/access/access.h"
#include "platform/printer/printer.h"
#include "registers/common/shared.h"
#include "runtime/ini/ini.h"
#include "runtime/proc/registry.h"
#include "runtime/proc/thread.h"
#include "runtime/ui/window.h"
#include "tests/shell/station.h"

namespace {

using namespace station;

constexpr const char* Password = "senha123";

class Frame : public ::testing::Test {
protected:
    static inline rt::Long ana = 0, bia = 0;

    static void SetUpTestSuite() {
        if (!lumo::test::Server::available()) return;
        {
            // The schema at its current version, as the first start leaves it.
            Folder setup("setup");
            CONFIGDIRET();
        }
        std::string error;
        ASSERT_NE(useraccess::createFirstSupervisor("super", "Supervisor", Password, Password, &error), 0) << error;
        useraccess::User u;
        u.login = "ana";
        u.name = "Ana";
        ana = useraccess::createUser(u, Password, &error);
        ASSERT_NE(ana, 0) << error;
        u.login = "bia";
        u.name = "Bia";
        bia = useraccess::createUser(u, Password, &error);
        ASSERT_NE(bia, 0) << error;
        // Ana may use the program, tables and movements, not the subscribers.
        ASSERT_TRUE(useraccess::setRights(ana, shell::MenuRightsKey, 1 | 2 | 8, &error)) << error;
    }

    void SetUp() override {
        LUMO_REQUIRE_DB();
        folder = std::make_unique<Folder>(testName());
    }
    void TearDown() override { folder.reset(); }

    // Starts the program and logs in; the frame thread's number.
    int startAs(rt::ui::headless::Driver& d, const std::string& user) {
        int thread = d.start([this] { rc = shell::IniciaSistema(); });
        login(d, user, Password);
        return thread;
    }

    std::unique_ptr<Folder> folder;
    std::atomic<int> rc{-1};
};

TEST_F(Frame, TitleAndCompanyComeFromTheSettingsRecord) {
    database().exec("INSERT INTO dulvan.empresa (id_empresa, razao_social, id_matriz) VALUES (7, 'Filial', 3) "
                    "ON CONFLICT DO NOTHING");
    glo::pasta_config = "..\\dados\\config.tps";
    fs::remove("../dados/config.tps");
    ASSERT_EQ(tolvamip.open(), 0);
    tolvamip.clear();
    tolvamip.rec.versao = "15";
    tolvamip.rec.usuario = "Lumo Listas";
    tolvamip.rec.id_empresa = 7;
    ASSERT_EQ(tolvamip.add(), 0);
    tolvamip.close();

    rt::ui::headless::Driver d;
    startAs(d, "super");
    ASSERT_TRUE(hasFrame(d));
    EXPECT_EQ(frame(d).caption(), "VRKLUMO 0015 - Lumo Listas");
    EXPECT_EQ(std::string(rt::clip(printer::Psistema.str())), "VRKLUMO 0015");
    EXPECT_EQ(glo::id_empresa, 7);
    EXPECT_EQ(glo::id_empmatriz, 3);
    EXPECT_EQ(glo::id_empctb, 7);   // no tabcomp row: the company keeps its own accounts
    frame(d).close();   // the close box
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(hasFrame(d));
}

TEST_F(Frame, TheAccountingCompanyComesFromTheTabcompMap) {
    database().exec("INSERT INTO dulvan.tabcomp (id_empresa, nome_tabcomp, id_empresa_tabcomp) "
                    "VALUES (8, 'ctbconta', 3) ON CONFLICT DO NOTHING");
    glo::pasta_config = "..\\dados\\config.tps";
    fs::remove("../dados/config.tps");
    ASSERT_EQ(tolvamip.open(), 0);
    tolvamip.clear();
    tolvamip.rec.id_empresa = 8;
    ASSERT_EQ(tolvamip.add(), 0);
    tolvamip.close();
    registers::clearTabCompCache();

    rt::ui::headless::Driver d;
    startAs(d, "super");
    ASSERT_TRUE(hasFrame(d));
    EXPECT_EQ(glo::id_empresa, 8);
    EXPECT_EQ(glo::id_empctb, 3);
    frame(d).close();
    database().exec("DELETE FROM dulvan.tabcomp WHERE id_empresa = 8");
}

// A station without its company settings says which file is missing and
// keeps the business menus closed; a file naming no company is told as such.
TEST_F(Frame, WithoutTheCompanySettingsTheBusinessMenusStayClosed) {
    const std::string file = (folder->root / "dados" / "config.tps").string();
    const struct {
        bool fileThere;
        std::string says;
    } cases[] = {{false, file + " não existia."}, {true, file + " não indica a empresa."}};
    fs::remove(file);
    for (auto& c : cases) {
        EXPECT_EQ(fs::exists(file), c.fileThere);
        rt::ui::headless::Driver d;
        startAs(d, "super");
        ASSERT_TRUE(hasFrame(d));
        ASSERT_TRUE(d.hasMessage());
        const std::string text = d.message().text;
        EXPECT_NE(text.find("A empresa desta estação não está configurada: o arquivo " + c.says), std::string::npos)
            << text;
        EXPECT_NE(text.find("|Copie o config.tps da pasta de dados de uma estação já configurada para " +
                            (folder->root / "dados").string()),
                  std::string::npos)
            << text;
        d.answer(rt::ui::Ok);
        auto fr = frame(d);
        EXPECT_EQ(glo::id_empresa, 0);
        for (const char* m : {"&Tabelas", "&Assinantes", "&Movimento"}) EXPECT_FALSE(fr.enabled(menu(m))) << m;
        fr.activate();   // rights read again: still closed
        for (const char* m : {"&Tabelas", "&Assinantes", "&Movimento"}) EXPECT_FALSE(fr.enabled(menu(m))) << m;
        EXPECT_TRUE(fr.enabled(menu("&Sistema")));
        fr.press(menu("&Sistema/&Fim"));
        EXPECT_EQ(rc, 0);
    }
}

TEST_F(Frame, MenusFollowTheRightsAndAreReadAgainOnFocus) {
    rt::ui::headless::Driver d;
    startAs(d, "ana");
    auto fr = frame(d);
    EXPECT_TRUE(fr.enabled(menu("&Tabelas")));
    EXPECT_FALSE(fr.enabled(menu("&Assinantes")));
    EXPECT_TRUE(fr.enabled(menu("&Movimento")));

    // Granted meanwhile (in another window): in effect once the frame has the focus again.
    ASSERT_TRUE(useraccess::setRights(ana, shell::MenuRightsKey, 1 | 2 | 4 | 8));
    fr.tick();
    EXPECT_FALSE(fr.enabled(menu("&Assinantes")));
    fr.activate();
    EXPECT_TRUE(fr.enabled(menu("&Assinantes")));
    ASSERT_TRUE(useraccess::setRights(ana, shell::MenuRightsKey, 1 | 4));
    fr.activate();
    EXPECT_FALSE(fr.enabled(menu("&Tabelas")));
    EXPECT_TRUE(fr.enabled(menu("&Assinantes")));
    EXPECT_FALSE(fr.enabled(menu("&Movimento")));
    ASSERT_TRUE(useraccess::setRights(ana, shell::MenuRightsKey, 1 | 2 | 8));

    // Ctrl+F8 declares the key's right names.
    fr.key(rt::ui::CtrlF8);
    auto names = useraccess::declaredNames(shell::MenuRightsKey);
    ASSERT_EQ(names.size(), 32u);
    EXPECT_EQ(names[2], "Assinantes");
    fr.press(menu("&Sistema/&Fim"));
    EXPECT_EQ(rc, 0);
}

TEST_F(Frame, DeclaresItsRightNamesAndRemembersItsPlace) {
    database().exec("DELETE FROM acesso.declaracao WHERE chave = 'Menu VRKLUMO'");
    rt::ui::headless::Driver d;
    startAs(d, "super");
    auto names = useraccess::declaredNames(shell::MenuRightsKey);
    EXPECT_EQ(names[0], "Access");
    EXPECT_EQ(names[1], "Tabelas");
    EXPECT_EQ(names[3], "Movimento");

    auto fr = frame(d);
    fr.move(40, 30);
    fr.resize(900, 600);
    fr.key(rt::ui::Key::Esc);   // not a way out of the program
    ASSERT_TRUE(hasFrame(d));
    fr.press(menu("&Sistema/&Fim"));
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(rt::ini::get("vrklumo.INI", "main", "XPosit"), "40");
    EXPECT_EQ(rt::ini::get("vrklumo.INI", "main", "Height"), "600");
    startAs(d, "super");
    EXPECT_EQ(frame(d).geometry(), (rt::ui::Rect{40, 30, 900, 600}));
    frame(d).close();

    // A place saved for a larger screen comes back inside this one.
    d.screenSize(800, 600);
    rt::ini::put("vrklumo.INI", "main", "XPosit", "3000");
    startAs(d, "super");
    auto r = frame(d).geometry();
    EXPECT_LE(r.x + r.width, 800);
    EXPECT_LE(r.y + r.height, 600);
    frame(d).close();
}

TEST_F(Frame, WithoutTheAccessBitTheProgramEnds) {
    rt::ui::headless::Driver d;
    startAs(d, "bia");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, useraccess::AccessRefusedCaption);
    d.answer(rt::ui::Ok);
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(hasFrame(d));
    EXPECT_TRUE(useraccess::loggedIn().empty());
}

TEST_F(Frame, MenuEntriesStartProceduresOnTheirOwnThreads) {
    std::atomic<int> estadosThread{0}, relatorioThread{0};
    rt::proc::registerProcedure("BRWESTADO", [&] {
        estadosThread = rt::proc::threadNumber();
        rt::ui::Window w("Estados (teste)", 300, 200);
        auto fechar = w.button("&Fechar");
        w.open();
        while (auto e = w.next())
            if (e.pressed(fechar)) w.close();
    });
    rt::proc::registerProcedure("RELASSINANTES", [&] { relatorioThread = rt::proc::threadNumber(); });

    rt::ui::headless::Driver d;
    const int frameThread = startAs(d, "super");
    auto fr = frame(d);
    fr.press(menu("&Tabelas/&Estados"));
    ASSERT_TRUE(d.hasWindow("Estados (teste)"));
    EXPECT_NE(estadosThread, 0);
    EXPECT_NE(estadosThread, frameThread);

    // The frame goes on serving the menu while the procedure waits: a second
    // one opens beside the first, and the window commands run.
    fr.press(menu("&Tabelas/&Estados"));
    std::vector<std::string> open = d.windows();
    EXPECT_EQ(std::count(open.begin(), open.end(), "Estados (teste)"), 2);
    fr.press(menu("&Janela/&Lado a Lado"));
    fr.press(menu("&Janela/Em &Cascata"));
    fr.press(menu("E&ditar/&Copiar"));
    auto sent = shell::windowCommandsSent();
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[sent.size() - 3], shell::Action::Tile);
    EXPECT_EQ(sent[sent.size() - 2], shell::Action::Cascade);
    EXPECT_EQ(sent.back(), shell::Action::Copy);

    // The subscriber report runs on the frame's own thread.
    fr.press(menu("&Assinantes/&Relatorios/&Assinantes"));
    EXPECT_EQ(relatorioThread, frameThread);

    // An entry whose procedure no library registered says so and nothing else happens.
    std::string missing;
    std::string entry;
    {
        std::vector<std::string> stack;
        for (const auto& e : shell::menuTable()) {
            stack.resize(static_cast<std::size_t>(e.level));
            if (e.action == shell::Action::Submenu) {
                stack.emplace_back(e.caption);
                continue;
            }
            if (e.action == shell::Action::NewThread && !rt::proc::exists(e.procedure)) {
                for (auto& s : stack) entry += s + "/";
                entry += e.caption;
                missing = e.procedure;
                break;
            }
        }
    }
    if (!missing.empty()) {
        fr.press(menu(entry));
        ASSERT_TRUE(d.hasMessage()) << entry;
        EXPECT_NE(d.message().text.find(missing), std::string::npos);
        EXPECT_EQ(d.message().caption, "Aviso");
        d.answer(rt::ui::Ok);
        EXPECT_TRUE(hasFrame(d));
    }

    while (d.hasWindow("Estados (teste)")) d.window("Estados (teste)").press("Fechar");
    fr.press(menu("&Sistema/&Fim"));
    EXPECT_EQ(rc, 0);
}

TEST_F(Frame, TheToolbarActsOnTheActiveWindowWhereItsCommandsApply) {
    // A window of another thread with a list and a field whose history key is
    // Ctrl+H; a key the toolbar sends shows in the field.
    rt::proc::registerProcedure("BRWESTADO", [] {
        rt::ui::Window w("Estados (teste)", 300, 300);
        std::string value;
        auto field = w.entry("Campo:", value, "s20");
        rt::ui::VectorSource rows;
        for (int i = 1; i <= 40; ++i) rows.add({std::to_string(i)});
        auto list = w.list({{"N", "s5", 40, rt::ui::Align::Left}});
        list.source(rows).rows(5);
        auto fechar = w.button("&Fechar");
        w.alert({rt::ui::CtrlH});
        w.commandKeys(rt::ui::CtrlH);
        w.open();
        w.select(field);
        while (auto e = w.next()) {
            if (e.keyed(rt::ui::CtrlH)) field.text("histórico");
            if (e.pressed(fechar)) w.close();
        }
    });

    rt::ui::headless::Driver d;
    startAs(d, "super");
    auto fr = frame(d);
    EXPECT_FALSE(fr.enabled("Histórico"));     // no window to act on
    EXPECT_FALSE(fr.enabled(">>"));
    fr.press(menu("&Tabelas/&Estados"));
    auto w = d.window("Estados (teste)");
    EXPECT_TRUE(fr.enabled("Histórico"));
    EXPECT_FALSE(fr.enabled("Repetir"));         // the window has no ditto key
    EXPECT_FALSE(fr.enabled(">>"));              // the focus is on no list
    fr.press("Histórico");
    EXPECT_EQ(w.shows("Campo:"), "histórico");

    w.focus("list");
    EXPECT_TRUE(fr.enabled(">>"));
    fr.press(">>");
    fr.press(">");
    auto at = [&] { return w.rows("list")[static_cast<std::size_t>(w.highlighted("list"))][0]; };
    EXPECT_EQ(at(), "7");
    fr.press(">|");
    EXPECT_EQ(at(), "40");
    fr.press("<<");
    EXPECT_EQ(at(), "35");
    fr.press("<");
    fr.press("|<");
    EXPECT_EQ(at(), "1");
    EXPECT_TRUE(fr.enabled(">>"));               // the toolbar leaves the focus on the list

    w.press("&Fechar");
    EXPECT_FALSE(fr.enabled("Histórico"));
    EXPECT_FALSE(fr.enabled(">>"));
    fr.press(menu("&Sistema/&Fim"));
    EXPECT_EQ(rc, 0);
}

TEST_F(Frame, StationCloseSignalClosesTheFrameAndKeepsNewStartsAway) {
    rt::ui::headless::Driver d;
    startAs(d, "super");
    auto fr = frame(d);
    fr.tick();
    EXPECT_TRUE(hasFrame(d));
    writeSignal(rt::clock());
    fr.tick();   // the one-second timer
    EXPECT_FALSE(hasFrame(d));
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(useraccess::loggedIn().empty());
    EXPECT_FALSE(rt::ini::get("vrklumo.INI", "main", "Width").empty());

    // Within two minutes of the signal the program ends before anything is shown.
    rc = -1;
    d.start([this] { rc = shell::IniciaSistema(); });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(d.windows().empty());
    EXPECT_FALSE(d.hasMessage());
    fs::remove("voar.sys");
}

}  // namespace
