// The schema upgrade: a fresh database becomes a working one at the first
// start (also when two stations start at once), a second start changes
// nothing, and the built-in steps run from any stored version.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "data/connection.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/all.h"
#include "data/tables/catalog.h"
#include "data/upgrade.h"
#include "runtime/ui/headless/driver.h"
#include "runtime/ui/message.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace {

std::string one(const std::string& query) {
    std::vector<std::string> row = startup::firstRow(query);
    return row.empty() ? std::string("<none>") : row[0];
}

// Owns a scratch installation under root_ with bin and dados side by side; bin is the working
// folder during the test, so files named without a path land there.
class Upgrade : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lumo-upgrade-XXXXXX";
        // mkdtemp writes the final name into its argument, which is why the template is a writable
        // array and not a literal.
        root_ = ::mkdtemp(tmpl);
        fs::create_directories(root_ / "bin");
        fs::create_directories(root_ / "dados");
        // The folder to return to must be noted before the next line changes it.
        old_ = fs::current_path();
        fs::current_path(root_ / "bin");
        setenv("LUMO_LOG", (root_ / "lumo.log").c_str(), 1);
        reset();
    }
    void TearDown() override {
        reset();
        // Leaves the scratch folder before deleting it, so the process doesn't go on with a
        // working folder that no longer exists.
        fs::current_path(old_);
        fs::remove_all(root_);
    }
    static void reset() {
        rt::db::disconnect();
        rt::db::setConnectionOptions({});
        glo::clear();
        diret.forceClose();
        rt::ui::clearRecordedMessages();
        startup::clearStatusTrace();
    }
    void connectTo(const lumo::test::Database& db) {
        const auto& s = db.server();
        // The settings take the same way as a station's: written to the file, then read back by
        // readSettings. The stream is a temporary that closes at the end of this statement, so the
        // text is on disk before the read below.
        std::ofstream("vrktov.cfg") << "[Configuração]\nDataBase=" << db.name() << "\nServidor=" << s.host
                                    << "\nPorta=" << s.port << "\nUsuário=" << s.user << "\nSenha=" << s.password
                                    << "\n";
        rt::db::setConnectionString(startup::connectionString(startup::readSettings()));
    }
    // Searches the trace and not the open windows, so a window that opened and closed again still
    // counts. The trace must be cleared before the run in question, or entries of an earlier run
    // answer for it.
    static bool windowOpened() {
        for (const auto& t : startup::statusTrace())
            if (t == "abre: Atualizando BD SQL. Aguarde..." || t == "abre: Executando Comando SQL...") return true;
        return false;
    }
    // Everything the schema holds, in one text: relations, columns, indexes,
    // functions, triggers and the bookkeeping rows.
    static std::string schemaSnapshot() {
        std::string out;
        // The catalogue part is sorted before it is hashed, so the order in which rows are found
        // doesn't matter. Function bodies enter as hashes of their own, and triggers that
        // PostgreSQL makes for its constraints are left out. The two cfg rows are added as plain
        // text, so a changed version, block number or stamp shows as well. A difference tells that
        // something changed, not what.
        for (const auto& row : startup::allRows(
                 "SELECT md5(string_agg(x, ',' ORDER BY x)) FROM ("
                 " SELECT c.oid::regclass::text || ':' || c.relkind || ':' || coalesce(a.attname, '') || ':' ||"
                 " coalesce(format_type(a.atttypid, a.atttypmod), '') AS x"
                 " FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                 " LEFT JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped"
                 " WHERE n.nspname IN ('dulvan','tov','calbet','lumo','pim','compat')"
                 " UNION ALL SELECT p.oid::regprocedure::text || md5(p.prosrc) FROM pg_proc p"
                 " JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname IN ('dulvan','tov','compat')"
                 " UNION ALL SELECT tgrelid::regclass::text || tgname FROM pg_trigger WHERE NOT tgisinternal) s"
                 " UNION ALL SELECT string_agg(t::text, ';') FROM tov.cfg t"
                 " UNION ALL SELECT string_agg(d::text, ';') FROM dulvan.cfg d"))
            out += row.at(0) + "|";
        return out;
    }
    fs::path root_, old_;
};

