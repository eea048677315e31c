#pragma once
// Reading statements of the billing through the pass-through table: this
// thread's one channel (an open costs the server a catalog read, and a run
// reads per contract) and the column texts as values.
#include <string>
#include <string_view>

#include "data/tables/passthrough.h"
#include "runtime/core/numbers.h"

namespace lumo2::rows {

// This thread's channel, opened on first use. One statement at a time.
rt::db::TableOf<SqlRecord>& channel();

// Sends `statement` on the channel and runs `row` for each row: 0 or the error.
template <class F>
int each(const std::string& statement, F row) {
    auto& q = channel();
    int rc = q.isOpen() ? 0 : q.open();
    if (rc == 0) rc = q.sendSQL(statement);
    if (rc == 0)
        while (q.next() == 0) row(q.rec);
    return rc;
}

// A column's text as a number, an amount (0 when blank) or a day (0: none).
rt::Long number(std::string_view t);
rt::Decimal money(std::string_view t);
rt::Long day(std::string_view t);

}  // namespace lumo2::rows
