// The one-time conversion of the local editions and contracts into the
// database, against a real server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "data/connection.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/local.h"
#include "runtime/db/table.h"
#include "shell/converte.h"
#include "shell/shell.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace {

// The editions and contracts tables as the conversion writes them; made here
// when the schema scripts do not have them yet.
const char* lumoTables = R"(
CREATE SCHEMA IF NOT EXISTS lumo;
CREATE TABLE IF NOT EXISTS lumo.lista (id_lista serial PRIMARY KEY, descricao varchar(80), data1 date,
  data2 date, ativa smallint);
CREATE SEQUENCE IF NOT EXISTS lumo.contrato_id_contrato_seq;
CREATE TABLE IF NOT EXISTS lumo.contrato (id integer PRIMARY KEY DEFAULT nextval('lumo.contrato_id_contrato_seq'),
  numero integer, data date, id_lista integer, id_cliente integer, contato varchar(40), id_vendedor integer,
  taxa_comissao numeric(5,2), id_publicidade integer, foto_publicidade smallint, valor_contrato numeric(13,2),
  valor_rec_antecipado numeric(13,2), condicao_pagto integer, id_cobranca integer, data_faturamento date, obs text);
)";

// Runs shell::converte against a real database and checks the rows, the sequences and the release
// number kept in lumocfg, which is 2 after a complete run. addEdition and addContract fill the
// local tables beforehand, in a folder that SetUp makes anew for each test. The database is
// created once for the suite and only emptied between tests, so whatever a test adds to its
// structure it must also remove.
class Conversion : public ::testing::Test {
protected:
    static inline lumo::test::Database* db = nullptr;

    static void SetUpTestSuite() {
        if (!lumo::test::Server::available()) return;
        db = new lumo::test::Database;
        db->exec(lumoTables);
        rt::db::setConnectionString(db->connectionString());
        glo::versao_postgresql = 15;
    }
    static void TearDownTestSuite() {
        // The program's connection is closed before the database object goes, since PostgreSQL
        // does not normally drop a database that still has sessions.
        rt::db::disconnect();
        delete db;
        db = nullptr;
    }

