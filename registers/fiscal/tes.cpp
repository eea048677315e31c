// The operation type's form: its own row, the accounting row of the current
// company, the exclusive tax-rule pairs and, once saved, its CFOP rows.
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/all.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "registers/common/picker.h"
#include "registers/fiscal/tes.h"
#include "registers/fiscal/tes_sets.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"

using namespace registers;
using rt::ui::Align;
using rt::ui::Choice;

namespace {

// updTES declares the form's tabs and fields, which are mostly bound to the global tes record,
// then registers their checks and hooks and finally hands control to the form's run. What does not
// live in that record, the PIS and COFINS accounts and the exclusive tax-rule pairs, is held in
// locals that the lambdas share by reference. The first refresh loads these sets from the
// database, later refreshes enable, hide or clear fields to suit the current values, and a save
// writes the sets back after the type's own row. The helpers ahead of it look codes up by SQL,
// offer pick lists and turn stored letters and codes into list text. Most lookups differ in the
// company they search, so the right finder matters for each field.
std::string n(rt::Long v) { return std::to_string(v); }
// The view is copied into a string first because strtol needs a terminated text. Leading zeros
// drop out, parsing stops at the first character that is not a digit, and empty text gives 0:
// "0012" becomes 12.
rt::Long number(std::string_view text) { return static_cast<rt::Long>(std::strtol(std::string(text).c_str(), nullptr, 10)); }

void notice(const std::string& text) { rt::ui::message(text, "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok); }

// Meant for SELECT 1 queries: any answer that is not empty counts as a match, and the value itself
// is not looked at.
bool exists(const std::string& query) { return !QUERYSQL(query).empty(); }

// Empty text passes, since it holds no offending character. The extended codes rely on this to
// stay optional, and cstShown therefore tests for empty text separately.
bool digitsOnly(std::string_view text) {
    std::string t(rt::clip(text));
    return t.find_first_not_of("0123456789") == std::string::npos;
}

// A code typed into a field: found in its register, or chosen from its list
// in select mode (false: cancelled, the focus stays). Not repeated by Ok.
bool lookedUp(Form& form, rt::Long& code, const std::function<bool(rt::Long)>& found,
              const std::function<bool()>& pick, const std::function<rt::Long()>& chosen) {
    if (form.validating()) return true;
    bool ok = foundOrPicked(code, found, pick, chosen);
    // Shown again on both outcomes, as the code is passed by reference and the field must agree
    // with what it holds now.
    form.display();
    return ok;
}

// The pick list is given the same company, glo::id_empctb, that accountFound searches, so that a
// chosen account also passes the typed lookup.
bool pickAccount() { return pickWith<void(std::string)>("BrowseCtbConta", std::to_string(glo::id_empctb)); }
bool pickHistory() { return pickWith<void(std::string)>("BrowseCtbHisto", std::to_string(glo::id_empctb)); }
bool accountFound(rt::Long c) {
    return exists("SELECT 1 FROM calbet.ctbconta WHERE codigo=" + n(c) + " AND id_empresa=" + n(glo::id_empctb));
}
bool historyFound(rt::Long c) {
    return exists("SELECT 1 FROM calbet.ctbhisto WHERE codigo=" + n(c) + " AND id_empresa=" + n(glo::id_empctb));
}
// Remarks are limited to tipo 'I' and searched under the type's own company, taken from the record
// and not from a global. The record's id_empresa must therefore be filled before this is used,
// which prime does for a new type.
bool remarkFound(rt::Long c) {
    return exists("SELECT 1 FROM dulvan.tabobsfiscal WHERE codigo=" + n(c) + " AND tipo='I' AND id_empresa=" +
                  n(tes.rec.id_empresa));
}
// Tax rules are searched under glo::id_empmatriz, the same company that tes_sets::ruleName is
// given for their descriptions.
bool ruleFound(rt::Long c) {
    return exists("SELECT 1 FROM dulvan.st WHERE codigo=" + n(c) + " AND id_empresa=" + n(glo::id_empmatriz));
}

// An account or history kept as text of digits, looked up by its number.
bool textLookup(Form& form, rt::Text& field, bool history) {
    if (form.validating()) return true;
    rt::Long code = number(field.clipped());
    if (!lookedUp(form, code, history ? historyFound : accountFound, history ? pickHistory : pickAccount,
                  [history] { return history ? ctbhisto.rec.codigo : ctbconta.rec.codigo; }))
        return false;
    // Writing the number back also normalises the text: a typed "0012" that is found is kept as
    // "12".
    field = n(code);
    form.display();
    return true;
}

const std::vector<Choice::Item>& reliefReasons() {
    // Static, so the list is built once and the returned reference stays valid after the call. The
    // value "0" is what the save check treats as no reason given.
    static const std::vector<Choice::Item> items = {
        {"00-Não se Aplica", "0"},
        {"01-Táxi", "1"},
        {"03-Produtor Agropecuário", "3"},
        {"04-Frotista/Locadora", "4"},
        {"05-Diplomático/Consular", "5"},
        {"06-Utilitários e Motocicletas da Amazônia Ocidental e ALC", "6"},
        {"07-SUFRAMA", "7"},
        {"08-Venda a Órgão Público", "8"},
        {"09-Outros (NT 2011/004)", "9"},
        {"10-Deficiente Condutor (Convênio ICMS 38/12)", "10"},
        {"11-Deficiente Não Condutor (Convênio ICMS 38/12)", "11"}};
    return items;
}

std::string creditBaseItems() {
    // The list begins with a blank choice whose value is a single space. The loop then adds codes
    // 01 to 18, each shown and stored in two digits: i = 9 appends "|09|#09".
    std::string items = " |# ";
    for (int i = 1; i <= 18; ++i) {
        std::string c = (i < 10 ? "0" : "") + std::to_string(i);
        items += "|" + c + "|#" + c;
    }
    return items;
}

std::string origin(const RowView& r) {
    std::string o(rt::clip(r.text(tesxcfop.rec.origem_destino)));
    // A letter outside the three known ones is shown as stored, so an unexpected value stays
    // visible in the list.
    return o == "D" ? "Dentro Estado" : o == "F" ? "Fora do Estado" : o == "P" ? "Fora da País" : o;
}
std::string productKind(const RowView& r) {
    std::string k(rt::clip(r.text(tesxcfop.rec.tipo_produto)));
    return k == "R" ? "Revenda" : k == "P" ? "Produto Acabado" : k == "O" ? "Outro" : k;
}
// A numeric code up to 100 in two digits; a Simples code or "NA" as stored.
std::string cstShown(const RowView& r) {
    std::string c(rt::clip(r.text(tesxcfop.rec.cst_icms)));
    // Text that is not all digits, or is above 100, falls through unchanged. "0" becomes "00", "5"
    // becomes "05", "041" becomes "41", while "101" and "NA" stay as they are.
    if (!c.empty() && digitsOnly(c) && std::atoi(c.c_str()) <= 100) {
        int v = std::atoi(c.c_str());
        return (v < 10 ? "0" : "") + std::to_string(v);
    }
    return c;
}

}  // namespace

void updTES() {
    Form f(tes, "updTES", "Update the tes File", 760, 500);
    f.ini("vrktov.ini")
        .titles("Novo", "Editar", "View Record")
        .routines(RIUpdateTes, RIDeleteTes, RIUpdateTesBegin)
        .conflictFlag(1)
        .oneTransaction()
        .okRunsChecks()
        .confirmCancel(false)
        .unique("KEYID", "Id")
        .historyKey(rt::ui::Key::Ctrl | rt::ui::Key::Apostrophe);

    // The lambdas below capture these locals by reference, so they have to stay in this function's
    // scope until f.run() returns. Moving them into a narrower block would leave the hooks with
    // dangling references.
    tes_sets::OwnRow own;             // the accounting row's values not in the record
    std::vector<tes_sets::Pair> pairs;
    rt::Long ruleCode = 0, exclusiveCode = 0;
    rt::Byte listing = 1;             // CFOP rows: 1 active, 0 inactive, 2 all

    f.audit(
        "tes", [](Form&) { return n(tes.rec.id_tes); },
        [](Form& form) {
            std::string d(rt::clip(tes.rec.descr.str()));
            // A deletion is logged with the description alone. Otherwise the text carries three
            // flags as numbers, for example "VENDA/CTR: 1/Baixa CTR: 0/ST.Exc: 0".
            if (form.action() == DeleteRecord) return d;
            return d + "/CTR: " + n(tes.rec.gerar_ctr) + "/Baixa CTR: " + n(tes.rec.baixar_ctr) +
                   "/ST.Exc: " + n(tes.rec.usar_st_exclusiva);
        });

    // ---- TES
    f.tab("TES").handle().packed();
    f.entry("Id:", tes.rec.id_tes, "n06").insertOnly();
    f.dropList("Tipo:", tes.rec.tipo, " Saída|#S| Entrada|#E").beside();
    f.dropList("Natureza", tes.rec.natureza, "Normal|#N|Devolução|#D").beside();
    Field descr = f.entry("Descrição:", tes.rec.descr, "s100");
    Field inside = f.entry("CFOP Dentro:", tes.rec.cfop_dentro, "P#.###-##Pb");
    Field outside = f.entry("CFOP Fora:", tes.rec.cfop_fora, "P#.###-##Pb");
    outside.beside();
    f.entry("Nat. Operação:", tes.rec.nat_op, "s60");
    f.dropList("Poder Terceiros:", tes.rec.poder_terc,
               "Não Controla|#N|Remessa|#R|Entrada/Remessa a Ordem|#O|Entrada/Em Poder de Terceiros|#T|"
               "Devolução Insumo|#D|Devolução Produto|#P");
    f.entry("Texto:", tes.rec.texto_padrao, "s20").beside();
    Field nature = f.entry("Natureza:", tes.rec.id_natureza, "n06");
    Field costCentre = f.entry("Centro de Custo:", tes.rec.cod_ccusto, "n06");
    costCentre.beside();
    f.dropList("Docto Vínculado:", tes.rec.vincular_docto, " Nenhum|#0| Entrega|#1| Docto Entrada|#2").beside();
    Field stock = f.dropList("Atualiza Estoque:", tes.rec.atual_estoque, "0-Não|#0|1-Sim|#1|2-Transferência|#2");
    Field location = f.entry("Local Transferência:", tes.rec.id_estlocal_trx, "n06");
    location.beside();
    // One item list serves the three tax fields. The rules below only compare the ICMS and IPI
    // values with 0, so 1 and 2 count alike as calculated.
    const char* calc = "Não|#0|Sim|#1|Sim (Validar)|#2";
    Field calcIcms = f.dropList("Calcular ICMS:", tes.rec.calc_icms, calc);
    Field calcIpi = f.dropList("Calcular IPI:", tes.rec.calc_ipi, calc);
    calcIpi.beside();
    f.dropList("Calc. PIS/COFINS:", tes.rec.calc_pis_cofins, calc).beside();
    Field addIpi = f.check("Soma IPI na Base do ICMS", tes.rec.soma_ipi);
    f.check("Calcula IPI s/Desp. Acessórias", tes.rec.calc_ipi_da).beside();
    f.check("Calcula IPI sobre o Frete", tes.rec.calc_ipi_frete).beside();
    f.check("Consumidor Final", tes.rec.tes_valida_cons_final);
    f.check("Operacional", tes.rec.operacional).beside();
    f.check("Ativo Permanente", tes.rec.flag_ativo_permanente).beside();
    f.check("Ativo", tes.rec.ativo).beside();

    // ---- CFOP: the rows under the type's code, once the type is saved
    f.tab("CFOP").handle().packed();
    Field listed = f.dropList("Listar:", listing, "Ativos|#1|Inativos |#0|Todos|#2");
    auto& cfops = f.innerList(tesxcfop, "CFOP");
    // Carries a row from the Duplica action to the prepare step of the insert form it opens. It is
    // empty at all other times, which makes an ordinary insert start without a copy.
    std::optional<TesxcfopRecord> copied;
    cfops.link(tesxcfop.rec.cod_tes, tes.rec.codigo)
        .order("KEYCST")
        .filter([&listing] {
            // Built from the current values at each call, because listing is held by reference.
            // For company 1 the active rows give "id_empresa=1 AND ativo=1", and listing 2 leaves
            // out the ativo condition.
            std::string c = "id_empresa=" + n(tes.rec.id_empresa);
            if (listing != 2) c += " AND ativo=" + n(listing);
            return c;
        })
        .column("CFOP", tesxcfop.rec.cfop, "P#.###Pb")
        .column("Orig./Dest.", origin, "s14")
        .column("Contribuinte ICMS",
                [](const RowView& r) { return std::string(r.text(tesxcfop.rec.contribuinte_icms) == "1" ? "Sim" : "Não"); },
                "s3")
        .column("Tipo Produto", productKind, "s15")
        .column("CST ICMS", cstShown, "s4")
        .rows(5)
        .form(UpdateTESxCFOP)
        .activeWhen([&f] { return !f.inserting(); })
        .prepare([&copied] {
            // After Duplica the new row starts as a copy of the chosen one. The copy is used once,
            // and the id is set to 0 so that the new row does not carry the key of its source.
            if (copied) tesxcfop.rec = *copied;
            copied.reset();
            tesxcfop.rec.id_tesxcfop = 0;
        })
        .action("Duplica", "", [&copied](InnerList& l) {
            // Nothing happens without a selected row or when reading it fails, so a stale buffer
            // is never taken as the copy.
            if (!l.hasRow() || l.readCurrent(false) != 0) return;
            copied = tesxcfop.rec;
            l.callForm(InsertRecord);
            // Cleared again after the form closes, so that a copy not taken up by the prepare step
            // cannot leak into the next plain insert.
            copied.reset();
        });
    // A new choice only has to reload the rows, as the filter reads listing itself. The check
    // accepts any value.
    listed.check([&cfops](Form&) {
        cfops.refresh();
        return true;
    });
    Field framing = f.entry("Código de Enquadramento Legal do IPI (Operação):", tes.rec.codigo_enq_ipi, "s3");
    Field message1 = f.entry("Código Mensagem NF:", tes.rec.cod_mensagemnf1, "n06");
    Field message2 = f.entry("", tes.rec.cod_mensagemnf2, "n06");
    message2.beside().tip("Código Mensagem NF 2");

    // ---- Entrada / Saída: one of them, as the type is
    rt::ui::Container entryTab = f.tab("Entrada");
    f.check("Crédito ICMS para Cálculo do Custo", tes.rec.cred_icms);
    f.check("Crédito ICMS liberado p/DCIP", tes.rec.cred_icms_lib_dcip);
    f.check("Crédito IPI para Cálculo do Custo", tes.rec.cred_ipi);
    f.check("Destacar IRRF Retido/DIRF", tes.rec.irrf_retido);
    Field settle = f.check("Baixar no CTR", tes.rec.baixar_ctr);
    f.check("Lançar CTP", tes.rec.lancar_ctp);
    f.dropList("Exigir ordem de compra:", tes.rec.exigir_oc, "Sim|#1|Não|#0|Apenas aviso|#2");
    rt::ui::Container exitTab = f.tab("Saída");
    f.check("Gerar Contas a Receber", tes.rec.gerar_ctr);
    f.check("Integrar com QUB", tes.rec.integrar_qub);
    f.check("Faturar por Qtdade/Peças", tes.rec.fat_qtd_pecas);

    // ---- ST Exclusiva: pairs kept in the form, written on save
    rt::ui::Container pairTab = f.tab("ST Exclusiva");
    f.check("Usar ST Exclusiva", tes.rec.usar_st_exclusiva);
    rt::ui::VectorSource pairRows;
    rt::ui::ListBox pairList = pairTab.list({{"Código ST", "n06", 0, Align::Right}, {"Descrição", "s80"}});
    pairList.source(pairRows).rows(6);
    pairList.tip("Pares de ST Exclusiva");
    // Redraws the list from the pairs vector, which is the source of truth. It has to be called
    // after each change to that vector, because the list rows keep positions in it.
    auto showPairs = [&] {
        std::vector<rt::ui::Row> rows;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            // Each pair takes two rows, De and Para, and both carry the pair's index. The third
            // pair fills rows 4 and 5 counted from 0, each with position "2", so either row
            // selects the whole pair.
            std::string at = std::to_string(i);
            rows.push_back({{n(pairs[i].rule), "De: " + pairs[i].ruleName}, at, {}});
            rows.push_back({{n(pairs[i].exclusive), "Para: " + pairs[i].exclusiveName}, at, {}});
        }
        pairRows.set(std::move(rows));
        pairList.reset();
    };
    Field rule = f.entry("ST Produto:", ruleCode, "n06");
    rt::ui::Prompt ruleName = f.note("");
    Field exclusive = f.entry("ST Exclusiva:", exclusiveCode, "n06");
    rt::ui::Prompt exclusiveName = f.note("");
    // Takes the code by reference so that one lookup serves both fields. A chosen rule is read
    // from the st record that the pick list leaves behind.
    auto ruleLookup = [](Form& form, rt::Long& code) {
        return lookedUp(form, code, ruleFound, [] { return pickWith("BrowseST"); }, [] { return st.rec.codigo; });
    };
    rule.check([&](Form& form) { return ruleLookup(form, ruleCode); });
    exclusive.check([&](Form& form) { return ruleLookup(form, exclusiveCode); });
    rt::ui::PushButton keep = f.button("&Gravar", [&](Form& form) {
        // Both codes are looked up again at this point, whatever the field checks did before, so a
        // pair joins the list only if both rules exist.
        if (!ruleFound(ruleCode)) {
            notice("ST Produto Inválida!");
            form.focus(rule);
            return;
        }
        if (!ruleFound(exclusiveCode)) {
            notice("ST Exclusiva Inválida!");
            form.focus(exclusive);
            return;
        }
        // A product rule may appear once, while an exclusive rule may repeat. With 10 to 20 in the
        // list, 10 to 30 is refused and 11 to 20 is accepted.
        for (const auto& p : pairs)
            if (p.rule == ruleCode) {
                notice("ST Produto já informado!");
                form.focus(rule);
                return;
            }
        // The names are stored with the pair, so redrawing the list needs no queries. This changes
        // memory only; the database is written by writeSets when the type is saved.
        tes_sets::insertSorted(pairs, {ruleCode, exclusiveCode, tes_sets::ruleName(ruleCode, glo::id_empmatriz),
                                       tes_sets::ruleName(exclusiveCode, glo::id_empmatriz)});
        showPairs();
    });
    rt::ui::PushButton drop = f.button("E&xcluir", [&](Form&) {
        const rt::ui::Row* r = pairList.current();
        if (!r) return;
        // The row's position is the pair's index as text, not the row number. The bound is tested
        // before erasing, and removing a pair takes both of its rows away.
        std::size_t at = static_cast<std::size_t>(std::atoi(r->position.c_str()));
        if (at < pairs.size()) pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(at));
        showPairs();
    });

