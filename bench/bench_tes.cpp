// The operation type list over 100,000 types of one head office, on its CFOP
// tab (description order, the CFOP searched): the first page and the jump of
// its description locator, each beside the plain keyset SELECT on the same
// ODBC connection; the plans are printed.
//   build/bin/bench_tes     (server: bench/run-all or scripts/devdb)
#include <cstdio>
#include <string>

#include "bench/listread.h"
#include "data/globals.h"
#include "data/tables/all.h"
#include "runtime/core/text.h"

namespace {

constexpr int Types = 100000;
constexpr int Page = 13;
constexpr int DescriptionField = 5;

}  // namespace

int main() {
    if (!bench::serverGiven("bench_tes")) return 0;
    bench::Scratch scratch("tes");
    // Half the types carry CFOP 5.102 inside the state, the others 6.102
    // outside; one in seven is inactive.
    scratch.exec("INSERT INTO calbet.tes (id_tes, id_empresa, codigo, ativo, tipo, descr, cfop_dentro, cfop_fora) "
                 "SELECT i, 1, i, (i % 7 > 0)::int, CASE WHEN i % 2 = 0 THEN 'S' ELSE 'E' END, "
                 "'Tipo ' || lpad(i::text, 6, '0'), CASE WHEN i % 2 = 0 THEN 510201 ELSE 110201 END, "
                 "CASE WHEN i % 2 = 0 THEN 610201 ELSE 210201 END FROM generate_series(1, " +
                 std::to_string(Types) + ") i");
    scratch.exec("VACUUM ANALYZE calbet.tes");
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    glo::id_empmatriz = 1;
    if (tes.open()) bench::fail("cannot open the table: " + rt::db::fileerror());
    bench::Psql psql(scratch.db());

    // The CFOP tab: active types of any kind whose CFOP is 5.102, in or out.
    const std::string filter =
        "id_empresa=1 AND ativo=1 AND ((cfop_dentro/100)::integer=5102 OR (cfop_fora/100)::integer=5102)";
    bench::PageList list(tes, "KEYDESCR", DescriptionField, filter);
    auto ids = [&] { return list.ids(); };
    std::string all;
    for (const auto& f : tes.decl().fields)
        all += (all.empty() ? "" : ", ") + (f.column.empty() ? rt::lower(f.name) : f.column);
    const std::string types = "SELECT " + all + " FROM calbet.tes WHERE " + filter + " ";
    bench::printPlan("-- operation type list, CFOP tab: first page",
                     types + "ORDER BY lower(descr), id_tes LIMIT 13");
    bench::compare({"operation type list: open", [&] { list.first(Page); }, ids,
                    types + "ORDER BY lower(descr), id_tes LIMIT 13", [&] { return list.sent(); }},
                   psql);
    // The locator: the first description at or after the one typed.
    const std::string typed = "Tipo 050000";
    bench::printPlan("-- operation type list, CFOP tab: locator",
                     types + "AND lower(descr) >= lower('" + typed + "') ORDER BY lower(descr), id_tes LIMIT 13");
    bench::compare({"operation type list: locator jump",
                    [&] {
                        list.rows = list.src.fetch(list.src.seekPosition(DescriptionField, typed),
                                                   rt::ui::Direction::Forward, Page, true);
                    },
                    ids,
                    types + "AND lower(descr) >= lower('" + typed + "') ORDER BY lower(descr), id_tes LIMIT 13",
                    [&] { return list.sent(); }},
                   psql);
    return 0;
}
