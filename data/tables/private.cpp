/*
 * Declares two text files as tables with a single field, LINHA, one on the DOS driver and one on
 * the ASCII driver, with a separate table object for each thread.
 */
#include "data/tables/private.h"

const rt::db::TableDecl& ArqtxtRecord::decl() {
    static const rt::db::TableDecl d = rt::db::declare<ArqtxtRecord>("arqtxt", "ARQTXT", rt::db::Driver::DOS)
        .create()
        .field("LINHA", &ArqtxtRecord::linha)
        .done();
    return d;
}
thread_local rt::db::TableOf<ArqtxtRecord> arqtxt;

const rt::db::TableDecl& ArqsqlRecord::decl() {
    static const rt::db::TableDecl d = rt::db::declare<ArqsqlRecord>("arqsql", "ARQSQL", rt::db::Driver::ASCII)
        .create()
        .field("LINHA", &ArqsqlRecord::linha)
        .done();
    return d;
}
thread_local rt::db::TableOf<ArqsqlRecord> arqsql;
