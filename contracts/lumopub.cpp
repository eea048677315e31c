// An advertising kind names what a contract sells. The kinds live in a small
// local file of each installation, created empty when missing.
#include "contracts/lumopub.h"

#include "contracts/guarded.h"
#include "contracts/registers.h"
#include "data/tables/local.h"

using namespace registers;
using rt::ui::Align;

void BROWSELUMOPUB() {
    List l(lumopub, "BrowseLumoPub", "Browse the lumopub File");
    lumo2::plainList(l, Updatelumopub);
    l.column("Id", lumopub.rec.id, "n06", Align::Right)
        .column("Descrição", lumopub.rec.descricao, "s80", Align::Left, 40)
        .column("Ativa", lumopub.rec.ativa, "n1", Align::Center);
    l.tab("Descrição", "KEYDESCRICAO").stepLocator();
    l.tab("Id", "KEYID").stepLocator();
    l.run();
}

namespace {

// The file has no sequence: a new kind takes the highest id plus 1.
int nextKind(Form&) {
    return nextNumber(lumopub, "KEYID", fieldIndexOf(lumopub, &lumopub.rec.id), "", lumopub.rec.id);
}

}  // namespace

void Updatelumopub() {
    Form f(lumopub, "Updatelumopub", "Update the lumopub File");
    lumo2::plainForm(f, "lumopub", nextKind);
    f.routines(RIUpdateLumopub, RIDeleteLumopub, RIUpdateLumopubBegin)
        .prime([](Form&) { lumopub.rec.ativa = 1; });
    f.entry("Id:", lumopub.rec.id, "n06").tip("Identificador");
    f.entry("Descrição:", lumopub.rec.descricao, "s80").required();
    f.check("Ativa", lumopub.rec.ativa);
    f.run();
}
