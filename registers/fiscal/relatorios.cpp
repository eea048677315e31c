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
#include "runtime/core/numbertext.h"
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

std::string text(const rt::CString<80>& c) { return std::string(rt::clip(c.clipped())); }
std::string text(const rt::CString<201>& c) { return std::string(rt::clip(c.clipped())); }

std::string conditions(const Choice& c, const char* activeColumn, const char* kindColumn) {
    std::string w = " id_empresa=" + std::to_string(glo::id_empmatriz);
    if (c.situation == 0 || c.situation == 1) w += std::string(" and ") + activeColumn + "=" + std::to_string(c.situation);
    if (c.kind == "E" || c.kind == "S") w += std::string(" and ") + kindColumn + "=" + TXTSQL(c.kind);
    return w;
}

// Prints the rows of `query`; `kindOf` reads the current row's kind and
// `detail` makes its line (its items one blank apart, as the report lays
// each one a column after the one before).
void print(const Layout& l, const std::string& query, const std::string& filters,
           const std::function<std::string()>& kindOf, const std::function<std::string()>& detail) {
    using printer::IMPRIME;
    printer::PNome = l.file;
    printer::STARTREPORT(l.title);
    if (printer::reportPath().empty()) return;   // the file could not be made (shown)
    const std::string company = companyName();
    std::string group;
    bool first = true;
    if (QUERYSQL(query, &sql) == "1") {
        do {
            if (printer::CABECREPORT(l.title, " ", company, l.programId)) {
                IMPRIME(1, printer::Plin + 1, l.heading);
                IMPRIME(1, printer::Plin + 1, l.rule);
            }
            std::string kind = kindOf();
            if (first || kind != group) {
                IMPRIME(5, printer::Plin + 2, kind == "E" ? "Entradas" : "Saídas");
                IMPRIME(1, printer::Plin + 1, "");
                group = kind;
                first = false;
            }
            IMPRIME(1, printer::Plin + 1, detail());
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

std::string regime(const std::string& r) {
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
          [] {
              return code.format(text(sql.rec.c1)) + ' ' + rt::padded(text(sql.rec.c2), 40) + ' ' +
                     rt::padded(text(sql.rec.c3), 2) + ' ' + ipi.format(text(sql.rec.c4)) + ' ' +
                     rt::padded(regime(text(sql.rec.c5)), 2) + ' ' + rate.format(text(sql.rec.c6)) + ' ' +
                     rt::padded(regime(text(sql.rec.c7)), 2) + ' ' + rate.format(text(sql.rec.c8)) + ' ' +
                     rt::padded(text(sql.rec.c9), 11) + ' ' + (text(sql.rec.c10) == "1" ? "Ativo" : "Inativo");
          });
}

void printTypes(const Choice& c) {
    static const Layout layout{
        "..\\Rel\\TES.Rel", "Relatorio de Tipo de Entrada e Saída", "vrk02008",
        "  Id   Natureza   Descricao                               CFOP Dentro CFOP Fora Situacao",
        "------ --------- ---------------------------------------- ----------- --------- --------"};
    static const rt::Picture code("n06"), cfop("p#.###-##p");
    print(layout, typesQuery(c), filtersOf(c), [] { return text(sql.rec.c7); },
          [] {
              return code.format(text(sql.rec.c1)) + ' ' +
                     rt::padded(text(sql.rec.c2) == "D" ? "Devolucao" : "Normal", 9) + ' ' +
                     rt::padded(text(sql.rec.c3), 40) + ' ' + rt::padded(cfop.format(text(sql.rec.c4)), 11) + ' ' +
                     rt::padded(cfop.format(text(sql.rec.c5)), 9) +
                     ' ' + (text(sql.rec.c6) == "1" ? "Ativo" : "Inativo");
          });
}

}  // namespace fiscal_report

void RELST() { fiscal_report::window("Relatório de Situação Tributária", "RelST", fiscal_report::printRules); }

void RELTES() { fiscal_report::window("Relatório Tipo de Entrada e Saída", "RelTES", fiscal_report::printTypes); }
