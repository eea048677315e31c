#include "runtime/db/odbc.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <clocale>
#include <cstring>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <condition_variable>
#include <thread>

namespace rt::db {

namespace {
std::string& connString() {
    static std::string s;
    return s;
}
std::string& connOptions() {
    static std::string s;
    return s;
}
std::vector<std::string>& connStatements() {
    static std::vector<std::string> s;
    return s;
}

bool startsWithNoCase(std::string_view s, std::size_t at, std::string_view word) {
    if (at + word.size() > s.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(s[at + i])) != word[i]) return false;
    return true;
}

// Calls f(key, value, from, to) for each KEY=value of a connection string:
// `key` upper-cased without blanks, `value` without its braces (a "}}"
// inside them is one '}', and a ';' inside them is part of it), [from, to)
// the value as written.
template <class F>
void forEachAttribute(std::string_view conn, F f) {
    constexpr auto npos = std::string_view::npos;
    std::size_t i = 0;
    while (i < conn.size()) {
        std::size_t eq = conn.find('=', i), semi = conn.find(';', i);
        if (eq == npos || (semi != npos && semi < eq)) {
            if (semi == npos) break;
            i = semi + 1;
            continue;
        }
        std::string key;
        for (std::size_t k = i; k < eq; ++k)
            if (!std::isspace(static_cast<unsigned char>(conn[k]))) key += char(std::toupper(static_cast<unsigned char>(conn[k])));
        std::size_t from = eq + 1;
        while (from < conn.size() && conn[from] == ' ') ++from;
        std::size_t to = from;
        std::string value;
        if (from < conn.size() && conn[from] == '{') {
            for (to = from + 1; to < conn.size(); ++to) {
                if (conn[to] == '}') {
                    if (to + 1 < conn.size() && conn[to + 1] == '}') {
                        value += '}';
                        ++to;
                        continue;
                    }
                    break;
                }
                value += conn[to];
            }
        } else {
            to = conn.find(';', from);
            if (to == npos) to = conn.size();
            value = std::string(conn.substr(from, to - from));
        }
        std::size_t next = to >= conn.size() ? npos : conn.find(';', to);
        to = next == npos ? conn.size() : next;
        f(key, value, from, to);
        if (next == npos) break;
        i = next + 1;
    }
}

bool isPasswordKey(const std::string& key) { return key == "PWD" || key == "PASSWORD"; }

// Values of PWD= / PASSWORD= in a connection string, as the driver reads
// them and as written.
std::vector<std::string> passwords(std::string_view conn) {
    std::vector<std::string> out;
    forEachAttribute(conn, [&](const std::string& key, const std::string& value, std::size_t from, std::size_t to) {
        if (!isPasswordKey(key)) return;
        out.push_back(std::string(conn.substr(from, to - from)));
        if (out.back() != value) out.push_back(value);
    });
    return out;
}
}  // namespace

void setConnectionString(std::string s) { connString() = std::move(s); }
const std::string& connectionString() { return connString(); }
void setConnectionOptions(std::string o) { connOptions() = std::move(o); }
void setConnectionStatements(std::vector<std::string> s) { connStatements() = std::move(s); }
const std::string& connectionOptions() { return connOptions(); }

std::string redactConnectionString(std::string_view conn) {
    std::string out;
    std::size_t copied = 0;
    forEachAttribute(conn, [&](const std::string& key, const std::string&, std::size_t from, std::size_t to) {
        if (!isPasswordKey(key)) return;
        out.append(conn.substr(copied, from - copied));
        out += "***";
        copied = to;
    });
    out.append(conn.substr(copied));
    return out;
}

int connect() {
    return odbc::Connection::current() ? ok() : errorcode();
}
void disconnect() { odbc::Connection::closeCurrent(); }
int standardConformingStrings() {
    // Asked without touching the thread's error state.
    int code = errorcode();
    std::string message = fileerror(), state = fileerrorcode();
    auto c = odbc::Connection::current();
    int mode = c ? c->standardConformingStrings() : -1;
    setError(code, message, state);
    return mode;
}
bool connected() { return odbc::Connection::existing() != nullptr; }
bool linkLost() { return errorcode() != 0 && odbc::linkLost({fileerrorcode(), fileerror()}); }

namespace odbc {

namespace {

// The driver sets the process's locale while it connects (and reads it
// back): two threads connecting at once corrupt its memory, and a locale
// read meanwhile sees it half-changed. Every connect, disconnect and locale
// read of the runtime goes through this one lock.
std::mutex& localeLock() {
    static std::mutex m;
    return m;
}

constexpr const char* LostInTransaction =
    "A conexão com o banco de dados foi perdida durante a transação: nada dela foi gravado. "
    "Desfaça a transação e repita a operação.";

SQLHENV environment() {
    // Never freed: handles of other threads and static destructors may still use it.
    static SQLHENV env = [] {
        SQLHENV e = SQL_NULL_HENV;
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &e);
        SQLSetEnvAttr(e, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return e;
    }();
    return env;
}

struct Holder {
    std::shared_ptr<Connection> conn;
    bool gone = false;
    ~Holder() {
        gone = true;
        if (conn) conn->endPrivate();
    }
};
thread_local Holder tls;

struct StmtHandle {
    SQLHSTMT h = SQL_NULL_HSTMT;
    explicit StmtHandle(SQLHDBC dbc) { SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h); }
    ~StmtHandle() {
        if (!h) return;
        // The driver keeps what it learnt of a prepared statement unless it is closed first.
        SQLFreeStmt(h, SQL_CLOSE);
        SQLFreeHandle(SQL_HANDLE_STMT, h);
    }
    StmtHandle(const StmtHandle&) = delete;
    StmtHandle& operator=(const StmtHandle&) = delete;
};

// One cell as text; false on a driver error.
bool cell(SQLHSTMT st, SQLUSMALLINT col, Raw& out) {
    char buf[1024];
    SQLLEN ind = 0;
    std::string acc;
    for (;;) {
        SQLRETURN rc = SQLGetData(st, col, SQL_C_CHAR, buf, sizeof buf, &ind);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) return false;
        if (ind == SQL_NULL_DATA) {
            out.reset();
            return true;
        }
        if (rc == SQL_SUCCESS_WITH_INFO && (ind == SQL_NO_TOTAL || ind >= SQLLEN(sizeof buf))) {
            acc.append(buf, sizeof buf - 1);
            continue;
        }
        acc.append(buf, static_cast<std::size_t>(ind));
        break;
    }
    out = std::move(acc);
    return true;
}

// Moves to the first result that has columns; false when none has.
bool toRowResult(SQLHSTMT st, SQLSMALLINT& cols, Diag* err) {
    for (;;) {
        cols = 0;
        SQLNumResultCols(st, &cols);
        if (cols > 0) return true;
        SQLRETURN rc = SQLMoreResults(st);
        if (rc == SQL_NO_DATA) return false;
        if (!SQL_SUCCEEDED(rc)) {
            if (err) *err = diagnostics(SQL_HANDLE_STMT, st);
            return false;
        }
    }
}

// 0 with a row, 33 at the end, else the error (state set).
int fetchRow(SQLHSTMT st, SQLSMALLINT cols, RawRow& row) {
    SQLRETURN rc = SQLFetch(st);
    if (rc == SQL_NO_DATA) return RecordNotAvailable;
    if (!SQL_SUCCEEDED(rc)) {
        Diag d = diagnostics(SQL_HANDLE_STMT, st);
        // An UPDATE ... RETURNING that matched nothing leaves no cursor.
        if (d.state == "24000") return RecordNotAvailable;
        return fail(codeOf(d.state), d.message, d.state);
    }
    row.resize(static_cast<std::size_t>(cols));
    for (SQLSMALLINT c = 0; c < cols; ++c) {
        if (!cell(st, static_cast<SQLUSMALLINT>(c + 1), row[c])) {
            Diag d = diagnostics(SQL_HANDLE_STMT, st);
            return fail(codeOf(d.state), d.message, d.state);
        }
    }
    return 0;
}

bool hasState(SQLSMALLINT type, SQLHANDLE h, const char* state) {
    SQLCHAR st[6], msg[512];
    SQLINTEGER native;
    SQLSMALLINT len;
    for (SQLSMALLINT i = 1; SQLGetDiagRec(type, h, i, st, &native, msg, sizeof msg, &len) == SQL_SUCCESS; ++i)
        if (std::string(reinterpret_cast<char*>(st)) == state) return true;
    return false;
}

// Reads a statement's result a block of rows at a time: every column is
// bound as text to a column-wise array, so one SQLFetch has the driver fill
// a whole block instead of one SQLGetData call per value. A value longer
// than its buffer is read whole with SQLGetData, and that column gets a
// wider buffer from the next result on.
class BlockReader {
public:
    // `maxRows`: rows of a block at most (a small result wants small buffers).
    // `startRows` (0: as many): the rows of a block until expect() asks for more.
    explicit BlockReader(SQLHSTMT st, std::size_t maxRows = 1000, std::size_t startRows = 0)
        : st_(st), maxRows_(startRows ? std::min(startRows, maxRows) : maxRows), limit_(maxRows) {}

