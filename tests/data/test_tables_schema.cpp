// The schema scripts sql/dulvan01.sql and sql/tov0001.sql make, for every
// database table the dictionary declares, the table, its columns with types
// that hold the declared fields, and an index for every declared key.
//
// The scripts run through a small block runner of this test (each text up to
// a "--RUN--" line is sent as one statement), on an empty database and on one
// where the upgrade's own steps made their tables first, twice each.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/tables/all.h"
#include "data/tables/catalog.h"
#include "tests/support/testdb.h"

namespace {

using Row = std::vector<std::string>;

// One ODBC connection of the test: statements, and rows as text ("" for NULL).
class Connection {
public:
    // Throws when the server cannot be reached, so a constructed object has a live connection.
    explicit Connection(const std::string& conn) {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
        // ODBC wants the version declared before a connection handle is allocated from the
        // environment; without it the next allocation fails.
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
        // With no prompting, the connection string must hold everything the driver needs.
        SQLRETURN rc = SQLDriverConnect(dbc_, nullptr, (SQLCHAR*)conn.c_str(), SQL_NTS, nullptr, 0,
                                        nullptr, SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc)) throw std::runtime_error("no connection");
    }
    // The order is fixed by ODBC: disconnect, then free the connection, then the environment that
    // owns it.
    ~Connection() {
        SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }
    // Sends one text (any number of statements); throws when the server refuses it.
    void exec(const std::string& text) {
        SQLHSTMT st = nullptr;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st);
        SQLRETURN rc = SQLExecDirect(st, (SQLCHAR*)text.c_str(), SQL_NTS);
        std::string err;
        // ODBC 3 answers SQL_NO_DATA when an UPDATE or DELETE touches no row, which is a normal
        // outcome for a script block that is sent again.
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
            SQLCHAR state[6], msg[1024];
            SQLINTEGER native;
            SQLSMALLINT len;
            // Stands as the message when no diagnostic can be read, because a non-empty err is
            // what makes the function throw below.
            err = "refused";
            if (SQLGetDiagRec(SQL_HANDLE_STMT, st, 1, state, &native, msg, sizeof msg, &len) == SQL_SUCCESS)
                err = reinterpret_cast<char*>(msg);
        }
        // The driver's message is already copied into err, so the statement can be freed before
        // throwing.
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        if (!err.empty()) throw std::runtime_error(err + "\n" + text);
    }
    // Reads the whole result into memory as text. A refused query throws, so an empty vector means
    // that no row matched.
    std::vector<Row> rows(const std::string& query) {
        SQLHSTMT st = nullptr;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st);
        std::vector<Row> out;
        if (!SQL_SUCCEEDED(SQLExecDirect(st, (SQLCHAR*)query.c_str(), SQL_NTS))) {
            SQLFreeHandle(SQL_HANDLE_STMT, st);
            throw std::runtime_error("query failed: " + query);
        }
        SQLSMALLINT cols = 0;
        SQLNumResultCols(st, &cols);
        while (SQL_SUCCEEDED(SQLFetch(st))) {
            Row r;
            // ODBC numbers result columns from 1, while the finished Row is indexed from 0.
            for (SQLSMALLINT c = 1; c <= cols; ++c) {
                char buf[2048];
                SQLLEN len = 0;
                SQLGetData(st, c, SQL_C_CHAR, buf, sizeof buf, &len);
                // For NULL the driver reports the marker in len and leaves no text to read in buf,
                // so len is tested first.
                r.emplace_back(len == SQL_NULL_DATA ? "" : buf);
            }
            out.push_back(std::move(r));
        }
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        return out;
    }

private:
    SQLHENV env_ = nullptr;
    SQLHDBC dbc_ = nullptr;
};

// LUMO_SQL_DIR wins when set. Otherwise the folder is found from this source's path:
// tests/data/../../sql, which is sql beside tests.
std::filesystem::path sqlDir() {
    if (const char* d = std::getenv("LUMO_SQL_DIR")) return d;
    return std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "sql";
}

// Sends every text that a "--RUN--" line ends, in file order.
void runScript(Connection& db, const std::filesystem::path& file) {
    std::ifstream in(file);
    // A missing file ends this function only; runScripts still goes on to the next script.
    ASSERT_TRUE(in) << file;
    std::string line, text;
    int sent = 0;
    while (std::getline(in, line)) {
        // Searching at position 0 alone makes this a prefix test, so the rest of a marker line is
        // ignored. Text after the last marker is not sent.
        if (line.rfind("--RUN--", 0) == 0) {
            // A refused block throws out of here, which fails the test and leaves the later blocks
            // unsent.
            db.exec(text);
            text.clear();
            ++sent;
        } else {
            // getline strips the line end. It is put back so that a "--" comment in the SQL stops
            // at its own line instead of swallowing the next.
            text += line + "\n";
        }
    }
    // A script without markers would send nothing and otherwise pass unnoticed.
    EXPECT_GT(sent, 0) << file;
}

