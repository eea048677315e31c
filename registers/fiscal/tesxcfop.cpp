// A CFOP row of an operation type, with the credit account that the rows of
// the type sharing its CFOP and product type use.
#include <cstdlib>
#include <string>
#include <vector>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/all.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "registers/fiscal/tes.h"
#include "registers/fiscal/tes_sets.h"
#include "runtime/core/text.h"

using namespace registers;
using rt::ui::Choice;

namespace {

std::string n(rt::Long v) { return std::to_string(v); }

// The ICMS situations, the Simples codes valid today, then "not applicable".
std::vector<Choice::Item> cstItems() {
    // Each item pairs the line shown with the code it stands for. These codes are fixed; the
    // Simples ones come from the database because they have validity dates.
    std::vector<Choice::Item> items = {
        {"00 - Tributada integralmente", "00"},
        {"10 - Tributada e com cobrança do ICMS por substituição tributária", "10"},
        {"20 - Com redução de base de cálculo", "20"},
        {"30 - Isenta ou não tributada e com cobrança do ICMS por substituição tributária", "30"},
        {"40 - Isenta", "40"},
        {"41 - Não tributada", "41"},
        {"50 - Suspensão", "50"},
        {"51 - Diferimento", "51"},
        {"60 - ICMS cobrado anteriormente por substituição tributária", "60"},
        {"70 - Com redução de base de cálculo e cobrança do ICMS por substituição tributária", "70"},
        {"90 - Outras", "90"}};
    // A NULL dt2 means the code has no end date. When the query brings no row, the list still has
    // the fixed codes and "NA".
    if (QUERYSQL("SELECT descricao,codigo FROM dulvan.cst   WHERE tributo='SIMPLES' AND tp_operacao='A' AND "
                 "dt1<=NOW() AND (dt2 IS NULL OR dt2>=NOW())   ORDER BY codigo; ",
                 &sql) == "1")
        do {
            // The code is cut to four characters once, so the line shown and the code behind it
            // agree.
            std::string code = std::string(rt::clip(sql.rec.c2.clipped())).substr(0, 4);
            items.push_back({code + " - " + std::string(sql.rec.c1.clipped()), code});
        } while (sql.next() == 0);
    items.push_back({"NA - Não se aplica (ISSQN)", "NA"});
    return items;
}

// The accounting rows follow the company in use, not the company stored in the CFOP row. Reading,
// writing and deleting all go through here, so that they meet the same row.
rt::Long accountingCompany() { return tes_sets::accountingCompany(glo::id_empresa); }

// Clipped, so that trailing blanks of the field do not enter the SQL comparisons or the audit
// text.
std::string product() { return std::string(rt::clip(tesxcfop.rec.tipo_produto.str())); }

}  // namespace

