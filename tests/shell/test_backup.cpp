// The backup: backup.cfg, the file list from the folder table, and the
// archive COPIADESEGURANCA makes (a real pg_dump of a real database).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <variant>

#include "data/tables/local.h"
#include "platform/backup.h"
#include "runtime/ini/ini.h"
#include "runtime/ui/headless/driver.h"
#include "shell/shell.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace {

// Follows the backup from its settings to a restorable archive, inside a scratch installation
// whose working folder is <root>/bin, so that names such as vrktov.cfg and ..\dados resolve there.
// writeBackupConfig turns vrktov.cfg into backup.cfg, backupFileList builds patterns from the
// folder record diret, and expand turns a pattern into files. make and copiaDeSeguranca then write
// the archive, which is read back with libzip and restored with the PostgreSQL tools. The working
// folder and diret belong to the whole process, so the fixture sets both before each test.
void write(const fs::path& p, std::string_view text) {
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Returns the command's standard output, or an empty string when it could not be started. The exit
// status is dropped, so callers must judge a command by what it printed.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* f = ::popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        ::pclose(f);
    }
    return out;
}

// A scratch installation: <root>/bin is the working folder, with dados and doctos beside it.
class Installation : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep test programs that run at the same time out of
        // each other's folders.
        root = fs::temp_directory_path() / ("bkp-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "bin");
        fs::create_directories(root / "dados");
        fs::create_directories(root / "destino");
        // Kept so that TearDown can leave the scratch folder before deleting it.
        before = fs::current_path();
        fs::current_path(root / "bin");
        ::setenv("LUMO_USER_DIR", (root / "user").c_str(), 1);
        // diret is a global record. Blanking every field keeps a folder set by an earlier test out
        // of this test's file list.
        for (int i = 0; i < diret.fieldCount(); ++i) diret.setFieldText(i, "");
    }
    void TearDown() override {
        fs::current_path(before);
        fs::remove_all(root);
    }
    void setDir(const char* field, std::string_view value) { diret.setFieldText(diret.fieldIndex(field), value); }
    // Lists whatever is in the destination, not just zip files, so a half-written or temporary
    // file left behind also makes the empty() checks fail.
    std::vector<fs::path> archives() const {
        std::vector<fs::path> out;
        for (auto& e : fs::directory_iterator(root / "destino")) out.push_back(e.path());
        return out;
    }

    fs::path root, before;
};

// ---- backup.cfg ---------------------------------------------------------------------

TEST_F(Installation, BackupConfigCopiesTheConnectionPrivately) {
    write("vrktov.cfg", "[Configuração]\nDataBase=lumo\nServidor=db.local\nPorta=5444\nUsuário=ana\nSenha=s3gr3do\n");
    ASSERT_TRUE(shell::writeBackupConfig());
    struct stat st {};
    ASSERT_EQ(::stat("backup.cfg", &st), 0);
    // The mask drops the file type bits. Only the owner may read or write the file, because it
    // holds the database password.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(rt::ini::get("backup.cfg", "Backup", "Host"), "db.local");
    EXPECT_EQ(rt::ini::get("backup.cfg", "Backup", "Port"), "5444");
    EXPECT_EQ(rt::ini::get("backup.cfg", "Backup", "User"), "ana");
    EXPECT_EQ(rt::ini::get("backup.cfg", "Backup", "Database"), "lumo");
    EXPECT_EQ(rt::ini::get("backup.cfg", "Backup", "Password"), "s3gr3do");

    // Without "Senha" the password is written empty (the key is there).
    write("vrktov.cfg", "[Configuração]\nDataBase=lumo\n");
    // The second call must replace the earlier backup.cfg, not merge into it: the old password is
    // gone and the port is the default 5432, not the 5444 written before.
    ASSERT_TRUE(shell::writeBackupConfig());
    EXPECT_TRUE(rt::ini::IniFile("backup.cfg").contains("Backup", "Password"));
    // The "?" default tells the two cases apart: a missing key would return "?", a key with no
    // value returns "".
    EXPECT_EQ(rt::ini::get("backup.cfg", "Backup", "Password", "?"), "");
    EXPECT_EQ(rt::ini::get("backup.cfg", "Backup", "Port"), "5432");
}

// ---- the file list --------------------------------------------------------------------

