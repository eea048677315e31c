/*
 * Folds the open receivables into one group per edition and debtor or representative, sorts them,
 * and prints a line per group, a footer per edition and a grand total. The query runs to its end
 * before printing starts, because the print order depends on totals known only after the last row.
 * Names and contract values are then fetched for the collected ids, and the print loop works from
 * memory. Rows arrive through the shared sql record, and the print position is kept in the printer
 * library's Plin and Pcol, so the order of the print calls decides the layout. The window
 * procedure at the end checks the input, has the printer chosen and supplies the progress
 * callback.
 */
#include "contracts/relcontasreceber.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>
#include <vector>

#include "contracts/ageing.h"
#include "contracts/reportcolumns.h"
#include "data/company.h"
#include "data/sql.h"
#include "data/tables/tov.h"
#include "platform/printer/printer.h"
#include "runtime/core/datetime.h"
#include "runtime/core/numbertext.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"
#include "runtime/ui/window.h"

namespace lumo2 {

namespace {

using ageing::Money;
using printer::IMPRIME;
using printer::Pcol;
using printer::Plin;
using rt::plainAmountText;
using reports::amountOf;
using reports::column;
using reports::longOf;
using rt::zeroPadded;

constexpr const char* Title = "CONTAS A RECEBER";
constexpr const char* ProgramId = "lumo2013";
// Loops up to but not including Total see the ranges alone; loops that include it also see the
// sum.
constexpr int Total = ageing::Ranges;   // the sixth amount of a group

// Amounts print in index order, so these columns must stay in the order of the indexes that
// ageing::range returns.
const std::string Heading1 =
    "                                                     A VENCER      A VENCER      VENCIDAS      VENCIDAS      "
    "VENCIDAS          TOTAL";
// Follows a label of exactly eight characters ("CLIENTE " is padded for this), which brings it
// into line with Heading1.
const std::string Heading2 =
    "                                             +30 DIAS   1 A 30 DIAS   0 A 30 DIAS  31 A 90 DIAS      +90 DIAS"
    "      A RECEBER";

// The 47 dashes cover a 6-digit code, a blank and a 40-character name. Five ranges of 1 + 13 and a
// total of 1 + 14 bring the line to 132 characters.
std::string rule() {
    std::string r(47, '-');
    for (int i = 0; i < ageing::Ranges; ++i) r.append(" ").append(13, '-');
    return r.append(" ").append(14, '-');
}

// The last amount is kept equal to the sum of the ranges before it.
struct Group {
    rt::Long edition = 0, id = 0;
    Money amounts[Total + 1];
};

// Puts the edition in the upper 32 bits and the id in the lower: edition 2 with id 5 gives
// 8589934597. The unsigned cast keeps a negative id from spreading its sign into the edition's
// half.
struct KeyHash {
    std::size_t operator()(const std::pair<rt::Long, rt::Long>& k) const {
        return std::hash<long long>()((static_cast<long long>(k.first) << 32) ^ static_cast<std::uint32_t>(k.second));
    }
};

// Every receivable left after the skips, grouped by (edition, debtor or
// representative); rows with nothing open leave no group.
std::vector<Group> readGroups(const AgeingRun& run) {
    // Holds positions rather than pointers, because a growing vector moves its elements.
    std::unordered_map<std::pair<rt::Long, rt::Long>, std::size_t, KeyHash> index;
    std::vector<Group> groups;
    long rows = 0;
    if (QUERYSQL(ageingQuery(run.date, run.representative), &sql) == "1") {
        // The first row is already in sql.rec when the query answers "1", so it is handled before
        // next() is called.
        do {
            if (run.progress) run.progress(++rows);
            const auto& r = sql.rec;
            // The select list has the discount in c5, before interest and expenses, but it is
            // passed fourth here. All five arguments have the same type, so a swap would compile
            // unnoticed.
            const Money open =
                ageing::openAmount(amountOf(r.c4), amountOf(r.c6), amountOf(r.c7), amountOf(r.c5), amountOf(r.c8));
            if (open.isZero()) continue;
            const rt::Long id = run.byRepresentative ? longOf(r.c2) : longOf(r.c1);
            const rt::Long edition = longOf(r.c9);
            // The size before the push is the position a new group will take: with three groups
            // stored, a new key gets 3. For a known key the stored position stays and nothing is
            // pushed.
            auto [at, added] = index.try_emplace({edition, id}, groups.size());
            if (added) groups.push_back(Group{edition, id, {}});
            Group& g = groups[at->second];
            // A due date that cannot be read becomes 0 and is still given a range, so its amount
            // is not lost from the total.
            const rt::Long due = rt::isoToDate(rt::clip(r.c3.str())).value_or(0);
            Money& range = g.amounts[ageing::range(run.date, due)];
            range = range + open;
            g.amounts[Total] = g.amounts[Total] + open;
        } while (sql.next() == 0);
    }
    // Editions must come out contiguous, since the print loop closes one whenever the number
    // changes. Within an edition the largest total comes first, and the id settles ties, so the
    // order does not depend on how the rows arrived.
    std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        if (a.edition != b.edition) return a.edition < b.edition;
        if (a.amounts[Total] != b.amounts[Total]) return a.amounts[Total] > b.amounts[Total];
        return a.id < b.id;
    });
    return groups;
}

