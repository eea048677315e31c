// The start before the connection: WIN.INI, the data and report folders, the
// station-close signal; and the frame's texts and menu table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "runtime/core/datetime.h"
#include "runtime/db/table.h"
#include "runtime/ini/ini.h"
#include "runtime/ui/headless/driver.h"
#include "shell/shell.h"

namespace fs = std::filesystem;

namespace {

void writeSignal(std::int32_t clock) {
    char rec[21];
    std::snprintf(rec, sizeof rec, "%-20d", clock);
    std::ofstream("voar.sys", std::ios::binary) << std::string(rec, 20) << std::string(20, ' ');
}

// <root>/App/Prog is the working folder, as on the office desktops.
class Start : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("start-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "App" / "Prog");
        before = fs::current_path();
        fs::current_path(root / "App" / "Prog");
        ::setenv("LUMO_USER_DIR", (root / "user").c_str(), 1);
    }
    void TearDown() override {
        fs::current_path(before);
        fs::remove_all(root);
    }
    std::string winIni(const char* key) { return rt::ini::get(rt::ini::userFile("WIN.INI"), "Acesso", key, "?"); }

    // Runs the start with a fresh station-close signal, so that it ends right
    // after the folders: the exit code.
    int startUntilSignal(rt::ui::headless::Driver& d) {
        writeSignal(rt::clock());
        int rc = -1;
        d.start([&] { rc = shell::IniciaSistema(); });
        return rc;
    }

    fs::path root, before;
};

TEST_F(Start, MakesTheMissingFoldersAndTheAccessSettings) {
    rt::ui::headless::Driver d;
    EXPECT_EQ(startUntilSignal(d), 0);
    EXPECT_TRUE(fs::is_directory(root / "App" / "Dados"));
    EXPECT_TRUE(fs::is_directory(root / "App" / "Rel"));
    EXPECT_TRUE(d.shownMessages().empty());
    EXPECT_TRUE(d.windows().empty());
    EXPECT_EQ(winIni("Path"), "\\Sistemas");
    EXPECT_EQ(winIni("LanguagePath"), "\\Sistemas");
    EXPECT_EQ(winIni("LanguageFile"), "Portugue.IRF");
    // The runtime's texts in Portuguese.
    EXPECT_EQ(rt::ui::buttonCaption(rt::ui::Yes), "&Sim");
    EXPECT_EQ(rt::db::errorText(rt::db::DupKeyErr), "Chave Duplicada");
    EXPECT_EQ(rt::monthAbbreviation(2), "FEV");
    EXPECT_EQ(rt::monthAbbreviation(12), "DEZ");
    // A fresh signal is left where it is.
    EXPECT_TRUE(fs::exists("voar.sys"));

    // An existing Path stays; LanguageFile is written every time; folders
    // that exist (in any case) are used as they are.
    const std::string ini = rt::ini::userFile("WIN.INI");
    rt::ini::put(ini, "Acesso", "Path", "D:\\Acesso");
    rt::ini::put(ini, "Acesso", "LanguagePath", "D:\\Idiomas");
    rt::ini::put(ini, "Acesso", "LanguageFile", "English.IRF");
    fs::remove_all(root / "App" / "Rel");
    fs::create_directories(root / "App" / "REL");
    EXPECT_EQ(startUntilSignal(d), 0);
    EXPECT_EQ(winIni("Path"), "D:\\Acesso");
    EXPECT_EQ(winIni("LanguagePath"), "D:\\Idiomas");
    EXPECT_EQ(winIni("LanguageFile"), "Portugue.IRF");
    EXPECT_FALSE(fs::exists(root / "App" / "Rel"));
}

TEST_F(Start, AFolderThatCannotBeMadeEndsTheProgram) {
    struct Case {
        const char* blocked;
        const char* message;
    };
    for (const Case& c : {Case{"Dados", "Erro ao criar diretório de dados."},
                          Case{"Rel", "Erro ao criar diretório de relatórios."}}) {
        SCOPED_TRACE(c.blocked);
        fs::remove_all(root / "App" / "Dados");
        fs::remove_all(root / "App" / "Rel");
        // A file where the folder should be: no folder can be made there.
        std::ofstream(root / "App" / c.blocked) << "x";
        rt::ui::headless::Driver d;
        int rc = -1;
        d.start([&] { rc = shell::IniciaSistema(); });
        ASSERT_TRUE(d.hasMessage());
        EXPECT_EQ(d.message().text, c.message);
        d.answer(rt::ui::Ok);
        EXPECT_EQ(rc, 1);
        EXPECT_TRUE(d.windows().empty());
        fs::remove(root / "App" / c.blocked);
    }
    // The report folder is not tried when the data folder failed.
    EXPECT_FALSE(fs::exists(root / "App" / "Rel"));
}

