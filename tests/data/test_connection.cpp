// CONFIGDIRET: the folder table and its physical names, the settings file,
// the connection string, the connection with its settings, and a connection
// that cannot be opened.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "data/connection.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/all.h"
#include "runtime/ui/message.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace {

// A scratch installation: bin/ is the working folder, dados/ beside it.
class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/lumo-connection-XXXXXX";
        root_ = ::mkdtemp(tmpl);
        fs::create_directories(root_ / "bin");
        fs::create_directories(root_ / "dados");   // made by the program's entry
        // The working folder belongs to the whole process. It is remembered before the change so
        // that TearDown can go back, and relative names such as "vrktov.cfg" then resolve inside
        // bin.
        old_ = fs::current_path();
        fs::current_path(root_ / "bin");
        setenv("LUMO_LOG", (root_ / "lumo.log").c_str(), 1);
        reset();
    }
    void TearDown() override {
        reset();
        // The process leaves bin before the tree that holds it is deleted.
        fs::current_path(old_);
        fs::remove_all(root_);
    }
    // The connection, glo, diret, the recorded messages and the status trace outlive a single
    // test, so this runs both before and after each one. Without the disconnect, the next
    // CONFIGDIRET would keep the open connection and never try its new settings.
    static void reset() {
        rt::db::disconnect();
        rt::db::setConnectionOptions({});
        glo::clear();
        diret.forceClose();
        diret.clear();
        rt::ui::clearRecordedMessages();
        startup::clearStatusTrace();
    }
    // Binary mode keeps "\r\n" and Windows-1252 bytes exactly as given. Each call replaces the
    // whole file.
    void settings(const std::string& text) { std::ofstream("vrktov.cfg", std::ios::binary) << text; }
    // The password is a separate argument so that a test can give a wrong one while all other
    // values stay those of the real server.
    std::string databaseSettings(const lumo::test::Database& db, const std::string& password) {
        const auto& s = db.server();
        return "[Configuração]\nDataBase=" + db.name() + "\nServidor=" + s.host + "\nPorta=" + s.port +
               "\nUsuário=" + s.user + "\nSenha=" + password + "\n";
    }
    // The stored row, as a later opening of the folder table reads it.
    void storedRow(DiretRecord& row) {
        DiretRecord saved;
        // next() reads into the shared diret.rec, which after CONFIGDIRET holds the physical
        // names. They are put aside here and put back at the end, so a test can go on checking
        // them.
        saved = diret.rec;
        diret.open();
        diret.set();
        EXPECT_EQ(diret.next(), 0);
        row = diret.rec;
        diret.close();
        diret.rec = saved;
    }
    // Keeps the folder table at one row: the first row is changed if there is one, otherwise a row
    // is added.
    void storeRow(const std::function<void(DiretRecord&)>& change) {
        diret.open();
        diret.set();
        if (diret.next() != 0) {
            // Starts from a blank record, so fields that the change does not set carry nothing
            // over from memory.
            diret.clear();
            change(diret.rec);
            ASSERT_EQ(diret.add(), 0);
        } else {
            change(diret.rec);
            ASSERT_EQ(diret.put(), 0);
        }
        diret.close();
    }
    fs::path root_, old_;
};

