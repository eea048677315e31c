// The ICMS settings of a tax rule for one destination state, "specific ST"
// label and kind of buyer. Called by the rule's form on its thread, with the
// rule (already written) in the st buffer.
#include <optional>
#include <string>
#include <vector>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/all.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "registers/common/picker.h"
#include "registers/fiscal/st.h"
#include "registers/fiscal/st_copy.h"
#include "registers/fiscal/st_rules.h"
#include "runtime/core/datetime.h"
#include "runtime/ui/message.h"

using namespace registers;
using rt::ui::Choice;
using rt::ui::Key;

namespace {

// Pairs of shown text and "#" value separated by bars; the value after "#" is what cst_icms
// stores.
constexpr const char* CstItems =
    "00 - Tributada integralmente|#00|"
    "10 - Tributada e com cobrança do ICMS por substituição tributária|#10|"
    "20 - Com redução de base de cálculo|#20|"
    "30 - Isenta ou não tributada e com cobrança do ICMS por substituição tributária|#30|"
    "40 - Isenta|#40|41 - Não tributada|#41|50 - Suspensão|#50|51 - Diferimento|#51|"
    "60 - ICMS cobrado anteriormente por substituição tributária|#60|"
    "70 - Com redução de base de cálculo e cobrança do ICMS por substituição tributária|#70|"
    "90 - Outras|#90|NA  - Não se Aplica|#NA";

void notice(const std::string& text) { rt::ui::message(text, "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok); }

// The Simples codes valid today for the rule's kind of operation, then "NA".
std::vector<Choice::Item> csosnItems() {
    std::vector<Choice::Item> items;
    // Rows marked 'A' are taken whichever kind of operation the rule has, and a row without dt2
    // has no end date.
    std::string q = "SELECT descricao,codigo FROM dulvan.cst   WHERE tributo='SIMPLES' AND tp_operacao IN (" +
                    TXTSQL(st.rec.tp_operacao.clipped(), 1) +
                    ",'A') AND dt1<=NOW() AND (dt2 IS NULL OR dt2>=NOW())   ORDER BY codigo; ";
    if (QUERYSQL(q, &sql) == "1")
        do {
            std::string code(rt::clip(sql.rec.c2.clipped()));
            items.push_back({code + " - " + std::string(sql.rec.c1.clipped()), code});
        } while (sql.next() == 0);
    // Added outside the query's loop, so the list has a choice even when no row comes back.
    items.push_back({"NA  - Não se Aplica", "NA"});
    return items;
}

// The short text of a fiscal remark of the rule's head office ("" none).
struct Remark {
    // -1 marks an empty cache. The form asks for both texts on each refresh, and a repeated code
    // is answered from here without a query.
    rt::Long code = -1;
    std::string text;
    bool found = false;
    const std::string& of(rt::Long c) {
        if (c == code) return text;
        code = c;
        text.clear();
        found = false;
        if (c == 0) return text;
        // The constant second column tells a remark whose short text is blank from a code that has
        // no row.
        std::string q = "SELECT descr_resumida, 1 FROM dulvan.tabobsfiscal WHERE tipo='I' AND codigo=" +
                        std::to_string(c) + " AND id_empresa=" + std::to_string(st.rec.id_empresa);
        text = QUERYSQL(q);
        found = std::string(rt::clip(sql.rec.c2.clipped())) == "1";
        return text;
    }
};

// A remark code typed: kept when the head office has it, else chosen from the
// remarks' list; false when the choice was cancelled.
bool remarkFound(Form& form, rt::Long& code, Remark& r) {
    // While the form is validating, the code is accepted as it stands, so the remarks' list does
    // not open then.
    if (form.validating()) return true;
    // Forgetting the cached code forces a new query, even if a refresh has already looked this
    // code up.
    r.code = -1;
    r.of(code);
    if (r.found) return true;
    if (!pickWith("BrowseInfComp")) return false;
    // The list leaves its choice in the tabobsfiscal buffer. The cache still holds the typed code,
    // so the next refresh sees a different one and loads the new text.
    code = tabobsfiscal.rec.codigo;
    return true;
}

// The three sharing rates of the row on screen copied to the rows of other
// active rules of the head office and issuer state with the same state,
// code and rate, for non-contributors and people.
void replicate() {
    // The count and the update use the same condition string, so the number confirmed refers to
    // the same selection. The rates come from the buffer, which means the values on screen are
    // copied even before the row is saved.
    const std::string condition = st_copy::sharingCondition();
    std::string count = QUERYSQL("select count(*) from dulvan.sticms WHERE " + condition);
    if (count.empty()) return;   // the error was shown
    if (count == "0") {
        notice("Não há registro para atualização!");
        return;
    }
    // The last argument makes No the preselected answer.
    if (rt::ui::message("Confirma atualizar " + count + " registro(s)?", "Confirme", rt::ui::Icon::Question,
                        rt::ui::Yes | rt::ui::No, rt::ui::No) != rt::ui::Yes)
        return;
    std::string update = st_copy::sharingUpdate(condition);
    if (QUERYSQL(update) == "1") notice("Registro(s) atualizados com sucesso!");
}

// Rows of an older validation: CST 10 or 30 without the treatment of the
// substitution tax become 00 or 41 with it (in the buffer only; Ok writes it).
void modernise() {
    int cst = st_rules::codeValue(sticms.rec.cst_icms.clipped());
    const char* to = nullptr;
    // CST 10 with treatment 0 becomes 00 with treatment 11, and 30 becomes 41. Rows with another
    // treatment are left as they are.
    if (cst == 10 && sticms.rec.somar_icmsst_nf == 0) to = "00";
    else if (cst == 30 && sticms.rec.somar_icmsst_nf == 0) to = "41";
    if (!to) return;
    std::string from = cst == 10 ? "10" : "30";
    sticms.rec.cst_icms = to;
    sticms.rec.somar_icmsst_nf = 11;
    rt::ui::message("CST do ICMS alterado de \"" + from + "\" para \"" + to +
                        "\" para atender novas regras de validação da NFe 2.0/SPED!",
                    "Aviso - Conferir com atenção!!!", rt::ui::Icon::Exclamation, rt::ui::Ok);
}

}  // namespace

void UpdateSTICMS() {
    // Copied at entry because the first refresh tests it inside run(), when the global may already
    // have been changed by another call.
    const rt::Long request = GlobalRequest;
    Form f(sticms, "UpdateSTICMS", "ICMS", 640, 470);
    f.ini("vrktov.ini")
        .titles("Novo ICMS", "Altera ICMS", "View Record")
        .buttons("&OK", "&Cancelar")
        .routines(RIUpdateSticms, RIDeleteSticms, RIUpdateSticmsBegin)
        .serial("dulvan.sticms_id_sticms_seq", sticms.rec.id_sticms)
        .insertMode(InsertMode::StayOpen)
        .confirmCancel(false)
        .okRunsChecks()
        .unique("PK_ICMSST", "Id ICMS ST")
        .unique("KEYST_ESPECIFICA2", "Id ST + UF + ST Específica + Contribuinte do ICMS")
        .audit("sticms", sticms.rec.id_sticms, sticms.rec.uf)
        .historyKey(Key::Ctrl | Key::Grave);

    f.window().handle().packed();
    f.entry("UF:", sticms.rec.uf, "s2");
    f.dropList("Contr. ICMS:", sticms.rec.contribuinte_icms,
               "0-PJ Não Contribuinte|#0|1-PJ Contribuinte|#1|2-PF|#2|3-PJ Contribuinte Consumidor|#3|"
               "4-PF Contribuinte|#4")
        .beside();
    // Offers the labels already used by the head office's rules, each once through GROUP BY.
    f.dropCombo("ST Específica:", sticms.rec.st_especifica)
        .choicesFrom("SELECT st_especifica FROM dulvan.sticms A LEFT OUTER JOIN dulvan.st B ON (a.id_st=b.id_st) "
                     "WHERE id_empresa=" + std::to_string(glo::id_empmatriz) +
                     " GROUP BY st_especifica ORDER BY st_especifica;")
        .beside();
    Field cst = f.dropList("CST:", sticms.rec.cst_icms, CstItems);
    // The list starts empty; the first refresh fills it with the codes that suit the rule's kind
    // of operation.
    Field csosn = f.dropList("CSOSN:", sticms.rec.csosn, "");
    Field modality = f.dropList("Modalidade BC:", sticms.rec.modal_bc_icms, "");
    // The first item has an empty value: choosing it leaves the modality blank, which applyRow
    // takes as no ICMS base and sets Base % to 0.
    Choice(&f.window(), modality.control().id())
        .items({{"  - Não Cálcula ICMS", ""},
                {"0 - Margem Valor Agregado", "0"},
                {"1 - Paula (valor)", "1"},
                {"2 - Preço Tabelado Máx. (valor)", "2"},
                {"3 - Valor da Operação", "3"}});
    modality.beside();
    Field reduction = f.entry("Redução BC %:", sticms.rec.perc_red_bc_icms, "n9.4");
    // Read-only because applyRow computes it as 100 less the reduction, or 0 without a modality.
    f.entry("Base %:", sticms.rec.perc_bc_icms, "n9.4").readOnly().beside();
    Field rate = f.entry("Alíquota %:", sticms.rec.aliq_icms, "n6.2");
    rate.beside();
    Field book = f.dropList("Lançar na Coluna:", sticms.rec.lancar_icms, "Isentas|#1|Outras|#2");
    f.entry("Diferimento %:", sticms.rec.perc_diferimento, "n8.2").beside();
    // These items are a starting set; the refresh replaces them with the ones applyRow allows for
    // the row's codes.
    Field treatment = f.dropList("Tratamento ICMS-ST:", sticms.rec.somar_icmsst_nf,
                                 "0 - Icms-ST Antecipado em Dados Adicionais|#0|1 - Destacar e somar na NF|#1|"
                                 "2 - Destacar sem somar na NF|#2|11 - ICMS antecipado em dados adicionais|#11");
    Field modalitySt = f.dropList("Modalidade BC ST:", sticms.rec.modal_bc_icmsst,
                                  "Preço Tabelado ou Máximo Sugerido|#0|Lista Negativa (valor)|#1|"
                                  "Lista Positiva (valor)|#2|Lista Neutra (valor)|#3|Margem Valor Agregado (%)|#4|"
                                  "Pauta (valor)|#5");
    Field mva = f.entry("MVA %:", sticms.rec.perc_marg_vl_icmsst, "n8.2");
    mva.beside();
    Field reductionSt = f.entry("Redução BC ST %:", sticms.rec.perc_red_bc_icmsst, "n6.2");
    Field rateSt = f.entry("Alíquota ST %:", sticms.rec.aliq_icmsst, "n6.2");
    rateSt.beside();
    Field discountSt = f.check("Incluir desconto na BC ST", sticms.rec.inc_desc_bc_icmsst);
    discountSt.beside();
    Field fcp = f.entry("FCP UF Destino %:", sticms.rec.perc_fcp_uf_dest, "n6.2");
    Field internal = f.entry("Alíq. Interna UF Destino %:", sticms.rec.aliq_icms_uf_dest, "n6.2");
    internal.beside();
    Field inter = f.entry("Alíq. Interestadual %:", sticms.rec.aliq_icms_inter, "n6.2");
    inter.beside();
    f.entry("Redução BC Partilha %:", sticms.rec.red_bc_icms_partilha, "n8.2");
    rt::ui::PushButton replicar = f.button("&Replicar", [](Form&) { replicate(); });
    replicar.beside();
    Field remark1 = f.entry("Mensagem NF 1:", sticms.rec.cod_mensagemnf1, "n06");
    rt::ui::Prompt remark1Text = f.note("");
    Field remark2 = f.entry("Mensagem NF 2:", sticms.rec.cod_mensagemnf2, "n06");
    rt::ui::Prompt remark2Text = f.note("");
    f.check("Recolhe ICMS Antecipado", sticms.rec.rec_icms_ant);
    f.entry("Crédito Presumido %:", sticms.rec.perc_credito_presumido, "n9.4").beside();

    // The checks and the refresh hold references to these two, which stay valid because run() is
    // called within this function.
    Remark r1, r2;
    remark1.check([&r1](Form& form) { return remarkFound(form, sticms.rec.cod_mensagemnf1, r1); });
    remark2.check([&r2](Form& form) { return remarkFound(form, sticms.rec.cod_mensagemnf2, r2); });
    modality.check([](Form&) {
        // Codes that are taxed need the base's modality.
        return !(st.rec.reg_tributacao == 1 && sticms.rec.modal_bc_icms.blank() &&
                 (sticms.rec.cst_icms == "00" || sticms.rec.cst_icms == "10" || sticms.rec.cst_icms == "20" ||
                  sticms.rec.cst_icms == "70"));
    });
    // 0 is not among the list's values, so an open field must be chosen. applyRow sets 0 when it
    // closes the field, and the check then passes.
    book.check([book](Form&) { return !(book.control().enabled() && sticms.rec.lancar_icms == 0); });
    modalitySt.check(
        [modalitySt](Form&) { return !(modalitySt.control().enabled() && sticms.rec.modal_bc_icmsst.blank()); });

    // A new row takes its rule from the st buffer, which must therefore hold a rule that is
    // already written. Modality "3" and buyer kind 1 are starting values the user can change; the
    // CST becomes "00" only when blank and the rule is of the normal regime.
    f.prime([](Form&) {
        sticms.rec.id_sticms = 0;
        sticms.rec.id_st = st.rec.id_st;
        sticms.rec.modal_bc_icms = "3";
        sticms.rec.contribuinte_icms = 1;
        if (sticms.rec.cst_icms.blank() && st.rec.reg_tributacao == 1) sticms.rec.cst_icms = "00";
    });

    f.beforeConfirm([](Form&) { sticms.rec.dt_atual = rt::today(); });
    f.saveCheck([&](Form& form) {
        // Each regime requires its own code: Simples (2) the CSOSN, normal (1) the CST. A failed
        // test moves the focus to the field to fill and stops the save.
        if (st.rec.reg_tributacao == 2 && sticms.rec.csosn.blank()) {
            form.focus(csosn);
            return false;
        }
        if (sticms.rec.cst_icms.blank()) {
            if (st.rec.reg_tributacao == 1) {
                form.focus(cst);
                return false;
            }
            sticms.rec.cst_icms.clear();
        }
        // CST 20 stands for a reduced base, so a reduction of zero or less is refused.
        if (sticms.rec.cst_icms == "20" && sticms.rec.perc_red_bc_icms.units() <= 0) {
            rt::ui::message("Redução da Base de Cálculo não informada para o CST 20!", "Atenção",
                            rt::ui::Icon::Exclamation, rt::ui::Ok);
            form.focus(reduction);
            return false;
        }
        return true;
    });

    bool first = true;
    f.onRefresh([&](Form& form) {
        // Done once, and before applyRow: for CST 10 in the normal regime applyRow forces
        // treatment 1, after which modernise would no longer find the 0 it looks for.
        if (first) {
            first = false;
            if (request == ChangeRecord) {
                modernise();
            }
            Choice(&form.window(), csosn.control().id()).items(csosnItems());
        }
        // Runs on every refresh and may change the buffer as well as return flags, which is why
        // display() comes last: it shows the forced values.
        auto on = st_rules::applyRow(sticms.rec, st.rec.reg_tributacao, st.rec.uf_emitente.clipped());
        bool viewing = form.action() == ViewRecord;
        // A field opens only if the rules allow it and the form is not just viewing.
        auto set = [viewing](rt::ui::Control c, bool enabled) { c.enable(enabled && !viewing); };
        set(cst.control(), on.cst);
        set(csosn.control(), on.csosn);
        set(modality.control(), on.modality);
        set(reduction.control(), on.reduction);
        set(modalitySt.control(), on.modalitySt);
        set(rateSt.control(), on.rateSt);
        set(reductionSt.control(), on.reductionSt);
        set(mva.control(), on.mva);
        set(discountSt.control(), on.discountSt);
        set(treatment.control(), on.treatment);
        set(rate.control(), on.rate);
        set(book.control(), on.book);
        set(fcp.control(), on.sharing);
        set(internal.control(), on.sharing);
        set(inter.control(), on.sharing);
        set(replicar, on.sharing);
        Choice t(&form.window(), treatment.control().id());
        if (t.itemList().size() != 0 && !on.treatmentItems.empty()) {
            std::string now;
            // Rebuilds the current list in the format of treatmentItems, with a bar after each
            // value, hence the extra bar in the comparison. The items are replaced only when they
            // differ, for example when CSOSN 900 adds "1 - Destacar e somar na NF".
            for (auto& i : t.itemList()) now += i.text + "|#" + i.value + "|";
            if (now != on.treatmentItems + "|") t.items(on.treatmentItems);
        }
        // The remark texts follow the codes in the buffer; code 0 gives an empty text without a
        // query.
        remark1Text.text(r1.of(sticms.rec.cod_mensagemnf1));
        remark2Text.text(r2.of(sticms.rec.cod_mensagemnf2));
        form.display();
    });
    f.run();
}
