/*
 * Expands the shared table list into the guarded routines' definitions.
 */
#include "contracts/guarded.h"

#include "data/tables/local.h"
#include "data/tables/lumo.h"
#include "registers/common/guarded.h"

LUMO2_GUARDED_TABLES(REGISTERS_DEFINE_GUARDED)
