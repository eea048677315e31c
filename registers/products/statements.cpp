/*
 * Sends each statement through one passthrough table per thread, opened on first use, and keeps a
 * result without rows apart from a failure.
 */
#include "registers/products/statements.h"

#include "data/tables/passthrough.h"
#include "registers/common/errors.h"

namespace products::detail {

namespace {
rt::db::TableOf<SqlRecord>& channel() {
    thread_local rt::db::TableOf<SqlRecord> t;
    if (!t.isOpen()) t.open();
    return t;
}
}  // namespace

int send(std::string_view statement) { return channel().sendSQL(statement); }

std::optional<std::string> first(std::string_view query) {
    auto& t = channel();
    if (t.sendSQL(query) != 0) return std::nullopt;
    int rc = t.next();
    // No row gives an empty string; only a failed query or read gives nullopt.
    if (rc == rt::db::RecordNotAvailable) return std::string();
    if (rc != 0) return std::nullopt;
    return std::string(t.rec.c1.clipped());
}

long rowsOf(std::string_view statement) {
    auto& t = channel();
    if (t.sendSQL(statement) != 0) return -1;
    long n = 0;
    int rc;
    while ((rc = t.next()) == 0) ++n;
    // Running out of rows is the normal end; a read error midway gives -1, not a partial count.
    return rc == rt::db::RecordNotAvailable ? n : -1;
}

std::string words() { return registers::errorText(registers::lastError()); }

}  // namespace products::detail
