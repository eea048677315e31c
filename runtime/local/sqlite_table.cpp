// Local tables: one SQLite file per table, at the declared Windows-style path
// relative to the working folder. The file describes itself (label, layout
// version, fields, keys) in tables beside the data, so a file whose layout
// differs from the declaration is refused (47) instead of being misread, and
// the maintenance program can convert it field by field.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <set>
#include <unordered_map>

#include "runtime/db/field.h"
#include "runtime/db/sqldriver.h"
#include "runtime/ini/path.h"

namespace rt::db {

namespace {

// Keeps each table as a SQLite file that also stores its own layout. LocalDriver::open() finds or
// creates the file, reads the layout back, compares it with the declaration and only then takes
// over the connection. Statements then go through run(), which keeps them prepared, or through
// openStream(), whose LocalRows owns its statement. Values travel as text between record,
// statement and file, in forms on which columnType(), toRaw(), fromRaw(), bind() and
// storedCanonical() must agree. The functions after the driver work on a closed table by path:
// they read its layout or rows, rebuild its keys, or convert it into a new file.
constexpr const char* kFormat = "lumo-local-1";
// How long a statement waits for another connection's lock before it fails as busy. begin()
// replaces it for one call only.
constexpr int kBusyMs = 2000;
// A table's connection is used by one thread at a time (a table is the
// thread's own, or a process-wide one used by one thread at a time), so
// SQLite need not lock it around every call: a page reads a value with two
// or three calls.
constexpr int kOwnThread = SQLITE_OPEN_NOMUTEX;

// These names are written into the files and compared with strcmp-like equality by typeFromName(),
// so changing one makes the files that hold it unreadable.
const char* typeName(FieldType t) {
    switch (t) {
    case FieldType::Byte: return "BYTE";
    case FieldType::Short: return "SHORT";
    case FieldType::Long: return "LONG";
    case FieldType::Real: return "REAL";
    case FieldType::Decimal: return "DECIMAL";
    case FieldType::Date: return "DATE";
    case FieldType::Time: return "TIME";
    case FieldType::String: return "STRING";
    case FieldType::CString: return "CSTRING";
    }
    return "?";
}

// The inverse of typeName(). A type missing from this list would be written to a file and then
// refused when the layout is read back.
std::optional<FieldType> typeFromName(std::string_view s) {
    for (FieldType t : {FieldType::Byte, FieldType::Short, FieldType::Long, FieldType::Real, FieldType::Decimal,
                        FieldType::Date, FieldType::Time, FieldType::String, FieldType::CString})
        if (s == typeName(t)) return t;
    return std::nullopt;
}

// A key's kind as the file stores it, with its options after it ("UNIQUE OPT NOCASE").
std::string kindName(const KeyDecl& k) {
    std::string s = k.kind == KeyKind::Primary ? "PRIMARY" : k.kind == KeyKind::Unique ? "UNIQUE" : "DUPLICATES";
    if (k.leavesOutBlank()) s += " OPT";
    if (k.ignoresCase()) s += " NOCASE";
    return s;
}

// Takes apart what kindName() builds: "UNIQUE OPT" gives the kind Unique with leaveOutBlank set. A
// first word that is neither PRIMARY nor UNIQUE is read as Duplicates.
void kindFromName(std::string_view s, KeyDecl& k) {
    std::string_view kind = s.substr(0, s.find(' '));
    k.kind = kind == "PRIMARY" ? KeyKind::Primary : kind == "UNIQUE" ? KeyKind::Unique : KeyKind::Duplicates;
    k.options = 0;
    if (s.find(" OPT") != std::string_view::npos) k.options |= KeyOption::leaveOutBlank;
    if (s.find(" NOCASE") != std::string_view::npos) k.options |= KeyOption::ignoreCase;
}

bool isTextType(FieldType t) { return t == FieldType::String || t == FieldType::CString; }

// Text columns of an ignore-case key compare without regard to case
// everywhere (order, search, uniqueness).
bool inCaselessKey(const TableDecl& d, int field) {
    for (const auto& k : d.keys)
        if (k.ignoresCase() && std::find(k.fields.begin(), k.fields.end(), field) != k.fields.end()) return true;
    return false;
}

// DECIMALs up to 18 digits are stored as integer units, so they sort and
// compare exactly; wider ones as their canonical text.
bool decimalAsUnits(const FieldDecl& f) { return f.size <= 18; }

// Doubles a quote inside the name, as SQL asks, so that any field or key name can stand as an
// identifier.
std::string quote(std::string_view name) {
    std::string q = "\"";
    for (char c : name) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

// Columns refuse NULL and default to the blank value of their type. blankTest() counts on that
// when it compares with '' or 0, and so does convertFile() when it leaves a new column out of its
// INSERT. The limit of 18 digits must stay the same as in decimalAsUnits().
std::string columnType(FieldType t, int size) {
    switch (t) {
    case FieldType::Real: return "REAL NOT NULL DEFAULT 0";
    case FieldType::String:
    case FieldType::CString: return "TEXT NOT NULL DEFAULT ''";
    case FieldType::Decimal: return size <= 18 ? "INTEGER NOT NULL DEFAULT 0" : "TEXT NOT NULL DEFAULT '0'";
    default: return "INTEGER NOT NULL DEFAULT 0";
    }
}

bool fileExists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

bool isDir(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A bare file name gives ".", the working folder, and a file directly under the root gives "/".
std::string parentOf(const std::string& p) {
    auto slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

// Owns a connection until release() hands it on, so each early return closes it. A Stmt declared
// after its Db is destroyed first, which finalizes the statement before the connection closes.
struct Db {
    sqlite3* h = nullptr;
    ~Db() {
        if (h) sqlite3_close_v2(h);
    }
    sqlite3* release() {
        sqlite3* r = h;
        h = nullptr;
        return r;
    }
};

struct Stmt {
    sqlite3_stmt* s = nullptr;
    ~Stmt() {
        if (s) sqlite3_finalize(s);
    }
};

// Turns SQLite's codes into the error codes of the tables. The two uniqueness violations are told
// apart only in the extended code; the other cases need just its low byte.
int sqliteCode(int rc) {
    int primary = rc & 0xff;
    if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) return DupKeyErr;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return IsHeldErr;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) return InvalidFileErr;
    if (primary == SQLITE_CANTOPEN) return FileNotFoundErr;
    if (primary == SQLITE_PERM || primary == SQLITE_READONLY) return AccessDenied;
    return FileSystemErr;
}

int failDb(sqlite3* db, int rc, const std::string& where) {
    // A connection without extended result codes, such as the copy in convertFile(), returns only
    // the primary code. Here 19 (constraint) becomes 2067 (unique constraint), which sqliteCode()
    // reports as a duplicate key.
    if (db && (rc & 0xff) == sqlite3_errcode(db)) rc = sqlite3_extended_errcode(db);
    // The message is that of the connection's latest call, so failDb() has to run before a
    // ROLLBACK or any other statement.
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return fail(sqliteCode(rc), msg + " (" + where + ")", std::to_string(rc));
}

int execSimple(sqlite3* db, const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }

// The layout a declaration gives its file.
StoredLayout layoutOf(const TableDecl& d) {
    StoredLayout l;
    l.version = d.layoutVersion;
    l.label = d.label;
    // Key fields are held as indexes into this list, so it must keep the declaration's order.
    for (const auto& f : d.fields) l.fields.push_back({f.name, f.type, f.size, f.places});
    for (const auto& k : d.keys)
        if (!k.fields.empty()) l.keys.push_back(k);
    return l;
}

// Fields are read before keys, because the file names a key's fields and each name is looked up
// among the fields just read. Returns 0 or the code of the error it has set.
int readLayout(sqlite3* db, const std::string& shown, StoredLayout& out) {
    out = StoredLayout{};
    Stmt st;
    int rc = sqlite3_prepare_v2(db, "SELECT key, value FROM lumo_layout", -1, &st.s, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite reads the file only when the first statement needs it, so a file that is no
        // database at all shows up here and not when it is opened.
        int primary = rc & 0xff;
        if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
            return fail(InvalidFileErr, "O arquivo " + shown + " não é uma tabela local (formato desconhecido).",
                        std::to_string(rc));
        // Kept apart from a wrong format: the file may be a proper table that another program
        // holds, and the callers that look for IsHeldErr say so.
        if (primary == SQLITE_BUSY) return failDb(db, rc, shown);
        return fail(InvalidFileErr, "O arquivo " + shown + " não é uma tabela local deste sistema.", std::to_string(rc));
    }
    bool format = false;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        std::string k = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0));
        const unsigned char* v = sqlite3_column_text(st.s, 1);
        std::string value = v ? reinterpret_cast<const char*>(v) : "";
        if (k == "format") format = value == kFormat;
        else if (k == "version") out.version = std::atoi(value.c_str());
        else if (k == "label") out.label = value;
    }
    if (rc != SQLITE_DONE) return failDb(db, rc, shown);
    if (!format) return fail(InvalidFileErr, "O arquivo " + shown + " não é uma tabela local deste sistema.");
    Stmt fs;
    if (sqlite3_prepare_v2(db, "SELECT name, type, size, places FROM lumo_fields ORDER BY idx", -1, &fs.s, nullptr) !=
        SQLITE_OK)
        return fail(InvalidFileErr, "O arquivo " + shown + " não descreve seus campos.");
    while ((rc = sqlite3_step(fs.s)) == SQLITE_ROW) {
        StoredField f;
        f.name = reinterpret_cast<const char*>(sqlite3_column_text(fs.s, 0));
        auto t = typeFromName(reinterpret_cast<const char*>(sqlite3_column_text(fs.s, 1)));
        if (!t) return fail(InvalidFileErr, "O arquivo " + shown + " tem um campo de tipo desconhecido.");
        f.type = *t;
        f.size = sqlite3_column_int(fs.s, 2);
        f.places = sqlite3_column_int(fs.s, 3);
        out.fields.push_back(std::move(f));
    }
    if (rc != SQLITE_DONE) return failDb(db, rc, shown);
    Stmt ks;
    if (sqlite3_prepare_v2(db, "SELECT name, kind, fields FROM lumo_keys ORDER BY idx", -1, &ks.s, nullptr) != SQLITE_OK)
        return fail(InvalidFileErr, "O arquivo " + shown + " não descreve suas chaves.");
    while ((rc = sqlite3_step(ks.s)) == SQLITE_ROW) {
        KeyDecl k;
        k.name = reinterpret_cast<const char*>(sqlite3_column_text(ks.s, 0));
        kindFromName(reinterpret_cast<const char*>(sqlite3_column_text(ks.s, 1)), k);
        std::string list = reinterpret_cast<const char*>(sqlite3_column_text(ks.s, 2));
        std::size_t p = 0;
        // Splits the list at its commas: with fields A, B and C, "C,A" gives the indexes 2 and 0.
        // An empty list gives a key without fields.
        while (p <= list.size() && !list.empty()) {
            std::size_t c = list.find(',', p);
            std::string name = list.substr(p, c == std::string::npos ? std::string::npos : c - p);
            int idx = -1;
            for (std::size_t i = 0; i < out.fields.size(); ++i)
                if (out.fields[i].name == name) idx = static_cast<int>(i);
            // Without this check a -1 would go into the key and later be used as an index into the
            // fields.
            if (idx < 0) return fail(InvalidFileErr, "O arquivo " + shown + " tem uma chave sobre campo inexistente.");
            k.fields.push_back(idx);
            if (c == std::string::npos) break;
            p = c + 1;
        }
        out.keys.push_back(std::move(k));
    }
    if (rc != SQLITE_DONE) return failDb(db, rc, shown);
    return 0;
}