// Another station's session holding the upgrade lock, as psql would.
class HeldLock {
public:
    // Returns only once the lock is held, so a station started afterwards is sure to find it
    // taken. Locking and unlocking happen on one thread because an advisory lock belongs to the
    // session that took it.
    HeldLock() {
        std::promise<void> taken;
        auto held = taken.get_future();
        holder_ = std::thread([this, &taken, release = release_.get_future()] {
            one("SELECT pg_advisory_lock(1280658767, 1)");
            taken.set_value();
            release.wait();
            one("SELECT pg_advisory_unlock(1280658767, 1)");
            rt::db::disconnect();
        });
        held.wait();
    }
    ~HeldLock() { release(); }
    // May be called early by a test and again by the destructor: after the join the thread is no
    // longer joinable and the second call returns at once, where a second set_value would throw.
    // When it returns, the lock has been given up.
    void release() {
        if (!holder_.joinable()) return;
        release_.set_value();
        holder_.join();
    }

private:
    std::promise<void> release_;
    std::thread holder_;
};

constexpr const char* waitCaption = "Atualização do banco de dados";

// A station's upgrade on a procedure thread of the driver; `done` once it ends.
void startStation(rt::ui::headless::Driver& d, UpgradeReport& r, bool& done) {
    // The report and the flag are captured by reference and must outlive the procedure, so callers
    // run the driver to the end before leaving their scope. The flag is set last, after the
    // session has been closed.
    d.start([&r, &done] {
        r = upgradeSchema();
        rt::db::disconnect();
        done = true;
    });
}

// Every declared database table, and an index for every declared key whose
// leading columns are the key's, in order.
void expectDeclaredTables() {
    for (const auto* d : data::allTables()) {
        // Tables of other drivers have no relation in the database to look for.
        if (d->driver != rt::db::Driver::ODBC || d->label == "sql") continue;
        SCOPED_TRACE(d->label + " " + d->physical());
        const std::string name = d->physical();
        // A failed ASSERT leaves only this helper: the remaining tables go unchecked, but the
        // calling test continues.
        ASSERT_FALSE(name.empty());
        ASSERT_EQ(one("SELECT (to_regclass('" + name + "') IS NOT NULL)::int"), "1");
        std::vector<std::string> indexes;
        // One row per index, its columns listed in index order by way of the ordinality. An
        // expression column has attribute number 0, finds no partner in the join and drops out of
        // the list.
        for (const auto& row : startup::allRows(
                 "SELECT string_agg(a.attname, ',' ORDER BY k.ord) FROM pg_index i"
                 " CROSS JOIN LATERAL unnest(i.indkey) WITH ORDINALITY AS k(attnum, ord)"
                 " JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum"
                 " WHERE i.indrelid = '" + name + "'::regclass GROUP BY i.indexrelid"))
            indexes.push_back(row.at(0) + ",");
        for (const auto& key : d->keys) {
            // A key without fields would give an empty prefix, which matches whatever index there
            // is and proves nothing.
            if (key.fields.empty()) continue;
            std::string columns;
            for (int f : key.fields) columns += d->fields[f].column + ",";
            // The comma after each name makes the prefix test compare whole names: the key "a,b,"
            // is served by an index "a,b,c," but not by "a,bc,".
            EXPECT_TRUE(std::any_of(indexes.begin(), indexes.end(),
                                    [&](const std::string& ix) { return ix.rfind(columns, 0) == 0; }))
                << "no index for key " << key.name << " (" << columns << ")";
        }
    }
}