TEST_F(Installation, FileListHasEachDataFolderOnceInOrder) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> dirs;
        std::string list;
    };
    // The first case has two files in one folder, which give one pattern, and a name with no
    // folder, which adds nothing. In the third, ..\Fiscal and ..\fiscal count as one folder and
    // come out in lower case. The last names no file in ..\dados, yet that pattern still leads the
    // list. The fixed patterns follow after two blanks.
    const std::vector<Case> cases{
        {{{"CONTAS", "..\\dados\\contas.tps"}, {"PRODUTO", "..\\dados\\produto.tps"}, {"TRANSP", "tov.transp"}},
         "..\\dados\\*.tps  *.cfg *.ini ..\\doctos\\*.*"},
        {{{"PRODUTO", "X:\\Produtos\\produto.tps"}, {"CONTAS", "..\\dados\\contas.tps"}},
         "..\\dados\\*.tps x:\\produtos\\*.tps  *.cfg *.ini ..\\doctos\\*.*"},
        {{{"CFOP2", "..\\Fiscal\\cfop2.tps"}, {"TJUROS", "..\\fiscal\\tjuros.tps"}, {"AUXILIAR", "..\\DADOS\\a.tps"}},
         "..\\dados\\*.tps ..\\fiscal\\*.tps  *.cfg *.ini ..\\doctos\\*.*"},
        // A folder with blanks stays one pattern.
        {{{"TIPCOBR", "..\\meus dados\\tipcobr.tps"}},
         "..\\dados\\*.tps \"..\\meus dados\\*.tps\"  *.cfg *.ini ..\\doctos\\*.*"},
    };
    for (const Case& c : cases) {
        // Clears the columns of the previous case, which would otherwise add their folders to this
        // one.
        for (int i = 0; i < diret.fieldCount(); ++i) diret.setFieldText(i, "");
        for (auto [f, v] : c.dirs) setDir(f, v);
        EXPECT_EQ(shell::backupFileList(), c.list);
    }
    // splitList reverses the quoting: the quotes go, the blank inside them stays, and the double
    // blank makes no empty item.
    EXPECT_EQ(utils::backup::splitList("..\\dados\\*.tps \"..\\meus dados\\*.tps\"  *.cfg"),
              (std::vector<std::string>{"..\\dados\\*.tps", "..\\meus dados\\*.tps", "*.cfg"}));
}

TEST_F(Installation, PatternsNameTheFilesBesideTheProgramFolder) {
    write(root / "dados" / "diret.tps", "x");
    write(root / "dados" / "Config.TPS", "x");
    write(root / "dados" / "notas.txt", "x");
    write(root / "doctos" / "sub" / "contrato.pdf", "x");
    write(root / "bin" / "vrktov.cfg", "x");
    // backup.cfg matches *.cfg and the older archive below matches ..\doctos\*.*, but neither may
    // be listed. Otherwise an archive would carry the copied connection settings and the archives
    // made before it.
    write(root / "bin" / "backup.cfg", "x");
    write(root / "doctos" / "copia-seguranca-2020-01-01-000000.zip", "x");
    auto names = [](std::string_view pattern) {
        std::vector<std::string> out;
        for (auto& f : utils::backup::expand(pattern)) out.push_back(f.entry);
        return out;
    };
    // Folder and extension match without regard to case, while the entry keeps the spelling on
    // disk. The comparison also fixes the order of the names.
    EXPECT_EQ(names("..\\DADOS\\*.tps"), (std::vector<std::string>{"dados/Config.TPS", "dados/diret.tps"}));
    EXPECT_EQ(names("*.cfg"), (std::vector<std::string>{"bin/vrktov.cfg"}));
    // Files in subfolders are included, and the entry uses forward slashes, starting from the
    // folder beside bin.
    EXPECT_EQ(names("..\\doctos\\*.*"), (std::vector<std::string>{"doctos/sub/contrato.pdf"}));
    // A folder that does not exist gives no files and no error.
    EXPECT_TRUE(names("..\\semelhante\\*.*").empty());
}

// ---- the archive --------------------------------------------------------------------------