// First difference between a stored layout and the declaration's, or "".
std::string difference(const StoredLayout& s, const StoredLayout& d) {
    if (s.version != d.version)
        return "versão " + std::to_string(s.version) + " no arquivo, " + std::to_string(d.version) + " declarada";
    if (s.fields.size() != d.fields.size())
        return std::to_string(s.fields.size()) + " campos no arquivo, " + std::to_string(d.fields.size()) + " declarados";
    for (std::size_t i = 0; i < s.fields.size(); ++i) {
        const auto& a = s.fields[i];
        const auto& b = d.fields[i];
        if (a.name != b.name || a.type != b.type || a.size != b.size || a.places != b.places)
            return "campo " + std::to_string(i + 1) + ": " + a.name + " " + typeName(a.type) + "(" +
                   std::to_string(a.size) + ") no arquivo, " + b.name + " " + typeName(b.type) + "(" +
                   std::to_string(b.size) + ") declarado";
    }
    if (s.keys.size() != d.keys.size()) return "chaves diferentes";
    for (std::size_t i = 0; i < s.keys.size(); ++i)
        if (s.keys[i].name != d.keys[i].name || s.keys[i].kind != d.keys[i].kind ||
            s.keys[i].fields != d.keys[i].fields || s.keys[i].options != d.keys[i].options)
            return "chave " + d.keys[i].name + " diferente";
    return {};
}

// The condition that a stored column is blank; a leave-out-blank key's
// partial index and its scans use the same text, so the index serves them.
std::string blankTest(const std::string& name, FieldType type, int size) {
    // Text is blank when empty. Decimals of more than 18 digits are stored as text, so their zero
    // is '0' with quotes, while the other numbers compare with a bare 0.
    if (isTextType(type)) return quote(name) + " = ''";
    return quote(name) + (type == FieldType::Decimal && size > 18 ? " = '0'" : " = 0");
}

