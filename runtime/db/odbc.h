#pragma once
// The calling thread's ODBC connection (not a public header).
//
// Every statement of the runtime goes through Connection::exec or a Stream,
// so the connection knows when it holds a transaction of its own: a
// pass-through query is read through a server cursor (DECLARE ... WITH HOLD,
// FETCH in batches) inside a private transaction that the connection opens
// only when the caller has none. Any other statement first commits that
// private transaction, which keeps the open cursors (the server then keeps
// their remaining rows), so the caller's statements run exactly as if no
// cursor were open. A caller's own "BEGIN;" transaction is never touched.
//
// Reading fast: a batch is a few small FETCHes sent as one statement (the
// server makes the rows of one while the driver takes in the one before,
// and keeps little memory per FETCH); the rows come out of the driver a
// block at a time into bound buffers; a query whose columns are all of the
// plain types is read as one text per row (the server's form of the row),
// which spares the driver most of its work per value; and inside the
// private transaction the next batch is fetched by a helper thread while
// the current one is read. Every other use of the connection waits for
// that fetch first (settle), so statements never overlap on the link.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/db/engine.h"

namespace rt::db::odbc {

struct Diag {
    std::string state;    // SQLSTATE
    std::string message;  // the driver's message, password-free
};

class Stream;
class CursorStream;
struct KeptRead;

class Connection : public std::enable_shared_from_this<Connection> {
public:
    // The calling thread's connection, opened on first use; null when it
    // cannot be opened (error state 90 with the driver's message).
    static std::shared_ptr<Connection> current();
    // The thread's connection if it is open, else null.
    static std::shared_ptr<Connection> existing();
    static void closeCurrent();

    ~Connection();

    // Runs one generated statement with text parameters (nullopt = NULL).
    // Rows of a result are read whole into `rows`, in the storage of the
    // rows it holds (callers keep results small). 0, or the runtime code
    // with the thread's error state set.
    // `widths`: the buffer widths the caller's last run of the same
    // statement learnt (updated here); such a read that runs again and
    // again also keeps its statement handle and bound buffers, by `widths`.
    int exec(const std::string& sql, const std::vector<Raw>& params = {}, std::vector<RawRow>* rows = nullptr,
             std::int64_t* affected = nullptr, std::vector<std::size_t>* widths = nullptr);
    // Same, but a statement that fails does not touch the thread's error
    // state (returns the code; `diag` gets the diagnostics).
    int execQuiet(const std::string& sql, Diag* diag = nullptr);

    // Pass-through: a single query is streamed through a cursor; anything
    // else runs as sent and its result (if any) is read row by row.
    int send(std::string_view sql, std::unique_ptr<Stream>& out);

    // Commits the private read transaction, if one is open.
    void endPrivate();
    bool inPrivate() const { return private_; }
    // Rolls back what the connection has open (caller's transaction included).
    void rollbackAll();

    void* dbc() const { return dbc_; }
    // Every failed statement passes here. Inside the caller's transaction
    // the transaction is then failed, whatever the driver did with it (with
    // "Protocol=7.4-1" it has rolled it back, and later statements would
    // run on their own): every further statement fails without reaching the
    // server, with error 90 (state 25P02) and the first failure's message, and a COMMIT reports it too,
    // until the caller ends the transaction. A diagnostic that says the link
    // is gone also marks the connection broken; lost inside the caller's
    // transaction, the connection stays the thread's own until the caller
    // ends it, so nothing of the transaction runs on a replacement.
    void note(const Diag& d);
    // The caller's transaction is open and one of its statements failed.
    bool transactionFailed() const { return failedTxn_; }

    // standard_conforming_strings of this connection: 1 on, 0 off, -1 not
    // known now (the server cannot answer). Read when the connection is made
    // and again after any pass-through statement, which may change it.
    int standardConformingStrings();

    // Whether long results may be read as one text per row (see
    // CursorStream): checked once per connection against the driver's own
    // conversions. allowRowText(false) turns it off for the process.
    bool rowTextReads();
    static void allowRowText(bool on);
    // Whether a stream's rows without NULLs may come as their values joined
    // (see CursorStream), checked once like rowTextReads() (never inside a
    // transaction: false until then).
    bool fastRowTexts();
    // A row read as one text (ROW(...) in a page's select list or a write's
    // RETURNING) rather than a column per value, which spares the driver its
    // work per column: for
    // each of these column types (as the catalog names them) the kind of its
    // values in such a text, -1 for a type whose values are not re-made from
    // it as the driver gives them; empty when this connection reads no row
    // texts.
    std::vector<int> rowTextKinds(const std::vector<std::string>& types);
    // The values of a row's text, a column per kind; false when the text is
    // not such a row.
    static bool splitRowText(std::string_view text, const std::vector<int>& kinds, RawRow& out);

