/*
 * Formats report cells, turns result columns back into values and collects names by id. The lookup
 * builds its lists from integer ids and merges the answers in one map. It runs on the shared `sql`
 * record, so a caller must finish reading its own rows from `sql` first.
 */
#include "contracts/reportcolumns.h"

#include <cstdio>

#include "data/company.h"
#include "data/sql.h"
#include "data/tables/local.h"
#include "runtime/core/datetime.h"
#include "runtime/core/numbertext.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"

namespace lumo2::reports {

std::string column(std::string_view text, int width) { return rt::padded(text, static_cast<std::size_t>(width)); }

std::string dateText(rt::Long day) {
    if (day <= 0) return {};
    char b[16];
    std::snprintf(b, sizeof b, "%02d/%02d/%04d", rt::dayOf(day), rt::month(day), rt::year(day));
    return b;
}

rt::Long longOf(const rt::Text& column) {
    return static_cast<rt::Long>(std::strtol(column.str().c_str(), nullptr, 10));
}

rt::Decimal amountOf(const rt::Text& column) {
    rt::Decimal d(31, 2);
    d.setFromText(rt::clip(column.str()));
    return d;
}

Names namesOf(const std::string& select, int count, const std::vector<rt::Long>& ids, const std::string& tail) {
    // 12000 ids make three queries, of 5000, 5000 and 2000; an empty list makes none.
    constexpr std::size_t Batch = 5000;
    Names names;
    for (std::size_t from = 0; from < ids.size(); from += Batch) {
        std::string list;
        for (std::size_t i = from; i < ids.size() && i < from + Batch; ++i)
            list.append(list.empty() ? "" : ",").append(std::to_string(ids[i]));
        // The first row is already in `sql.rec`, so it is read before next(). A batch without "1"
        // is skipped, leaving its ids absent from the map.
        if (QUERYSQL(select + " = ANY('{" + list + "}'::integer[])" + tail, &sql) != "1") continue;
        do {
            const rt::Text* columns[] = {&sql.rec.c1, &sql.rec.c2, &sql.rec.c3, &sql.rec.c4, &sql.rec.c5};
            std::vector<std::string> cells;
            for (int i = 0; i < count; ++i) cells.emplace_back(rt::clip(columns[i]->str()));
            names[longOf(*columns[count])] = std::move(cells);
        } while (sql.next() == 0);
    }
    return names;
}

}  // namespace lumo2::reports