// Stops at the first failure and returns its code, for instance when existing rows repeat a value
// of a unique key. The callers run it inside a transaction and undo the rest.
int createIndexes(sqlite3* db, const StoredLayout& l) {
    for (const auto& k : l.keys) {
        std::string cols, blank;
        for (std::size_t i = 0; i < k.fields.size(); ++i) {
            const StoredField& f = l.fields[k.fields[i]];
            // Only the text columns get the collation. It is part of the index, so it holds
            // whatever collation the column itself was made with.
            cols += (i ? ", " : "") + quote(f.name) + (k.ignoresCase() && isTextType(f.type) ? " COLLATE NOCASE" : "");
            blank += (i ? " AND " : "") + blankTest(f.name, f.type, f.size);
        }
        // The "k_" in front of the name is what open() counts to find missing indexes.
        std::string sql = std::string(k.unique() ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + quote("k_" + k.name) +
                          " ON dados (" + cols + ")";
        // A row is left out only when all of the key's fields are blank. For a text A and a number
        // B the condition is NOT ("A" = '' AND "B" = 0), so a row with just one of them filled is
        // still indexed and kept unique.
        if (k.leavesOutBlank()) sql += " WHERE NOT (" + blank + ")";
        int rc = execSimple(db, sql);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

// Replaces the whole list of keys. It needs a transaction around it, or a failure halfway would
// leave the file with its keys partly described.
int writeKeys(sqlite3* db, const StoredLayout& l) {
    int rc = execSimple(db, "DELETE FROM lumo_keys");
    if (rc != SQLITE_OK) return rc;
    for (std::size_t i = 0; i < l.keys.size(); ++i) {
        const auto& k = l.keys[i];
        std::string list;
        // The names are joined with commas and readLayout() splits them there, so a field name
        // must not hold one.
        for (std::size_t j = 0; j < k.fields.size(); ++j) list += (j ? "," : "") + l.fields[k.fields[j]].name;
        Stmt st;
        sqlite3_prepare_v2(db, "INSERT INTO lumo_keys (idx, name, kind, fields) VALUES (?, ?, ?, ?)", -1, &st.s, nullptr);
        sqlite3_bind_int(st.s, 1, static_cast<int>(i));
        sqlite3_bind_text(st.s, 2, k.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st.s, 3, kindName(k).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st.s, 4, list.c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(st.s);
        if (rc != SQLITE_DONE) return rc;
    }
    return SQLITE_OK;
}

// Builds the description, the data table and the indexes in one transaction, so other connections
// see either nothing or the finished table. Returns an SQLite code and sets no error. The layout
// `l` may list fewer keys than the declaration `d`: convertFile() passes none, and `d` still
// decides the collation of the columns.
int createFile(sqlite3* db, const StoredLayout& l, const TableDecl& d) {
    // Takes the write lock at the start, so of two programs creating the same file one waits here
    // for the other.
    int rc = execSimple(db, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return rc;
    std::string cols;
    for (std::size_t i = 0; i < l.fields.size(); ++i)
        cols += (i ? ", " : "") + quote(l.fields[i].name) + " " + columnType(l.fields[i].type, l.fields[i].size) +
                (isTextType(l.fields[i].type) && inCaselessKey(d, static_cast<int>(i)) ? " COLLATE NOCASE" : "");
    // SQLite has no table without columns, so a table that declares no fields gets this one.
    if (cols.empty()) cols = "\"_vazio\" INTEGER";
    // Does nothing once rc holds a failure, so the statements can follow each other without a
    // check and the first error is the one returned.
    auto step = [&](const std::string& sql) { return rc == SQLITE_OK ? (rc = execSimple(db, sql)) : rc; };
    step("CREATE TABLE lumo_layout (key TEXT PRIMARY KEY, value TEXT)");
    step("CREATE TABLE lumo_fields (idx INTEGER PRIMARY KEY, name TEXT NOT NULL, type TEXT NOT NULL, size INTEGER, "
         "places INTEGER)");
    step("CREATE TABLE lumo_keys (idx INTEGER PRIMARY KEY, name TEXT NOT NULL, kind TEXT NOT NULL, fields TEXT)");
    step("CREATE TABLE dados (" + cols + ")");
    if (rc == SQLITE_OK) {
        Stmt st;
        sqlite3_prepare_v2(db, "INSERT INTO lumo_layout (key, value) VALUES (?, ?)", -1, &st.s, nullptr);
        std::pair<std::string, std::string> kv[] = {
            {"format", kFormat}, {"version", std::to_string(l.version)}, {"label", l.label}};
        for (auto& [k, v] : kv) {
            // A statement that has run must be reset before it can take new values.
            sqlite3_reset(st.s);
            sqlite3_bind_text(st.s, 1, k.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st.s, 2, v.c_str(), -1, SQLITE_TRANSIENT);
            if ((rc = sqlite3_step(st.s)) != SQLITE_DONE) break;
            rc = SQLITE_OK;
        }
    }
    if (rc == SQLITE_OK) {
        Stmt st;
        sqlite3_prepare_v2(db, "INSERT INTO lumo_fields (idx, name, type, size, places) VALUES (?, ?, ?, ?, ?)", -1,
                           &st.s, nullptr);
        for (std::size_t i = 0; i < l.fields.size() && rc == SQLITE_OK; ++i) {
            sqlite3_reset(st.s);
            sqlite3_bind_int(st.s, 1, static_cast<int>(i));
            sqlite3_bind_text(st.s, 2, l.fields[i].name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st.s, 3, typeName(l.fields[i].type), -1, SQLITE_STATIC);
            sqlite3_bind_int(st.s, 4, l.fields[i].size);
            sqlite3_bind_int(st.s, 5, l.fields[i].places);
            rc = sqlite3_step(st.s) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
        }
    }
    // The indexes come last, when dados already has the columns they name.
    if (rc == SQLITE_OK) rc = writeKeys(db, l);
    if (rc == SQLITE_OK) rc = createIndexes(db, l);
    if (rc == SQLITE_OK) rc = execSimple(db, "COMMIT");
    if (rc != SQLITE_OK) execSimple(db, "ROLLBACK");
    return rc;
}

// Opens an existing file without ever creating or changing it.
int openExisting(const std::string& path, const std::string& shown, int flags, Db& db) {
    // The flags passed in hold no SQLITE_OPEN_CREATE, so a file that vanished since the check
    // gives an error and not a new empty table. A failed open may still leave a handle; it is in
    // `db`, which closes it.
    int rc = sqlite3_open_v2(path.c_str(), &db.h, flags, nullptr);
    if (rc != SQLITE_OK) return failDb(db.h, rc, shown);
    sqlite3_extended_result_codes(db.h, 1);
    sqlite3_busy_timeout(db.h, kBusyMs);
    return 0;
}

// Local transactions of this thread, for rollbackThread().
thread_local std::set<sqlite3*> openTransactions;

// Canonical text of a stored value of a field of the given type.
std::string storedCanonical(FieldType t, int size, int places, const Raw& v) {
    if (!v) return (t == FieldType::String || t == FieldType::CString) ? "" : "0";
    if (t == FieldType::Decimal) {
        // 38 digits are the most given to a Decimal here, whatever size the file states.
        rt::Decimal d(size > 38 ? 38 : size, places);
        // Stored units get their decimal point back from `places`: 1234 with 2 places stands for
        // 12.34.
        if (size <= 18) {
            long long u = 0;
            std::from_chars(v->data(), v->data() + v->size(), u);
            d.setUnits(u);
        } else {
            d.setFromText(*v);
        }
        return d.str();
    }
    return *v;
}

// Steps one statement, which it owns and finalizes at the end of the rows, on an error or when
// destroyed. The connection is only borrowed, so the rows must be closed before it is.
class LocalRows : public RowSource {
public:
    // `where` names the operation in an error's text.
    LocalRows(sqlite3* db, sqlite3_stmt* st, std::string where = "leitura")
        : db_(db), st_(st), where_(std::move(where)) {}
    ~LocalRows() override { close(); }
    int next(RawRow& row) override {
        // After the last row or an error the statement is gone, and further calls keep answering
        // that there is no record.
        if (!st_) return RecordNotAvailable;
        int rc = sqlite3_step(st_);
        if (rc == SQLITE_DONE) {
            close();
            return RecordNotAvailable;
        }
        if (rc != SQLITE_ROW) {
            // The error is taken before close(), while the connection still holds the message of
            // the failed step.
            int r = failDb(db_, rc, where_);
            close();
            return r;
        }
        readRow(st_, row);
        return 0;
    }
    // The statement's current row as texts (NULL stays empty), in the
    // storage `row` already has. A whole number is printed here rather than
    // by SQLite, which would first keep its text in a buffer of its own.
    static void readRow(sqlite3_stmt* st, RawRow& row) {
        const int n = sqlite3_column_count(st);
        row.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            Raw& cell = row[static_cast<std::size_t>(i)];
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_NULL: cell.reset(); break;
            case SQLITE_INTEGER: {
                // The longest 64-bit number has 20 characters with its sign, so the buffer is
                // large enough.
                char digits[24];
                char* end = std::to_chars(digits, digits + sizeof digits, sqlite3_column_int64(st, i)).ptr;
                setRaw(cell, digits, static_cast<std::size_t>(end - digits));
                break;
            }
            case SQLITE_FLOAT: cell = field::realText(sqlite3_column_double(st, i)); break;
            default: {
                // The text is fetched before its size is asked for, since fetching may convert the
                // value and sqlite3_column_bytes() measures the converted one.
                const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                setRaw(cell, p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st, i)));
            }
            }
        }
    }
    void close() override {
        if (st_) sqlite3_finalize(st_);
        st_ = nullptr;
    }

private:
    sqlite3* db_;
    sqlite3_stmt* st_;
    std::string where_;
};

// Supplies the SQLite side of SqlDriver: the connection, the column list, the value forms and the
// transactions. One transaction of the file serves both as a hold and as a table transaction, and
// holding_ tells which: when set, the next write or release() ends it.
class LocalDriver : public SqlDriver {
public:
    using SqlDriver::SqlDriver;
    ~LocalDriver() override { close(); }

    int open(const std::string& physical) override {
        if (physical.empty()) return fail(FileNotFoundErr, "Tabela " + t_.label() + " sem nome de arquivo.");
        path_ = rt::path::resolve(physical);
        shown_ = physical;
        const TableDecl& d = t_.decl();
        StoredLayout want = layoutOf(d);
        // Holds the connection until every check has passed. A return before release() closes it
        // and leaves db_ as it was.
        Db db;
        if (!fileExists(path_)) {
            if (!d.createWhenMissing) return fail(FileNotFoundErr, "Arquivo não encontrado: " + shown_, "2");
            if (!isDir(parentOf(path_))) return fail(PathNotFoundErr, "Pasta não encontrada para " + shown_, "3");
            int rc = sqlite3_open_v2(path_.c_str(), &db.h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | kOwnThread,
                                     nullptr);
            if (rc != SQLITE_OK) return failDb(db.h, rc, shown_);
            sqlite3_extended_result_codes(db.h, 1);
            sqlite3_busy_timeout(db.h, kBusyMs);
            // Another thread or station may be creating the same file right now.
            StoredLayout probe;
            // Asks whether the description table is there already, in which case another creator
            // has finished and nothing is left to do. Otherwise createFile() tries.
            if (sqlite3_table_column_metadata(db.h, nullptr, "lumo_layout", "key", nullptr, nullptr, nullptr, nullptr,
                                              nullptr) != SQLITE_OK) {
                rc = createFile(db.h, want, d);
                // A plain SQLITE_ERROR is let through, because that is what CREATE TABLE gives
                // when another creator finished between the probe and this call. readLayout()
                // below then judges whatever file is there.
                if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_ERROR) {
                    int r = failDb(db.h, rc, shown_);
                    sqlite3_close_v2(db.release());
                    ::remove(path_.c_str());
                    return r;
                }
            }
        } else {
            int rc = openExisting(path_, shown_,
                                  (d.readOnlyFile ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | kOwnThread, db);
            if (rc) return rc;
        }
        StoredLayout stored;
        // Done for a file just created too, so a file made by another program at the same moment
        // is checked like any other.
        if (int rc = readLayout(db.h, shown_, stored)) return inUse(rc);
        if (t_.impl().exclusive) {
            // The connection keeps every lock it takes; a write takes the
            // exclusive one, so nobody else reads or writes until close.
            execSimple(db.h, "PRAGMA locking_mode = EXCLUSIVE");
            int rc = execSimple(db.h, "BEGIN EXCLUSIVE");
            // Writes the value back unchanged. In exclusive locking mode the lock taken for the
            // write outlasts the COMMIT.
            if (rc == SQLITE_OK) rc = execSimple(db.h, "UPDATE lumo_layout SET value = value WHERE key = 'format'");
            if (rc == SQLITE_OK) rc = execSimple(db.h, "COMMIT");
            if (rc != SQLITE_OK) {
                // Sets the error from the connection first, so that inUse() can turn a held file
                // into "in exclusive use" and pass other codes on.
                failDb(db.h, rc, shown_);
                return inUse(errorcode());
            }
        }
        // Compared before any row is read, because the columns are taken to be in the order and
        // form of the declaration.
        std::string diff = difference(stored, want);
        if (!diff.empty())
            return fail(InvalidFileErr, "O arquivo " + shown_ + " tem um leiaute diferente do declarado (" + diff + ").",
                        "layout");
        if (!stored.keys.empty()) {
            // A key whose index is gone (a damaged or hand-edited file): its keys are to be rebuilt.
            Stmt st;
            // The underscore is a wildcard in LIKE, so it is escaped to match only names that
            // start with "k_". SQLite's own indexes have other names and are not counted.
            sqlite3_prepare_v2(db.h, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'k\\_%' ESCAPE '\\'",
                               -1, &st.s, nullptr);
            if (sqlite3_step(st.s) == SQLITE_ROW && sqlite3_column_int(st.s, 0) < static_cast<int>(stored.keys.size()))
                return fail(KeyFileErr, "O arquivo " + shown_ + " tem chaves sem índice.", "keys");
        }
        db_ = db.release();
        cols_.clear();
        rowId_.clear();
        // Column i is field i, and the row number follows as a column of its own with field -1.
        // With 3 fields rowid is column 3, the number kept in rowId_; bind() knows it by the -1.
        for (std::size_t i = 0; i < d.fields.size(); ++i) cols_.push_back({quote(d.fields[i].name), int(i), "", true});
        cols_.push_back({"rowid", -1, "", true});
        rowId_.push_back(static_cast<int>(cols_.size() - 1));
        // With a read-only field some column may not be written, and a row added could then differ
        // from the values bound.
        writesEveryField_ = std::none_of(d.fields.begin(), d.fields.end(), [](const FieldDecl& f) { return f.readOnly(); });
        table_ = "dados";
        return ok();
    }

    void close() override {
        // The scan may hold a statement on this connection, so it is closed first. After it come
        // the open transaction, which is undone, then the kept statements and the connection.
        resetScan();
        current_.reset();
        watched_ = false;
        if (db_) {
            if (inTxn_) endTransaction(false);
            forgetStatements();
            sqlite3_close_v2(db_);
            db_ = nullptr;
        }
    }

    // A hold is the file's write lock (an immediate transaction): readers go
    // on, writers of other threads and programs wait and then get 43. Outside
    // a transaction of the table the hold's own transaction lasts until
    // release() or the next write, which it then commits.
    int hold(int seconds) override {
        // Only a transaction begun here is ended when the record is not found; one already open
        // keeps running.
        bool own = !inTransaction();
        if (own) {
            if (int rc = begin(seconds)) return rc;
            holding_ = true;
        }
        // Rows are found by the record's primary key; a keyless file's by the row as read.
        KeyDecl dynamic;
        const KeyDecl* key = findKey(t_, {}, dynamic);
        // The record is read again once the lock is held, so the caller sees the row as it now is
        // and no other writer can change it before the hold ends.
        int rc = key && !key->fields.empty() ? get(*key) : reread("");
        if (rc && own) endTransaction(false);
        return rc;
    }
    void release() override {
        // Commits, though nothing was written under the hold; this just gives the lock back. In a
        // table transaction holding_ is false and the lock stays until commit() or rollback().
        if (holding_) endTransaction(true);
    }

    int beginTransaction(int seconds) override {
        holding_ = false;  // a hold of this table becomes the transaction's start
        return inTransaction() ? ok() : begin(seconds);
    }
    int commit() override {
        if (!inTransaction()) return ok();
        return endTransaction(true);
    }
    void rollback() override {
        if (inTransaction()) endTransaction(false);
    }

    // The three writes go through afterWrite(), which ends a hold; inside a table transaction it
    // only passes the result on.
    int add(std::size_t length) override { return afterWrite(SqlDriver::add(length)); }
    int put() override { return afterWrite(SqlDriver::put()); }
    int remove() override { return afterWrite(SqlDriver::remove()); }

    int sendSQL(std::string_view sql) override {
        // The scan under way is dropped even if the new statement turns out not to parse; the rows
        // of the statement take its place only on success.
        resetScan();
        std::unique_ptr<RowSource> s;
        int rc = openStream(std::string(sql), s);
        if (rc) return rc;
        stream_ = std::move(s);
        streamRows_ = true;
        return ok();
    }

    std::string canonical(int f, const Raw& v) const override {
        const FieldDecl& fd = t_.decl().fields[f];
        // Text has its own rule for its canonical form; the numbers are turned from their stored
        // form by the function readStoredRow() uses too.
        if (field::isText(fd)) return field::canonicalFromDb(fd, v);
        return storedCanonical(fd.type, fd.size, fd.places, v);
    }

protected:
    bool multiSegment() const override { return false; }
    // The file has no defaults or triggers: a row added holds the values bound.
    bool tellsInsertedRow() const override { return writesEveryField_; }
    void insertedRow(RawRow& row) const override {
        // The row number comes from the connection's latest insert, so it must be asked for before
        // another row is added through it.
        row[static_cast<std::size_t>(rowId_.front())] = std::to_string(sqlite3_last_insert_rowid(db_));
    }
    // Said in the statement, not left to the column: a file whose keys were
    // rebuilt keeps the collation its columns were made with.
    std::string caseless() const override { return "{} COLLATE NOCASE"; }
    std::string blankTest(const SqlColumn& c) const override {
        const FieldDecl& f = t_.decl().fields[c.field];
        // The full name is needed: a bare blankTest would find this member and hide the function
        // that createIndexes() uses.
        return ::rt::db::blankTest(f.name, f.type, f.size);
    }
    // In SQLite NULL IS NULL is true, whereas NULL = NULL gives NULL and would not match.
    std::string nullSafeEqual() const override { return "IS"; }

    int run(const std::string& sql, const std::vector<SqlParam>& params, std::vector<RawRow>* rows,
            std::int64_t* affected) override {
        // On failure prepared() has already set the error, so only its code is passed on.
        sqlite3_stmt* st = prepared(sql);
        if (!st) return errorcode();
        for (std::size_t i = 0; i < params.size(); ++i) bind(st, static_cast<int>(i + 1), params[i]);
        // The rows given are overwritten in place (a pager's previous page).
        std::size_t used = 0;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            // Rows nobody asked for are still stepped through, so that the statement runs to its
            // end.
            if (!rows) continue;
            if (used == rows->size()) rows->emplace_back();
            LocalRows::readRow(st, (*rows)[used++]);
        }
        // Drops rows left from an earlier, longer result: 20 old rows and 7 new ones leave 7.
        if (rows) rows->resize(used);
        // Taken before the reset, while the failed step is still the connection's latest call.
        const int failed = rc == SQLITE_DONE ? 0 : failDb(db_, rc, shown_);
        if (!failed && affected) *affected = sqlite3_changes(db_);
        // Reset at once, so the statement keeps no read open on the file.
        sqlite3_reset(st);
        // Lets go of the copies SQLite made of the bound texts, which a kept statement would
        // otherwise hold until its next use.
        sqlite3_clear_bindings(st);
        return failed ? failed : ok();
    }

    // Gives a field's value as the text bind() expects. A DECIMAL of up to 18 digits goes as its
    // units, so 12.34 with 2 places becomes "1234"; a wider one goes as its decimal text.
    Raw toRaw(int f) const override {
        const FieldDecl& fd = t_.decl().fields[f];
        const void* rec = const_cast<Table&>(t_).record();
        switch (fd.type) {
        case FieldType::String: return std::string(field::text(rec, fd).clipped());
        case FieldType::CString: return field::text(rec, fd).str();
        case FieldType::Real: return field::realText(*reinterpret_cast<const rt::Real*>(field::at(rec, fd)));
        case FieldType::Decimal: {
            const rt::Decimal& d = field::decimal(rec, fd);
            if (decimalAsUnits(fd)) return std::to_string(static_cast<long long>(d.units()));
            return d.str();
        }
        default: return std::to_string(field::integer(rec, fd));
        }
    }

    // The inverse of toRaw(). NULL clears the field, and a number that cannot be read leaves the
    // zero its variable starts with.
    void fromRaw(int f, const Raw& v) override {
        const FieldDecl& fd = t_.decl().fields[f];
        void* rec = t_.record();
        if (!v) {
            field::clear(rec, fd, 0);
            return;
        }
        switch (fd.type) {
        case FieldType::String:
        case FieldType::CString: field::text(rec, fd).assign(*v); break;
        case FieldType::Real: {
            double x = 0;
            std::from_chars(v->data(), v->data() + v->size(), x);
            *reinterpret_cast<rt::Real*>(field::at(rec, fd)) = x;
            break;
        }
        case FieldType::Decimal:
            if (decimalAsUnits(fd)) {
                long long u = 0;
                std::from_chars(v->data(), v->data() + v->size(), u);
                field::decimal(rec, fd).setUnits(u);
            } else {
                field::decimal(rec, fd).setFromText(*v);
            }
            break;
        default: {
            long long n = 0;
            std::from_chars(v->data(), v->data() + v->size(), n);
            field::setInteger(rec, fd, n);
        }
        }
    }

    int openStream(const std::string& sql, std::unique_ptr<RowSource>& out) override {
        // Prepared apart from the kept statements, because LocalRows finalizes it. A kept one
        // would then be finalized twice, and run() could reset it in the middle of the scan.
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
        if (rc != SQLITE_OK) return failDb(db_, rc, shown_);
        out = std::make_unique<LocalRows>(db_, st);
        return ok();
    }

private:
    int begin(int seconds) {
        // The caller's seconds hold for this BEGIN alone: 3 waits up to 3000 ms and 0 fails at
        // once when the file is taken. The usual wait is set again before the result is looked at,
        // so a failure does not leave the short one behind.
        sqlite3_busy_timeout(db_, seconds > 0 ? seconds * 1000 : 0);
        // IMMEDIATE takes the write lock now. A plain BEGIN would take it at the first write,
        // after the record had been read.
        int rc = execSimple(db_, "BEGIN IMMEDIATE");
        sqlite3_busy_timeout(db_, kBusyMs);
        if (rc != SQLITE_OK) return failDb(db_, rc, shown_);
        inTxn_ = true;
        openTransactions.insert(db_);
        return ok();
    }
    // Whether the file's transaction is still open: a rollback of the whole
    // thread (a failed save) ends it behind this table's back.
    bool inTransaction() {
        // SQLite is in autocommit mode only when no transaction is open, so a set inTxn_ together
        // with autocommit means the transaction was ended elsewhere. The flags are corrected here,
        // which is why callers ask this and do not read inTxn_.
        if (inTxn_ && db_ && sqlite3_get_autocommit(db_)) {
            inTxn_ = false;
            holding_ = false;
            openTransactions.erase(db_);
        }
        return inTxn_;
    }
    int endTransaction(bool keep) {
        holding_ = false;
        int rc = execSimple(db_, keep ? "COMMIT" : "ROLLBACK");
        if (rc != SQLITE_OK && keep) {
            int r = failDb(db_, rc, shown_);
            // A COMMIT that fails, for instance because a reader is still on the file, can leave
            // the transaction open, so it is undone. The error is taken first, because the
            // ROLLBACK replaces the connection's message.
            execSimple(db_, "ROLLBACK");
            inTxn_ = false;
            openTransactions.erase(db_);
            return r;
        }
        inTxn_ = false;
        // The handle must leave the set whenever its transaction ends, or rollbackThreadLocal()
        // could later use a connection that has been closed.
        openTransactions.erase(db_);
        return ok();
    }
    // A write ends a hold of its own: stored when it worked, undone when not.
    int afterWrite(int rc) {
        if (!holding_) return rc;
        if (rc) {
            // The rollback ends by reporting success through the same error state, so the write's
            // error is copied first and set again after it.
            int code = errorcode();
            std::string msg = fileerror(), state = fileerrorcode();
            endTransaction(false);
            return fail(code, msg, state);
        }
        // The result of the COMMIT is the result of the write: a record that could not be stored
        // is reported as a failed write.
        return endTransaction(true);
    }
    // An open that found the file taken by an exclusive user.
    int inUse(int rc) {
        // Only a held file is reworded as exclusive use; other errors pass through with the text
        // already set.
        if (rc != IsHeldErr) return rc;
        return fail(AccessDenied, "O arquivo " + shown_ + " está em uso exclusivo por outro programa.", "in use");
    }

    void bind(sqlite3_stmt* st, int i, const SqlParam& p) const {
        if (!p.value) {
            sqlite3_bind_null(st, i);
            return;
        }
        const std::string& v = *p.value;
        // -2 means a parameter that belongs to no column; it is bound as text.
        int f = p.column >= 0 && p.column < static_cast<int>(cols_.size()) ? cols_[p.column].field : -2;
        bool integer = f == -1;  // rowid
        bool real = false;
        if (f >= 0) {
            const FieldDecl& fd = t_.decl().fields[f];
            if (fd.type == FieldType::Real) real = true;
            else if (!field::isText(fd) && (fd.type != FieldType::Decimal || decimalAsUnits(fd))) integer = true;
        }
        // The kind bound must match what columnType() declares: whole numbers, dates and units of
        // small decimals as integers, REAL as a double, and text and wide decimals as text.
        if (integer) {
            long long n = 0;
            std::from_chars(v.data(), v.data() + v.size(), n);
            sqlite3_bind_int64(st, i, n);
        } else if (real) {
            double x = 0;
            std::from_chars(v.data(), v.data() + v.size(), x);
            sqlite3_bind_double(st, i, x);
        } else {
            sqlite3_bind_text(st, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        }
    }

    // A table sends the same few statements over and over (a page, an add, a
    // put); each is parsed once per open file and kept.
    sqlite3_stmt* prepared(const std::string& sql) {
        auto it = statements_.find(sql);
        if (it != statements_.end()) return it->second;
        // When 64 statements are kept, all are dropped and collecting starts again. run() has
        // reset each of them by then, so none is in the middle of its rows; a pointer from an
        // earlier call is no longer valid.
        if (statements_.size() >= kKeptStatements) forgetStatements();
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st);
            failDb(db_, rc, shown_);
            return nullptr;
        }
        statements_.emplace(sql, st);
        return st;
    }
    void forgetStatements() {
        for (auto& [sql, st] : statements_) sqlite3_finalize(st);
        statements_.clear();
    }
    static constexpr std::size_t kKeptStatements = 64;

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
    std::string path_, shown_;
    bool inTxn_ = false;
    bool holding_ = false;  // inTxn_ belongs to a hold outside any transaction
    bool writesEveryField_ = true;
};

}  // namespace

