#include "runtime/db/odbc.h"

#include <sql.h>
#include <sqlext.h>

#include <cctype>
#include <mutex>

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

// Values of PWD= / PASSWORD= in a connection string.
std::vector<std::string> passwords(std::string_view conn) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < conn.size()) {
        std::size_t eq = conn.find('=', i);
        if (eq == std::string_view::npos) break;
        std::string key;
        for (std::size_t k = i; k < eq; ++k)
            if (!std::isspace(static_cast<unsigned char>(conn[k]))) key += char(std::toupper(static_cast<unsigned char>(conn[k])));
        std::size_t end;
        std::string value;
        if (eq + 1 < conn.size() && conn[eq + 1] == '{') {
            end = conn.find('}', eq + 2);
            if (end == std::string_view::npos) end = conn.size();
            value = std::string(conn.substr(eq + 2, end - eq - 2));
            end = conn.find(';', end);
        } else {
            end = conn.find(';', eq + 1);
            value = std::string(conn.substr(eq + 1, (end == std::string_view::npos ? conn.size() : end) - eq - 1));
        }
        if (key == "PWD" || key == "PASSWORD") out.push_back(value);
        if (end == std::string_view::npos) break;
        i = end + 1;
    }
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
    std::size_t i = 0;
    while (i < conn.size()) {
        std::size_t semi = conn.find(';', i);
        std::string_view part = conn.substr(i, semi == std::string_view::npos ? std::string_view::npos : semi - i);
        std::size_t eq = part.find('=');
        std::string key;
        if (eq != std::string_view::npos)
            for (char c : part.substr(0, eq))
                if (!std::isspace(static_cast<unsigned char>(c))) key += char(std::toupper(static_cast<unsigned char>(c)));
        if (key == "PWD" || key == "PASSWORD") out += std::string(part.substr(0, eq)) + "=***";
        else out += part;
        if (semi == std::string_view::npos) break;
        out += ';';
        i = semi + 1;
    }
    return out;
}

int connect() {
    return odbc::Connection::current() ? ok() : errorcode();
}
void disconnect() { odbc::Connection::closeCurrent(); }
bool connected() { return odbc::Connection::existing() != nullptr; }

namespace odbc {

namespace {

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
        if (h) SQLFreeHandle(SQL_HANDLE_STMT, h);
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

}  // namespace

std::string scrub(std::string text) {
    std::vector<std::string> pw = passwords(connString());
    for (const auto& p : passwords(connOptions())) pw.push_back(p);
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
    return d;
}

void Connection::note(const Diag& d) {
    if (d.state.rfind("08", 0) == 0) broken_ = true;
}

int codeOf(const std::string& state) {
    if (state == "23505") return DupKeyErr;
    if (state == "55P03") return IsHeldErr;
    return FileSystemErr;
}

bool streamable(std::string_view sql) {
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
        return false;
    std::string prev;
    for (std::size_t k = i; k < n;) {
        char c = sql[k];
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
            if (r < n) return false;  // more than one statement
            k = n;
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t e = k;
            std::string w;
            while (e < n && (std::isalnum(static_cast<unsigned char>(sql[e])) || sql[e] == '_'))
                w += char(std::toupper(static_cast<unsigned char>(sql[e++])));
            if (w == "INTO" || w == "INSERT" || w == "UPDATE" || w == "DELETE" || w == "MERGE") return false;
            if (prev == "FOR" && (w == "SHARE" || w == "NO" || w == "KEY")) return false;
            prev = w;
            k = e;
            continue;
        }
        ++k;
    }
    return true;
}

// Text of `sql` without trailing semicolons, blanks and comments after them.
static std::string bareQuery(std::string_view sql) {
    std::string s(sql);
    for (;;) {
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
        if (!s.empty() && s.back() == ';') {
            s.pop_back();
            continue;
        }
        break;
    }
    return s;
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
    if (tls.conn && tls.conn->broken_) tls.conn.reset();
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
    SQLRETURN rc = SQLDriverConnect(dbc, nullptr, (SQLCHAR*)conn.c_str(), SQL_NTS, nullptr, 0, nullptr,
                                    SQL_DRIVER_NOPROMPT);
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
    for (const auto& sql : connStatements()) execQuiet(sql);
    return ok();
}

void Connection::disconnect() {
    if (!dbc_) return;
    SQLDisconnect(static_cast<SQLHDBC>(dbc_));
    SQLFreeHandle(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_));
    dbc_ = nullptr;
}

Connection::~Connection() {
    endPrivate();
    disconnect();
}

std::string Connection::nextCursorName() { return "lumo_cur" + std::to_string(++cursorSeq_); }

void Connection::endPrivate() {
    if (!private_ || !dbc_) return;
    private_ = false;
    privateCursors_ = 0;
    execQuiet("COMMIT");
}

void Connection::rollbackAll() {
    private_ = false;
    privateCursors_ = 0;
    if (dbc_) execQuiet("ROLLBACK");
}

