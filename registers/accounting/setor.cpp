// Sectors. A new sector takes its number when its form opens: the frame adds
// the row at once (empty description), holds it and removes it again on any
// way out but Ok, so two stations never get the same number.
#include "registers/accounting/setor.h"

#include "data/tables/local.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"

using namespace registers;
using rt::ui::Align;

namespace {

int numberSector(Form&) {
    rt::Long id = 0;
    if (int rc = nextNumber(setor, "KEYID", setor.fieldIndex("ID"), "", id)) return rc;
    setor.rec.id = id;
    return 0;
}

}  // namespace

void BrwSetor() {
    List l(setor, "BrwSetor", "Setor");
    l.ini("vrk05.INI").rights("Lista Setor").selectCaption("&Selecionar").form(Updatesetor).thumbStops();
    l.column("Id", setor.rec.id, "n03", Align::Right).column("Descrição", setor.rec.descr, "s40");
    l.tab("Descrição", "KEYDESCR").incremental("Descrição:", "s40");
    l.tab("Id", "KEYID").entryLocator("Setor:", "n03");
    l.run();
}

void Updatesetor() {
    Form f(setor, "Updatesetor", "Update the setor File");
    f.ini("vrk05.INI")
        .titles("Novo", "Editar", "View Record")
        .routines(RIUpdateSetor, RIDeleteSetor, RIUpdateSetorBegin)
        .insertMode(InsertMode::StayOpen)
        .autoNumber(numberSector)
        .unique("KEYID", "Id")
        .historyKey(rt::ui::Key::Ctrl | rt::ui::Key::Apostrophe);
    f.entry("Setor:", setor.rec.id, "n03").insertOnly();
    f.entry("Descrição:", setor.rec.descr, "s40");
    f.run();
}
