// Cost centres. The form keeps the mask laid out by level and its parent a
// synthetic centre of the same company; the list refuses to delete a parent.
#include "registers/accounting/ccusto.h"

#include <cstdlib>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/dulvan.h"
#include "data/tables/passthrough.h"
#include "platform/printer/printer.h"
#include "registers/accounting/ccusto_import.h"
#include "registers/accounting/ctbconta_lista.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "registers/common/search.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"

using namespace registers;
using rt::ui::Align;

namespace costcentre {

// Keeps the digits and puts dots after the 2nd, 5th, 8th and 11th, but only when another digit
// follows: "01002" becomes "01.002" and "01" stays as it is. Dots already typed are dropped and
// set again, so a mask laid out before comes back unchanged. Fourteen digits fill the 18
// characters; what goes beyond is cut.
std::string normalMask(std::string_view typed) {
    std::string digits;
    for (char c : typed)
        if (c >= '0' && c <= '9') digits += c;
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        out += digits[i];
        if ((i == 1 || i == 4 || i == 7 || i == 10) && i + 1 < digits.size()) out += '.';
    }
    return out.substr(0, 18);
}

// The first level takes two characters and each further one a dot and three digits, hence 2, 6,
// 10, 14 and 18. A half-typed group such as "01.00" is refused.
bool maskLengthValid(std::string_view mask) {
    std::size_t n = rt::clip(mask).size();
    return n == 2 || n == 6 || n == 10 || n == 14 || n == 18;
}

// One more than the number of dots: "01.002.003" is level 3. An empty mask also counts as level 1,
// so the length has to be checked separately.
int levelOf(std::string_view mask) {
    int level = 1;
    for (char c : rt::clip(mask))
        if (c == '.') ++level;
    return level;
}

std::string parentMask(std::string_view mask) {
    static const std::size_t lengths[] = {0, 0, 2, 6, 10, 14};
    // The table is indexed by the mask's own level and gives the length of the mask above:
    // "01.002.003" is level 3 and keeps 6 characters, "01.002". Level 1 has no parent, and levels
    // past 5 would read beyond the table, so both return an empty string.
    int level = levelOf(mask);
    if (level < 2 || level > 5) return {};
    return std::string(rt::clip(mask).substr(0, lengths[level]));
}

std::string classificationText(std::string_view code) {
    code = rt::clip(code);
    if (code == "PR") return "Produtivo";
    if (code == "AU") return "Auxiliar";
    if (code == "AD") return "Administrativo";
    return {};
}

}  // namespace costcentre