    // Binds the current result's columns (their buffers start at `width`
    // bytes, or the width they have grown to).
    void bind(std::size_t cols, const std::vector<std::size_t>& widths) {
        bool same = bound_ && cols == width_.size();
        for (std::size_t c = 0; same && c < cols; ++c) same = width_[c] >= widths[c];
        if (same) return;
        if (wanted_.size() != cols) wanted_.assign(cols, 0);
        for (std::size_t c = 0; c < cols; ++c) wanted_[c] = std::max(wanted_[c], widths[c]);
        rebind();
    }
    // The next block: its number of rows (0 past the last), -1 on an error
    // (the statement's diagnostics tell it).
    int fetch() {
        long_.clear();
        if (grow_) {
            grow_ = false;
            rebind();
        }
        SQLRETURN rc = SQLFetch(st_);
        if (rc == SQL_NO_DATA) return 0;
        if (!SQL_SUCCEEDED(rc)) return -1;
        for (SQLULEN r = 0; r < fetched_; ++r)
            if (status_[r] == SQL_ROW_ERROR) return -1;
        return static_cast<int>(fetched_);
    }
    // A result of `rows` rows is read in one block from now on (up to the
    // rows the reader was made for at most): a reader kept from one result
    // to the next starts with the first one's rows and grows with them.
    void expect(std::size_t rows) {
        rows = std::min(rows, limit_);
        if (rows <= maxRows_) return;
        maxRows_ = rows;
        grow_ = bound_;
    }
    // The widths the values read so far need (for the next result of the same shape).
    std::vector<std::size_t> widths() const {
        std::vector<std::size_t> w = wanted_;
        for (std::size_t c = 0; c < w.size() && c < width_.size(); ++c) w[c] = std::max(w[c], width_[c]);
        return w;
    }
    // Bytes of the values of the block (as the driver has them).
    std::size_t blockBytes() const {
        std::size_t n = 0;
        for (std::size_t c = 0; c < width_.size(); ++c)
            for (SQLULEN r = 0; r < fetched_; ++r)
                n += static_cast<std::size_t>(std::max<SQLLEN>(ind_[c * rows_ + r], 0));
        return n;
    }
    // Value `col` of row `row` of the block; false on an error.
    bool cell(std::size_t row, std::size_t col, CellRef& out) {
        SQLLEN n = ind_[col * rows_ + row];
        if (n == SQL_NULL_DATA) {
            out = CellRef{};
            return true;
        }
        std::size_t w = width_[col];
        if (n >= 0 && static_cast<std::size_t>(n) < w) {
            out = CellRef{data_.get() + offset_[col] + row * w, static_cast<std::size_t>(n), false};
            return true;
        }
        std::string& s = long_.emplace_back();
        if (!readWhole(row, col, s)) return false;
        std::size_t want = std::max(w, wanted_[col]);
        while (want <= s.size() && want < kMaxWidth) want *= 2;
        if (want > wanted_[col]) {
            wanted_[col] = want;  // from the next block on
            grow_ = true;
        }
        out = CellRef{s.data(), s.size(), false};
        return true;
    }

private:
    static constexpr std::size_t kBlockBytes = 256 * 1024;
    static constexpr std::size_t kMaxWidth = 16 * 1024;

    void rebind() {
        // Columns bound for a wider result would stay bound past this one's.
        if (bound_ && width_.size() != wanted_.size()) SQLFreeStmt(st_, SQL_UNBIND);
        width_ = wanted_;
        std::size_t total = 0;
        for (std::size_t w : width_) total += w;
        rows_ = std::clamp<std::size_t>(kBlockBytes / std::max<std::size_t>(total, 1), std::min<std::size_t>(16, maxRows_),
                                        maxRows_);
        offset_.assign(width_.size(), 0);
        std::size_t at = 0;
        for (std::size_t c = 0; c < width_.size(); ++c) {
            offset_[c] = at;
            at += rows_ * width_[c];
        }
        // Never read before the driver writes it: no need to clear it.
        if (at > capacity_) {
            data_.reset(new char[at]);
            capacity_ = at;
        }
        ind_.assign(rows_ * width_.size(), 0);
        status_.assign(rows_, 0);
        SQLSetStmtAttr(st_, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
        SQLSetStmtAttr(st_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows_), 0);
        SQLSetStmtAttr(st_, SQL_ATTR_ROWS_FETCHED_PTR, &fetched_, 0);
        SQLSetStmtAttr(st_, SQL_ATTR_ROW_STATUS_PTR, status_.data(), 0);
        for (std::size_t c = 0; c < width_.size(); ++c)
            SQLBindCol(st_, static_cast<SQLUSMALLINT>(c + 1), SQL_C_CHAR, data_.get() + offset_[c],
                       static_cast<SQLLEN>(width_[c]), &ind_[c * rows_]);
        bound_ = true;
    }

