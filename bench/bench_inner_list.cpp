// A form's inner list of 30 visible rows over a 1,000,000-row child table
// (1,000 instalments for each of 1,000 payment forms), each read beside the
// plain SELECT for the same rows (see listread.h): the list box's first page
// read by the inner list itself, and the page after a page in the middle of
// the parent's rows through a row source with the inner list's own
// condition. The plans of the plain statements are printed.
//   build/bin/bench_inner_list          (server: bench/run-all or scripts/devdb)
#include <cstdio>
#include <string>
#include <vector>

#include "bench/listread.h"
#include "data/globals.h"
#include "data/tables/all.h"
#include "registers/common/frame.h"
#include "runtime/ui/headless/driver.h"

using bench::PageList;
using rt::ui::Direction;

namespace {

constexpr int Visible = 30;
constexpr int Parent = 500;

void plan(const std::string& query) { bench::printPlan("plan of " + query, query); }

}  // namespace

int main() {
    if (!bench::serverGiven("bench_inner_list")) return 0;
    bench::Scratch scratch("inner_list");
    scratch.exec("INSERT INTO dulvan.formapag (codigo, descr) SELECT n, 'Forma ' || n FROM generate_series(1, 1000) n;"
                 "INSERT INTO dulvan.prazopag (id_formapag, numparc, prazo, porpag) "
                 "SELECT 1 + (n - 1) / 1000, 1 + (n - 1) % 1000, n % 365, 1 FROM generate_series(1, 1000000) n");
    for (const char* t : {"dulvan.formapag", "dulvan.prazopag"}) scratch.exec(std::string("VACUUM ANALYZE ") + t);
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    formapag.setName("dulvan.formapag");
    prazopag.setName("dulvan.prazopag");

    // The form and its inner list, on this thread (the headless backend holds the window).
    rt::ui::headless::Driver driver;
    registers::Form form{formapag, "BenchForma", "Forma de Pagamento"};
    registers::InnerList& list = form.innerList(prazopag, "Parcelas");
    list.link(prazopag.rec.id, formapag.rec.id)
        .order("KEYID")
        .column("Nº", prazopag.rec.numparc, "n02")
        .column("Prazo", prazopag.rec.prazo, "n03")
        .column("%", prazopag.rec.porpag, "n7.2")
        .rows(Visible);
    formapag.clear();
    formapag.rec.id = Parent;
    list.begin();
    list.build();
    list.refresh();
    bench::Psql psql(scratch.db());

    // A row source over the child with the list's condition: it reads the
    // ids of the list box's rows and pages as the list does.
    PageList s(prazopag, "KEYID", 1, list.condition());
    auto& box = list.listBox();
    auto boxIds = [&] {
        std::vector<std::string> v;
        for (const auto& r : box.page()) v.push_back(s.src.text(r.position, 0));
        return v;
    };
    box.reset(Direction::Forward);
    const int shown = static_cast<int>(box.page().size());
    if (shown == 0) bench::fail("the inner list shows no rows");

    const std::string columns = "SELECT id_prazopag, id_formapag, numparc, prazo, porpag FROM dulvan.prazopag "
                                "WHERE id_formapag = " + std::to_string(Parent);
    const std::string open = columns + " ORDER BY id_formapag, id_prazopag LIMIT " + std::to_string(shown);
    auto middle = s.src.fetch({}, Direction::Forward, 500, true);
    if (middle.size() != 500) bench::fail("the parent has fewer than 500 instalments");
    const std::string edge = middle.back().position;
    const std::string pageDown = columns + " AND (id_formapag, id_prazopag) > (" + std::to_string(Parent) + ", " +
                                 s.src.text(edge, 0) + ") ORDER BY id_formapag, id_prazopag LIMIT " +
                                 std::to_string(Visible + 1);
    plan(open);
    plan(pageDown);

    bench::compare({"inner list: open", [&] { box.reset(Direction::Forward); }, boxIds, open}, psql);
    bench::compare({"inner list: page down",
                    [&] { s.rows = s.src.fetch(edge, Direction::Forward, Visible + 1, false); },
                    [&] { return s.ids(); }, pageDown, [&] { return s.sent(); }},
                   psql);
    return 0;
}
