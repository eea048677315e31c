// The tax rules of the head office: the picker of products, operation types
// and the mass update, with the rule's form, its duplication and the reports.
#include <cstdlib>
#include <string>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/all.h"
#include "registers/common/errors.h"
#include "registers/common/frame.h"
#include "registers/common/transaction.h"
#include "registers/fiscal/st.h"
#include "registers/fiscal/st_copy.h"
#include "registers/fiscal/st_rules.h"
#include "runtime/core/text.h"
#include "runtime/proc/thread.h"
#include "runtime/ui/message.h"

using namespace registers;
using rt::ui::Align;

namespace {

constexpr std::int32_t Red = 0xFF0000;

// The issuer states the rules use, with the company's own; the company's is
// the one chosen at first.
std::string stateItems(const std::string& own) {
    std::vector<std::string> states;
    // The first row is already in the sql buffer when QUERYSQL answers "1", hence a loop that
    // reads before it calls next().
    if (QUERYSQL("SELECT DISTINCT uf_emitente FROM dulvan.st ORDER BY uf_emitente;", &sql) == "1")
        do {
            states.emplace_back(sql.rec.c1.clipped());
        } while (sql.next() == 0);
    // The company's state is the filter's first choice, so it has to be in the list even when no
    // rule uses it yet; the sort puts it back in order.
    if (!own.empty() && std::find(states.begin(), states.end(), own) == states.end()) {
        states.push_back(own);
        std::sort(states.begin(), states.end());
    }
    std::string items;
    for (auto& s : states) {
        if (!items.empty()) items += "|";
        // MG and SP give "MG|#MG|SP|#SP". A blank state is shown as a space with an empty value.
        items += (s.empty() ? " " : s) + "|#" + s;
    }
    return items;
}

// "0" is the value for which st_rules::applyRule closes the rate and sets it to zero.
std::string regimeLetter(const std::string& regime) {
    if (regime == "0") return "-";
    if (regime == "1") return "C";
    if (regime == "2") return "NC";
    return "";
}

void startByName(const char* name) {
    if (rt::proc::start(name, 25000) == 0) rt::proc::notAvailable(name);
}

// Duplicar: the highlighted rule copied with its ICMS rows, then opened to
// adjust its code and operation type.
void duplicate(List& l) {
    if (!l.hasRow()) return;
    if (rt::ui::message("Confirma duplicar ST?", "Confirme", rt::ui::Icon::Question, rt::ui::Yes | rt::ui::No) !=
        rt::ui::Yes)
        return;
    // The copy works from the id in the st buffer, so the highlighted row is read again first; if
    // that fails, the list is refreshed and nothing is copied.
    if (l.readCurrent(false) != 0) {
        warning(35, "st");
        l.refresh();
        return;
    }
    if (!st_copy::copyRule()) return;
    // copyRule sets just the new id and code in the buffer, so the stored copy is read back by its
    // code before the form opens on it.
    if (st.get("KEYCODIGO") != 0) return;
    GlobalRequest = 1002;
    VCRRequest = 0;
    UpdateST();
    // Both globals return to 0 so that the form's request and answer are not taken for those of a
    // later call.
    GlobalRequest = 0;
    GlobalResponse = 0;
    l.locateRecord();
}

}  // namespace

void BrowseST() {
    // The state comes from the current company, while the list below shows the rules of the head
    // office (id_empmatriz).
    const std::string own =
        QUERYSQL("SELECT estado FROM dulvan.empresa WHERE id_empresa=" + std::to_string(glo::id_empresa));
    List l(st, "BrowseST", " Situação Tributária", 780, 420);
    l.ini("vrktov.ini")
        .rights("ST", "Novo|Editar|Consultar|Excluir|Duplicar")
        .selectCaption("&Selecionar")
        .viewButton("&Consultar", true)
        .viewGreyedWhenEmpty()
        .form(UpdateST);
    // The order of the columns matters: the row style below addresses the IPI framing code by
    // position, counting from 0.
    l.column("Código", st.rec.codigo, "n06", Align::Right)
        .column("Descrição", st.rec.descricao, "s60", Align::Left, 17)
        .column("UF", st.rec.uf_emitente, "s2")
        .column("CST", st.rec.cst_ipi, "s2")
        .column("Alíq.", st.rec.aliq_ipi, "n6.2", Align::Right)
        .column("Enq.", st.rec.codigo_enq_ipi, "s3")
        .groupHead("IPI", 3)
        .column("R", [](const RowView& r) { return regimeLetter(r.text(st.rec.calc_pis)); }, "s2")
        .column("Alíq.", st.rec.aliq_pis, "n6.2", Align::Right)
        .groupHead("PIS", 2)
        .column("R", [](const RowView& r) { return regimeLetter(r.text(st.rec.calc_cofins)); }, "s2")
        .column("Alíq.", st.rec.aliq_cofins, "n6.2", Align::Right)
        .groupHead("COFINS", 2)
        .column("Agrupamento", st.rec.agrupamento, "s30", Align::Left, 8)
        .column("Id", st.rec.id_st, "n06", Align::Right);
    // A framing code out of its IPI code's range stands out in red.
    l.rowStyle([](const RowView& r) {
        rt::ui::RowStyle s;
        std::string code(rt::clip(r.text(st.rec.codigo_enq_ipi)));
        // "OP" means the operation type defines the framing code, so there is no range to test.
        // CST 02 with 999 is marked, as it needs 301 to 399; CST 00 with 999 is not, having no
        // range.
        if (code != "OP" && !st_rules::framingInRange(r.text(st.rec.cst_ipi), code)) {
            s.cells.resize(6);
            s.cells[5].background = Red;
        }
        return s;
    });
    l.tab("Código", "KEYCODIGO").entryLocator("Código:", "n06").thumbStops();
    l.tab("Descrição", "KEYDESCRICAO").incremental("Descrição:", "s30").thumbStops();
    l.tab("Id", "KEYID").entryLocator("Id:", "n06");
    l.filter([] { return "id_empresa=" + std::to_string(glo::id_empmatriz); });
    l.dropFilter("Situação:", " Ativo|#1| Inativo|#0| Todos|#2", "1", [](const std::string& v) {
        return v == "0" || v == "1" ? "ativa=" + v : std::string();
    });
    l.dropFilter("Tipo:", " Entrada|#E| Saída|#S| Todos|#T", "T", [](const std::string& v) {
        return v == "E" || v == "S" ? "tp_operacao = " + TXTSQL(v) : std::string();
    });
    l.dropFilter("UF Emitente:", stateItems(own), own, [](const std::string& v) {
        return rt::clip(v).empty() ? std::string() : "uf_emitente = " + TXTSQL(v);
    });
    l.action("&Relatório", "", [](List&) { startByName("RELST"); });
    l.action("&Aprov. ICMS", "", [](List&) {
        GlobalRequest = 0;
        rt::proc::call("BrowseAliqIcmsAprov");
        GlobalRequest = 0;
        GlobalResponse = 0;
    });
    l.action("Atualizar ST/CEST", "", [](List&) { startByName("AjustaST"); });
    // The second "Duplicar" is the same word as in the rights() list above.
    l.action("Duplicar", "Duplicar", duplicate, true);
    l.run();
}