    // ---- SUFRAMA / ALC
    f.tab("SUFRAMA / ALC");
    Field reason = f.dropList("Motivo da Desoneração:", tes.rec.cod_mot_deson, "");
    // The drop list is created without items and filled here through a Choice on the same control,
    // from label and value pairs.
    Choice(&f.window(), reason.control().id()).items(reliefReasons());
    f.entry("Desconto ICMS:", tes.rec.desc_icms, "n7.2");
    f.note("%");
    f.entry("Desconto PIS:", tes.rec.desc_pis, "n7.2");
    f.note("%");
    f.entry("Desconto COFINS:", tes.rec.desc_cofins, "n7.2");
    f.note("%");
    Field reliefRemark = f.entry("Inf. Complementar NF:", tes.rec.cod_ic_deson, "n06");

    // ---- Contabilidade
    f.tab("Contabilidade").handle().packed();
    Field bookIcms = f.dropList("Lançar ICMS:", tes.rec.lancar_icms, " Isentas|#1| Outras|#2");
    Field bookIpi = f.dropList("Lançar IPI:", tes.rec.lancar_ipi, " Isentas|#1| Outras|#2");
    bookIpi.beside();
    Field fiscal = f.dropList("Gera Lançamento -> Fiscal:", tes.rec.gera_lancto_fiscal, "Sim|#S|Não|#N");
    Field ledger = f.dropList("Contábil ->", tes.rec.gera_lancto_contabil, "Não|#N|Sim|#S|Só Tributos|#T");
    ledger.beside();
    Field debit = f.entry("Conta/Histórico Débito Contábil:", tes.rec.conta_deb_ctb, "s20");
    Field debitHistory = f.entry("", tes.rec.hist_deb_ctb, "s10");
    debitHistory.beside().tip("Histórico Débito Contábil");
    Field credit = f.entry("Conta/Histórico Crédito Contábil:", tes.rec.conta_cre_ctb, "s20");
    Field creditHistory = f.entry("", tes.rec.hist_cre_ctb, "s10");
    creditHistory.beside().tip("Histórico Crédito Contábil");
    Field icmsAccount = f.entry("Conta Contábil do ICMS:", tes.rec.cod_conta_icms_deb, "n010");
    // The PIS and COFINS accounts are bound to own, not to the record as the ICMS account is. They
    // reach the database only through the accounting row.
    Field pisAccount = f.entry("Conta Contábil do PIS:", own.pis, "n010");
    Field cofinsAccount = f.entry("Conta Contábil do COFINS:", own.cofins, "n010");
    Field cash = f.entry("Código Exportação Fiscal:", tes.rec.cfop_estendido_av, "s7");
    cash.tip("Código Estendido para Exportação TEMVOR (A Vísta)");
    f.note("(A Vista)");
    Field term = f.entry("(A Prazo)", tes.rec.cfop_estendido_ap, "s7");
    term.beside();
    f.check("Gera Produtos na Escrita Fiscal", tes.rec.gera_prod_fiscal);
    f.check("Gera Estoque na Escrita Fiscal", tes.rec.gera_estoque_fiscal).beside();

