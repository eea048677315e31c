// ODBC tables against a real PostgreSQL database: opening, reading by key
// and in key order, writing, error codes, holds, watched rows, send-SQL.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <thread>

#include <unistd.h>

#include "runtime/db/odbc.h"
#include "runtime/db/pager.h"
#include "runtime/db/table.h"
#include "tests/support/testdb.h"

using namespace rt::db;

namespace {

// The main test record. ID is filled by the column's serial, so it is readOnly here, and VERSAO is
// noUpdateMatch, which leaves it out of the comparison a watched write makes. Field order matches
// the column order of tdb.pessoa: StreamedReadSurvivesWritesOnTheSameConnection fetches "SELECT *"
// into it by position, so a new field must go in at the same place as its column.
struct Pessoa {
    rt::Long id = 0;
    rt::String<40> nome;
    rt::Long grupo = 0;
    rt::Long codigo = 0;
    rt::Dec<10, 2> valor;
    rt::Date nascimento;
    rt::Real peso = 0;
    rt::Long versao = 0;
    static const TableDecl& decl() {
        // Built once, on the first call, and shared by later ones; C++ guards the initialization
        // of a local static, so threads may meet here.
        static const TableDecl d = declare<Pessoa>("pessoa", "PES", rt::db::Driver::ODBC)
                                       .physical("tdb.pessoa")
                                       .field("ID", &Pessoa::id, readOnly)
                                       .field("NOME", &Pessoa::nome)
                                       .field("GRUPO", &Pessoa::grupo)
                                       .field("CODIGO", &Pessoa::codigo)
                                       .field("VALOR", &Pessoa::valor)
                                       .field("NASCIMENTO", &Pessoa::nascimento)
                                       .field("PESO", &Pessoa::peso)
                                       .field("VERSAO", &Pessoa::versao, noUpdateMatch)
                                       .key("PK_PESSOA", Primary, {"ID"})
                                       .key("KEYNOME", Duplicates, {"NOME"})
                                       .key("KEYGRUPO", Duplicates, {"GRUPO", "NOME"})
                                       .key("KEYCODIGO", Unique, {"CODIGO"})
                                       .done();
        return d;
    }
};

// The pass-through shape: text columns received by position.
struct Linha {
    // CString<n> keeps n - 1 characters, so C1 takes 200 and the other two 79 each; longer results
    // are cut. Put the column whose full text matters first in the select list.
    rt::CString<201> c1;
    rt::CString<80> c2;
    rt::CString<80> c3;
    static const TableDecl& decl() {
        // open() checks the declared columns against the catalog, so even a pass-through
        // declaration needs a real table. pg_namespace exists in every PostgreSQL database, and
        // its nspname column can stand behind all three fields because sendSQL fills them by
        // position.
        static const TableDecl d = declare<Linha>("sql", "SQL", rt::db::Driver::ODBC)
                                       .physical("pg_catalog.pg_namespace")
                                       .column("C1", &Linha::c1, "nspname")
                                       .column("C2", &Linha::c2, "nspname")
                                       .column("C3", &Linha::c3, "nspname")
                                       .done();
        return d;
    }
};

// Points at the real tdb.pessoa but declares a column that table lacks, so opening gets past the
// table lookup and fails on the column check.
struct Missing {
    rt::Long id = 0;
    rt::String<10> nada;
    static const TableDecl& decl() {
        static const TableDecl d = declare<Missing>("missing", "MIS", rt::db::Driver::ODBC)
                                       .physical("tdb.pessoa")
                                       .field("ID", &Missing::id)
                                       .field("NADA", &Missing::nada)
                                       .done();
        return d;
    }
};

// An ODBC table the program creates when it is missing.
struct Novo {
    // CString<21> leaves room for 20 characters. KEYNOME is Unique, and as the table is created
    // from this declaration, that key alone is what makes a second row with the same name fail.
    rt::Long id = 0;
    rt::CString<21> nome;
    rt::Time hora;
    static const TableDecl& decl() {
        static const TableDecl d = declare<Novo>("novo", "NOVO", rt::db::Driver::ODBC)
                                       .physical("tdb.novo")
                                       .create()
                                       .field("ID", &Novo::id, readOnly)
                                       .field("NOME", &Novo::nome)
                                       .field("HORA", &Novo::hora)
                                       .key("PK_NOVO", Primary, {"ID"})
                                       .key("KEYNOME", Unique, {"NOME"})
                                       .done();
        return d;
    }
};

// Key options on a database table: a key that ignores case, and one that
// also leaves out rows whose key fields are all blank.
struct Rotulo {
    // KEYNOME is Unique here and ignores case, while the database index on (nome, codigo) tells
    // case apart. Rows such as 'beta', 'Beta' and 'BETA' with the same codigo can therefore all
    // exist and tie in this key, and reading has to cope with that.
    rt::Long id = 0;
    rt::String<20> nome;
    rt::Long codigo = 0;
    rt::String<5> sigla;
    static const TableDecl& decl() {
        static const TableDecl d = declare<Rotulo>("rotulo", "ROT", rt::db::Driver::ODBC)
                                       .physical("tdb.rotulo")
                                       .field("ID", &Rotulo::id, readOnly)
                                       .field("NOME", &Rotulo::nome)
                                       .field("CODIGO", &Rotulo::codigo)
                                       .field("SIGLA", &Rotulo::sigla)
                                       .key("PK_ROTULO", Primary, {"ID"})
                                       .key("KEYNOME", Unique, {"NOME", "CODIGO"}, ignoreCase)
                                       .key("KEYSIGLA", Duplicates, {"SIGLA", "CODIGO"}, leaveOutBlank | ignoreCase)
                                       .done();
        return d;
    }
};

// Fields wider than their columns: the database decides what fits.
struct Estreito {
    // SIGLA and NOTA hold 8 characters against columns of 3, and PRECO has three places against
    // two. MARCA is readOnly and receives a timestamp as text, so its value can come from the
    // database alone.
    rt::Long id = 0;
    rt::String<8> sigla;
    rt::String<8> nota;
    rt::Dec<10, 3> preco;
    rt::String<12> texto;
    rt::String<30> marca;
    static const TableDecl& decl() {
        static const TableDecl d = declare<Estreito>("estreito", "EST", rt::db::Driver::ODBC)
                                       .physical("tdb.estreito")
                                       .field("ID", &Estreito::id, readOnly)
                                       .field("SIGLA", &Estreito::sigla)
                                       .field("NOTA", &Estreito::nota)
                                       .field("PRECO", &Estreito::preco)
                                       .field("TEXTO", &Estreito::texto)
                                       .field("MARCA", &Estreito::marca, readOnly)
                                       .key("PK_ESTREITO", Primary, {"ID"})
                                       .done();
        return d;
    }
};

// A small table whose definition the tests change.
struct Coisa {
    // ID is writable, unlike in the other keyed records, because tdb.coisa has a plain integer key
    // and no serial.
    rt::Long id = 0;
    rt::String<20> nome;
    static const TableDecl& decl() {
        static const TableDecl d = declare<Coisa>("coisa", "COI", rt::db::Driver::ODBC)
                                       .physical("tdb.coisa")
                                       .field("ID", &Coisa::id)
                                       .field("NOME", &Coisa::nome)
                                       .key("PK_COISA", Primary, {"ID"})
                                       .done();
        return d;
    }
};

// Shared by the whole suite and owned by the fixture; null when no server is available. Its exec()
// runs in a session apart from the runtime's connection, so the tests also use it to play another
// station.
lumo::test::Database* db = nullptr;

// The database and its tables live as long as the suite, but just tdb.pessoa is emptied before
// each test. A test that uses another table has to create, truncate or drop it itself.
class OdbcTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Leaves db null, so LUMO_REQUIRE_DB in SetUp has to come before the first use of db.
        if (!lumo::test::Server::available()) return;
        db = new lumo::test::Database();
        db->exec("CREATE SCHEMA tdb");
        db->exec("CREATE TABLE tdb.pessoa (id serial PRIMARY KEY, nome varchar(40), grupo integer NOT NULL DEFAULT 0, "
                 "codigo integer, valor numeric(10,2), nascimento date, peso double precision, versao integer "
                 "DEFAULT 0)");
        // This index is what raises the duplicate errors the tests expect on CODIGO. Rows with a
        // NULL codigo do not collide in it.
        db->exec("CREATE UNIQUE INDEX ON tdb.pessoa (codigo)");
        db->exec("CREATE INDEX ON tdb.pessoa (nome, id)");
        // The database's unique key is case-sensitive; the program's order is not.
        db->exec("CREATE TABLE tdb.rotulo (id serial PRIMARY KEY, nome char(20), codigo integer, sigla char(5))");
        db->exec("CREATE UNIQUE INDEX ON tdb.rotulo (nome, codigo)");
        // Has the same shape as the order of KEYNOME: case folded, then codigo, then id to settle
        // ties. If the order the runtime asks for and these expressions drift apart, the planner
        // has to sort and the plan checks fail.
        db->exec("CREATE INDEX rotulo_nome ON tdb.rotulo (lower(nome), codigo, id)");
        // PostgreSQL uses a partial index when the query's own condition implies the index's, so
        // the filter for leaveOutBlank has to agree with this one. A row with NULL sigla and
        // codigo 2 stays in: codigo = 0 is false, which makes the AND false and the NOT true.
        db->exec("CREATE INDEX rotulo_sigla ON tdb.rotulo (lower(sigla), codigo, id) "
                 "WHERE NOT (sigla = '' AND codigo = 0)");
        // Connecting happens when a table is opened, so the string and the options have to be set
        // before the first open().
        setConnectionString(db->connectionString());
        setConnectionOptions("UseServerSidePrepare=0;Protocol=7.4-1;");
    }
    static void TearDownTestSuite() {
        // Closes the runtime's connection while the database behind it still exists.
        disconnect();
        delete db;
        db = nullptr;
    }
    void SetUp() override {
        LUMO_REQUIRE_DB();
        // Restarting the serial makes the first seeded row id 1, and the tests count on those
        // numbers. TRUNCATE needs an exclusive lock, so a transaction left open on tdb.pessoa by
        // an earlier test would make this wait.
        db->exec("TRUNCATE tdb.pessoa RESTART IDENTITY");
    }
    // Rows the test expects, inserted on the side.
    void seed(const std::string& values) { db->exec("INSERT INTO tdb.pessoa (nome, grupo, codigo) VALUES " + values); }
};

