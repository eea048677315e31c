#pragma once
// Inside of Table (not a public header): the instance state and the driver
// interface that ODBC, Local, DOS and ASCII implement.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/db/table.h"

namespace rt::db {

using Raw = std::optional<std::string>;
using RawRow = std::vector<Raw>;

// A cell set to a value read, in the storage it already has: rows of one
// page after another reuse their texts instead of allocating them anew.
inline void setRaw(Raw& cell, const char* data, std::size_t size) {
    if (cell) cell->assign(data, size);
    else cell.emplace(data, size);
}

// One value of a streamed row, seen in the reader's own buffer: valid until
// the next read from the same stream.
struct CellRef {
    const char* data = nullptr;
    std::size_t size = 0;
    bool null = true;
    std::string_view view() const { return {data, size}; }
};
using CellRow = std::vector<CellRef>;

// What a read that runs again and again (a list's page) keeps of its result
// from one run to the next: the buffer widths its values needed, so the next
// run describes none of its columns. Empty until a run learns them; apart
// for the reads of each row as one text and those of a column per value.
struct ResultShape {
    std::vector<std::size_t> widths;
    std::vector<std::size_t> rowWidths;
};

// Sets the thread's error state and returns the code.
inline int fail(int code, std::string message = {}, std::string state = {}) {
    setError(code, std::move(message), std::move(state));
    return code;
}
inline int ok() {
    clearError();
    return 0;
}

class TableDriver {
public:
    explicit TableDriver(Table& t) : t_(t) {}
    virtual ~TableDriver() = default;
    virtual int open(const std::string& physical) = 0;
    virtual void close() = 0;
    virtual void set(const KeyDecl* key, bool fromRecord) = 0;
    virtual int next() = 0;
    virtual int previous() = 0;
    virtual int get(const KeyDecl& key) = 0;
    virtual int add(std::size_t length) = 0;
    virtual int put() = 0;
    virtual int remove() = 0;
    virtual int hold(int seconds) = 0;
    virtual void release() {}
    virtual std::string position() const = 0;
    virtual int reget(std::string_view pos) = 0;
    virtual std::int64_t records() = 0;
    virtual int beginTransaction(int seconds) { return ok(); }
    virtual int commit() { return ok(); }
    virtual void rollback() {}
    virtual int sendSQL(std::string_view sql) { return fail(RecordNotAvailable); }
    // Page reads for the pager (SQL drivers only).
    virtual bool sqlCapable() const { return false; }

protected:
    Table& t_;
};

struct Table::Impl {
    std::unique_ptr<TableDriver> driver;
    int useCount = 0;
    bool open = false;
    std::string nameOverride;
    std::string openedName;
    std::string filter, order, lastStatement;
    std::vector<bool> nullFlags;
    // Fields left at their lowest/highest value by clear(-1/+1): their canonical text then.
    std::vector<std::optional<std::string>> extremes;
    std::vector<signed char> extremeSide;
    std::map<std::string, std::vector<int>> dynamicKeys;
    bool watchNext = false;
    bool exclusive = false;   // the open in progress is openExclusive()
};

// The key named (empty: primary, else first unique, else null).
const KeyDecl* findKey(const Table& t, std::string_view name, KeyDecl& dynamicHolder);

std::unique_ptr<TableDriver> makeOdbcDriver(Table& t);
std::unique_ptr<TableDriver> makeLocalDriver(Table& t);
std::unique_ptr<TableDriver> makeDosDriver(Table& t);
std::unique_ptr<TableDriver> makeAsciiDriver(Table& t);

}  // namespace rt::db