    bool readWhole(std::size_t row, std::size_t col, std::string& out) {
        if (!SQL_SUCCEEDED(SQLSetPos(st_, static_cast<SQLSETPOSIROW>(row + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE)))
            return false;
        Raw v;
        if (!odbc::cell(st_, static_cast<SQLUSMALLINT>(col + 1), v)) return false;
        out = v ? std::move(*v) : std::string();
        return true;
    }

    SQLHSTMT st_;
    std::size_t maxRows_, limit_;
    bool bound_ = false, grow_ = false;
    std::size_t rows_ = 0;
    std::vector<std::size_t> width_, offset_;  // as bound now
    std::vector<std::size_t> wanted_;          // for the next binding
    std::unique_ptr<char[]> data_;
    std::size_t capacity_ = 0;
    std::vector<SQLLEN> ind_;
    std::vector<SQLUSMALLINT> status_;
    SQLULEN fetched_ = 0;
    std::deque<std::string> long_;  // whole values of the block that did not fit
};

// How a column read as part of a row's text becomes what the driver itself
// would have given for it as a text value.
enum class Kind : unsigned char {
    Other,    // a type the row text is not used for
    Plain,    // the server's text as it is
    Number,   // the server's text with the locale's decimal point
    Bool,     // "1" / "0"
    Date,     // as the driver re-prints it (year of four digits)
};

// By the driver's name of the column's type: the types whose text the
// driver passes on as the server sends it, or changes in a way RowSplitter
// repeats.
Kind kindOf(std::string_view typeName) {
    static const std::pair<std::string_view, Kind> kinds[] = {
        {"int2", Kind::Plain},     {"int4", Kind::Plain},     {"int8", Kind::Plain}, {"oid", Kind::Plain},
        {"text", Kind::Plain},     {"varchar", Kind::Plain},  {"char", Kind::Plain}, {"name", Kind::Plain},
        {"numeric", Kind::Number}, {"float4", Kind::Number}, {"float8", Kind::Number},
        {"bool", Kind::Bool},      {"date", Kind::Date},
    };
    for (const auto& [name, kind] : kinds)
        if (name == typeName) return kind;
    return Kind::Other;
}

// Driver names of the types of the columns of `sql` as the server describes
// it (the driver prepares it, never runs it); empty when it cannot tell.
std::vector<std::string> describedTypes(SQLHDBC dbc, const std::string& sql) {
    StmtHandle st(dbc);
    SQLSMALLINT cols = 0;
    if (!SQL_SUCCEEDED(SQLPrepare(st.h, (SQLCHAR*)sql.c_str(), SQL_NTS)) ||
        !SQL_SUCCEEDED(SQLNumResultCols(st.h, &cols)) || cols <= 0)
        return {};
    std::vector<std::string> out;
    for (SQLSMALLINT c = 1; c <= cols; ++c) {
        char name[64] = {0};
        SQLSMALLINT len = 0;
        if (!SQL_SUCCEEDED(SQLColAttribute(st.h, static_cast<SQLUSMALLINT>(c), SQL_DESC_TYPE_NAME, name, sizeof name,
                                           &len, nullptr)))
            name[0] = 0;
        out.emplace_back(name);
    }
    return out;
}

std::vector<Kind> kindsOf(const std::vector<std::string>& typeNames) {
    std::vector<Kind> out;
    for (const auto& n : typeNames) out.push_back(kindOf(n));
    return out;
}

// The types whose text may hold anything (a separator too): by the
// driver's names, as kindOf() knows them.
bool textual(std::string_view typeName) {
    return typeName == "text" || typeName == "varchar" || typeName == "char" || typeName == "name";
}

// How a stream's row comes as one text. The server's form of a record
// ("(1,"a b",,2000-01-02)") costs it a quoting pass over every value; a
// row without NULLs comes instead as its values' texts joined by commas,
// led by the byte lengths of the textual values (all but one: the last
// textual column, unless it is the first, is what is left between its
// neighbours). Values of the other kinds never hold a comma. A row with a
// NULL comes in the record's form, which never starts like the other (a
// length, or a value that is not textual).
struct RowLayout {
    std::vector<Kind> kinds;      // empty: the row is read column by column
    std::vector<char> sized;      // textual columns whose length leads the row
    std::size_t open = npos;      // the textual column read as what is left
    std::size_t lengths = 0;      // columns in `sized`
    static constexpr std::size_t npos = std::size_t(-1);
};

RowLayout layoutOf(const std::vector<std::string>& typeNames) {
    RowLayout l;
    l.kinds = kindsOf(typeNames);
    if (std::any_of(l.kinds.begin(), l.kinds.end(), [](Kind k) { return k == Kind::Other; })) return {};
    l.sized.assign(typeNames.size(), 0);
    for (std::size_t c = 0; c < typeNames.size(); ++c)
        if (textual(typeNames[c])) l.sized[c] = 1;
    for (std::size_t c = typeNames.size(); c-- > 1;)
        if (l.sized[c]) {
            l.sized[c] = 0;
            l.open = c;
            break;
        }
    l.lengths = static_cast<std::size_t>(std::count(l.sized.begin(), l.sized.end(), 1));
    return l;
}

// The select of a row text in `layout`'s form over `query` (its columns
// renamed lumo_1 ...), with `more` after that first column.
std::string rowTextSelect(const std::string& query, const RowLayout& l, const std::string& more = "") {
    const std::size_t cols = l.kinds.size();
    auto col = [](std::size_t c) { return "lumo_r.lumo_" + std::to_string(c + 1); };
    // A function takes 100 arguments at most: longer lists go in parts.
    constexpr std::size_t kPart = 90;
    auto parts = [&](const std::vector<std::string>& args, const char* open, const char* join) {
        std::string out;
        for (std::size_t at = 0; at < args.size(); at += kPart) {
            if (at) out += join;
            out += open;
            for (std::size_t i = at; i < std::min(args.size(), at + kPart); ++i) {
                if (i > at) out += ", ";
                out += args[i];
            }
            out += ")";
        }
        return out;
    };
    std::vector<std::string> values, pieces;
    for (std::size_t c = 0; c < cols; ++c) {
        values.push_back(col(c));
        if (l.sized[c]) pieces.push_back("octet_length(" + col(c) + ")");
    }
    pieces.insert(pieces.end(), values.begin(), values.end());
    std::string joined = parts(pieces, "concat_ws(',', ", ", ");
    if (pieces.size() > kPart) joined = "concat_ws(',', " + joined + ")";
    std::string names;
    for (std::size_t c = 0; c < cols; ++c) names += (c ? ", lumo_" : "lumo_") + std::to_string(c + 1);
    return "SELECT CASE WHEN " + parts(values, "num_nulls(", " + ") + " = 0 THEN " + joined +
           " ELSE ROW(lumo_r.*)::text END" + more + " FROM (\n" + query + "\n) lumo_r(" + names + ")";
}

// Starting buffer widths of the current result's columns.
std::vector<std::size_t> columnWidths(SQLHSTMT st, SQLSMALLINT cols) {
    std::vector<std::size_t> out;
    for (SQLSMALLINT c = 1; c <= cols; ++c) {
        SQLLEN size = 0;
        SQLColAttribute(st, static_cast<SQLUSMALLINT>(c), SQL_DESC_DISPLAY_SIZE, nullptr, 0, nullptr, &size);
        out.push_back(std::clamp<std::size_t>(size > 0 ? static_cast<std::size_t>(size) + 1 : 0, 32, 256));
    }
    return out;
}

// Every row of the current result, read a block at a time (a page of a list
// is one block), into the storage of the rows `out` holds; 0, or the error
// (state set). `widths` (optional) gives the buffer widths to start from,
// and gets the widths learnt.
int readBlocks(SQLHSTMT st, SQLSMALLINT cols, BlockReader& reader, std::vector<RawRow>& out,
               std::vector<std::size_t>* widths) {
    const auto taken = static_cast<std::size_t>(cols);
    reader.bind(taken, widths && widths->size() == taken ? *widths : columnWidths(st, cols));
    struct Learn {
        std::vector<std::size_t>* widths;
        BlockReader& reader;
        ~Learn() {
            if (widths) *widths = reader.widths();
        }
    } learn{widths, reader};
    std::size_t used = 0;
    struct Trim {
        std::vector<RawRow>& out;
        std::size_t& used;
        ~Trim() { out.resize(used); }
    } trim{out, used};
    for (;;) {
        int n = reader.fetch();
        if (n == 0) return 0;
        if (n < 0) {
            Diag d = diagnostics(SQL_HANDLE_STMT, st);
            // An UPDATE ... RETURNING that matched nothing leaves no cursor.
            if (d.state == "24000") return 0;
            return fail(codeOf(d.state), d.message, d.state);
        }
        for (int r = 0; r < n; ++r) {
            if (used == out.size()) out.emplace_back();
            RawRow& row = out[used++];
            row.resize(taken);
            for (std::size_t c = 0; c < taken; ++c) {
                CellRef v;
                if (!reader.cell(static_cast<std::size_t>(r), c, v)) {
                    Diag d = diagnostics(SQL_HANDLE_STMT, st);
                    return fail(codeOf(d.state), d.message, d.state);
                }
                if (v.null) row[c].reset();
                else setRaw(row[c], v.data, v.size);
            }
        }
    }
}

int readResult(SQLHSTMT st, SQLSMALLINT cols, std::vector<RawRow>& out, std::vector<std::size_t>* widths = nullptr) {
    // The driver has the whole result already: a block as large as it is.
    SQLLEN count = 0;
    if (!SQL_SUCCEEDED(SQLRowCount(st, &count)) || count <= 0 || count > 64) count = 64;
    BlockReader reader(st, static_cast<std::size_t>(count));
    return readBlocks(st, cols, reader, out, widths);
}

bool canonicalDate(std::string_view s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// Splits a row's text (the server's form of a record: "(1,"a b",,2000-01-02)")
// into its columns' values, each as the driver would have given it. Values
// that need a change are made in the splitter's own buffer; two buffers take
// turns, so that the values of the row split before stay as they were until
// the next row is split.
class RowSplitter {
public:
    // False when `text` is not a row of kinds.size() values (`out` is left as it was).
    bool split(std::string_view text, const std::vector<Kind>& kinds, char point, CellRow& out) {
        std::size_t cols = kinds.size();
        pieces_.resize(cols);
        turn_ ^= 1;
        std::string& scratch = buffers_[turn_];
        scratch.clear();
        if (text.size() < 2 || text.front() != '(' || text.back() != ')') return false;
        const char* t = text.data();
        std::size_t i = 1, end = text.size() - 1;
        for (std::size_t c = 0; c < cols; ++c) {
            Piece& p = pieces_[c];
            if (c > 0) {
                if (i >= end || t[i] != ',') return false;
                ++i;
            }
            if (i < end && t[i] == '"') {
                // Quoted: "" and \x stand for " and x.
                p.inScratch = true;
                p.null = false;
                p.at = scratch.size();
                ++i;
                for (;;) {
                    std::size_t run = i;
                    while (run < end && t[run] != '"' && t[run] != '\\') ++run;
                    scratch.append(t + i, run - i);
                    i = run;
                    if (i >= end) return false;
                    if (t[i] == '\\') {
                        if (i + 1 >= end) return false;
                        scratch += t[i + 1];
                        i += 2;
                    } else if (i + 1 < end && t[i + 1] == '"') {
                        scratch += '"';
                        i += 2;
                    } else {
                        ++i;
                        break;
                    }
                }
                p.size = scratch.size() - p.at;
            } else {
                std::size_t e = i;
                while (e < end && t[e] != ',') ++e;
                p.inScratch = false;
                p.at = i;
                p.size = e - i;
                p.null = p.size == 0;
                i = e;
            }
            // A number changes only where the locale's decimal point is not '.'.
            if (!p.null && kinds[c] != Kind::Plain && (kinds[c] != Kind::Number || point != '.'))
                convert(p, kinds[c], point, text);
        }
        if (i != end) return false;
        out.resize(cols);
        for (std::size_t c = 0; c < cols; ++c) {
            const Piece& p = pieces_[c];
            if (p.null) out[c] = CellRef{};
            else out[c] = CellRef{(p.inScratch ? scratch.data() : t) + p.at, p.size, false};
        }
        return true;
    }

    // A stream's row in `l`'s form (or the record's, which a row with a
    // NULL takes); false when `text` is not such a row.
    bool split(std::string_view text, const RowLayout& l, char point, CellRow& out) {
        if (!text.empty() && text.front() == '(') return split(text, l.kinds, point, out);
        const std::vector<Kind>& kinds = l.kinds;
        const std::size_t cols = kinds.size();
        pieces_.resize(cols);
        lengths_.clear();
        turn_ ^= 1;
        buffers_[turn_].clear();
        const char* t = text.data();
        const std::size_t n = text.size();
        std::size_t i = 0;
        for (std::size_t k = 0; k < l.lengths; ++k) {
            std::size_t v = 0, from = i;
            while (i < n && t[i] >= '0' && t[i] <= '9' && i - from < 12) v = v * 10 + std::size_t(t[i++] - '0');
            if (i == from || i >= n || t[i] != ',') return false;
            ++i;
            lengths_.push_back(v);
        }
        // From the left up to the open column (or to the end) ...
        const std::size_t left = l.open == RowLayout::npos ? cols : l.open;
        std::size_t next = 0;
        for (std::size_t c = 0; c < left; ++c) {
            if (c > 0) {
                if (i >= n || t[i] != ',') return false;
                ++i;
            }
            std::size_t e;
            if (l.sized[c]) {
                if (lengths_[next] > n - i) return false;
                e = i + lengths_[next++];
            } else {
                const void* comma = std::memchr(t + i, ',', n - i);
                e = comma ? static_cast<std::size_t>(static_cast<const char*>(comma) - t) : n;
                if (e == i) return false;
            }
            pieces_[c] = Piece{i, e - i, false, false};
            i = e;
        }
        if (l.open == RowLayout::npos) {
            if (i != n) return false;
        } else {
            // ... then from the right back to it: what is left between is its value.
            if (left > 0) {
                if (i >= n || t[i] != ',') return false;
                ++i;
            }
            std::size_t j = n, back = lengths_.size();
            for (std::size_t c = cols; c-- > l.open + 1;) {
                std::size_t from;
                if (l.sized[c]) {
                    std::size_t len = lengths_[--back];
                    if (len > j - i) return false;
                    from = j - len;
                } else {
                    from = j;
                    while (from > i && t[from - 1] != ',') --from;
                    if (from == j) return false;
                }
                if (from <= i || t[from - 1] != ',') return false;
                pieces_[c] = Piece{from, j - from, false, false};
                j = from - 1;
            }
            pieces_[l.open] = Piece{i, j - i, false, false};
        }
        for (std::size_t c = 0; c < cols; ++c)
            if (kinds[c] != Kind::Plain && (kinds[c] != Kind::Number || point != '.'))
                convert(pieces_[c], kinds[c], point, text);
        out.resize(cols);
        for (std::size_t c = 0; c < cols; ++c) {
            const Piece& p = pieces_[c];
            out[c] = CellRef{(p.inScratch ? buffers_[turn_].data() : t) + p.at, p.size, false};
        }
        return true;
    }

private:
    struct Piece {
        std::size_t at = 0, size = 0;
        bool inScratch = false, null = true;
    };

    // The driver's own changes to a value of these types.
    void convert(Piece& p, Kind kind, char point, std::string_view text) {
        std::string_view v = p.inScratch ? std::string_view(scratch()).substr(p.at, p.size) : text.substr(p.at, p.size);
        switch (kind) {
        case Kind::Bool: {
            // "f", "n", "0" are false; anything else is true.
            char f = v.empty() ? '\0' : v[0];
            bool no = f == 'f' || f == 'F' || f == 'n' || f == 'N' || f == '0';
            put(p, no ? "0" : "1");
            break;
        }
        case Kind::Number: {
            // The locale's decimal point for the first '.'.
            std::size_t dot = point == '.' ? std::string_view::npos : v.find('.');
            if (dot == std::string_view::npos) break;
            std::string changed(v);
            changed[dot] = point;
            put(p, changed);
            break;
        }
        case Kind::Date: {
            if (canonicalDate(v)) break;
            // What the driver prints for a date it reads with "%4d-%2d-%2d"
            // ("infinity", years past 9999, BC dates).
            std::string z(v);
            int y = 0, m = 0, d = 0;
            std::sscanf(z.c_str(), "%4d-%2d-%2d", &y, &m, &d);
            char buf[64];
            int len = std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2d", y, m, d);
            put(p, std::string_view(buf, static_cast<std::size_t>(std::clamp(len, 0, static_cast<int>(sizeof buf) - 1))));
            break;
        }
        default: break;
        }
    }
    void put(Piece& p, std::string_view v) {
        p.inScratch = true;
        p.at = scratch().size();
        p.size = v.size();
        scratch().append(v);
    }

    std::string& scratch() { return buffers_[turn_]; }

    std::vector<Piece> pieces_;
    std::vector<std::size_t> lengths_;
    std::string buffers_[2];
    int turn_ = 0;
};

char decimalPoint() {
    std::lock_guard<std::mutex> lock(localeLock());
    const char* p = std::localeconv()->decimal_point;
    return p && *p ? *p : '.';
}

}  // namespace

// The statement handle of a read that runs again and again, its columns
// bound to the reader's buffers from one run to the next.
struct KeptRead {
    explicit KeptRead(SQLHDBC dbc) : st(dbc), reader(st.h, kMaxBlock, 1) {}
    static constexpr std::size_t kMaxBlock = 64;   // rows of a block: a page's, at most
    StmtHandle st;
    BlockReader reader;
};

std::string scrub(std::string text) {
    std::vector<std::string> pw = passwords(connString());
    for (const auto& p : passwords(connOptions())) pw.push_back(p);
    // The whole braced form first, before the value inside it.
    std::sort(pw.begin(), pw.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const auto& p : pw) {
        // A very short password cannot be told from ordinary text.
        if (p.size() < 3) continue;
        std::size_t at;
        while ((at = text.find(p)) != std::string::npos) text.replace(at, p.size(), "***");
    }
    return text;
}

Diag diagnostics(short handleType, void* handle) {
    Diag d;
    SQLCHAR st[6] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    std::vector<SQLCHAR> msg(4096);
    for (SQLSMALLINT i = 1;; ++i) {
        SQLRETURN rc = SQLGetDiagRec(handleType, handle, i, st, &native, msg.data(), SQLSMALLINT(msg.size()), &len);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
        std::string state(reinterpret_cast<char*>(st));
        std::string m(reinterpret_cast<char*>(msg.data()));
        // The driver's own trailer adds nothing to the server's words.
        for (const char* tail : {";\nError while executing the query", "\nError while executing the query"}) {
            std::size_t at = m.rfind(tail);
            if (at != std::string::npos && at + std::string(tail).size() == m.size()) m.erase(at);
        }
        while (!m.empty() && (m.back() == '\n' || m.back() == ';' || m.back() == ' ')) m.pop_back();
        // Warnings (01xxx, 25001 ...) come before the error that matters.
        if (d.state.empty() || (d.state.rfind("01", 0) == 0 && state.rfind("01", 0) != 0)) {
            d.state = state;
            d.message = m;
        } else if (state == d.state && d.message.find(m) == std::string::npos) {
            d.message += "\n" + m;
        }
    }
    if (d.state.empty()) d.state = "HY000";
    d.message = scrub(d.message);
    // The driver tells a lost link in English only: the user is told what
    // it means (the next statement connects again).
    if (linkLost(d))
        d.message = "A conexão com o banco de dados foi perdida (servidor reiniciado ou sessão encerrada); a próxima "
                    "operação conecta de novo. " + d.message;
    return d;
}

bool linkLost(const Diag& d) {
    if (d.state.rfind("08", 0) == 0 || d.state == "57P01" || d.state == "57P02" || d.state == "57P03") return true;
    // The driver reports some losses of the link without a state of class 08.
    for (const char* words : {"server closed the connection", "no connection to the server",
                              "could not send data to server", "connection is not open"})
        if (d.message.find(words) != std::string::npos) return true;
    return false;
}

void Connection::note(const Diag& d) {
    forgetTables();
    if (callerTxn_ && !failedTxn_) {
        failedTxn_ = true;
        failMessage_ = d.message;
    }
    if (!linkLost(d)) return;
    broken_ = true;
    if (callerTxn_) lostTxn_ = true;
    scs_ = -1;
}

int transactionEffect(std::string_view sql) { return scanTransaction(sql, nullptr); }

int scanTransaction(std::string_view sql, std::size_t* first) {
    int effect = -1;
    if (first) *first = std::string_view::npos;
    std::size_t i = 0, n = sql.size();
    bool atStart = true;
    auto word = [&](std::size_t& k) {
        while (k < n && std::isspace(static_cast<unsigned char>(sql[k]))) ++k;
        std::string w;
        while (k < n && (std::isalnum(static_cast<unsigned char>(sql[k])) || sql[k] == '_'))
            w += char(std::toupper(static_cast<unsigned char>(sql[k++])));
        return w;
    };
    while (i < n) {
        char c = sql[i];
        char d = i + 1 < n ? sql[i + 1] : '\0';
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '-' && d == '-') {
            while (i < n && sql[i] != '\n') ++i;
        } else if (c == '/' && d == '*') {
            std::size_t e = sql.find("*/", i + 2);
            i = e == std::string_view::npos ? n : e + 2;
        } else if (atStart && std::isalpha(static_cast<unsigned char>(c))) {
            atStart = false;
            std::string w = word(i);
            std::size_t k = i;
            std::string next = word(k);
            const std::size_t at = i - w.size();
            if (w == "BEGIN" || (w == "START" && next == "TRANSACTION")) effect = 1;
            else if ((w == "COMMIT" || w == "ROLLBACK") && next != "PREPARED" && next != "TO") effect = 0;
            else if (w == "END" || w == "ABORT" || (w == "PREPARE" && next == "TRANSACTION")) effect = 0;
            else if ((w == "COMMIT" || w == "ROLLBACK") && next == "PREPARED" && first && *first == std::string_view::npos)
                *first = at;
            if (effect >= 0 && first && *first == std::string_view::npos) *first = at;
        } else if (c == '\'' || c == '"') {
            bool esc = c == '\'' && i > 0 && (sql[i - 1] == 'E' || sql[i - 1] == 'e');
            for (++i; i < n; ++i) {
                if (esc && sql[i] == '\\') ++i;
                else if (sql[i] == c && !(i + 1 < n && sql[i + 1] == c)) break;
                else if (sql[i] == c) ++i;
            }
            ++i;
            atStart = false;
        } else if (c == '$') {
            std::size_t e = i + 1;
            while (e < n && (std::isalnum(static_cast<unsigned char>(sql[e])) || sql[e] == '_')) ++e;
            if (e < n && sql[e] == '$') {
                std::string_view tag = sql.substr(i, e - i + 1);
                std::size_t close = sql.find(tag, e + 1);
                i = close == std::string_view::npos ? n : close + tag.size();
            } else {
                ++i;
            }
            atStart = false;
        } else {
            atStart = c == ';';
            ++i;
        }
    }
    return effect;
}

