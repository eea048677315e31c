#include "registers/common/guarded.h"

#include "data/tables/all.h"
#include "registers/common/errors.h"
#include "registers/common/transaction.h"
#include "runtime/ui/message.h"

namespace registers {
namespace {

thread_local std::string positionBuf;
thread_local rt::Long keptFormapag = 0;

// Local writes are framed in a transaction of their own unless a form's
// save transaction is open: then they join it.
bool ownFrame(Storage s) { return s == Storage::Local && !inSaveTransaction(); }

// Re-reads the row by its position and deletes it.
int removeAt(rt::db::Table& t, const std::string& pos) {
    int rc = t.reget(pos);
    return rc ? rc : t.remove();
}

// A write that failed: reports it once and, for a row changed by another
// station, shows that station's row (watched again). Result 2 or 1.
rt::Byte writeFailed(rt::db::Table& t, rt::Byte conflictFlag) {
    saveError();
    if (savedError().code == rt::db::RecordChangedErr) {
        t.watch();
        int rc = t.reget(positionBuf);
        if (rc == rt::db::RecordNotFound || rc == rt::db::RecordNotAvailable) {
            // Gone, not changed: there is no other row to show.
            clearSavedError();
            rt::ui::message("O registro foi excluído por outra estação: as alterações não foram gravadas.", "Aviso",
                            rt::ui::Icon::Exclamation, rt::ui::Ok);
            return 2;
        }
        warning(conflictFlag == 1 ? 38 : 15, t.label());
        return 2;
    }
    // The statement goes to the log, not into the user's message.
    logLine("update " + t.label() + " failed: " + errorText(savedError()) + " -- " + t.lastStatement());
    warning(15, t.label());
    return 1;
}

}  // namespace

const std::string& positionBuffer() { return positionBuf; }
rt::Long keptFormapagKey() { return keptFormapag; }

rt::Byte guardedDelete(rt::db::Table& t, Storage s, void (*end)()) {
    rt::Byte result = 0;
    std::string pos = t.position();
    if (ownFrame(s) && t.beginTransaction(2) != 0) {
        saveError();
        warning(34, "Delete", t.label());
        result = 1;
    } else if (removeAt(t, pos) != 0) {
        saveError();
        warning(17, t.label());
        result = 1;
    } else if (ownFrame(s) && t.commit() != 0) {
        saveError();
        warning(17, t.label());
        result = 1;
    }
    if (end) end();
    return result;
}

rt::Byte guardedUpdate(rt::db::Table& t, Storage s, rt::Byte conflictFlag, void (*end)()) {
    rt::Byte result = 0;
    if (ownFrame(s) && t.beginTransaction(2) != 0) {
        saveError();
        warning(34, "Update", t.label());
        result = 1;
    } else {
        positionBuf = t.position();
        if (t.put() != 0) result = writeFailed(t, conflictFlag);
        else if (ownFrame(s) && t.commit() != 0) result = writeFailed(t, conflictFlag);
    }
    if (end) end();
    return result;
}

}  // namespace registers

using registers::Storage;

#define LUMO1_DEFINE_GUARDED(Word, table, storage)                                              \
    void RIUpdate##Word##Begin() {}                                                             \
    void RIUpdate##Word##End() {}                                                               \
    void RIDelete##Word##End() {}                                                               \
    rt::Byte RIDelete##Word() { return registers::guardedDelete(table, Storage::storage, RIDelete##Word##End); } \
    rt::Byte RIUpdate##Word(rt::Byte flag) {                                                    \
        return registers::guardedUpdate(table, Storage::storage, flag, RIUpdate##Word##End);    \
    }
LUMO1_GUARDED_TABLES(LUMO1_DEFINE_GUARDED)
#undef LUMO1_DEFINE_GUARDED

// ---- prazopag: update only; its rows are deleted by the payment form's cascade.
void RIUpdatePrazopagBegin() {}
void RIUpdatePrazopagEnd() {}
rt::Byte RIUpdatePrazopag(rt::Byte flag) {
    return registers::guardedUpdate(prazopag, Storage::Database, flag, RIUpdatePrazopagEnd);
}