TEST_F(Upgrade, FreshDatabaseBecomesCurrentOnceEvenWhenTwoStationsStartAtOnce) {
    LUMO_REQUIRE_DB();
    lumo::test::Database db(false);   // empty, made elsewhere: no compat, no search path
    // A database setting reaches only sessions opened later, so this has to come before the first
    // connection.
    lumo::test::Database::admin("ALTER DATABASE " + db.name() + " RESET search_path");
    connectTo(db);

    auto station = [] {
        UpgradeReport r = upgradeSchema();
        rt::db::disconnect();
        return r;
    };
    // The async policy forces two real threads. With the default policy both calls could be put
    // off until get() and run one after the other, and the race would never take place.
    auto a = std::async(std::launch::async, station);
    auto b = std::async(std::launch::async, station);
    UpgradeReport ra = a.get(), rb = b.get();
    // Errors are reported without stopping, so the messages of both stations appear when both
    // fail.
    for (const auto& e : ra.errors) ADD_FAILURE() << e;
    for (const auto& e : rb.errors) ADD_FAILURE() << e;
    EXPECT_EQ(ra.version, 5);
    EXPECT_EQ(rb.version, 5);
    // One station ran every script; the other found the schema current.
    EXPECT_EQ(std::min(ra.blocksSent, rb.blocksSent), 0);
    EXPECT_EQ(std::max(ra.scriptsRun.size(), rb.scriptsRun.size()), 4u);
    // Together with the minimum of 0 above, a positive sum means that exactly one station sent
    // blocks: 0 and 12 would pass, 0 and 0 or 5 and 7 would not.
    EXPECT_GT(ra.blocksSent + rb.blocksSent, 0);
    // Both stations write to the trace, so only the presence of each status is checked, not its
    // place.
    std::set<std::string> statuses;
    for (const auto& t : startup::statusTrace()) statuses.insert(t);
    EXPECT_TRUE(statuses.count("abre: Atualizando BD SQL. Aguarde..."));
    EXPECT_TRUE(statuses.count("situação: Atualizando BD SQL. Aguarde... | Criando tabela de configuração..."));
    EXPECT_TRUE(statuses.count("situação: Atualizando BD SQL. Aguarde... | Criando Tabela de Regiões"));
    EXPECT_TRUE(statuses.count("situação: Atualizando BD SQL. Aguarde... | Gravando nova versão do banco de dados..."));
    EXPECT_TRUE(statuses.count("abre: Executando Comando SQL..."));

    // A second start (the whole set-up) changes nothing and opens no window.
    EXPECT_EQ(one("SELECT versao_bd FROM tov.cfg"), "5");
    // Taken before the second start, to be compared with the state after it. The trace is then
    // cleared, since the windows of the first start are still recorded there.
    const std::string before = schemaSnapshot();
    rt::db::disconnect();
    startup::clearStatusTrace();
    CONFIGDIRET();
    const startup::State& st = startup::lastState();
    ASSERT_TRUE(st.connected);
    EXPECT_TRUE(st.upgrade.ok);
    EXPECT_EQ(st.upgrade.blocksSent, 0);
    EXPECT_TRUE(st.upgrade.scriptsRun.empty());
    EXPECT_FALSE(windowOpened());
    EXPECT_EQ(schemaSnapshot(), before);
    EXPECT_TRUE(rt::ui::recordedMessages().empty());

    // The database works as the system expects it.
    expectDeclaredTables();
    for (const char* schema : {"dulvan", "tov", "calbet", "lumo", "pim"})
        EXPECT_EQ(one(std::string("SELECT count(*) FROM pg_namespace WHERE nspname='") + schema + "'"), "1");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log"), "0");
    rt::db::disconnect();   // a new connection takes the database's own settings
    EXPECT_EQ(QUERYSQL("SELECT UPPER(TO_ASCII('São José d''Água'))"), "SAO JOSE D'AGUA");
    // The search path was reset on the database at the top, so finding compat first shows that the
    // set-up put it there.
    EXPECT_EQ(QUERYSQL("SELECT (current_schemas(false))[1]"), "compat");
    // Full-text search of the lists: kept by the database, free of case and accents.
    ASSERT_EQ(QUERYSQL("INSERT INTO tov.corrent (id_corrent, razao, nome) VALUES (1, 'JOSÉ DA SILVA', 'Zé Lanches')"), "1");
    // The insert gave no idxfti, yet the unaccented lower-case words find 'JOSÉ DA SILVA'; the
    // next query finds a word of nome in the same way.
    EXPECT_EQ(QUERYSQL("SELECT count(*) FROM tov.corrent WHERE idxfti @@ to_tsquery('jose&silva')"), "1");
    EXPECT_EQ(QUERYSQL("SELECT count(*) FROM tov.corrent WHERE idxfti @@ to_tsquery('Lanches')"), "1");
}

