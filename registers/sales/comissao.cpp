// A commission ledger entry: a dated credit or debit of a representative in a
// company. The billing software confirms entries; a confirmed one keeps its
// date, type and amount and stays.
#include "registers/sales/comissao.h"

#include <string>

#include "data/tables/dulvan.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "registers/sales/ledger.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"

using namespace registers;

void UpdComissao() {
    // Taken once from the row as it stands at opening, and used after the fields are built to
    // decide which of them are locked.
    const bool confirmed = sales::confirmedOn(comissao.rec.data_confirmacao);
    Form f(comissao, "UpdComissao", "Update the COMISSAO File");
    f.window().enterAsTab(true).keypadComma(true);
    f.ini("vrk01.INI")
        .titles("Novo", "Editar", "View Record")
        .buttons("&Ok", "&Cancelar")
        .routines(RIUpdateComissao, RIDeleteComissao, RIUpdateComissaoBegin)
        .conflictFlag(1)
        .serial("dulvan.comissao_id_comissao_seq", comissao.rec.id_comissao)
        .unique("PK_COMISSAO", "Id")
        .historyKey(rt::ui::Key::Ctrl | rt::ui::Key::Grave)
        .okRunsChecks()
        // The representative's id: "Log" lists the audit rows of all its entries.
        .audit(
            "comissao", [](Form&) { return std::to_string(comissao.rec.id_vendedor); },
            [](Form&) {
                // Audit rows are filed under the representative, so the key alone does not tell
                // one entry from another; the date and description in this label do.
                return rt::format(std::to_string(comissao.rec.data.day), "d06b") + " - " +
                       std::string(rt::clip(comissao.rec.descr.str()));
            })
        .deleteCheck([](Form&) {
            // Reads the confirmation date from the buffer at the moment of deletion instead of
            // using the flag taken at opening. An unconfirmed entry passes without a message.
            if (!sales::confirmedOn(comissao.rec.data_confirmacao)) return true;
            rt::ui::message("Exclusão não permitida, já consta data de confirmação!", "Aviso",
                            rt::ui::Icon::Exclamation);
            return false;
        });
    // The handles of date, amount and type are kept because these are the fields a confirmation
    // locks. Description and document have none and stay open to editing on a confirmed entry.
    auto date = f.entry("Data:", comissao.rec.data, "d06b");
    f.entry("Descrição:", comissao.rec.descr, "s40");
    auto value = f.entry("Valor:", comissao.rec.valor, "n-18.2");
    // The letter after # is stored. A blank type does not pass the check, and okRunsChecks makes
    // Ok run it even if the field was not visited.
    auto kind = f.dropList("Tipo:", comissao.rec.tipo, "Débito|#D|Crédito|#C|Abater Relatório|#A|Somar Relatório|#S")
                    .check([](Form&) { return !rt::clip(comissao.rec.tipo.str()).empty(); });
    f.entry("Documento:", comissao.rec.docto, "s10");
    f.entry("Data Confirmação:", comissao.rec.data_confirmacao, "d06b").readOnly();
    // Has to follow the creation of the fields, as it changes controls that already exist; on an
    // unconfirmed entry they stay as built.
    if (confirmed) {
        date.readOnly();
        value.readOnly();
        kind.control().disable();
    }
    f.run();
}