    void SetUp() override {
        LUMO_REQUIRE_DB();
        // A fresh installation folder: <tmp>/bin is the working folder.
        root = fs::temp_directory_path() / ("conv-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "bin");
        fs::create_directories(root / "dados");
        before = fs::current_path();
        fs::current_path(root / "bin");
        // TRUNCATE alone leaves the sequences where they were. setval with false makes the next
        // value 1, so the ids checked later do not depend on the order of the tests.
        db->exec("TRUNCATE lumo.lista, lumo.contrato;"
                 "SELECT setval('lumo.lista_id_lista_seq', 1, false);"
                 "SELECT setval('lumo.contrato_id_contrato_seq', 1, false);");
    }
    void TearDown() override {
        // With no database SetUp stopped before saving the working folder, so there is nothing to
        // restore or delete.
        if (!db) return;
        fs::current_path(before);
        fs::remove_all(root);
    }

    static void addEdition(rt::Long id, std::string_view descricao, rt::Long data1 = 0) {
        lumolist_tps.open();
        // The record is a global shared by all calls; clearing it keeps values of the previous
        // edition out of this one.
        lumolist_tps.clear();
        lumolist_tps.rec.id = id;
        lumolist_tps.rec.descricao = descricao;
        lumolist_tps.rec.data1 = data1;
        lumolist_tps.rec.ativa = 1;
        ASSERT_EQ(lumolist_tps.add(), 0);
        lumolist_tps.close();
    }
    // The values not passed in are the same for every contract, so a test can check them by id
    // without repeating them.
    static void addContract(rt::Long id, rt::Long numero, std::string_view contato, std::string_view obs) {
        lumocont_tps.open();
        lumocont_tps.clear();
        auto& r = lumocont_tps.rec;
        r.id = id;
        r.numero = numero;
        r.data = rt::date(8, 3, 2017);
        r.id_lista = 2;
        r.id_cliente = 40;
        r.contato = contato;
        // Set from text to keep the decimals exact; 12.5 later reads back as 12.50 from the
        // numeric(5,2) column.
        r.taxa_comissao.setFromText("12.5");
        r.foto_publicidade = 1;
        r.valor_contrato.setFromText("1500.75");
        r.obs = obs;
        ASSERT_EQ(lumocont_tps.add(), 0);
        lumocont_tps.close();
    }
    static rt::Long release() {
        lumocfg.open();
        lumocfg.set();
        // Reads the first record. -1 means there is none, which differs from a record whose
        // release is still 0.
        rt::Long r = lumocfg.next() == 0 ? lumocfg.rec.release : -1;
        lumocfg.close();
        return r;
    }
    // The result arrives as text, which is why counts are compared with strings such as "2".
    static std::string query(const std::string& sql) { return QUERYSQL(sql); }

    fs::path root, before;
};

TEST_F(Conversion, NewInstallationCreatesEmptyFilesAndMovesNothing) {
    EXPECT_NO_THROW(shell::converte());
    // The local files are created even though there was nothing to move.
    EXPECT_TRUE(fs::exists(root / "dados" / "lumolist.tps"));
    EXPECT_TRUE(fs::exists(root / "dados" / "lumocont.tps"));
    EXPECT_EQ(release(), 2);
    EXPECT_EQ(query("SELECT count(*) FROM lumo.lista"), "0");
    EXPECT_EQ(query("SELECT count(*) FROM lumo.contrato"), "0");
    // Done once: a second start does nothing at all.
    EXPECT_NO_THROW(shell::converte());
    EXPECT_EQ(release(), 2);
}

TEST_F(Conversion, MovesEditionsAndContractsWithTheirValues) {
    // The apostrophe, the accent and, in the next edition, the single backslash must pass through
    // the SQL unchanged.
    addEdition(1, "Lista d'Água 2017", rt::date(8, 3, 2017));
    addEdition(2, "Lista \\ Norte");
    addContract(7, 1001, "", "");
    addContract(9, 1002, "João", "Pagar em 'março'");
    shell::converte();
    EXPECT_EQ(release(), 2);
    EXPECT_EQ(query("SELECT descricao FROM lumo.lista WHERE id_lista=1"), "Lista d'Água 2017");
    EXPECT_EQ(query("SELECT descricao FROM lumo.lista WHERE id_lista=2"), "Lista \\ Norte");
    // rt::date takes month, day, year: date(8, 3, 2017) has day 3 and month 8, so DD/MM/YYYY gives
    // 03/08/2017. The second edition has date 0, which must become NULL.
    EXPECT_EQ(query("SELECT to_char(data1,'DD/MM/YYYY') FROM lumo.lista WHERE id_lista=1"), "03/08/2017");
    EXPECT_EQ(query("SELECT count(*) FROM lumo.lista WHERE id_lista=2 AND data1 IS NULL"), "1");
    // Empty contact and remarks become NULL; numbers and the photo flag arrive whole.
    EXPECT_EQ(query("SELECT count(*) FROM lumo.contrato WHERE id=7 AND contato IS NULL AND obs IS NULL"), "1");
    // In SQL, joining with NULL gives NULL, so a single lost field would spoil the whole result.
    EXPECT_EQ(query("SELECT contato || '|' || obs || '|' || taxa_comissao || '|' || valor_contrato || '|' || "
                    "foto_publicidade || '|' || id_lista FROM lumo.contrato WHERE id=9"),
              "João|Pagar em 'março'|12.50|1500.75|1|2");
    // New rows continue after the highest moved id.
    EXPECT_EQ(query("SELECT nextval('lumo.lista_id_lista_seq')"), "3");
    // The moved ids are 7 and 9, so the next is 10. It follows the highest id, not the number of
    // rows.
    EXPECT_EQ(query("SELECT nextval('lumo.contrato_id_contrato_seq')"), "10");
}

TEST_F(Conversion, EditionsAlreadyInTheDatabaseAreNotMovedAgain) {
    // One row already in the table is enough for the whole edition step to be passed over. The
    // local edition is not added, but the contracts still move.
    db->exec("INSERT INTO lumo.lista (id_lista, descricao) VALUES (50, 'Já convertida')");
    addEdition(1, "Local");
    addContract(3, 1, "Ana", "");
    shell::converte();
    EXPECT_EQ(release(), 2);
    EXPECT_EQ(query("SELECT count(*) FROM lumo.lista"), "1");
    EXPECT_EQ(query("SELECT count(*) FROM lumo.contrato"), "1");
}

TEST_F(Conversion, FailurePartWayMovesNothingOfThatStepAndTheNextStartFinishes) {
    addEdition(1, "Lista 1");
    addEdition(2, "Lista 2");
    addContract(1, 100, "Ana", "");
    addContract(2, 666, "Bia", "");   // refused by the database the first time
    addContract(3, 300, "Caio", "");
    // Refuses only the second of the three contracts, so the first has already been written when
    // the step fails and must be rolled back.
    db->exec("ALTER TABLE lumo.contrato ADD CONSTRAINT t_recusa CHECK (numero <> 666)");
    try {
        shell::converte();
        ADD_FAILURE() << "the refused contract did not stop the conversion";
    } catch (const shell::Fatal& e) {
        // The message has to name both the table and the id of the refused row.
        EXPECT_NE(std::string(e.what()).find("/lumo.contrato /Id: 2"), std::string::npos) << e.what();
    }
    db->exec("ALTER TABLE lumo.contrato DROP CONSTRAINT t_recusa");
    // The editions were committed; of the contracts nothing, and no release was written.
    EXPECT_EQ(query("SELECT count(*) FROM lumo.lista"), "2");
    EXPECT_EQ(query("SELECT count(*) FROM lumo.contrato"), "0");
    // The release stays 0 because the conversion did not finish, and this is what lets the next
    // start try again.
    EXPECT_EQ(release(), 0);

    shell::converte();
    EXPECT_EQ(release(), 2);
    // Still two: the editions committed by the first run are not inserted a second time.
    EXPECT_EQ(query("SELECT count(*) FROM lumo.lista"), "2");
    EXPECT_EQ(query("SELECT string_agg(numero::text, ',' ORDER BY id) FROM lumo.contrato"), "100,666,300");
}

// The counter goes from 999 back to 1 and skips 0. The values fit ((n - 1) mod 999) + 1: for 1998,
// 1997 mod 999 is 998, giving 999; for 1999 the remainder is 0, giving 1.
TEST(ConversionProgress, CountsOneTo999AndStartsAgain) {
    EXPECT_EQ(shell::conversionProgress(1), 1);
    EXPECT_EQ(shell::conversionProgress(999), 999);
    EXPECT_EQ(shell::conversionProgress(1000), 1);
    EXPECT_EQ(shell::conversionProgress(1998), 999);
    EXPECT_EQ(shell::conversionProgress(1999), 1);
}

}  // namespace
