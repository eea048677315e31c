/*
 * Prints the contracts of one edition, either as a list with totals or as a summary in four
 * sections. printContracts opens the report, picks the layout and closes the report again; both
 * layouts read contractsQuery through the shared sql record. The list prints each row as it
 * arrives, while the summary first gathers its rows in an ordered map. Neither prints anything
 * without rows, which leaves the page count at zero and makes printContracts print the empty
 * report. The window procedure fills the edition and representative through lookUp, whose table
 * buffers also feed the names shown beside the fields.
 */
#include "contracts/relcontratos.h"

#include <map>
#include <vector>

#include "contracts/receivables.h"
#include "contracts/reportcolumns.h"
#include "data/company.h"
#include "data/sql.h"
#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "data/tables/lumo.h"
#include "platform/printer/printer.h"
#include "registers/common/picker.h"
#include "runtime/core/datetime.h"
#include "runtime/core/numbertext.h"
#include "runtime/core/text.h"
#include "runtime/ui/window.h"

namespace lumo2 {

namespace {

using printer::IMPRIME;
using printer::Pcol;
using printer::Plin;
using receivables::Money;
using rt::plainAmountText;
using reports::amountOf;
using reports::column;
using reports::longOf;
using rt::zeroPadded;

constexpr const char* ProgramId = "lumo2011";

// The number is padded to six digits, so edition 7 starts as "Lista: 000007 - ", followed by its
// description.
std::string editionTitle(rt::Long edition) {
    return "Lista: " + zeroPadded(edition, 6) + " - " +
           QUERYSQL("SELECT descricao FROM lumo.lista WHERE id_lista=" + std::to_string(edition));
}

void detailed(rt::Long edition, rt::Long representative, const std::string& company) {
    const std::string subtitle = editionTitle(edition);
    long count = 0;
    Money values, prepaids;
    if (QUERYSQL(contractsQuery(edition, representative, DetailedModel), &sql) == "1") {
        do {
            const auto& r = sql.rec;
            const rt::Decimal value = amountOf(r.c5), prepaid = amountOf(r.c6);
            // Called before each line, so that a line that no longer fits finds its headings
            // already printed on the new page.
            if (printer::CABECREPORT("CONTRATOS", subtitle, company, ProgramId)) {
                IMPRIME(1, Plin + 1,
                        "NÚMERO    DATA     CLIENTE                                                          VEND       "
                        "VALOR   ANTECIPADO");
                IMPRIME(1, Plin + 1,
                        "------ ---------- ----------------------------------------------------------------- ---- "
                        "------------ ------------");
            }
            // One text for the line: its items one blank apart.
            IMPRIME(1, Plin + 1,
                    zeroPadded(longOf(r.c1), 6) + " " +
                        column(reports::dateText(rt::isoToDate(rt::clip(r.c2.str())).value_or(0)), 10) + " " +
                        column(rt::clip(r.c3.str()), 65) + " " + zeroPadded(longOf(r.c4), 4) + " " +
                        plainAmountText(value, 12) + " " + plainAmountText(prepaid, 12));
            ++count;
            values = values + value;
            prepaids = prepaids + prepaid;
        } while (sql.next() == 0);
    }
    // Leaves without printing, so the page count stays at zero for printContracts to notice.
    if (count == 0) return;
    IMPRIME(19, Plin + 2, "TOTAL (" + std::to_string(count) + ")");
    // Column 90 is where the values start: 6 + 10 + 65 + 4 characters and four blanks take up the
    // first 89.
    IMPRIME(90, Plin, plainAmountText(values, 12));
    IMPRIME(Pcol + 1, Plin, plainAmountText(prepaids, 12));
}

// Commissions and prepaid amounts are filled only for representatives; in the other sections they
// stay zero.
struct Entry {
    long count = 0;
    Money total, commissions, prepaid;
};
// Starts at 1, so section s has its layout at Layouts[s - 1]. The order here is also the order of
// printing and must match that array.
enum Section { ByRepresentative = 1, ByKind, ByMunicipality, ByPaymentForm };

// The name width has to agree with the spacing inside the column heading, as the rule and the
// lines are built from the width alone.
struct SectionLayout {
    const char* title;
    const char* columns;
    int nameWidth;
};
const SectionLayout Layouts[] = {
    {"*** RESUMO POR REPRESENTANTE ***",
     "CODIGO  REPRESENTANTE                           QTDADE        TOTAL    COMISSÕES   ANTECIPADO", 40},
    {"*** RESUMO POR PUBLICIDADE ***",
     "CODIGO  PUBLICIDADE                                                 QTDADE        TOTAL", 60},
    {"*** RESUMO POR MUNICIPIO ***", "CODIGO  MUNICIPIO DO ANUNCIANTE       QTDADE        TOTAL", 30},
    {"*** RESUMO POR CONDIÇÃO DE PAGAMENTO ***", "CODIGO  CONDIÇÃO DE PAGAMENTO         QTDADE        TOTAL", 30},
};

// The names of one section's ids: representatives, municipalities and
// payment forms in one query each; the advertising kinds from their file.
reports::Names namesOf(Section s, const std::vector<rt::Long>& ids) {
    switch (s) {
    case ByRepresentative:
        return reports::namesOf("SELECT nome, id_vendedor FROM dulvan.vendedor WHERE id_vendedor", 1, ids);
    case ByMunicipality:
        return reports::namesOf("SELECT nome, id_municipio FROM dulvan.municipio WHERE id_municipio", 1, ids);
    case ByPaymentForm:
        return reports::namesOf("SELECT descr, id_formapag FROM dulvan.formapag WHERE id_formapag", 1, ids);
    case ByKind: break;
    }
    reports::Names names;
    // When the file does not open, the section still prints, with codes and blank names.
    if (lumopub.open() != 0) return names;
    for (rt::Long id : ids) {
        // One record buffer serves all the ids, so it is emptied before each key is set.
        lumopub.clear();
        lumopub.rec.id = id;
        // An id without a record gets no entry, and its name prints blank.
        if (lumopub.get(lumopub.decl().primaryKey()->name) == 0)
            names[id] = {std::string(rt::clip(lumopub.rec.descricao.str()))};
    }
    lumopub.close();
    return names;
}

void summary(rt::Long edition, rt::Long representative, const std::string& company) {
    // The key is section and id, so a single map holds all four sections, each contiguous and in
    // ascending id order.
    std::map<std::pair<int, rt::Long>, Entry> table;
    if (QUERYSQL(contractsQuery(edition, representative, SummaryModel), &sql) == "1") {
        do {
            // A row: contracts alike in the four sections' ids, their
            // count and sums.
            const auto& q = sql.rec;
            const long contracts = longOf(q.c1);
            const rt::Decimal value = amountOf(q.c6);
            // This reference stays valid while the loop below adds entries, because std::map does
            // not move its elements. A container that relocates them would break it.
            Entry& r = table[{ByRepresentative, longOf(q.c2)}];
            r.commissions = r.commissions + amountOf(q.c7);
            r.prepaid = r.prepaid + amountOf(q.c8);
            // Each row counts once in every section: one standing for 3 contracts worth 900 adds 3
            // and 900 to four entries.
            for (Entry* e : {&r, &table[{ByKind, longOf(q.c3)}], &table[{ByMunicipality, longOf(q.c4)}],
                             &table[{ByPaymentForm, longOf(q.c5)}]}) {
                e->count += contracts;
                e->total = e->total + value;
            }
        } while (sql.next() == 0);
    }
    const std::string subtitle = editionTitle(edition);
    for (int s = ByRepresentative; s <= ByPaymentForm; ++s) {
        // The smallest possible id makes each key the lower edge of its section, so the range runs
        // from the first entry of s up to the first of s + 1.
        auto from = table.lower_bound({s, INT32_MIN}), to = table.lower_bound({s + 1, INT32_MIN});
        if (from == to) continue;
        std::vector<rt::Long> ids;
        for (auto i = from; i != to; ++i) ids.push_back(i->first.second);
        const reports::Names names = namesOf(Section(s), ids);
        const SectionLayout& layout = Layouts[s - 1];
        const bool money = s == ByRepresentative;
        std::string rule(6, '-');
        // The widths are those of the code, name, count and total columns; representatives get two
        // more of 12, which makes 93 characters in that section.
        for (int width : {layout.nameWidth, 6, 12}) rule.append(" ").append(static_cast<std::size_t>(width), '-');
        if (money) rule.append(" ").append(12, '-').append(" ").append(12, '-');
        auto heading = [&] {
            IMPRIME(1, Plin + 2, layout.title);
            IMPRIME(1, Plin + 2, layout.columns);
            IMPRIME(1, Plin + 1, rule);
        };
        // A section that would start low on the page starts on the next.
        if (Plin > 55) Plin = printer::PageLength;
        // A section can begin in the middle of a page, where CABECREPORT reports no new page; this
        // flag makes it print its headings all the same.
        bool headed = false;
        Entry sum;
        for (auto i = from; i != to; ++i) {
            // CABECREPORT stands first so that it runs on every line. With the test of headed in
            // front, the first line of a section would skip the page check.
            if (printer::CABECREPORT("RESUMO DOS CONTRATOS", subtitle, company, ProgramId) || !headed) heading();
            headed = true;
            const Entry& e = i->second;
            auto name = names.find(i->first.second);
            IMPRIME(1, Plin + 1, zeroPadded(i->first.second, 6));
            IMPRIME(Pcol + 1, Plin, column(name == names.end() ? std::string() : name->second[0], layout.nameWidth));
            IMPRIME(Pcol + 1, Plin, rt::plainCountText(e.count, 6));
            IMPRIME(Pcol + 1, Plin, plainAmountText(e.total, 12));
            if (money) {
                IMPRIME(Pcol + 1, Plin, plainAmountText(e.commissions, 12));
                IMPRIME(Pcol + 1, Plin, plainAmountText(e.prepaid, 12));
            }
            sum.count += e.count;
            sum.total = sum.total + e.total;
            sum.commissions = sum.commissions + e.commissions;
            sum.prepaid = sum.prepaid + e.prepaid;
        }
        // Only the representatives get a total line.
        if (money && sum.count != 0) {
            IMPRIME(8, Plin + 1, "T O T A L");
            // Column 49 is the count column: 6 for the code, 40 for the name and two blanks come
            // before it.
            IMPRIME(49, Plin, rt::plainCountText(sum.count, 6));
            IMPRIME(Pcol + 1, Plin, plainAmountText(sum.total, 12));
            IMPRIME(Pcol + 1, Plin, plainAmountText(sum.commissions, 12));
            IMPRIME(Pcol + 1, Plin, plainAmountText(sum.prepaid, 12));
        }
    }
}

}  // namespace

// Both texts go in without parentheses, so each must be a single operand, such as a coalesce call.
// A value of 100.50 at 5 percent gives 5.025, which becomes 5.03.
std::string commissionSql(const std::string& value, const std::string& rate) {
    // numeric arithmetic is exact and round() goes half away from zero.
    return "round(" + value + "*" + rate + "/100,2)";
}

// The joined client supplies only the name and municipality, and a contract without one is kept.
// Commission is rounded per contract before summing: two of 5.025 make 10.06, where rounding the
// sum would give 10.05. The callers read the columns by position and the grouping names them by
// number, so a column added in front shifts both.
std::string contractsQuery(rt::Long edition, rt::Long representative, int model) {
    const std::string from = " FROM lumo.contrato k LEFT JOIN tov.corrent c ON c.id_corrent=k.id_cliente "
                             "WHERE k.id_lista=" + std::to_string(edition) +
                             (representative != 0 ? " AND k.id_vendedor=" + std::to_string(representative) : std::string());
    // The id after the number gives contracts with the same number a fixed order. Any model other
    // than this one gets the summary.
    if (model == DetailedModel)
        return "SELECT k.numero, k.data, c.razao, coalesce(k.id_vendedor,0), coalesce(k.valor_contrato,0), "
               "coalesce(k.valor_rec_antecipado,0)" + from + " ORDER BY k.numero, k.id";
    // Contracts alike in every section's id come as one row.
    return "SELECT count(*), coalesce(k.id_vendedor,0), coalesce(k.id_publicidade,0), coalesce(c.id_municipio,0), "
           "coalesce(k.condicao_pagto,0), sum(coalesce(k.valor_contrato,0)), sum(" +
           commissionSql("coalesce(k.valor_contrato,0)", "coalesce(k.taxa_comissao,0)") +
           "), sum(coalesce(k.valor_rec_antecipado,0))" + from + " GROUP BY 2, 3, 4, 5";
}

bool printContracts(rt::Long edition, rt::Long representative, int model, const std::string& company) {
    printer::STARTREPORT("Contratos");
    if (printer::reportPath().empty()) return false;
    if (model == DetailedModel)
        detailed(edition, representative, company);
    else
        summary(edition, representative, company);
    // Pages are begun only once a row has been read, so a count of zero means the query gave none.
    if (printer::Ppag == 0) {
        // Not one contract: the heading and what was asked for.
        printer::CABECREPORT(model == DetailedModel ? "CONTRATOS" : "RESUMO DOS CONTRATOS", editionTitle(edition),
                             company, ProgramId);
        std::string who = "Todos";
        if (representative != 0) {
            const reports::Names n = namesOf(ByRepresentative, {representative});
            // A code that no representative has is printed without a name.
            who = zeroPadded(representative, 6) + (n.count(representative) ? " - " + n.at(representative)[0] : "");
        }
        printer::noRows(editionTitle(edition) + "   Representante: " + who);
    }
    printer::ENDREPORT();
    return true;
}

}  // namespace lumo2

