// The chart's printed list: one line per account in number order, and an
// analytic account's further sectors on lines of their own.
#include <string>

#include "data/company.h"
#include "data/tables/local.h"
#include "platform/printer/printer.h"
#include "registers/accounting/contas_import.h"
#include "registers/accounting/natxset.h"
#include "runtime/core/numbertext.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"

namespace chart {
namespace {

// The headings fix the columns used below: the level stands at 84 and the sector at 98, so a
// change of width here has to be matched in the print positions.
constexpr const char* Heading1 =
    "  ID       MASCARA       DESCRIÇÃO DA CONTA                                        G T  CUSTO     SETOR "
    "RATEIO                 TAXA";
constexpr const char* Heading2 =
    "------  --------------- ---------------------------------------------------------- - - --------- "
    "---------------------------- ------";

// The words are nine characters wide, like the CUSTO column; another value prints nothing there.
std::string costWord(const ContasRecord& r) {
    switch (r.atribuir_custo) {
    case 1: return "Aquisição";
    case 2: return "Consumo  ";
    case 99: return "Não Lança";
    default: return {};
    }
}

// Leaves the print line on the last sector printed. The first sector shares the account's own line
// and each further one moves down a line, so three sectors take that line and two more.
void printRates(rt::Long id) {
    rt::db::TableOf<NatxsetRecord> rates;
    if (rates.open() != 0) return;
    rates.rec.id_natureza = id;
    // The walk starts at the account's first rate in key order and ends at the first row of
    // another account, so no filter is needed.
    rates.setFrom("KEYID_NATUREZA");
    bool first = true;
    while (rates.next() == 0 && rates.rec.id_natureza == id) {
        if (!first) printer::IMPRIME(1, printer::Plin + 1, "");
        first = false;
        printer::IMPRIME(98, printer::Plin, rt::format(std::to_string(rates.rec.id_setor), "n03"));
        printer::IMPRIME(printer::Pcol + 1, printer::Plin, rt::padded(sectorName(rates.rec.id_setor), 24));
        printer::IMPRIME(printer::Pcol + 1, printer::Plin, rt::format(rates.rec.taxa_rateio.str(), "n6.2"));
    }
    rates.close();
}

}  // namespace

// Both early returns come before STARTREPORT, so a report that is started also reaches ENDREPORT.
// The filter is set before the walk begins; a value other than 1 or 2 leaves the chart unfiltered.
void printChart(int which) {
    if (!ratesUsable()) return;
    const std::string company = companyName();
    rt::db::TableOf<ContasRecord> all;
    if (all.open() != 0) return;
    if (which == 1) all.setFilter("ATIVO<>0");
    else if (which == 2) all.setFilter("ATIVO=0");
    printer::STARTREPORT("Plano de Contas");
    all.set("KEYNUMERO");
    while (all.next() == 0) {
        const ContasRecord& r = all.rec;
        // Asked before each account, so that the column headings follow whenever a page header has
        // been printed.
        if (printer::CABECREPORT("Plano de Contas", "", company, "vrk05004")) {
            printer::IMPRIME(1, printer::Plin + 1, Heading1);
            printer::IMPRIME(1, printer::Plin + 1, Heading2);
        }
        bool analytic = r.ana_sin.clipped() == "A";
        if (r.ana_sin.clipped() == "S") printer::IMPRIME(1, printer::Plin + 1, "");
        // A zero code prints as six blanks, not as nothing, because the number and description are
        // placed relative to where the previous text ended.
        printer::IMPRIME(1, printer::Plin + 1, r.id ? rt::format(std::to_string(r.id), "n06") : std::string(6, ' '));
        printer::IMPRIME(printer::Pcol + 2, printer::Plin, rt::padded(r.numero.str(), 15));
        std::string indent(3 * (r.grau > 1 ? r.grau - 1 : 0), ' ');
        printer::IMPRIME(printer::Pcol + 1, printer::Plin, indent + std::string(r.descr.clipped()));
        printer::IMPRIME(84, printer::Plin, std::to_string(r.grau));
        printer::IMPRIME(printer::Pcol + 1, printer::Plin, r.ana_sin.str());
        if (analytic && r.conta_custo) printer::IMPRIME(printer::Pcol + 1, printer::Plin, costWord(r));
        // Comes last for the account, since it may move the print line down; the next account
        // continues from there.
        if (analytic) printRates(r.id);
    }
    all.close();
    // No page yet means the loop met no account. The header is then printed here, so the report
    // still has a page that names the selection.
    if (printer::Ppag == 0) {
        printer::CABECREPORT("Plano de Contas", "", company, "vrk05004");
        printer::noRows(which == 1 ? "Contas: Ativas" : which == 2 ? "Contas: Inativas" : "Contas: Todas");
    }
    printer::ENDREPORT();
}

}  // namespace chart