// ---- station-close signal ----------------------------------------------------------------

TEST(Signal, FreshWithinTwoMinutesEitherWay) {
    const std::int32_t now = 50'000'00;   // 13:53:20
    struct Case {
        std::int32_t stored;
        bool fresh;
    };
    for (const Case& c : {Case{now - 6000, true},          // one minute old
                          Case{now - 12000, true},         // exactly two minutes
                          Case{now - 18000, false},        // three minutes old
                          Case{now + 6000, true},          // a minute ahead (another station's clock)
                          Case{now + 12001, false},
                          Case{0, false}}) {
        EXPECT_EQ(shell::signalIsFresh(c.stored, now), c.fresh) << c.stored;
    }
}

TEST_F(Start, SignalFileAtTheStart) {
    EXPECT_EQ(shell::checkSignalAtStart(), shell::SignalAtStart::None);
    writeSignal(rt::clock() - 6000);
    EXPECT_EQ(shell::checkSignalAtStart(), shell::SignalAtStart::Fresh);
    EXPECT_TRUE(fs::exists("voar.sys"));
    // Only the time of day counts: a file left from another day is fresh too.
    writeSignal(rt::clock() + 10);
    fs::last_write_time("voar.sys", fs::file_time_type::clock::now() - std::chrono::hours(30));
    EXPECT_EQ(shell::checkSignalAtStart(), shell::SignalAtStart::Fresh);
    writeSignal(rt::clock() - 18000);
    EXPECT_EQ(shell::checkSignalAtStart(), shell::SignalAtStart::Removed);
    EXPECT_FALSE(fs::exists("voar.sys"));
    EXPECT_FALSE(shell::signalPresent());
    std::ofstream("voar.sys") << "";
    EXPECT_TRUE(shell::signalPresent());
}

// ---- texts of the frame ---------------------------------------------------------------------

TEST(FrameTexts, TitleSystemNameAndDate) {
    EXPECT_EQ(shell::frameTitle("15", 0, "Lumo Listas"), "VRKLUMO 0015 - Lumo Listas");
    EXPECT_EQ(shell::frameTitle("15  ", 1, "Lumo Listas     "), "VRKLUMO * 0015 - Lumo Listas");
    EXPECT_EQ(shell::frameTitle("", 0, ""), "VRKLUMO 0000 - ");
    EXPECT_EQ(shell::systemName("7"), "VRKLUMO 0007");
    EXPECT_EQ(shell::statusDate(rt::date(8, 3, 2017)), "Quinta-Feira, 03/08/2017");
    EXPECT_EQ(shell::statusDate(rt::date(1, 1, 2023)), "Domingo, 01/01/2023");
    std::string names = shell::menuRightNames();
    EXPECT_EQ(names.rfind("Access|Tabelas|Assinantes|Movimento|", 0), 0u);
    EXPECT_EQ(std::count(names.begin(), names.end(), '|'), 31);
}

TEST(MenuTable, EntriesSeparatorsAndActions) {
    const auto& t = shell::menuTable();
    std::vector<std::string> bar;
    std::set<std::string> procedures;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const auto& e = t[i];
        if (e.level == 0) bar.push_back(e.caption);
        if (e.action == shell::Action::NewThread || e.action == shell::Action::FrameThread) {
            ASSERT_NE(e.procedure, nullptr) << e.caption;
            procedures.insert(e.procedure);
        }
        // Separators: before "&Utilitários" and "&Fim", and between the backup and "&Segurança".
        if (e.action == shell::Action::Separator) {
            ASSERT_LT(i + 1, t.size());
            std::string next = t[i + 1].caption;
            EXPECT_TRUE(next == "&Utilitários" || next == "&Fim" || next == "&Segurança") << next;
        }
    }
    EXPECT_EQ(bar, (std::vector<std::string>{"&Sistema", "E&ditar", "&Tabelas", "&Assinantes", "&Movimento", "&Janela"}));
    EXPECT_EQ(procedures.size(), 20u);
    EXPECT_TRUE(procedures.count("BROWSELUMOASSI") && procedures.count("RELASSINANTES") && procedures.count("BROWSEIMPRESS"));
}

}  // namespace