std::unique_ptr<TableDriver> makeLocalDriver(Table& t) { return std::make_unique<LocalDriver>(t); }

// Undoes the open local transactions of the calling thread only, since the set is thread_local.
// The drivers are not told; each finds out in inTransaction() the next time it is asked.
void rollbackThreadLocal() {
    for (sqlite3* db : openTransactions) execSimple(db, "ROLLBACK");
    openTransactions.clear();
}

// Reads the layout without comparing it with a declaration, so it also works for a file that
// open() would refuse as different.
int readStoredLayout(const std::string& path, StoredLayout& out) {
    std::string p = rt::path::resolve(path);
    if (!fileExists(p)) return fail(FileNotFoundErr, "Arquivo não encontrado: " + path, "2");
    Db db;
    if (int rc = openExisting(p, path, SQLITE_OPEN_READONLY, db)) return rc;
    if (int rc = readLayout(db.h, path, out))
        return rc == IsHeldErr ? fail(AccessDenied, "O arquivo " + path + " está em uso exclusivo por outro programa.", "in use") : rc;
    return ok();
}

// Without a declaration the indexes are made again from the keys the file describes. With one, its
// keys replace them, provided the file has the fields they use. Rows and columns stay as they are,
// and on a failure the transaction leaves the old indexes in place.
int rebuildKeys(const std::string& path, const TableDecl* decl) {
    std::string p = rt::path::resolve(path);
    if (!fileExists(p)) return fail(FileNotFoundErr, "Arquivo não encontrado: " + path, "2");
    Db db;
    if (int rc = openExisting(p, path, SQLITE_OPEN_READWRITE, db)) return rc;
    StoredLayout stored;
    if (int rc = readLayout(db.h, path, stored)) return rc;
    if (decl) {
        StoredLayout want = layoutOf(*decl);
        stored.keys.clear();
        for (const auto& k : want.keys) {
            KeyDecl nk{k.name, k.kind, {}, k.options};
            for (int f : k.fields) {
                // The declaration's indexes need not fit the file, so fields are matched by name.
                // If the file has B, A and C, a key on the declared first field A is stored with
                // index 1.
                int idx = -1;
                for (std::size_t i = 0; i < stored.fields.size(); ++i)
                    if (stored.fields[i].name == want.fields[f].name) idx = static_cast<int>(i);
                if (idx < 0)
                    return fail(InvalidFileErr, "A chave " + k.name + " usa o campo " + want.fields[f].name +
                                                    ", que o arquivo " + path + " não tem.");
                nk.fields.push_back(idx);
            }
            stored.keys.push_back(std::move(nk));
        }
    }
    int rc = execSimple(db.h, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return failDb(db.h, rc, path);
    std::vector<std::string> old;
    {
        Stmt st;
        // Indexes SQLite makes by itself have no sql text and cannot be dropped, so they are not
        // listed.
        sqlite3_prepare_v2(db.h, "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'dados' AND sql IS NOT NULL",
                           -1, &st.s, nullptr);
        while (sqlite3_step(st.s) == SQLITE_ROW) old.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0)));
    }
    // The names were collected and the statement finalized first, because SQLite refuses to drop
    // an index while a statement is still reading.
    for (const auto& n : old)
        if (rc == SQLITE_OK) rc = execSimple(db.h, "DROP INDEX " + quote(n));
    if (rc == SQLITE_OK) rc = createIndexes(db.h, stored);
    // Keys rebuilt from the file's own description are already listed there, so only new ones are
    // written.
    if (rc == SQLITE_OK && decl) rc = writeKeys(db.h, stored);
    if (rc == SQLITE_OK) rc = execSimple(db.h, "COMMIT");
    if (rc != SQLITE_OK) {
        // Taken before the ROLLBACK, so the message names the real cause, such as a repeated value
        // in a unique key.
        int r = failDb(db.h, rc, path);
        execSimple(db.h, "ROLLBACK");
        return r;
    }
    return ok();
}