// Both scripts share one session, so a setting made by the first is still in force during the
// second.
void runScripts(const lumo::test::Database& db) {
    Connection conn(db.connectionString());
    runScript(conn, sqlDir() / "dulvan01.sql");
    runScript(conn, sqlDir() / "tov0001.sql");
}

// What the upgrade's bookkeeping and built-in steps make before the scripts run.
void builtInSteps(const lumo::test::Database& db) {
    // The version starts at 0 and is set to 5 at the end of these steps; the test later expects
    // that 5 to have survived the scripts.
    db.exec("CREATE SCHEMA tov; CREATE TABLE tov.cfg(versao_bd int2 NOT NULL); "
            "INSERT INTO tov.cfg (versao_bd) VALUES (0)");
    db.exec("CREATE SCHEMA dulvan; CREATE TABLE dulvan.cfg (id_cfg integer NOT NULL, seqatual integer, "
            "dataatual1 timestamp without time zone, dataatual2 timestamp without time zone, "
            "CONSTRAINT pk_cfg PRIMARY KEY (id_cfg)); INSERT INTO dulvan.cfg (id_cfg) VALUES (1)");
    db.exec("CREATE TABLE tov.empresas (id_empresa INT NOT NULL , nome CHAR(60) NOT NULL , estado CHAR(2) NOT NULL , "
            "cnpj CHAR(18) NOT NULL , ie CHAR(15) NOT NULL , serie_nf CHAR(2) NOT NULL , num_nf INT NOT NULL , "
            "arq_mod_nf CHAR(199) NOT NULL, CONSTRAINT pk_empresas PRIMARY KEY (id_empresa) )");
    // Two columns and one index here. After the scripts the test counts two indexes on this table.
    db.exec("CREATE TABLE tov.regiao ( id_regiao SERIAL NOT NULL , descricao CHAR(60) NOT NULL, "
            "CONSTRAINT pk_regiao PRIMARY KEY (id_regiao) )");
    db.exec("CREATE TABLE tov.pesomed ( id_pesomed SERIAL NOT NULL , id_produto INT NOT NULL , data DATE NOT NULL , "
            "larg_cm DECIMAL(7,1) NULL , alt_cm DECIMAL(7,1) NULL , prof_cm DECIMAL(7,1) NULL , "
            "tam_m3 DECIMAL(8,5) NOT NULL , peso_emb DECIMAL(7,3) NULL , peso_liq DECIMAL(7,3) NULL , "
            "peso_bruto DECIMAL(7,3) NULL, CONSTRAINT pk_pesomed PRIMARY KEY (id_pesomed), "
            "CONSTRAINT key_pesomed_id_produto UNIQUE (id_produto, data) )");
    // tov.empresas must exist already because of the foreign key. The two creditar_ columns are
    // characters here and are expected to come out of the scripts as numbers.
    db.exec("CREATE TABLE tov.tabdesp ( id_tabdesp serial, id_empresa int4 NOT NULL, data date NOT NULL, "
            "descricao char(60) NOT NULL, taxa_pis_cofins numeric(6, 2) NOT NULL, taxa_imprevisto numeric(6, 2) NOT NULL, "
            "taxa_cpmf numeric(6, 2) NOT NULL, taxa_adm numeric(6, 2) NOT NULL, taxa_fin numeric(6, 2) NOT NULL, "
            "taxa_perdas numeric(6, 2) NOT NULL, fc_lucro int4 NOT NULL, fc_frete int4 NOT NULL, "
            "cap_padrao_transp numeric(6, 2) NOT NULL, creditar_icms char(1) NOT NULL, creditar_ipi char(1) NOT NULL, "
            "CONSTRAINT pk_tabdesp PRIMARY KEY (id_tabdesp), CONSTRAINT fk_tabdesp_empresa FOREIGN KEY (id_empresa) "
            "REFERENCES tov.empresas (id_empresa), CONSTRAINT key_tabdesp_id_empresa UNIQUE (id_empresa, data) )");
    db.exec("ALTER TABLE tov.tabdesp ADD COLUMN fc_icms int4; "
            "ALTER TABLE tov.tabdesp ADD COLUMN taxa_imposto_estadual int4");
    // The company goes in first, since the tabdesp row below refers to id_empresa 1. Having a row
    // matters: it makes the scripts convert stored values, 'S' to 1 and 'N' to 0, and not just an
    // empty table.
    db.exec("INSERT INTO tov.empresas VALUES (1, 'A', 'SC', '', '', '1', 1, '')");
    db.exec("INSERT INTO tov.tabdesp (id_empresa, data, descricao, taxa_pis_cofins, taxa_imprevisto, taxa_cpmf, "
            "taxa_adm, taxa_fin, taxa_perdas, fc_lucro, fc_frete, cap_padrao_transp, creditar_icms, creditar_ipi) "
            "VALUES (1, '2020-01-01', 'x', 1, 1, 1, 1, 1, 1, 1, 1, 1, 'S', 'N')");
    db.exec("UPDATE tov.cfg SET versao_bd = 5");
}

