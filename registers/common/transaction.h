#pragma once
// A form's save in one transaction: the database transaction of the thread's
// connection and, for a local table, the file transaction of the form's
// table. The guarded routines join it instead of framing their own. Inside
// it a statement waits at most 5 seconds (or as told) for a row or table
// another connection holds; then it fails and the save with it.
#include <string>

#include "runtime/db/table.h"

namespace registers {

class SaveTransaction {
public:
    // Begins at once; ok() tells whether it did (the error is then the
    // thread's). `lockWait`: seconds a statement waits for a held row, 0 for
    // as long as it takes.
    explicit SaveTransaction(rt::db::Table& t, int lockWait = 5);
    // Rolls back unless committed.
    ~SaveTransaction();
    SaveTransaction(const SaveTransaction&) = delete;
    SaveTransaction& operator=(const SaveTransaction&) = delete;

    bool ok() const { return open_; }
    // 0, or the error code (everything is then rolled back). `last`, when
    // given, is sent with the COMMIT in one round trip.
    int commit(const std::string& last = {});
    void rollback();

private:
    rt::db::Table& t_;
    bool open_ = false, local_ = false;
};

// A save transaction is open on this thread.
bool inSaveTransaction();

// Sends a statement on the thread's own channel, so that the caller's `sql`
// rows stay as they were: 0 or the error code.
int sendOwn(const char* statement);

}  // namespace registers
