#pragma once
// The payment form with its instalments as an inner list, for the tests of
// the form side of the frame (headless and Qt).
#include <string>

#include "data/sql.h"
#include "data/tables/all.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "runtime/ui/message.h"

namespace formframe {

using namespace registers;

// ---- registers of this test ----------------------------------------------------

inline std::string childTable = "dulvan.prazopag";   // the instalments' physical name
inline bool failStep = false;                        // the payment form's after-step fails
inline std::string temporaryChild;                   // the inner list's child under this name ("": its own)
inline bool writeParentFirst = false;                // a new payment form is written before its first instalment

inline void names() {
    formapag.setName("dulvan.formapag");
    prazopag.setName(childTable);
}

inline rt::Byte deletePrazo() { return guardedDelete(prazopag, Storage::Database); }

inline void PrazoForm() {
    Form f(prazopag, "TestPrazoForm", "Parcela");
    f.routines(RIUpdatePrazopag, deletePrazo).confirmCancel(false);
    f.entry("Nº:", prazopag.rec.numparc, "n02");
    f.entry("Prazo:", prazopag.rec.prazo, "n03");
    f.entry("% do Pagamento:", prazopag.rec.porpag, "n7.2");
    f.run();
}

// Instalments with more than 30 days stand out: the row bold, the days in red.
inline rt::ui::RowStyle longTerm(const RowView& r) {
    rt::ui::RowStyle st;
    if (std::stol(r.text(prazopag.rec.prazo)) > 30) {
        st.bold = true;
        st.cells = {{}, {false, -1, 0xFF0000}};
    }
    return st;
}

// An instalment moves one place up: numbers swapped with the one before.
inline void moveUp(InnerList& l) {
    if (l.readCurrent(false) != 0 || prazopag.rec.numparc <= 1) return;
    std::string of = " WHERE id_formapag=" + std::to_string(prazopag.rec.id) + " AND numparc=";
    int n = prazopag.rec.numparc;
    QUERYSQL("UPDATE " + prazopag.name() + " SET numparc=-1" + of + std::to_string(n));
    QUERYSQL("UPDATE " + prazopag.name() + " SET numparc=" + std::to_string(n) + of + std::to_string(n - 1));
    QUERYSQL("UPDATE " + prazopag.name() + " SET numparc=" + std::to_string(n - 1) + of + "-1");
    l.refresh();
}

inline void FormaForm() {
    names();
    Form f(formapag, "TestFormaForm", "Forma de Pagamento");
    f.routines(RIUpdateFormapag, RIDeleteFormapag, RIUpdateFormapagBegin)
        .oneTransaction()
        .serial("dulvan.formapag_id_formapag_seq", formapag.rec.id)
        .rights("TestForma", "Código|Especial")
        .viewCancel("&Fechar")
        .audit(
            "formapag", [](Form&) { return std::string("F").append(std::to_string(formapag.rec.codigo)); },
            [](Form&) { return std::string(formapag.rec.descr.clipped()) + " em " + std::to_string(formapag.rec.numparc); });
    auto extraRows = [](Form& form) {
        QUERYSQL("INSERT INTO dulvan.prazopag (id_formapag, numparc, prazo, porpag) VALUES (" +
                 std::to_string(formapag.rec.id) + ", 9, 90, 0)");
        if (failStep) form.failSave("Parcelas inválidas.");
    };
    f.afterInsert(extraRows).afterChange(extraRows);
    f.entry("Código:", formapag.rec.codigo, "n06").right("Código");
    f.dropCombo("Descrição:", formapag.rec.descr).choicesFrom("SELECT DISTINCT descr FROM dulvan.formapag ORDER BY 1");
    f.entry("Nº Parcelas:", formapag.rec.numparc, "n02");
    auto& l = f.innerList(prazopag, "Parcelas");
    l.link(prazopag.rec.id, formapag.rec.id)
        .order("KEYNUMPARC")
        .column("Nº", prazopag.rec.numparc, "n02")
        .column("Prazo", prazopag.rec.prazo, "n03", rt::ui::Align::Left, 6)
        .column("% do Pagamento", prazopag.rec.porpag, "n7.2")
        .rowStyle(longTerm)
        .rows(3)
        .form(PrazoForm)
        .action("&Subir", "Especial", moveUp);
    if (!temporaryChild.empty()) l.temporaryName([] { return temporaryChild; });
    if (writeParentFirst)
        l.beforeInsert([&f](InnerList&) {
            if (formapag.rec.id != 0) return true;
            if (!f.inserting() || formapag.add() != 0) return false;
            formapag.rec.id = std::stol(QUERYSQL("select currval('dulvan.formapag_id_formapag_seq')"));
            formapag.get("KEYID");
            f.writtenEarly();
            return true;
        });
    f.button("Especial", [](Form&) { rt::ui::message("especial", "Aviso"); }, "Especial");
    f.viewSafe(f.button("Resumo", [](Form&) { rt::ui::message("resumo", "Aviso"); }));
    f.run();
}

}  // namespace formframe
