/*
 * Shows the chart in three orders, picks an account for a caller and starts the chart's report,
 * marking, copy and import. The locally held choice of "Listar:" both filters the rows and tells
 * the report which accounts to print, so paper and screen agree. Marking and import change
 * accounts behind the list, which is therefore refreshed after each. Once the list closes, the
 * copy for other software is rewritten if the form was called, and the caller's answer is put back
 * afterwards.
 */
#include "registers/accounting/contas_lista.h"

#include <string>
#include <vector>

#include "data/globals.h"
#include "data/tables/local.h"
#include "platform/printer/printer.h"
#include "registers/accounting/contas.h"
#include "registers/accounting/contas_copias.h"
#include "registers/accounting/contas_import.h"
#include "registers/common/frame.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"
#include "runtime/ui/window.h"

using namespace registers;
using rt::ui::Align;

namespace chart {

void adjustChart() {
    if (rt::ui::message("Confirme ajuste das contas?|O sistema irá colocar todas as contas como inativas e um X no "
                        "inicio de cada número.",
                        "Confirme", rt::ui::Icon::Question, rt::ui::Yes | rt::ui::No, rt::ui::No) != rt::ui::Yes)
        return;
    // A table object of its own, so the walk and the rewriting do not use the record buffer of the
    // list's contas.
    rt::db::TableOf<ContasRecord> all;
    if (all.open() != 0) return;
    // The accounts as they were: a number rewritten moves in the order walked,
    // and would be met (and marked) again.
    std::vector<std::string> positions;
    all.set("KEYNUMERO");
    while (all.next() == 0) positions.push_back(all.position());
    rt::ui::setCursor(rt::ui::Cursor::Wait);
    // The second pass goes by saved positions, so new keys cannot change which accounts are
    // visited; one that can no longer be read is skipped.
    for (const std::string& p : positions) {
        if (all.reget(p) != 0) continue;
        // The cut comes after the "X" is added: "1.01" becomes "X1.01", while a number of 15
        // characters loses its last one. A second run adds a second "X".
        all.rec.numero = std::string(rt::charPrefix("X" + all.rec.numero.str(), 15));
        all.rec.ativo = 0;
        if (all.put() != 0) {
            rt::ui::setCursor(rt::ui::Cursor::Normal);
            rt::ui::message("Erro(" + std::to_string(rt::db::errorcode()) + ")", "Aviso", rt::ui::Icon::Exclamation,
                            rt::ui::Ok);
            rt::ui::setCursor(rt::ui::Cursor::Wait);
        }
    }
    rt::ui::setCursor(rt::ui::Cursor::Normal);
    all.close();
}

}  // namespace chart

namespace {

// "Listar:": 1 active, 2 inactive, 3 all.
std::string listed(const std::string& value) {
    // An empty condition stands for no filter, so "3" and unknown values list the whole chart.
    if (value == "1") return "ATIVO<>0";
    if (value == "2") return "ATIVO=0";
    return {};
}

}  // namespace

void BROWSECONTAS() {
    bool formCalled = false;
    std::string which = "1";
    List l(contas, "BrowseCONTAS", "Natureza", 640, 380);
    l.ini("vrk05.INI")
        .rights("Natureza")
        .selectCaption("&Seleciona")
        .form([&formCalled] {
            UpdateCONTAS();
            formCalled = true;
        })
        .thumbStops();
    l.column("Número", contas.rec.numero, "s15")
        .column(
            "Descrição",
            [](const RowView& r) {
                // The level comes from the row being drawn, not from the record buffer. Three
                // blanks per level below the first: level 3 gives 6, levels 0 and 1 give none.
                int level = std::atoi(r.text(contas.rec.grau).c_str());
                return std::string(3 * (level > 1 ? level - 1 : 0), ' ') + r.text(contas.rec.descr);
            },
            {}, Align::Left, 45)
        .column("A/S", contas.rec.ana_sin, "s1", Align::Center)
        .column("Car.", contas.rec.carac, "s3")
        .column("ID", contas.rec.id, "n06b", Align::Right);
    l.tab("Número", "KEYNUMERO").entryLocator("Número:", "s15");
    l.tab("Descrição", "KEYDESCR").incremental("Descrição:", "s40");
    l.tab("Código Reduzido (ID)", "KEYID").entryLocator("ID:", "n06");
    l.tabMemory("vrk.ini", "Natureza", "Ordem Pesquisa", 1);
    l.dropFilter("Listar:", "Ativos|#1|Inativos|#2|Todos|#3", "1", [&which](const std::string& v) {
        which = v;
        return listed(v);
    });
    l.action("&Relatório", "", [&which](List&) {
        if (printer::CONFIGIMPRESSORA()) chart::printChart(std::atoi(which.c_str()));
    });
    l.action(
        "Ajuste", "",
        [](List& list) {
            chart::adjustChart();
            list.refresh();
        },
        true);
    l.action("SQL...", "", [](List&) { chart::copyToDatabase(); }, true);
    l.action(
        "Importar", "",
        [](List& list) {
            chart::importChart();
            list.refresh();
        },
        true);
    l.run();
    // Other software reads this copy: it follows the chart once a form was used.
    if (formCalled) {
        // The answer is saved around the copy because the caller reads GlobalResponse to learn
        // whether an account was picked.
        rt::Long answer = GlobalResponse;
        chart::copyToOtherSoftware();
        GlobalResponse = answer;
    }
}
