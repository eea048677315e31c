/*
 * Checks how Windows-style names are turned into paths of files that are there under another case,
 * with a scratch folder as the process-wide working folder. resolve returns text, relative for
 * relative input, so the cases compare plain strings; the file system must tell upper from lower
 * case.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "runtime/ini/path.h"

namespace fs = std::filesystem;

namespace {

// A scratch installation: <tmp>/Prog is the working folder, <tmp>/Dados beside it.
class PathTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lumo-path-XXXXXX";
        root_ = ::mkdtemp(tmpl);
        fs::create_directories(root_ / "Prog");
        fs::create_directories(root_ / "Dados");
        // The capitals on disk matter: some cases ask for the file in lower case and expect this
        // spelling back.
        std::ofstream(root_ / "Dados" / "DIRET.TPS") << "x";
        old_ = fs::current_path();
        fs::current_path(root_ / "Prog");
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(root_);
    }
    fs::path root_, old_;
};

TEST_F(PathTest, MapsWindowsNamesToTheFilesThere) {
    struct Case {
        const char* windows;
        const char* local;
    } cases[] = {
        {"..\\dados\\diret.tps", "../Dados/DIRET.TPS"},      // other case on disk
        {"..\\Dados\\DIRET.TPS", "../Dados/DIRET.TPS"},      // as on disk
        {"..\\dados\\novo.tps", "../Dados/novo.tps"},        // file still to be made: its folder found
        {"..\\rel\\ST.Rel", "../rel/ST.Rel"},                // missing folder: kept as given
        {"..\\dados\\diret.tps   ", "../Dados/DIRET.TPS"},   // padded STRING field
        {"..\\\\dados\\.\\diret.tps", "../Dados/DIRET.TPS"}, // doubled separators, "."
        {"vrklumo.INI", "vrklumo.INI"},
        {".", "."},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(rt::path::resolve(c.windows), c.local) << c.windows;
}

TEST_F(PathTest, AbsolutePathsAndDriveLetters) {
    std::string dados = (root_ / "Dados").string();
    EXPECT_EQ(rt::path::resolve(dados + "/diret.tps"), dados + "/DIRET.TPS");
    EXPECT_EQ(rt::path::resolve("/"), "/");
    // The drive letter is dropped and the rest taken as an absolute path.
    EXPECT_EQ(rt::path::resolve("C:" + dados + "\\diret.tps"), dados + "/DIRET.TPS");
}

TEST_F(PathTest, PrefersTheExactNameThenTheFirstInByteOrder) {
    std::ofstream("a.ini") << "1";
    std::ofstream("A.INI") << "2";
    EXPECT_EQ(rt::path::resolve("a.ini"), "a.ini");
    EXPECT_EQ(rt::path::resolve("A.INI"), "A.INI");
    // Neither name matches exactly, so byte order decides: 'A' (0x41) comes before 'a' (0x61).
    EXPECT_EQ(rt::path::resolve("A.ini"), "A.INI");
}

TEST_F(PathTest, AccentedNamesMatchWithoutRegardToCase) {
    fs::create_directories("Relatórios");
    EXPECT_EQ(rt::path::resolve("RELATÓRIOS\\x.txt"), "Relatórios/x.txt");
    EXPECT_TRUE(rt::path::sameName("Município.INI", "MUNICÍPIO.ini"));
    // Case is folded but accents are not: i and í are different letters.
    EXPECT_FALSE(rt::path::sameName("Municipio.INI", "Município.ini"));
}

}  // namespace