TEST_F(OdbcTable, OpenCountsUsersAndClosesAtZero) {
    TableOf<Pessoa> p;
    ASSERT_EQ(p.open(), 0) << fileerror();
    // A second open of an open table adds a user, so it takes two closes to shut it.
    ASSERT_EQ(p.open(), 0);
    EXPECT_EQ(p.useCount(), 2);
    p.close();
    EXPECT_TRUE(p.isOpen());
    p.close();
    EXPECT_FALSE(p.isOpen());
    EXPECT_EQ(p.next(), FileNotOpen);
}

TEST_F(OdbcTable, OpeningReportsMissingTablesAndColumns) {
    TableOf<Pessoa> p;
    p.setName("tdb.nao_existe");
    EXPECT_EQ(p.open(), FileNotFoundErr);
    EXPECT_NE(fileerror().find("tdb.nao_existe"), std::string::npos);
    // The whole text is looked up as one name, so no table matches and the DROP does not run: the
    // Missing declaration below still finds tdb.pessoa.
    p.setName("tdb.pessoa; DROP TABLE tdb.pessoa");
    EXPECT_EQ(p.open(), FileNotFoundErr);
    p.setName("");
    EXPECT_EQ(p.open(), 0);

    TableOf<Missing> m;
    // The table is there but the column is not, which has its own code, apart from that of a
    // missing table. The message carries the column's name in lower case although the field is
    // declared as "NADA".
    EXPECT_EQ(m.open(), InvalidFileErr);
    EXPECT_NE(fileerror().find("nada"), std::string::npos);
}

