#pragma once
// The part of a table driver that speaks SQL (not a public header): shared by
// the ODBC driver (PostgreSQL) and the local driver (SQLite). It builds every
// statement from the declaration: keyset batches for set/next/previous,
// get by key, insert with the stored row read back, update and delete of the
// row as read (with the watched comparison), counts and positions.
#include <deque>
#include <memory>
#include <utility>

#include "runtime/db/engine.h"

namespace rt::db {

// A column of the select list: a declared field, or the row locator (ctid,
// rowid) when field < 0.
struct SqlColumn {
    std::string sql;    // as written in statements
    int field = -1;
    std::string cast;   // parameter cast type (ODBC); empty: plain placeholder
    bool notNull = false;
};

struct SqlParam {
    int column = -1;    // index into columns (for typed binding); -1: text
    Raw value;
};

// One ordering item of a total order.
struct OrderItem {
    OrderItem(int column, bool desc = false, std::string expr = {})
        : column(column), desc(desc), expr(std::move(expr)) {}
    int column;
    bool desc = false;
    // An expression of the column ("upper(compat.to_ascii(nome::text))"),
    // with "{}" where the column stands; empty: the column itself. Keyset
    // bounds apply it to both sides, so an index on it serves the order.
    std::string expr;
    std::string over(const std::string& operand) const;
};

// A view or join read in place of the table (pager only): its SELECT gives
// every column of the table under its own name; the `extra` columns of it
// follow the table's in each row read, read only, and the first `keyCount`
// of them tell apart the rows that show one row of the table more than once.
struct ViewSource {
    std::string select;
    std::vector<std::string> extra;
    std::size_t keyCount = 0;
};

// A condition that its own index answers out of the list's order (full
// text): tested first on at most `rows` rows of the order from the edge,
// through the order's index, and over every row only when those hold too few
// matches; the rows read are those of the condition ANDed (PostgreSQL).
struct WalkedFilter {
    std::string condition;
    int rows = 0;
    // A words table of the order (palavra, then ordem1... holding the
    // order's items: dulvan.palavras_criar) and the words every match holds
    // (an SQL text[]): a read walks one word's rows there instead.
    std::string wordsTable, words;
    // Read by the server's estimate of its matches instead: a common one by
    // walking the order on until a page of matches (index only), a rare one
    // by a sample of up to SampleRows matches through its own index, which
    // is every match or bounds that walk (a text found anywhere in a name,
    // whose trigram index costs more than the walk when it is common).
    bool sampled = false;
    static constexpr int SampleRows = 500;
    // Below this many matches in all, a walk that comes up short reads the
    // matches by the condition's index; from it, it walks the order on.
    static constexpr int FewMatches = 2000;
    // A read first tests the rows themselves of this many rows of the order
    // a row of the page (see SqlDriver::readBatch).
    static constexpr int NearRows = 8;
};

class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int next(RawRow& row) = 0;  // 0, 33 or error
    // The next row as views valid until the following read (by default a
    // copy made through next(RawRow&)).
    virtual int nextCells(const CellRow*& row);
    // Whether the views of the row last given stay valid through the next
    // read, also when that read fails.
    virtual bool keepsRow() const { return false; }
    virtual void close() = 0;

private:
    RawRow held_;
    CellRow heldCells_;
};

class SqlDriver : public TableDriver {
public:
    explicit SqlDriver(Table& t) : TableDriver(t) {}

    void set(const KeyDecl* key, bool fromRecord) override;
    int next() override;
    int previous() override;
    int get(const KeyDecl& key) override;
    int add(std::size_t length) override;
    int put() override;
    int remove() override;
    std::string position() const override;
    int reget(std::string_view pos) override;
    std::int64_t records() override;
    bool sqlCapable() const override { return true; }

