// Streamed reads of pass-through queries against a real PostgreSQL server:
// rows split into batches read ahead in the background, rows read as one
// text each, errors and early ends mid-stream, the caller's transaction and
// two streams at once on one connection.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/db/odbc.h"
#include "runtime/db/table.h"
#include "tests/support/testdb.h"

using namespace rt::db;
using rt::db::odbc::Connection;
using rt::db::odbc::Stream;

namespace {

lumo::test::Database* db = nullptr;

class OdbcStream : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!lumo::test::Server::available()) return;
        db = new lumo::test::Database();
        db->exec("CREATE SCHEMA ts");
        db->exec("CREATE TABLE ts.item (id integer PRIMARY KEY, nome text)");
        setConnectionString(db->connectionString());
        setConnectionOptions("UseServerSidePrepare=0;Protocol=7.4-1;");
    }
    static void TearDownTestSuite() {
        disconnect();
        delete db;
        db = nullptr;
    }
    void SetUp() override {
        LUMO_REQUIRE_DB();
        Connection::allowRowText(true);
        conn = Connection::current();
        ASSERT_TRUE(conn) << fileerror();
        ASSERT_EQ(conn->exec("TRUNCATE ts.item"), 0) << fileerror();
    }
    void TearDown() override { Connection::allowRowText(true); }

    std::unique_ptr<Stream> open(const std::string& sql) {
        std::unique_ptr<Stream> s;
        EXPECT_EQ(conn->send(sql, s), 0) << fileerror();
        return s;
    }
    // Every row of a query; `rc` gets what ended the read.
    std::vector<RawRow> readAll(const std::string& sql, int* rc = nullptr) {
        std::vector<RawRow> rows;
        std::unique_ptr<Stream> s = open(sql);
        int code = FileSystemErr;
        if (s) {
            RawRow r;
            while ((code = s->next(r)) == 0) rows.push_back(r);
        }
        if (rc) *rc = code;
        return rows;
    }
    // The rows of `sql` read as row texts (in `text`), checked value by
    // value against the same rows read column by column.
    void readBothWays(const std::string& sql, std::vector<RawRow>& text) {
        Connection::allowRowText(false);
        auto columns = readAll(sql);
        Connection::allowRowText(true);
        int rc = 0;
        text = readAll(sql, &rc);
        EXPECT_EQ(rc, RecordNotAvailable) << fileerror();
        ASSERT_FALSE(columns.empty());
        ASSERT_EQ(text.size(), columns.size());
        for (std::size_t r = 0; r < columns.size(); ++r) {
            ASSERT_EQ(text[r].size(), columns[r].size());
            for (std::size_t c = 0; c < columns[r].size(); ++c) {
                SCOPED_TRACE("row " + std::to_string(r + 1) + " column " + std::to_string(c + 1));
                ASSERT_EQ(bool(text[r][c]), bool(columns[r][c]));
                if (columns[r][c]) {
                    EXPECT_EQ(*text[r][c], *columns[r][c]);
                }
            }
        }
    }
    std::string one(const std::string& sql) {
        std::vector<RawRow> rows;
        EXPECT_EQ(conn->exec(sql, {}, &rows), 0) << fileerror();
        return rows.size() == 1 && !rows[0].empty() && rows[0][0] ? *rows[0][0] : "?";
    }
    // No transaction is open on the connection, ours or the caller's (read
    // through a stream: any other statement ends ours first).
    bool noTransaction() {
        if (conn->inPrivate()) return false;
        auto rows = readAll("SELECT now() = statement_timestamp()");
        return rows.size() == 1 && rows[0][0] && *rows[0][0] == "1";
    }
    // Cursors left on the server (WITH HOLD ones outlive a transaction).
    std::string openCursors() { return one("SELECT count(*) FROM pg_cursors"); }

    std::shared_ptr<Connection> conn;
};

// Both ways of reading a row: as one text, and column by column.
const bool kRowText[] = {true, false};

TEST_F(OdbcStream, EveryRowOnceAndInOrderAcrossBatches) {
    // Row counts around the first batch, and results of many batches of
    // narrow and wide rows (batches are sized by the bytes of a row).
    struct Case {
        int rows, width;
    } cases[] = {{0, 1}, {1, 1}, {64, 1}, {65, 1}, {40000, 3}, {3000, 3000}};
    for (bool rowText : kRowText) {
        Connection::allowRowText(rowText);
        for (const Case& c : cases) {
            SCOPED_TRACE("row text " + std::to_string(rowText) + ", " + std::to_string(c.rows) + " rows of " +
                         std::to_string(c.width));
            int rc = 0;
            auto rows = readAll("SELECT g, repeat(chr(65 + g % 26), " + std::to_string(c.width) +
                                    ") FROM generate_series(1, " + std::to_string(c.rows) + ") g ORDER BY g",
                                &rc);
            EXPECT_EQ(rc, RecordNotAvailable);
            ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.rows));
            for (int i = 0; i < c.rows; ++i) {
                const RawRow& r = rows[static_cast<std::size_t>(i)];
                ASSERT_EQ(r.size(), 2u);
                ASSERT_EQ(*r[0], std::to_string(i + 1));
                ASSERT_EQ(*r[1], std::string(static_cast<std::size_t>(c.width), char('A' + (i + 1) % 26)));
            }
            EXPECT_TRUE(noTransaction());
            EXPECT_EQ(openCursors(), "0");
        }
    }
}