int Connection::execQuiet(const std::string& sql, Diag* diag) {
    if (!dbc_) return FileSystemErr;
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
                     std::int64_t* affected) {
    if (!dbc_) return fail(FileSystemErr, "Sem conexão com o banco de dados.", "08003");
    endPrivate();
    StmtHandle st(static_cast<SQLHDBC>(dbc_));
    std::vector<SQLLEN> ind(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
        const Raw& p = params[i];
        ind[i] = p ? SQLLEN(p->size()) : SQL_NULL_DATA;
        SQLULEN size = p && !p->empty() ? p->size() : 1;
        SQLBindParameter(st.h, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, size, 0,
                         p ? const_cast<char*>(p->data()) : nullptr, p ? SQLLEN(p->size()) : 0, &ind[i]);
    }
    SQLRETURN rc = SQLExecDirect(st.h, (SQLCHAR*)sql.c_str(), SQL_NTS);
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
        Diag d = diagnostics(SQL_HANDLE_STMT, st.h);
        note(d);
        return fail(codeOf(d.state), d.message, d.state);
    }
    if (affected) {
        SQLLEN n = 0;
        SQLRowCount(st.h, &n);
        *affected = n;
    }
    if (rows) {
        rows->clear();
        SQLSMALLINT cols = 0;
        Diag err;
        if (toRowResult(st.h, cols, &err)) {
            for (;;) {
                RawRow r;
                int c = fetchRow(st.h, cols, r);
                if (c == RecordNotAvailable) break;
                if (c) {
                    note(Diag{fileerrorcode(), {}});
                    return c;
                }
                rows->push_back(std::move(r));
            }
        } else if (!err.state.empty()) {
            return fail(codeOf(err.state), err.message, err.state);
        }
    }
    return ok();
}

// ---------------------------------------------------------------- streams --

class CursorStream : public Stream {
public:
    CursorStream(std::shared_ptr<Connection> c) : c_(std::move(c)) {}
    ~CursorStream() override { close(); }

    int start(const std::string& query) {
        name_ = c_->nextCursorName();
        bool begin = !c_->private_;
        std::string text = begin ? "BEGIN;" : "";
        text += "DECLARE " + name_ + " NO SCROLL CURSOR WITH HOLD FOR " + query + "\n;FETCH FORWARD " +
                std::to_string(kFirst) + " FROM " + name_;
        StmtHandle st(static_cast<SQLHDBC>(c_->dbc_));
        SQLRETURN rc = SQLExecDirect(st.h, (SQLCHAR*)text.c_str(), SQL_NTS);
        bool callerTxn = begin && rc == SQL_SUCCESS_WITH_INFO && hasState(SQL_HANDLE_STMT, st.h, "25001");
        if (!SQL_SUCCEEDED(rc)) {
            Diag d = diagnostics(SQL_HANDLE_STMT, st.h);
            c_->note(d);
            bool callerTxnErr = hasState(SQL_HANDLE_STMT, st.h, "25001");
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
        return readResult(st.h, kFirst, true);
    }

    int next(RawRow& row) override {
        if (buf_.empty()) {
            if (done_ || !open_) return RecordNotAvailable;
            int rc = fetch(kBatch);
            if (rc) return rc;
            if (buf_.empty()) return RecordNotAvailable;
        }
        row = std::move(buf_.front());
        buf_.pop_front();
        return 0;
    }

    void close() override {
        buf_.clear();
        closeCursor();
        closed_ = true;
    }

private:
    static constexpr int kFirst = 64;
    static constexpr int kBatch = 5000;

    int fetch(int n) {
        StmtHandle st(static_cast<SQLHDBC>(c_->dbc_));
        std::string text = "FETCH FORWARD " + std::to_string(n) + " FROM " + name_;
        SQLRETURN rc = SQLExecDirect(st.h, (SQLCHAR*)text.c_str(), SQL_NTS);
        if (!SQL_SUCCEEDED(rc)) {
            Diag d = diagnostics(SQL_HANDLE_STMT, st.h);
            c_->note(d);
            failed();
            return fail(codeOf(d.state), d.message, d.state);
        }
        return readResult(st.h, n, false);
    }

    int readResult(SQLHSTMT st, int asked, bool first) {
        SQLSMALLINT cols = 0;
        Diag err;
        if (!toRowResult(st, cols, &err)) {
            if (!err.state.empty()) {
                failed();
                return fail(codeOf(err.state), err.message, err.state);
            }
            done_ = true;
            closeCursor();
            return ok();
        }
        int got = 0;
        for (;;) {
            RawRow r;
            int c = fetchRow(st, cols, r);
            if (c == RecordNotAvailable) break;
            if (c) {
                failed();
                return c;
            }
            buf_.push_back(std::move(r));
            ++got;
        }
        if (got < asked) {
            done_ = true;
            closeCursor();
        }
        return ok();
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
        if (lastPrivate) {
            c_->private_ = false;
            c_->privateCursors_ = 0;
            c_->execQuiet("CLOSE " + name_ + ";COMMIT");
        } else {
            c_->execQuiet("CLOSE " + name_);
        }
    }

    std::shared_ptr<Connection> c_;
    std::string name_;
    std::deque<RawRow> buf_;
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
    int next(RawRow& row) override {
        if (done_) return RecordNotAvailable;
        int rc = fetchRow(st_.h, cols_, row);
        if (rc) done_ = true;
        return rc;
    }
    void close() override { done_ = true; }

private:
    std::shared_ptr<Connection> c_;
    StmtHandle st_;
    SQLSMALLINT cols_ = 0;
    bool done_ = false;
};

int Connection::send(std::string_view sql, std::unique_ptr<Stream>& out) {
    out.reset();
    if (!dbc_) return fail(FileSystemErr, "Sem conexão com o banco de dados.", "08003");
    if (streamable(sql)) {
        auto s = std::make_unique<CursorStream>(shared_from_this());
        int rc = s->start(bareQuery(sql));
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

void rollbackThreadOdbc() {
    if (auto c = odbc::Connection::existing()) c->rollbackAll();
}

}  // namespace rt::db