    // ---- SPED
    f.tab("SPED");
    Field special = f.check("Gera Débito Especial SPED", tes.rec.gera_deb_especial);
    Field adjustment = f.entry("Código de Ajuste:", tes.rec.cod_aj, "s10");
    Field adjustmentText = f.entry("Descrição complementar:", tes.rec.descricao_aj, "s100");
    f.entry("Código da Situação Tributária/IPI:", tes.rec.cst_ipi, "s2");
    f.entry("Código da Situação Tributária/PIS:", tes.rec.cst_pis, "n02b");
    f.entry("Código da Situação Tributária/COFINS:", tes.rec.cst_cofins, "n02b");
    f.dropList("Código da BC do Crédito PIS/COFINS:", tes.rec.nat_bc_credito, creditBaseItems());

    // ---- field rules
    descr.check([](Form& form) {
        // nat_op follows the description, cut to the 60 characters its field takes. This is
        // skipped while the form validates, so that saving does not overwrite a nat_op typed by
        // hand afterwards.
        if (!form.validating()) tes.rec.nat_op = std::string(rt::clip(tes.rec.descr.str())).substr(0, 60);
        return true;
    });
    for (Field c : {inside, outside}) {
        // The loop gives both fields one check. The lambda keeps a pointer into the global record,
        // which outlives the form, and not a reference to a loop variable.
        rt::Long* value = c.index() == inside.index() ? &tes.rec.cfop_dentro : &tes.rec.cfop_fora;
        c.check([value](Form&) {
            // Unlike the lookups, this test has no exception for validation, so an unknown CFOP is
            // refused then as well.
            if (tes_sets::cfopKnown(*value)) return true;
            notice("CFOP inválido!!!");
            return false;
        });
    }
    nature.check([](Form& form) {
        return lookedUp(
            form, tes.rec.id_natureza,
            [](rt::Long id) {
                // This register is read through its table object instead of SQL. A failed open
                // counts as not found. The buffer is cleared before the key is set so that no old
                // values remain, and the table is closed whether or not the row was found.
                if (contas.open() != 0) return false;
                contas.clear();
                contas.rec.id = id;
                bool found = contas.get("KEYID") == 0;
                contas.close();
                return found;
            },
            [] { return pickWith("BROWSECONTAS"); }, [] { return contas.rec.id; });
    });
    costCentre.check([](Form& form) {
        return lookedUp(
            form, tes.rec.cod_ccusto,
            [](rt::Long c) {
                // Cost centres are searched under the current company, glo::id_empresa, unlike the
                // tax rules.
                return exists("SELECT 1 FROM dulvan.ccusto WHERE codigo=" + n(c) + " AND id_empresa=" +
                              n(glo::id_empresa));
            },
            [] { return pickWith("BROWSECCUSTO"); }, [] { return ccusto.rec.codigo; });
    });
    location.check([](Form& form) {
        return lookedUp(
            form, tes.rec.id_estlocal_trx,
            [](rt::Long id) { return exists("SELECT 1 FROM dulvan.estlocal WHERE id_estlocal=" + n(id)); },
            [] { return pickWith("BrwEstLocal"); }, [] { return estlocal.rec.id; });
    });
    for (Field m : {message1, message2, reliefRemark}) {
        // The two message codes and the relief remark share one lookup and differ only in the
        // record field written. The last branch takes whatever is not one of the two messages, so
        // another field added to the loop needs a branch of its own.
        rt::Long* code = m.index() == message1.index()   ? &tes.rec.cod_mensagemnf1
                         : m.index() == message2.index() ? &tes.rec.cod_mensagemnf2
                                                         : &tes.rec.cod_ic_deson;
        m.check([code](Form& form) {
            return lookedUp(form, *code, remarkFound, [] { return pickWith("BrowseInfComp"); },
                            [] { return tabobsfiscal.rec.codigo; });
        });
    }
    debit.check([](Form& form) { return textLookup(form, tes.rec.conta_deb_ctb, false); });
    debitHistory.check([](Form& form) { return textLookup(form, tes.rec.hist_deb_ctb, true); });
    credit.check([](Form& form) { return textLookup(form, tes.rec.conta_cre_ctb, false); });
    creditHistory.check([](Form& form) { return textLookup(form, tes.rec.hist_cre_ctb, true); });
    for (Field a : {icmsAccount, pisAccount, cofinsAccount}) {
        // The pointer leads into the record for ICMS and into the local own for the other two. own
        // must stay the same object, which holds because prime assigns to it in place.
        rt::Long* code = a.index() == icmsAccount.index() ? &tes.rec.cod_conta_icms_deb
                         : a.index() == pisAccount.index() ? &own.pis
                                                           : &own.cofins;
        a.check([code](Form& form) {
            return lookedUp(form, *code, accountFound, pickAccount, [] { return ctbconta.rec.codigo; });
        });
    }
    framing.check([](Form&) {
        std::string c(rt::clip(tes.rec.codigo_enq_ipi.str()));
        if (digitsOnly(c) && std::atoi(c.c_str()) > 0) {
            // Pads to three digits: "7" gets two zeros and becomes "007", "12" becomes "012", and
            // a code of three digits gets none. The min keeps the unsigned subtraction from
            // wrapping on longer text. Zero, empty and non-numeric values are left as typed.
            c.insert(0, 3 - std::min<std::size_t>(3, c.size()), '0');
            tes.rec.codigo_enq_ipi = c;
        }
        return true;
    });
    // The extended codes are written as numbers: digits only.
    cash.check([](Form&) { return digitsOnly(tes.rec.cfop_estendido_av.str()); });
    term.check([](Form&) { return digitsOnly(tes.rec.cfop_estendido_ap.str()); });
    // A tax that is not calculated must say where it is booked, so the check fails only when both
    // values are 0. The IPI rule below works the same way.
    bookIcms.check([](Form&) { return tes.rec.calc_icms != 0 || tes.rec.lancar_icms != 0; });
    bookIpi.check([](Form&) { return tes.rec.calc_ipi != 0 || tes.rec.lancar_ipi != 0; });
    fiscal.check([](Form&) { return tes.rec.gera_lancto_fiscal == "S" || tes.rec.gera_lancto_fiscal == "N"; });
    ledger.check([](Form&) {
        // T is valid here but not for the fiscal entry above. A blank or any other value is
        // refused, so a choice has to be made.
        auto& v = tes.rec.gera_lancto_contabil;
        return v == "S" || v == "N" || v == "T";
    });