// Works on the operation type held in tes.rec, which the caller must have loaded: its company,
// code and id are used below. The credit account is not a field of the CFOP row, so the form loads
// it on its first refresh and the hooks after insert, change and delete keep it in step.
void UpdateTESxCFOP() {
    Form f(tesxcfop, "UpdateTESxCFOP", "TES x CFOP", 560, 320);
    // With a single transaction, a failed accounting statement reported through failSave takes the
    // CFOP row's own change back with it.
    f.ini("vrktov.ini")
        .titles("Novo", "Editar", "Consultar")
        .routines(RIUpdateTesxcfop, RIDeleteTesxcfop, RIUpdateTesxcfopBegin)
        .conflictFlag(1)
        .oneTransaction()
        .serial("dulvan.tesxcfop_id_tesxcfop_seq", tesxcfop.rec.id_tesxcfop)
        .okRunsChecks()
        .unique("PK_TESXCFOP", "Id")
        .unique("KEYCODIGO", "Empresa + TES + ST + Origem/Destino + Contr. ICMS + Tipo Produto + CST ICMS")
        .unique("KEYCFOP", "CFOP + Id")
        .audit("tesxcfop", [](Form&) { return n(tesxcfop.rec.id_tesxcfop); },
               [](Form&) {
                   auto& r = tesxcfop.rec;
                   return n(r.cod_tes) + " - " + n(r.cfop) + " - " + std::string(rt::clip(r.origem_destino.str())) +
                          " - " + n(r.contribuinte_icms) + " - " + product() + " - " +
                          std::string(rt::clip(r.cst_icms.str()));
               });

    // Both are captured by reference in the hooks and must live until run returns. The history has
    // no entry on the form: it is read and written back as it was, because the rewrite deletes the
    // whole accounting row and would otherwise lose it.
    rt::Long credit = 0, creditHistory = 0;

    f.tab("TES x CFOP");
    f.entry("Código TES:", tesxcfop.rec.cod_tes, "n06").readOnly();
    Field code = f.entry("CFOP:", tesxcfop.rec.cfop, "P#.###Pb");
    f.check("Ativo", tesxcfop.rec.ativo).tip("Ativo/Inativo").beside();
    Field origin = f.dropList("Origem/Destino:", tesxcfop.rec.origem_destino,
                              "Dentro Estado|#D|Fora do Estado|#F|Fora da País|#P");
    f.check("Contribuinte do ICMS", tesxcfop.rec.contribuinte_icms).beside();
    Field kind = f.dropList("Tipo Produto:", tesxcfop.rec.tipo_produto, "Revenda|#R|Produto Acabado|#P|Outro|#O");
    Field cst = f.dropList("CST:", tesxcfop.rec.cst_icms, "");
    cst.tip("Tributação pelo ICMS");
    // The drop list above is declared empty and filled here, since part of its items is known only
    // after the query.
    Choice(&f.window(), cst.control().id()).items(cstItems());

    f.tab("Fiscal");
    f.entry("Código TES CALBET:", tesxcfop.rec.cod_tes_calbet, "n06");
    f.note("Código Exportação com PIS/COFINS");
    f.entry("Código Exportação Fiscal - A Vista:", tesxcfop.rec.cod_exp_fiscal_av1, "s10").tip("A Vista com PIS/COFINS");
    f.entry("Código Exportação Fiscal - A Prazo:", tesxcfop.rec.cod_exp_fiscal_ap1, "s10").tip("A Prazo com PIS/COFINS");
    f.note("Código Exportação sem PIS/COFINS");
    f.entry("Código Exportação Fiscal - A Vista:", tesxcfop.rec.cod_exp_fiscal_av2, "s10").tip("A Vista sem PIS/COFINS");
    f.entry("Código Exportação Fiscal - A Prazo:", tesxcfop.rec.cod_exp_fiscal_ap2, "s10").tip("A Prazo sem PIS/COFINS");

    f.tab("Contábil");
    f.entry("Conta Crédito:", credit, "n010");

    f.prime([&](Form&) {
        // A new row belongs to the open type; the code entry is read-only, so this is where it
        // gets its value.
        tesxcfop.rec.id_empresa = tes.rec.id_empresa;
        tesxcfop.rec.cod_tes = tes.rec.codigo;
        tesxcfop.rec.ativo = 1;
        credit = creditHistory = 0;
    });
    // Stops at the first field missing and puts the cursor there. Product type and CFOP are also
    // the key of the credit account, so they must be filled before the hooks run.
    f.saveCheck([&](Form& form) {
        if (tesxcfop.rec.origem_destino.blank()) {
            form.focus(origin);
            return false;
        }
        if (tesxcfop.rec.tipo_produto.blank()) {
            form.focus(kind);
            return false;
        }
        // In the accounting table CFOP 0 marks the type's own row, so a CFOP row may not use it.
        if (tesxcfop.rec.cfop == 0) {
            form.focus(code);
            return false;
        }
        return true;
    });
    // The credit account of the row's CFOP and product type goes with the row.
    auto writeCredit = [&](Form& form) {
        // Keyed by the type's id, not by its code. Rows of the type with the same CFOP and product
        // type share one account, so saving this one changes it for the others as well. An account
        // and history of 0 leave no accounting row.
        if (!tes_sets::sendAll(tes_sets::creditStatements(accountingCompany(), tes.rec.id_tes, tesxcfop.rec.cfop,
                                                          product(), credit, creditHistory)))
            form.failSave();
    };
    f.afterInsert(writeCredit);
    f.afterChange(writeCredit);
    // Other rows of the type with the same CFOP and product type keep using it.
    f.afterDelete([](Form& form) {
        // Runs after the delete, when the CFOP row no longer counts in the NOT EXISTS test; the
        // record buffer still supplies its key values.
        if (QUERYSQL(tes_sets::creditDeleteUnshared(accountingCompany(), tes.rec.id_tes, tesxcfop.rec.id_empresa,
                                                    tesxcfop.rec.cod_tes, tesxcfop.rec.cfop, product())) != "1")
            form.failSave();
    });

    bool first = true;
    f.onRefresh([&](Form& form) {
        // Loads once only: a later refresh would put the stored account over the one the user has
        // typed.
        if (!first) return;
        first = false;
        // A new row keeps the zeros set when it was primed.
        if (form.inserting()) return;
        // Finding no row is normal: the account stays 0.
        if (QUERYSQL("SELECT conta_cre_ctb, hist_cre_ctb FROM calbet.tesxctb WHERE id_empresa=" +
                         n(accountingCompany()) + " AND id_tes=" + n(tes.rec.id_tes) +
                         " AND cfop=" + n(tesxcfop.rec.cfop) + " AND tipo_produto=" + TXTSQL(product(), 1) + ";",
                     &sql) == "1") {
            // The accounts are stored as text; empty text becomes 0.
            credit = static_cast<rt::Long>(std::strtol(std::string(sql.rec.c1.clipped()).c_str(), nullptr, 10));
            creditHistory = static_cast<rt::Long>(std::strtol(std::string(sql.rec.c2.clipped()).c_str(), nullptr, 10));
        }
        // The variables were changed behind the window's back, so the entry has to be redrawn.
        form.display();
    });
    f.run();
}