// The physical names the connection set-up gives the tables named by the folder table.
void folderNames() {
    // Must run before physical() is asked for these tables: with the folder table empty their
    // names are empty too, and checkSchema would stop at the missing dot.
    diret.rec.socios = "dulvan.socios";
    diret.rec.vendedor = "dulvan.vendedor";
    diret.rec.formapag = "dulvan.formapag";
    diret.rec.prazopag = "dulvan.prazopag";
    diret.rec.portador = "tov.portador";
    diret.rec.forne = "tov.forne";
    diret.rec.transp = "tov.transp";
    diret.rec.recbtos = "tov.recbtos";
    diret.rec.lumotel = "lumo.telefones";
    diret.rec.lumodest = "lumo.destaques";
}

// One row of information_schema.columns. The numeric members stay 0 where the catalogue has NULL,
// such as the length of an int4.
struct Column {
    std::string type;  // udt_name: int4, bpchar, numeric...
    long length = 0, precision = 0, scale = 0;
    std::string defaultValue;
};

// NULL arrives from rows() as an empty string, on which std::stol would throw.
long num(const std::string& s) { return s.empty() ? 0 : std::stol(s); }

// Whether a column holds what the field declares.
std::string incompatibility(const rt::db::FieldDecl& f, const Column& c) {
    using T = rt::db::FieldType;
    auto is = [&](std::initializer_list<const char*> names) {
        for (auto n : names)
            if (c.type == n) return true;
        return false;
    };
    // Starts as false, so a field type without a case below is reported as incompatible.
    bool ok = false;
    switch (f.type) {
    // A wider integer column is accepted and a narrower one refused: int8 can hold a Long, int2
    // cannot.
    case T::Long: ok = is({"int4", "int8"}); break;
    case T::Short:
    case T::Byte: ok = is({"int2", "int4", "int8"}); break;
    case T::Real: ok = is({"float8"}); break;
    case T::Date: ok = is({"date"}); break;
    case T::Time: ok = is({"time"}); break;
    case T::Decimal:
        // Spare digits do no harm, but the scale must be equal or values would be rounded or
        // padded differently. A field of size 6 with 2 places accepts numeric(8,2) and refuses
        // numeric(8,3).
        ok = c.type == "numeric" && c.scale == f.places && c.precision >= f.size;
        break;
    case T::String:
    case T::CString: {
        // A CString's size counts its terminator, so size 80 needs 79 characters, while a String
        // of 60 needs all 60.
        long need = f.type == T::String ? f.size : f.size - 1;
        ok = (is({"bpchar", "varchar"}) && c.length >= need) || is({"text"}) ||
             (f.name == "IDXFTI" && f.readOnly() && is({"tsvector"}));
        break;
    }
    }
    if (ok) return {};
    // Shows the length for character types and the precision for the rest, for example
    // bpchar(40,0) or numeric(6,1).
    return "type " + c.type + "(" + std::to_string(c.length ? c.length : c.precision) + "," +
           std::to_string(c.scale) + ")";
}

