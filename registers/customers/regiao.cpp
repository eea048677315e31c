// Regions group municipalities and customers.
#include "registers/customers/regiao.h"

#include "data/tables/tov.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"

using namespace registers;
using rt::ui::Align;

namespace {

// "Listar:" shows the active, the inactive or every region.
std::string activeFilter(const std::string& value) {
    // The values are those after "#" in the drop list below. "2" (Todas), like any other value,
    // falls through to an empty condition, which leaves the list unfiltered.
    if (value == "1") return "ativa=1";
    if (value == "0") return "ativa=0";
    return {};
}

}  // namespace

void BrwRegiao() {
    List l(regiao, "BrwRegiao", "Regiões");
    l.ini("vrk01.INI").rights("Regiões").popup(Popup::SelectOnly).form(Updateregiao);
    l.column("Id", regiao.rec.id_regiao, "n06", Align::Center).column("Descrição", regiao.rec.descricao, "s60");
    l.tab("Nome", "KEYNOME").incremental("Descrição:", "s60");
    l.tab("Id", "PK_REGIAO").entryLocator("Id da Região:", "n06");
    // The "1" matches the value of Ativas, so the list starts with active regions; inactive ones
    // appear after choosing another entry.
    l.dropFilter("Listar:", "Ativas|#1|Inativas|#0|Todas|#2", "1", activeFilter);
    l.run();
}

// The id is tied to the sequence tov.regiao_id_regiao_seq and shown read-only, so the user enters
// only the description and the active flag.
void Updateregiao() {
    Form f(regiao, "Updateregiao", "Região");
    f.ini("vrk01.INI")
        .routines(RIUpdateRegiao, RIDeleteRegiao, RIUpdateRegiaoBegin)
        .audit("regiao", regiao.rec.id_regiao, regiao.rec.descricao)
        .serial("tov.regiao_id_regiao_seq", regiao.rec.id_regiao)
        .insertMode(InsertMode::StayOpen)
        .unique("PK_REGIAO", "Id Região (PK)");
    f.entry("Descrição:", regiao.rec.descricao, "s60").tip("Nome");
    f.entry("Id da Região:", regiao.rec.id_regiao, "n06").readOnly();
    f.check("Ativa", regiao.rec.ativa);
    f.run();
}