TEST_F(Upgrade, BuiltInStepsRunFromTheStoredVersionAndAFailureStopsTheChain) {
    LUMO_REQUIRE_DB();
    lumo::test::Database db;
    // Takes the version back to 3 and removes what the later steps make, so the checks below pass
    // only if those steps really ran.
    db.exec("UPDATE tov.cfg SET versao_bd = 3; DROP TABLE pim.gta; "
            "ALTER TABLE tov.tabdesp DROP COLUMN fc_icms, DROP COLUMN taxa_imposto_estadual");
    connectTo(db);
    UpgradeReport r = upgradeSchema();
    EXPECT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
    EXPECT_EQ(r.version, 5);
    EXPECT_EQ(one("SELECT versao_bd FROM tov.cfg"), "5");
    EXPECT_EQ(one("SELECT (to_regclass('pim.gta') IS NOT NULL)::int"), "1");
    EXPECT_EQ(one("SELECT count(*) FROM information_schema.columns WHERE table_schema='tov' "
                  "AND table_name='tabdesp' AND column_name IN ('fc_icms','taxa_imposto_estadual')"),
              "2");

    // Step 4 cannot make pim.gta without tov.empresas: the chain stops at 3.
    db.exec("UPDATE tov.cfg SET versao_bd = 3; DROP TABLE pim.gta; DROP TABLE tov.empresas CASCADE; "
            "ALTER TABLE tov.tabdesp DROP COLUMN fc_icms");
    // Without this the first message looked at below could come from the earlier run.
    rt::ui::clearRecordedMessages();
    r = upgradeSchema();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.version, 3);
    // The stored version agrees with the report, so the next start would begin at the failed step
    // again. The column is still missing because nothing after the failure went in.
    EXPECT_EQ(one("SELECT versao_bd FROM tov.cfg"), "3");
    EXPECT_EQ(one("SELECT count(*) FROM information_schema.columns WHERE table_schema='tov' "
                  "AND table_name='tabdesp' AND column_name='fc_icms'"),
              "0");
    ASSERT_FALSE(rt::ui::recordedMessages().empty());
    EXPECT_EQ(rt::ui::recordedMessages()[0].caption, "Erro SQL (90)");
    EXPECT_EQ(one("SELECT 1"), "1");   // no transaction left open and aborted
}

// Instalments left without their payment form are removed and logged, and
// the foreign key added then keeps new ones out.
TEST_F(Upgrade, OrphanInstalmentsAreRemovedAndLoggedOnceTheKeyIsAdded) {
    LUMO_REQUIRE_DB();
    lumo::test::Database db;
    // The constraint has to go first, or rows 502 and 503, which name payment form 7 where only
    // form 1 exists, would be refused. With seqatual at 34 the blocks from 35 on count as new, and
    // the null dataatual1 makes the script due whatever its file time.
    db.exec("ALTER TABLE dulvan.prazopag DROP CONSTRAINT prazopag_fk_formapag; "
            "INSERT INTO dulvan.formapag (id_formapag, codigo, descr) VALUES (1, 1, 'A vista'); "
            "INSERT INTO dulvan.prazopag (id_prazopag, id_formapag, numparc, prazo, porpag) VALUES "
            "(501, 1, 1, 0, 100), (502, 7, 1, 30, 50), (503, 7, 2, 60, 50); "
            "UPDATE dulvan.cfg SET seqatual = 34, dataatual1 = NULL");
    connectTo(db);
    UpgradeReport r = upgradeSchema();
    EXPECT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
    EXPECT_EQ(one("SELECT string_agg(id_prazopag::text, ',' ORDER BY 1) FROM dulvan.prazopag"), "501");
    EXPECT_EQ(one("SELECT string_agg(id, ',' ORDER BY id) FROM dulvan.log WHERE operacao = 'DEL' "
                  "AND tabela = 'prazopag' AND descricao LIKE '%forma de pagamento 7%'"),
              "502,503");
    EXPECT_EQ(one("SELECT count(*) FROM pg_constraint WHERE conname = 'prazopag_fk_formapag'"), "1");
    // QUERYSQL answers a refused statement with an empty text; the count below confirms that only
    // row 501 is there.
    EXPECT_EQ(QUERYSQL("INSERT INTO dulvan.prazopag (id_formapag, numparc) VALUES (7, 3)"), "");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.prazopag"), "1");
}

