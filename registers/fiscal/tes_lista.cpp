// The operation types of the head office: their list, the customer form's
// picker, with their form, duplication and report.
#include <string>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/all.h"
#include "registers/common/frame.h"
#include "registers/common/search.h"
#include "registers/fiscal/tes.h"
#include "runtime/core/text.h"
#include "runtime/proc/registry.h"
#include "runtime/proc/thread.h"

using namespace registers;
using rt::ui::Align;

namespace {

constexpr std::size_t CfopTab = 2;

// "&Duplicar": the highlighted type, whole, offered to the form as a new one.
void duplicate(List& l) {
    if (!l.hasRow() || l.readCurrent(false) != 0) return;
    TesRecord copy = tes.rec;
    tes.clear();
    tes.rec = copy;
    GlobalRequest = InsertRecord;
    VCRRequest = 0;
    updTES();
    rt::Long answer = GlobalResponse;
    GlobalRequest = 0;
    GlobalResponse = 0;
    if (answer == RequestCompleted) l.locateRecord();
    else l.refresh();
}

}  // namespace

void BRWTES() {
    rt::Long cfopSearched = 0;   // the four-digit CFOP of the CFOP tab
    rt::ui::Entry cfopEntry;
    List l(tes, "BrwTES", "Tipo Entrada/Saída", 640, 400);
    l.ini("vrktov.ini")
        .rights("TES", "Novo|Editar|Excluir|Consulta|Duplica")
        .selectCaption("&Selecionar")
        .viewButton("&Consulta", true)
        .buttons("&Novo", "&Editar", "&Excluir", "&Fechar")
        .form(updTES);
    l.column("Código", tes.rec.codigo, "n06", Align::Right)
        .column("Tipo", tes.rec.tipo, "s1", Align::Center)
        .column("Descrição", tes.rec.descr, "s40")
        .column("Dentro", tes.rec.cfop_dentro, "P#.###-##Pb")
        .column("Fora", tes.rec.cfop_fora, "P#.###-##Pb")
        .column("ID", tes.rec.id_tes, "n06", Align::Right)
        .groupHead("CFOP", 3);
    // Descriptions that begin with the text typed, in any case.
    l.tab("Descrição", "KEYDESCR")
        .filterEntry("Descrição:", "s40",
                     [](const std::string& v) {
                         std::string t(rt::clip(v));
                         return t.empty() ? std::string() : search::like("descr", t, search::Like::Begins).condition;
                     })
        .stepLocator()
        .thumbStops();
    l.tab("Código", "KEYCODIGO").entryLocator("Código:", "n06");
    // Types whose CFOP inside or outside the state is the one searched, with
    // any sub-item (0: the types without a CFOP).
    l.tab("CFOP", "KEYDESCR").entryLocator("Descrição:", "s40").tabControls([&](rt::ui::Container& c) {
        cfopEntry = c.entry("CFOP:", rt::ui::Binding(cfopSearched), "P#.###Pb");
    });
    l.tab("Id", "KEYID").entryLocator("Id:", "n06").thumbStops();
    l.tabMemory("vrktov.ini", "TES", "Ordem", 3);
    l.filter([&l, &cfopSearched] {
        std::string c = "id_empresa=" + std::to_string(glo::id_empmatriz);
        if (static_cast<std::size_t>(l.currentTab()) == CfopTab) {
            std::string v = std::to_string(cfopSearched);
            c += " AND ((cfop_dentro/100)::integer=" + v + " OR (cfop_fora/100)::integer=" + v + ")";
        }
        return c;
    });
    l.onEvent([&cfopEntry](List& list, const rt::ui::Event& e) {
        if (!e.accepted(cfopEntry)) return false;
        list.refresh();
        return true;
    });
    l.dropFilter("Tipo:", "Entrada|#E|Saída|#S|Todos|#T", "T", [](const std::string& v) {
        return v == "E" || v == "S" ? "tipo=" + TXTSQL(v) : std::string();
    });
    l.dropFilter("Situação:", "Ativos|#1|Inativos|#0|Todos|#2", "1", [](const std::string& v) {
        return v == "0" || v == "1" ? "ativo=" + v : std::string();
    });
    l.action("&Relatório", "", [](List& list) {
        if (rt::proc::start("RELTES", 25000) == 0) rt::proc::notAvailable("RELTES");
        list.refresh();
    });
    l.action("&Duplicar", "Duplica", duplicate);
    l.run();
}
