#pragma once
// Guarded delete and update routines of the editions-and-contracts library,
// one set per table, all from the registers frame's one mechanism
// (registers/common/guarded.h): the delete re-reads the row by its primary
// key and deletes it (0 deleted, 1 failed with warning 17); the update writes
// the row (0 written, 1 failed with warning 15, 2 changed by another station:
// warning 38 when `showChanges` is 1, else 15, and the record buffer then
// holds the stored row). The advertising kinds live in a local file, so their
// writes run in a transaction on it begun with a 2-second wait (warning 34
// when it cannot begin). No routine cascades to another table. The forms
// call the begin hook once the row is loaded; the routines call the end hooks
// just before they return. Every hook does nothing.
#include "runtime/core/numbers.h"

// Table word (label with a capital first letter), table, storage.
#define LUMO2_GUARDED_TABLES(X)      \
    X(Lumolist, lumolist, Database)  \
    X(Lumopub, lumopub, Local)       \
    X(Lumocont, lumocont, Database)

#define LUMO2_DECLARE_GUARDED(Word, table, storage) \
    rt::Byte RIDelete##Word();                      \
    rt::Byte RIUpdate##Word(rt::Byte showChanges);  \
    void RIUpdate##Word##Begin();                   \
    void RIUpdate##Word##End();                     \
    void RIDelete##Word##End();
LUMO2_GUARDED_TABLES(LUMO2_DECLARE_GUARDED)
#undef LUMO2_DECLARE_GUARDED