// Sorting comes first because std::unique drops only neighbouring repeats: 5, 2, 5 becomes 2, 5.
std::vector<rt::Long> distinct(std::vector<rt::Long> ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// An unknown id or a missing column gives empty text, so callers can print the result without
// checking.
std::string nameIn(const reports::Names& names, rt::Long id, std::size_t i = 0) {
    auto at = names.find(id);
    return at == names.end() || at->second.size() <= i ? std::string() : at->second[i];
}

}  // namespace

// Receipts are summed per receivable before the join, so one paid in three parts still gives one
// row and its value counts once. A receipt after the date is left out, which shows the receivable
// as it stood on that day. readGroups reads the columns by position, c1 to c9.
std::string ageingQuery(rt::Long date, rt::Long representative) {
    const std::string d = DTSQL(date);
    // A NULL situation, issue or receipt date keeps the row or receipt in;
    // a row without contract counts under edition 0.
    return "SELECT coalesce(c.deved,0), coalesce(c.cod_vendedor,0), c.vecto, coalesce(c.valor,0), "
           "coalesce(c.desco,0), coalesce(c.juros,0), coalesce(c.desp_cobranca,0), coalesce(r.recebido,0), "
           "coalesce(k.id_lista,0) FROM tov.ctr c "
           "LEFT JOIN (SELECT id_ctr, sum(valor) AS recebido FROM " + tableSql(recbtos.name()) +
           " WHERE data IS NULL OR data<=" + d +
           " GROUP BY id_ctr) r ON r.id_ctr=c.id_ctr LEFT JOIN lumo.contrato k ON k.id=c.id_lumocont "
           "WHERE c.situacao IS DISTINCT FROM 'C' AND (c.emiss IS NULL OR c.emiss<=" + d + ")" +
           (representative != 0 ? " AND c.cod_vendedor=" + std::to_string(representative) : std::string());
}