void Connection::track(std::string_view sql) {
    int effect = transactionEffect(sql);
    // Nothing to forget and no transaction to watch: the text need not be read.
    if (!tables_.empty() || definitionsInTxn_ || callerTxn_ || effect == 1) {
        if (changesDefinitions(sql, definitionsInTxn_)) {
            forgetTables();
            if (callerTxn_ || effect == 1) definitionsInTxn_ = true;
        }
        if (effect == 0) definitionsInTxn_ = false;
    }
    if (effect >= 0) callerTxn_ = effect == 1;
}

const std::vector<RawRow>* Connection::knownTable(const std::string& name) const {
    auto it = tables_.find(name);
    return it == tables_.end() ? nullptr : &it->second;
}

void Connection::keepTable(const std::string& name, std::vector<RawRow> columns) {
    tables_[name] = std::move(columns);
}

void Connection::forgetTables() { tables_.clear(); }

bool changesDefinitions(std::string_view sql, bool undoing) {
    for (std::size_t i = 0; i < sql.size();) {
        char c = sql[i];
        if (c == '\'' || c == '"') {
            // A literal's or a quoted name's words say nothing.
            bool esc = c == '\'' && i > 0 && (sql[i - 1] == 'E' || sql[i - 1] == 'e');
            for (++i; i < sql.size(); ++i) {
                if (esc && sql[i] == '\\') ++i;
                else if (sql[i] == c && !(i + 1 < sql.size() && sql[i + 1] == c)) break;
                else if (sql[i] == c) ++i;
            }
            ++i;
            continue;
        }
        if (!std::isalpha(static_cast<unsigned char>(c)) && c != '_') {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_')) ++j;
        std::string_view w = sql.substr(i, j - i);
        i = j;
        if (w.size() < 2 || w.size() > 11) continue;
        // Compared in place: every word of every statement passes here.
        auto is = [&w](std::string_view word) {
            return w.size() == word.size() && std::equal(w.begin(), w.end(), word.begin(), [](char a, char b) {
                       return std::toupper(static_cast<unsigned char>(a)) == b;
                   });
        };
        for (std::string_view word : {"CREATE", "ALTER", "DROP", "DO", "DISCARD", "RESET", "SEARCH_PATH", "SET_CONFIG"})
            if (is(word)) return true;
        if (undoing && is("ROLLBACK")) return true;
    }
    return false;
}

int Connection::refuseFailed(std::string_view sql) {
    if (!failedTxn_ && !lostTxn_) return 0;
    const bool lost = lostTxn_;
    // Always 90: a caller that retries on a duplicate key or a held row must
    // not take a refusal for one.
    std::string message = lost ? std::string(LostInTransaction)
                               : failMessage_.empty() ? std::string("Um comando anterior da transação falhou.")
                                                      : failMessage_;
    std::string state = lost ? "08003" : "25P02";
    if (transactionEffect(sql) == 0) {
        // The transaction ends here: a ROLLBACK is what happened anyway (the
        // server's side is cleared, too); a COMMIT cannot be.
        bool commit = false;
        std::size_t k = 0;
        while (k < sql.size() && std::isspace(static_cast<unsigned char>(sql[k]))) ++k;
        for (const char* w : {"COMMIT", "END", "PREPARE"}) commit = commit || startsWithNoCase(sql, k, w);
        rollbackAll();
        if (!commit) return ok();
        if (!lost) message = "A transação foi desfeita porque um comando falhou: nada dela foi gravado.\n" + message;
    }
    return fail(FileSystemErr, message, state);
}

int Connection::standardConformingStrings() {
    settle();
    if (scs_ >= 0 || !dbc_ || broken_) return scs_;
    StmtHandle st(static_cast<SQLHDBC>(dbc_));
    Raw v;
    if (SQL_SUCCEEDED(SQLExecDirect(st.h, (SQLCHAR*)"SHOW standard_conforming_strings", SQL_NTS)) &&
        SQL_SUCCEEDED(SQLFetch(st.h)) && cell(st.h, 1, v) && v)
        scs_ = *v == "off" ? 0 : 1;
    return scs_;
}

int codeOf(const std::string& state) {
    if (state == "23505") return DupKeyErr;
    if (state == "55P03") return IsHeldErr;
    return FileSystemErr;
}

bool streamable(std::string_view sql) { return shapeOf(sql).streamable; }

QueryShape shapeOf(std::string_view sql) {
    QueryShape shape;
    std::size_t i = 0, n = sql.size();
    auto skipSpace = [&](std::size_t& k) {
        for (;;) {
            while (k < n && std::isspace(static_cast<unsigned char>(sql[k]))) ++k;
            if (k + 1 < n && sql[k] == '-' && sql[k + 1] == '-') {
                while (k < n && sql[k] != '\n') ++k;
                continue;
            }
            if (k + 1 < n && sql[k] == '/' && sql[k + 1] == '*') {
                std::size_t e = sql.find("*/", k + 2);
                k = e == std::string_view::npos ? n : e + 2;
                continue;
            }
            break;
        }
    };
    skipSpace(i);
    while (i < n && sql[i] == '(') {
        ++i;
        skipSpace(i);
    }
    if (!(startsWithNoCase(sql, i, "SELECT") || startsWithNoCase(sql, i, "WITH") || startsWithNoCase(sql, i, "VALUES") ||
          startsWithNoCase(sql, i, "TABLE")))
        return shape;
    std::size_t end = n;
    std::string prev;
    int depth = 0;
    long limit = -1;
    for (std::size_t k = i; k < n;) {
        char c = sql[k];
        if (c == '(') ++depth;
        if (c == ')' && --depth < 0) limit = -1;   // the LIMIT was of a parenthesised part
        if (c == '\'') {
            bool esc = k > 0 && (sql[k - 1] == 'E' || sql[k - 1] == 'e');
            ++k;
            while (k < n) {
                if (esc && sql[k] == '\\') {
                    k += 2;
                    continue;
                }
                if (sql[k] == '\'') {
                    if (k + 1 < n && sql[k + 1] == '\'') {
                        k += 2;
                        continue;
                    }
                    break;
                }
                ++k;
            }
            ++k;
            continue;
        }
        if (c == '"') {
            std::size_t e = sql.find('"', k + 1);
            k = e == std::string_view::npos ? n : e + 1;
            continue;
        }
        if (c == '$') {
            std::size_t e = k + 1;
            while (e < n && (std::isalnum(static_cast<unsigned char>(sql[e])) || sql[e] == '_')) ++e;
            if (e < n && sql[e] == '$') {
                std::string tag(sql.substr(k, e - k + 1));
                std::size_t close = sql.find(tag, e + 1);
                k = close == std::string_view::npos ? n : close + tag.size();
                continue;
            }
            ++k;
            continue;
        }
        if ((c == '-' && k + 1 < n && sql[k + 1] == '-') || (c == '/' && k + 1 < n && sql[k + 1] == '*')) {
            skipSpace(k);
            continue;
        }
        if (c == ';') {
            std::size_t r = k + 1;
            for (;;) {
                skipSpace(r);
                if (r < n && sql[r] == ';') {
                    ++r;
                    continue;
                }
                break;
            }
            if (r < n) return shape;  // more than one statement
            end = k;
            k = n;
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t e = k;
            std::string w;
            while (e < n && (std::isalnum(static_cast<unsigned char>(sql[e])) || sql[e] == '_'))
                w += char(std::toupper(static_cast<unsigned char>(sql[e++])));
            if (w == "INTO" || w == "INSERT" || w == "UPDATE" || w == "DELETE" || w == "MERGE") return shape;
            if (prev == "FOR" && (w == "SHARE" || w == "NO" || w == "KEY")) return shape;
            if (depth == 0 && w == "LIMIT") {
                std::size_t d = e;
                skipSpace(d);
                std::size_t digits = d;
                while (digits < n && std::isdigit(static_cast<unsigned char>(sql[digits]))) ++digits;
                limit = digits > d && digits - d < 10 ? std::strtol(std::string(sql.substr(d, digits - d)).c_str(), nullptr, 10)
                                                      : -1;
                e = digits > d ? digits : e;
            } else if (depth == 0 && w != "OFFSET" && w != "ROW" && w != "ROWS") {
                limit = -1;   // more of the query after its LIMIT (a UNION ...)
            }
            prev = w;
            k = e;
            continue;
        }
        ++k;
    }
    while (end > 0 && std::isspace(static_cast<unsigned char>(sql[end - 1]))) --end;
    shape.streamable = true;
    shape.end = end;
    shape.limit = limit;
    return shape;
}

// ------------------------------------------------------------ Connection --

std::shared_ptr<Connection> Connection::existing() {
    if (tls.gone) return nullptr;
    return tls.conn;
}

std::shared_ptr<Connection> Connection::current() {
    if (tls.gone) {
        fail(FileSystemErr, "A conexão deste processo já foi encerrada.", "08003");
        return nullptr;
    }
    // A link lost inside the caller's transaction is given back until the
    // caller rolls back: nothing of that transaction may run on a new one.
    if (tls.conn && tls.conn->broken_ && !tls.conn->lostTxn_) tls.conn.reset();
    if (tls.conn) return tls.conn;
    if (connString().empty()) {
        fail(FileSystemErr, "Conexão com o banco de dados não configurada.", "08001");
        return nullptr;
    }
    std::string full = connString();
    if (!full.empty() && full.back() != ';') full += ';';
    // The driver's communication log would copy every statement (and data) to /tmp.
    full += "CommLog=0;";
    full += connOptions();
    std::shared_ptr<Connection> c(new Connection());
    if (c->connect(full) != 0) return nullptr;
    tls.conn = c;
    return c;
}

void Connection::closeCurrent() {
    if (tls.gone || !tls.conn) return;
    tls.conn->endPrivate();
    tls.conn.reset();
}

int Connection::connect(const std::string& conn) {
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment(), &dbc)))
        return fail(FileSystemErr, "Gerenciador ODBC indisponível.", "HY001");
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(15), 0);
    SQLRETURN rc;
    {
        std::lock_guard<std::mutex> lock(localeLock());
        rc = SQLDriverConnect(dbc, nullptr, (SQLCHAR*)conn.c_str(), SQL_NTS, nullptr, 0, nullptr,
                              SQL_DRIVER_NOPROMPT);
    }
    if (!SQL_SUCCEEDED(rc)) {
        Diag d = diagnostics(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        return fail(FileSystemErr, d.message, d.state);
    }
    dbc_ = dbc;
    // Our texts are UTF-8 whatever the driver guessed from the locale.
    Diag d;
    if (execQuiet("SET client_encoding TO 'UTF8'", &d) != 0) {
        disconnect();
        return fail(FileSystemErr, d.message, d.state);
    }
    // Backslashes in quoted literals are plain text on every connection of
    // the program, whatever the server's or the database's default.
    execQuiet("SET standard_conforming_strings = on");
    for (const auto& sql : connStatements()) execQuiet(sql);
    standardConformingStrings();
    return ok();
}

