// States are rows of kind "EST" of auxiliar, whose other kinds belong to the
// customer registers: the id runs over the whole table, the code within the
// kind. A new state is numbered when its form opens (a held placeholder that
// the frame removes on every way out but Ok).
#include "registers/reference/estados.h"

#include <algorithm>

#include "data/globals.h"
#include "data/tables/local.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "runtime/ui/message.h"

using namespace registers;
using rt::ui::Align;

namespace {

// One filter text serves the numbering by code, the walk over the regions and the list, so the
// three agree on which rows count as states. The id numbering passes an empty filter instead,
// because its sequence is shared with the other kinds.
constexpr const char* OnlyStates = "tipo = 'EST'";

// Both numbers are fetched into locals first. An error code from either call is returned before id
// or codigo is written, so the row does not get one number without the other; only tipo is already
// set by then.
int numberState(Form&) {
    auxiliar.rec.tipo = "EST";
    rt::Long id = 0, code = 0;
    if (int rc = nextNumber(auxiliar, "KEYID", auxiliar.fieldIndex("ID"), "", id)) return rc;
    if (int rc = nextNumber(auxiliar, "KEYTIPO", auxiliar.fieldIndex("CODIGO"), OnlyStates, code)) return rc;
    auxiliar.rec.id = id;
    auxiliar.rec.codigo = code;
    return 0;
}

// The bar goes before each item except the first, so "Sul" and "Norte" become "Sul|Norte", and an
// empty list gives an empty string.
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& s : items) out += (out.empty() ? "" : "|") + s;
    return out;
}

}  // namespace

std::vector<std::string> stateRegions() {
    std::vector<std::string> out;
    rt::db::TableOf<AuxiliarRecord> view;  // the form's own row stays where it is
    view.setName(auxiliar.name());
    // A failed open is reported and gives an empty list, so the form still opens, with no regions
    // to offer.
    if (int rc = view.open()) {
        rt::ui::message("Erro (" + std::to_string(rc) + ") ao abrir arquivo (" + auxiliar.name() + ")", "Erro",
                        rt::ui::Icon::Stop, rt::ui::Ok);
        return out;
    }
    view.setFilter(OnlyStates);
    view.clear();
    view.set("KEYTIPO");
    while (view.next() == 0) {
        // The region is kept in ie_subst_trib. Blank ones are skipped and a repeated one is found
        // in the result, so rows holding Sul, Norte, blank, Sul give Sul, Norte.
        std::string r(view.rec.ie_subst_trib.clipped());
        if (!r.empty() && std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
    }
    view.close();
    return out;
}

void BRWESTADO() {
    List l(auxiliar, "BrwEstado", "Estados");
    l.ini("vrktov.ini").rights("Estados").popup(Popup::SelectOnly).selectCaption("&Selecionar").form(Updateestados);
    l.filter([] { return std::string(OnlyStates); });
    l.column("Id", auxiliar.rec.id, "n03", Align::Right)
        .column("Sigla", auxiliar.rec.sigla, "s2")
        .column("Nome", auxiliar.rec.descricao, "s25")
        .column("Região", auxiliar.rec.ie_subst_trib, "s20");
    l.tab("Id", "KEYID").entryLocator("Id:", "n03");
    l.tab("Sigla", "KEYSIGLA").entryLocator("Sigla:", "s2");
    l.tab("Nome", "KEYDESCRICAO").incremental("Nome:", "s25");
    l.run();
}

void Updateestados() {
    Form f(auxiliar, "Updateestados", "Estado");
    f.ini("vrktov.ini")
        .titles("Novo", "Editar", "View Record")
        .routines(RIUpdateAuxiliar, RIDeleteAuxiliar, RIUpdateAuxiliarBegin)
        .audit("auxiliar", auxiliar.rec.id, auxiliar.rec.descricao)
        .insertMode(InsertMode::StayOpen)
        .autoNumber(numberState)
        .unique("KEYID", "Id")
        .unique("KEYCODIGO", "Código + Tipo")
        .unique("KEYTIPO", "Tipo + Código")
        .unique("KEYSIGLA", "Sigla")
        .historyKey(rt::ui::Key::Ctrl | rt::ui::Key::Apostrophe);
    // A deletion needs no choices, so the extra pass over the table is skipped. Otherwise the
    // choices are read once per call: a region first typed while the form stays open is not among
    // them until the form is called again.
    const std::string regions = GlobalRequest == DeleteRecord ? std::string() : joined(stateRegions());
    f.tab("Estado");
    f.entry("Id:", auxiliar.rec.id, "n03").readOnly();
    f.entry("Sigla:", auxiliar.rec.sigla, "s2");
    f.entry("Nome:", auxiliar.rec.descricao, "s25");
    f.dropCombo("Região:", auxiliar.rec.ie_subst_trib, regions);
    f.entry("Valor do frete:", auxiliar.rec.valor, "n10.2");
    f.run();
}