// Compares the database with the dictionary, table by table: columns first, then indexes. A
// malformed name or an absent table ends the whole check at once; other mismatches are recorded
// and the loop goes on.
void checkSchema(const lumo::test::Database& db) {
    Connection r(db.connectionString());
    folderNames();
    int tables = 0;
    for (const auto* d : data::allTables()) {
        // Local, DOS and ASCII files are not in the database, and the pass-through table "sql"
        // points at PostgreSQL's own pg_catalog.pg_namespace, which the scripts do not make.
        if (d->driver != rt::db::Driver::ODBC || d->label == "sql") continue;
        SCOPED_TRACE(d->label);
        const std::string name = d->physical();
        const auto dot = name.find('.');
        ASSERT_NE(dot, std::string::npos) << name;
        const std::string schema = name.substr(0, dot), table = name.substr(dot + 1);
        ++tables;

        std::map<std::string, Column> cols;
        for (auto& row : r.rows("SELECT column_name, udt_name, character_maximum_length, numeric_precision, "
                                "numeric_scale, column_default FROM information_schema.columns "
                                "WHERE table_schema = '" + schema + "' AND table_name = '" + table + "'"))
            cols[row[0]] = Column{row[1], num(row[2]), num(row[3]), num(row[4]), row[5]};
        // The catalogue query does not fail for an unknown table, it just returns no rows.
        ASSERT_FALSE(cols.empty()) << "no table " << name;

        for (const auto& f : d->fields) {
            auto it = cols.find(f.column);
            if (it == cols.end()) {
                // Recorded without stopping, so one run lists the table's other missing columns
                // too.
                ADD_FAILURE() << name << " has no column " << f.column;
                continue;
            }
            std::string why = incompatibility(f, it->second);
            EXPECT_TRUE(why.empty()) << name << "." << f.column << " for " << f.name << ": " << why;
            // Serial keys draw from <schema>.<table>_<column>_seq, or the
            // sequence the schema names for them.
            static const std::map<std::string, std::string> namedSequences{
                {"lumo.contrato.id", "lumo.contrato_id_contrato_seq"}};
            // A read-only Long whose name begins with ID is taken as a serial key. For id_regiao
            // in tov.regiao the default must read nextval('tov.regiao_id_regiao_seq'::regclass).
            // PostgreSQL prints the schema there only while it is off the search path.
            if (f.readOnly() && f.type == rt::db::FieldType::Long && f.name.rfind("ID", 0) == 0) {
                auto named = namedSequences.find(name + "." + f.column);
                std::string sequence = named != namedSequences.end() ? named->second : name + "_" + f.column + "_seq";
                EXPECT_EQ(it->second.defaultValue, "nextval('" + sequence + "'::regclass)")
                    << name << "." << f.column;
            }
        }

        // Indexes with their columns in order.
        struct Index {
            std::vector<std::string> columns;
            bool unique;
        };
        std::vector<Index> indexes;
        std::string lastIndex;
        // Unnesting with ordinality keeps the columns in index order, which the prefix comparison
        // below depends on. Expression columns have attribute number 0 and find no partner in
        // pg_attribute, so they are absent from these lists; expression indexes are checked
        // further down by their definition text.
        for (auto& row : r.rows(
                 "SELECT i.indexrelid, i.indisunique::int, a.attname FROM pg_index i "
                 "JOIN pg_class c ON c.oid = i.indrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
                 "JOIN LATERAL unnest(i.indkey) WITH ORDINALITY AS k(attnum, pos) ON true "
                 "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = k.attnum "
                 "WHERE n.nspname = '" + schema + "' AND c.relname = '" + table + "' "
                 "ORDER BY i.indexrelid, k.pos")) {
            // Rows come sorted by index, so a changed indexrelid begins a new entry and the
            // following rows add their columns to it.
            if (indexes.empty() || row[0] != lastIndex) indexes.push_back({{}, row[1] == "1"});
            lastIndex = row[0];
            indexes.back().columns.push_back(row[2]);
        }
        // The order key is the primary key or, failing that, the first unique key. It stays null
        // when the table has neither, and the tie-break conditions below then drop out.
        const rt::db::KeyDecl* order = d->primaryKey();
        for (const auto& k : d->keys)
            if (!order && k.unique()) order = &k;
        for (const auto& k : d->keys) {
            if (k.fields.empty()) continue;  // dynamic key
            std::vector<std::string> want;
            for (int f : k.fields) want.push_back(d->fields[f].column);
            bool found = false;
            for (const auto& ix : indexes) {
                // Besides ruling out short indexes, this keeps std::equal from reading past the
                // end of ix.columns.
                if (ix.columns.size() < want.size()) continue;
                if (!std::equal(want.begin(), want.end(), ix.columns.begin())) continue;
                if (k.unique()) {
                    // The size must match exactly: a unique index on (a, b) still lets two rows
                    // share the same a, so it cannot stand for a unique key on (a).
                    if (ix.unique && ix.columns.size() == want.size()) found = true;
                } else {
                    // Duplicates allowed: the order key follows, so the order is total.
                    bool total = true;
                    // The order key's columns may stand anywhere in the index. For a key on (a)
                    // with order key (id), an index on (a, id) passes and one on (a) alone does
                    // not.
                    if (order)
                        for (int f : order->fields) {
                            const auto& c = d->fields[f].column;
                            if (std::find(ix.columns.begin(), ix.columns.end(), c) == ix.columns.end())
                                total = false;
                        }
                    if (total) found = true;
                }
            }
            EXPECT_TRUE(found) << name << ": no index for key " << k.name;

            // A key that ignores case is read in the order of its lower-case
            // text, then the row's key: an expression index serves it.
            bool caseless = false;
            // Ignoring case matters only for text, so a key made of numbers or dates needs no
            // expression index.
            for (int f : k.fields) caseless |= k.ignoresCase() && (d->fields[f].type == rt::db::FieldType::String ||
                                                                   d->fields[f].type == rt::db::FieldType::CString);
            if (!caseless) continue;
            // Builds the column list as PostgreSQL prints it in indexdef. A caseless key on
            // descricao with order key id_regiao gives "lower((descricao)::text), id_regiao".
            std::string list;
            for (int f : k.fields) {
                const auto& c = d->fields[f].column;
                bool text = d->fields[f].type == rt::db::FieldType::String ||
                            d->fields[f].type == rt::db::FieldType::CString;
                list += (list.empty() ? "" : ", ") + (text ? "lower((" + c + ")::text)" : c);
            }
            // Order columns that the key already contains are left out, since the index would not
            // repeat them.
            if (order)
                for (int f : order->fields)
                    if (std::find(k.fields.begin(), k.fields.end(), f) == k.fields.end())
                        list += ", " + d->fields[f].column;
            auto defs = r.rows("SELECT indexdef FROM pg_indexes WHERE schemaname = '" + schema +
                               "' AND tablename = '" + table + "'");
            // The enclosing parentheses make the whole list match, so an index with further
            // columns at either end is not accepted.
            EXPECT_TRUE(std::any_of(defs.begin(), defs.end(),
                                    [&](const Row& def) { return def[0].find("(" + list + ")") != std::string::npos; }))
                << name << ": no index on (" << list << ") for key " << k.name;
        }
    }
    // Guards against the filter above skipping tables silently. The number has to change whenever
    // a database table is added to or removed from the dictionary.
    EXPECT_EQ(tables, 61);

    // The scripts' own progress is kept in tov.cfg, which has exactly one row.
    auto cfg = r.rows("SELECT count(*), count(seqatual), count(dataatual1), count(dataatual2) FROM tov.cfg");
    // Naming the three progress columns in the query already makes rows() throw if one is missing;
    // the comparison itself concerns the row count.
    ASSERT_EQ(cfg.size(), 1u);
    EXPECT_EQ(cfg[0][0], "1");
}

}  // namespace