// Walks a table one row per call: `at` holds the row number last seen and is moved to the row
// returned. With rows 1, 2 and 5, an `at` of 2 gives row 5 and the next call reports
// RecordNotAvailable, leaving `at` alone. Each call opens the file and reads its layout again, so
// nothing stays locked in between.
int readStoredRow(const std::string& path, std::int64_t& at, std::vector<std::optional<std::string>>& out) {
    std::string p = rt::path::resolve(path);
    if (!fileExists(p)) return fail(FileNotFoundErr, "Arquivo não encontrado: " + path, "2");
    Db db;
    if (int rc = openExisting(p, path, SQLITE_OPEN_READONLY, db)) return rc;
    StoredLayout l;
    if (int rc = readLayout(db.h, path, l)) return rc;
    Stmt st;
    int rc = sqlite3_prepare_v2(db.h, "SELECT rowid, * FROM dados WHERE rowid > ? ORDER BY rowid LIMIT 1", -1, &st.s,
                                nullptr);
    if (rc != SQLITE_OK) return failDb(db.h, rc, path);
    sqlite3_bind_int64(st.s, 1, at);
    rc = sqlite3_step(st.s);
    if (rc == SQLITE_DONE) return fail(RecordNotAvailable);
    if (rc != SQLITE_ROW) return failDb(db.h, rc, path);
    at = sqlite3_column_int64(st.s, 0);
    out.clear();
    for (std::size_t i = 0; i < l.fields.size(); ++i) {
        // Column 0 is the row number, so field i stands at i + 1. This relies on createFile()
        // making the columns in the order of lumo_fields.
        int c = static_cast<int>(i + 1);
        Raw v;
        int type = sqlite3_column_type(st.s, c);
        if (type == SQLITE_FLOAT) v = field::realText(sqlite3_column_double(st.s, c));
        else if (type != SQLITE_NULL)
            v = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st.s, c)),
                            static_cast<std::size_t>(sqlite3_column_bytes(st.s, c)));
        const auto& f = l.fields[i];
        out.push_back(storedCanonical(f.type, f.size, f.places, v));
    }
    return ok();
}

