// A whole conversion run of the maintenance program against the test
// database: every local file verified (a missing one made), the end message,
// exit 0, the boxes' buttons in Portuguese; a second run changes no file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "data/globals.h"
#include "data/tables/local.h"
#include "maintenance/converte.h"
#include "runtime/db/table.h"
#include "runtime/ui/headless/driver.h"
#include "runtime/ui/message.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;
using Screen = rt::ui::headless::Driver;

namespace {

class ConversionRun : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lumo-conversion-run-XXXXXX";
        root_ = ::mkdtemp(tmpl);
        fs::create_directories(root_ / "bin");
        fs::create_directories(root_ / "dados");
        old_ = fs::current_path();
        fs::current_path(root_ / "bin");
        setenv("LUMO_LOG", (root_ / "lumo.log").c_str(), 1);
        reset();
    }
    void TearDown() override {
        reset();
        fs::current_path(old_);
        fs::remove_all(root_);
    }
    // What a new process of the program starts from.
    static void reset() {
        rt::db::disconnect();
        glo::clear();
        diret.forceClose();
        diret.clear();
        rt::ui::clearRecordedMessages();
    }
    // Each data file with its contents.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::directory_iterator(root_ / "dados")) {
            std::ostringstream text;
            text << std::ifstream(e.path(), std::ios::binary).rdbuf();
            out[e.path().filename().string()] = text.str();
        }
        return out;
    }
    // One run of the program, confirmed; the boxes it showed after the confirmation.
    struct Run {
        int exit = -1;
        std::string yesCaption, boxes;
    };
    static Run run() {
        Run r;
        Screen d;
        d.start([&] { r.exit = lumobd::IniciaManutencao(); });
        d.window("Converte BD - KWTA").press("&Converte");
        EXPECT_TRUE(d.hasMessage());
        r.yesCaption = rt::ui::buttonCaption(rt::ui::Yes);
        d.answer(rt::ui::Yes);
        while (d.hasMessage()) {
            r.boxes += d.message().caption + ": " + d.message().text + "\n";
            d.answer(rt::ui::Ok);
        }
        d.idle();
        return r;
    }
    fs::path root_, old_;
};

TEST_F(ConversionRun, VerifiesEveryFileEndsWellAndASecondRunChangesNothing) {
    LUMO_REQUIRE_DB();
    lumo::test::Database db;
    const auto& s = db.server();
    std::ofstream("vrktov.cfg", std::ios::binary)
        << "[Configuração]\nDataBase=" << db.name() << "\nServidor=" << s.host << "\nPorta=" << s.port
        << "\nUsuário=" << s.user << "\nSenha=" << s.password << "\n";
    // An installation of an earlier day: its folder table is there, its sectors file is not.
    ASSERT_EQ(diret.open(), 0);
    diret.close();
    ASSERT_FALSE(fs::exists(root_ / "dados" / "setor.tps"));

    Run first = run();
    EXPECT_EQ(first.yesCaption, "&Sim");
    EXPECT_EQ(first.exit, lumobd::Done);
    EXPECT_EQ(first.boxes, "Mensagem: Fim do processamento!\n");
    EXPECT_TRUE(fs::exists(root_ / "dados" / "setor.tps"));
    const auto after = files();
    for (const char* f : {"diret.tps", "setor.tps", "natxset.tps", "lumopub.tps", "lumocfg.tps", "cfgsis.tps",
                          "estsaldo.tps", "config.tps"})
        EXPECT_TRUE(after.count(f)) << f;

    reset();
    Run second = run();
    EXPECT_EQ(second.exit, lumobd::Done);
    EXPECT_EQ(second.boxes, "Mensagem: Fim do processamento!\n");
    const auto again = files();
    ASSERT_EQ(again.size(), after.size());
    for (const auto& [name, text] : after) EXPECT_TRUE(again.at(name) == text) << name << " changed";
}

}  // namespace