TEST_F(OdbcStream, RowTextGivesWhatTheColumnsGive) {
    ASSERT_TRUE(conn->rowTextReads());
    // Every plain kind with the values whose text the server quotes or escapes.
    const std::string values =
        "SELECT * FROM (VALUES "
        "(1, 'simples'::text, 'vc'::varchar(20), 'c'::char(3), 10::int2, -20::int8, 1.50::numeric(8,2), "
        "  -2.5::float8, true, date '2024-02-29'), "
        "(2, '', '', ' ', 0::int2, 0::int8, 0::numeric, 0::float8, false, date '1900-01-01'), "
        "(3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
        "(4, 'aspas \" e \"\"duplas\"\"', 'barra \\ e \\\\', '\"', '-32768'::int2, '-9223372036854775808'::int8, "
        "  -0.01::numeric, 1e300::float8, false, date '0001-01-01'), "
        "(5, 'vírgula, (parênteses) e ação', '(,)', ',', 1::int2, 1::int8, 123456789.123456789::numeric, "
        "  'NaN'::float8, true, 'infinity'::date), "
        "(6, E'linha\\nnova\\tcom tab', 'NULL', '()', 2::int2, 2::int8, 'NaN'::numeric, '-Infinity'::float8, "
        "  NULL, date '2000-01-01 BC'), "
        "(7, '  espaços  ', ' x ', 'ç', 3::int2, 3::int8, 1e-20::numeric, -0.0::float8, true, date '10000-01-01')"
        ") v(id, t, vc, ch, i2, i8, num, f8, b, d) ORDER BY id";
    std::vector<RawRow> text;
    readBothWays(values, text);
    ASSERT_EQ(text.size(), 7u);
    // A few values as the runtime expects them.
    EXPECT_EQ(*text[0][8], "1");
    EXPECT_EQ(*text[1][8], "0");
    EXPECT_EQ(*text[1][1], "");
    EXPECT_FALSE(text[2][1]);
    EXPECT_EQ(*text[3][1], "aspas \" e \"\"duplas\"\"");
    EXPECT_EQ(*text[3][2], "barra \\ e \\\\");
    EXPECT_EQ(*text[4][1], "vírgula, (parênteses) e ação");
    EXPECT_EQ(*text[5][2], "NULL");
    EXPECT_EQ(*text[6][1], "  espaços  ");
}

TEST_F(OdbcStream, RowTextOfEveryShapeGivesWhatTheColumnsGive) {
    // A row without NULLs comes as its values joined, led by the lengths of
    // its texts but one; one with a NULL as a record: the places a text can
    // take, texts that look like a record or a length, and more columns than
    // a server function takes arguments.
    ASSERT_TRUE(conn->fastRowTexts());
    std::string wide = "SELECT ";
    for (int c = 0; c < 130; ++c) {
        if (c) wide += ", ";
        switch (c % 3) {
        case 0: wide += "g + " + std::to_string(c); break;
        case 1: wide += "'v,' || g || '(" + std::to_string(c) + "'"; break;
        default: wide += "CASE WHEN g % 7 = " + std::to_string(c % 7) + " THEN NULL ELSE date '2020-01-01' + g END";
        }
    }
    wide += " FROM generate_series(1, 50) g";
    const std::string shapes[] = {
        // A text alone, first.
        "SELECT t FROM (VALUES ('(a,b)'::text), (''), (NULL), (','), ('12,'), ('x')) v(t)",
        // A text between other kinds, and last.
        "SELECT a, t, b FROM (VALUES (1, 'x,y', date '2020-01-02'), (2, '', date '2020-01-03'), "
        "(3, ',', NULL), (4, ',,', date '2020-01-05')) v(a, t, b)",
        "SELECT a, b, t FROM (VALUES (1, true, ',x'), (2, false, ''), (3, NULL, '(')) v(a, b, t)",
        // Texts first, in the middle and last, beyond ASCII.
        "SELECT t1, n, t2, c, t3 FROM (VALUES ('ação,', 1.5, 'é', 'ab'::char(4), ',(,)'), "
        "('', -2, '', ''::char(4), ''), ('3,', 0, '(', ','::char(4), ',')) v(t1, n, t2, c, t3)",
        // No texts.
        "SELECT g, g * 1.25, g % 2 = 0, date '2000-01-01' + g, g::float8 / 3 FROM generate_series(1, 20) g",
        wide,
    };
    for (const std::string& sql : shapes) {
        SCOPED_TRACE(sql.substr(0, 80));
        std::vector<RawRow> text;
        readBothWays(sql, text);
    }
}

