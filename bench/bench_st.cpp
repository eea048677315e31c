// Tax rules over 100,000 rules of one head office: the rule list's first page
// and a page down beside the bare keyset query; the duplication of a rule
// with 150 ICMS rows beside one INSERT ... SELECT of the same rows in one
// transaction; &Replicar over 10,000 matching rows beside one UPDATE of the
// same rows in one transaction. All on the same ODBC connection; the plans
// are printed.
//   build/bin/bench_st      (server: bench/run-all or scripts/devdb)
#include <cstdio>
#include <string>
#include <vector>

#include "bench/listread.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/all.h"
#include "registers/fiscal/st_copy.h"
#include "runtime/core/text.h"

namespace {

constexpr int Rules = 100000;
constexpr int Page = 13;
constexpr int RowsOfRule = 150;
constexpr int Matching = 10000;

}  // namespace

int main() {
    if (!bench::serverGiven("bench_st")) return 0;
    bench::Scratch scratch("st");
    const std::string n = std::to_string(Rules);
    // Rule 1 has 150 rows (its first one shares with the others); rules 2 ..
    // 10,001 one row each that &Replicar reaches, the others one it does not.
    scratch.exec("INSERT INTO dulvan.st (id_empresa, codigo, descricao, tp_operacao, ativa, cst_ipi, codigo_enq_ipi, "
                 "uf_emitente, reg_tributacao) SELECT 1, i, 'Regra ' || (i % 5000), CASE WHEN i % 2 = 0 THEN 'S' "
                 "ELSE 'E' END, (i % 7 > 0)::int, '50', '999', CASE WHEN i % 3 = 0 THEN 'RJ' ELSE 'SP' END, 1 "
                 "FROM generate_series(1, " + n + ") i;"
                 "UPDATE dulvan.st SET ativa=1, uf_emitente='SP' WHERE codigo <= " + std::to_string(Matching + 1) + ";"
                 "INSERT INTO dulvan.sticms (id_st, uf, st_especifica, contribuinte_icms, cst_icms, modal_bc_icms, "
                 "perc_bc_icms, aliq_icms, somar_icmsst_nf, perc_fcp_uf_dest, aliq_icms_uf_dest, aliq_icms_inter) "
                 "SELECT 1, 'MG', 'E' || i, 1, '00', '3', 100, 12, 11, 2, 18, 12 FROM generate_series(1, " +
                 std::to_string(RowsOfRule) + ") i;"
                 "INSERT INTO dulvan.sticms (id_st, uf, st_especifica, contribuinte_icms, cst_icms, modal_bc_icms, "
                 "perc_bc_icms, aliq_icms, somar_icmsst_nf) SELECT id_st, 'MG', '', CASE WHEN codigo <= " +
                 std::to_string(Matching + 1) + " THEN 2 ELSE 1 END, '00', '3', 100, 12, 11 "
                 "FROM dulvan.st WHERE codigo > 1");
    for (const char* t : {"dulvan.st", "dulvan.sticms"}) scratch.exec(std::string("VACUUM ANALYZE ") + t);
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    glo::id_empmatriz = 1;
    if (st.open() || sticms.open()) bench::fail("cannot open the tables: " + rt::db::fileerror());
    bench::Psql psql(scratch.db());

    // The list: active exit and entry rules of SP, by code.
    const std::string filter = "id_empresa=1 AND ativa=1 AND uf_emitente = 'SP'";
    bench::PageList list(st, "KEYCODIGO", 2, filter);
    auto ids = [&] { return list.ids(); };
    std::string all;   // the rule's columns, as the list reads them
    for (const auto& f : st.decl().fields) all += (all.empty() ? "" : ", ") + rt::lower(f.name);
    const std::string rules = "SELECT " + all + " FROM dulvan.st WHERE " + filter + " ";
    bench::compare({"tax rule list: open", [&] { list.first(Page); }, ids,
                    rules + "ORDER BY codigo, id_empresa LIMIT 13", [&] { return list.sent(); }},
                   psql);
    auto middle = list.src.fetch(list.src.seekPosition(2, "50000"), rt::ui::Direction::Forward, Page, true);
    if (middle.empty()) bench::fail("no rules at code 50000");
    const std::string edge = middle.back().position;
    bench::compare({"tax rule list: page down",
                    [&] { list.rows = list.src.fetch(edge, rt::ui::Direction::Forward, Page, false); }, ids,
                    rules + "AND (codigo, id_empresa) > (" + list.src.text(edge, 2) +
                        ", 1) ORDER BY codigo, id_empresa LIMIT 13",
                    [&] { return list.sent(); }},
                   psql);

    st.clear();
    st.rec.id_st = 1;
    if (st.get("KEYID") != 0) bench::fail("no rule 1");
    const StRecord source = st.rec;

    // &Replicar from rule 1's first row: the count and the update beside the
    // bare update of the same rows.
    sticms.clear();
    QUERYSQL("SELECT * FROM dulvan.sticms WHERE id_st=1 ORDER BY id_sticms LIMIT 1", &sticms);
    const std::string condition = st_copy::sharingCondition();
    const std::string update = st_copy::sharingUpdate(condition);
    std::vector<std::string> counted;
    bench::bareRead("SELECT count(*) FROM dulvan.sticms WHERE " + condition, &counted);
    std::printf("    &Replicar reaches %s rows\n", counted.empty() ? "?" : counted[0].c_str());
    if (counted.empty() || counted[0] != std::to_string(Matching))
        bench::fail("&Replicar reaches " + (counted.empty() ? std::string("?") : counted[0]) + " rows, not " +
                    std::to_string(Matching));
    bench::printPlan("-- &Replicar: the update", update);
    std::vector<bench::Side> rep{{"&Replicar (count, update)", bench::wall([&] {
                                      if (QUERYSQL("select count(*) from dulvan.sticms WHERE " + condition).empty() ||
                                          QUERYSQL(update) != "1")
                                          bench::fail("&Replicar failed");
                                  })},
                                 {"BEGIN; UPDATE of the same rows; COMMIT (same ODBC connection)", bench::wall([&] {
                                      bench::bareExec("BEGIN");
                                      bench::bareExec(update);
                                      bench::bareExec("COMMIT");
                                  })}};
    bench::interleave(rep, 100, 10);
    bench::print("&Replicar over 10,000 rows", rep);
    double ratio = rep[0].result.median / rep[1].result.median;
    bench::figure("&Replicar / UPDATE", ratio, "<= 2.0x", ratio <= 2.0);

    // Duplicar of rule 1 (150 rows) beside the rows' bare copy.
    // Every column of a row but its id and rule, as the duplication copies them.
    std::string columns;
    for (const auto& f : sticms.decl().fields) {
        if (f.name == "ID_STICMS" || f.name == "ID_ST") continue;
        columns += (columns.empty() ? "" : ", ") + (f.column.empty() ? rt::lower(f.name) : f.column);
    }
    const std::string copyRows = "INSERT INTO dulvan.sticms (id_st, " + columns + ") SELECT ";
    const std::string copyRest = ", " + columns + " FROM dulvan.sticms WHERE id_st=1 ORDER BY id_sticms";
    bench::printPlan("-- duplication: the rows' copy", copyRows + "999999" + copyRest);
    int copies = 0;   // each bare copy goes to a rule id of its own
    std::vector<bench::Side> dup{{"Duplicar (rule and 150 rows, one transaction)", bench::wall([&] {
                                      st.rec = source;
                                      if (!st_copy::copyRule()) bench::fail("the duplication failed");
                                  })},
                                 {"BEGIN; INSERT ... SELECT of 150 rows; COMMIT (same ODBC connection)",
                                  bench::wall([&] {
                                      bench::bareExec("BEGIN");
                                      bench::bareExec(copyRows + std::to_string(1000000 + ++copies) + copyRest);
                                      bench::bareExec("COMMIT");
                                  })}};
    bench::interleave(dup, 200, 20);
    bench::print("tax rule duplication", dup);
    ratio = dup[0].result.median / dup[1].result.median;
    bench::figure("Duplicar / INSERT ... SELECT", ratio, "<= 2.0x", ratio <= 2.0);
    return 0;
}
