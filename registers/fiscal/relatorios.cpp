// The tax rule and operation type reports. Both share their window and the
// way they print: rows streamed in kind order, a page heading with the column
// titles, and "Entradas" / "Saídas" before each kind's rows.
#include "registers/fiscal/relatorios.h"

#include <string>

#include "data/company.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/local.h"
#include "platform/access/access.h"
#include "platform/printer/printer.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/ui/window.h"

namespace fiscal_report {

namespace {

constexpr const char* RightsKey = "Relatorio de Cheques";

struct Layout {
    const char* file;
    const char* title;
    const char* programId;
    const char* heading;
    const char* rule;
};

template <std::size_t N>
std::string_view text(const rt::CString<N>& c) {
    return c.clipped();
}

// Appends `text` cut or blank-padded to `width` characters, then a blank.
void column(std::string& line, std::string_view text, std::size_t width) {
    const std::string_view kept = rt::charPrefix(text, width);
    line.append(kept).append(width - rt::charCount(kept), ' ') += ' ';
}

std::string conditions(const Choice& c, const char* activeColumn, const char* kindColumn) {
    std::string w = " id_empresa=" + std::to_string(glo::id_empmatriz);
    if (c.situation == 0 || c.situation == 1) w += std::string(" and ") + activeColumn + "=" + std::to_string(c.situation);
    if (c.kind == "E" || c.kind == "S") w += std::string(" and ") + kindColumn + "=" + TXTSQL(c.kind);
    return w;
}

// Prints the rows of `query`; `kindOf` reads the current row's kind and
// `detail` makes its line (its items one blank apart, as the report lays
// each one a column after the one before) in the line it is given.
void print(const Layout& l, const std::string& query, const std::string& filters, std::string_view (*kindOf)(),
           void (*detail)(std::string&)) {
    using printer::IMPRIME;
    printer::PNome = l.file;
    printer::STARTREPORT(l.title);
    if (printer::reportPath().empty()) return;   // the file could not be made (shown)
    // The company's name is read from the local settings once the first rows
    // are in: the server makes the next ones meanwhile.
    const bool rows = QUERYSQL(query, &sql) == "1";
    const std::string company = companyName();
    std::string group, line;
    bool first = true;
    if (rows) {
        do {
            if (printer::CABECREPORT(l.title, " ", company, l.programId)) {
                IMPRIME(1, printer::Plin + 1, l.heading);
                IMPRIME(1, printer::Plin + 1, l.rule);
            }
            const std::string_view kind = kindOf();
            if (first || kind != group) {
                IMPRIME(5, printer::Plin + 2, kind == "E" ? "Entradas" : "Saídas");
                IMPRIME(1, printer::Plin + 1, "");
                group = kind;
                first = false;
            }
            line.clear();
            detail(line);
            IMPRIME(1, printer::Plin + 1, line);
        } while (sql.next() == 0);
    }
    if (first) {
        printer::CABECREPORT(l.title, " ", company, l.programId);
        printer::noRows(filters);
    }
    printer::ENDREPORT();
}

// "Situação: Ativo   Tipo: Entrada", as chosen in the window.
std::string filtersOf(const Choice& c) {
    const char* situation = c.situation == 1 ? "Ativo" : c.situation == 0 ? "Inativo" : "Todos";
    const char* kind = c.kind == "E" ? "Entrada" : c.kind == "S" ? "Saída" : "Todos";
    return std::string("Situação: ") + situation + "   Tipo: " + kind;
}

const char* regime(std::string_view r) {
    if (r == "1") return "C";
    if (r == "2") return "NC";
    return "-";
}

// The report window: rights, situation and kind, the printer set-up, then
// the report; it stays for another run.
void window(std::string_view caption, std::string_view section, void (*report)(const Choice&)) {
    const useraccess::Operator op(AppNumQueue.appnum());
    if (!(useraccess::ds_Allowed(op, RightsKey) & 1)) {
        useraccess::ds_AccessMessage("AccessRestricted");
        GlobalResponse = 2;
        return;
    }
    Choice c;
    rt::ui::Window w(caption, 340, 160);
    w.remember("vrktov.ini", section);
    w.alert({rt::ui::CtrlF8});
    auto situation = w.options("Situação:", c.situation, " Todos|#2| Ativo|#1| Inativo|#0");
    w.options("Tipo:", c.kind, "Entrada|#E|Saída|#S|Todos|#T");
    auto emit = w.button("&Emitir").isDefault();
    auto cancel = w.button("&Cancelar");
    w.open();
    w.select(situation);
    while (auto e = w.next()) {
        if (e.keyed(rt::ui::CtrlF8)) {
            useraccess::ds_SetAccess(op, RightsKey, "Access" + std::string(31, '|'));
        } else if (e.pressed(cancel) || e.closeRequest()) {
            w.close();
        } else if (e.pressed(emit)) {
            if (printer::CONFIGIMPRESSORA()) report(c);
        }
    }
    GlobalResponse = 2;
}

}  // namespace

std::string rulesQuery(const Choice& c) {
    return "select codigo, descricao, uf_emitente, coalesce(aliq_ipi,0), calc_pis, coalesce(aliq_pis,0), calc_cofins, "
           "coalesce(aliq_cofins,0), agrupamento, ativa, tp_operacao from dulvan.st where " +
           conditions(c, "ativa", "tp_operacao") + " order by tp_operacao,codigo";
}

std::string typesQuery(const Choice& c) {
    return "select id_tes, natureza, descr, coalesce(cfop_dentro,0), coalesce(cfop_fora,0), ativo, tipo "
           "from calbet.tes where " +
           conditions(c, "ativo", "tipo") + " order by tipo,id_tes";
}

void printRules(const Choice& c) {
    static const Layout layout{
        "..\\Rel\\ST.Rel", "Relatorio de Situação Tributária", "vrk02003",
        "Codigo  Descricao                               UF Aliq IPI    Pis     Cofins   Agrupamento Situação",
        "------ ---------------------------------------- -- -------- -- ------ -- ------ ----------- --------"};
    static const rt::Picture code("n06"), ipi("n8.2"), rate("n6.2");
    print(layout, rulesQuery(c), filtersOf(c), [] { return text(sql.rec.c11); },
          [](std::string& line) {
              const SqlRecord& r = sql.rec;
              line += code.format(text(r.c1));
              line += ' ';
              column(line, text(r.c2), 40);
              column(line, text(r.c3), 2);
              line += ipi.format(text(r.c4));
              line += ' ';
              column(line, regime(text(r.c5)), 2);
              line += rate.format(text(r.c6));
              line += ' ';
              column(line, regime(text(r.c7)), 2);
              line += rate.format(text(r.c8));
              line += ' ';
              column(line, text(r.c9), 11);
              line += text(r.c10) == "1" ? "Ativo" : "Inativo";
          });
}

void printTypes(const Choice& c) {
    static const Layout layout{
        "..\\Rel\\TES.Rel", "Relatorio de Tipo de Entrada e Saída", "vrk02008",
        "  Id   Natureza   Descricao                               CFOP Dentro CFOP Fora Situacao",
        "------ --------- ---------------------------------------- ----------- --------- --------"};
    static const rt::Picture code("n06"), cfop("p#.###-##p");
    print(layout, typesQuery(c), filtersOf(c), [] { return text(sql.rec.c7); },
          [](std::string& line) {
              const SqlRecord& r = sql.rec;
              line += code.format(text(r.c1));
              line += ' ';
              column(line, text(r.c2) == "D" ? "Devolucao" : "Normal", 9);
              column(line, text(r.c3), 40);
              column(line, cfop.format(text(r.c4)), 11);
              column(line, cfop.format(text(r.c5)), 9);
              line += text(r.c6) == "1" ? "Ativo" : "Inativo";
          });
}

}  // namespace fiscal_report

void RELST() { fiscal_report::window("Relatório de Situação Tributária", "RelST", fiscal_report::printRules); }

void RELTES() { fiscal_report::window("Relatório Tipo de Entrada e Saída", "RelTES", fiscal_report::printTypes); }