namespace {

// Folds ASCII letters only; field names that differ in the case of an accented letter stay
// different.
std::string lowerName(std::string_view s) {
    std::string r(s);
    for (auto& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

bool storedAsInteger(FieldType t) {
    return t == FieldType::Byte || t == FieldType::Short || t == FieldType::Long || t == FieldType::Date ||
           t == FieldType::Time;
}

// The power as digits for an SQL text: 3 gives "1000", and 0 or less gives "1".
std::string pow10Text(int n) { return "1" + std::string(static_cast<std::size_t>(n > 0 ? n : 0), '0'); }

// The stored column `c` of field `from` as the stored value of field `to`.
std::string convertedColumn(const std::string& c, const StoredField& from, const FieldDecl& to) {
    // A decimal held as units has to be scaled by its places before it can be used as a number;
    // one held as text does not.
    bool fromUnits = from.type == FieldType::Decimal && from.size <= 18;
    bool toUnits = to.type == FieldType::Decimal && decimalAsUnits(to);
    // Its numeric value, as an SQL expression.
    auto number = [&]() -> std::string {
        // The ".0" makes SQLite divide as real numbers: 1250 / 100.0 is 12.5, where 1250 / 100
        // would give 12.
        if (fromUnits) return "(" + c + " / " + pow10Text(from.places) + ".0)";
        if (isTextType(from.type) || from.type == FieldType::Decimal) return "CAST(" + c + " AS REAL)";
        return c;
    };
    if (isTextType(to.type)) {
        std::string text = isTextType(from.type) ? c
                           : fromUnits ? "printf('%." + std::to_string(from.places) + "f', " + number() + ")"
                                       : "CAST(" + c + " AS TEXT)";
        // Longer text is cut to the new size.
        return "substr(" + text + ", 1, " + std::to_string(to.size) + ")";
    }
    if (toUnits) {
        // More places only add zeros to the units: 1234 with 2 places becomes 1234 * 100 = 123400
        // with 4. The value stays an integer throughout.
        if (fromUnits && from.places <= to.places) return c + " * " + pow10Text(to.places - from.places);
        if (fromUnits) {  // fewer places: rounded half away from zero
            // SQLite's integer division drops the remainder toward zero, so half the divisor is
            // added first, with the sign of the value. From 4 places to 2, 12350 gives (12350 +
            // 50) / 100 = 124 and -12350 gives -124.
            std::string d = pow10Text(from.places - to.places), h = std::to_string(std::stoll(d) / 2);
            return "((" + c + " + CASE WHEN " + c + " < 0 THEN -" + h + " ELSE " + h + " END) / " + d + ")";
        }
        if (storedAsInteger(from.type)) return c + " * " + pow10Text(to.places);
        // Text and REAL values are scaled to units and rounded: 12.5 with 2 places becomes 1250.
        return "CAST(round(" + number() + " * " + pow10Text(to.places) + ") AS INTEGER)";
    }
    if (to.type == FieldType::Decimal) {  // wide decimals are stored as their text
        if (isTextType(from.type) || from.type == FieldType::Decimal) return fromUnits ? "printf('%." + std::to_string(from.places) + "f', " + number() + ")" : c;
        return "CAST(" + c + " AS TEXT)";
    }
    if (to.type == FieldType::Real) return "CAST(" + number() + " AS REAL)";
    if (storedAsInteger(from.type)) return c;
    // The cast drops the fraction, so 12.5 becomes 12.
    return "CAST(" + number() + " AS INTEGER)";
}

// A new field's value as its stored form, or nothing when the text does not fit the field.
std::optional<std::string> storedLiteral(const FieldDecl& f, const std::string& text) {
    // Quotes inside the text are doubled so that it stays one SQL literal: O'B becomes 'O''B'.
    if (isTextType(f.type)) return "'" + [&] {
        std::string q;
        for (char ch : text) q += ch == '\'' ? std::string("''") : std::string(1, ch);
        return q;
    }() + "'";
    // Numbers of the other types are read through a Decimal too, with 6 places for REAL and none
    // for the whole-number types, so one check decides whether the text fits.
    rt::Decimal d(f.type == FieldType::Decimal ? (f.size > 38 ? 38 : f.size) : 21,
                  f.type == FieldType::Decimal ? f.places : (f.type == FieldType::Real ? 6 : 0));
    if (!d.setFromText(text)) return std::nullopt;
    if (f.type == FieldType::Decimal && decimalAsUnits(f)) return std::to_string(static_cast<long long>(d.units()));
    if (f.type == FieldType::Decimal) return "'" + d.str() + "'";
    if (f.type == FieldType::Real) return d.str();
    long long n = 0;
    std::string whole = d.str();
    std::from_chars(whole.data(), whole.data() + whole.size(), n);
    return std::to_string(n);
}

}  // namespace

int convertFile(const std::string& path, const TableDecl& decl, const std::vector<ConvertRule>& rules,
                const std::function<void()>& beforeSwap) {
    // The converted table is built in a second file while the original stays locked and in place,
    // and only the rename at the end puts it there. Up to that point a failure leaves the
    // original's data as it was.
    const std::string p = rt::path::resolve(path);
    if (!fileExists(p)) return fail(FileNotFoundErr, "Arquivo não encontrado: " + path, "2");
    // The original, taken alone for the whole conversion.
    Db src;
    if (int rc = openExisting(p, path, SQLITE_OPEN_READWRITE, src)) return rc;
    StoredLayout stored;
    if (int rc = readLayout(src.h, path, stored)) return rc == IsHeldErr ? fail(AccessDenied, "O arquivo " + path + " está em uso exclusivo por outro programa.", "in use") : rc;
    execSimple(src.h, "PRAGMA locking_mode = EXCLUSIVE");
    int rc = execSimple(src.h, "BEGIN EXCLUSIVE");
    // Writes a value back unchanged so that the exclusive lock is really taken. Exclusive locking
    // mode then keeps it past the COMMIT below.
    if (rc == SQLITE_OK) rc = execSimple(src.h, "UPDATE lumo_layout SET value = value WHERE key = 'format'");
    if (rc != SQLITE_OK) {
        // Sets the error before the ROLLBACK; errorcode() below reads what was set here.
        failDb(src.h, rc, path);
        execSimple(src.h, "ROLLBACK");
        if (errorcode() == IsHeldErr)
            return fail(AccessDenied, "O arquivo " + path + " está em uso exclusivo por outro programa.", "in use");
        return errorcode();
    }
    // Where each declared field's data comes from.
    auto storedIndex = [&](std::string_view name) {
        // Names are matched without regard to ASCII case, so a field whose name changed only in
        // case keeps its data.
        std::string n = lowerName(name);
        for (std::size_t i = 0; i < stored.fields.size(); ++i)
            if (lowerName(stored.fields[i].name) == n) return static_cast<int>(i);
        return -1;
    };
    // Records keep their numbers (a local file's positions).
    std::string cols = "rowid", values = "v.rowid";
    for (std::size_t i = 0; i < decl.fields.size(); ++i) {
        const FieldDecl& f = decl.fields[i];
        int from = storedIndex(f.name);
        std::optional<std::string> whenNew;
        for (const auto& r : rules) {
            if (lowerName(r.field) != lowerName(f.name)) continue;
            // A former name is looked up only when the file has no field of the declared name, so
            // it cannot take the place of existing data.
            if (from < 0 && !r.former.empty()) from = storedIndex(r.former);
            // The first rule that gives a value counts. It is used only if no stored field was
            // found, under either name.
            if (!whenNew && r.whenNew) whenNew = r.whenNew;
        }
        std::string value;
        if (from >= 0) {
            value = convertedColumn("v." + quote(stored.fields[from].name), stored.fields[from], f);
        } else if (whenNew) {
            auto lit = storedLiteral(f, *whenNew);
            // Refused before the copy is made, so a starting value that does not fit leaves no
            // file behind.
            if (!lit)
                return fail(InvalidFileErr, "Valor inicial inválido para o campo " + f.name + ": " + *whenNew + ".");
            value = *lit;
        } else {
            continue;  // the column's own blank or zero
        }
        cols += ", " + quote(f.name);
        values += ", " + value;
    }
    // The copy beside the original: made without indexes, filled, then indexed.
    const std::string tmp = p + ".conv";
    ::remove(tmp.c_str());
    ::remove((tmp + "-journal").c_str());
    StoredLayout want = layoutOf(decl);
    {
        Db dst;
        rc = sqlite3_open_v2(tmp.c_str(), &dst.h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) return failDb(dst.h, rc, path + ".conv");
        // The copy is created without keys, so no index has to be kept up while it fills. `decl`
        // is still passed whole, which gives the columns of ignore-case keys their collation from
        // the start.
        StoredLayout bare = want;
        bare.keys.clear();
        rc = createFile(dst.h, bare, decl);
        if (rc != SQLITE_OK) {
            int r = failDb(dst.h, rc, path + ".conv");
            sqlite3_close_v2(dst.release());
            ::remove(tmp.c_str());
            return r;
        }
    }
    auto undo = [&](sqlite3* db, int code, const std::string& where) {
        // Before the DETACH, which would replace the connection's error.
        int r = failDb(db, code, where);
        execSimple(src.h, "DETACH novo");
        ::remove(tmp.c_str());
        return r;
    };
    std::string attach = "ATTACH DATABASE " + [&] {
        std::string q = "'";
        for (char ch : tmp) q += ch == '\'' ? std::string("''") : std::string(1, ch);
        return q + "'";
    }() + " AS novo";
    execSimple(src.h, "COMMIT");  // the lock stays: exclusive locking mode
    rc = execSimple(src.h, attach);
    if (rc != SQLITE_OK) return undo(src.h, rc, path);
    // Skips waiting for the disk while the copy fills. It has to stand outside a transaction,
    // where SQLite would not change the setting, which is one reason for the COMMIT above.
    execSimple(src.h, "PRAGMA novo.synchronous = OFF");
    rc = execSimple(src.h, "BEGIN");
    if (rc == SQLITE_OK)
        rc = execSimple(src.h, "INSERT INTO novo.dados (" + cols + ") SELECT " + values + " FROM main.dados v ORDER BY v.rowid");
    if (rc == SQLITE_OK) rc = execSimple(src.h, "COMMIT");
    if (rc != SQLITE_OK) {
        execSimple(src.h, "ROLLBACK");
        return undo(src.h, rc, path);
    }
    // Exclusive locking mode also covers attached files, so the copy has to be detached before the
    // connection below can write to it.
    execSimple(src.h, "DETACH novo");
    {
        Db dst;
        rc = sqlite3_open_v2(tmp.c_str(), &dst.h, SQLITE_OPEN_READWRITE, nullptr);
        if (rc == SQLITE_OK) rc = execSimple(dst.h, "BEGIN IMMEDIATE");
        // The copy so far describes no keys, so they are listed and indexed in one transaction. A
        // failure here removes the copy.
        if (rc == SQLITE_OK) rc = writeKeys(dst.h, want);
        if (rc == SQLITE_OK) rc = createIndexes(dst.h, want);
        if (rc == SQLITE_OK) rc = execSimple(dst.h, "COMMIT");
        if (rc != SQLITE_OK) {
            // Rows the new keys refuse (a duplicate under a new unique key...).
            int r = failDb(dst.h, rc, path);
            sqlite3_close_v2(dst.release());
            ::remove(tmp.c_str());
            return r;
        }
    }
    // Called when the new file is complete and the original is still in place and locked.
    if (beforeSwap) beforeSwap();
    // An older backup is removed first, because link() fails when the name exists.
    const std::string bak = p + ".bak";
    ::remove(bak.c_str());
    // The link gives the original a second name, so its own name is never missing: rename() then
    // replaces it in one step, and the old data stays under ".bak". If the link fails, the rename
    // is not tried.
    if (::link(p.c_str(), bak.c_str()) != 0 || ::rename(tmp.c_str(), p.c_str()) != 0) {
        // Saved at once, because removing the copy may change errno.
        int e = errno;
        ::remove(tmp.c_str());
        return fail(FileSystemErr, "O arquivo " + path + " não pôde ser substituído: " + std::strerror(e) + ".",
                    std::to_string(e));
    }
    return ok();
}

}  // namespace rt::db