// A table's columns are read from the catalog once per connection, and read
// again after this connection changes a definition, after a failed
// statement, and after a transaction that created a table is rolled back.
TEST_F(OdbcTable, TableColumnsAreReadAgainAfterADefinitionChange) {
    db->exec("CREATE TABLE tdb.coisa (id integer PRIMARY KEY, nome varchar(20))");
    TableOf<Coisa> c;
    TableOf<Linha> q;
    ASSERT_EQ(q.open(), 0);
    // open() on an open table would just add a user, so the count has to reach zero before a new
    // open checks the columns again. After a failed open this closes a table that is not open,
    // which has to do no harm.
    auto reopen = [&] {
        c.close();
        return c.open();
    };
    ASSERT_EQ(c.open(), 0) << fileerror();
    // Sent through q, which shares this thread's connection with c, so the runtime sees the change
    // and must drop the columns it remembers for tdb.coisa.
    ASSERT_EQ(q.sendSQL("ALTER TABLE tdb.coisa RENAME COLUMN nome TO outro"), 0) << fileerror();
    EXPECT_EQ(reopen(), InvalidFileErr);
    ASSERT_EQ(q.sendSQL("ALTER TABLE tdb.coisa RENAME COLUMN outro TO nome"), 0);
    ASSERT_EQ(reopen(), 0) << fileerror();

    // Changed by another session: the first statement that meets it fails,
    // and the next opening reads the catalog again.
    db->exec("ALTER TABLE tdb.coisa RENAME COLUMN nome TO outro");
    // Succeeds although the column is gone: the other session's change is unknown here and the
    // remembered columns still match the declaration.
    ASSERT_EQ(reopen(), 0);
    c.rec.id = 1;
    // The server rejects the old column name. That failure is what discards the remembered
    // columns, so the next reopen reports the mismatch.
    EXPECT_NE(c.get("PK_COISA"), 0);
    EXPECT_EQ(reopen(), InvalidFileErr);
    db->exec("ALTER TABLE tdb.coisa RENAME COLUMN outro TO nome");
    ASSERT_EQ(reopen(), 0);
    c.close();

    ASSERT_EQ(q.sendSQL("BEGIN"), 0);
    ASSERT_EQ(q.sendSQL("CREATE TABLE tdb.passageira (id integer PRIMARY KEY, nome varchar(20))"), 0);
    c.setName("tdb.passageira");
    // Remembers the columns of a table that exists just inside this transaction. If the rollback
    // did not discard them, the open after it would succeed on a table that is gone.
    ASSERT_EQ(c.open(), 0) << fileerror();
    c.close();
    ASSERT_EQ(q.sendSQL("ROLLBACK"), 0);
    EXPECT_EQ(c.open(), FileNotFoundErr);
    c.setName("");
    db->exec("DROP TABLE tdb.coisa");
}

TEST_F(OdbcTable, CreatedWhenMissingWithItsKeys) {
    TableOf<Novo> n;
    ASSERT_EQ(n.open(), 0) << fileerror();
    // "Primeiro nome " is 14 characters, so 6 of "comprido" fit in the 20 the field holds.
    n.rec.nome = "Primeiro nome comprido demais";
    // Time counts hundredths of a second from midnight, starting at 1: 12.5 h * 3600 * 100 + 1 =
    // 4500001.
    n.rec.hora = 4500001;  // 12:30
    ASSERT_EQ(n.add(), 0) << fileerror();
    EXPECT_EQ(n.rec.id, 1);
    EXPECT_TRUE(n.rec.nome == "Primeiro nome compri");  // CSTRING(21): 20 characters
    EXPECT_EQ(n.rec.hora, 4500001);
    // The record still holds the same name, so KEYNOME refuses it; this shows that the key was
    // really created along with the table.
    EXPECT_EQ(n.add(), DupKeyErr);
    n.close();
    ASSERT_EQ(n.open(), 0);
    // The second open finds the table and must keep it as it is: the first row is still there, and
    // the refused one was not stored.
    EXPECT_EQ(n.records(), 1);
}

TEST_F(OdbcTable, AddReadsBackTheSerialAndTheStoredValues) {
    TableOf<Pessoa> p;
    ASSERT_EQ(p.open(), 0);
    p.clear();
    p.rec.nome = "São José d'Água";
    p.rec.codigo = 7;
    // The field has two places, so "12.5" reads back as "12.50".
    p.rec.valor.setFromText("12.5");
    p.rec.nascimento = rt::date(8, 3, 2017);
    // 0.1 has no exact binary form, yet the check further down is for equality: the value must
    // travel both ways with enough digits to give back the same double.
    p.rec.peso = 0.1;
    ASSERT_EQ(p.add(), 0) << fileerror();
    EXPECT_EQ(p.rec.id, 1);
    // The name differs now, but CODIGO is still 7, which its unique index refuses.
    p.rec.nome = "S";
    ASSERT_EQ(p.add(), DupKeyErr);
    EXPECT_EQ(fileerrorcode(), "23505");
    EXPECT_NE(fileerror().find("duplicate key"), std::string::npos);

    // Empties the record, so what is compared below comes from the database and not from the
    // values set before add().
    p.clear();
    p.rec.id = 1;
    ASSERT_EQ(p.get("PK_PESSOA"), 0);
    EXPECT_TRUE(p.rec.nome == "São José d'Água");
    EXPECT_EQ(p.rec.valor.str(), "12.50");
    EXPECT_EQ(p.rec.nascimento, rt::date(8, 3, 2017));
    EXPECT_EQ(p.rec.peso, 0.1);
    // Stored as UTF-8: 15 characters, 18 bytes.
    TableOf<Linha> q;
    ASSERT_EQ(q.open(), 0);
    // The three accented letters (ã, é, Á) take two bytes each, hence 15 + 3 = 18.
    ASSERT_EQ(q.sendSQL("SELECT char_length(nome), octet_length(nome) FROM tdb.pessoa WHERE id=1"), 0);
    ASSERT_EQ(q.next(), 0);
    EXPECT_TRUE(q.rec.c1 == "15");
    EXPECT_TRUE(q.rec.c2 == "18");

    p.rec.id = 99;
    EXPECT_EQ(p.get("PK_PESSOA"), RecordNotFound);
    // An unknown key name gets the same code as an absent row, so a misspelled key looks to the
    // caller like a record that does not exist.
    EXPECT_EQ(p.get("NO_SUCH_KEY"), RecordNotFound);

    // A NUL would cut the text on the server: refused, naming the field.
    p.clear();
    // The length is given because a plain literal would end at the NUL and never put it into the
    // field.
    p.rec.nome = std::string("ab\0cd", 5);
    p.rec.codigo = 8;
    EXPECT_EQ(p.add(), FileSystemErr);
    EXPECT_NE(fileerror().find("PES:NOME"), std::string::npos) << fileerror();
    EXPECT_EQ(p.records(), 1);
}

