// The chart report. One query selects the accounts, sorts them by the report's
// key (mask, level, name; analytic accounts by name under their synthetic
// one when asked) and joins each one's first referential account of the kind.
#include "registers/accounting/ctbconta_relatorio.h"

#include <memory>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/passthrough.h"
#include "platform/printer/printer.h"
#include "registers/accounting/mascara.h"
#include "runtime/core/datetime.h"
#include "runtime/core/numbertext.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"
#include "runtime/ui/window.h"

namespace accounting {
namespace {

std::string six(rt::Long n) { return rt::format(std::to_string(n), "n06"); }
std::string three(rt::Long n) { return rt::format(std::to_string(n), "n03"); }
// dd/mm/yyyy as dd/mm/yy.
std::string shortDate(const std::string& d) { return d.size() == 10 ? d.substr(0, 6) + d.substr(8) : d; }

// Two blanks for each point of the mask, so "1.1.01" puts 4 in front of the name. The text report
// indents by this and not by the account's level.
std::string indented(const ChartLine& l) {
    std::size_t points = 0;
    for (char c : l.mask) points += c == '.';
    return std::string(2 * points, ' ') + l.name;
}

// Characters of the mask up to its template's last point (0: none).
std::size_t lastPoint(std::string_view maskTemplate) {
    // The result includes the point itself: "#.#.##.###" has its last one at index 6, which gives
    // 7, the length of "1.1.01.".
    std::size_t p = rt::clip(maskTemplate).rfind('.');
    return p == std::string_view::npos ? 0 : p + 1;
}

}  // namespace

// Only ";" and the double quote cause quoting: a;"b" comes out as "a;""b""", while any other text
// is returned unchanged, blanks included.
std::string csvItem(std::string_view text) {
    if (text.find_first_of(";\"") == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string chartQuery(const ChartReportOptions& o, std::string_view maskTemplate) {
    const std::string company = std::to_string(glo::id_empctb);
    // 1 and 0 each add a condition on the inactivation date; any other value, such as the window's
    // 9, adds none and so takes all accounts.
    const std::string status = o.status == 1   ? " AND c.data_inativa IS NULL"
                               : o.status == 0 ? " AND c.data_inativa IS NOT NULL"
                                               : "";
    const std::string maskKey =
        o.alphabetical ? "CASE WHEN c.ana_sin='A' THEN left(rtrim(c.mascara), " +
                             std::to_string(lastPoint(maskTemplate)) + ") ELSE rtrim(c.mascara) END"
                       : "rtrim(c.mascara)";
    // The select list is read by position in forEachChartLine, so both must change together. The
    // lateral join takes the linked plan account of the wanted kind with the lowest id; its LIMIT
    // 1 keeps an account with several links to one row, and the left join keeps accounts with no
    // link. The sort key is the mask padded to 17, then level and name, cut at 50 characters and
    // compared bytewise; the id settles ties, so the order is repeatable.
    return "SELECT r.descricao, c.mascara, c.codigo, c.nome, c.ana_sin, to_char(c.data, 'DD/MM/YYYY'), c.grupo_dre,"
        " c.nivel, r.codigo, to_char(r.dt1, 'DD/MM/YYYY'), to_char(r.dt2, 'DD/MM/YYYY')"
        " FROM calbet.ctbconta c LEFT JOIN LATERAL (SELECT p.codigo, p.dt1, p.dt2, p.descricao"
        " FROM calbet.ctbcontaxpcr x JOIN dulvan.planorefsped p ON p.id_planorefsped=x.id_planorefsped"
        " AND p.plano_contas_ref=" + std::to_string(o.kind) +
        " WHERE x.id_ctbconta=c.id_ctbconta ORDER BY x.id_planorefsped LIMIT 1) r ON true"
        " WHERE c.id_empresa=" + company + status + " AND c.mascara>=" + TXTSQL(o.from, 1) +
        " AND c.mascara<=" + TXTSQL(o.to, 1) +
        " ORDER BY left(rpad(" + maskKey + ", 17) || coalesce(c.nivel, 0)::text || rtrim(coalesce(c.nome, '')), 50)"
        " COLLATE \"C\", c.id_ctbconta";
}

bool forEachChartLine(const ChartReportOptions& o, std::string_view maskTemplate,
                      const std::function<void(const ChartLine&)>& each) {
    const std::string statement = chartQuery(o, maskTemplate);
    auto q = std::make_unique<rt::db::TableOf<SqlRecord>>();
    q->open();
    // Without a first row the callback is never called. Codes 0 and 33 mean that nothing matched,
    // which counts as success; any other code is a failure.
    if (QUERYSQL(statement, q.get()) != "1") {
        q->close();
        return rt::db::errorcode() == 0 || rt::db::errorcode() == 33;
    }
    // One line is refilled for every row, so a callback that wants to keep something must copy it.
    ChartLine l;
    // QUERYSQL has already brought the first row, so the row is handled before next is called.
    do {
        const auto& c = q->rec;
        l.refName = std::string(c.c1.clipped());
        l.mask = std::string(c.c2.clipped());
        // The columns arrive as text; a blank code or level becomes 0 here.
        l.code = static_cast<rt::Long>(std::atol(std::string(c.c3.clipped()).c_str()));
        l.name = std::string(c.c4.clipped());
        l.kind = std::string(c.c5.clipped());
        l.date = std::string(c.c6.clipped());
        l.dre = std::string(c.c7.clipped());
        l.level = std::atoi(std::string(c.c8.clipped()).c_str());
        l.refCode = std::string(c.c9.clipped());
        l.refFrom = std::string(c.c10.clipped());
        l.refTo = std::string(c.c11.clipped());
        each(l);
    } while (q->next() == 0);
    // The code is taken before the close, so that closing cannot replace the one that ended the
    // loop. Rows handed out before a read error are not taken back.
    const int code = rt::db::errorcode();
    q->close();
    if (code != 0 && code != 33) {
        rt::ui::message(rt::db::fileerror(), "Erro (" + std::to_string(code) + ")");
        return false;
    }
    return true;
}

// "Status: Ativo   Máscaras: 1 a 9", for a report that found no account.
std::string chartFilters(const ChartReportOptions& o) {
    const char* status = o.status == 1 ? "Ativo" : o.status == 0 ? "Inativo" : "Todos";
    return std::string("Status: ") + status + "   Máscaras: " + std::string(rt::clip(o.from)) + " a " +
           std::string(rt::clip(o.to));
}

// The page state is shared through the printer namespace: Plin is the current line, Pcol the
// current column, Ppag the page and Plarg the width. Headings are printed only when a line needs
// them, so begun also tells at the end whether any account came.
void printChartText(const ChartReportOptions& o, const SisempRecord& company) {
    using namespace printer;
    const bool withRef = o.kind != 0;
    // The right-aligned headings and the rule of "=" are computed from the width, so it must be
    // positive before the first header.
    if (Plarg <= 0) Plarg = 132;
    STARTREPORT("Plano de Contas");
    bool begun = false;
    char group = 0;
    // The first call starts no new page and sets the number one below firstPage, because the
    // increment that follows is common to all pages: with firstPage 2 the first sheet is numbered
    // 2 and the next 3.
    auto header = [&] {
        if (begun) EJECTPAGE();
        else Ppag = static_cast<rt::Short>(o.firstPage - 1);
        begun = true;
        ++Ppag;
        const std::string year = "Exercício " + std::to_string(company.ctb_exercicio);
        IMPRIME(1, 1, std::string(MARMOD.INICIO.clipped()) + std::string(MARMOD.COMPRIMIDO.clipped()) +
                          "Plano de Contas");
        // Right-aligned by characters, not bytes, because of the accent: "Exercício 2024" has 14,
        // so at width 132 it starts in column 119 and ends in 132.
        IMPRIME(static_cast<rt::Short>(Plarg - rt::charCount(year) + 1), 1, year);
        IMPRIME(1, 2, "Razão Social: " + std::string(company.nome.clipped()));
        // The text is 24 characters long with three-digit numbers, so starting 23 before the width
        // makes it end in the last column.
        IMPRIME(static_cast<rt::Short>(Plarg - 23), 2, " Livro: " + three(o.book) + " - Folha: " + three(Ppag));
        IMPRIME(1, 3, "C N P J     : " + std::string(company.inscricao.str()) + " - Inscr. Estadual: " +
                          std::string(company.insce.clipped()) + " - Nire: " + std::string(company.nrjunta.clipped()));
        const std::string system = std::string(Psistema.str()) + " - CTB02009";
        IMPRIME(static_cast<rt::Short>(Plarg - rt::charCount(system) + 1), 3, system);
        IMPRIME(1, 4, std::string(static_cast<std::size_t>(Plarg), '='));
        // The layout with referential accounts needs the full width and starts in column 1; the
        // shorter one starts in column 17. The line callback below must keep the same columns and
        // widths.
        if (withRef) {
            IMPRIME(1, 5,
                    "      MASCARA       CONTA  DESCRICAO DA CONTA                                     A/S  DATA     "
                    "COD REFERENCIADO   INICIAL  FINAL ");
            IMPRIME(1, 6,
                    "------------------- ------ ------------------------------------------------------ --- -------- "
                    "------------------- -------- --------");
        } else {
            IMPRIME(17, 5,
                    "MASCARA             CONTA    DESCRICAO DA CONTA                                       A/S    "
                    "DATA    GRUPO DRE");
            IMPRIME(17, 6,
                    "------------------- ------ ---------------------------------------------------------- --- "
                    "---------- ---------------");
        }
    };
    forEachChartLine(o, company.ctb_mascara.clipped(), [&](const ChartLine& l) {
        const char first = l.mask.empty() ? ' ' : l.mask[0];
        if (begun && first != group && Plin > 6) Plin = 66;
        group = first;
        if (!begun || Plin > 60) header();
        // A blank line sets each synthetic account off from what precedes it.
        if (l.kind == "S") IMPRIME(1, Plin + 1, "");
        const std::string kind = l.kind == "S" ? "S" : "A";
        if (withRef) {
            // Only the first item moves to a new line; the others stay on Plin and start one
            // column after the previous item. Their order and padding therefore make the columns.
            IMPRIME(1, Plin + 1, rt::padded(l.mask, 19));
            IMPRIME(Pcol + 1, Plin, six(l.code));
            IMPRIME(Pcol + 1, Plin, rt::padded(indented(l), 56));
            IMPRIME(Pcol + 1, Plin, kind);
            IMPRIME(Pcol + 1, Plin, rt::padded(shortDate(l.date), 8));
            IMPRIME(Pcol + 1, Plin, rt::padded(l.refCode, 19));
            IMPRIME(Pcol + 1, Plin, rt::padded(shortDate(l.refFrom), 8));
            IMPRIME(Pcol + 1, Plin, shortDate(l.refTo));
        } else {
            IMPRIME(17, Plin + 1, rt::padded(l.mask, 19));
            IMPRIME(Pcol + 1, Plin, six(l.code));
            IMPRIME(Pcol + 1, Plin, rt::padded(indented(l), 60));
            IMPRIME(Pcol + 1, Plin, kind);
            IMPRIME(Pcol + 1, Plin, rt::padded(l.date, 10));
            IMPRIME(Pcol + 1, Plin, std::string(rt::charPrefix(l.dre, 15)));
        }
    });
    // With no account printed, the header is still needed to give the page its headings and number
    // before the note with the filters.
    if (!begun) {
        header();
        noRows(chartFilters(o));
    }
    ENDREPORT();
}

// The file is written through the same print routines as the text report, with the destination and
// name set before STARTREPORT. There are no pages or headers, and with no accounts only the
// heading line is written.
void writeChartCsv(const ChartReportOptions& o, const SisempRecord& company) {
    using namespace printer;
    Pdest = ToDataFile;
    PNome = "..\\rel\\planocontas.csv";
    STARTREPORT("Plano de Contas");
    IMPRIME(1, Plin + 1, "mascara;codigo;descricao;a/s;data;grupo DRE;mascara_ref;data1;data2;descricao_ref");
    forEachChartLine(o, company.ctb_mascara.clipped(), [&](const ChartLine& l) {
        std::string line;
        // The ten items follow the order of the heading line. Each is padded first and quoted
        // afterwards, so the quotes enclose the padding, and each is followed by ";", the last one
        // too.
        for (const std::string& item :
             {rt::padded(l.mask, 19), six(l.code), rt::padded(l.name, 40), std::string(l.kind == "S" ? "S" : "A"),
              rt::padded(l.date, 10), rt::padded(l.dre, 20), rt::padded(l.refCode, 19), rt::padded(l.refFrom, 10),
              rt::padded(l.refTo, 10), rt::padded(l.refName, 80)})
            line += csvItem(item) + ";";
        IMPRIME(1, Plin + 1, line);
    });
    ENDREPORT();
}

void buildChartGraphic(rt::report::Report& r, const ChartReportOptions& o, const SisempRecord& company) {
    using rt::report::Font;
    const Font title{"Arial", 14, true}, bold{"Arial", 9, true}, plain{"Courier New", 8};
    // The date and time are fixed once, so every page shows the same moment; only the page number
    // is added when the footer is drawn.
    const std::string stamp = "Emitido em " + rt::format(std::to_string(rt::today()), "d06") + " às " +
                              rt::format(std::to_string(rt::clock()), "t01") + " - Página: ";
    const std::string name(company.nome.clipped());
    // The header and footer run until the report ends: they keep copies.
    r.setPageHeader(
        [=](rt::report::Report& rep) {
            rep.text(400, 400, "Plano de Contas", title);
            rep.text(400, 650, name, bold);
            int x = 400;
            // The widths add up to the positions used by the rows below: 400, 1900, 2600, 6200,
            // 6600 and 7500. A changed width needs the same change there; the last one is 0
            // because nothing follows it.
            for (auto [heading, width] : {std::pair{"Mascara", 1500}, {"Código", 700}, {"Conta", 3600},
                                          {"A/S", 400}, {"Data", 900}, {"Grupo DRE", 0}}) {
                rep.text(x, 900, heading, bold);
                x += width;
            }
            rep.line(400, 1080, 7868, 1080);
        },
        800);
    r.setPageFooter(
        [=](rt::report::Report& rep) {
            rep.text(400, 11293 - 200, stamp + three(rep.currentPage().number), plain);
        },
        300);
    char group = 0;
    bool first = true;
    forEachChartLine(o, company.ctb_mascara.clipped(), [&](const ChartLine& l) {
        const char g = l.mask.empty() ? ' ' : l.mask[0];
        // The page ends before the first account of a new group. The first account is exempt, as
        // there is no earlier group to close.
        if (!first && g != group) r.endPage();
        first = false;
        group = g;
        r.band(170, [&](rt::report::Band& b) {
            b.text(400, 0, l.mask, plain);
            b.text(1900, 0, six(l.code), plain);
            // Three blanks a level, so level 2 gives 6. A negative level counts as 0, since
            // converted to an unsigned size it would ask for a huge string.
            b.text(2600, 0, std::string(static_cast<std::size_t>(3 * std::max(l.level, 0)), ' ') + l.name, plain);
            b.text(6200, 0, l.kind == "S" ? "S" : "A", plain);
            b.text(6600, 0, l.date, plain);
            b.text(7500, 0, l.dre, plain);
        });
    });
    if (first) rt::report::noRows(r, chartFilters(o), 400);
}

}  // namespace accounting

namespace {

// An empty order gives the company's lowest mask and " DESC" the highest, so the window opens with
// a range that spans the whole chart.
std::string edgeMask(const std::string& order) {
    return QUERYSQL("SELECT mascara FROM calbet.ctbconta WHERE id_empresa=" + std::to_string(glo::id_empctb) +
                    " ORDER BY mascara" + order + " LIMIT 1;");
}

}  // namespace

void RelPlanoContas() {
    // A copy of the record, because the table is closed before the window opens while the reports
    // still need the name, exercise and mask template.
    SisempRecord company;
    {
        auto t = std::make_unique<rt::db::TableOf<SisempRecord>>();
        t->open();
        t->rec.id_empresa = glo::id_empctb;
        if (t->get("KEYID") != 0) {
            rt::ui::message("Erro (" + std::to_string(rt::db::errorcode()) + ") ao ler cadastro da empresa.", "Erro",
                            rt::ui::Icon::Stop, rt::ui::Ok);
            t->close();
            return;
        }
        company = t->rec;
        t->close();
    }
    const std::string maskTemplate(company.ctb_mascara.clipped());
    accounting::ChartReportOptions o;
    rt::Long output = 1, kind = 0, status = 1, book = 1, page = 2;
    rt::Byte alphabetical = 0;
    std::string from = edgeMask(""), to = edgeMask(" DESC");
    // Each choice is its text followed by "#" and the value that goes into kind, which the query
    // compares with plano_contas_ref.
    std::string kinds = "0 - Não listar|#0|1 - PJ em Geral (L100A + L300A da ECF)|#1|"
                        "2 - PJ em Geral - Lucro Presumido (P100 + P150 da ECF)|#2|"
                        "3 - Financeiras (L100B + L300B da ECF)|#3|4 - Seguradoras (L100C + L300C da ECF)|#4|"
                        "5 - Imunes e Isentas em Geral (U100A + U150A da ECF)|#5|"
                        "6 - Financeiras - Imunes e Isentas (U100B + U150B da ECF)|#6|"
                        "7 - Seguradoras - Imunes e Isentas (U100C + U150C da ECF)|#7|"
                        "8 - Entidades Fechadas de Previdência Complementar (U100D + U150D da ECF)|#8|"
                        "9 - Partidos Políticos (U100E + U150E da ECF)|#9|10 - FCONT / ECD Ano Base 2013|#10";

    rt::ui::Window w("Relatório de Plano de Contas", 520, 330);
    auto outputField = w.dropList("Relatório:", output, "Texto|#1|Gráfico|#2|CSV|#3");
    auto fromField = w.entry("Mascara inicial:", from, "s17");
    auto toField = w.entry("Mascara final:", to, "s17");
    auto kindField = w.dropList("Plano Referêncial:", kind, kinds);
    w.dropList("Status:", status, "Todos|#9|Ativo|#1|Inativo|#0");
    w.entry("Livro:", book, "n03");
    w.entry("Folha:", page, "n03");
    w.check("Contas Analiticas em Ordem Alfabetica", alphabetical);
    auto emit = w.button("&Emitir").isDefault();
    auto close = w.button("&Fechar");
    w.open();
    w.select(outputField);
    while (auto e = w.next()) {
        // The graphic report has no referential columns, so the plan can't be chosen for it. This
        // is set again at each event to follow the report type.
        kindField.enable(output != 2);
        if (e.accepted(fromField) || e.accepted(toField)) {
            std::string& m = e.accepted(fromField) ? from : to;
            // The query compares masks as text, so what was typed must get the stored layout: with
            // "#.#.##.###", "1101" becomes "1.1.01".
            m = AplicaMascara(maskTemplate, m);
            w.display();
        } else if (e.pressed(close) || e.closeRequest()) {
            w.close();
        } else if (e.pressed(emit)) {
            o.from = from;
            o.to = to;
            // A plan chosen before switching to the graphic report stays in the disabled field, so
            // it is dropped here.
            o.kind = output == 2 ? 0 : kind;
            o.status = static_cast<int>(status);
            o.book = static_cast<int>(book);
            o.firstPage = static_cast<int>(page);
            o.alphabetical = alphabetical != 0;
            if (output == 3) {
                rt::ui::setCursor(rt::ui::Cursor::Wait);
                accounting::writeChartCsv(o, company);
                rt::ui::setCursor(rt::ui::Cursor::Normal);
            } else if (output == 2) {
                rt::report::Report r("Plano de Contas");
                // Cancelling the printer dialog returns to the window with all choices kept.
                if (!rt::report::printerDialog(r)) continue;
                rt::ui::setCursor(rt::ui::Cursor::Wait);
                accounting::buildChartGraphic(r, o, company);
                rt::ui::setCursor(rt::ui::Cursor::Normal);
                rt::report::previewAndPrint(r);
            } else if (printer::CONFIGIMPRESSORA()) {
                rt::ui::setCursor(rt::ui::Cursor::Wait);
                accounting::printChartText(o, company);
                rt::ui::setCursor(rt::ui::Cursor::Normal);
            }
        }
    }
}