TEST_F(OdbcStream, AColumnOfAnotherTypeIsReadColumnByColumn) {
    int rc = 0;
    auto rows = readAll("SELECT g, timestamp '2020-01-02 03:04:05' + g * interval '1 day', "
                        "('00000000-0000-0000-0000-' || lpad(g::text, 12, '0'))::uuid, 'a,(\"b' "
                        "FROM generate_series(1, 12000) g",
                        &rc);
    EXPECT_EQ(rc, RecordNotAvailable);
    ASSERT_EQ(rows.size(), 12000u);
    EXPECT_EQ(*rows[0][1], "2020-01-03 03:04:05");
    EXPECT_EQ(*rows[11999][0], "12000");
    EXPECT_EQ(*rows[11999][2], "00000000-0000-0000-0000-000000012000");
    EXPECT_EQ(*rows[11999][3], "a,(\"b");
}

TEST_F(OdbcStream, AnErrorMidStreamGivesItsCodeAndLeavesNoTransaction) {
    for (bool rowText : kRowText) {
        SCOPED_TRACE("row text " + std::to_string(rowText));
        Connection::allowRowText(rowText);
        int rc = 0;
        auto rows = readAll("SELECT g, 100 / (7000 - g) FROM generate_series(1, 30000) g", &rc);
        EXPECT_EQ(rc, FileSystemErr);
        EXPECT_EQ(fileerrorcode(), "22012");
        EXPECT_NE(fileerror().find("division by zero"), std::string::npos) << fileerror();
        // What came before the error came once and in order.
        ASSERT_GE(rows.size(), 64u);
        ASSERT_LT(rows.size(), 7000u);
        for (std::size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(*rows[i][0], std::to_string(i + 1));
        EXPECT_TRUE(noTransaction());
        EXPECT_EQ(openCursors(), "0");
        // The connection goes on as usual.
        ASSERT_EQ(conn->exec("INSERT INTO ts.item VALUES (1, 'depois')"), 0) << fileerror();
        EXPECT_EQ(readAll("SELECT nome FROM ts.item").size(), 1u);
        ASSERT_EQ(conn->exec("TRUNCATE ts.item"), 0);
    }
}

TEST_F(OdbcStream, ClosingEarlyReleasesTheCursor) {
    for (bool rowText : kRowText) {
        SCOPED_TRACE("row text " + std::to_string(rowText));
        Connection::allowRowText(rowText);
        auto s = open("SELECT g FROM generate_series(1, 100000) g");
        ASSERT_TRUE(s);
        RawRow r;
        for (int i = 0; i < 5000; ++i) ASSERT_EQ(s->next(r), 0);
        s->close();
        EXPECT_EQ(s->next(r), RecordNotAvailable);
        s.reset();
        EXPECT_TRUE(noTransaction());
        EXPECT_EQ(openCursors(), "0");
        ASSERT_EQ(conn->exec("INSERT INTO ts.item VALUES (1, 'a')"), 0) << fileerror();
        EXPECT_EQ(one("SELECT count(*) FROM ts.item"), "1");
        // Dropped without close, half way through a batch.
        s = open("SELECT g FROM generate_series(1, 100000) g");
        for (int i = 0; i < 777; ++i) ASSERT_EQ(s->next(r), 0);
        s.reset();
        EXPECT_TRUE(noTransaction());
        EXPECT_EQ(openCursors(), "0");
        ASSERT_EQ(conn->exec("TRUNCATE ts.item"), 0);
    }
}

TEST_F(OdbcStream, TheCallersTransactionStaysOpenAndItsWritesAreRead) {
    for (bool rowText : kRowText) {
        SCOPED_TRACE("row text " + std::to_string(rowText));
        Connection::allowRowText(rowText);
        std::unique_ptr<Stream> begin;
        ASSERT_EQ(conn->send("BEGIN;", begin), 0);
        ASSERT_EQ(conn->exec("INSERT INTO ts.item SELECT g, 'n' || g FROM generate_series(1, 25000) g"), 0);
        auto s = open("SELECT id, nome FROM ts.item ORDER BY id");
        ASSERT_TRUE(s);
        RawRow r;
        int n = 0;
        while (s->next(r) == 0) {
            ++n;
            ASSERT_EQ(*r[0], std::to_string(n));
            // A write of the caller's in between, inside the same transaction.
            if (n == 12345) {
                ASSERT_EQ(conn->exec("INSERT INTO ts.item VALUES (0, 'meio')"), 0) << fileerror();
            }
        }
        EXPECT_EQ(n, 25000);
        EXPECT_FALSE(noTransaction());
        EXPECT_EQ(one("SELECT count(*) FROM ts.item"), "25001");
        ASSERT_EQ(conn->send("ROLLBACK;", begin), 0);
        EXPECT_EQ(one("SELECT count(*) FROM ts.item"), "0");
        EXPECT_TRUE(noTransaction());
    }
}

TEST_F(OdbcStream, TheStatementRightAfterTheLastRowFollowsTheCursorsEnd) {
    // A stream ends its own transaction once its last rows are in; the
    // caller's next statement comes after that end, so a transaction the
    // caller opens at once is the caller's alone. Ends met in the cursor's
    // first rows, in the first batch read ahead and in a later one.
    for (bool rowText : kRowText) {
        for (int count : {10, 500, 40000}) {
            SCOPED_TRACE("row text " + std::to_string(rowText) + ", " + std::to_string(count) + " rows");
            Connection::allowRowText(rowText);
            int rc = 0;
            auto rows = readAll("SELECT g FROM generate_series(1, " + std::to_string(count) + ") g", &rc);
            ASSERT_EQ(rc, RecordNotAvailable);
            ASSERT_EQ(rows.size(), static_cast<std::size_t>(count));
            std::unique_ptr<Stream> begin;
            ASSERT_EQ(conn->send("BEGIN;", begin), 0) << fileerror();
            ASSERT_EQ(conn->exec("INSERT INTO ts.item VALUES (1, 'a')"), 0) << fileerror();
            EXPECT_EQ(readAll("SELECT id FROM ts.item").size(), 1u);
            ASSERT_EQ(conn->send("ROLLBACK;", begin), 0) << fileerror();
            EXPECT_EQ(one("SELECT count(*) FROM ts.item"), "0");
            EXPECT_TRUE(noTransaction());
            EXPECT_EQ(openCursors(), "0");
        }
        // The caller's BEGIN while the batch that holds the last rows is
        // still coming: the stream's end goes before it, and the rows stay.
        auto s = open("SELECT g FROM generate_series(1, 200) g");
        ASSERT_TRUE(s);
        RawRow r;
        int n = 0;
        for (; n < 10; ++n) ASSERT_EQ(s->next(r), 0);
        ASSERT_EQ(conn->exec("BEGIN"), 0) << fileerror();
        ASSERT_EQ(conn->exec("INSERT INTO ts.item VALUES (1, 'a')"), 0) << fileerror();
        ASSERT_EQ(conn->exec("ROLLBACK"), 0) << fileerror();
        EXPECT_EQ(one("SELECT count(*) FROM ts.item"), "0");
        while (s->next(r) == 0) ASSERT_EQ(*r[0], std::to_string(++n));
        EXPECT_EQ(n, 200);
        EXPECT_TRUE(noTransaction());
    }
}

TEST_F(OdbcStream, TwoStreamsOnOneConnection) {
    for (bool rowText : kRowText) {
        SCOPED_TRACE("row text " + std::to_string(rowText));
        Connection::allowRowText(rowText);
        auto a = open("SELECT g FROM generate_series(1, 30000) g");
        ASSERT_TRUE(a);
        RawRow r;
        for (int i = 1; i <= 5000; ++i) {
            ASSERT_EQ(a->next(r), 0);
            ASSERT_EQ(*r[0], std::to_string(i));
        }
        auto b = open("SELECT -g, 'b' FROM generate_series(1, 20000) g");
        ASSERT_TRUE(b);
        int na = 5000, nb = 0;
        for (;;) {
            bool any = false;
            for (int k = 0; k < 3 && a->next(r) == 0; ++k) {
                ASSERT_EQ(*r[0], std::to_string(++na));
                any = true;
            }
            if (b->next(r) == 0) {
                ASSERT_EQ(*r[0], std::to_string(-++nb));
                any = true;
            }
            if (nb == 10000) {
                ASSERT_EQ(conn->exec("INSERT INTO ts.item VALUES (1, 'x')"), 0) << fileerror();
            }
            if (!any) break;
        }
        EXPECT_EQ(na, 30000);
        EXPECT_EQ(nb, 20000);
        EXPECT_TRUE(noTransaction());
        EXPECT_EQ(openCursors(), "0");
        EXPECT_EQ(one("SELECT count(*) FROM ts.item"), "1");
        ASSERT_EQ(conn->exec("TRUNCATE ts.item"), 0);
    }
}

}  // namespace