// Values written into their columns (insert and change alike) take the
// column's type: char and varchar refuse what does not fit but trailing
// blanks, numeric rounds to its places; the record then holds the row as
// stored (a column of a type read apart from the others included).
TEST_F(OdbcTable, WrittenValuesTakeTheirColumnsTypes) {
    db->exec("CREATE TABLE IF NOT EXISTS tdb.estreito (id serial PRIMARY KEY, sigla char(3), nota varchar(3), "
             "preco numeric(6,2), texto varchar(12), marca timestamp DEFAULT '2020-01-02 03:04:05')");
    db->exec("TRUNCATE tdb.estreito RESTART IDENTITY");
    TableOf<Estreito> t;
    ASSERT_EQ(t.open(), 0) << fileerror();
    // Each case runs as an insert and as a change. With fits false the write must fail, and stored
    // is not looked at.
    struct Case {
        const char *sigla, *nota, *preco;
        bool fits;
        const char* stored;   // sigla (its bytes)|nota|preco as the database keeps them
    } cases[] = {
        {"AB", "xy", "1.005", true, "AB (3)|xy|1.01"},
        {"ABC   ", "xyz   ", "-2.344", true, "ABC (3)|xyz|-2.34"},
        {"ABCD", "x", "0", false, nullptr},
        {"A", "wxyz", "0", false, nullptr},
    };
    // The written row comes back as one text, or a column per value.
    for (bool rowText : {true, false})
    for (const auto& c : cases) {
        for (bool change : {false, true}) {
            SCOPED_TRACE(std::string(c.sigla) + "/" + c.nota + (change ? " (change)" : " (insert)") +
                         (rowText ? "" : " (columns)"));
            // A static setting that outlives this test, which is why true is put back after the
            // loops.
            odbc::Connection::allowRowText(rowText);
            t.clear();
            if (change) {
                // A blank row to change. add() leaves it as the current row, which put() needs.
                ASSERT_EQ(t.add(), 0) << fileerror();
            }
            t.rec.sigla = c.sigla;
            t.rec.nota = c.nota;
            t.rec.preco.setFromText(c.preco);
            // Quotes, commas, parentheses and backslashes are the characters PostgreSQL quotes or
            // doubles in the text form of a row, so this value shows whether they are undone
            // correctly when the row comes back as one text.
            t.rec.texto = "a\"b,(c)\\ d'";
            int rc = change ? t.put() : t.add();
            if (!c.fits) {
                EXPECT_NE(rc, 0);
                // The SQLSTATE for text too long for its column: the value was refused by the
                // server and not cut on the way there.
                EXPECT_EQ(fileerrorcode(), "22001");
                continue;
            }
            ASSERT_EQ(rc, 0) << fileerror();
            TableOf<Linha> q;
            ASSERT_EQ(q.open(), 0);
            // Reads the row by a second path, so a wrong value in the record cannot hide behind
            // itself. Turning char(3) into text drops its padding, so octet_length is what shows
            // it: "AB" gives "AB (3)".
            ASSERT_EQ(q.sendSQL("SELECT sigla || ' (' || octet_length(sigla) || ')|' || nota || '|' || preco FROM tdb.estreito WHERE id=" +
                                std::to_string(t.rec.id)),
                      0);
            ASSERT_EQ(q.next(), 0);
            EXPECT_EQ(std::string(q.rec.c1.clipped()), c.stored);
            std::string stored(c.stored);
            // Takes what follows the last bar and adds a zero, since the field prints three
            // places: "AB (3)|xy|1.01" gives "1.010". The record held 1.005 before the write, so
            // this shows it was refreshed.
            EXPECT_EQ(std::string(t.rec.preco.str()), stored.substr(stored.rfind('|') + 1) + "0");   // three places
            EXPECT_EQ(std::string(t.rec.texto.clipped()), "a\"b,(c)\\ d'");
            // The program never sets this field; the column's default can arrive only by reading
            // the written row back.
            EXPECT_EQ(std::string(t.rec.marca.clipped()), "2020-01-02 03:04:05");
        }
    }
    odbc::Connection::allowRowText(true);
}

TEST_F(OdbcTable, PutAndRemoveTheRowAsRead) {
    seed("('Ana',1,1),('Bia',1,2)");
    TableOf<Pessoa> p;
    ASSERT_EQ(p.open(), 0);
    // put() changes the row last read, so filling the record by hand is not enough.
    EXPECT_EQ(p.put(), RecordNotAvailable);  // nothing read yet
    p.rec.id = 2;
    ASSERT_EQ(p.get(""), 0);
    p.rec.nome = "Beatriz";
    ASSERT_EQ(p.put(), 0);
    // The refused change must leave the stored row alone; the get that follows finds the earlier
    // "Beatriz" in place.
    p.rec.codigo = 1;  // taken by Ana
    EXPECT_EQ(p.put(), DupKeyErr);
    p.rec.id = 2;
    ASSERT_EQ(p.get(""), 0);
    EXPECT_TRUE(p.rec.nome == "Beatriz");
    ASSERT_EQ(p.remove(), 0);
    // The record keeps id 2 after remove(), so this looks for the deleted row.
    EXPECT_EQ(p.get(""), RecordNotFound);
    EXPECT_EQ(p.records(), 1);
}

TEST_F(OdbcTable, NullsStayNullUnlessTheFieldChanges) {
    seed("(NULL,1,1)");
    TableOf<Pessoa> p;
    ASSERT_EQ(p.open(), 0);
    p.rec.id = 1;
    ASSERT_EQ(p.get(""), 0);
    // A field is found by its label with or without the table's prefix.
    int nome = p.fieldIndex("NOME"), valor = p.fieldIndex("PES:VALOR");
    EXPECT_TRUE(p.isNull(nome));
    EXPECT_TRUE(p.isNull(valor));
    // The one field that changes. NOME is blank in the record because it was read as NULL, and
    // put() has to tell that from a blank the program stored, or the NULL would turn into empty
    // text.
    p.rec.valor.setFromText("3");
    ASSERT_EQ(p.put(), 0);
    EXPECT_TRUE(p.isNull(nome));
    EXPECT_FALSE(p.isNull(valor));
    TableOf<Linha> q;
    ASSERT_EQ(q.open(), 0);
    ASSERT_EQ(q.sendSQL("SELECT nome IS NULL, valor FROM tdb.pessoa"), 0);
    ASSERT_EQ(q.next(), 0);
    // The driver hands a true boolean over as "1".
    EXPECT_TRUE(q.rec.c1 == "1");
    EXPECT_TRUE(q.rec.c2 == "3.00");
}