void Connection::disconnect() {
    settle();
    kept_.clear();
    if (!dbc_) return;
    {
        std::lock_guard<std::mutex> lock(localeLock());
        SQLDisconnect(static_cast<SQLHDBC>(dbc_));
        SQLFreeHandle(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_));
    }
    dbc_ = nullptr;
}

Connection::~Connection() {
    endPrivate();
    disconnect();
}

std::string Connection::nextCursorName() { return "lumo_cur" + std::to_string(++cursorSeq_); }

void Connection::endPrivate() {
    settle();
    if (!private_ || !dbc_) return;
    private_ = false;
    privateCursors_ = 0;
    execQuiet("COMMIT");
}

void Connection::rollbackAll() {
    settle();
    private_ = false;
    privateCursors_ = 0;
    callerTxn_ = lostTxn_ = failedTxn_ = false;
    failMessage_.clear();
    scs_ = -1;  // a setting made inside the transaction is undone
    forgetTables();
    definitionsInTxn_ = false;
    if (dbc_ && !broken_) execQuiet("ROLLBACK");
}

int Connection::execQuiet(const std::string& sql, Diag* diag) {
    settle();
    if (!dbc_ || lostTxn_ || failedTxn_) return FileSystemErr;
    StmtHandle st(static_cast<SQLHDBC>(dbc_));
    SQLRETURN rc = SQLExecDirect(st.h, (SQLCHAR*)sql.c_str(), SQL_NTS);
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
        Diag d = diagnostics(SQL_HANDLE_STMT, st.h);
        note(d);
        int code = codeOf(d.state);
        if (diag) *diag = std::move(d);
        return code;
    }
    return 0;
}

int Connection::exec(const std::string& sql, const std::vector<Raw>& params, std::vector<RawRow>* rows,
                     std::int64_t* affected, std::vector<std::size_t>* widths) {
    if (failedTxn_ || lostTxn_) return refuseFailed(sql);
    if (!dbc_) return fail(FileSystemErr, "Sem conexão com o banco de dados.", "08003");
    endPrivate();  // settles a read ahead, too
    if (rows && widths) {
        if (!allocatorSet_) {
            // Before the connection's first page: the server process builds
            // and frees one value of 1 MiB, and its allocator (glibc's) then
            // keeps freed memory up to twice that, where it would hand back
            // to the system whatever a statement freed at the top of its heap
            // and fault it in again for the next one (after some reads had
            // shaped that heap, a page could take twice as long on the same
            // plan). Not at connect: faulting that value in costs a start,
            // or a connection that reads no pages, up to tens of ms on some
            // virtual machines.
            allocatorSet_ = true;
            execQuiet("SELECT length(repeat(' ', 1048576))");
        }
        auto at = kept_.find(widths);
        if (at == kept_.end()) {
            if (kept_.size() >= kKeptReads) kept_.clear();
            auto k = std::make_unique<KeptRead>(static_cast<SQLHDBC>(dbc_));
            at = k->st.h ? kept_.emplace(widths, std::move(k)).first : kept_.end();
        }
        if (at != kept_.end()) {
            SQLHSTMT h = at->second->st.h;
            int rc = execOn(h, at->second.get(), sql, params, rows, affected, widths);
            // Closed for the next run; bindings of its columns stay.
            SQLFreeStmt(h, SQL_CLOSE);
            if (!params.empty()) SQLFreeStmt(h, SQL_RESET_PARAMS);
            if (rc) kept_.erase(at);   // the next run starts afresh
            return rc;
        }
    }
    StmtHandle st(static_cast<SQLHDBC>(dbc_));
    return execOn(st.h, nullptr, sql, params, rows, affected, widths);
}

