#pragma once
// The pass-through table: SQL text is sent through it and the columns of a
// result row arrive in its fields by position (C1 up to 200 characters, C2..C22
// up to 79). One instance per thread, so that a statement, its fetches and the
// reading of its fields never meet another thread's use of it.
// Record members are the field names in lower case (a trailing _ where the
// name is a C++ word: compl_); each table's decl() gives prefix, columns and keys.
#include "runtime/core/datetime.h"
#include "runtime/core/numbers.h"
#include "runtime/core/text.h"
#include "runtime/db/decl.h"
#include "runtime/db/table.h"

// sql (SQL): pg_catalog.pg_namespace
struct SqlRecord {
    rt::CString<201> c1;
    rt::CString<80> c2;
    rt::CString<80> c3;
    rt::CString<80> c4;
    rt::CString<80> c5;
    rt::CString<80> c6;
    rt::CString<80> c7;
    rt::CString<80> c8;
    rt::CString<80> c9;
    rt::CString<80> c10;
    rt::CString<80> c11;
    rt::CString<80> c12;
    rt::CString<80> c13;
    rt::CString<80> c14;
    rt::CString<80> c15;
    rt::CString<80> c16;
    rt::CString<80> c17;
    rt::CString<80> c18;
    rt::CString<80> c19;
    rt::CString<80> c20;
    rt::CString<80> c21;
    rt::CString<80> c22;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<SqlRecord> sql;
