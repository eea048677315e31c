// A form's inner list of 30 visible rows over a 1,000,000-row child table
// (1,000 rows per parent, the payment forms' instalments shape) against the
// bare keyset query for the same rows, on the same connection.
// Run by hand with the test server's variables set (scripts/devdb):
//   build/bin/bench_inner_list
// "Inner/Open" is the list box's first page read by the inner list itself;
// "Inner/PageDown" the next page after a page in the middle of the parent's
// rows, through the list's row source with the inner list's own condition.
// Each has its "Bare/..." pair; the counter "rows" is what one read fetched.
// The plans of the bare queries are printed first.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/bench_lists.h"
#include "data/globals.h"
#include "data/tables/all.h"
#include "registers/common/frame.h"
#include "registers/common/pagesource.h"
#include "runtime/ui/headless/driver.h"
#include "tests/support/testdb.h"

namespace {

using benchlists::bare;

constexpr int Visible = 30;
constexpr int Parent = 500;
lumo::test::Database* db = nullptr;

// The form and its inner list, on this thread (the headless backend holds the window).
struct Inner {
    rt::ui::headless::Driver driver;
    registers::Form form{formapag, "BenchForma", "Forma de Pagamento"};
    registers::InnerList& list;
    registers::detail::PageSource src{prazopag};
    std::string middleEdge;   // the last row of a page in the middle of the parent's rows

    Inner() : list(form.innerList(prazopag, "Parcelas")) {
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
        src.setOrder("KEYID", "", 1);
        src.setFilter(list.condition());
        auto rows = src.fetch({}, rt::ui::Direction::Forward, 500, true);
        middleEdge = rows.back().position;
    }
};

Inner& inner() {
    static Inner i;
    return i;
}

bool setUp() {
    if (db) return true;
    if (!lumo::test::Server::available()) return false;
    db = new lumo::test::Database(/*fromTemplate=*/false);
    db->exec("CREATE SCHEMA IF NOT EXISTS dulvan;"
             "CREATE TABLE dulvan.formapag (id_formapag serial PRIMARY KEY, id_empresa integer, codigo integer, "
             "descr char(30), desco numeric(7,2), acresc numeric(7,2), numparc smallint, frete smallint, "
             "ipi smallint, arred numeric(5,2), cobr_ban smallint, integrar_qub smallint, lancar_fila_cf smallint, "
             "ativa smallint, id_carteira integer, id_portador integer, forma_pagto_normal smallint, "
             "tipo_correntista integer, ind_formapag smallint, icms_ant smallint, dias_icms_ant smallint, "
             "prazo_medio numeric(7,2), vct_dia_util smallint);"
             "INSERT INTO dulvan.formapag (codigo, descr) SELECT n, 'Forma ' || n FROM generate_series(1, 1000) n;"
             "CREATE TABLE dulvan.prazopag (id_prazopag serial PRIMARY KEY, id_formapag integer, numparc smallint, "
             "prazo integer, porpag numeric(9,4));"
             "INSERT INTO dulvan.prazopag (id_formapag, numparc, prazo, porpag) "
             "SELECT 1 + (n - 1) / 1000, 1 + (n - 1) % 99, n % 365, 1 FROM generate_series(1, 1000000) n;"
             "CREATE INDEX prazopag_keyid ON dulvan.prazopag (id_formapag, id_prazopag);"
             "ANALYZE");
    rt::db::setConnectionString(db->connectionString());
    rt::db::setConnectionOptions("SHOWSYSTEMTABLES=1;UseServerSidePrepare=0;Protocol=7.4-1;");
    glo::versao_postgresql = 15;
    formapag.setName("dulvan.formapag");
    prazopag.setName("dulvan.prazopag");
    return true;
}

const std::string Columns = "SELECT id_prazopag, id_formapag, numparc, prazo, porpag FROM dulvan.prazopag ";
const std::string OfParent = "WHERE id_formapag = " + std::to_string(Parent);
std::string bareOpen() { return Columns + OfParent + " ORDER BY id_formapag, id_prazopag LIMIT 31"; }
std::string barePageDown() {
    auto& i = inner();
    std::string id = i.src.text(i.middleEdge, 0);
    return Columns + OfParent + " AND (id_formapag, id_prazopag) > (" + std::to_string(Parent) + ", " + id +
           ") ORDER BY id_formapag, id_prazopag LIMIT 31";
}

void Plans(benchmark::State& state) {
    NEEDS_DB();
    for (auto _ : state) {
        for (auto& q : {bareOpen(), barePageDown()}) {
            auto& c = benchlists::channel();
            c.sendSQL("EXPLAIN (ANALYZE, COSTS OFF) " + q);
            std::printf("%s\n", q.c_str());
            while (c.next() == 0) std::printf("  %s\n", std::string(c.rec.c1.clipped()).c_str());
        }
    }
}

void Inner_Open(benchmark::State& state) {
    NEEDS_DB();
    auto& list = inner().list.listBox();
    for (auto _ : state) list.reset(rt::ui::Direction::Forward);
    state.counters["rows"] = static_cast<double>(list.page().size());
}
void Bare_Open(benchmark::State& state) {
    NEEDS_DB();
    inner();
    int rows = 0;
    for (auto _ : state) rows = bare(bareOpen());
    state.counters["rows"] = rows;
}

void Inner_PageDown(benchmark::State& state) {
    NEEDS_DB();
    auto& i = inner();
    std::size_t rows = 0;
    for (auto _ : state) rows = i.src.fetch(i.middleEdge, rt::ui::Direction::Forward, Visible + 1, false).size();
    state.counters["rows"] = static_cast<double>(rows);
}
void Bare_PageDown(benchmark::State& state) {
    NEEDS_DB();
    std::string q = barePageDown();
    int rows = 0;
    for (auto _ : state) rows = bare(q);
    state.counters["rows"] = rows;
}

}  // namespace

BENCHMARK(Plans)->Iterations(1);
BENCHMARK(Inner_Open);
BENCHMARK(Bare_Open);
BENCHMARK(Inner_PageDown);
BENCHMARK(Bare_PageDown);

BENCHMARK_MAIN();