    // ---- a new type: defaults over the buffer as received (a copy to duplicate)
    f.prime([&](Form&) {
        // Only the fields named here are overwritten; when duplicating, the rest keeps the values
        // of the copied type. The id is a proposal that the insert-only Id field lets the user
        // change.
        auto& r = tes.rec;
        r.ativo = r.operacional = r.gera_prod_fiscal = r.flag_valor_contabil = r.lancar_ctp = 1;
        r.gera_estoque_fiscal = r.flag_soma_saidas_ciap = r.calc_icms = r.calc_ipi = 1;
        r.atual_estoque = r.gerar_ctr = 1;
        r.natureza = "N";
        r.tipo = "S";
        r.gera_lancto_contabil = "S";
        r.gera_lancto_fiscal = "S";
        r.id_tes = tes_sets::proposedId(glo::id_empmatriz);
        r.id_empresa = glo::id_empmatriz;
        // The pairs and the accounting values start empty, so a new type does not inherit sets
        // left in the locals.
        pairs.clear();
        own = {};
    });

    f.saveCheck([&](Form& form) {
        // The question comes up only when ICMS is calculated, the type is valid for final
        // consumers and IPI is not added to the base. It is a warning: Yes lets the save go on,
        // while any other answer, No being the default, returns to the IPI box.
        if (tes.rec.calc_icms != 0 && tes.rec.tes_valida_cons_final && !tes.rec.soma_ipi &&
            rt::ui::message("Se TES válido p/ consumidor final o valor do IPI deve compor a Base do ICMS!|"
                            "Confirma mesmo assim?",
                            "Atenção", rt::ui::Icon::Exclamation, rt::ui::Yes | rt::ui::No, rt::ui::No) != rt::ui::Yes) {
            form.focus(addIpi);
            return false;
        }
        // codigo mirrors the id and is set before writeSets needs it, as the pairs are written
        // under codigo and the CFOP list is linked by it.
        tes.rec.codigo = tes.rec.id_tes;
        auto& r = tes.rec;
        // A discount in any of the three taxes requires both a relief reason and a remark for the
        // invoice. If one is 0, the save stops with the focus on that field and no message.
        if (!r.desc_icms.isZero() || !r.desc_pis.isZero() || !r.desc_cofins.isZero()) {
            if (r.cod_mot_deson == 0) {
                form.focus(reason);
                return false;
            }
            if (r.cod_ic_deson == 0) {
                form.focus(reliefRemark);
                return false;
            }
        }
        return true;
    });