    // The catalog's answer for a table name (its columns), kept while this
    // connection changes no table definitions: forgotten after any statement
    // that may (CREATE, ALTER, DROP, a search_path change ...), at the end of
    // a transaction that had one, and after any failed statement (a table
    // changed by another session shows there first).
    const std::vector<RawRow>* knownTable(const std::string& name) const;
    void keepTable(const std::string& name, std::vector<RawRow> columns);
    void forgetTables();

private:
    friend class Stream;
    friend class CursorStream;
    friend class PlainStream;
    Connection() = default;
    int connect(const std::string& conn);
    void disconnect();
    // exec() on a statement handle, with its kept reader when it has one.
    int execOn(void* stmt, KeptRead* kept, const std::string& sql, const std::vector<Raw>& params,
               std::vector<RawRow>* rows, std::int64_t* affected, std::vector<std::size_t>* widths);
    static constexpr std::size_t kKeptReads = 16;
    std::string nextCursorName();
    // Waits for a batch being read in the background: every statement of the
    // connection does so first.
    void settle();

    // Follows the caller's BEGIN / COMMIT / ROLLBACK in a statement's text.
    void track(std::string_view sql);
    // While the caller's transaction has failed (or was lost with the
    // link), its statements are refused with the failure's error; the
    // statement that ends it ends that state: a ROLLBACK succeeds (and is
    // sent where the link is up, which clears an aborted transaction), a
    // COMMIT fails. The statement is never sent as it is.
    int refuseFailed(std::string_view sql);

    void* dbc_ = nullptr;
    bool broken_ = false;       // the server dropped the link
    bool callerTxn_ = false;    // the caller's own transaction is open
    bool lostTxn_ = false;      // ... and the link was lost inside it
    bool failedTxn_ = false;    // ... or a statement of it failed (with failMessage_)
    std::string failMessage_;
    int scs_ = -1;              // standardConformingStrings(), -1 to be read
    int rowText_ = 0;           // rowTextReads(): 1 yes, -1 no, 0 not checked yet
    int fastRowText_ = 0;       // fastRowTexts(): the same
    bool allocatorSet_ = false; // the server process's allocator set up for page reads
    bool private_ = false;      // a transaction of our own is open
    int privateCursors_ = 0;    // cursors declared in it and not yet closed
    CursorStream* ahead_ = nullptr;  // a stream whose next batch is being read in the background
    unsigned cursorSeq_ = 0;
    std::map<std::string, std::vector<RawRow>> tables_;
    bool definitionsInTxn_ = false;  // the open transaction changed table definitions
    // Statement handles of repeated reads, bound to their buffers, by the
    // caller's widths (freed before the link is closed).
    std::map<const void*, std::unique_ptr<KeptRead>> kept_;
};

// Rows of a pass-through statement, read on demand.
class Stream {
public:
    virtual ~Stream() = default;
    // 0 with the row (views valid until the next call), 33 at the end, or an
    // error code (error state set).
    virtual int next(const CellRow*& row) = 0;
    // The same row, copied.
    int next(RawRow& row);
    virtual void close() = 0;
    // Whether the views of the row last given stay valid through the next
    // call, also when it fails.
    virtual bool keepsRow() const { return false; }
};

// Diagnostics of a handle, with the driver's boiler-plate and any password
// taken out.
Diag diagnostics(short handleType, void* handle);
// The runtime code of an SQLSTATE: 23505 -> 40, 55P03 -> 43, else 90.
int codeOf(const std::string& sqlstate);
// Removes the password (PWD=...) of the connection string from a text.
std::string scrub(std::string text);
// Whether a diagnostic says the link to the server is gone: class 08, an
// administrator or crash shutdown (57P01-57P03), the driver's link errors.
bool linkLost(const Diag& d);
// What a statement text does to the caller's transaction, by its last
// BEGIN / START TRANSACTION (1), COMMIT / END / ROLLBACK / ABORT /
// PREPARE TRANSACTION (0); -1 when it has none of these.
int transactionEffect(std::string_view sql);
// The same; `first` gets where the first statement that begins or ends a
// transaction (COMMIT / ROLLBACK PREPARED too) starts, npos when none does.
int scanTransaction(std::string_view sql, std::size_t* first);

// Whether a statement text may change what the catalog says of a table or
// which table a name means (CREATE, ALTER, DROP, DO, DISCARD, RESET, a
// search_path change, set_config); `undoing` also counts a ROLLBACK. Words in quoted
// literals and names are skipped; any other needless answer of true (a
// comment, a dollar-quoted text) only costs a re-read.
bool changesDefinitions(std::string_view sql, bool undoing = false);

// True when `sql` is one query whose rows can be read through a cursor.
bool streamable(std::string_view sql);

// What the runtime needs to know of a pass-through statement's text.
struct QueryShape {
    bool streamable = false;  // one query whose rows can be read through a cursor
    std::size_t end = 0;      // where that query ends (before a final ';' and what follows it)
    long limit = -1;          // the rows its own final LIMIT allows; -1 when unbounded
};
QueryShape shapeOf(std::string_view sql);

}  // namespace rt::db::odbc