namespace {

void warn(const std::string& text) { rt::ui::message(text, "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok); }

std::string company() { return std::to_string(ccusto.rec.id_empresa); }

// Another row of the company with this mask: its type and code in sql's
// first two columns; false when none.
bool otherWithMask(std::string_view mask) {
    // Leaving out the record's own id lets a centre be saved again under its own mask. The call
    // overwrites the shared sql buffer, so a caller that needs the type and code must read them
    // before the next query that fills it.
    return QUERYSQL("SELECT tipo, codigo FROM dulvan.ccusto WHERE id_empresa=" + company() +
                        " AND id_ccusto<>" + std::to_string(ccusto.rec.id_ccusto) +
                        " AND mascara=" + TXTSQL(mask, 1) + " LIMIT 1;",
                    &sql) == "1";
}

void noParent() {
    // The number is zeroed as well as marked null, so code that reads only the field sees 0 and
    // not an earlier parent's code.
    ccusto.rec.cod_nivel_ant = 0;
    ccusto.setNull(fieldIndexOf(ccusto, &ccusto.rec.cod_nivel_ant));
}

// The mask's checks: when typed (laid out first) and again at Ok.
bool maskChecks(Form& form) {
    auto& r = ccusto.rec;
    // False while the mask is being typed, true at Ok. Only the typed pass lays the mask out; only
    // the Ok pass tests the level's range and that the parent exists.
    const bool saving = form.validating();
    if (otherWithMask(r.mascara.clipped())) {
        warn("Mascara já cadastrado");
        return false;
    }
    if (!saving) r.mascara = costcentre::normalMask(r.mascara.clipped());
    const std::string mask(r.mascara.clipped());
    if (!costcentre::maskLengthValid(mask)) {
        warn("Mascara (" + mask + " ) Invalida.|Tamanho: " + std::to_string(rt::charCount(mask)));
        noParent();
        std::string digits;
        for (char c : mask)
            if (c >= '0' && c <= '9') digits += c;
        // The bad mask goes back to bare digits, without the dots, for the user to go on typing,
        // and the parent worked out for an earlier mask is already cleared.
        r.mascara = digits;
        form.display();
        return false;
    }
    r.nivel = static_cast<rt::Byte>(costcentre::levelOf(mask));
    if (r.nivel == 1) {
        noParent();
    } else {
        bool found = otherWithMask(costcentre::parentMask(mask));
        // A centre of type A cannot have others below it, so a mask under one is refused both when
        // typed and at Ok.
        if (found && sql.rec.c1.clipped() == "A") {
            warn("Situação do codigo do nivel anterior não poder ser analitico.");
            form.display();
            return false;
        }
        // A missing parent does not stop the typed pass: the code becomes 0, and the lookup at Ok
        // then refuses the record unless a centre with code 0 exists.
        r.cod_nivel_ant = found ? static_cast<rt::Long>(std::atol(std::string(sql.rec.c2.clipped()).c_str())) : 0;
        ccusto.clearNull(fieldIndexOf(ccusto, &ccusto.rec.cod_nivel_ant));
    }
    form.display();
    if (!saving) return true;
    if (r.nivel < 1 || r.nivel > 5) {
        warn("Nivel Inválido");
        return false;
    }
    // Looks the parent up by code within the company, since cod_nivel_ant holds the parent's
    // codigo and not its id_ccusto.
    if (r.nivel > 1 && QUERYSQL("select id_ccusto from dulvan.ccusto where id_empresa = " + company() +
                                " and codigo = " + std::to_string(r.cod_nivel_ant))
                           .empty()) {
        warn("Codigo do nivel anterior não existe");
        return false;
    }
    return true;
}

void primeNew(Form&) {
    auto& r = ccusto.rec;
    r.ativo = 1;
    // Must be set before the code is proposed below, because company() reads it from this record.
    r.id_empresa = glo::id_empresa;
    r.classificacao = "PR";
    r.tipo = "A";
    // Proposes the company's highest code plus one: after 41 comes 42. With no centres yet the
    // query result is empty, atol gives 0 and the first code is 1. A code already in the record is
    // kept.
    if (r.codigo == 0)
        r.codigo = static_cast<rt::Long>(std::atol(QUERYSQL("select codigo from dulvan.ccusto where id_empresa=" +
                                                            company() + " order by codigo desc limit 1")
                                                       .c_str())) +
                   1;
}

std::string auditText(Form&) {
    auto& r = ccusto.rec;
    // Only the first 20 characters of the description go in, so a change further along does not
    // show in this text.
    return "Masc: " + std::string(r.mascara.clipped()) + ". Desc: " +
           std::string(rt::clip(rt::charPrefix(r.descricao.str(), 20))) + ". Tp: " + std::string(r.tipo.clipped()) +
           ". Ativo: " + (r.ativo ? "1" : "0");
}

// A centre that another names as its level above stays.
bool deleteGuard(List&, rt::Long action) {
    // Inserting, editing and viewing pass straight through; only a deletion needs the query for
    // centres below this one.
    if (action != DeleteRecord) return true;
    if (QUERYSQL("select id_ccusto from dulvan.ccusto where id_empresa = " + company() +
                 " and cod_nivel_ant = " + std::to_string(ccusto.rec.codigo))
            .empty())
        return true;
    warn("Impossivel excluir pois esta vinculado ao centro de custo com nivel superior ");
    return false;
}

std::string situation(const std::string& v) { return v == "1" || v == "0" ? "ativo=" + v : std::string(); }

}  // namespace

void BROWSECCUSTO() {
    // The FALSE makes the setting last for the whole database session and not just the current
    // transaction.
    QUERYSQL("SELECT SET_CONFIG('vrk.semaforo', '0', FALSE);");
    // Copied once when the list opens, so its filter stays on this company even if the global
    // changes while the list is up.
    const std::string companyId = std::to_string(glo::id_empresa);
    List l(ccusto, "BrowseCCUSTO", " Centro de Custo", 720, 400);
    l.ini("vrktov.ini")
        .rights("CCUSTO", "Novo|Editar|Consultar|Excluir")
        .selectCaption("&Selecionar")
        .viewButton("Con&sulta")
        .popup(Popup::SelectOnly)
        .form(UPDATECCUSTO)
        .beforeForm(deleteGuard)
        .rows(10);
    l.column("Código", ccusto.rec.codigo, "n06", Align::Right)
        .column("Mascara", ccusto.rec.mascara, "s18")
        .column("Descrição",
                [](const RowView& r) {
                    return accounting::indentedName(r.text(ccusto.rec.descricao), r.text(ccusto.rec.tipo),
                                                    std::atoi(r.text(ccusto.rec.nivel).c_str()));
                },
                "", Align::Left, 40)
        .column("Tipo", ccusto.rec.tipo, "s1", Align::Center)
        .column("Classificação",
                [](const RowView& r) { return costcentre::classificationText(r.text(ccusto.rec.classificacao)); },
                "", Align::Left, 14)
        .column("Nível", ccusto.rec.nivel, "n1", Align::Center);
    // Synthetic centres, the ones that can have others below them, stand out in bold.
    l.rowStyle([](const RowView& r) {
        rt::ui::RowStyle s;
        s.bold = r.text(ccusto.rec.tipo) == "S";
        return s;
    });
    l.tab("Codigo", "KEYCODIGO").entryLocator("Código:", "n06");
    l.tab("Mascara", "KEYMASCARA").entryLocator("Mascara:", "s18");
    // Turns the typed text into a condition on descricao; blank text sets none. When the search
    // changes the pattern, the changed text is written back to the entry. The 2 given to entryText
    // matches this tab's place counted from zero, so keep the two in step when tabs are added or
    // moved.
    l.tab("Descrição", "KEYDESCRICAO").filterEntry("Descrição:", "s40", [&l](const std::string& v) {
        if (rt::clip(v).empty()) return std::string();
        auto s = search::like("descricao", v, search::Like::AsTyped);
        if (s.pattern != std::string(rt::clip(v))) l.entryText(2, s.pattern);
        return s.condition;
    });
    l.filter([companyId] { return "id_empresa = " + companyId; });
    l.dropFilter("Situação:", " Ativo|#1| Inativo|#0| Todos|#2", "1", situation);
    // The report runs only when the printer set-up returns true.
    l.action("&Relatorio", "", [](List&) {
        if (printer::CONFIGIMPRESSORA()) costcentre::printList();
    });
    l.action("Importar", "Novo", [](List& list) {
         costcentre::importCostCentres();
         list.refresh();
     }).actionTip("Layout importação (Arquivo CSV Excel):\nMascara;Nivel;A/S;Descriçao;");
    l.run();
}

void UPDATECCUSTO() {
    auto& r = ccusto.rec;
    Form f(ccusto, "Updateccusto", "Form ccusto", 460, 340);
    // okRunsChecks matters to maskChecks, which leaves its final tests on the level and the parent
    // for Ok.
    f.ini("vrktov.ini")
        .titles("Novo", "Editar", "Consultar")
        .routines(RIUpdateCcusto, RIDeleteCcusto, RIUpdateCcustoBegin)
        .serial("dulvan.ccusto_id_ccusto_seq", r.id_ccusto)
        .okRunsChecks()
        .unique("PK_CCUSTO", "Id Centro de Custo (PK)")
        .unique("KEYCODIGO", "Código + Empresa")
        .unique("KEYMASCARA", "Mascara")
        .audit("ccusto", [](Form&) { return std::to_string(ccusto.rec.id_ccusto); }, auditText)
        .prime(primeNew);
    f.note("Ex: 99.999.999.999.999");
    // Centres below this one hold its code in cod_nivel_ant, so changing it later would cut them
    // off; it can be entered only on a new record.
    f.entry("Código:", r.codigo, "n06").insertOnly();
    f.check("Ativo", r.ativo).control().beside();
    f.entry("Mascara:", r.mascara, "s18").check(maskChecks);
    f.entry("Descrição:", r.descricao, "s40");
    // Fixed after insertion as well: turning a synthetic centre into an analytic one would leave
    // the centres below it under a type that maskChecks refuses as a parent.
    Field kind = f.dropList("Tipo:", r.tipo, "Analítico|#A|Sintetico|#S").insertOnly();
    Field classification =
        f.dropList("Classificação:", r.classificacao, "Produtivo|#PR|Auxiliar|#AU|Administrativo|#AD");
    // This and the parent code below are filled in by maskChecks from the mask, so the user cannot
    // set them apart from it.
    f.entry("Nível:", r.nivel, "n1").readOnly();
    f.entry("Código Nível Anterior:", r.cod_nivel_ant, "n06").readOnly().beside();
    // Ok without a cost type only moves to it.
    f.dropList("Tipo Custo:", r.tipo_custo, "Fixo|#F|Variavel|#V")
        .check([](Form& form) { return !form.validating() || !ccusto.rec.tipo_custo.clipped().empty(); })
        .stopsSilently();
    // The two fields are captured by value so that the cursor can go to the one left empty.
    // Classification is tested first, so when both are empty only its message appears.
    f.saveCheck([kind, classification](Form& form) {
        if (ccusto.rec.classificacao.clipped().empty()) {
            warn("Informe a classificação!");
            form.focus(classification);
            return false;
        }
        if (ccusto.rec.tipo.clipped().empty()) {
            warn("Informe o Tipo!");
            form.focus(kind);
            return false;
        }
        return true;
    });
    f.run();
}
