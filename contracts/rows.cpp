/*
 * Text that cannot be read becomes zero rather than an error, so callers cannot tell it from a
 * real zero; each thread has its own pass-through table.
 */
#include "contracts/rows.h"

#include <cstdlib>

#include "runtime/core/datetime.h"

namespace lumo2::rows {

rt::db::TableOf<SqlRecord>& channel() {
    thread_local rt::db::TableOf<SqlRecord> t;
    return t;
}

rt::Long number(std::string_view t) {
    return static_cast<rt::Long>(std::strtol(std::string(t).c_str(), nullptr, 10));
}

rt::Decimal money(std::string_view t) {
    auto d = rt::Decimal::parse(t, 15, 2);
    return d ? *d : rt::Decimal(15, 2);
}

rt::Long day(std::string_view t) { return t.empty() ? 0 : rt::isoToDate(t).value_or(0); }

}  // namespace lumo2::rows
