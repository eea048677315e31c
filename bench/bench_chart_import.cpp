// The chart of accounts imports (5,000 lines of each layout) and the
// cost-centre import (2,000 lines) beside PostgreSQL's own way of loading
// the same rows: psql's COPY into a staging table, then one INSERT ... SELECT
// into the register (ON CONFLICT ... DO UPDATE for Projedata, which updates
// the accounts it finds; the cost centres numbered and their level above
// joined from the masks), so that both sides maintain the same indexes and
// full-text trigger. Then the chart report's CSV over 20,000 accounts and the
// cost centres' printed list over 20,000 centres beside psql's COPY of the
// same query.
//   build/bin/bench_chart_import [rounds]    (server: bench/run-all or scripts/devdb)
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bench/bench.h"
#include "bench/tablecopy.h"
#include "data/globals.h"
#include "data/tables/all.h"
#include "platform/printer/printer.h"
#include "registers/accounting/ccusto_import.h"
#include "registers/accounting/ctbconta_import.h"
#include "registers/accounting/ctbconta_relatorio.h"
#include "registers/common/rowbatch.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"

using accounting::ChartLayout;

namespace {

// Each import must leave exactly this many rows. digits() has two digits for the thousands, so its
// codes stay seven characters long up to 99,000 accounts.
constexpr int Accounts = 5000;
constexpr int Centres = 2000;
constexpr int ReportRows = 20000;
constexpr const char* Company = "7";

// Pads by characters, not bytes: "CONTA DE AÇÃO 1" is 15 characters, so a width of 40 adds 25
// blanks although the accented letters take more bytes. Text already at or over the width comes
// back uncut.
std::string pad(std::string s, std::size_t n) {
    std::size_t chars = rt::charCount(s);
    if (chars < n) s.append(n - chars, ' ');
    return s;
}
// The max() keeps a number wider than the field from giving a negative count, which the cast to
// size_t would turn into a huge one. zeros(7, 3) is "007"; zeros(12345, 3) stays "12345".
std::string zeros(int n, int width) {
    std::string s = std::to_string(n);
    return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(s.size()))), '0') + s;
}
// Account i: the digits of an analytic account under the template #.#.##.###.
std::string digits(int i) { return "11" + zeros((i - 1) / 1000 + 1, 2) + zeros((i - 1) % 1000, 3); }
// Account 1001 has the digits 1102000 and so the mask 1.1.02.000. The last group runs from 000 to
// 999 before the third group moves on.
std::string dotted(int i) {
    std::string d = digits(i);
    return d.substr(0, 1) + "." + d.substr(1, 1) + "." + d.substr(2, 2) + "." + d.substr(4);
}
std::string accountName(int i) { return "CONTA DE AÇÃO " + std::to_string(i); }

// Fixed columns, counted in characters from 0: digits at 15, name at 30, blanks from 70, "04" at
// 133 and the account's number from 135, 279 in all. A changed width shifts each field after it.
std::string projedataLine(int i) {
    return std::string(15, ' ') + pad(digits(i), 15) + pad(accountName(i), 40) + std::string(63, ' ') + "04" +
           pad(std::to_string(i), 144);
}
// Fixed columns again: the number in 0-6, the digits from 7, the name from 27 and the closing "A"
// at 67.
std::string dominioLine(int i) { return zeros(i, 7) + pad(digits(i), 20) + pad(accountName(i), 40) + "A"; }
std::string csvLine(int i) { return std::to_string(i) + "; A; " + dotted(i) + ";  " + accountName(i) + ";1;"; }

// Cost centre i: 40 level-1 centres, each with 49 children.
std::string centreMask(int i) {
    // Centre 1 gives "01", centre 2 "01.001", centre 50 "01.049" and centre 51 "02". A parent
    // therefore comes before its children in the file.
    const int group = (i - 1) / 50 + 1, child = (i - 1) % 50;
    return child == 0 ? zeros(group, 2) : zeros(group, 2) + "." + zeros(child, 3);
}