int Connection::execOn(void* stmt, KeptRead* kept, const std::string& sql, const std::vector<Raw>& params,
                       std::vector<RawRow>* rows, std::int64_t* affected, std::vector<std::size_t>* widths) {
    const SQLHSTMT h = static_cast<SQLHSTMT>(stmt);
    std::vector<SQLLEN> ind(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
        const Raw& p = params[i];
        ind[i] = p ? SQLLEN(p->size()) : SQL_NULL_DATA;
        SQLULEN size = p && !p->empty() ? p->size() : 1;
        SQLBindParameter(h, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, size, 0,
                         p ? const_cast<char*>(p->data()) : nullptr, p ? SQLLEN(p->size()) : 0, &ind[i]);
    }
    SQLRETURN rc = SQLExecDirect(h, (SQLCHAR*)sql.c_str(), SQL_NTS);
    // A repeated read (given its widths) is a query the driver built: it
    // neither ends a transaction nor changes a definition, so its text need
    // not be read.
    if (!widths) track(sql);
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
        Diag d = diagnostics(SQL_HANDLE_STMT, h);
        note(d);
        return fail(codeOf(d.state), d.message, d.state);
    }
    if (affected) {
        SQLLEN n = 0;
        SQLRowCount(h, &n);
        *affected = n;
    }
    if (rows) {
        SQLSMALLINT cols = 0;
        Diag err;
        // The rows given are overwritten in place (a pager's previous page).
        if (toRowResult(h, cols, &err)) {
            if (kept) {
                // The driver has the whole result already: a block as large as it is.
                SQLLEN count = 0;
                if (SQL_SUCCEEDED(SQLRowCount(h, &count)) && count > 0)
                    kept->reader.expect(static_cast<std::size_t>(count));
            }
            if (int c = kept ? readBlocks(h, cols, kept->reader, *rows, widths) : readResult(h, cols, *rows, widths)) {
                note(Diag{fileerrorcode(), fileerror()});
                return c;
            }
        } else {
            rows->clear();
            if (!err.state.empty()) return fail(codeOf(err.state), err.message, err.state);
        }
    }
    return ok();
}

// ---------------------------------------------------------------- streams --

int Stream::next(RawRow& row) {
    const CellRow* cells = nullptr;
    int rc = next(cells);
    if (rc) return rc;
    row.resize(cells->size());
    for (std::size_t i = 0; i < cells->size(); ++i) {
        const CellRef& c = (*cells)[i];
        if (c.null) row[i].reset();
        else row[i] = std::string(c.view());
    }
    return 0;
}

// A query's rows read in batches through a server cursor. Where every
// column is of a type whose text the driver passes on as the server sends it
// (or changes in a way we repeat: booleans, dates, the decimal point), the
// cursor yields each row as one text (the server's form of a record), which
// saves the driver's per-value work; any other query is read column by
// column.
// The thread that runs a stream's next FETCH while the rows of the current
// batch are read: one job at a time, each on a statement handle of its own
// that the thread also releases first (what the driver allocated for a
// batch goes back from the thread that allocated it).
class AheadThread {
public:
    ~AheadThread() {
        {
            std::lock_guard<std::mutex> lock(m_);
            quit_ = true;
        }
        cv_.notify_all();
        if (t_.joinable()) t_.join();
    }
    void post(SQLHSTMT st, std::string text) {
        {
            std::lock_guard<std::mutex> lock(m_);
            st_ = st;
            text_ = std::move(text);
            state_ = Queued;
        }
        if (!t_.joinable()) t_ = std::thread([this] { loop(); });
        cv_.notify_all();
    }
    // The thread has been started (by a first job).
    bool running() const { return t_.joinable(); }
    bool busy() {
        std::lock_guard<std::mutex> lock(m_);
        return state_ != Idle;
    }
    // Waits for the job posted: its SQLExecDirect result.
    SQLRETURN wait() {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [&] { return state_ == Done; });
        state_ = Idle;
        return rc_;
    }

private:
    enum State { Idle, Queued, Done };
    void loop() {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            cv_.wait(lock, [&] { return quit_ || state_ == Queued; });
            if (state_ != Queued) return;
            SQLHSTMT st = st_;
            std::string text = text_;
            lock.unlock();
            SQLFreeStmt(st, SQL_CLOSE);
            SQLRETURN rc = SQLExecDirect(st, (SQLCHAR*)text.c_str(), SQL_NTS);
            lock.lock();
            rc_ = rc;
            state_ = Done;
            cv_.notify_all();
        }
    }

    std::thread t_;
    std::mutex m_;
    std::condition_variable cv_;
    SQLHSTMT st_ = SQL_NULL_HSTMT;
    std::string text_;
    SQLRETURN rc_ = SQL_SUCCESS;
    State state_ = Idle;
    bool quit_ = false;
};

class CursorStream : public Stream {
public:
    explicit CursorStream(std::shared_ptr<Connection> c)
        : c_(std::move(c)),
          lanes_{Lane(static_cast<SQLHDBC>(c_->dbc_)), Lane(static_cast<SQLHDBC>(c_->dbc_))},
          closer_(static_cast<SQLHDBC>(c_->dbc_)) {}
    ~CursorStream() override { close(); }

    int start(const std::string& query, bool tryRowText) {
        if (tryRowText) layout_ = rowLayout(query);
        fast_ = !layout_.kinds.empty() && c_->fastRowTexts();
        name_ = c_->nextCursorName();
        bool begin = !c_->private_;
        std::string text = begin ? "BEGIN;" : "";
        text += "DECLARE " + name_ + " NO SCROLL CURSOR WITH HOLD FOR ";
        if (layout_.kinds.empty()) text += query;
        else if (fast_) text += rowTextSelect(query, layout_);
        else text += "SELECT ROW(lumo_r.*) FROM (\n" + query + "\n) lumo_r";
        text += "\n;FETCH FORWARD " + std::to_string(kFirst) + " FROM " + name_;
        SQLHSTMT st = lane().st.h;
        SQLRETURN rc = SQLExecDirect(st, (SQLCHAR*)text.c_str(), SQL_NTS);
        bool callerTxn = begin && rc == SQL_SUCCESS_WITH_INFO && hasState(SQL_HANDLE_STMT, st, "25001");
        if (!SQL_SUCCEEDED(rc)) {
            Diag d = diagnostics(SQL_HANDLE_STMT, st);
            c_->note(d);
            bool callerTxnErr = hasState(SQL_HANDLE_STMT, st, "25001");
            SQLFreeStmt(st, SQL_CLOSE);
            // Our own BEGIN must not leave an aborted transaction behind.
            if (begin && !callerTxnErr) c_->execQuiet("ROLLBACK");
            if (!begin) c_->rollbackAll();
            closed_ = true;
            return fail(codeOf(d.state), d.message, d.state);
        }
        if (begin && !callerTxn) c_->private_ = true;
        if (c_->private_) {
            ++c_->privateCursors_;
            inPrivate_ = true;
        }
        open_ = true;
        return enter(kFirst);
    }

    int next(const CellRow*& row) override {
        for (;;) {
            Lane& l = lane();
            if (pos_ < blockRows_) {
                std::size_t r = pos_++;
                bool good;
                if (layout_.kinds.empty()) {
                    cells_.resize(cols_);
                    good = true;
                    for (std::size_t c = 0; c < cols_ && good; ++c) good = l.reader.cell(r, c, cells_[c]);
                } else {
                    CellRef text;
                    good = l.reader.cell(r, 0, text);
                    if (good && (text.null || !(fast_ ? splitter_.split(text.view(), layout_, point_, cells_)
                                                      : splitter_.split(text.view(), layout_.kinds, point_, cells_)))) {
                        drop();
                        failed();
                        return fail(FileSystemErr, "Linha do resultado em formato inesperado.", "HY000");
                    }
                }
                if (!good) return driverError(l.st.h);
                row = &cells_;
                return 0;
            }
            if (l.inResult) {
                int n = l.reader.fetch();
                if (n < 0) return driverError(l.st.h);
                if (n > 0) {
                    blockRows_ = static_cast<std::size_t>(n);
                    pos_ = 0;
                    point_ = decimalPoint();
                    if (!sized_) {
                        size(l.reader.blockBytes() / blockRows_);
                        readAhead();
                    }
                    continue;
                }
                blockRows_ = pos_ = 0;
                // The rows of the batch's next FETCH.
                Diag err;
                if (more(l, err)) continue;
                if (!err.state.empty()) {
                    c_->note(err);
                    drop();
                    failed();
                    return fail(codeOf(err.state), err.message, err.state);
                }
                // Released by the next FETCH on this handle, or now after the last.
                if (done_ && !ahead_.busy() && !landed_) l.close();
                l.inResult = false;
            }
            // The next batch: the one read ahead, or read now.
            if (batchAhead() || landed_) {
                if (!landed_) land();
                landed_ = false;
                cur_ ^= 1;
                if (aheadFailed_) {
                    aheadFailed_ = false;
                    return fail(aheadError_.code, aheadError_.message, aheadError_.state);
                }
                if (lane().inResult) readAhead();
                continue;
            }
            if (done_ || !open_) return RecordNotAvailable;
            int rc = fetch();
            if (rc) return rc;
        }
    }

    void close() override {
        drop();
        closeCursor();
        land();
        closed_ = true;
    }

    // The next row of a row-text block comes from the block in hand, and a
    // row that fails to split leaves the one before as it was.
    bool keepsRow() const override { return !layout_.kinds.empty() && pos_ < blockRows_; }

