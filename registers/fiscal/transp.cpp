// Carriers (tov.transp, its name from the folder table).
#include "registers/fiscal/transp.h"

#include <string>

#include "data/sql.h"
#include "data/tables/tov.h"
#include "platform/utils.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"

using namespace registers;
using rt::ui::Align;
using rt::ui::Key;

namespace transp_rules {

// Checks the layout only, not the check digits: "123.456.789-09" passes on its shape. The length
// is tested first, so the loop needs to look only at the places of the marks.
bool formattedCpf(std::string_view t) {
    if (t.size() != 14) return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        // The mark expected at this place: dots at 3 and 7, the hyphen at 11, and '#' for a digit
        // elsewhere.
        char want = i == 3 || i == 7 ? '.' : i == 11 ? '-' : '#';
        if (want == '#' ? (t[i] < '0' || t[i] > '9') : t[i] != want) return false;
    }
    return true;
}

std::string documentText(std::string_view typed) {
    std::string t(rt::clip(typed));
    std::string laid = utils::CNPJCPF(t);
    // 18 characters is the length of a laid-out CNPJ. Length alone will not do for a CPF: 14 bare
    // digits are as long as "###.###.###-##", hence the full layout test. If neither fits, the
    // clipped text is returned, not the library's result.
    return laid.size() == 18 || formattedCpf(laid) ? laid : t;
}

}  // namespace transp_rules

namespace {

std::string clipped(std::string_view s) { return std::string(rt::clip(s)); }

std::string activeFilter(const std::string& value) {
    if (value == "1") return "ativo=1";
    if (value == "0") return "ativo=0";
    return {};
}

// A plate already used by another carrier is refused.
bool plateFree(Form&) {
    std::string plate = clipped(transp.rec.placa.str());
    // Carriers without a plate do not compete with each other.
    if (plate.empty()) return true;
    // The carrier's own id is left out, or editing it would find its own plate and refuse it.
    std::string other = QUERYSQL("SELECT id_transp FROM tov.transp WHERE placa=" + TXTSQL(plate) +
                                 " AND NOT id_transp=" + std::to_string(transp.rec.id) + ";");
    if (other.empty()) return true;
    rt::ui::message("Placa \"" + plate + "\" já cadastrada no transpordador # " + other + "!", "Aviso",
                    rt::ui::Icon::Exclamation, rt::ui::Ok);
    return false;
}

// The number laid out as a CNPJ or CPF; a CNPJ must pass its check digits
// (the utility library tells the user).
bool documentAccepted(Form& f) {
    // The laid-out text replaces what was typed before any test, so the user sees the stored form
    // even when the number is then refused.
    transp.rec.cgcpf = transp_rules::documentText(transp.rec.cgcpf.str());
    f.display();
    std::string doc = clipped(transp.rec.cgcpf.str());
    // Only the 18-character layout goes to the check-digit test; a CPF or free text is accepted as
    // it is.
    return doc.size() != 18 || utils::CNPJ(doc, 1);
}

}  // namespace

void BROWSETRANSP() {
    List l(transp, "BROWSETRANSP", "Transportador", 600);
    l.rights("Transportador").selectCaption("&Seleciona").form(UpdateTRANSP).thumbStops();
    l.column("ID", transp.rec.id, "n06", Align::Right)
        .column("Placa", transp.rec.placa, "s7")
        .column("Nome", transp.rec.nome, "s40")
        .column("CNPJ/CPF", transp.rec.cgcpf, "s18");
    // The list opens with active carriers only, "1" being the initial choice.
    l.dropFilter("Situação:", "Ativo|#1|Inativo|#0|Todos|#2", "1", activeFilter);
    l.tab("Id", "KEYID").entryLocator("Id:", "n06");
    l.tab("Nome", "KEYNOME").incremental("Nome:", "s30");
    l.tab("Placa", "KEYPLACA").entryLocator("Placa:", "s7");
    l.run();
}

void UpdateTRANSP() {
    Form f(transp, "UpdateTRANSP", "Transportador", 560, 400);
    // okRunsChecks makes Ok run the entry checks too, so the plate and document rules hold even
    // for an entry the user never visited.
    f.titles("Novo Transportador", "Editar Transportador", "View Record")
        .buttons("&Ok", "&Cancelar")
        .routines(RIUpdateTransp, RIDeleteTransp, RIUpdateTranspBegin)
        .serial("tov.transp_id_transp_seq", transp.rec.id)
        .insertMode(InsertMode::StayOpen)
        .okRunsChecks()
        .unique("KEYID", "Id")
        .audit("transportador", transp.rec.id, transp.rec.nome)
        .historyKey(Key::Ctrl | Key::Grave)
        .prime([](Form&) {
            // A new carrier starts active and as type 1, "Próprio" in the drop list below.
            transp.rec.ativo = 1;
            transp.rec.tipo = 1;
        });
    f.tab("Transportadora").handle().packed();
    // The id comes from the database's sequence.
    f.entry("ID:", transp.rec.id, "n06").readOnly();
    f.entry("Placa/UF:", transp.rec.placa, "s7").check(plateFree);
    f.entry("", transp.rec.ufplaca, "s2").beside();
    f.entry("RNTC:", transp.rec.rntc_veiculo, "s20").beside();
    f.entry("Nome:", transp.rec.nome, "s40");
    f.entry("Endereço:", transp.rec.ender, "s40");
    f.entry("Municipio:", transp.rec.munic, "s30");
    f.entry("UF:", transp.rec.uf, "s2").beside();
    f.entry("CNPJ/CPF:", transp.rec.cgcpf, utils::CnpjCpfPicture).check(documentAccepted);
    Field ie = f.entry("Inscr. Estadual:", transp.rec.ie, "s20");
    ie.beside();
    f.entry("Telefone:", transp.rec.fone, "s30");
    f.dropList("Tipo:", transp.rec.tipo,
               " Próprio |#1| Transportadora (Grupo)|#2| Transportadora (Terceiro)|#3| Outros|#4")
        .noHistory()
        .beside();
    f.entry("e-mail NF-e", transp.rec.email_nfe, "s200");
    f.check("Ativo", transp.rec.ativo);
    f.tab("Observação");
    f.text("Observação", transp.rec.obs).tip("Notas");

    f.saveCheck([ie](Form& form) {
        // An empty plate is stored as NULL rather than as empty text. The flag is cleared again
        // when there is a plate, because a record read with NULL would otherwise keep it over the
        // plate typed. This comes before the test that may refuse the save, and is worked out anew
        // at each attempt.
        int plate = transp.fieldIndex("PLACA");
        if (clipped(transp.rec.placa.str()).empty()) transp.setNull(plate);
        else transp.clearNull(plate);
        // A carrier known by its CPF may have no state tax number; every other must.
        if (!transp_rules::formattedCpf(clipped(transp.rec.cgcpf.str())) && clipped(transp.rec.ie.str()).empty()) {
            form.focus(ie);
            return false;
        }
        return true;
    });
    f.run();
}