class Archive : public Installation {
protected:
    // One database serves all the tests of the suite. It stays null without a server, so SetUp
    // passes LUMO_REQUIRE_DB before touching it.
    static inline lumo::test::Database* db = nullptr;
    static void SetUpTestSuite() {
        if (lumo::test::Server::available()) {
            db = new lumo::test::Database;
            db->exec("CREATE TABLE public.amostra (id integer PRIMARY KEY, nome text);"
                     "INSERT INTO public.amostra VALUES (1, 'Ana'), (2, 'Caio');");
        }
    }
    static void TearDownTestSuite() {
        delete db;
        db = nullptr;
    }
    void SetUp() override {
        // The base comes first even if no database is available: the relative vrktov.cfg below
        // needs the working folder, and TearDown, which runs in any case, needs the saved one.
        Installation::SetUp();
        LUMO_REQUIRE_DB();
        const auto& s = db->server();
        write("vrktov.cfg", "[Configuração]\nDataBase=" + db->name() + "\nServidor=" + s.host + "\nPorta=" + s.port +
                                "\nUsuário=" + s.user + "\nSenha=" + s.password + "\n");
        write(root / "dados" / "diret.tps", "local table");
        write(root / "doctos" / "modelo.txt", "documento");
        // contas.tps itself is not created. Only its folder matters to the file list, and
        // diret.tps is found there.
        setDir("CONTAS", "..\\dados\\contas.tps");
    }

    // The entry's bytes, read with `password` (nullptr: none); the libzip
    // error code when it cannot be read.
    static std::variant<std::string, int> read(const fs::path& archive, const std::string& entry, const char* password) {
        int err = 0;
        zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &err);
        // A failed open and a failed entry both return libzip codes, so callers can compare either
        // with the ZIP_ER_ constants.
        if (!za) return err;
        // Must be set before zip_fopen, which uses the archive's default password for encrypted
        // entries.
        if (password) zip_set_default_password(za, password);
        std::variant<std::string, int> out;
        if (zip_file_t* f = zip_fopen(za, entry.c_str(), 0)) {
            std::string data;
            char buf[65536];
            zip_int64_t n;
            while ((n = zip_fread(f, buf, sizeof buf)) > 0) data.append(buf, static_cast<std::size_t>(n));
            zip_fclose(f);
            out = data;
        } else {
            out = zip_error_code_zip(zip_get_error(za));
        }
        // Closes the archive without writing anything back to it.
        zip_discard(za);
        return out;
    }
};