    // Waits for the batch being read ahead (Connection::settle).
    void land() {
        if (c_->ahead_ == this) c_->ahead_ = nullptr;
        if (!ahead_.busy()) return;
        SQLRETURN rc = ahead_.wait();
        if (closing_) {
            // The cursor's close, sent in the background: a failure is
            // noted as a close run in turn would note it.
            closing_ = false;
            if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) c_->note(diagnostics(SQL_HANDLE_STMT, closer_.h));
            SQLFreeStmt(closer_.h, SQL_CLOSE);
            return;
        }
        landed_ = true;
        Lane& l = lanes_[cur_ ^ 1];
        if (!SQL_SUCCEEDED(rc)) {
            Diag d = diagnostics(SQL_HANDLE_STMT, l.st.h);
            c_->note(d);
            SQLFreeStmt(l.st.h, SQL_CLOSE);
            aheadFailed_ = true;
            aheadError_ = {codeOf(d.state), d.message, d.state};
            failed();
            return;
        }
        // A short batch was the last: the cursor (and our transaction) end now, as
        // they would have had it been read in turn.
        Diag err;
        if (!open(l, aheadAsked_, err)) {
            aheadFailed_ = true;
            aheadError_ = {codeOf(err.state), err.message, err.state};
            failed();
        }
    }

    // Rows of the first FETCH, sent with the cursor's declaration.
    static constexpr int kFirst = 64;

private:
    // A batch is a few FETCHes sent at once: the server makes the rows of
    // one while the driver takes in those of the one before. Each FETCH
    // stays small, as the server stores all its rows before sending any,
    // which costs it far more per row once they pass a few hundred KB; the
    // batch has at most kBatchRows rows or about kBatchBytes of values, and
    // the driver holds two batches (the one read and the one read ahead).
    static constexpr std::size_t kFetchBytes = 48 * 1024;
    static constexpr std::size_t kBatchBytes = 512 * 1024;
    static constexpr int kFetchRows = 2000;
    static constexpr int kBatchRows = 10000;
    static constexpr int kMaxFetches = 16;

    // A statement handle with its bound buffers; batches alternate between two.
    struct Lane {
        StmtHandle st;
        BlockReader reader;
        bool inResult = false;  // holds a batch not read to its end
        int asked = 0;          // rows asked by each FETCH of it
        explicit Lane(SQLHDBC dbc) : st(dbc), reader(st.h) {}
        void close() {
            SQLFreeStmt(st.h, SQL_CLOSE);
            inResult = false;
        }
    };
    struct Error {
        int code = 0;
        std::string message, state;
    };

    Lane& lane() { return lanes_[cur_]; }
    // A batch (not the cursor's close) is being read ahead.
    bool batchAhead() { return !closing_ && ahead_.busy(); }

    // How the query's rows come as one text each, when every column can be
    // read from it; no kinds otherwise. The server only describes the query
    // for this (nothing runs), before any transaction of ours begins.
    RowLayout rowLayout(const std::string& query) {
        return layoutOf(describedTypes(static_cast<SQLHDBC>(c_->dbc_), query));
    }

    // The statement of a batch.
    std::string batchText() const {
        std::string one = "FETCH FORWARD " + std::to_string(perFetch_) + " FROM " + name_;
        std::string text = one;
        for (int i = 1; i < fetches_; ++i) text += ";" + one;
        return text;
    }

    // The batch size from the bytes of a row of the first block (the
    // driver and the server add some for each value).
    void size(std::size_t rowBytes) {
        sized_ = true;
        std::size_t perRow = rowBytes + 16 * std::max<std::size_t>(cols_, 1);
        perFetch_ = static_cast<int>(std::clamp<std::size_t>(kFetchBytes / perRow, 16, kFetchRows));
        std::size_t perBatch = std::clamp<std::size_t>(kBatchBytes / perRow, 1, kBatchRows);
        maxFetches_ = static_cast<int>(std::clamp<std::size_t>(perBatch / perFetch_, 1, kMaxFetches));
        // The first batches are short, so that the rows start to come while
        // the server makes the next ones; they double up to the full size.
        fetches_ = 1;
    }

    int fetch() {
        Lane& l = lane();
        l.close();
        std::string text = batchText();
        SQLRETURN rc = SQLExecDirect(l.st.h, (SQLCHAR*)text.c_str(), SQL_NTS);
        if (!SQL_SUCCEEDED(rc)) {
            Diag d = diagnostics(SQL_HANDLE_STMT, l.st.h);
            c_->note(d);
            SQLFreeStmt(l.st.h, SQL_CLOSE);
            failed();
            return fail(codeOf(d.state), d.message, d.state);
        }
        return enter(perFetch_);
    }

    // The current lane's statement just ran: its batch is read from now on
    // (each FETCH of it asked for `asked` rows).
    int enter(int asked) {
        Diag err;
        if (!open(lane(), asked, err)) {
            failed();
            return fail(codeOf(err.state), err.message, err.state);
        }
        readAhead();
        return ok();
    }

    // A lane's statement holds a batch of at most `asked` rows, which the
    // driver keeps; they are read block by block. A short batch was the
    // last: the cursor is closed at once. False on an error (in `err`).
    bool open(Lane& l, int asked, Diag& err) {
        SQLSMALLINT cols = 0;
        if (!toRowResult(l.st.h, cols, &err)) {
            SQLFreeStmt(l.st.h, SQL_CLOSE);
            if (!err.state.empty()) return false;
            done_ = true;
            closeCursor();
            return true;
        }
        cols_ = static_cast<std::size_t>(cols);
        if (widths_.size() != cols_)
            widths_ = layout_.kinds.empty() ? columnWidths(l.st.h, cols) : std::vector<std::size_t>(cols_, 256);
        l.reader.bind(cols_, widths_);
        l.inResult = true;
        l.asked = asked;
        counted(l);
        return true;
    }

    // A FETCH that gave fewer rows than asked reached the end: the cursor
    // is closed at once.
    void counted(Lane& l) {
        SQLLEN got = -1;
        SQLRowCount(l.st.h, &got);
        if (got >= 0 && got < l.asked) {
            done_ = true;
            closeCursor();
        }
    }

    // Moves a lane to the rows of the next FETCH of its batch; false when
    // the batch has no more (or on an error, in `err`).
    bool more(Lane& l, Diag& err) {
        SQLRETURN rc = SQLMoreResults(l.st.h);
        if (rc == SQL_NO_DATA) return false;
        if (!SQL_SUCCEEDED(rc)) {
            err = diagnostics(SQL_HANDLE_STMT, l.st.h);
            return false;
        }
        SQLSMALLINT cols = 0;
        SQLNumResultCols(l.st.h, &cols);
        if (static_cast<std::size_t>(cols) != cols_) return false;
        counted(l);
        return true;
    }

    // While the rows of one batch are read, the server makes the next: its
    // FETCH runs on the other lane in a thread of its own, and everything
    // else that uses the connection waits for it first (Connection::settle).
    // Only inside our own transaction, where nothing but reads happens.
    void readAhead() {
        if (!sized_ || done_ || !open_ || !inPrivate_ || !c_->private_ || ahead_.busy() || landed_) return;
        c_->settle();
        Lane& l = lanes_[cur_ ^ 1];
        l.inResult = false;
        aheadAsked_ = perFetch_;
        ahead_.post(l.st.h, batchText());
        c_->ahead_ = this;
        fetches_ = std::min(fetches_ * 2, maxFetches_);
    }

    int driverError(SQLHSTMT st) {
        Diag d = diagnostics(SQL_HANDLE_STMT, st);
        c_->note(d);
        drop();
        failed();
        return fail(codeOf(d.state), d.message, d.state);
    }

    // Lets go of the batches in hand (the one read ahead, too).
    void drop() {
        land();
        landed_ = aheadFailed_ = false;
        for (Lane& l : lanes_) l.close();
        blockRows_ = pos_ = 0;
    }

    void failed() {
        done_ = true;
        open_ = false;
        if (inPrivate_ && c_->private_) c_->rollbackAll();
        inPrivate_ = false;
    }

    void closeCursor() {
        if (!open_) return;
        open_ = false;
        bool lastPrivate = false;
        if (inPrivate_ && c_->private_) {
            if (--c_->privateCursors_ <= 0) lastPrivate = true;
        }
        inPrivate_ = false;
        if (!c_->dbc_) return;
        std::string text = "CLOSE " + name_;
        if (lastPrivate) {
            c_->private_ = false;
            c_->privateCursors_ = 0;
            text += ";COMMIT";
        }
        // Where batches have been read ahead, the close goes the same way
        // while the last rows are read: the connection's next statement
        // waits for it first (Connection::settle). Whatever runs in the
        // background now (a batch of this stream's or of another's) lands
        // first. A result that came whole with the cursor's first rows is
        // closed in turn: a thread started for it would cost more than the
        // round trip it hides.
        c_->settle();
        land();
        if (!ahead_.running() || c_->lostTxn_ || c_->failedTxn_ || !closer_.h) {
            c_->execQuiet(text);
            return;
        }
        closing_ = true;
        ahead_.post(closer_.h, std::move(text));
        c_->ahead_ = this;
    }

    std::shared_ptr<Connection> c_;
    Lane lanes_[2];
    StmtHandle closer_;  // runs the cursor's close in the background
    int cur_ = 0;
    AheadThread ahead_;
    int perFetch_ = kFetchRows;  // rows asked by each FETCH of a batch
    int fetches_ = 1;            // FETCHes of the next batch
    int maxFetches_ = 1;         // ... once they have grown
    bool sized_ = false;         // the two set from the first rows
    int aheadAsked_ = 0;         // rows asked by each FETCH run ahead
    bool landed_ = false;       // the batch read ahead is in, not yet reached
    bool closing_ = false;      // the job in the background is the cursor's close
    bool aheadFailed_ = false;  // ... and it failed with aheadError_
    Error aheadError_;
    std::string name_;
    RowLayout layout_;                 // no kinds: read column by column
    bool fast_ = false;                // rows without NULLs come as their values joined
    std::vector<std::size_t> widths_;  // starting buffer widths of the result's columns
    std::size_t cols_ = 0;
    std::size_t blockRows_ = 0, pos_ = 0;
    CellRow cells_;
    RowSplitter splitter_;
    char point_ = '.';
    bool open_ = false, done_ = false, closed_ = false, inPrivate_ = false;
};

class PlainStream : public Stream {
public:
    explicit PlainStream(std::shared_ptr<Connection> c) : c_(std::move(c)), st_(static_cast<SQLHDBC>(c_->dbc_)) {}

