/*
 * Expands one macro over the header's table list, giving each table its delete and update
 * routines, which forward to the registers frame with database storage and the table's own end
 * hook.
 */
#include "directory/guarded.h"

#include "data/tables/lumo.h"
#include "registers/common/guarded.h"

using registers::Storage;

// X(Lumotel, lumotel), for example, yields RIDeleteLumotel(), which works on lumotel and passes
// RIDeleteLumotelEnd.
#define LUMO3_DEFINE_GUARDED(Word, table)                                                      \
    void RIUpdate##Word##Begin() {}                                                            \
    void RIUpdate##Word##End() {}                                                              \
    void RIDelete##Word##End() {}                                                              \
    rt::Byte RIDelete##Word() { return registers::guardedDelete(table, Storage::Database, RIDelete##Word##End); } \
    rt::Byte RIUpdate##Word(rt::Byte flag) {                                                   \
        return registers::guardedUpdate(table, Storage::Database, flag, RIUpdate##Word##End);  \
    }
LUMO3_GUARDED_TABLES(LUMO3_DEFINE_GUARDED)
#undef LUMO3_DEFINE_GUARDED
