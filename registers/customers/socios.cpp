/*
 * Edits one partner of a customer. The form works on the socios buffer and takes the owning
 * customer from the corrent buffer, so that buffer must hold the right customer when the form is
 * opened for a new partner.
 */
#include "registers/customers/socios.h"

#include "data/tables/dulvan.h"
#include "data/tables/tov.h"
#include "data/sql.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "runtime/core/text.h"
#include "runtime/ui/window.h"

using namespace registers;

namespace {

// Eleven digits typed as such take the CPF's punctuation; anything else is
// kept as typed.
bool cpfAccepted(Form& form) {
    std::string cpf(socios.rec.cpf.clipped());
    // A CPF already punctuated has 14 characters and leaves here, so running the check again
    // changes nothing.
    if (cpf.size() != 11) return true;
    bool digits = true;
    for (char ch : cpf) digits = digits && ch >= '0' && ch <= '9';
    if (!digits) return true;
    // For example, 12345678901 becomes 123.456.789-01, which exactly fills the 14 characters of
    // the entry.
    socios.rec.cpf = cpf.substr(0, 3) + "." + cpf.substr(3, 3) + "." + cpf.substr(6, 3) + "-" + cpf.substr(9, 2);
    form.display();
    return true;
}

}  // namespace

void UpdSOCIOS() {
    Form f(socios, "UpdSOCIOS", "Update the SOCIOS File", 420, 230);
    f.ini("vrk01.INI")
        .titles("Novo Sócio", "Editar Sócio", "View Record")
        .buttons("&Ok", "&Cancela")
        .confirmCancel(false)
        .routines(RIUpdateSocios, RIDeleteSocios)
        .conflictFlag(1)
        .serial("dulvan.socios_id_socio_seq", socios.rec.id_socio)
        .unique("PK_ID_SOCIO", "ID Socio")
        .audit("socios", socios.rec.id_socio, socios.rec.nome)
        .historyKey(rt::ui::Key::Ctrl | rt::ui::Key::Apostrophe);
    // Links a new partner to the customer; the form has no entry for this id, so nothing on screen
    // shows it.
    f.prime([](Form&) { socios.rec.id_corrent = corrent.rec.id; });
    f.entry("Nome:", socios.rec.nome, "s40");
    f.entry("CPF:", socios.rec.cpf, "s14").check(cpfAccepted);
    f.entry("Nacionalidade:", socios.rec.naciona, "s20");
    f.entry("Mês/Ano de entrada:", socios.rec.ma_entrada, "d014b");
    f.entry("Valor das quotas:", socios.rec.vl_quotas, "n14.2");
    f.entry("Função na empresa:", socios.rec.funcao, "s20");
    f.run();
}