    int start(const std::string& sql) {
        SQLRETURN rc = SQLExecDirect(st_.h, (SQLCHAR*)sql.c_str(), SQL_NTS);
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
            Diag d = diagnostics(SQL_HANDLE_STMT, st_.h);
            c_->note(d);
            done_ = true;
            return fail(codeOf(d.state), d.message, d.state);
        }
        Diag err;
        if (!toRowResult(st_.h, cols_, &err)) {
            done_ = true;
            if (!err.state.empty()) return fail(codeOf(err.state), err.message, err.state);
        }
        return ok();
    }
    int next(const CellRow*& row) override {
        if (done_) return RecordNotAvailable;
        int rc = fetchRow(st_.h, cols_, raw_);
        if (rc) {
            done_ = true;
            return rc;
        }
        cells_.resize(raw_.size());
        for (std::size_t i = 0; i < raw_.size(); ++i)
            cells_[i] = raw_[i] ? CellRef{raw_[i]->data(), raw_[i]->size(), false} : CellRef{};
        row = &cells_;
        return 0;
    }
    void close() override { done_ = true; }

private:
    std::shared_ptr<Connection> c_;
    StmtHandle st_;
    SQLSMALLINT cols_ = 0;
    RawRow raw_;
    CellRow cells_;
    bool done_ = false;
};

namespace {

std::atomic<bool> rowTextAllowed{true};

// The row-text check: values of every kind whose text RowSplitter re-makes,
// read both ways.
constexpr const char* kRowTextValues =
    "SELECT true, false, NULL::boolean, 2::int2, -3::int4, 4::int8, 5::oid, 1.5::numeric, -2.25::float8, "
    "0.5::float4, 'NaN'::numeric, date '2017-08-03', NULL::date, 'infinity'::date, date '0044-03-15 BC', "
    "E'a\\nb\\r\\tc'::text, ''::text, NULL::text, ' x '::char(4), E'\"(,)\\\\ \u00e3'::varchar, 'n'::name, "
    "'c'::\"char\"";
// The same types without a NULL, for a stream's joined form: texts that
// hold commas, that open like a record, and bytes beyond ASCII, in the
// columns whose lengths lead the row; the last ("char") is the one left
// between its neighbours.
constexpr const char* kRowTextJoined =
    "SELECT false, true, true, '-2'::int2, 3::int4, '-4'::int8, 6::oid, '-1.25'::numeric, 1e-5::float8, "
    "'-0.5'::float4, 'Infinity'::numeric, date '2024-02-29', date '1999-12-31', '-infinity'::date, "
    "date '0001-01-01 BC', '(,)'::text, E',\\n'::text, '\u00e3, \u00e9'::text, '(   '::char(4), ''::varchar, "
    "',)'::name, ','::\"char\"";
const Kind kRowTextKinds[] = {Kind::Bool,   Kind::Bool,   Kind::Bool,   Kind::Plain,  Kind::Plain, Kind::Plain,
                              Kind::Plain,  Kind::Number, Kind::Number, Kind::Number, Kind::Number, Kind::Date,
                              Kind::Date,   Kind::Date,   Kind::Date,   Kind::Plain,  Kind::Plain, Kind::Plain,
                              Kind::Plain,  Kind::Plain,  Kind::Plain,  Kind::Plain};

}  // namespace

void Connection::allowRowText(bool on) { rowTextAllowed = on; }

std::vector<int> Connection::rowTextKinds(const std::vector<std::string>& types) {
    static const std::pair<std::string_view, Kind> byType[] = {
        {"integer", Kind::Plain},   {"smallint", Kind::Plain}, {"bigint", Kind::Plain},
        {"bpchar", Kind::Plain},    {"character varying", Kind::Plain}, {"text", Kind::Plain},
        {"numeric", Kind::Number},  {"double precision", Kind::Number}, {"real", Kind::Number},
        {"boolean", Kind::Bool},    {"date", Kind::Date},
    };
    if (!rowTextReads()) return {};
    std::vector<int> kinds;
    kinds.reserve(types.size());
    for (const auto& t : types) {
        auto k = std::find_if(std::begin(byType), std::end(byType), [&](const auto& b) { return b.first == t; });
        kinds.push_back(k == std::end(byType) ? -1 : static_cast<int>(k->second));
    }
    return kinds;
}

bool Connection::splitRowText(std::string_view text, const std::vector<int>& kinds, RawRow& out) {
    thread_local RowSplitter splitter;
    thread_local std::vector<Kind> k;
    k.resize(kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) k[i] = static_cast<Kind>(kinds[i]);
    thread_local CellRow cells;
    if (!splitter.split(text, k, decimalPoint(), cells)) return false;
    out.resize(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].null) out[i].reset();
        else setRaw(out[i], cells[i].data, cells[i].size);
    }
    return true;
}

namespace {
// Runs `sql`, whose rows are a row's text and then the same row's `values`
// as columns, and tells whether it gave `rows` rows whose text `split`
// makes into exactly what the driver gives for the columns; nothing when
// that could not be read (not decided).
std::optional<bool> splitsAsDriver(SQLHDBC dbc, const std::string& sql, std::size_t values, int rows,
                                   const std::function<bool(std::string_view, CellRow&)>& split) {
    StmtHandle st(dbc);
    SQLRETURN rc = SQLExecDirect(st.h, (SQLCHAR*)sql.c_str(), SQL_NTS);
    SQLSMALLINT cols = 0;
    if (!SQL_SUCCEEDED(rc) || !toRowResult(st.h, cols, nullptr)) return std::nullopt;
    BlockReader reader(st.h);
    reader.bind(static_cast<std::size_t>(cols), std::vector<std::size_t>(static_cast<std::size_t>(cols), 64));
    const int n = reader.fetch();
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(cols) != values + 1 || n != rows) return false;
    CellRow parts;
    for (std::size_t r = 0; r < static_cast<std::size_t>(n); ++r) {
        CellRef text;
        if (!reader.cell(r, 0, text)) return std::nullopt;
        if (text.null || !split(text.view(), parts)) return false;
        for (std::size_t c = 0; c < values; ++c) {
            CellRef typed;
            if (!reader.cell(r, c + 1, typed)) return std::nullopt;
            if (typed.null != parts[c].null || typed.view() != parts[c].view()) return false;
        }
    }
    return true;
}
}  // namespace

bool Connection::rowTextReads() {
    settle();
    if (!rowTextAllowed || !dbc_) return false;
    if (rowText_) return rowText_ > 0;
    SQLHDBC dbc = static_cast<SQLHDBC>(dbc_);
    std::vector<Kind> kinds(std::begin(kRowTextKinds), std::end(kRowTextKinds));
    // The server must describe a query without running it, with the types
    // RowSplitter expects ...
    std::vector<Kind> described = kindsOf(describedTypes(dbc, kRowTextValues));
    if (described.empty()) return false;  // not decided while that cannot run (an aborted transaction ...)
    // ... and the driver's text of each value must be what RowSplitter makes of the row's.
    RowSplitter splitter;
    const char point = decimalPoint();
    std::optional<bool> same = splitsAsDriver(
        dbc, std::string("SELECT ROW(lumo_r.*), lumo_r.* FROM (") + kRowTextValues + ") lumo_r", kinds.size(), 1,
        [&](std::string_view text, CellRow& out) { return splitter.split(text, kinds, point, out); });
    if (!same) return false;
    rowText_ = described == kinds && *same ? 1 : -1;
    return rowText_ > 0;
}

bool Connection::fastRowTexts() {
    if (fastRowText_) return fastRowText_ > 0;
    // Checked outside any transaction only (the caller's, or ours with other
    // streams' cursors), where a statement that failed would end nothing
    // else; the record's form is read meanwhile.
    if (!rowTextReads() || callerTxn_ || private_) return false;
    SQLHDBC dbc = static_cast<SQLHDBC>(dbc_);
    // Both forms, a row of each, split as a stream does and set beside the
    // driver's own text of each value: a driver or server that changes a
    // value's bytes (its length with them) keeps to the record's form.
    const std::string values = std::string(kRowTextValues) + " UNION ALL " + kRowTextJoined;
    RowLayout layout = layoutOf(describedTypes(dbc, values));
    if (layout.kinds.empty()) return false;
    const bool kindsAsExpected =
        std::equal(layout.kinds.begin(), layout.kinds.end(), std::begin(kRowTextKinds), std::end(kRowTextKinds));
    RowSplitter splitter;
    const char point = decimalPoint();
    std::optional<bool> same = splitsAsDriver(
        dbc, rowTextSelect(values, layout, ", lumo_r.*"), layout.kinds.size(), 2,
        [&](std::string_view text, CellRow& out) { return splitter.split(text, layout, point, out); });
    if (!same) return false;
    fastRowText_ = kindsAsExpected && *same ? 1 : -1;
    return fastRowText_ > 0;
}

void Connection::settle() {
    // Landing a batch may send the cursor's close in its place.
    while (ahead_) ahead_->land();
}

int Connection::send(std::string_view sql, std::unique_ptr<Stream>& out) {
    out.reset();
    settle();
    if (failedTxn_ || lostTxn_) return refuseFailed(sql);
    if (!dbc_) return fail(FileSystemErr, "Sem conexão com o banco de dados.", "08003");
    // Any statement of the caller's may change how literals are read (SET,
    // RESET, set_config(), a ROLLBACK undoing one ...).
    scs_ = -1;
    track(sql);
    QueryShape shape = shapeOf(sql);
    // A query whose LIMIT keeps it within the cursor's first FETCH runs as
    // it is: one round trip instead of describing it, declaring a cursor and
    // closing it. Inside our own cursors' transaction it takes a cursor too,
    // so that those stream on undisturbed.
    bool bounded = shape.limit >= 0 && shape.limit <= CursorStream::kFirst && !private_;
    if (shape.streamable && !bounded) {
        auto s = std::make_unique<CursorStream>(shared_from_this());
        int rc = s->start(std::string(sql.substr(0, shape.end)), rowTextReads());
        if (rc) return rc;
        out = std::move(s);
        return ok();
    }
    endPrivate();
    auto s = std::make_unique<PlainStream>(shared_from_this());
    int rc = s->start(std::string(sql));
    if (rc) return rc;
    out = std::move(s);
    return ok();
}

}  // namespace odbc


std::size_t transactionControlAt(std::string_view sql) {
    std::size_t first;
    odbc::scanTransaction(sql, &first);
    return first;
}

void rollbackThreadOdbc() {
    if (auto c = odbc::Connection::existing()) c->rollbackAll();
}

}  // namespace rt::db
