// An expense-rate set is a dated set of rates and formulas the sale-price
// calculation reads. A company keeps one set per date and marks one of them
// as its default.
#include "registers/products/tabdesp.h"

#include <string>

#include "data/globals.h"
#include "data/tables/dulvan.h"
#include "data/tables/tov.h"
#include "registers/common/errors.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "registers/common/transaction.h"
#include "runtime/core/datetime.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"

using namespace registers;
using rt::ui::Align;

namespace {

constexpr const char* Rate = "n6.2";
// Label and stored value alternate: picking "Divisor/Preço Final" puts D in the field. Both base
// fields of the form share this list.
constexpr const char* BaseChoices = "Custo Reposição|#C|Divisor/Preço Final|#D";

std::string company() { return std::to_string(glo::id_empresa); }

// The default set's description carries " (padrão)".
std::string descriptionShown(const RowView& r) {
    std::string d(rt::clip(r.text(tabdesp.rec.descricao)));
    // Only a mark of 1 adds the suffix; the stored description is untouched.
    return r.text(tabdesp.rec.tab_padrao) == "1" ? d + " (padrão)" : d;
}

// The stored set as its company's default: the mark leaves every other set
// of the company, in the save's transaction.
void settleDefault(Form& form) {
    // Saving an unmarked set leaves the others alone, so a company may end up with no default. A
    // marked one, say id 7, clears the mark on the company's other sets and keeps its own.
    if (tabdesp.rec.tab_padrao != 1) return;
    std::string statement = "UPDATE tov.tabdesp SET tab_padrao=0 WHERE id_empresa=" +
                            std::to_string(tabdesp.rec.id_empresa) +
                            " AND NOT id_tabdesp=" + std::to_string(tabdesp.rec.id_tabdesp) + ";";
    // The row itself is already stored at this point, so a failed update has to fail the save too:
    // otherwise two sets could stay marked.
    if (sendOwn(statement.c_str()) == 0) return;
    warning(15, tabdesp.label());
    form.failSave();
}

// A copy of the highlighted set dated today (or the day after the source's
// date when that is today or later), never the default.
void duplicate(List& l) {
    if (!l.hasRow()) return;
    // The highlighted row may be gone or unreadable by now; the list is then refreshed instead of
    // copying a stale buffer.
    if (l.readCurrent(false) != 0) {
        warning(35, tabdesp.label());
        l.refresh();
        return;
    }
    if (rt::ui::message("Confirme duplicar tabela de despesas?", "Confirme?", rt::ui::Icon::Question,
                        rt::ui::Yes | rt::ui::No) != rt::ui::Yes)
        return;
    std::string source = tabdesp.position();
    rt::Long today = rt::today();
    // Data + Empresa is unique, so the copy needs another date than its source: one dated
    // yesterday gives today, one dated today gives tomorrow. Only the source's date is looked at;
    // if another set of the company already holds the new date, the add can be refused and its
    // error is shown.
    tabdesp.rec.data = tabdesp.rec.data.day < today ? today : tabdesp.rec.data.day + 1;
    tabdesp.rec.tab_padrao = 0;
    if (tabdesp.add() != 0) {
        SavedError e = lastError();
        std::string code = e.fileCode.empty() ? std::to_string(e.code) : e.fileCode;
        rt::ui::message(e.fileText.empty() ? e.text : e.fileText, "Erro (" + code + ")", rt::ui::Icon::Stop,
                        rt::ui::Ok);
    }
    // Done after success and failure alike: the buffer holds the copy's changed date and mark, so
    // the source is read again before the list looks for its row.
    tabdesp.reget(source);
    l.locateRecord();
}

}  // namespace

void BrwTabDesp() {
    List l(tabdesp, "BrwTabDesp", "Despesas (Taxas Cálculo Preço Venda)", 760, 340);
    l.ini("vrkest.ini").rights("Tab Despesas").popup(Popup::None).form(Updatetabdesp);
    l.column("Id", tabdesp.rec.id_tabdesp, "n06", Align::Right)
        .column("Data", tabdesp.rec.data, "d05b", Align::Center)
        .column("Descrição", descriptionShown, "s60", Align::Left, 20)
        .column("Imprevisto", tabdesp.rec.taxa_imprevisto, Rate, Align::Right)
        .column("", tabdesp.rec.base_calc_impr, "s1")
        .column("CPMF", tabdesp.rec.taxa_cpmf, Rate, Align::Right)
        .column("Adm.", tabdesp.rec.taxa_adm, Rate, Align::Right)
        .column("", tabdesp.rec.base_calc_adm, "s1")
        .column("Financeiro", tabdesp.rec.taxa_fin, Rate, Align::Right)
        .column("Perdas", tabdesp.rec.taxa_perdas, Rate, Align::Right)
        .groupHead("Taxas", 7);
    l.tab("Data", "KEYDATA").stepLocator();
    l.filter([] { return "id_empresa=" + company(); });
    l.action("&Duplicar", "Novo", duplicate);
    l.run();
}

