/*
 * Describes a table whose fields are only landing places for whatever a sent query returns, and
 * defines the calling thread's own instance of it. The description is built once, on the first
 * call of decl(), and shared by the threads; only the table object is separate for each.
 */
#include "data/tables/passthrough.h"

const rt::db::TableDecl& SqlRecord::decl() {
    // The twenty-two fields share one physical column, nspname, so the names tie no field to a
    // particular value. A further result column needs a member in SqlRecord and a matching line at
    // the end here.
    static const rt::db::TableDecl d = rt::db::declare<SqlRecord>("sql", "SQL", rt::db::Driver::ODBC)
        .physical("pg_catalog.pg_namespace")
        .field("C1", &SqlRecord::c1, rt::db::none, "nspname")
        .field("C2", &SqlRecord::c2, rt::db::none, "nspname")
        .field("C3", &SqlRecord::c3, rt::db::none, "nspname")
        .field("C4", &SqlRecord::c4, rt::db::none, "nspname")
        .field("C5", &SqlRecord::c5, rt::db::none, "nspname")
        .field("C6", &SqlRecord::c6, rt::db::none, "nspname")
        .field("C7", &SqlRecord::c7, rt::db::none, "nspname")
        .field("C8", &SqlRecord::c8, rt::db::none, "nspname")
        .field("C9", &SqlRecord::c9, rt::db::none, "nspname")
        .field("C10", &SqlRecord::c10, rt::db::none, "nspname")
        .field("C11", &SqlRecord::c11, rt::db::none, "nspname")
        .field("C12", &SqlRecord::c12, rt::db::none, "nspname")
        .field("C13", &SqlRecord::c13, rt::db::none, "nspname")
        .field("C14", &SqlRecord::c14, rt::db::none, "nspname")
        .field("C15", &SqlRecord::c15, rt::db::none, "nspname")
        .field("C16", &SqlRecord::c16, rt::db::none, "nspname")
        .field("C17", &SqlRecord::c17, rt::db::none, "nspname")
        .field("C18", &SqlRecord::c18, rt::db::none, "nspname")
        .field("C19", &SqlRecord::c19, rt::db::none, "nspname")
        .field("C20", &SqlRecord::c20, rt::db::none, "nspname")
        .field("C21", &SqlRecord::c21, rt::db::none, "nspname")
        .field("C22", &SqlRecord::c22, rt::db::none, "nspname")
        .done();
    return d;
}
thread_local rt::db::TableOf<SqlRecord> sql;