TEST_F(Upgrade, AStationFindingTheLockTakenWaitsInAWindowThatMayCancel) {
    LUMO_REQUIRE_DB();
    lumo::test::Database db;
    connectTo(db);
    rt::ui::headless::Driver d;
    {
        // The lock is taken before the station starts; the other way round, the station could
        // finish without ever waiting.
        HeldLock other;
        UpgradeReport r;
        bool done = false;
        startStation(d, r, done);
        ASSERT_TRUE(d.hasWindow(waitCaption));
        auto w = d.window(waitCaption);
        EXPECT_EQ(w.shows("#1"), "Aguarde: outra estação está atualizando o banco de dados...");
        w.tick();   // polls: still taken
        EXPECT_FALSE(done);
        // Joins the holder's thread, so the lock is free for certain when the next tick polls.
        other.release();
        w.tick();
        // Lets the procedure run to its end before done and r are read and go out of scope.
        d.idle();
        EXPECT_TRUE(done);
        EXPECT_FALSE(w.open());
        EXPECT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
        EXPECT_EQ(r.version, 5);
    }
    // Cancelling ends the start as a failed connection does.
    HeldLock other;
    std::string failed;
    d.start([&] {
        // The exception is caught inside the procedure and its text handed to the test body
        // through the captured string.
        try {
            CONFIGDIRET();
        } catch (const startup::ConnectionFailed& e) {
            failed = e.what();
        }
    });
    ASSERT_TRUE(d.hasWindow(waitCaption));
    // The other session keeps the lock throughout this part, so only the button can have ended the
    // wait.
    d.window(waitCaption).press("Cancelar");
    d.idle();
    EXPECT_EQ(failed, "Atualização do banco cancelada enquanto outra estação o atualizava.");
    EXPECT_FALSE(startup::lastState().connected);
    EXPECT_FALSE(d.hasWindow(waitCaption));
}

TEST_F(Upgrade, AFailedBlockWaitingForItsUserHoldsUpNoOtherStation) {
    LUMO_REQUIRE_DB();
    const char* shipped = std::getenv("LUMO_SQL_DIR");
    if (!shipped) GTEST_SKIP() << "LUMO_SQL_DIR not set (run ./test)";
    lumo::test::Database db;
    // The shipped scripts, the last one with a new block that fails.
    const fs::path folder = root_ / "sql";
    fs::copy(shipped, folder);
    // The copy keeps the shipped scripts untouched. Number 9999 lies above the stored block
    // number, so the block counts as new, and appending gives the file a current time, so the
    // script is due. The table tov.falta doesn't exist, which makes the block fail.
    std::ofstream(folder / "funcoes.sql", std::ios::app) << "\r\n--SEQ 9999\r\nINSERT INTO tov.falta VALUES (1);\r\n--RUN--\r\n";
    // Copied before setenv below, which may invalidate the pointer that getenv returned.
    const std::string oldFolder = shipped;
    setenv("LUMO_SQL_DIR", folder.c_str(), 1);
    connectTo(db);
    rt::ui::headless::Driver d;
    UpgradeReport r;
    bool done = false;
    startStation(d, r, done);
    ASSERT_TRUE(d.hasWindow("Executando Comando SQL..."));
    // While the failed block waits for its user, another station can upgrade...
    EXPECT_EQ(one("SELECT pg_try_advisory_lock(1280658767, 1)::int"), "1");
    // ...and this one waits for it once its user has read the error.
    d.window("Executando Comando SQL...").close();
    ASSERT_TRUE(d.hasWindow(waitCaption));
    EXPECT_FALSE(done);
    // PostgreSQL answers true only if this session held the lock, so the 1 also confirms that it
    // had been kept up to here.
    EXPECT_EQ(one("SELECT pg_advisory_unlock(1280658767, 1)::int"), "1");
    d.window(waitCaption).tick();
    d.idle();
    EXPECT_TRUE(done);
    // A failed block and a cancelled wait are separate outcomes: this station failed, but its wait
    // ended normally.
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.cancelled);
    setenv("LUMO_SQL_DIR", oldFolder.c_str(), 1);
}

}  // namespace
