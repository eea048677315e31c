// An edition is one printing of the directory; contracts are sold for one.
#include "contracts/lumolist.h"

#include "contracts/guarded.h"
#include "contracts/registers.h"
#include "data/tables/lumo.h"

using namespace registers;
using rt::ui::Align;

void BROWSELUMOLIST() {
    List l(lumolist, "BrowseLumoList", "Browse the lumolist File", 780);
    lumo2::plainList(l, Updatelumolist);
    l.column("Id", lumolist.rec.id, "n06", Align::Right)
        .column("Descrição", lumolist.rec.descricao, "s80", Align::Left, 32)
        .column("Data Inicio Vigência", lumolist.rec.data1, "d06b", Align::Center, 18)
        .column("Data Final Vigência", lumolist.rec.data2, "d06b", Align::Center, 18)
        .column("Ativa", lumolist.rec.ativa, "n1", Align::Center);
    l.tab("Descrição", "KEYDESCRICAO").stepLocator();
    l.tab("Id", "KEYID").stepLocator();
    l.run();
}

void Updatelumolist() {
    Form f(lumolist, "Updatelumolist", "Update the lumolist File");
    // The database gives the id from its sequence: the placeholder row goes
    // in without one and the insert reads it back.
    lumo2::plainForm(f, "lumolist", [](Form&) { return 0; });
    f.routines(RIUpdateLumolist, RIDeleteLumolist, RIUpdateLumolistBegin)
        .prime([](Form&) { lumolist.rec.ativa = 1; });
    f.entry("Id:", lumolist.rec.id, "n06").tip("Identificador").readOnly();
    f.entry("Descrição:", lumolist.rec.descricao, "s80").required();
    f.entry("Data Inicio Vigência :", lumolist.rec.data1, "d06b");
    f.entry("Data Final Vigência:", lumolist.rec.data2, "d06b");
    f.dropList("Situação da Lista:", lumolist.rec.ativa, " Inativa|#0| Ativa|#1| Em Produção|#2");
    f.run();
}
