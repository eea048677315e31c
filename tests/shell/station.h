#pragma once
// A station for the frame's tests: a scratch installation folder (<root>/bin
// is the working folder, <root>/dados the data folder) whose vrktov.cfg names
// the test program's database, and helpers that act as the user.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/globals.h"
#include "data/tables/local.h"
#include "runtime/core/datetime.h"
#include "runtime/db/table.h"
#include "runtime/ui/headless/driver.h"
#include "shell/shell.h"
#include "tests/support/testdb.h"

namespace station {

namespace fs = std::filesystem;

// One database for the whole test program: the start connects once per process.
inline lumo::test::Database& database() {
    static lumo::test::Database db;
    return db;
}

struct Folder {
    fs::path root, before;
    std::string userDirBefore;
    // `company`: the settings file names company 1, as on a station set up
    // for work; 0 leaves the data folder without one, as a new installation.
    explicit Folder(const std::string& name, rt::Long company = 1) {
        root = fs::temp_directory_path() / ("station-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(root);
        fs::create_directories(root / "bin");
        fs::create_directories(root / "dados");
        before = fs::current_path();
        fs::current_path(root / "bin");
        if (const char* u = std::getenv("LUMO_USER_DIR")) userDirBefore = u;
        ::setenv("LUMO_USER_DIR", (root / "user").c_str(), 1);
        const auto& db = database();
        const auto& s = db.server();
        std::ofstream("vrktov.cfg") << "[Configuração]\nDataBase=" << db.name() << "\nServidor=" << s.host
                                    << "\nPorta=" << s.port << "\nUsuário=" << s.user << "\nSenha=" << s.password
                                    << "\n";
        rt::db::setConnectionString(db.connectionString());
        if (company == 0) return;
        glo::pasta_config = "..\\dados\\config.tps";
        tolvamip.open();
        tolvamip.clear();
        tolvamip.rec.id_empresa = company;
        tolvamip.add();
        tolvamip.close();
    }
    ~Folder() {
        if (userDirBefore.empty())
            ::unsetenv("LUMO_USER_DIR");
        else
            ::setenv("LUMO_USER_DIR", userDirBefore.c_str(), 1);
        fs::current_path(before);
        fs::remove_all(root);
    }
};

inline std::string testName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

inline void writeSignal(std::int32_t clock) {
    char rec[21];
    std::snprintf(rec, sizeof rec, "%-20d", clock);
    std::ofstream("voar.sys", std::ios::binary) << std::string(rec, 20);
}

// The frame: the open window whose caption starts with VRKLUMO.
inline bool hasFrame(rt::ui::headless::Driver& d) {
    for (const auto& c : d.windows())
        if (c.rfind("VRKLUMO", 0) == 0) return true;
    return false;
}
inline rt::ui::headless::Screen frame(rt::ui::headless::Driver& d) {
    for (const auto& c : d.windows())
        if (c.rfind("VRKLUMO", 0) == 0) return d.window(c);
    throw std::runtime_error("no frame open");
}

inline const char* LoginCaption = "VRKPIM | Menu";

inline void login(rt::ui::headless::Driver& d, const std::string& user, const std::string& password) {
    auto w = d.window(LoginCaption);
    w.type("Usuário", user);
    w.type("Senha", password);
    w.press("Ok");
}

// "#id" of a menu entry of the open frame.
inline std::string menu(std::string_view path) { return "#" + std::to_string(shell::frameMenuId(path)); }

}  // namespace station
