#include "registers/common/transaction.h"

#include "data/tables/passthrough.h"

namespace registers {

namespace {
thread_local int openSaves = 0;
// A row another station holds fails the save after a while (the user may
// try again) instead of freezing the form; sent with the BEGIN, one round trip.
constexpr const char* Begin = "BEGIN; SET LOCAL lock_timeout = '5s';";
}

int sendOwn(const char* statement) {
    thread_local rt::db::TableOf<SqlRecord> channel;
    if (!channel.isOpen()) {
        int rc = channel.open();
        if (rc) return rc;
    }
    return channel.sendSQL(statement);
}

bool inSaveTransaction() { return openSaves > 0; }

SaveTransaction::SaveTransaction(rt::db::Table& t) : t_(t) {
    if (sendOwn(Begin) != 0) {
        rt::db::rollbackThread();
        return;
    }
    local_ = t.decl().driver != rt::db::Driver::ODBC;
    if (local_ && t.beginTransaction(2) != 0) {
        rt::db::rollbackThread();
        return;
    }
    open_ = true;
    ++openSaves;
}

SaveTransaction::~SaveTransaction() { rollback(); }

int SaveTransaction::commit() {
    if (!open_) return rt::db::errorcode() ? rt::db::errorcode() : 1;
    int rc = sendOwn("COMMIT;");
    if (rc == 0 && local_) rc = t_.commit();
    if (rc != 0) {
        rollback();
        return rc;
    }
    open_ = false;
    --openSaves;
    return 0;
}

void SaveTransaction::rollback() {
    if (!open_) return;
    // The table's own rollback first: it also forgets that its file
    // transaction is open, which the thread-wide rollback does not.
    if (local_) t_.rollback();
    rt::db::rollbackThread();
    open_ = false;
    --openSaves;
}

}  // namespace registers
