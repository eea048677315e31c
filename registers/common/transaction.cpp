#include "registers/common/transaction.h"

#include "data/tables/passthrough.h"

namespace registers {

namespace {
thread_local int openSaves = 0;
// A row another station holds fails the save after a while (the user may
// try again) instead of freezing the form; sent with the BEGIN, one round trip.
std::string begin(int lockWait) {
    return lockWait > 0 ? "BEGIN; SET LOCAL lock_timeout = '" + std::to_string(lockWait) + "s';" : "BEGIN;";
}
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

SaveTransaction::SaveTransaction(rt::db::Table& t, int lockWait) : t_(t) {
    if (sendOwn(begin(lockWait).c_str()) != 0) {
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

int SaveTransaction::commit(const std::string& last) {
    if (!open_) return rt::db::errorcode() ? rt::db::errorcode() : 1;
    int rc = sendOwn((last.empty() ? std::string("COMMIT;") : last + " COMMIT;").c_str());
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