// Checking after each run separates a script that builds the wrong schema from one that spoils it
// when repeated.
TEST(TablesSchema, ScriptsMakeEveryDeclaredTableOnAnEmptyDatabase) {
    LUMO_REQUIRE_DB();
    lumo::test::Database db(false);
    runScripts(db);
    checkSchema(db);
    runScripts(db);  // every block can be sent again
    checkSchema(db);
}

// Starts from tables that already exist and hold data, so the scripts have to alter them. Both
// runs come before the checks, which shows that a repeat neither converts the flags twice nor
// resets the version.
TEST(TablesSchema, ScriptsCompleteTheTablesOfTheUpgradesOwnSteps) {
    LUMO_REQUIRE_DB();
    lumo::test::Database db(false);
    builtInSteps(db);
    runScripts(db);
    runScripts(db);
    checkSchema(db);
    Connection r(db.connectionString());
    // The steps' values survive: version, and the credit flags as numbers.
    EXPECT_EQ(r.rows("SELECT versao_bd FROM tov.cfg")[0][0], "5");
    auto flags = r.rows("SELECT creditar_icms, creditar_ipi, taxa_adm FROM tov.tabdesp");
    // Stops here if the row was lost or doubled, before flags[0] is read.
    ASSERT_EQ(flags.size(), 1u);
    EXPECT_EQ(flags[0][0], "1");
    EXPECT_EQ(flags[0][1], "0");
    EXPECT_EQ(flags[0][2], "1.00");
    // The region gets its active flag; its key index is the step's own.
    EXPECT_EQ(r.rows("SELECT count(*) FROM pg_indexes WHERE schemaname = 'tov' AND tablename = 'regiao'")[0][0], "2");
}