// Every order of a key, both ways, with duplicates and NULLs, in small
// batches: the rows come exactly once each, in the database's own order.
TEST_F(OdbcTable, SetNextPreviousFollowTheKeyWithDuplicatesAndNulls) {
    std::string values;
    // Sixty rows repeat these ten entries. NULL stands for a NULL nome, and the accented name
    // brings the database's collation into play.
    const char* names[] = {"Ana", "Bia", NULL, "Ana", "Caio", NULL, "Bia", "Ana", "Davi", "Élio"};
    for (int i = 0; i < 60; ++i) {
        const char* n = names[i % 10];
        if (i) values += ",";
        values += "(";
        if (n) {
            values += '\'';
            values += n;
            values += '\'';
        } else {
            values += "NULL";
        }
        values += ',';
        values += std::to_string(i % 3);
        values += ',';
        // codigo is i + 1, the same number the serial gives the row, so ids can be worked out from
        // i.
        values += std::to_string(i + 1);
        values += ')';
    }
    seed(values);
    TableOf<Linha> q;
    ASSERT_EQ(q.open(), 0);
    // Lets the server sort, so its own placing of NULLs and accented names is the measure and no
    // order is written into the test.
    auto expected = [&](const std::string& order, const std::string& where = "") {
        std::vector<std::string> ids;
        q.sendSQL("SELECT id FROM tdb.pessoa " + where + " ORDER BY " + order);
        while (q.next() == 0) ids.push_back(std::string(q.rec.c1.clipped()));
        return ids;
    };
    TableOf<Pessoa> p;
    ASSERT_EQ(p.open(), 0);
    struct Case {
        const char* key;
        const char* order;
        const char* filter;
    } cases[] = {{"KEYNOME", "nome, id", ""},
                 {"KEYGRUPO", "grupo, nome, id", ""},
                 {"", "id", ""},
                 {"KEYNOME", "nome, id", "grupo <> 1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + std::string(" ") + c.filter);
        auto want = expected(c.order, *c.filter ? std::string("WHERE ") + c.filter : "");
        p.setFilter(c.filter);
        std::vector<std::string> got;
        p.set(c.key);
        while (p.next() == 0) got.push_back(std::to_string(p.rec.id));
        // Tells the normal end of the rows from a read that failed half way, which would also end
        // the loop.
        EXPECT_EQ(errorcode(), RecordNotAvailable);
        EXPECT_EQ(got, want);
        got.clear();
        // After set() with a key alone the position is outside the rows at either end: next()
        // starts with the first and previous() with the last.
        p.set(c.key);
        while (p.previous() == 0) got.push_back(std::to_string(p.rec.id));
        std::reverse(got.begin(), got.end());
        EXPECT_EQ(got, want);
        // Forward, then back over the same rows.
        p.set(c.key);
        // Lands on want[24]; ten back is want[14], and ten forward is want[24] again. The filtered
        // case has 40 rows (20 of 60 are in grupo 1), so 25 steps fit there too.
        for (int i = 0; i < 25; ++i) ASSERT_EQ(p.next(), 0);
        std::string at25 = std::to_string(p.rec.id);
        for (int i = 0; i < 10; ++i) ASSERT_EQ(p.previous(), 0);
        EXPECT_EQ(std::to_string(p.rec.id), want[14]);
        for (int i = 0; i < 10; ++i) ASSERT_EQ(p.next(), 0);
        EXPECT_EQ(std::to_string(p.rec.id), at25);
    }
    p.setFilter("");
    // From the record's key values: the first "Bia" on, and backwards from it.
    p.clear();
    p.rec.nome = "Bia";
    p.setFrom("KEYNOME");
    ASSERT_EQ(p.next(), 0);
    EXPECT_TRUE(p.rec.nome == "Bia");
    // "Bia" sits at entries 1 and 6 of the names, so its ids are 2, 7, 12 and so on up to 57.
    EXPECT_EQ(p.rec.id, 2);
    p.clear();
    p.rec.nome = "Bia";
    p.setFrom("KEYNOME");
    ASSERT_EQ(p.previous(), 0);
    EXPECT_TRUE(p.rec.nome == "Bia");
    // A start from key values takes in all the rows equal to them. Backwards it begins at the last
    // "Bia", i = 56 and so id 57, although the record's id was cleared.
    EXPECT_EQ(p.rec.id, 57);
    // Lowest and highest values as starting points.
    p.clear(1);
    p.setFrom("KEYNOME");
    ASSERT_EQ(p.previous(), 0);
    // NULLs sort last in PostgreSQL, so the end of the key is the NULL nome with the highest id: i
    // = 55, id 56. Starting at the highest value must not step over those rows.
    EXPECT_EQ(std::to_string(p.rec.id), expected("nome, id").back());
    EXPECT_EQ(p.next(), RecordNotAvailable);
    p.clear(-1);
    p.rec.grupo = 2;
    p.setFrom("KEYGRUPO");
    ASSERT_EQ(p.next(), 0);
    // With grupo 2 and the other fields at their lowest, the start falls before the first name of
    // that group: "Ana" at i = 17, id 18.
    EXPECT_EQ(std::to_string(p.rec.id), expected("nome, id", "WHERE grupo = 2").front());
    // An explicit order over columns, descending.
    p.setOrder("codigo DESC");
    p.set("");
    ASSERT_EQ(p.next(), 0);
    EXPECT_EQ(p.rec.codigo, 60);
    p.setOrder("");
}

TEST_F(OdbcTable, KeysIgnoreCaseAndLeaveOutBlankRowsThroughTheirIndexes) {
    db->exec("TRUNCATE tdb.rotulo RESTART IDENTITY");
    db->exec("INSERT INTO tdb.rotulo (nome, codigo, sigla) VALUES ('beta', 1, 'sp'), ('ALFA', 1, ''), "
             "('Beta', 1, 'RJ'), ('alfa', 2, NULL), ('Gama', 0, ''), ('BETA', 1, ''), ('delta', 0, 'Mg')");
    TableOf<Rotulo> t;
    ASSERT_EQ(t.open(), 0);
    // Ties once case is ignored (ids 1, 3 and 6) still come in a total order,
    // whether read by a scan or a page at a time from either end.
    auto scan = [&](std::string_view key, bool forward) {
        std::string seen;
        t.clear();
        t.set(key);
        while ((forward ? t.next() : t.previous()) == 0) seen += std::to_string(t.rec.id);
        return seen;
    };
    // Walks the key with pages of one row, so a page boundary falls inside each group of ties.
    // Continuing from the key values alone would skip or repeat rows there; the position has to
    // include the id.
    auto paged = [&](std::string_view key, bool forward) {
        Pager pager(t);
        pager.setKey(key);
        std::string seen;
        int rc = forward ? pager.first(1) : pager.last(1);
        while (rc == 0 && !pager.rows().empty()) {
            // Brings the page's row into t.rec, where the id is then read.
            pager.load(pager.rows()[0]);
            seen += std::to_string(t.rec.id);
            if (!(forward ? pager.moreAfter() : pager.moreBefore())) break;
            rc = forward ? pager.next(1) : pager.previous(1);
        }
        return seen;
    };
    struct Case {
        const char* key;
        const char* order;  // ids in key order (KEYSIGLA: all but 5, the one blank in both fields)
    } cases[] = {{"KEYNOME", "2413675"}, {"KEYSIGLA", "267314"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        std::string reversed(c.order);
        std::reverse(reversed.begin(), reversed.end());
        EXPECT_EQ(scan(c.key, true), c.order);
        EXPECT_EQ(scan(c.key, false), reversed);
        EXPECT_EQ(paged(c.key, true), c.order);
        EXPECT_EQ(paged(c.key, false), reversed);
    }
    // A lookup ignores case; blank key values are not in a leave-out-blank key.
    t.clear();
    // codigo is part of the key too; clear() left it at 0, which is what 'Gama' has.
    t.rec.nome = "GAMA";
    ASSERT_EQ(t.get("KEYNOME"), 0);
    EXPECT_EQ(t.rec.id, 5);
    t.clear();
    // Row 5 has exactly these values, blank and 0, but the key leaves it out.
    EXPECT_EQ(t.get("KEYSIGLA"), RecordNotFound);
    t.rec.sigla = "mg";
    ASSERT_EQ(t.get("KEYSIGLA"), 0);
    EXPECT_EQ(t.rec.id, 7);

    // Both ends of each order are read through the key's own index, never sorted.
    TableOf<Linha> q;
    ASSERT_EQ(q.open(), 0);
    // With seven rows the planner would prefer to read the whole table. The setting belongs to the
    // session, so it must be sent through the connection that runs the EXPLAIN, and reset
    // afterwards for the tests that share it.
    ASSERT_EQ(q.sendSQL("SET enable_seqscan = off"), 0);
    for (auto [key, index] : {std::pair{"KEYNOME", "rotulo_nome"}, std::pair{"KEYSIGLA", "rotulo_sigla"}})
        for (bool forward : {true, false}) {
            Pager pager(t);
            pager.setKey(key);
            ASSERT_EQ(forward ? pager.first(2) : pager.last(2), 0);
            // Explains the text the pager really sent, not a copy written here, so a change in how
            // it builds its order or filter shows up in the plan.
            ASSERT_EQ(q.sendSQL("EXPLAIN " + pager.lastStatement()), 0);
            std::string plan;
            while (q.next() == 0) plan += std::string(q.rec.c1.clipped()) + "\n";
            EXPECT_NE(plan.find(std::string("Index Scan") + (forward ? "" : " Backward") + " using " + index),
                      std::string::npos)
                << plan;
            EXPECT_EQ(plan.find("Sort"), std::string::npos) << plan;
        }
    q.sendSQL("RESET enable_seqscan");
}

TEST_F(OdbcTable, WatchedRowChangedByAnotherStationGives89) {
    seed("('Ana',1,1)");
    TableOf<Pessoa> p;
    ASSERT_EQ(p.open(), 0);
    p.rec.id = 1;
    // Has to come before the read: the values that read brings are what the write compares with
    // the stored row.
    p.watch();
    ASSERT_EQ(p.get(""), 0);
    // Kept so that the same row can be read again after the refused write.
    std::string pos = p.position();
    db->exec("UPDATE tdb.pessoa SET nome = 'Ana Maria' WHERE id = 1");
    p.rec.grupo = 5;
    EXPECT_EQ(p.put(), RecordChangedErr) << fileerror();
    EXPECT_EQ(error(), "Record Changed by Another Station");
    // Re-read with watching armed: the stored row, and the next write goes through.
    p.watch();
    ASSERT_EQ(p.reget(pos), 0);
    EXPECT_TRUE(p.rec.nome == "Ana Maria");
    p.rec.grupo = 5;
    ASSERT_EQ(p.put(), 0);
    // A column left out of the match does not count as a change.
    db->exec("UPDATE tdb.pessoa SET versao = versao + 1 WHERE id = 1");
    // The row was changed in VERSAO alone, the field declared noUpdateMatch, so the values
    // compared are still the ones read.
    p.rec.grupo = 6;
    EXPECT_EQ(p.put(), 0);
    // Without watch the write is by key alone.
    ASSERT_EQ(p.get(""), 0);
    db->exec("UPDATE tdb.pessoa SET nome = 'Outra' WHERE id = 1");
    p.rec.grupo = 7;
    EXPECT_EQ(p.put(), 0);
    // A watched delete of a changed row fails; of a deleted row, too.
    p.watch();
    ASSERT_EQ(p.get(""), 0);
    db->exec("UPDATE tdb.pessoa SET peso = 2 WHERE id = 1");
    // The refused delete leaves the row in place. Once the other session has deleted it, the same
    // call answers RecordNotFound, so a caller can tell a changed row from one that is gone.
    EXPECT_EQ(p.remove(), RecordChangedErr);
    db->exec("DELETE FROM tdb.pessoa WHERE id = 1");
    EXPECT_EQ(p.remove(), RecordNotFound);
}

TEST_F(OdbcTable, HoldWaitsOneSecondForAnotherStation) {
    seed("('Ana',1,1),('Bia',1,2)");
    // The first promise says the row is locked, the second lets the thread commit. They fix the
    // order, so the timing below measures the hold and not the start of the thread.
    std::promise<void> held, done;
    // A thread has its own connection, which makes it another station to the database. Both holds
    // on one connection would not block each other.
    std::thread other([&] {
        TableOf<Pessoa> o;
        ASSERT_EQ(o.open(), 0);
        // The row lock lasts until the transaction ends, so it needs one that stays open until
        // COMMIT.
        ASSERT_EQ(o.sendSQL("BEGIN;"), 0);
        o.rec.id = 1;
        ASSERT_EQ(o.hold(1), 0) << fileerror();
        held.set_value();
        done.get_future().wait();
        o.sendSQL("COMMIT;");
    });
    held.get_future().wait();
    TableOf<Pessoa> p;
    ASSERT_EQ(p.open(), 0);
    p.rec.id = 1;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(p.hold(1), IsHeldErr);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // A little under the second asked for, to allow for clock and timeout rounding; the upper
    // limit leaves room for a slow machine.
    EXPECT_GE(s, 0.9);
    EXPECT_LT(s, 3.0);
    p.rec.id = 2;
    // One row is locked, not the table, and the timeout just before must have left the connection
    // usable. The hold also reads the row into the record.
    EXPECT_EQ(p.hold(1), 0);
    EXPECT_TRUE(p.rec.nome == "Bia");
    p.rec.id = 3;
    EXPECT_EQ(p.hold(1), RecordNotFound);
    done.set_value();
    // Joining makes sure the COMMIT has been sent before row 1 is tried again.
    other.join();
    p.rec.id = 1;
    EXPECT_EQ(p.hold(1), 0);
}

TEST_F(OdbcTable, SendSqlFetchesRowsByPositionAndKeepsCallerTransactions) {
    TableOf<Linha> q;
    ASSERT_EQ(q.open(), 0);
    // Four columns for three fields: the extra one is ignored, and the NULL arrives as blank.
    ASSERT_EQ(q.sendSQL("select g, 'linha ' || g, NULL, 'extra' from generate_series(1, 5000) g"), 0);
    int n = 0;
    while (q.next() == 0) {
        ++n;
        if (n == 4321) {
            EXPECT_TRUE(q.rec.c1 == "4321");
            EXPECT_TRUE(q.rec.c2 == "linha 4321");
            EXPECT_TRUE(q.rec.c3 == "");
        }
    }
    EXPECT_EQ(n, 5000);
    EXPECT_EQ(errorcode(), RecordNotAvailable);

    // A statement that is not a query: nothing to fetch.
    ASSERT_EQ(q.sendSQL("UPDATE tdb.pessoa SET grupo = 0"), 0);
    EXPECT_EQ(q.next(), RecordNotAvailable);

    // A rejected statement: 90 with the server's own words and SQLSTATE.
    EXPECT_EQ(q.sendSQL("SELECT 1/0"), FileSystemErr);
    EXPECT_NE(fileerror().find("division by zero"), std::string::npos);
    // SQLSTATE for division by zero; the one below, 42601, is for a syntax error.
    EXPECT_EQ(fileerrorcode(), "22012");
    EXPECT_EQ(q.sendSQL("SELEC 1"), FileSystemErr);
    EXPECT_EQ(fileerrorcode(), "42601");

    // The caller's transaction: rows written inside it are read inside it,
    // and a rollback undoes them.
    TableOf<Pessoa> p;
    ASSERT_EQ(p.open(), 0);
    // p and q share this thread's connection, so a transaction begun through one covers the writes
    // of the other.
    ASSERT_EQ(q.sendSQL("BEGIN;"), 0);
    p.clear();
    p.rec.nome = "Dentro";
    p.rec.codigo = 1;
    ASSERT_EQ(p.add(), 0);
    ASSERT_EQ(q.sendSQL("SELECT count(*) FROM tdb.pessoa"), 0);
    ASSERT_EQ(q.next(), 0);
    EXPECT_TRUE(q.rec.c1 == "1");
    ASSERT_EQ(q.sendSQL("ROLLBACK;"), 0);
    ASSERT_EQ(q.sendSQL("SELECT count(*) FROM tdb.pessoa"), 0);
    ASSERT_EQ(q.next(), 0);
    EXPECT_TRUE(q.rec.c1 == "0");

    // A failure inside "BEGIN;" fails the transaction: its later statements
    // and its COMMIT fail too; then the connection is usable again, not
    // stuck in an aborted transaction, and nothing of it was stored.
    ASSERT_EQ(q.sendSQL("BEGIN;"), 0);
    // The record still holds codigo 1. The rollback removed that row, so the first add succeeds
    // and the second is the duplicate that aborts the transaction.
    ASSERT_EQ(p.add(), 0);
    EXPECT_EQ(p.add(), DupKeyErr);
    EXPECT_EQ(q.sendSQL("SELECT count(*) FROM tdb.pessoa"), FileSystemErr);
    // PostgreSQL itself answers COMMIT in an aborted transaction by rolling back, without an
    // error. The runtime has to report a failure, or the caller would believe the rows were
    // stored.
    EXPECT_EQ(q.sendSQL("COMMIT;"), FileSystemErr);
    ASSERT_EQ(q.sendSQL("SELECT count(*) FROM tdb.pessoa"), 0);
    ASSERT_EQ(q.next(), 0) << fileerror();
    EXPECT_TRUE(q.rec.c1 == "0");
}

TEST_F(OdbcTable, StreamedReadSurvivesWritesOnTheSameConnection) {
    std::string values;
    for (int i = 1; i <= 3000; ++i) values += std::string(i > 1 ? "," : "") + "('N" + std::to_string(i) + "',0," + std::to_string(i) + ")";
    seed(values);
    TableOf<Pessoa> p;
    ASSERT_EQ(p.open(), 0);
    // Renumbering through the same declaration while reading it.
    ASSERT_EQ(p.sendSQL("SELECT * FROM tdb.pessoa ORDER BY id"), 0);
    int n = 0;
    while (p.next() == 0) {
        ++n;
        // The rows come in id order from 1 without gaps, so n equals the id, and the later count
        // can test every row with grupo = id % 7.
        p.rec.grupo = n % 7;
        ASSERT_EQ(p.put(), 0) << fileerror();
    }
    EXPECT_EQ(n, 3000);
    TableOf<Linha> q;
    ASSERT_EQ(q.open(), 0);
    // A caller's transaction begun and rolled back while a read is half way.
    ASSERT_EQ(p.sendSQL("SELECT * FROM tdb.pessoa ORDER BY id"), 0);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(p.next(), 0);
    // A separate instance, so the write does not replace p's record or its half-read result.
    TableOf<Pessoa> w;
    ASSERT_EQ(w.open(), 0);
    ASSERT_EQ(q.sendSQL("BEGIN;"), 0);
    w.rec.nome = "Desfeito";
    w.rec.codigo = 99999;
    ASSERT_EQ(w.add(), 0);
    ASSERT_EQ(q.sendSQL("ROLLBACK;"), 0);
    // Goes on from the 100 rows already read. Ending at exactly 3000 shows that the rollback
    // neither cut the read short nor started it over.
    n = 100;
    while (p.next() == 0) ++n;
    EXPECT_EQ(n, 3000);
    w.rec.codigo = 99999;
    EXPECT_EQ(w.get("KEYCODIGO"), RecordNotFound);
    ASSERT_EQ(q.sendSQL("SELECT count(*) FROM tdb.pessoa WHERE grupo = id % 7"), 0);
    ASSERT_EQ(q.next(), 0);
    EXPECT_TRUE(q.rec.c1 == "3000");
    // No transaction of ours is left open.
    ASSERT_EQ(q.sendSQL("SELECT transaction_timestamp() = statement_timestamp()"), 0);
    // The two times are equal when a statement is the first of its transaction. Inside one opened
    // earlier, the transaction's time would be the older.
    ASSERT_EQ(q.next(), 0);
    EXPECT_TRUE(q.rec.c1 == "1");
    // Read to its end, the last row is still the one written back.
    ASSERT_EQ(p.sendSQL("SELECT * FROM tdb.pessoa ORDER BY id"), 0);
    while (p.next() == 0) {}
    // No other row can have 42, since the loop above wrote remainders from 0 to 6. The id list
    // therefore shows exactly which row the write reached.
    p.rec.grupo = 42;
    ASSERT_EQ(p.put(), 0) << fileerror();
    ASSERT_EQ(q.sendSQL("SELECT string_agg(id::text, ',') FROM tdb.pessoa WHERE grupo = 42"), 0);
    ASSERT_EQ(q.next(), 0);
    EXPECT_TRUE(q.rec.c1 == "3000") << q.rec.c1.str();
}

// Resident memory of this process in MB, from the second number in Linux's statm, which counts
// pages. With 4096-byte pages, 25600 pages * 4 / 1024 = 100. Returns 0 when the file can't be
// opened or parsed.
long residentMb() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, rss = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &rss) != 2) rss = 0;
        std::fclose(f);
    }
    return rss * (sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

TEST_F(OdbcTable, SendSqlStreamsLargeResultsInFlatMemory) {
    TableOf<Linha> q;
    ASSERT_EQ(q.open(), 0);
    long before = residentMb();
    ASSERT_EQ(q.sendSQL("SELECT g, repeat('x', 150) FROM generate_series(1, 300000) g;"), 0);
    // Starting at before keeps the difference from going negative if memory shrinks.
    long n = 0, peak = before;
    while (q.next() == 0)
        if (++n % 50000 == 0) peak = std::max(peak, residentMb());
    EXPECT_EQ(errorcode(), RecordNotAvailable);
    EXPECT_EQ(n, 300000);
    // The whole result would take some 60 MB in the driver's buffer.
    EXPECT_LT(peak - before, 20);
}

// One instance per thread, built when that thread first uses it, with its own record, name and
// open count.
thread_local TableOf<Pessoa> perThread;

TEST_F(OdbcTable, ThreadsHaveTheirOwnInstancesAndNames) {
    seed("('Ana',1,1)");
    db->exec("CREATE TABLE tdb.pessoa_tmp (LIKE tdb.pessoa INCLUDING ALL)");
    // The same id as in tdb.pessoa but another name, so the name read tells which table a thread
    // is on.
    db->exec("INSERT INTO tdb.pessoa_tmp (id, nome, grupo, codigo) VALUES (1, 'Temp', 1, 1)");
    ASSERT_EQ(perThread.open(), 0);
    perThread.rec.id = 1;
    ASSERT_EQ(perThread.get(""), 0);
    // Written by the thread and read after join(), so it needs no lock.
    std::string other;
    std::thread t([&] {
        perThread.setName("tdb.pessoa_tmp");
        if (perThread.open() != 0) {
            other = fileerror();
            return;
        }
        perThread.rec.id = 1;
        if (perThread.get("") == 0) other = std::string(perThread.rec.nome.clipped());
        perThread.close();
    });
    t.join();
    EXPECT_EQ(other, "Temp");
    // The thread's connection ended with it.
    TableOf<Linha> q;
    ASSERT_EQ(q.open(), 0);
    std::string count;
    // The server ends a session a little after the client leaves, so the count is polled for up to
    // 40 * 50 ms = 2 s. The remaining 1 is the connection asking, which means db->exec must not
    // keep a session open either.
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(q.sendSQL("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                            "backend_type = 'client backend'"),
                  0);
        ASSERT_EQ(q.next(), 0);
        count = std::string(q.rec.c1.clipped());
        if (count == "1") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(count, "1");
    // The other thread's setName, read and close must not have reached this thread's instance.
    EXPECT_TRUE(perThread.rec.nome == "Ana");
    EXPECT_EQ(perThread.name(), "tdb.pessoa");
    perThread.close();
    db->exec("DROP TABLE tdb.pessoa_tmp");
}

TEST(OdbcConnection, BadServerGives90WithoutThePassword) {
    // This test doesn't use the fixture, so it has to ask for the database itself.
    LUMO_REQUIRE_DB();
    auto s = lumo::test::Server::fromEnv();
    std::string saved = connectionString();
    // With a connection still open, the tables below could use it and never try the bad strings.
    disconnect();
    std::string secret = "Segredo-123-xyz";
    // words is text the error must contain, so hiding the password can't be done by dropping the
    // whole message.
    struct Case {
        std::string conn;
        const char* words;
    } cases[] = {
        {"DRIVER={PostgreSQL ANSI};DATABASE=x;SERVER=127.0.0.1;PORT=" + s.port + ";UID=nobody;PWD=" + secret + ";", "nobody"},
        {"DRIVER={PostgreSQL ANSI};DATABASE=x;SERVER=127.0.0.1;PORT=1;UID=" + s.user + ";PWD=" + secret + ";", "failed"},
        {"DRIVER={No Such Driver};DATABASE=x;SERVER=127.0.0.1;UID=a;PWD=" + secret + ";", "No Such Driver"},
    };
    for (const auto& c : cases) {
        setConnectionString(c.conn);
        TableOf<Linha> q;
        EXPECT_EQ(q.open(), FileSystemErr);
        EXPECT_FALSE(fileerror().empty());
        EXPECT_EQ(fileerror().find(secret), std::string::npos) << fileerror();
        EXPECT_NE(fileerror().find(c.words), std::string::npos) << fileerror();
        EXPECT_FALSE(connected());
    }
    // Just the value of PWD is masked; the parts around it stay readable for whoever looks into
    // the failure.
    EXPECT_EQ(redactConnectionString("DATABASE=x;PWD=abc;UID=u"), "DATABASE=x;PWD=***;UID=u");
    setConnectionString(saved);
}

}  // namespace
