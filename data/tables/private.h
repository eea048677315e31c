#pragma once
// The data library's own files: the pending-transaction report and the SQL script being run.
// Record members are the field names in lower case (a trailing _ where the
// name is a C++ word: compl_); each table's decl() gives prefix, columns and keys.
#include "runtime/core/datetime.h"
#include "runtime/core/numbers.h"
#include "runtime/core/text.h"
#include "runtime/db/decl.h"
#include "runtime/db/table.h"

// arqtxt (ARQTXT): name set when used
struct ArqtxtRecord {
    rt::String<1001> linha;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<ArqtxtRecord> arqtxt;

// arqsql (ARQSQL): name set when used
struct ArqsqlRecord {
    rt::String<512> linha;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<ArqsqlRecord> arqsql;