void Updatetabdesp() {
    Form f(tabdesp, "Updatetabdesp", "Despesas (Taxas Cálculo Preço Venda)", 560, 440);
    std::string companyName;
    // Starts at -1 so that the first refresh looks the name up even for company 0. Both locals are
    // captured by reference below and must outlive f.run().
    rt::Long companyRead = -1;
    // settleDefault is hooked to both insert and change, and with a single transaction its failure
    // undoes the row as well.
    f.ini("vrkest.ini")
        .routines(RIUpdateTabdesp, RIDeleteTabdesp, RIUpdateTabdespBegin)
        .oneTransaction()
        .serial("tov.tabdesp_id_tabdesp_seq", tabdesp.rec.id_tabdesp)
        .unique("PK_TABDESP", "Id Tabela de Despesas (PK)")
        .unique("KEYDATA", "Data + Empresa")
        .audit("tabdesp", tabdesp.rec.id_tabdesp, tabdesp.rec.descricao)
        .okRunsChecks()
        .prime([](Form&) {
            // A new set starts active and with the current company's id, which the form shows
            // read-only.
            tabdesp.rec.ativa = 1;
            tabdesp.rec.id_empresa = glo::id_empresa;
        })
        .afterInsert(settleDefault)
        .afterChange(settleDefault);
    f.window().handle().packed();
    f.entry("Data:", tabdesp.rec.data, "d06b");
    f.entry("Id:", tabdesp.rec.id_tabdesp, "n08").readOnly().beside();
    f.entry("Empresa:", tabdesp.rec.id_empresa, "n06").readOnly();
    f.entry("", companyName, "s60").readOnly().beside();
    f.entry("Descrição:", tabdesp.rec.descricao, "s60");
    f.entry("Taxa Tributo Simples:", tabdesp.rec.taxa_trib_simples, Rate).tip("Taxa Imposto Estadual");
    f.entry("Taxa CPMF:", tabdesp.rec.taxa_cpmf, Rate).beside();
    f.entry("Taxa Imprevisto:", tabdesp.rec.taxa_imprevisto, Rate);
    f.dropList("Base:", tabdesp.rec.base_calc_impr, BaseChoices).beside().tip("Base Taxa Imprevisto").check([](Form&) {
        return !tabdesp.rec.base_calc_impr.blank();
    });
    f.entry("Taxa de Perdas:", tabdesp.rec.taxa_perdas, Rate).beside();
    f.entry("Taxa Administração:", tabdesp.rec.taxa_adm, Rate);
    f.dropList("Base:", tabdesp.rec.base_calc_adm, BaseChoices).beside().tip("Base Taxa Administração").check([](Form&) {
        return !tabdesp.rec.base_calc_adm.blank();
    });
    f.entry("Taxa Financeiro:", tabdesp.rec.taxa_fin, Rate).beside();
    // Values run from 1 to 4, so 0 means nothing chosen yet and the check refuses it; the profit
    // formula below works the same way with 1 and 2.
    f.dropList("Fórmula Cálculo do Frete", tabdesp.rec.fc_frete,
               "Vendedor/Estado|#1|Munícipio|#2|Região M3/KG|#3|Região Taxa (%)|#4")
        .check([](Form&) { return tabdesp.rec.fc_frete != 0; });
    f.entry("Capacidade Padrão Transporte (m3):", tabdesp.rec.cap_padrao_transp, Rate).beside();
    f.dropList("Fórmula de Cálculo do Lucro:", tabdesp.rec.fc_lucro, "Taxa s/Custo|#1|Taxa s/Preço de Venda|#2")
        .check([](Form&) { return tabdesp.rec.fc_lucro != 0; });
    f.dropList("Forma de Cálculo do ICMS:", tabdesp.rec.fc_icms, "Normal|#1|Simples|#2").beside();
    // 0 is a real choice here ("Não"), so this list has no check.
    f.dropList("Adicional Cálculo Comissão:", tabdesp.rec.adic_comissao, "Não|#0|Sim 1/12 avos|#1");
    f.check("Ativa", tabdesp.rec.ativa).beside();
    Field padrao = f.check("Tabela Padrão", tabdesp.rec.tab_padrao);
    padrao.beside();
    // Only an active set can be the default; the company's name beside its id.
    f.onRefresh([&companyName, &companyRead, padrao](Form& form) {
        // Clearing Ativa also takes the default mark off in the buffer, so settleDefault, which
        // reads that buffer after the save, leaves the other sets' marks alone. The box stays
        // disabled until the set is active again, and while viewing.
        bool active = tabdesp.rec.ativa != 0;
        if (!active && tabdesp.rec.tab_padrao != 0) {
            tabdesp.rec.tab_padrao = 0;
            form.display();
        }
        padrao.control().enable(active && form.action() != ViewRecord);
        if (companyRead == tabdesp.rec.id_empresa) return;
        // Remembered before the lookup: a failed one leaves the name blank and is not repeated
        // until the id changes.
        companyRead = tabdesp.rec.id_empresa;
        rt::db::TableOf<EmpresaRecord> emp;
        companyName.clear();
        if (emp.open() == 0) {
            emp.rec.id_empresa = tabdesp.rec.id_empresa;
            if (emp.get("PK_EMPRESAS") == 0) companyName = std::string(emp.rec.razao_social.clipped());
            emp.close();
        }
        form.display();
    });
    f.run();
}