namespace {

// The id's row read into the table's buffer (blank when none); a non-zero
// id that no row has opens the picker, whose choice then stands. False when
// the picker was cancelled.
template <class M>
bool lookUp(rt::db::Table& t, M& field, rt::Long& id, const char* pickerName) {
    // Opens the table for this one read and closes it only if the open succeeded.
    auto found = [&t, &field](rt::Long wanted) {
        bool open = t.open() == 0;
        field = wanted;
        bool got = open && t.get(t.decl().primaryKey()->name) == 0;
        if (open) t.close();
        // A failed read empties the buffer, so the window does not go on showing the name of an
        // earlier record.
        if (!got) t.clear();
        return got;
    };
    // Clears the buffer first, so that an id of 0 leaves the name beside the field blank.
    t.clear();
    return registers::idOrPicked(id, found, pickerName, [&field] { return static_cast<rt::Long>(field); });
}

}  // namespace

void RELCONTRATOS() {
    rt::Long edition = 0, representative = 0;
    rt::Byte model = lumo2::SummaryModel;

    rt::ui::Window w("Relatório de Contratos", 520, 170);
    w.remember("lumo2.INI", "RelContratos");
    w.enterAsTab(false).keypadComma(false);
    auto editionField = w.entry("Lista:", edition, "n06");
    // Bound to the table's own record, so a lookUp followed by display() is enough to show the new
    // description.
    w.entry("", lumolist.rec.descricao, "s80").readOnly(true).beside();
    auto representativeField = w.entry("Representante:", representative, "n06");
    w.entry("", vendedor.rec.nome, "s40").readOnly(true).beside();
    w.dropList("Modelo:", model, " Relatório Resumido|#1| Relatório Detallhado|#2");
    auto close = w.button("&Fechar");
    auto emit = w.button("&Emitir").isDefault();
    // The table buffers outlive this window, so they are emptied before the first display to keep
    // old names out.
    lumolist.clear();
    vendedor.clear();
    w.open();
    w.select(editionField);
    while (auto e = w.next()) {
        if (e.accepted(editionField)) {
            // After a cancelled picker the cursor returns to the field, because no edition was
            // settled.
            if (!lookUp(lumolist, lumolist.rec.id, edition, "BROWSELUMOLIST")) w.select(editionField);
            w.display();
        } else if (e.accepted(representativeField)) {
            if (!lookUp(vendedor, vendedor.rec.id, representative, "BROWSEVENDEDOR")) w.select(representativeField);
            w.display();
        } else if (e.pressed(close) || e.closeRequest()) {
            w.close();
        } else if (e.pressed(emit)) {
            // Without a confirmed printer setup nothing is started, and the window stays open with
            // its input.
            if (!printer::CONFIGIMPRESSORA()) continue;
            lumo2::printContracts(edition, representative, model, companyName());
        }
    }
}