// Appended straight after the SELECT, hence the leading blank. The c in c.apelido is the alias
// that the INSERT in floor gives the register, so it means the row already stored, while EXCLUDED
// is the incoming one.
const char* ProjedataUpdate =
    " ON CONFLICT (codigo, id_empresa) DO UPDATE SET mascara=EXCLUDED.mascara, nome=EXCLUDED.nome,"
    " nivel=EXCLUDED.nivel, ana_sin=EXCLUDED.ana_sin, codigo_tipo=EXCLUDED.codigo_tipo,"
    " cod_matriz_filial=EXCLUDED.cod_matriz_filial, si_dc=EXCLUDED.si_dc, si_valor=EXCLUDED.si_valor,"
    " data=EXCLUDED.data, tip_conta=NULL, apelido=NULLIF(c.apelido, '')";

}  // namespace

int main(int argc, char** argv) {
    if (!bench::serverGiven("bench_chart_import")) return 0;
    // atoi gives 0 for text that is not a number, and max() turns that, like a negative count,
    // into one round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    bench::Scratch scratch("chart_import");
    // The template in ctb_mascara has to agree with the grouping in dotted(): one, one, two and
    // three digits.
    scratch.exec("INSERT INTO dulvan.empresa (id_empresa, nome) VALUES (1, 'Empresa'), (7, 'Contabil');"
                 "INSERT INTO calbet.empresa (id_empresa, nome, ctb_mascara, ctb_exercicio) VALUES"
                 " (7, 'Contabil', '#.#.##.###', 2024)");
    scratch.enterProgramFolder("bench_chart_import");
    // These paths are relative, so they are made only after the program folder has been entered.
    std::filesystem::create_directories("../rel");
    std::filesystem::create_directories("../dados");
    glo::pasta_config = "..\\dados\\config.tps";
    if (tolvamip.open() == 0) {
        tolvamip.clear();
        tolvamip.rec.usuario = "Empresa";
        tolvamip.add();
        tolvamip.close();
    }
    scratch.connectRuntime();
    // The cost centres are read back under company 1 and the chart under company 7. These two
    // values must agree with the id_empresa=1 in the queries below and with Company.
    glo::id_empresa = 1;
    glo::id_empctb = 7;
    // One psql session serves the whole run: the staging tables are temporary, and PostgreSQL
    // shows them only to the session that created them.
    bench::Psql psql(scratch.db());
    rt::ui::clearRecordedMessages();

    const std::string dir = std::filesystem::current_path().string() + "/";
    const std::string projedata = dir + "projedata.txt", dominio = dir + "dominio.txt", csv = dir + "dominio.csv",
                      centres = dir + "ccusto.csv";
    {
        // The streams live in this block so that they are flushed and closed before an import
        // opens the files.
        std::ofstream p(projedata), d(dominio), c(csv), cc(centres);
        for (int i = 1; i <= Accounts; ++i) {
            p << projedataLine(i) << "\r\n";
            d << dominioLine(i) << "\r\n";
            c << csvLine(i) << "\r\n";
        }
        cc << "Mascara;Nivel;A/S;Descricao;\r\n";
        for (int i = 1; i <= Centres; ++i)
            cc << centreMask(i) << ";" << (centreMask(i).size() > 2 ? "2;A;" : "1;S;") << "CENTRO " << i << ";\r\n";
    }

    // ---- the chart ----
    rt::db::TableOf<CtbcontaRecord> accounts;
    if (accounts.open() != 0) bench::fail("calbet.ctbconta: " + rt::db::fileerror());
    // One column list serves the staging table, the COPY script, the INSERT and the comparison,
    // which keeps names and order the same in all four.
    const std::vector<std::string> columns = bench::columnNames(registers::insertColumns(accounts));
    std::string list;
    for (const auto& c : columns) list += (list.empty() ? "" : ", ") + c;
    // idxfti is read as well as the loaded columns, so the comparison also covers the full-text
    // value of each row.
    const std::string chartRows = "SELECT " + list + ", idxfti FROM calbet.ctbconta WHERE id_empresa=" + Company;
    auto chartDigest = [&] { return bench::rowsOf(chartRows, "t.codigo"); };
    // WITH NO DATA copies the column names and types alone; the staging table has no indexes or
    // triggers of the register.
    psql.timed("CREATE TEMP TABLE ctbconta_carga AS SELECT " + list + " FROM calbet.ctbconta WITH NO DATA;");
    const std::string chartCopy = dir + "ctbconta.copy";
    const std::string empty = "TRUNCATE calbet.ctbconta";

    // Builds a timed run rather than running at once. Layout and path are captured by value
    // because the run is called after these parameters are gone.
    auto ours = [&](ChartLayout layout, const std::string& path) {
        return bench::wall([&, layout, path] {
            if (!accounting::importChartFile(layout, path)) bench::fail("the chart import failed on " + path);
            rt::ui::clearRecordedMessages();
        });
    };
    // The staging table is emptied first and the time of that is dropped; only the load and the
    // INSERT count. Without the TRUNCATE a second round would stage each account twice, and ON
    // CONFLICT DO UPDATE refuses to touch one row twice in a statement.
    auto floor = [&](bool upsert) {
        return [&, upsert] {
            psql.timed("TRUNCATE ctbconta_carga;");
            return bench::psqlSteps(psql, {"\\i " + chartCopy, "INSERT INTO calbet.ctbconta AS c (" + list +
                                                                   ") SELECT " + list + " FROM ctbconta_carga" +
                                                                   (upsert ? ProjedataUpdate : "") + ";"});
        };
    };
    // Wraps a run so that the register is emptied before it, outside the time that fill measures
    // and returns.
    auto emptied = [&](std::function<double()> fill) {
        return [&, fill] {
            bench::bareExec(empty);
            return fill();
        };
    };
    struct Case {
        const char* name;
        ChartLayout layout;
        // A reference to one of the path strings above, which must outlive the array.
        const std::string& path;
        bool full;   // the accounts are there already (Projedata updates them)
        std::vector<bench::Side> sides;
    } cases[] = {{"Projedata, empty chart", ChartLayout::Projedata, projedata, false, {}},
                 {"Projedata, every account there", ChartLayout::Projedata, projedata, true, {}},
                 {"Domínio", ChartLayout::Dominio, dominio, false, {}},
                 {"Domínio (csv)", ChartLayout::DominioCsv, csv, false, {}}};
    // Taken by reference because the sides filled in here, with their results, are read again for
    // the ratios at the end.
    for (auto& c : cases) {
        // The rows the import writes are the floor's COPY input.
        bench::bareExec(empty);
        // An untimed import, run for its rows only; the seconds it returns are dropped.
        ours(c.layout, c.path)();
        const bench::Digest imported = chartDigest();
        // Checked before the rows become psql's input, since two sides that agree on too few rows
        // would still compare as equal.
        if (imported.rows != Accounts) bench::fail(std::string(c.name) + ": " + std::to_string(imported.rows) + " rows");
        // Written anew for each case, so that psql loads what this layout's import stored and not
        // the rows of the case before.
        bench::copyScript(chartCopy, "ctbconta_carga", columns, "calbet.ctbconta WHERE id_empresa=" +
                                                                   std::string(Company), "codigo");
        // Nothing is emptied here: the 5,000 accounts stay in place between rounds, so both sides
        // update in each round.
        if (c.full) {
            c.sides = {{"import", ours(c.layout, c.path)}, {"COPY + INSERT ... ON CONFLICT (psql)", floor(true)}};
        } else {
            // The empty Projedata case keeps the ON CONFLICT clause although no row conflicts; the
            // two Domínio cases use a plain INSERT.
            c.sides = {{"import", emptied(ours(c.layout, c.path))},
                       {"COPY + INSERT ... SELECT (psql)", emptied(floor(c.layout == ChartLayout::Projedata))}};
        }
        bench::interleave(c.sides, rounds, 1);
        // The rounds leave whatever the last side wrote, so each side runs once more, untimed, and
        // its rows are digested before the other one writes.
        if (!c.full) bench::bareExec(empty);
        ours(c.layout, c.path)();
        const bench::Digest afterOurs = chartDigest();
        if (!c.full) bench::bareExec(empty);
        floor(c.layout == ChartLayout::Projedata)();
        // The first import is compared too, which shows that repeated imports end in the same rows
        // as a single one.
        bench::sameRows(c.name, {{"import", afterOurs}, {"psql", chartDigest()}, {"first import", imported}});
        bench::print(std::string(c.name) + ", " + std::to_string(Accounts) + " lines", c.sides);
    }

    // ---- the cost centres ----
    const std::string centreRows =
        "SELECT codigo, mascara, descricao, tipo, classificacao, nivel, cod_nivel_ant, tipo_custo, ativo"
        " FROM dulvan.ccusto WHERE id_empresa=1";
    auto centreDigest = [&] { return bench::rowsOf(centreRows, "t.codigo"); };
    const std::string centreCopy = dir + "ccusto.copy";
    {
        std::ofstream f(centreCopy);
        // The COPY command and its data share one script, with linha keeping the file order that
        // the numbering below relies on.
        f << "COPY ccusto_carga (linha, mascara, nivel, tipo, descricao) FROM STDIN;\n";
        for (int i = 1; i <= Centres; ++i)
            f << i << "\t" << centreMask(i) << "\t" << (centreMask(i).size() > 2 ? "2\tA" : "1\tS") << "\tCENTRO " << i
              << "\n";
        // Ends the inline data; without it psql would go on reading what follows as rows.
        f << "\\.\n";
    }
    psql.timed("CREATE TEMP TABLE ccusto_carga (linha integer, mascara text, nivel smallint, tipo text,"
               " descricao text);");
    // Limited to company 1, unlike the TRUNCATE used for the chart.
    const std::string noCentres = "DELETE FROM dulvan.ccusto WHERE id_empresa=1";
    auto centreFloor = [&] {
        psql.timed("TRUNCATE ccusto_carga;");
        return bench::psqlSteps(
            psql, {"\\i " + centreCopy,
                   "WITH top AS (SELECT coalesce(max(codigo), 0) AS m FROM dulvan.ccusto WHERE id_empresa=1)"
                   " INSERT INTO dulvan.ccusto (id_empresa, codigo, mascara, descricao, tipo, classificacao, nivel,"
                   " cod_nivel_ant, tipo_custo, ativo) SELECT 1, top.m + s.linha, s.mascara, s.descricao, s.tipo, 'AD',"
                   " s.nivel, top.m + p.linha, NULL, 1 FROM ccusto_carga s CROSS JOIN top LEFT JOIN ccusto_carga p"
                   " ON position('.' in s.mascara) > 0 AND p.mascara = regexp_replace(s.mascara, '[.][^.]*$', '')"
                   " ORDER BY s.linha;"});
    };
    auto centreOurs = [&] {
        costcentre::importFile(centres);
        // A copy, so that it survives the clearing on the next line. Clearing each time also keeps
        // an earlier run's message from passing the check.
        auto shown = rt::ui::recordedMessages();
        rt::ui::clearRecordedMessages();
        // Success is read from the last message, which must report all 2,000 centres. The bar
        // after the number stops 20000 from matching, and the empty test comes first because
        // back() needs an element.
        if (shown.empty() || shown.back().text.find("incluídos: " + std::to_string(Centres) + "|") == std::string::npos)
            bench::fail("the cost-centre import: " + (shown.empty() ? std::string("no message") : shown.back().text));
    };
    std::vector<bench::Side> centreSides{{"import", [&] {
                                              // The delete stays outside the measured time on both
                                              // sides.
                                              bench::bareExec(noCentres);
                                              return bench::seconds(centreOurs);
                                          }},
                                         {"COPY + INSERT ... SELECT (psql)", [&] {
                                              bench::bareExec(noCentres);
                                              return centreFloor();
                                          }}};
    bench::interleave(centreSides, rounds, 1);
    bench::bareExec(noCentres);
    centreOurs();
    const bench::Digest centresOurs = centreDigest();
    bench::bareExec(noCentres);
    centreFloor();
    bench::sameRows("cost centres", {{"import", centresOurs}, {"psql", centreDigest()}});
    // Equal digests alone would also hold for two equally short results, so the count is checked
    // as well.
    if (centresOurs.rows != Centres) bench::fail("the cost-centre import left " + std::to_string(centresOurs.rows));
    bench::print("cost centres, " + std::to_string(Centres) + " lines", centreSides);

    // ---- the reports over 20,000 rows ----
    bench::bareExec(empty);
    bench::bareExec(noCentres);
    scratch.exec("INSERT INTO calbet.ctbconta (id_empresa, codigo, mascara, nome, ana_sin, data, nivel, ativa, grupo_dre)"
                 " SELECT 7, i, '1.1.' || lpad((i / 1000 + 1)::text, 2, '0') || '.' || lpad((i % 1000)::text, 3, '0'),"
                 " 'CONTA DE AÇÃO ' || i, 'A', DATE '2024-01-01', 4, 1, 'DRE ' || i % 7"
                 " FROM generate_series(1, " + std::to_string(ReportRows) + ") i;"
                 "INSERT INTO dulvan.planorefsped (plano_contas_ref, versao, codigo, descricao, tipo, nivel, dt1, dt2)"
                 " SELECT 1, '1', '1.01.' || i, 'Referencial ' || i, 'A', 3, DATE '2020-01-01', DATE '2030-12-31'"
                 " FROM generate_series(1, 200) i;"
                 "INSERT INTO calbet.ctbcontaxpcr (id_ctbconta, id_planorefsped) SELECT c.id_ctbconta,"
                 " (c.codigo % 200) + 1 FROM calbet.ctbconta c WHERE c.codigo % 2 = 0;"
                 "INSERT INTO dulvan.ccusto (id_empresa, codigo, mascara, descricao, tipo, classificacao, nivel,"
                 " cod_nivel_ant, tipo_custo, ativo) SELECT 1, i, lpad((i / 500 + 1)::text, 2, '0') || '.' ||"
                 " lpad(i::text, 5, '0'), 'CENTRO ' || i, 'A', 'AD', 2, NULL, 'F', 1"
                 " FROM generate_series(1, " + std::to_string(ReportRows) + ") i");
    // Fresh statistics after the bulk inserts let the planner judge the tables by their real size.
    // VACUUM cannot run inside a transaction block, hence one exec for each table.
    for (const char* t : {"calbet.ctbconta", "calbet.ctbcontaxpcr", "dulvan.planorefsped", "dulvan.ccusto"})
        scratch.exec(std::string("VACUUM ANALYZE ") + t);
    std::unique_ptr<rt::db::TableOf<SisempRecord>> company(new rt::db::TableOf<SisempRecord>);
    company->open();
    // The key field is filled before get() looks the company up by KEYID; the record is then used
    // for both the mask and the report.
    company->rec.id_empresa = 7;
    if (company->get("KEYID") != 0) bench::fail("company 7");
    accounting::ChartReportOptions o;
    o.from = "0";
    o.to = "9";
    o.kind = 1;
    o.status = 9;
    // Built from the same options and mask as the CSV report gets, so that psql copies a matching
    // selection.
    const std::string chartQuery = accounting::chartQuery(o, company->rec.ctb_mascara.clipped());
    bench::printPlan("chart report query", chartQuery);
    const std::string centreQuery = "select codigo, descricao, mascara, tipo, classificacao, nivel, cod_nivel_ant"
                                    " from dulvan.ccusto where id_empresa = 1 order by mascara";
    // Collects the six-digit codes from a report file, so that headings and other lines drop out
    // and only the set of accounts or centres is compared.
    auto codesIn = [](const std::string& file, char sep) {
        bench::Digest d;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            // CSV: the code is the second item; printed list: a line that starts with six digits.
            std::string code = sep == ';' ? (line.find(';') == 19 ? line.substr(20, 6) : "") : line.substr(0, 7);
            // A printed line such as "000123 CENTRO" passes because its seventh character is a
            // blank. In a CSV line the first semicolon must be at 19, otherwise the code is empty
            // and fails the length test below.
            if (sep != ';' && (code.size() < 7 || code[6] != ' ')) continue;
            code = code.substr(0, 6);
            if (code.size() == 6 && code.find_first_not_of("0123456789") == std::string::npos) d.add(code);
        }
        return d;
    };
    std::vector<bench::Side> csvSides{{"chart CSV (to its file)", bench::wall([&] {
                                           accounting::writeChartCsv(o, company->rec);
                                       })},
                                      {"psql COPY of its query",
                                       [&] { return psql.timed("COPY (" + chartQuery + ") TO STDOUT;"); }}};
    bench::interleave(csvSides, rounds, 1);
    // Reads the file left by the last round, so it has to come before the list is printed. The
    // code is the query's third column, and lpad turns 7 into 000007 as in the file. PostgreSQL
    // rejects more aliases than columns, so the query must return at least eleven.
    bench::sameRows("chart CSV", {{"CSV", codesIn(printer::reportPath(), ';')},
                                  {"psql", psql.rows("SELECT lpad(q.c3::text, 6, '0') FROM (" + chartQuery +
                                                     ") q(c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11)")}});
    bench::print("chart report CSV, " + std::to_string(ReportRows) + " accounts", csvSides);

    std::vector<bench::Side> listSides{{"cost-centre printed list (to its file)", bench::wall([&] {
                                            // Pdest is shared state, so it is set right before
                                            // each printing.
                                            printer::Pdest = printer::ToFile;
                                            costcentre::printList();
                                        })},
                                       {"psql COPY of its query",
                                        [&] { return psql.timed("COPY (" + centreQuery + ") TO STDOUT;"); }},
                                       {"its query read by the runtime, nothing printed", bench::wall([&] {
                                            // Separates the cost of reading the query from that of
                                            // formatting and writing the list. A query that fails
                                            // leaves n at 0 and so fails the count check.
                                            rt::db::TableOf<SqlRecord> t;
                                            t.open();
                                            long n = 0;
                                            if (t.sendSQL(centreQuery) == 0)
                                                while (t.next() == 0) ++n;
                                            if (n != ReportRows) bench::fail("the cost centres read " + std::to_string(n));
                                        })}};
    bench::interleave(listSides, rounds, 1);
    bench::sameRows("cost-centre list", {{"list", codesIn(printer::reportPath(), ' ')},
                                         {"psql", psql.rows("SELECT lpad(codigo::text, 6, '0') FROM (" + centreQuery +
                                                            ") q")}});
    bench::print("cost-centre printed list, " + std::to_string(ReportRows) + " centres", listSides);

    for (auto& c : cases) {
        // Each case lists the import first and psql second. Medians are in seconds: 0.3 against
        // 0.1 gives 3, inside the limit of 5.
        const double r = c.sides[0].result.median / c.sides[1].result.median;
        char abs[96];
        std::snprintf(abs, sizeof abs, " (%.0f ms vs %.0f ms)", c.sides[0].result.median * 1e3,
                      c.sides[1].result.median * 1e3);
        bench::figure(std::string("chart import ") + c.name + " / COPY + INSERT" + abs, r, "<= 5", r <= 5);
    }
    // Uses sides 0 and 1 only, so the third side of the printed list stays out of its ratio. The
    // target is both the limit tested and the text shown.
    auto ratio = [](const std::vector<bench::Side>& s, const std::string& name, double target) {
        const double r = s[0].result.median / s[1].result.median;
        char abs[96], t[16];
        std::snprintf(abs, sizeof abs, " (%.0f ms vs %.0f ms)", s[0].result.median * 1e3, s[1].result.median * 1e3);
        std::snprintf(t, sizeof t, "<= %g", target);
        bench::figure(name + abs, r, t, r <= target);
    };
    ratio(centreSides, "cost-centre import / COPY + INSERT", 5);
    ratio(csvSides, "chart report CSV / psql COPY", 3);
    ratio(listSides, "cost-centre printed list / psql COPY", 3);
    company->close();
    accounts.close();
    return 0;
}
