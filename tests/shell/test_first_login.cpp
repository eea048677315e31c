// A new installation: no user yet, no company settings file. The login asks
// for the first supervisor, and the frame opens with the defaults, its
// business menus closed until the settings name a company.
#include "data/globals.h"
#include "data/tables/local.h"
#include "platform/access/access.h"
#include "platform/printer/printer.h"
#include "runtime/ini/ini.h"
#include "tests/shell/station.h"

namespace {

using namespace station;

TEST(FirstLogin, CreatesTheSupervisorAndOpensTheFrameWithDefaults) {
    LUMO_REQUIRE_DB();
    Folder f(testName(), 0);
    rt::ui::headless::Driver d;
    // A signal three minutes old is removed and the program starts.
    writeSignal(rt::clock() - 18000);
    int rc = -1;
    d.start([&] { rc = shell::IniciaSistema(); });
    EXPECT_FALSE(fs::exists("voar.sys"));

    ASSERT_TRUE(d.hasWindow(LoginCaption)) << (d.hasMessage() ? d.message().text : "");
    auto w = d.window(LoginCaption);
    w.type("Usuário", "chefe");
    w.type("Nome", "Chefe da Lista");
    w.type("Senha", "segredo1");
    w.type("Confirme a senha", "segredo1");
    w.press("Ok");
    ASSERT_TRUE(hasFrame(d)) << (d.hasMessage() ? d.message().text : "");
    // No company yet: said, and the business menus stay closed.
    ASSERT_TRUE(d.hasMessage());
    EXPECT_NE(d.message().text.find("config.tps não existia."), std::string::npos) << d.message().text;
    d.answer(rt::ui::Ok);

    auto user = useraccess::findUser("chefe");
    ASSERT_TRUE(user);
    EXPECT_TRUE(user->supervisor);

    // An empty settings file got one empty record: version 0000, company 0.
    auto fr = frame(d);
    EXPECT_EQ(fr.caption(), "VRKLUMO 0000 - ");
    EXPECT_EQ(glo::id_empresa, 0);
    EXPECT_EQ(glo::id_empmatriz, 0);
    EXPECT_EQ(std::string(rt::clip(printer::Psistema.str())), "VRKLUMO 0000");
    EXPECT_NE(AppNumQueue.appnum(), 0);
    glo::pasta_config = "..\\dados\\config.tps";
    ASSERT_EQ(tolvamip.open(), 0);
    EXPECT_EQ(tolvamip.records(), 1);
    tolvamip.close();
    // The conversion ran once: empty local files, release 2.
    EXPECT_TRUE(fs::exists(f.root / "dados" / "lumolist.tps"));
    lumocfg.open();
    lumocfg.set();
    ASSERT_EQ(lumocfg.next(), 0);
    EXPECT_EQ(lumocfg.rec.release, 2);
    lumocfg.close();

    for (const char* m : {"&Tabelas", "&Assinantes", "&Movimento"}) EXPECT_FALSE(fr.enabled(menu(m))) << m;
    // The status bar shows the date.
    EXPECT_EQ(fr.status(3), shell::statusDate(rt::today()));
    EXPECT_EQ(useraccess::loggedIn().size(), 1u);

    fr.press(menu("&Sistema/&Fim"));
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(hasFrame(d));
    EXPECT_EQ(d.shownMessages().size(), 1u);
    EXPECT_FALSE(rt::ini::get("vrklumo.INI", "main", "Width").empty());
    EXPECT_TRUE(useraccess::loggedIn().empty());
    EXPECT_EQ(AppNumQueue.appnum(), 0);

    // From now on the login is the usual one; giving it up ends the program quietly.
    d.start([&] { rc = shell::IniciaSistema(); });
    auto again = d.window(LoginCaption);
    EXPECT_FALSE(d.hasMessage());
    again.press("Cancelar");
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(hasFrame(d));
    EXPECT_EQ(d.shownMessages().size(), 1u);   // the first start's only
}

}  // namespace