TEST_F(Startup, FreshInstallationGetsDefaultFoldersAndPhysicalNames) {
    settings("[Configuração]\nServidor=localhost\n");   // no database: folders only
    CONFIGDIRET();

    EXPECT_TRUE(fs::exists(root_ / "dados" / "diret.tps"));
    // A physical name is the stored folder followed by the file name, here "..\dados\" and
    // "contas.tps".
    EXPECT_EQ(diret.rec.contas, "..\\dados\\contas.tps");
    EXPECT_EQ(diret.rec.produto, "..\\dados\\produto.tps");
    EXPECT_EQ(diret.rec.marca, "..\\dados\\marca.tps");
    EXPECT_EQ(diret.rec.grupo, "..\\dados\\grupo.tps");
    EXPECT_EQ(diret.rec.ncm, "..\\dados\\ncm.tps");
    EXPECT_EQ(diret.rec.cfop, "..\\dados\\cfop.tps");
    EXPECT_EQ(diret.rec.cfop2, "..\\dados\\cfop2.tps");
    EXPECT_EQ(diret.rec.sticms, "..\\dados\\sticms.tps");
    EXPECT_EQ(diret.rec.filial, "..\\dados\\filial.tps");
    // The file name is not always the field name: cstpadrao becomes cstpadra.tps, and municipio
    // below becomes municip.tps.
    EXPECT_EQ(diret.rec.cstpadrao, "..\\dados\\cstpadra.tps");
    EXPECT_EQ(diret.rec.municipio, "..\\dados\\municip.tps");
    EXPECT_EQ(diret.rec.ctblotes, "..\\dados\\ctblotes.tps");
    EXPECT_EQ(diret.rec.pauta, "");
    // Database tables named by the folder table.
    EXPECT_EQ(diret.rec.transp, "tov.transp");
    EXPECT_EQ(diret.rec.lumotel, "lumo.telefones");
    EXPECT_EQ(diret.rec.pimlotexrecria, "pim.pimlotexrecria");
    EXPECT_EQ(diret.rec.prazopag, "dulvan.prazopag");
    EXPECT_EQ(diret.rec.ctblanct, "calbet.ctblanct");
    EXPECT_EQ(glo::pasta_config, "..\\dados\\config.tps");
    // The version stays 0 as long as no server has been reached.
    EXPECT_EQ(glo::versao_postgresql, 0);
    EXPECT_FALSE(startup::lastState().connectionTried);
    EXPECT_TRUE(rt::ui::recordedMessages().empty());

    // The file keeps the folders; the names live in memory only.
    DiretRecord stored;
    // Read back from disk, contas is the bare folder, and transp and marca are empty although both
    // have names in memory.
    storedRow(stored);
    EXPECT_EQ(stored.contas, "..\\dados\\");
    EXPECT_EQ(stored.ctbconta, "..\\dados\\");
    EXPECT_EQ(stored.transp, "");
    EXPECT_EQ(stored.marca, "");
}

TEST_F(Startup, ReplacementFolderRedirectsOnlyFoldersOutsideTheDataFolder) {
    storeRow([](DiretRecord& r) {
        r.contas = "C:\\Dados\\";
        r.produto = "X:\\P\\";
        r.st = "..\\Dados\\";
        r.transp = "Q:\\T\\";
    });
    settings("[Configuração]\nDataBase=\n");
    CONFIGDIRET();
    EXPECT_EQ(diret.rec.produto, "X:\\P\\produto.tps");
    EXPECT_EQ(diret.rec.marca, "X:\\P\\marca.tps");
    EXPECT_EQ(diret.rec.grupo, "X:\\P\\grupo.tps");
    EXPECT_EQ(diret.rec.proxfor, "X:\\P\\proxfor.tps");
    EXPECT_EQ(diret.rec.ncm, "X:\\P\\ncm.tps");
    EXPECT_EQ(diret.rec.contas, "C:\\Dados\\contas.tps");

    // The second call starts again from the stored folders. contas and produto lie outside the
    // data folder and move to F:\Rede\. st was stored as "..\Dados\", which counts as the data
    // folder despite its capital, so st and sticms stay there.
    settings("[Configuração]\nDataBase=\n[Replicação]\nPasta Subst=F:\\Rede\\\n");
    CONFIGDIRET();
    EXPECT_EQ(diret.rec.contas, "F:\\Rede\\contas.tps");
    EXPECT_EQ(diret.rec.produto, "F:\\Rede\\produto.tps");
    EXPECT_EQ(diret.rec.marca, "F:\\Rede\\marca.tps");
    EXPECT_EQ(diret.rec.st, "..\\Dados\\st.tps");
    EXPECT_EQ(diret.rec.sticms, "..\\Dados\\sticms.tps");
    EXPECT_EQ(diret.rec.nf, "..\\dados\\nf.tps");
    // The folder stored for transp, Q:\T\, plays no part in the name: a database table gets its
    // fixed schema name.
    EXPECT_EQ(diret.rec.transp, "tov.transp");

    DiretRecord stored;
    // Two calls and a replacement folder have changed only the names in memory; the row still
    // holds the folders as first stored.
    storedRow(stored);
    EXPECT_EQ(stored.contas, "C:\\Dados\\");
    EXPECT_EQ(stored.produto, "X:\\P\\");
    EXPECT_EQ(stored.transp, "Q:\\T\\");
    EXPECT_TRUE(rt::ui::recordedMessages().empty());
}