    // The accounting row and the pairs go with the type's save.
    auto writeSets = [&](Form& form) {
        // The reverse of the copying in the first refresh: the fields edited in the record go back
        // into own. The PIS and COFINS accounts are there already, since their fields are bound to
        // it.
        own.debit = tes.rec.conta_deb_ctb.clipped();
        own.debitHistory = tes.rec.hist_deb_ctb.clipped();
        own.credit = tes.rec.conta_cre_ctb.clipped();
        own.creditHistory = tes.rec.hist_cre_ctb.clipped();
        own.icms = tes.rec.cod_conta_icms_deb;
        own.cashCode = tes.rec.cfop_estendido_av.clipped();
        own.termCode = tes.rec.cfop_estendido_ap.clipped();
        // The accounting row belongs to the accounting company of the current one, but the pairs
        // belong to the type's own company. The two may differ, so the arguments are not
        // interchangeable.
        auto statements = tes_sets::ownRowStatements(tes_sets::accountingCompany(glo::id_empresa), tes.rec.id_tes, own);
        auto more = tes_sets::pairStatements(tes.rec.id_empresa, tes.rec.codigo, pairs);
        statements.insert(statements.end(), more.begin(), more.end());
        // Both sets go out in one call, and a failure in either is reported as a failure of the
        // whole save.
        if (!tes_sets::sendAll(statements)) form.failSave();
    };
    f.afterInsert(writeSets);
    f.afterChange(writeSets);
    // Every company's accounting rows go with the type; its CFOP rows and
    // pairs stay, as the other programs keep them.
    f.afterDelete([](Form& form) {
        // Any answer other than "1" makes the deletion fail.
        if (QUERYSQL("DELETE FROM calbet.tesxctb WHERE id_tes=" + n(tes.rec.id_tes) + ";") != "1") form.failSave();
    });

