// The edition list over 100,000 editions whose descriptions repeat (every
// description is shared by 100 editions), each read beside the plain SELECT
// for the same rows (see listread.h): the first page in description order,
// a page down from the middle of a run of equal descriptions, and the first
// page in id order.
//   build/bin/bench_editions_list       (server: bench/run-all or scripts/devdb)
#include <string>

#include "bench/listread.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/lumo.h"

using bench::PageList;
using rt::ui::Direction;

namespace {

constexpr int Page = 12;
const std::string Columns = "SELECT id_lista, descricao, data1, data2, ativa FROM lumo.lista ";

}  // namespace

int main() {
    if (!bench::serverGiven("bench_editions_list")) return 0;
    bench::Scratch scratch("editions_list");
    scratch.exec("INSERT INTO lumo.lista (descricao, data1, data2, ativa) SELECT 'Lista ' || lpad((n % 1000)::text, 4, "
                 "'0'), CASE WHEN n % 3 = 0 THEN NULL ELSE date '2026-01-01' + n % 365 END, NULL, n % 3 "
                 "FROM generate_series(1, 100000) n");
    // As autovacuum leaves a settled table: statistics and the visibility map.
    scratch.exec("VACUUM ANALYZE lumo.lista");
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    if (lumolist.open()) bench::fail("cannot open the editions: " + rt::db::fileerror());
    bench::Psql psql(scratch.db());

    // The description key ignores case: the plain SELECT orders as its index does.
    PageList d(lumolist, "KEYDESCRICAO", 1, "");
    auto idsD = [&] { return d.ids(); };
    bench::compare({"editions list: open", [&] { d.first(Page + 1); }, idsD,
                    Columns + "ORDER BY lower(descricao), id_lista LIMIT 13", [&] { return d.sent(); }},
                   psql);

    // From the middle of the 100 editions named "Lista 0500".
    auto run = d.src.fetch(d.src.seekPosition(1, "Lista 0500"), Direction::Forward, Page * 4, true);
    if (run.size() != Page * 4) bench::fail("no editions at 'Lista 0500'");
    const std::string edge = run.back().position;
    bench::compare({"editions list: page down in equal descriptions",
                    [&] { d.rows = d.src.fetch(edge, Direction::Forward, Page + 1, false); }, idsD,
                    Columns + "WHERE (lower(descricao), id_lista) > (lower(" + TXTSQL(d.src.text(edge, 1)) + "), " +
                        d.src.text(edge, 0) + ") ORDER BY lower(descricao), id_lista LIMIT 13",
                    [&] { return d.sent(); }},
                   psql);

    PageList i(lumolist, "KEYID", 0, "");
    bench::compare({"editions list: open by id", [&] { i.first(Page + 1); }, [&] { return i.ids(); },
                    Columns + "ORDER BY id_lista LIMIT 13", [&] { return i.sent(); }},
                   psql);
    lumolist.close();
    return 0;
}