TEST_F(Startup, SettingsFileGivesTheConnectionString) {
    // Windows-1252, as the Windows program wrote it; no "Porta" key.
    settings("[Configura\xE7\xE3o]\r\nDataBase=lumo\r\nServidor=srv\r\nUsu\xE1rio=vrk\r\nSenha=s3nha\r\n");
    // The section and the user key hold accented letters as single bytes, and both must still be
    // recognised. With no port given, 5432 is filled in.
    startup::Settings s = startup::readSettings();
    EXPECT_EQ(s.file, startup::ConfigFile::Read);
    EXPECT_EQ(startup::connectionString(s),
              "DRIVER=PostgreSQL ANSI;DATABASE=lumo;SERVER=srv;PORT=5432;UID=vrk;PWD=s3nha;"
              "SHOWSYSTEMTABLES=1;UseServerSidePrepare=0;Protocol=7.4-1;");
    // The string given to the driver is the plain one, with the pqopt attribute added only where
    // GSSAPI encryption is impossible.
    EXPECT_EQ(startup::driverConnectionString(s),
              startup::connectionString(s) +
                  (startup::gssEncryptionPossible() ? "" : "pqopt={gssencmode=disable};"));

    // A value that would end its attribute early is braced, not cut.
    s.password = "a;b}c";
    // Inside braces a closing brace is written twice, so a;b}c becomes {a;b}}c}.
    EXPECT_NE(startup::connectionString(s).find(";PWD={a;b}}c};"), std::string::npos);
}

// GSSAPI encryption is turned off only where it could never be negotiated:
// each thing that could give Kerberos credentials, another mechanism, or the
// mode itself keeps libpq's default.
TEST_F(Startup, GssEncryptionIsOffOnlyWhereNoCredentialsCanExist) {
    const char* vars[] = {"PGGSSENCMODE", "PGSERVICE", "KRB5_CONFIG", "KRB5CCNAME", "KRB5_CLIENT_KTNAME",
                          "GSS_MECH_CONFIG"};
    // The values are copied into strings before the variables are removed, as a pointer from
    // getenv need not stay valid after that. Only variables that were set are saved, so the others
    // stay unset at the end.
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* v : vars)
        if (const char* value = std::getenv(v)) saved.emplace_back(v, value);
    for (const char* v : vars) ::unsetenv(v);

    const fs::path k = root_ / "krb";
    // All the places lie under the scratch folder, so the answer does not depend on the Kerberos
    // files of the machine that runs the test.
    startup::KerberosPlaces places{(k / "gss/mech").string(), (k / "gss/mech.d").string(),
                                   (k / "krb5.conf").string(), (k / "krb5cc_1000").string(),
                                   {(k / "debian/client.keytab").string(), (k / "upstream/client.keytab").string()}};
    // Creates missing parent folders too. The content "x" is no valid configuration or keytab, so
    // the cases rest on the file being there and not on what it says.
    auto file = [&](const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "x";
    };
    struct Case {
        const char* name;
        std::function<void()> make;
        bool possible;
    };
    // In the mechanism folder only a .conf file counts; an empty folder or a README leaves the
    // answer at false. A plain file in the folder's place gives true, the answer that keeps
    // libpq's default.
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"empty mechanism folder", [&] { fs::create_directories(places.mechFolder); }, false},
        {"mechanism folder without .conf", [&] { file(places.mechFolder + "/README"); }, false},
        {"mechanism in the folder", [&] { file(places.mechFolder + "/gssproxy.conf"); }, true},
        {"mechanism file", [&] { file(places.mechFile); }, true},
        {"krb5.conf", [&] { file(places.config); }, true},
        {"credential cache", [&] { file(places.cache); }, true},
        {"client keytab", [&] { file(places.clientKeytabs[0]); }, true},
        {"other client keytab", [&] { file(places.clientKeytabs[1]); }, true},
        {"mechanism folder not a folder", [&] { file(places.mechFolder); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from nothing; a file left by an earlier one would keep the answer at
        // true.
        fs::remove_all(k);
        c.make();
        EXPECT_EQ(startup::gssEncryptionPossible(places), c.possible);
    }
    // With the files gone, only the variable set in the loop can turn the answer to true, and each
    // is removed again before the next.
    fs::remove_all(k);
    for (const char* v : vars) {
        SCOPED_TRACE(v);
        ::setenv(v, "x", 1);
        EXPECT_TRUE(startup::gssEncryptionPossible(places));
        ::unsetenv(v);
    }
    // Back to false once nothing is set, which shows that the variables caused the answers above.
    EXPECT_FALSE(startup::gssEncryptionPossible(places));
    for (const auto& [v, value] : saved) ::setenv(v.c_str(), value.c_str(), 1);
}