bool printAgeing(const AgeingRun& run) {
    printer::PNome = "..\\rel\\relrec.rel";
    printer::STARTREPORT("Relatório Contas a Receber");
    if (printer::reportPath().empty()) return false;
    const std::vector<Group> groups = readGroups(run);

    std::vector<rt::Long> ids, editions;
    for (const auto& g : groups) {
        ids.push_back(g.id);
        // Edition 0 stands for receivables without a contract and has no description to look up.
        if (g.edition != 0) editions.push_back(g.edition);
    }
    // The chosen representative may have no group, yet the page heading or the empty report still
    // needs the name.
    if (run.representative != 0) ids.push_back(run.representative);
    ids = distinct(std::move(ids));
    editions = distinct(std::move(editions));
    // The three columns before the id are read back through nameIn as indexes 0, 1 and 2.
    const std::string representatives = "SELECT nome, fone, celular, id_vendedor FROM dulvan.vendedor WHERE id_vendedor";
    const reports::Names names =
        run.byRepresentative ? reports::namesOf(representatives, 3, ids)
                             : reports::namesOf("SELECT razao, id_corrent FROM tov.corrent WHERE id_corrent", 1, ids);
    const reports::Names seller =
        run.representative == 0 ? reports::Names()
        : run.byRepresentative  ? names
                                : reports::namesOf(representatives, 3, {run.representative});
    const reports::Names descriptions =
        reports::namesOf("SELECT descricao, id_lista FROM lumo.lista WHERE id_lista", 1, editions);
    // The contract total of each edition, narrowed to the chosen representative, is the base of
    // the default rate in the footer.
    const reports::Names contractValues = reports::namesOf(
        "SELECT sum(valor_contrato), id_lista FROM lumo.contrato WHERE " +
            (run.representative != 0 ? "id_vendedor=" + std::to_string(run.representative) + " AND " : std::string()) +
            "id_lista",
        1, editions, " GROUP BY id_lista");

    const std::string subtitle = "SALDO EM " + reports::dateText(run.date);
    Money grand[Total + 1];
    // These two run for one edition and are cleared by the footer, while grand runs through the
    // whole report.
    Money notDue, overdue;
    auto footer = [&](rt::Long edition) {
        Money value;
        value.setFromText(nameIn(contractValues, edition));
        // Taken once because IMPRIME moves Plin; a second Plin + 1 would put the total on the next
        // line.
        const int line = Plin + 1;
        if (!value.isZero() && !overdue.isZero())
            IMPRIME(8, line, "TAXA INADIMPLENCIA: " + plainAmountText(ageing::defaultRate(overdue, value), 6) + "%");
        else
            IMPRIME(1, line, "");
        // Column 119 is where the total column starts: 47, five times 14, one blank, and the next
        // position.
        IMPRIME(119, line, plainAmountText(notDue + overdue, 14));
        notDue = overdue = Money();
    };
    const Group* previous = nullptr;
    for (const auto& g : groups) {
        // True means a new page was begun, so the column headings are printed again before the
        // line.
        if (printer::CABECREPORT(Title, subtitle, run.company, ProgramId)) {
            if (run.representative != 0) {
                IMPRIME(1, Plin + 1,
                        "VENDEDOR: " + zeroPadded(run.representative, 6) + " " +
                            column(nameIn(seller, run.representative, 0), 40) + " TELEFONE: " +
                            column(nameIn(seller, run.representative, 1), 30) + " CELULAR: " +
                            column(nameIn(seller, run.representative, 2), 15));
                IMPRIME(1, Plin + 1, std::string(132, '-'));
            }
            IMPRIME(1, Plin + 1, Heading1);
            IMPRIME(1, Plin + 1, (run.byRepresentative ? "VENDEDOR" : "CLIENTE ") + Heading2);
            IMPRIME(1, Plin + 1, rule());
        }
        if (!previous || g.edition != previous->edition) {
            // Must run before this group's amounts are added, or they would count in the edition
            // before.
            if (previous) footer(previous->edition);
            IMPRIME(1, Plin + 2, zeroPadded(g.edition, 6) + " " + column(nameIn(descriptions, g.edition), 80));
            IMPRIME(1, Plin + 1, "");
        }
        previous = &g;
        IMPRIME(1, Plin + 1, zeroPadded(g.id, 6));
        IMPRIME(Pcol + 1, Plin, column(nameIn(names, g.id), 40));
        for (int i = 0; i <= Total; ++i) {
            IMPRIME(Pcol + 1, Plin, plainAmountText(g.amounts[i], i == Total ? 14 : 13));
            grand[i] = grand[i] + g.amounts[i];
            Money& sum = ageing::overdue(ageing::Range(i)) ? overdue : notDue;
            // The total is left out because it already contains the ranges. With 150 not due and
            // 30 overdue the footer prints 180; adding the total as well would double it.
            if (i < Total) sum = sum + g.amounts[i];
        }
    }
    // No change of edition follows the last group, so its footer is printed here.
    if (previous) footer(previous->edition);
    if (groups.empty()) {
        printer::CABECREPORT(Title, subtitle, run.company, ProgramId);
        std::string who = run.representative == 0
                              ? std::string("Todos")
                              : zeroPadded(run.representative, 6) + " - " + nameIn(seller, run.representative, 0);
        printer::noRows("Saldo em " + reports::dateText(run.date) + "   Vendedor: " + who +
                        (run.byRepresentative ? "   Resumo por Vendedor" : ""));
    }
    if (!grand[Total].isZero()) {
        IMPRIME(1, Plin + 1, printer::MARMOD.NEGRITO.str());
        IMPRIME(8, Plin + 1, "TOTAL");
        // Column 49 is the start of the first range, after the 47 characters of code and name and
        // a blank.
        IMPRIME(49, Plin, plainAmountText(grand[0], 13));
        for (int i = 1; i <= Total; ++i) IMPRIME(Pcol + 1, Plin, plainAmountText(grand[i], i == Total ? 14 : 13));
    }
    printer::ENDREPORT();
    return true;
}

}  // namespace lumo2

