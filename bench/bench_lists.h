#pragma once
// Shared by the register list benchmarks: the bare keyset query read through
// the pass-through table (what a list page is compared with), and skipping
// a benchmark when there is no server.
#include <string>

#include "data/tables/passthrough.h"

namespace benchlists {

// The pass-through table, opened once.
inline rt::db::TableOf<SqlRecord>& channel() {
    static rt::db::TableOf<SqlRecord> q;
    if (!q.isOpen()) q.open();
    return q;
}

// The rows of `query` read through the pass-through table; their count.
inline int bare(const std::string& query) {
    auto& q = channel();
    q.sendSQL(query);
    int n = 0;
    while (q.next() == 0) ++n;
    return n;
}

}  // namespace benchlists

// In a benchmark: skips it unless the file's setUp() finds a server.
#define NEEDS_DB()                                      \
    if (!setUp()) {                                     \
        state.SkipWithError("no test database server"); \
        return;                                         \
    }
