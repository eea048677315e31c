// A payment form says in how many instalments a sale is paid, when each falls
// due and which share it carries; billing cuts contracts after it, and orders
// and invoices of the management software name it by its code.
#include "registers/sales/formapag.h"

#include <string>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/dulvan.h"
#include "registers/common/errors.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "registers/sales/formapag_use.h"
#include "registers/sales/instalments.h"
#include "registers/sales/letters.h"
#include "runtime/ui/message.h"

using namespace registers;
using rt::ui::Align;
using rt::ui::Key;

namespace {

constexpr int HistoryKey = Key::Ctrl | Key::Grave;

std::string headOffice() { return std::to_string(glo::id_empmatriz); }

void notice(const std::string& text) { rt::ui::message(text, "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok); }

// A payment form in use by an order or an invoice of a company of the head
// office stays. A guard query that fails stops the delete too (its error was shown).
bool deleteGuard(List& l, rt::Long action) {
    if (action != DeleteRecord) return true;
    if (l.readCurrent(false) != 0) {
        warning(35, formapag.label());
        l.refresh();
        return false;
    }
    std::string used = QUERYSQL(formapag_use::query(formapag.rec.codigo, glo::id_empmatriz));
    if (used == formapag_use::NotUsed) return true;
    if (used == formapag_use::InOrders) notice("Forma de pagamento já vinculada nos pedidos!");
    else if (used == formapag_use::InInvoices) notice("Forma de pagamento já vinculada nas Notas Fiscais!");
    return false;   // used, or the query failed (QUERYSQL showed why)
}

template <class M>
void setField(M& member, const std::string& text) {
    formapag.setFieldText(fieldIndexOf(formapag, &member), text);
}

// A new payment form: the management software's defaults, the head office,
// the next code of the head office.
void primeNew(Form&) {
    formapag.rec.forma_pagto_normal = 1;
    formapag.rec.ind_formapag = 1;
    setField(formapag.rec.arred, "0.01");
    formapag.rec.id_empresa = glo::id_empmatriz;
    rt::Long next = 1;
    nextNumber(formapag, "KEYCODIGO", fieldIndexOf(formapag, &formapag.rec.codigo), "id_empresa=" + headOffice(),
               next);
    formapag.rec.codigo = next;
}

bool roundingInRange(Form&) {
    auto low = rt::Decimal::parse("0.01", 5, 2), high = rt::Decimal::parse("1.00", 5, 2);
    if (formapag.rec.arred >= *low && formapag.rec.arred <= *high) return true;
    warning(10, "Arredondamento", "0.01 and 1");
    return false;
}

// The head office has a payment form with the new form's code.
bool codeTaken() {
    return QUERYSQL("SELECT count(*) FROM dulvan.formapag WHERE codigo=" + std::to_string(formapag.rec.codigo) +
                    " AND id_empresa=" + std::to_string(formapag.rec.id_empresa)) != "0";
}

// A count of 0 or 99 has no instalments of its own (99: set on each order).
bool hasOwnInstalments(int count) { return count != 0 && count != 99; }

// Billing letters each instalment in the document number: a count past the
// letters leaves the contracts of this form unbilled, so the user hears it now.
void warnUnlettered(int count) {
    using namespace instalment_letters;
    if (!hasOwnInstalments(count) || count <= available(true)) return;
    notice("Forma de pagamento com " + std::to_string(count) + " parcelas não fatura contratos" +
           (count <= available(false) ? " com valor antecipado" : "") + ": o número do documento tem letra para até " +
           std::to_string(available(false)) + " parcelas (" + std::to_string(available(true)) +
           " quando há valor antecipado).");
}

}  // namespace

void BROWSEFORMAPAG() {
    List l(formapag, "BrowseFORMAPAG", "Formas de Pagamento");
    l.ini("vrk01.INI").rights("Froma Pag").selectCaption("&Seleciona").form(UpdateFORMAPAG).beforeForm(deleteGuard);
    l.column("Código", formapag.rec.codigo, "n06", Align::Right)
        .column("Descrição", formapag.rec.descr, "s30")
        .column("Parcelas", formapag.rec.numparc, "n03", Align::Right);
    l.tab("Código", "KEYCODIGO").entryLocator("Código:", "n06");
    l.tab("Descrição", "KEYDESCR").incremental("Descrição:", "s30");
    l.tab("Id", "KEYID").entryLocator("Id:", "n06");
    l.tabMemory("vrktov.ini", "Forma Pagto", "Opção Consulta", 2);
    l.filter([] { return "id_empresa=" + headOffice(); });
    l.run();
}

void UpdateFORMAPAG() {
    Form f(formapag, "UpdateFORMAPAG", " Forma de Pagamento", 520, 500);
    std::string stored;   // the stored instalments as this form read them
    f.ini("vrk01.INI")
        .titles("Novo", "Editar", "View Record")
        .buttons("&Ok", "&Cancelar")
        .routines(RIUpdateFormapag, RIDeleteFormapag, RIUpdateFormapagBegin)
        .oneTransaction()
        .serial("dulvan.formapag_id_formapag_seq", formapag.rec.id)
        .insertMode(InsertMode::StayOpen, RequestCancelled)
        .unique("KEYID", "Id")
        .unique("KEYCODIGO", "Código + Empresa")
        .audit("formapag", formapag.rec.id, formapag.rec.descr)
        .historyKey(HistoryKey);

    // Its rows packed, two or three fields each, so that the form and its
    // instalments fit the frame.
    f.window().handle().packed();
    Field code = f.entry("Código:", formapag.rec.codigo, "n06");
    code.insertOnly();
    f.entry("Descrição:", formapag.rec.descr, "s30").beside();
    Field count = f.entry("Nº Parcelas:", formapag.rec.numparc, "n02");
    count.tip("Número de Parcelas\n(Informe 99 para customizar no pedido/entrega)");
    f.entry("Arredondamento:", formapag.rec.arred, "n4.2").check(roundingInRange).beside();
    f.dropList("Valor do Frete:", formapag.rec.frete, "Dividir p/igual nas parcelas|#0|Lançar na 1ª parcela|#1");
    f.dropList("IPI/ICMS-ST:", formapag.rec.ipi,
               "Dividir p/igual nas parcelas|#0|Lançar na 1ª parcela IPI + ICMS-ST|#1|Lançar na 1ª parcela ICMS-ST|#2")
        .beside();
    f.dropList("Indicador de pagto:", formapag.rec.ind_formapag, "À Vista|#0|À Prazo|#1|Outros|#2");
    f.entry("Acrescimo:", formapag.rec.acresc, "n-7.2").beside();
    f.entry("Desconto:", formapag.rec.desco, "n-7.2").beside();
    auto& parcelas = f.innerList(prazopag, "Parcelas");
    parcelas.link(prazopag.rec.id, formapag.rec.id)
        .order("KEYNUMPARC")
        .column("Nº", prazopag.rec.numparc, "n02")
        .column("Prazo", prazopag.rec.prazo, "n-7", Align::Right)
        .column("% do Pagamento", prazopag.rec.porpag, "n-9.2", Align::Right)
        .rows(4)
        .form(UpdatePRAZOPAG)
        .temporaryName([&f, &stored] {
            // A delete goes to the stored rows; every other request edits a copy.
            if (f.action() == DeleteRecord) return prazopag.name();
            rt::Long id = f.inserting() ? 0 : formapag.rec.id;
            instalments::load(id);
            if (id) stored = instalments::storedSignature(id);
            return instalments::workingName();
        })
        .ensureCopy([] { return instalments::restore(); });
    f.check("Integrar com QUB", formapag.rec.integrar_qub);
    f.check("Vencimento em dia Útil", formapag.rec.vct_dia_util).control().beside();

    // The code can be typed until the new form has instalments.
    f.prime([&](Form& form) {
        primeNew(form);
        code.control().enable(true);
        parcelas.refresh();
        instalments::remember();
    });
    count.check([&](Form& form) {
        int n = formapag.rec.numparc;
        instalments::restore();
        instalments::generate(n, form.inserting() ? 0 : formapag.rec.id);
        if (form.inserting()) code.control().enable(!hasOwnInstalments(n));
        parcelas.refresh();
        warnUnlettered(n);
        return true;
    });

    // The instalments typed outlive a lost connection: the copy is made again
    // before anything else of Ok reads it.
    f.beforeConfirm([&](Form&) {
        if (instalments::restore()) parcelas.refresh();
    });
    f.saveCheck([&](Form& form) {
        int n = formapag.rec.numparc;
        if (hasOwnInstalments(n) && !instalments::totalIsHundred(n)) {
            notice("Total do % das parcelas e diferente de 100%");
            form.window().select(parcelas.listBox());
            return false;
        }
        if (!roundingInRange(form)) return false;
        if (form.inserting() && codeTaken()) {
            // Another station took the proposed code: the user types another one.
            code.control().enable(true);
            warning(24, "Código + Empresa");
            form.focus(code);
            return false;
        }
        if (!form.inserting() &&
            QUERYSQL("SELECT count(*) FROM dulvan.formapag WHERE id_formapag=" + std::to_string(formapag.rec.id)) == "0") {
            // Deleted, not changed: its instalments went with it.
            rt::ui::message("A forma de pagamento foi excluída por outra estação: as alterações não foram gravadas.",
                            "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok);
            return false;
        }
        if (!form.inserting() && instalments::storedSignature(formapag.rec.id) != stored) {
            // Another station changed the instalments: its rows are shown.
            warning(38, prazopag.label());
            instalments::load(formapag.rec.id);
            stored = instalments::storedSignature(formapag.rec.id);
            parcelas.refresh();
            return false;
        }
        std::string average = hasOwnInstalments(n) ? instalments::averageTerm(n) : std::string();
        if (!average.empty()) setField(formapag.rec.prazo_medio, average);
        return true;
    });
    // The instalments are written in the form's save transaction: a failure
    // takes the form row and its audit row back with them.
    f.afterInsert([](Form& form) {
        if (instalments::writeNew(formapag.rec.id) == 0) return;
        warning(14);
        form.failSave();
    });
    f.afterChange([&stored](Form& form) {
        std::string id = std::to_string(formapag.rec.id);
        if (QUERYSQL("SELECT id_formapag FROM dulvan.formapag WHERE id_formapag=" + id + " FOR UPDATE").empty())
            return form.failSave();
        if (instalments::storedSignature(formapag.rec.id) != stored) {
            warning(38, prazopag.label());
            form.failSave();
        } else if (instalments::writeChanges(formapag.rec.id) != 0) {
            warning(15, prazopag.label());
            form.failSave();
        }
    });
    f.run();
    instalments::drop();
}

void UpdatePRAZOPAG() {
    // Instalments are made by the count of the payment form, and go with it.
    if (GlobalRequest == InsertRecord || GlobalRequest == DeleteRecord) {
        warning(GlobalRequest == InsertRecord ? 19 : 21);
        GlobalRequest = 0;
        GlobalResponse = RequestCancelled;
        return;
    }
    Form f(prazopag, "UpdatePRAZOPAG", "Prazo para Pagto");
    f.ini("vrk01.INI")
        .titles("Prazo Parcela", "Prazo Parcela", "View Record")
        .buttons("&Ok", "&Cancelar")
        .routines(RIUpdatePrazopag, nullptr, RIUpdatePrazopagBegin)
        .historyKey(HistoryKey);
    Field days = f.entry("Prazo:", prazopag.rec.prazo, "n-7");
    f.entry("% do Pagamento:", prazopag.rec.porpag, "n-9.2");
    f.entry("Id:", prazopag.rec.id, "n06").readOnly();
    f.entry("Nº parcela:", prazopag.rec.numparc, "n02").readOnly();
    struct Remember {
        ~Remember() { instalments::remember(); }
    } remember;
    // Only the first instalment may fall due on the sale date.
    f.saveCheck([days](Form& form) {
        if (prazopag.rec.numparc < 2 || prazopag.rec.prazo != 0) return true;
        notice("Prazo da parcela não pode ser zero.");
        form.focus(days);
        return false;
    });
    f.run();
}