TEST_F(Startup, MissingOrUnreadableSettingsMakeNoConnectionAndAskNothing) {
    struct Case {
        const char* name;
        std::function<void()> make;
        startup::ConfigFile expected;
    };
    // A folder under the settings file's name exists but cannot be read as a file, so it is told
    // apart from a missing one.
    const Case cases[] = {
        {"missing", [] {}, startup::ConfigFile::Missing},
        {"a folder", [] { fs::create_directory("vrktov.cfg"); }, startup::ConfigFile::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("vrktov.cfg");
        c.make();
        // Without this, the second case could pass on what the first left behind, such as
        // "tov.transp" still standing in diret.rec.
        reset();
        CONFIGDIRET();
        EXPECT_EQ(startup::lastState().config, c.expected);
        EXPECT_FALSE(startup::lastState().connectionTried);
        EXPECT_EQ(glo::versao_postgresql, 0);
        EXPECT_TRUE(rt::ui::recordedMessages().empty());
        EXPECT_EQ(diret.rec.transp, "tov.transp");
        ASSERT_FALSE(startup::loggedLines().empty());
        // No message is shown for such a file; the last logged line names it instead.
        EXPECT_NE(startup::loggedLines().back().find("vrktov.cfg"), std::string::npos);
    }
    if (::geteuid() != 0) {   // root reads any file
        fs::remove_all("vrktov.cfg");
        settings("[Configuração]\nDataBase=x\n");
        // TearDown can still delete the file, because deleting needs rights on the folder and not
        // on the file.
        fs::permissions("vrktov.cfg", fs::perms::none);
        EXPECT_EQ(startup::readSettings().file, startup::ConfigFile::Unreadable);
    }
}

TEST_F(Startup, ConnectsWithItsSettingsOnEveryThread) {
    LUMO_REQUIRE_DB();
    lumo::test::Database db;
    settings(databaseSettings(db, db.server().password));
    CONFIGDIRET();

    ASSERT_TRUE(startup::lastState().connected);
    EXPECT_TRUE(startup::lastState().upgrade.ok);
    // server_version_num holds the major version times 10000 plus the minor one: 150004 / 10000
    // gives 15.
    const int major = std::stoi(QUERYSQL("SELECT current_setting('server_version_num')")) / 10000;
    EXPECT_EQ(glo::versao_postgresql, major);
    // The global keeps the plain string, without the pqopt attribute that the driver's string may
    // have.
    EXPECT_EQ(glo::string_conexao, startup::connectionString(startup::readSettings()));
    EXPECT_TRUE(rt::ui::recordedMessages().empty());

    // Asks on the calling thread's own connection. PostgreSQL reports an error for a dotted
    // setting such as vrk.semaforo if the session never defined it, so the set-up has to run for
    // each connection.
    auto settingsSeen = [] {
        return QUERYSQL("SELECT current_setting('vrk.semaforo')") + "|" + QUERYSQL("SELECT current_setting('enable_seqscan')") + "|" +
               QUERYSQL("SELECT current_setting('jit')");
    };
    // launch::async forces a new thread. A deferred call would run on this one and see the
    // connection already checked.
    EXPECT_EQ(settingsSeen(), "0|off|off");
    // Procedure threads open connections of their own, with the same settings.
    EXPECT_EQ(std::async(std::launch::async, [&] {
                  std::string seen = settingsSeen();
                  // The thread closes its connection before it ends, and get() waits for that, so
                  // none is left open when db is destroyed.
                  rt::db::disconnect();
                  return seen;
              }).get(),
              "0|off|off");

    // A second call keeps the connection it has.
    CONFIGDIRET();
    EXPECT_FALSE(startup::lastState().connectionTried);
    EXPECT_EQ(glo::versao_postgresql, major);
}

TEST_F(Startup, AFailedStatementNeverLeavesAnAbortedTransaction) {
    LUMO_REQUIRE_DB();
    lumo::test::Database db;
    settings(databaseSettings(db, db.server().password));
    CONFIGDIRET();
    ASSERT_TRUE(startup::lastState().connected);

    // A temporary table lives only in its session, so the later count also proves that the
    // connection was kept. It is created before BEGIN, so the rollback removes its row but not the
    // table.
    ASSERT_EQ(QUERYSQL("CREATE TEMP TABLE passos (n int)"), "1");
    ASSERT_EQ(QUERYSQL("BEGIN;"), "1");
    ASSERT_EQ(QUERYSQL("INSERT INTO passos VALUES (1)"), "1");
    EXPECT_EQ(QUERYSQL("INSERT INTO passos VALUES (1/0)"), "");
    // The failed transaction refuses what follows, its COMMIT too; once it is
    // ended the connection works again, and nothing of it was stored.
    EXPECT_EQ(QUERYSQL("SELECT count(*) FROM passos"), "");
    // PostgreSQL itself answers COMMIT in a failed transaction with a rollback and no error.
    // QUERYSQL must report this as a failure, or the caller would believe its rows were stored.
    EXPECT_EQ(QUERYSQL("COMMIT;"), "");
    EXPECT_EQ(QUERYSQL("SELECT count(*) FROM passos"), "0");
    // One message each for the division by zero, the refused count and the COMMIT; the last says
    // that nothing was stored.
    ASSERT_EQ(rt::ui::recordedMessages().size(), 3u);
    for (const auto& m : rt::ui::recordedMessages()) EXPECT_EQ(m.caption, "Erro SQL (90)");
    EXPECT_NE(rt::ui::recordedMessages()[2].text.find("nada dela foi gravado"), std::string::npos);
}

TEST_F(Startup, AConnectionThatCannotBeOpenedStopsWithoutShowingThePassword) {
    LUMO_REQUIRE_DB();
    lumo::test::Database db;
    // The semicolon and the brace force the password into its braced form, so the check also
    // covers a value that is rewritten on its way to the driver. The server has to ask for a
    // password, or the connection would succeed and reach FAIL.
    const std::string wrong = "Errada;" + db.server().password + "}x";
    settings(databaseSettings(db, wrong));
    try {
        CONFIGDIRET();
        FAIL() << "the connection was not refused";
    } catch (const startup::ConnectionFailed& e) {
        const std::string message = e.what();
        // rfind with position 0 matches only at the start of the text.
        EXPECT_EQ(message.rfind("Erro conexão Postgresql: ", 0), 0u) << message;
        EXPECT_NE(message.find("password authentication failed"), std::string::npos) << message;
        EXPECT_EQ(message.find(wrong), std::string::npos);
        // In braced form the } is doubled, so a search for the whole password would miss it. Its
        // first word is the same in both forms.
        EXPECT_EQ(message.find("Errada"), std::string::npos);
        // The failure is shown once, and the exception carries the same text.
        ASSERT_EQ(rt::ui::recordedMessages().size(), 1u);
        EXPECT_EQ(rt::ui::recordedMessages()[0].text, message);
    }
    EXPECT_FALSE(startup::lastState().connected);
    EXPECT_EQ(glo::versao_postgresql, 0);
    for (const auto& line : startup::loggedLines()) EXPECT_EQ(line.find("Errada"), std::string::npos);
    // SetUp pointed LUMO_LOG at this file, so what was written to disk is searched as well as the
    // lines kept in memory.
    std::ifstream log(root_ / "lumo.log");
    std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_EQ(text.find("Errada"), std::string::npos);
}

// The reference tables of the wider suite are there to be read.
TEST_F(Startup, ReferenceTablesAreReadable) {
    LUMO_REQUIRE_DB();
    lumo::test::Database db;
    settings(databaseSettings(db, db.server().password));
    // Expected empty even when an earlier test in the same process had it named.
    EXPECT_EQ(recbtos.name(), "");   // named by the set-up
    CONFIGDIRET();
    ASSERT_TRUE(startup::lastState().connected);
    EXPECT_EQ(recbtos.name(), "tov.recbtos");
    // Tables named as .tps files, such as cfop, and database tables, such as recbtos, go through
    // the same open, set, next and close.
    rt::db::Table* tables[] = {&empresa, &sisemp,     &nf,          &cfop,    &pauta,   &pautadet, &tpcobr,
                               &mensagemnf, &planorefsped, &grupocontas, &recbtos, &cfop2, &estsaldo};
    for (rt::db::Table* t : tables) {
        SCOPED_TRACE(t->label());
        ASSERT_EQ(t->open(), 0) << rt::db::fileerror();
        t->set();
        int rc = t->next();
        // An empty table is accepted; any other code from next() is a failure.
        EXPECT_TRUE(rc == 0 || rc == rt::db::RecordNotAvailable) << rc << " " << rt::db::fileerror();
        t->close();
    }
    EXPECT_TRUE(rt::ui::recordedMessages().empty());
}

}  // namespace
