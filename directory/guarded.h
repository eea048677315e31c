#pragma once
// Guarded delete and update routines of the directory library, one set per
// table, all from the registers frame's one mechanism (registers/common/
// guarded.h): the delete re-reads the row by its primary key and deletes it
// (0 deleted, 1 failed with warning 17); the update writes the row (0 written,
// 1 failed with warning 15, 2 changed by another station: warning 38 with flag
// 1, else 15, and the record buffer then holds the stored row). No routine
// cascades to another table. The forms call the begin hook once the row is
// loaded; the routines call the end hooks just before they return. Every hook
// does nothing.
#include "runtime/core/numbers.h"

// Table word (label with a capital first letter) and table.
#define LUMO3_GUARDED_TABLES(X) \
    X(Lumoassi, lumoassi)       \
    X(Lumotel, lumotel)         \
    X(Lumodest, lumodest)       \
    X(Lumolog, lumolog)         \
    X(Lumologr, lumologr)       \
    X(Lumoativ, lumoativ)       \
    X(Lumobair, lumobair)       \
    X(Lumomun, lumomun)

#define LUMO3_DECLARE_GUARDED(Word, table)          \
    rt::Byte RIDelete##Word();                      \
    rt::Byte RIUpdate##Word(rt::Byte conflictFlag); \
    void RIUpdate##Word##Begin();                   \
    void RIUpdate##Word##End();                     \
    void RIDelete##Word##End();
LUMO3_GUARDED_TABLES(LUMO3_DECLARE_GUARDED)
#undef LUMO3_DECLARE_GUARDED
