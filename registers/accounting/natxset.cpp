// Apportionment rates. A rate names the account by its reduced code and the
// sector by its number; the account form checks that its rates add up to 100.
#include "registers/accounting/natxset.h"

#include "data/tables/local.h"
#include "registers/accounting/setor.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "runtime/core/picture.h"
#include "runtime/ui/message.h"

using namespace registers;

namespace chart {

// The description that UpdateNatxSet gives its audit entries, so they show the rate and not just
// the account.
std::string rateAuditText(const rt::Decimal& rate) { return "Taxa:" + rt::format(rate.str(), "n12.2"); }

// Opens the rates file only as a trial and closes it again at once, so a caller that gets true
// must still open it. On false the user has already been told why.
bool ratesUsable() {
    int rc = natxset.open();
    if (rc == 0) {
        natxset.close();
        return true;
    }
    // This code is told apart because the user can cure it by converting the file; other errors
    // show their number and the system's text.
    if (rc == rt::db::InvalidFileErr)
        rt::ui::message("O arquivo " + natxset.name() +
                            " está num leiaute antigo, sem a taxa de rateio.|Converta-o pelo programa de manutenção "
                            "(lumobd, Converte BD) antes de usar o plano de contas.",
                        "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok);
    else
        rt::ui::message("Erro (" + std::to_string(rc) + ") ao abrir o arquivo " + natxset.name() + ".|" +
                            rt::db::fileerror(),
                        "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok);
    return false;
}

// Returns "" for id 0, when the file can't be opened and when no sector has the id. It reads
// through the shared setor buffer, so a call replaces the record held there.
std::string sectorName(rt::Long id) {
    if (id == 0 || setor.open() != 0) return {};
    // Cleared first so that no field of an earlier record remains beside the key.
    setor.clear();
    setor.rec.id = id;
    // The name is copied out before the file is closed.
    std::string name = setor.get("KEYID") == 0 ? std::string(setor.rec.descr.clipped()) : std::string();
    setor.close();
    return name;
}

}  // namespace chart

void UpdateNatxSet() {
    Form f(natxset, "UpdateNatxSet", "Update the natxset File");
    f.ini("vrk05.INI")
        .titles("Novo", "Editar", "View Record")
        .buttons("&Ok", "&Cancelar")
        .routines(RIUpdateNatxset, RIDeleteNatxset, RIUpdateNatxsetBegin)
        .insertMode(InsertMode::StayOpen)
        .unique("KEYID_NATUREZA", "Natureza + Setor")
        .unique("KEYID_SETOR", "Setor + Natureza")
        .audit(
            "natxset", [](Form&) { return std::to_string(natxset.rec.id_natureza); },
            [](Form&) { return chart::rateAuditText(natxset.rec.taxa_rateio); })
        .historyKey(rt::ui::Key::Ctrl | rt::ui::Key::Apostrophe);
    f.window().keypadComma(true);
    // Read-only, because the rate belongs to the account the caller is working on.
    f.entry("Natureza:", natxset.rec.id_natureza, "n06").readOnly();
    // The account is the caller's, in this thread's buffer.
    f.note(std::string(contas.rec.descr.clipped())).beside();
    f.entry("Setor:", natxset.rec.id_setor, "n03").lookup(setor, setor.rec.id, BrwSetor, "KEYID");
    // The local prompt hides the function of the same name, which is why the refresh below calls
    // it with chart:: in front.
    rt::ui::Prompt sectorName = f.note("");
    sectorName.beside();
    f.entry("Taxa de Rateio:", natxset.rec.taxa_rateio, "n6.2");
    // Runs on each refresh, so the name follows the sector number whether typed or picked from the
    // lookup. The prompt is written only when the name differs.
    f.onRefresh([sectorName](Form&) mutable {
        std::string name = chart::sectorName(natxset.rec.id_setor);
        if (sectorName.text() != name) sectorName.text(name);
    });
    f.run();
}