    // For the pager: the total order of a key (or explicit order text), the
    // keyset query for a page, and loading a row into the record.
    // `distinctLen` (when given): how many leading items tell rows apart on
    // their own wherever none of them is NULL (a unique key over columns that
    // may be NULL: the items after them only order the rows with a NULL);
    // 0 when the order has no such items or needs no more.
    bool totalOrder(const KeyDecl* key, const std::string& explicitOrder, std::vector<OrderItem>& items,
                    int* keyLen = nullptr, int* distinctLen = nullptr) const;
    // Rows after/before `edge` (values by item; nullptr: from the start or
    // end); `prefix` limits the comparison to the first items (setFrom).
    // `shape`: what the caller's earlier reads of the same columns learnt.
    // `fewRows`: the filter's own index finds its rows, and they are few
    // (Pager::setFewRows).
    int readBatch(const std::vector<OrderItem>& items, const RawRow* edge, std::size_t prefix, bool inclusive,
                  bool forward, int limit, const std::string& filter, std::vector<RawRow>& rows,
                  std::string* sqlOut = nullptr, ResultShape* shape = nullptr,
                  const WalkedFilter* walked = nullptr, bool fewRows = false);
    void load(const RawRow& row);
    // The scan filter of a key: `filter`, and for a key that leaves out
    // blank rows the condition that its fields are not all blank.
    std::string keyFilter(const KeyDecl* key, const std::string& filter) const;
    RawRow edgeValues(const std::vector<OrderItem>& items, const RawRow& row) const;
    RawRow recordValues(const std::vector<OrderItem>& items) const;
    const std::vector<SqlColumn>& columns() const { return cols_; }
    // The view the pager's next reads use (nullptr: the table).
    void setView(const ViewSource* v);
    // Statements sent are also added to `log` until called with nullptr.
    void logStatements(std::vector<std::string>* log) { log_ = log; }
    // A value as read, in the canonical text form of its field.
    virtual std::string canonical(int field, const Raw& v) const = 0;
    // Tells this driver from any other made before or after (a table opened
    // again gets a new one, its columns read anew).
    std::uint64_t serial() const { return serial_; }

protected:
    // One step of a keyed scan (next or previous).
    int scan(bool forward);
    // Backend hooks.
    virtual std::string placeholder(const SqlColumn& c) const { return c.cast.empty() ? "?" : "CAST(? AS " + c.cast + ")"; }
    virtual bool multiSegment() const { return true; }  // NULL-aware keysets (a UNION of ordered parts)
    // The table's columns in a select or RETURNING list (`page`: of a page
    // of rows, not of a row written), and a row read through it turned into
    // a value per column, the columns read after the list kept after them
    // (false: it cannot be). The columns themselves here; a backend may read
    // them as one text (a column per value costs its driver much on a wide
    // row).
    virtual std::string rowList(bool page) {
        (void)page;
        return selectList();
    }
    virtual bool fromRowList(RawRow&) { return true; }
    // A value of the column as a quoted literal, of its type when `typed`
    // (else the bare literal, which a column assigned takes the same way);
    // nullopt: bind it.
    virtual std::optional<std::string> literal(const SqlColumn&, const Raw&, bool /*typed*/) const {
        return std::nullopt;
    }
    virtual int run(const std::string& sql, const std::vector<SqlParam>& params, std::vector<RawRow>* rows,
                    std::int64_t* affected) = 0;
    // A read that runs again and again: as run(), keeping the buffer widths
    // its result needed in `widths` (a backend may keep nothing).
    virtual int runRead(const std::string& sql, const std::vector<SqlParam>& params, std::vector<RawRow>& rows,
                        std::vector<std::size_t>& widths) {
        (void)widths;
        return run(sql, params, &rows, nullptr);
    }
    virtual Raw toRaw(int field) const = 0;
    virtual void fromRaw(int field, const Raw& v) = 0;
    // Key options. A text field of an ignore-case key compares through this
    // expression ("{}" for the column); empty: the column's own collation
    // already ignores case.
    virtual std::string caseless() const { return {}; }
    // The condition that a field's column is blank (empty, zero or no value);
    // an index that leaves out blank rows is made with the same text.
    virtual std::string blankTest(const SqlColumn& c) const = 0;
    // The expression a key compares field f through ("" for the column).
    std::string keyExpr(const KeyDecl* key, int f) const;
    // A streamed value into the field (by default through fromRaw).
    virtual void fromCell(int field, const CellRef& v);
    virtual std::string nullSafeEqual() const { return "IS NOT DISTINCT FROM"; }
    virtual std::string limitClause(int n) const { return " LIMIT " + std::to_string(n); }
    // A query whose rows come through a stream (send-SQL, or an order the
    // keyset cannot follow).
    virtual int openStream(const std::string& sql, std::unique_ptr<RowSource>& out) = 0;
    // Called after a failed write: makes sure nothing is left half done.
    virtual void afterWriteError() {}
    // Whether a row added is stored exactly as its values were sent (every
    // field written, none changed on the way), and then the row's id put
    // into the row as sent.
    virtual bool tellsInsertedRow() const { return false; }
    virtual void insertedRow(RawRow& row) const { (void)row; }

    void resetScan();
    // Reads again the row to hold: by the key values in the record, or (a
    // table whose rows are found by a locator) the row as last read; `lock`
    // ends the statement (" FOR UPDATE"). 0, 33 without a row, 35 when gone.
    int reread(const std::string& lock);
    // A value in a statement: a literal where the backend writes one (a
    // statement with bound values costs the driver a round trip more), else
    // a placeholder with the value added to `params`. `assigned`: the value
    // goes into the column (INSERT values, UPDATE SET), which gives it the
    // column's type, so the literal needs no cast.
    std::string value(int column, const Raw& v, std::vector<SqlParam>& params, bool assigned = false) const;
    std::string selectList() const;
    // Column i of a row read: the table's, then the view's extra columns.
    const SqlColumn& colAt(int i) const;
    std::string locate(const RawRow& row, std::vector<SqlParam>& params) const;
    std::string watchedMatch(const RawRow& row, std::vector<SqlParam>& params) const;
    int loadStreamRow(const CellRow& row);
    void noteStatement(const std::string& sql);
    std::vector<std::string>* log_ = nullptr;

    const std::uint64_t serial_ = nextSerial();
    static std::uint64_t nextSerial();
    std::string table_;              // SQL name of the table
    std::vector<SqlColumn> cols_;    // fields in declared order, then the locator if any
    std::vector<int> rowId_;         // columns that identify a row (put/remove/position)
    // The row as last read or written. A streamed row is copied from the
    // stream's views (streamed_) only when asked for (held()) or before those
    // views could go: most streamed rows are never written back.
    mutable std::optional<RawRow> current_;
    mutable const CellRow* streamed_ = nullptr;
    const std::optional<RawRow>& held() const;
    bool watched_ = false;
    const ViewSource* view_ = nullptr;
    std::vector<SqlColumn> viewCols_;

    // set/next/previous state
    bool scanActive_ = false;
    std::vector<OrderItem> order_;
    int keyLen_ = 0;
    std::optional<RawRow> start_;    // setFrom values (by order item, keyLen_ of them)
    std::vector<signed char> startSide_;  // per item: 0 value, -1 lowest, +1 highest
    std::optional<RawRow> edge_;     // last row returned (full row)
    std::deque<RawRow> buf_;
    bool bufForward_ = true;
    int batch_ = 16;
    std::string scanFilter_;
    std::unique_ptr<RowSource> stream_;
    bool streamRows_ = false;        // the rows of stream_ are send-SQL results (by position)
};

}  // namespace rt::db
