#pragma once
// Declared tables at run time: one Table object is one record buffer with its
// open state, use counter, position and error outcome. The declaration
// (decl.h) drives the SQL of every operation and the layout of local files.
//
// Per-thread tables are thread_local objects of the data library:
//
//   extern thread_local rt::db::TableOf<RegiaoRecord> regiao;
//   regiao.open();  regiao.rec.descricao = "Sul";  if (regiao.add()) ... rt::db::errorcode() ...
//
// Process-wide tables (diret) are plain globals; they must only be used by one
// thread at a time.
//
// Outcomes follow the runtime's vocabulary: every operation sets the calling
// thread's error state (errorcode()/error()/fileerror()/fileerrorcode()) and
// the int-returning ones also return the code (0 = success).
//
// Drivers:
//  - ODBC: a table of the PostgreSQL database, over the calling thread's own
//    connection, opened lazily from the process-wide connection string.
//  - Local: an SQLite file at the declared path (Windows form, relative to the
//    working folder). The file stores its own layout; a file whose stored
//    layout differs from the declaration opens with code 47, one whose key
//    indexes are missing with 46.
//  - DOS: fixed-length records (the record's fields back to back) in a plain
//    file. ASCII: a text file, one line per record into the first field.
//    Both support open (create when declared), set/next, add (append), close.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/db/decl.h"

namespace rt::db {

// ---------------------------------------------------------------- errors --
enum Err {
    NoError = 0,
    FileNotFoundErr = 2,      // table/file does not exist (and is not created)
    PathNotFoundErr = 3,      // a folder of the path is missing or cannot be made
    AccessDenied = 5,
    RecordNotAvailable = 33,  // no current record / past the end of a set
    RecordNotFound = 35,      // get by key found nothing / the row is gone
    FileNotOpen = 37,
    DupKeyErr = 40,           // unique violation (SQLSTATE 23505)
    IsHeldErr = 43,           // the row is held by another station
    KeyFileErr = 46,          // a key's index is missing from a local file
    InvalidFileErr = 47,      // not a table of ours / stored layout differs from the declaration
    RecordChangedErr = 89,    // watched row changed by another station
    FileSystemErr = 90,       // driver error: fileerror() has the driver's message, fileerrorcode() its code
};

// Per-thread error state of the last operation (the runtime's ERRORCODE(),
// ERROR(), FILEERROR(), FILEERRORCODE()). fileerrorcode() holds the SQLSTATE
// for ODBC errors ("23505", "57014", "08001"...), the SQLite result code for
// local files. No message ever contains the connection password.
int errorcode();
std::string error();          // the runtime's text for errorcode() ("Record Not Found" ...)
std::string fileerror();
std::string fileerrorcode();
void setError(int code, std::string fileError = {}, std::string fileErrorCode = {});
void clearError();
// The runtime's fixed text of a code ("Record Not Found" ...).
std::string errorText(int code);
// The text of error 40 (a duplicate key), one of the runtime's settable
// texts ("Chave Duplicada" at start-up); empty keeps it.
void setDuplicateKeyText(std::string_view text);

// ------------------------------------------------------------ connection --
// Process-wide connection string, set at start-up by the data library before
// any other thread uses a table. Each thread opens its own ODBC connection
// lazily from it and closes it when the thread ends (after every table
// instance of that thread).
void setConnectionString(std::string);
const std::string& connectionString();
// Driver options appended to every new connection's string, after the
// connection string ("Protocol=7.4-1;" and the like). The runtime adds
// "CommLog=0;" before them (the installed driver logs every statement to /tmp
// otherwise) and sets client_encoding to UTF8 on every connection. With
// "Protocol=7.4-1" a statement that fails inside a "BEGIN;" transaction rolls
// the whole transaction back (the connection is never left in an aborted
// transaction); the driver's default (7.4-2) rolls back just that statement.
// Do not add UseDeclareFetch: pass-through results are streamed by the
// runtime itself.
void setConnectionOptions(std::string options);
const std::string& connectionOptions();
// Statements run on every new connection right after it opens, in order
// ("SET enable_seqscan=off;" ...), so every thread's connection carries the
// settings the start-up made on its own. Their failures are ignored.
void setConnectionStatements(std::vector<std::string> statements);

// The calling thread's connection. connect() opens it now (0 or 90 with the
// driver's message); disconnect() closes it (tables of the thread stay
// declared; their next use reconnects). connected(): open on this thread.
// A connection the server dropped is replaced on next use, except inside a
// transaction: its statements then fail (error 90) until it is rolled back.
int connect();
void disconnect();
bool connected();
// Whether the thread's last error says the link to the server is gone
// (connection class 08, a server shutdown, the driver's link errors), so that
// a batch stops at once instead of failing on every row left.
bool linkLost();
// standard_conforming_strings of the thread's connection (opened if need
// be): 1 on (a backslash in '...' is plain text), 0 off, -1 not known now.
// The thread's error state is left as it was.
int standardConformingStrings();
// Rolls back what the thread has open: the database transaction, if one is
// open on the thread's connection, and every local-table transaction begun
// with Table::beginTransaction(). Used by the saved-error step.
void rollbackThread();
// Where the first statement of a text that begins or ends a transaction
// (BEGIN, COMMIT, ROLLBACK, END ...) starts; npos when none does. Words in
// literals, quoted names, dollar-quoted bodies and comments do not count.
std::size_t transactionControlAt(std::string_view sql);
// The password-free form of a connection string (for messages).
std::string redactConnectionString(std::string_view conn);

// -------------------------------------------------------------------- table
class Table {
public:
    Table(const TableDecl& decl, void* record);
    virtual ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const TableDecl& decl() const { return *decl_; }
    const std::string& label() const { return decl_->label; }
    void* record() { return record_; }

