/*
 * Checks INI reading and writing on real files in a scratch folder. Most tests lay down exact
 * bytes, act through the one-shot get and put or through an IniFile object, and compare the file's
 * bytes afterwards, so that encoding, line ends, order and spelling count as much as the value
 * read back. The fixture moves the working folder of the whole process, which is how short
 * relative names land in the scratch folder; two of these tests can therefore not run at once in
 * one process.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "runtime/ini/ini.h"

namespace fs = std::filesystem;
namespace ini = rt::ini;

namespace {

std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

std::vector<std::string> folderEntries(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Works in a scratch working folder "bin" with "dados" beside it, as installed.
class IniTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lumo-ini-XXXXXX";
        root_ = ::mkdtemp(tmpl);
        fs::create_directories(root_ / "bin");
        fs::create_directories(root_ / "dados");
        old_ = fs::current_path();
        fs::current_path(root_ / "bin");
    }
    void TearDown() override {
        // Goes back before deleting: with its working folder removed, the process could no longer
        // ask for its current path in the next SetUp.
        fs::current_path(old_);
        fs::remove_all(root_);
    }
    fs::path root_, old_;
};

// A Windows-1252 file as the Windows program left it: CR LF, comments, an
// accented key.
const std::string kAnsi =
    "; Configura\xE7\xE3o da esta\xE7\xE3o\r\n"
    "[Geral]\r\n"
    "Munic\xEDpio=S\xE3o Paulo\r\n"
    "Outra = 1\r\n"
    "\r\n"
    "; janelas\r\n"
    "[BrowseLumoList]\r\n"
    "XPosit=10\r\n";

TEST_F(IniTest, Windows1252FileKeepsItsEncodingLinesAndOrder) {
    writeBytes("vrklumo.INI", kAnsi);

    EXPECT_EQ(ini::get("vrklumo.INI", "Geral", "Município"), "São Paulo");
    EXPECT_EQ(ini::get("vrklumo.INI", "GERAL", "MUNICÍPIO"), "São Paulo");
    EXPECT_EQ(ini::get("vrklumo.INI", "geral", "outra"), "1");
    EXPECT_EQ(ini::IniFile("vrklumo.INI").encoding(), ini::Encoding::Windows1252);

    std::string error;
    // A new key goes below the last key of its section, above the blank line that sets off the
    // next one, and takes the spelling of the call.
    ASSERT_TRUE(ini::put("vrklumo.INI", "geral", "Opção Consulta", "Sim", &error)) << error;
    // An existing key is matched without regard to case, accents included, and its line keeps the
    // file's own spelling: Município, although the call says MUNICÍPIO.
    ASSERT_TRUE(ini::put("vrklumo.INI", "GERAL", "MUNICÍPIO", "Itaú de Minas", &error)) << error;
    ASSERT_TRUE(ini::put("vrklumo.INI", "browselumolist", "xposit", "20", &error)) << error;
    // A missing section is added at the end after a blank line. The euro sign fits because
    // Windows-1252 has it at byte 0x80.
    ASSERT_TRUE(ini::put("vrklumo.INI", "Novo", "Chave", "€", &error)) << error;

    EXPECT_EQ(readBytes("vrklumo.INI"),
              "; Configura\xE7\xE3o da esta\xE7\xE3o\r\n"
              "[Geral]\r\n"
              "Munic\xEDpio=Ita\xFA de Minas\r\n"
              "Outra = 1\r\n"
              "Op\xE7\xE3o Consulta=Sim\r\n"
              "\r\n"
              "; janelas\r\n"
              "[BrowseLumoList]\r\n"
              "XPosit=20\r\n"
              "\r\n"
              "[Novo]\r\n"
              "Chave=\x80\r\n");
    EXPECT_EQ(ini::get("vrklumo.INI", "Geral", "opção consulta"), "Sim");

    // A BOM in front of Windows-1252 text is no part of the first line.
    writeBytes("bom1252.ini", "\xEF\xBB\xBF[Geral]\r\nMunic\xEDpio=S\xE3o Paulo\r\n");
    EXPECT_EQ(ini::get("bom1252.ini", "Geral", "Município"), "São Paulo");
}

TEST_F(IniTest, TextTheFileCannotHoldIsRefusedAndTheFileKept) {
    writeBytes("vrklumo.INI", kAnsi);
    std::string error;
    EXPECT_FALSE(ini::put("vrklumo.INI", "Geral", "Cidade", "Łódź", &error));
    EXPECT_NE(error.find("Windows-1252"), std::string::npos) << error;
    EXPECT_FALSE(ini::put("vrklumo.INI", "Geral", "Obs", "linha 1\r\nlinha 2", &error));
    EXPECT_NE(error.find("quebra de linha"), std::string::npos) << error;
    // Names that would break the syntax: the line would split at the first '=' and the header end
    // at the first ']'.
    EXPECT_FALSE(ini::put("vrklumo.INI", "Geral", "a=b", "1", &error));
    EXPECT_FALSE(ini::put("vrklumo.INI", "Ge]ral", "a", "1", &error));
    EXPECT_FALSE(ini::put("vrklumo.INI", "", "a", "1", &error));
    EXPECT_FALSE(ini::put("vrklumo.INI", "Geral", "a", "S\xE3o", &error));  // not UTF-8
    EXPECT_EQ(readBytes("vrklumo.INI"), kAnsi);

    ini::IniFile f("vrklumo.INI");
    // The object throws from set itself, where put returns false, so the refused value does not
    // become a pending change.
    EXPECT_THROW(f.set("Geral", "Cidade", "Łódź"), ini::Error);
    f.save();  // nothing pending: the file stays as it was
    EXPECT_EQ(readBytes("vrklumo.INI"), kAnsi);
}

TEST_F(IniTest, Utf8FilesStayUtf8AndNewFilesAreUtf8) {
    writeBytes("lumo3.INI", "[Geral]\nMunicípio=Guaíra\n");
    ASSERT_TRUE(ini::put("lumo3.INI", "Geral", "Opção", "Não"));
    EXPECT_EQ(readBytes("lumo3.INI"), "[Geral]\nMunicípio=Guaíra\nOpção=Não\n");

    writeBytes("bom.ini", "\xEF\xBB\xBF[A]\r\nx=1");  // BOM, no line end at the end
    // The last line has no end, so the file's CR LF is supplied after x=1 before the new line goes
    // in; otherwise the two would run together as x=1y=ç.
    ASSERT_TRUE(ini::put("bom.ini", "a", "y", "ç"));
    EXPECT_EQ(readBytes("bom.ini"), "\xEF\xBB\xBF[A]\r\nx=1\r\ny=ç\r\n");

    // The backslashes are folder separators here. A file made by put starts without a BOM and uses
    // CR LF.
    ASSERT_TRUE(ini::put("..\\dados\\novo.ini", "Seção", "Opção Consulta", "1"));
    EXPECT_EQ(readBytes(root_ / "dados" / "novo.ini"), "[Seção]\r\nOpção Consulta=1\r\n");
}

TEST_F(IniTest, FindsTheFileWhateverCaseItHasOnDisk) {
    writeBytes("VRKLUMO.ini", "[Acesso]\r\nPath=C:\\Sistemas\r\n");
    writeBytes(root_ / "dados" / "CFG.INI", "[X]\r\nY=1\r\n");

    EXPECT_EQ(ini::get("vrklumo.INI", "acesso", "path"), "C:\\Sistemas");
    ASSERT_TRUE(ini::put("vrklumo.INI", "Acesso", "LanguageFile", "Portugue.IRF"));
    EXPECT_EQ(folderEntries("."), (std::vector<std::string>{"VRKLUMO.ini"}));
    EXPECT_EQ(ini::get("VRKLUMO.ini", "Acesso", "LanguageFile"), "Portugue.IRF");
    EXPECT_EQ(ini::get("..\\DADOS\\cfg.ini", "x", "y"), "1");
}

TEST_F(IniTest, ReadsAsWindowsDoesAndKeepsBlanksAndQuotesOnRoundTrip) {
    writeBytes("a.ini",
               "top=0\r\n"
               "[S]\r\n"
               "  Quoted =  \"com aspas\"  \r\n"
               "Empty=\r\n"
               ";Comentario=1\r\n"
               "linha sem igual\r\n"
               "[s]\r\n"
               "Quoted=segunda seção\r\n");
    ini::IniFile f("a.ini");
    EXPECT_EQ(f.get("S", "quoted"), "com aspas");  // the first of duplicate sections
    EXPECT_EQ(f.get("S", "Empty", "def"), "");
    EXPECT_EQ(f.get("S", "Missing", "def"), "def");
    EXPECT_EQ(f.get("S", ";Comentario", "def"), "def");
    EXPECT_EQ(f.get("", "top"), "0");
    EXPECT_EQ(f.get("Nada", "x", "7"), "7");
    // [S] and [s] count as one name, listed once, and the keys come from the first of them;
    // comments and lines without '=' are no keys.
    EXPECT_EQ(f.sections(), (std::vector<std::string>{"S"}));
    EXPECT_EQ(f.keys("s"), (std::vector<std::string>{"Quoted", "Empty"}));
    EXPECT_EQ(ini::get("nao-existe.ini", "S", "x", "padrão"), "padrão");

    for (std::string v : {" dois lados ", "\"entre aspas\"", "'simples'", "a \"meio\" b", ""}) {
        // A plain read strips outer blanks and outer quotes, so put has to store such values in a
        // form that survives it. The empty string must come back empty and not as def.
        ASSERT_TRUE(ini::put("a.ini", "S", "Valor", v));
        EXPECT_EQ(ini::get("a.ini", "S", "Valor", "def"), v);
    }
    // The key keeps its spelling and its blanks around '='.
    ASSERT_TRUE(ini::put("a.ini", "S", "QUOTED", "novo"));
    EXPECT_NE(readBytes("a.ini").find("  Quoted =  novo\r\n"), std::string::npos);
}

TEST_F(IniTest, WritesLeaveNoTemporaryFileAndAFailedWriteKeepsTheOldFile) {
    writeBytes("vrklumo.INI", kAnsi);
    ASSERT_TRUE(ini::put("vrklumo.INI", "Geral", "Nova", "1"));
    EXPECT_EQ(folderEntries("."), (std::vector<std::string>{"vrklumo.INI"}));

    // A write cut short (the file-size limit stands in for a full disk).
    std::string before = readBytes("vrklumo.INI");
    struct sigaction ignore{}, old{};
    // By default SIGXFSZ ends the process; ignored, the write past the limit fails with an error
    // that put can report.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &old);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Lowering the soft limit alone lets the process raise it again afterwards. The new value is
    // 200 bytes, so the rewritten file cannot fit in 64.
    small.rlim_cur = 64;
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::string error;
    // The result is kept and judged after the limit is lifted, as the limit holds for the whole
    // process and would also cut short test output sent to a file.
    bool ok = ini::put("vrklumo.INI", "Geral", "Grande", std::string(200, 'x'), &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &old, nullptr);

    EXPECT_FALSE(ok);
    EXPECT_EQ(error.rfind("Não foi possível gravar o arquivo", 0), 0u) << error;
    EXPECT_EQ(readBytes("vrklumo.INI"), before);
    EXPECT_EQ(folderEntries("."), (std::vector<std::string>{"vrklumo.INI"}));
}

TEST_F(IniTest, KeepsTheFilesPermissionsAndSymlink) {
    writeBytes(root_ / "dados" / "real.ini", "[A]\nx=1\n");
    fs::permissions(root_ / "dados" / "real.ini", fs::perms(0640));
    fs::create_symlink(root_ / "dados" / "real.ini", "link.ini");
    // Putting a new file in place of the name link.ini would turn the link into a plain file, so
    // the write has to reach the target and leave the link.
    ASSERT_TRUE(ini::put("link.ini", "A", "y", "2"));
    EXPECT_TRUE(fs::is_symlink("link.ini"));
    EXPECT_EQ(readBytes(root_ / "dados" / "real.ini"), "[A]\nx=1\ny=2\n");
    EXPECT_EQ(fs::status(root_ / "dados" / "real.ini").permissions() & fs::perms::all, fs::perms(0640));
}

TEST_F(IniTest, ConcurrentWritersKeepEachOthersKeys) {
    writeBytes("vrk01.INI", "[Janelas]\r\n");
    constexpr int kKeys = 150;
    auto writer = [](const char* prefix) {
        // A put working from a stale copy would drop the other thread's key and leave fewer than 2
        // * 150 = 300. A failed ASSERT leaves just this lambda.
        for (int i = 0; i < kKeys; ++i)
            ASSERT_TRUE(ini::put("vrk01.INI", "Janelas", prefix + std::to_string(i), std::to_string(i)));
    };
    std::thread a(writer, "A");
    std::thread b(writer, "B");
    a.join();
    b.join();
    ini::IniFile f("VRK01.ini");
    EXPECT_EQ(f.keys("Janelas").size(), 2u * kKeys);
    EXPECT_EQ(f.get("Janelas", "A149"), "149");
    EXPECT_EQ(f.get("Janelas", "B0"), "0");
}

TEST_F(IniTest, IniFileSaveKeepsKeysWrittenSinceItWasRead) {
    // Both objects are read before the file exists, so neither knows of the other's key when it
    // saves.
    ini::IniFile first("lista.ini");
    ini::IniFile second("lista.ini");
    first.set("BrwRegiao", "XPosit", "1");
    second.set("BrwRegiao", "YPosit", "2");
    EXPECT_EQ(first.get("brwregiao", "xposit"), "1");  // visible before saving
    EXPECT_FALSE(first.exists());
    first.save();
    // This save has to merge: it adds YPosit to the file as it is now, and the object then sees
    // XPosit as well.
    second.save();
    EXPECT_EQ(second.get("BrwRegiao", "XPosit"), "1");
    EXPECT_EQ(ini::get("lista.ini", "BrwRegiao", "XPosit"), "1");
    EXPECT_EQ(ini::get("lista.ini", "BrwRegiao", "YPosit"), "2");

    // Threads, each with its own IniFile, several keys per save.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            const std::string section = std::string("T").append(std::to_string(t));
            for (int i = 0; i < 20; ++i) {
                ini::IniFile f("lista.ini");
                f.set(section, std::string("k").append(std::to_string(i)), "v");
                f.set(section, std::string("n").append(std::to_string(i)), "v");
                f.save();
            }
        });
    for (auto& th : threads) th.join();
    ini::IniFile f("lista.ini");
    for (int t = 0; t < 4; ++t) EXPECT_EQ(f.keys("T" + std::to_string(t)).size(), 40u) << t;
}

// A value the file already holds is not written again (a window closed where
// it opened rewrites nothing); any change still is.
TEST_F(IniTest, WritingWhatTheFileHoldsLeavesItUntouched) {
    writeBytes("lumo2.INI", "[Janela]\r\nXPosit=10\r\nNome=\"Ana\"\r\n");
    struct stat before{};
    ASSERT_EQ(::stat("lumo2.INI", &before), 0);
    // Saving puts a new file in place of the old, which changes the inode number; an equal number
    // means nothing was written.
    auto sameFile = [&] {
        struct stat now{};
        return ::stat("lumo2.INI", &now) == 0 && now.st_ino == before.st_ino;
    };
    EXPECT_TRUE(ini::put("lumo2.INI", "janela", "xposit", "10"));
    EXPECT_TRUE(ini::put("lumo2.INI", "Janela", "Nome", "Ana"));  // reads as Ana
    ini::IniFile f("lumo2.INI");
    f.set("Janela", "XPosit", "10");
    f.save();
    EXPECT_TRUE(sameFile());

    f.set("Janela", "XPosit", "10");
    f.set("Janela", "YPosit", "20");
    f.save();
    EXPECT_FALSE(sameFile());
    EXPECT_EQ(readBytes("lumo2.INI"), "[Janela]\r\nXPosit=10\r\nNome=\"Ana\"\r\nYPosit=20\r\n");
    EXPECT_TRUE(ini::put("lumo2.INI", "Janela", "XPosit", "11"));
    EXPECT_EQ(ini::get("lumo2.INI", "Janela", "XPosit"), "11");
}

TEST_F(IniTest, UserFilesLiveInTheUsersFolder) {
    ::setenv("LUMO_USER_DIR", (root_ / "usuario").c_str(), 1);
    // LUMO_USER_DIR names the folder itself; without it the folder is lumo under XDG_CONFIG_HOME,
    // and without that .config/lumo under HOME. The folder is made if missing, ready for the put
    // below.
    std::string win = ini::userFile("WIN.INI");
    EXPECT_EQ(win, (root_ / "usuario" / "WIN.INI").string());
    EXPECT_TRUE(fs::is_directory(root_ / "usuario"));
    ASSERT_TRUE(ini::put(win, "Acesso", "LanguageFile", "Portugue.IRF"));
    EXPECT_EQ(ini::get(ini::userFile("win.ini"), "ACESSO", "languagefile"), "Portugue.IRF");

    ::unsetenv("LUMO_USER_DIR");
    ::setenv("XDG_CONFIG_HOME", (root_ / "xdg").c_str(), 1);
    EXPECT_EQ(ini::userFile("WIN.INI"), (root_ / "xdg" / "lumo" / "WIN.INI").string());
    ::unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::string savedHome = home ? home : "";
    ::setenv("HOME", (root_ / "casa").c_str(), 1);
    EXPECT_EQ(ini::userFile("WIN.INI"), (root_ / "casa" / ".config" / "lumo" / "WIN.INI").string());
    // An unset HOME is not the same as an empty one, so each is put back as it was.
    if (home)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

}  // namespace
