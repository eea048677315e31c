// Fiscal remarks ("I" rows of dulvan.tabobsfiscal), numbered and listed under
// the head-office company, so that every branch shares them.
#include "registers/fiscal/infcomp.h"

#include <string>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/dulvan.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"

using namespace registers;
using rt::ui::Align;

namespace {

std::string headOffice() { return std::to_string(glo::id_empmatriz); }

std::string clipped(std::string_view s) { return std::string(rt::clip(s)); }

std::string addressee(const RowView& r) {
    std::string v = r.text(tabobsfiscal.rec.interesse);
    return v == "C" ? "Contribuinte" : v == "F" ? "Fisco" : "";
}

// Another remark of the row's company already has the nickname (a blank one
// matches none).
bool nicknameFree(Form&) {
    std::string nick = clipped(tabobsfiscal.rec.apelido.str());
    if (nick.empty()) return true;
    std::string count = QUERYSQL("SELECT count(*) FROM dulvan.tabobsfiscal WHERE tipo = 'I' AND id_empresa = " +
                                 std::to_string(tabobsfiscal.rec.id_empresa) + " AND apelido = " + TXTSQL(nick) +
                                 " AND id_tabobsfiscal <> " + std::to_string(tabobsfiscal.rec.id_tabobsfiscal));
    if (count == "0") return true;
    // A failed count (already shown) stops the save too.
    if (!count.empty()) rt::ui::message("Apelido ja Existe!", "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok);
    return false;
}

// A blank nickname is stored as NULL, so that any number of remarks may lack one.
bool blankNicknameNull(Form&) {
    int i = tabobsfiscal.fieldIndex("APELIDO");
    if (clipped(tabobsfiscal.rec.apelido.str()).empty()) tabobsfiscal.setNull(i);
    else tabobsfiscal.clearNull(i);
    return true;
}

void primeNew(Form&) {
    tabobsfiscal.rec.tipo = "I";
    tabobsfiscal.rec.id_empresa = glo::id_empmatriz;
    rt::Long next = 1;
    nextNumber(tabobsfiscal, "KEYCODIGO", fieldIndexOf(tabobsfiscal, &tabobsfiscal.rec.codigo),
               "tipo = 'I' AND id_empresa = " + headOffice(), next);
    tabobsfiscal.rec.codigo = next;
}

}  // namespace

void BrowseInfComp() {
    // A company without a head office in dulvan.empresa is its own: the one
    // write of this global after start-up.
    if (glo::id_empmatriz == 0) glo::id_empmatriz = glo::id_empresa;
    std::string office = clipped(QUERYSQL("SELECT nome FROM dulvan.empresa WHERE id_empresa=" + headOffice()));
    List l(tabobsfiscal, "BrowseInfComp", "Tabela de Informação Complementar do Documento Fiscal - " + office, 620);
    l.form(UpdInfComp).viewButton("&Consulta", true);
    l.column("Código", tabobsfiscal.rec.codigo, "n06", Align::Right)
        .column("Apelido", tabobsfiscal.rec.apelido, "s20")
        .column("Interesse", addressee, "s12")
        .column("Descrição Resumida", tabobsfiscal.rec.descr_resumida, "s50");
    l.tab("Código", "KEYCODIGO").entryLocator("Código:", "n06");
    l.tab("Apelido", "KEYAPELIDO").entryLocator("Apelido:", "s20");
    l.tab("Descrição", "KEYDESCR_RESUMIDA").entryLocator("Descrição resumida:", "s50");
    l.filter([] { return "id_empresa=" + headOffice() + " and tipo = 'I'"; });
    l.run();
}

void UpdInfComp() {
    Form f(tabobsfiscal, "UpdInfComp", "Informação Complementar", 560, 360);
    f.routines(RIUpdateTabobsfiscal, RIDeleteTabobsfiscal, RIUpdateTabobsfiscalBegin)
        .okRunsChecks()
        .unique("PK_TABOBS", "Id")
        .unique("KEYCODIGO", "Código + Tipo + Empresa")
        .unique("KEYAPELIDO", "Apelido + Empresa")
        .unique("KEYDESCR_RESUMIDA", "Descrição Resumida + Código")
        .prime(primeNew)
        .saveCheck(blankNicknameNull);
    f.window().handle().packed();
    // The code stays open on an insert: after another station took the
    // proposed one the user types another.
    f.entry("Código:", tabobsfiscal.rec.codigo, "n06").insertOnly();
    f.entry("Código Exportação:", tabobsfiscal.rec.cod_exp, "n06").beside();
    f.entry("Des. resumida:", tabobsfiscal.rec.descr_resumida, "s50");
    f.entry("Apelido:", tabobsfiscal.rec.apelido, "s20").check(nicknameFree);
    // Ok without an addressee only moves to it.
    f.dropList("Interesse:", tabobsfiscal.rec.interesse, "Fisco|#F|Contribuinte|#C")
        .tip("Tipo de MSG")
        .required()
        .stopsSilently()
        .beside();
    f.text("Descrição:", tabobsfiscal.rec.descricao);
    f.run();
}