    // Marks the one refresh that loads the stored sets. Loading them on later refreshes would
    // overwrite what the user has edited since.
    bool first = true;
    rt::Long shownRule = 0, shownExclusive = 0;
    f.onRefresh([&](Form& form) {
        auto& r = tes.rec;
        if (first) {
            first = false;
            if (!form.inserting()) {
                // Without an accounting row the record's own values stay on screen. A new type
                // skips the load altogether, because prime has already set its values.
                if (tes_sets::readOwnRow(tes_sets::accountingCompany(glo::id_empresa), r.id_tes, own)) {
                    r.conta_deb_ctb = own.debit;
                    r.hist_deb_ctb = own.debitHistory;
                    r.conta_cre_ctb = own.credit;
                    r.hist_cre_ctb = own.creditHistory;
                    r.cod_conta_icms_deb = own.icms;
                    // The extended codes replace the record's only when the accounting row has
                    // them. With an empty cashCode, a record holding "5102" keeps "5102"; the
                    // accounts above are taken over even when empty.
                    if (!own.cashCode.empty()) r.cfop_estendido_av = own.cashCode;
                    if (!own.termCode.empty()) r.cfop_estendido_ap = own.termCode;
                }
                pairs = tes_sets::readPairs(r.id_empresa, r.codigo, glo::id_empmatriz);
            }
            showPairs();
            cfops.listBox().tip("Linhas CFOP do tipo");
        }
        // While the form validates, the values and controls below are left untouched.
        if (form.validating()) return;
        const bool viewing = form.action() == ViewRecord;
        // A transfer location has meaning only for stock mode 2. Leaving that mode clears it, so a
        // hidden leftover is not saved, and choosing mode 2 again means entering it anew.
        if (r.atual_estoque != 2) r.id_estlocal_trx = 0;
        location.control().enable(r.atual_estoque == 2 && !viewing);
        const bool entry = r.tipo == "E";
        entryTab.handle().hide(!entry);
        exitTab.handle().hide(entry);
        settle.control().enable(r.natureza == "D" && !viewing);
        // The two accounts apply to exits and to returns: S with N and E with D enable them, while
        // E with N sets both to 0 and disables them.
        const bool pisCofins = r.tipo == "S" || r.natureza == "D";
        if (!pisCofins) own.pis = own.cofins = 0;
        pisAccount.control().enable(pisCofins && !viewing);
        cofinsAccount.control().enable(pisCofins && !viewing);
        // The adjustment code and text are emptied along with the flag, so a disabled field does
        // not keep a value that would still be saved.
        if (!r.gera_deb_especial) {
            r.cod_aj = "";
            r.descricao_aj = "";
        }
        adjustment.control().enable(r.gera_deb_especial && !viewing);
        adjustmentText.control().enable(r.gera_deb_especial && !viewing);
        // The description is queried only when the code has changed since the last refresh, and
        // the assignment inside the call records the new code. Both start at 0, so an untouched
        // field causes no query.
        if (shownRule != ruleCode) ruleName.text(tes_sets::ruleName(shownRule = ruleCode, glo::id_empmatriz));
        if (shownExclusive != exclusiveCode)
            exclusiveName.text(tes_sets::ruleName(shownExclusive = exclusiveCode, glo::id_empmatriz));
        // These controls edit the pairs and not a field of the record, so view mode is applied to
        // them by hand.
        keep.enable(!viewing);
        drop.enable(!viewing);
        rule.control().enable(!viewing);
        exclusive.control().enable(!viewing);
        (void)stock;
        (void)special;
        (void)calcIcms;
        // Comes last so that the values cleared or zeroed above appear on screen in the same
        // refresh.
        form.display();
    });
    f.run();
}