TEST_F(Archive, MenuBackupMakesARestorableProtectedArchive) {
    rt::ui::headless::Driver driver;
    ::setenv("LUMO_USER_DIR", (root / "user").c_str(), 1);
    bool made = false;
    // start returns while the procedure is waiting in its window, which is when backup.cfg can be
    // examined.
    driver.start([&] { made = shell::copiaDeSeguranca(); });
    auto w = driver.window("Cópia de Segurança");
    // backup.cfg exists only while the backup runs, readable by us alone.
    struct stat st {};
    ASSERT_EQ(::stat("backup.cfg", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    w.enter("Pasta de destino", (root / "destino").string());
    w.press("Iniciar");
    ASSERT_TRUE(driver.hasMessage());
    EXPECT_EQ(driver.message().caption, "Cópia de Segurança");
    // Closing the message lets the procedure finish. Its result and the removal of backup.cfg can
    // be checked only after this.
    driver.answer(rt::ui::Ok);
    EXPECT_TRUE(made);
    EXPECT_FALSE(fs::exists("backup.cfg"));

    auto found = archives();
    // Stops the test here if the count is wrong, since found[0] is used from now on.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].filename().string().rfind("copia-seguranca-", 0), 0u);

    // Every entry is encrypted: unreadable without the password or with a wrong one.
    const std::string dumpEntry = "banco/" + db->name() + ".dump";
    // std::get<int> throws if the entry could be read, so an unencrypted entry fails the test as
    // well.
    EXPECT_EQ(std::get<int>(read(found[0], dumpEntry, nullptr)), ZIP_ER_NOPASSWD);
    EXPECT_EQ(std::get<int>(read(found[0], "dados/diret.tps", "errada")), ZIP_ER_WRONGPASSWD);
    EXPECT_EQ(std::get<std::string>(read(found[0], "dados/diret.tps", "plumex")), "local table");
    EXPECT_EQ(std::get<std::string>(read(found[0], "doctos/modelo.txt", "plumex")), "documento");
    EXPECT_EQ(std::get<std::string>(read(found[0], "bin/vrktov.cfg", "plumex")).rfind("[Configuração]", 0), 0u);

    // The dump lists the tables and restores into an empty database.
    auto dump = std::get<std::string>(read(found[0], dumpEntry, "plumex"));
    const fs::path dumpFile = root / "banco.dump";
    std::ofstream(dumpFile, std::ios::binary) << dump;
    // --list reads the table of contents from the dump file and needs no server.
    EXPECT_NE(run("pg_restore --list '" + dumpFile.string() + "'").find("TABLE public amostra"), std::string::npos);

    const auto& s = db->server();
    // Restoring into a second database proves that the rows come from the dump and not from the
    // source. The first DROP clears one left by an interrupted run.
    const std::string target = db->name() + "_r";
    lumo::test::Database::admin("DROP DATABASE IF EXISTS " + target);
    // template0 is the unmodified template, so nothing added to template1 can clash with the
    // restored objects.
    lumo::test::Database::admin("CREATE DATABASE " + target + " TEMPLATE template0");
    const std::string env = "PGPASSWORD='" + s.password + "' PGHOST=" + s.host + " PGPORT=" + s.port + " PGUSER=" + s.user;
    // --no-owner leaves the restored objects with the connecting user. The output is not examined;
    // the query below decides whether the restore worked.
    run(env + " pg_restore --no-owner -d " + target + " '" + dumpFile.string() + "' 2>&1");
    // -X skips the user's psqlrc, and -A with -t prints the bare value, so the output is exactly
    // one line.
    EXPECT_EQ(run(env + " psql -X -A -t -d " + target + " -c \"SELECT string_agg(nome, ',' ORDER BY id) FROM public.amostra\""),
              "Ana,Caio\n");
    lumo::test::Database::admin("DROP DATABASE IF EXISTS " + target);
}

TEST_F(Archive, FailedDumpSaysWhyAndLeavesNoArchive) {
    // A wrong password: pg_dump refuses, the message never shows the password.
    write("vrktov.cfg", "[Configuração]\nDataBase=" + db->name() + "\nServidor=" + db->server().host +
                            "\nPorta=" + db->server().port + "\nUsuário=" + db->server().user + "\nSenha=Err4da-S3nha\n");
    ASSERT_TRUE(shell::writeBackupConfig());
    utils::backup::Options o;
    o.folder = (root / "destino").string();
    // Called directly, without the window, because the returned error text is what is being
    // checked.
    auto r = utils::backup::make(shell::backupFileList(), "plumex", o);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("pg_dump"), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find("Err4da-S3nha"), std::string::npos);
    EXPECT_TRUE(archives().empty());

    // A dump program that fails, through the menu: 0, a message, backup.cfg gone.
    rt::ui::headless::Driver driver;
    // The standard `false` command fails without printing anything, so this covers a dump program
    // that gives no reason.
    o.pgDump = "false";
    ASSERT_TRUE(shell::writeBackupConfig());
    r = utils::backup::make(shell::backupFileList(), "plumex", o);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(archives().empty());
    // Starts as true so that the false expected below can only come from the procedure.
    bool made = true;
    write("vrktov.cfg", "[Configuração]\nServidor=127.0.0.1\n");   // no database: the copy cannot be made
    driver.start([&] { made = shell::copiaDeSeguranca(); });
    auto w = driver.window("Cópia de Segurança");
    w.enter("Pasta de destino", (root / "destino").string());
    // The window opens even with no database named; the failure is reported once the copy is
    // started.
    w.press("Iniciar");
    ASSERT_TRUE(driver.hasMessage());
    EXPECT_EQ(driver.message().caption, "Erro");
    driver.answer(rt::ui::Ok);
    EXPECT_FALSE(made);
    EXPECT_FALSE(fs::exists("backup.cfg"));
    EXPECT_TRUE(archives().empty());
}

TEST_F(Archive, UnwritableDestinationLeavesNothing) {
    ASSERT_TRUE(shell::writeBackupConfig());
    utils::backup::Options o;
    // The settings are valid here, so the missing folder is the sole cause of failure. It is
    // reported, not created.
    o.folder = (root / "nao-existe").string();
    auto r = utils::backup::make(shell::backupFileList(), "plumex", o);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("não existe"), std::string::npos);
    // No password, no archive.
    o.folder = (root / "destino").string();
    // The folder exists this time, which leaves the empty password as the only reason to refuse.
    r = utils::backup::make(shell::backupFileList(), "", o);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(archives().empty());
}

}  // namespace