    // Physical name. setName() overrides it for this instance only (so, for a
    // per-thread table, for this thread only); an empty name removes the
    // override. Names "from" a variable are taken when the table is opened.
    void setName(std::string physical);
    std::string name() const;

    // open() with recovery: counts a user; the first user really opens the
    // table (creating it when declared so). Opening never reads rows.
    // close() takes one user away and closes at zero. forceClose() closes now.
    int open();
    // Local files: the first open takes the file for this table instance
    // alone (the maintenance program's exclusive open) until it is closed;
    // any other open of the file, in any thread or program, waits 2 seconds
    // and then fails with 5. DOS and ASCII files: the open shares the file
    // with readers only (fails with 5 while a program writes it, and keeps
    // writers out until closed). ODBC tables open as open() does.
    int openExclusive();
    void close();
    void forceClose();
    bool isOpen() const;
    int useCount() const;

    // Record buffer: blank/zero (how 0), the lowest (-1) or highest (+1)
    // values, used as starting points of setFrom().
    void clear(int how = 0);

    // Keys by name ("KEYNOME"); an empty name means the primary key (or, for
    // a table without one, the first unique key).
    // get: reads the row whose key fields equal the record's (0 or 35).
    int get(std::string_view key = {});
    // set: positions before the first row in key order (or, with an empty
    // key, physical/primary order); setFrom: positions at the record's key
    // values (the next read returns the first row at or after them).
    void set(std::string_view key = {});
    void setFrom(std::string_view key = {});
    // Read the next/previous row of the set into the record: 0, or 33 past
    // the end. Rows are fetched in small keyset batches, never all at once.
    int next();
    int previous();
    // SQL condition and order for the following set()/setFrom() (the
    // runtime's SQL filter and order properties). The order is a list of
    // columns of the table ("descricao, id DESC"); the key's order is used
    // when it is empty. Both stay until changed.
    void setFilter(std::string sqlWhere);
    void setOrder(std::string sqlOrder);
    const std::string& filter() const;
    const std::string& order() const;

    // Writes. add(): inserts the record; read-only columns (serial keys) come
    // back into the record. put(): rewrites the row last read (found by its
    // primary key as read). remove(): deletes the row last read (the runtime's
    // DELETE). After watch() the next read remembers the row, and put/remove
    // fail with 89 when another station changed it meanwhile.
    int add();
    // DOS files: appends the first `length` bytes of the record (the whole
    // record when 0), the runtime's ADD(file, length).
    int add(std::size_t length);
    int put();
    int remove();
    // hold(): re-reads the row whose primary key values the record holds
    // (a table without keys: the row last read) with a row lock, waiting at most
    // `seconds`: 0, 35 when the row is gone, 43 when another station holds
    // it. The lock lasts until the end of the thread's transaction (at once
    // outside a "BEGIN;" transaction, so a hold then only proves that no
    // other station holds the row). Local tables: the hold takes the file's
    // write lock, so no other thread or program writes to the file until
    // release(), the next write of this table, commit() or rollback().
    int hold(int seconds = 1);
    void release();
    void watch();

    // Position of the current row (its primary key values, or the record
    // number of local/DOS files) and the re-read from it (the runtime's
    // POSITION/REGET): 0 or 35.
    std::string position() const;
    int reget(std::string_view position);
    // Number of rows (with the current filter for ODBC/local tables).
    std::int64_t records();