rt::Byte RIInsertPrazopag() {
    if (prazopag.add() == 0) return 0;
    registers::saveError();
    // The database refuses an instalment whose payment form is gone.
    if (registers::savedError().fileCode == "23503") {
        registers::SavedError e = registers::savedError();
        e.fileText = "A forma de pagamento " + std::to_string(prazopag.rec.id) +
                     " foi excluída por outra estação; a parcela não foi gravada";
        registers::keepError(e);
    }
    registers::warning(14, "prazopag");
    return 1;
}

// ---- formapag: the cascade runs in one transaction with the payment form's
// own delete or key change, so that no instalment is left orphaned or lost
// (the form's save transaction when one is open: its owner ends it).
void RIUpdateFormapagBegin() { registers::keptFormapag = formapag.rec.id; }
void RIUpdateFormapagEnd() { prazopag.close(); }
void RIDeleteFormapagEnd() { prazopag.close(); }

rt::Byte RIDeleteFormapagPrazopag() {
    prazopag.clear();
    prazopag.rec.id = formapag.rec.id;
    prazopag.setFrom("KEYID");
    for (;;) {
        int rc = prazopag.next();
        if (rc == rt::db::RecordNotAvailable) return 0;
        if (rc) {
            registers::saveError();
            registers::warning(35, "prazopag");
            return 1;
        }
        if (prazopag.rec.id != formapag.rec.id) return 0;
        if (prazopag.remove() != 0) {
            registers::saveError();
            registers::warning(17, "prazopag");
            return 1;
        }
    }
}

rt::Byte RIUpdateFormapagPrazopag() {
    rt::Long kept = registers::keptFormapag, now = formapag.rec.id;
    prazopag.clear();
    prazopag.rec.id = kept;
    prazopag.setFrom("KEYID");
    for (;;) {
        int rc = prazopag.next();
        if (rc == rt::db::RecordNotAvailable) return 0;
        if (rc) {
            registers::saveError();
            registers::warning(35, "prazopag");
            return 1;
        }
        if (prazopag.rec.id != kept) return 0;
        RIUpdatePrazopagBegin();
        prazopag.rec.id = now;
        if (prazopag.put() != 0) {
            registers::saveError();
            registers::warning(15, "prazopag");
            return 1;
        }
    }
}

rt::Byte RIDeleteFormapag() {
    rt::Byte result = 1;
    bool own = !registers::inSaveTransaction();
    std::string pos = formapag.position();
    prazopag.open();
    if (formapag.reget(pos) != 0) {
        registers::saveError();
        registers::warning(17, "formapag");
    } else if (own && registers::sendOwn("BEGIN;") != 0) {
        registers::saveError();
        registers::warning(17, "formapag");
    } else if (RIDeleteFormapagPrazopag() == 0) {
        if (formapag.remove() != 0 || (own && registers::sendOwn("COMMIT;") != 0)) {
            registers::saveError();
            registers::warning(17, "formapag");
        } else {
            result = 0;
        }
    }
    // A failed cascade has rolled back already; anything left open goes too.
    if (result != 0 && own) rt::db::rollbackThread();
    RIDeleteFormapagEnd();
    return result;
}

rt::Byte RIUpdateFormapag(rt::Byte flag) {
    rt::Byte result = 0;
    bool own = !registers::inSaveTransaction();
    prazopag.open();
    registers::positionBuf = formapag.position();
    if (own && registers::sendOwn("BEGIN;") != 0) {
        registers::saveError();
        registers::warning(15, "formapag");
        result = 1;
    } else if (formapag.put() != 0) {
        result = registers::writeFailed(formapag, flag);
    } else if (formapag.rec.id != registers::keptFormapag && RIUpdateFormapagPrazopag() != 0) {
        result = 1;
    } else if (own && registers::sendOwn("COMMIT;") != 0) {
        registers::saveError();
        registers::warning(15, "formapag");
        result = 1;
    }
    if (result != 0 && own) rt::db::rollbackThread();
    RIUpdateFormapagEnd();
    return result;
}