void RELCONTASRECEBER() {
    rt::Date balance = rt::today();
    rt::Long representative = 0;
    rt::Byte byRepresentative = 0;

    rt::ui::Window w("Caption", 320, 170);
    w.remember("lumo2.INI", "RelContasReceber");
    w.enterAsTab(false).keypadComma(false);
    auto dateField = w.entry("Data Saldo:", balance, "d06b");
    auto seller = w.entry("Vendedor:", representative, "n06");
    w.check("Resumo por Vendedor", byRepresentative);
    auto bar = w.progress(0, 1000);
    auto emit = w.button("&Emitir").isDefault();
    auto close = w.button("&Fechar");
    w.open();
    bar.hide();
    w.select(dateField);
    while (auto e = w.next()) {
        if (e.pressed(close) || e.closeRequest()) {
            w.close();
        } else if (e.pressed(emit)) {
            if (balance == 0) {
                rt::ui::message("Data do saldo inválida!", "Aviso", rt::ui::Icon::Exclamation);
                w.select(dateField);
                continue;
            }
            if (representative != 0 &&
                lumo2::reports::namesOf("SELECT nome, id_vendedor FROM dulvan.vendedor WHERE id_vendedor", 1,
                                        {representative})
                    .empty()) {
                rt::ui::message("Vendedor inválido!|Nenhum representante tem o código " + std::to_string(representative) +
                                    ". Informe 0 para todos.",
                                "Aviso", rt::ui::Icon::Exclamation);
                w.select(seller);
                continue;
            }
            if (!printer::CONFIGIMPRESSORA()) continue;
            bar.value(0).show();
            // The bar moves a few times a second, not once a row.
            auto shown = std::chrono::steady_clock::now();
            lumo2::AgeingRun run{balance, representative, byRepresentative != 0, companyName(),
                                 [&](long rows) {
                                     // Testing the count first spares a clock reading on most
                                     // rows.
                                     if (rows % 128 != 0) return;
                                     auto now = std::chrono::steady_clock::now();
                                     if (now - shown < std::chrono::milliseconds(100)) return;
                                     shown = now;
                                     // The number of rows is not known beforehand, so the bar
                                     // starts over every thousand: row 2304 shows as 304.
                                     bar.value(static_cast<int>(rows % 1000));
                                 }};
            lumo2::printAgeing(run);
            bar.hide();
        }
    }
}