    // Local tables: a transaction on the table's file, waiting at most
    // `seconds` for other writers (0 or 43 when busy); commit()/rollback()
    // end it. Outside such a transaction each write is its own transaction.
    int beginTransaction(int seconds = 2);
    int commit();
    void rollback();

    // Pass-through SQL (ODBC tables): sends the statement over the thread's
    // connection; next() then fetches the result rows into the record's
    // fields by position (columns beyond the last field are dropped, texts
    // are cut to their fields). Results are streamed: memory stays flat
    // whatever the number of rows. 0 or 90 (33 for a driver other than ODBC).
    int sendSQL(std::string_view statement);
    // The statement last sent for this table (for error messages).
    const std::string& lastStatement() const;

    // Dynamic keys (declared without fields) get their components here.
    void setKeyFields(std::string_view key, const std::vector<std::string>& fieldNames);

    // Generic access by field index (declared order) or name.
    int fieldCount() const;
    int fieldIndex(std::string_view name) const;  // "DESCRICAO" or "REG:DESCRICAO"; -1 when absent
    const FieldDecl& field(int i) const;
    void* fieldAddress(int i);
    // Canonical text form, as runtime/core/picture.h takes it: texts without
    // trailing blanks; numbers in digits with '.' as the decimal point
    // ("-12.50"); DATE as the day number and TIME as the clock value ("0"
    // when none).
    std::string fieldText(int i) const;
    // Accepts the canonical form (DATE/TIME also as "YYYY-MM-DD" and
    // "HH:MM:SS"); false leaves the field unchanged.
    bool setFieldText(int i, std::string_view text);
    // NULL flags: a field read as NULL (or set with setNull) is written as
    // NULL while it still holds its blank/zero value. DATE/TIME 0 are always
    // written as NULL.
    bool isNull(int i) const;
    void setNull(int i);
    // Forgets the flag: the zero or blank value is written as it stands.
    void clearNull(int i);

    // Implementation state (drivers); not for library code.
    struct Impl;
    Impl& impl() { return *impl_; }

private:
    const TableDecl* decl_;
    void* record_;
    std::unique_ptr<Impl> impl_;
};

// A record struct R with `static const TableDecl& decl();` and its table.
template <class R>
class TableOf : public Table {
public:
    R rec;
    TableOf() : Table(R::decl(), &rec) {}
};

// ------------------------------------------------------------ local files --
// Stored layout of a local file (what the maintenance program converts from).
struct StoredField {
    std::string name;
    FieldType type;
    int size = 0, places = 0;
};
struct StoredLayout {
    int version = 0;
    std::string label;
    std::vector<StoredField> fields;
    std::vector<KeyDecl> keys;  // field indexes refer to `fields`
};
// Reads the layout stored in a local file (path in the system's form); 0,
// 2 (no such file) or 47 (not a local table of ours).
int readStoredLayout(const std::string& path, StoredLayout& out);
// Rebuilds the key indexes of a local file: from its stored layout, or from
// `decl`'s keys (which then become the stored keys). 0 or the error code.
int rebuildKeys(const std::string& path, const TableDecl* decl = nullptr);
// Reads one stored row of a local file in field text form (canonical texts as
// Table::fieldText), for the field-by-field conversion: set `at` to 0 to
// start; returns 0 and advances, or 33 at the end.
int readStoredRow(const std::string& path, std::int64_t& at, std::vector<std::optional<std::string>>& out);

// Field-by-field conversion of a local file to `decl`'s layout (the
// maintenance program's upgrade). Each declared field takes the stored field
// of its name (compared without regard to case); else the first stored field
// named by one of its rules' `former` names; else the `whenNew` value of its
// first rule that has one (canonical text); else blank or zero. One stored
// field may feed several. The file is taken alone (others wait 2 seconds,
// then get 5); the converted copy is written beside it and swapped in by a
// rename, the original kept as `path` + ".bak": a run stopped before the swap
// leaves the original whole. 0 or the error code (the file then untouched).
struct ConvertRule {
    std::string field;                  // declared field ("CODIGO")
    std::string former;                 // a former name ("ID"), or empty
    std::optional<std::string> whenNew; // the value of a field new to the file
};
int convertFile(const std::string& path, const TableDecl& decl, const std::vector<ConvertRule>& rules,
                const std::function<void()>& beforeSwap = {});

}  // namespace rt::db
