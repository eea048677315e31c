// Customer types ("Tipo Correntista"), rows of type "TPC" of auxiliar. A new
// type is numbered when its form opens: the frame adds a held placeholder
// with the next id and code and removes it on every way out but Ok.
#include "registers/customers/tipocor.h"

#include <string>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/local.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "runtime/ui/message.h"

using namespace registers;
using rt::ui::Align;

namespace {

constexpr const char* OnlyTypes = "tipo = 'TPC'";

// The next id over every row of the table, the next code among the types.
int numberType(Form&) {
    auxiliar.rec.tipo = "TPC";
    rt::Long id = 0, code = 0;
    if (int rc = nextNumber(auxiliar, "KEYID", auxiliar.fieldIndex("ID"), "", id)) return rc;
    if (int rc = nextNumber(auxiliar, "KEYTIPO", auxiliar.fieldIndex("CODIGO"), OnlyTypes, code)) return rc;
    auxiliar.rec.id = id;
    auxiliar.rec.codigo = code;
    return 0;
}

// Customers keep their type by its code, which the next new type would take
// again: a type in use is not deleted.
bool inUse() {
    std::string n = QUERYSQL("SELECT count(*) FROM tov.corrent WHERE id_tipo=" + std::to_string(auxiliar.rec.codigo));
    if (n.empty() || n == "0") return false;
    rt::ui::message("Este tipo de correntista não pode ser excluído:|" + n +
                        (n == "1" ? " correntista é deste tipo." : " correntistas são deste tipo."),
                    "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok);
    return true;
}

}  // namespace

void BrwTipoCor() {
    List l(auxiliar, "BrwTipoCor", "Tipo Correntista");
    l.ini("vrk01.INI").rights("Tipo Correntista", "").form(UpdateTipoCor).filter([] { return std::string(OnlyTypes); });
    l.column("Código", auxiliar.rec.codigo, "n06", Align::Right)
        .column("Descrição", auxiliar.rec.descricao, "s40")
        .column("Tipo", auxiliar.rec.tipo, "s3")
        .column("Id", auxiliar.rec.id, "n06", Align::Right);
    l.tab("Descrição", "KEYDESCRICAO").incremental("Descrição:", "s40");
    l.tab("Código", "KEYCODIGO").entryLocator("Código:", "n06");
    l.run();
}

void UpdateTipoCor() {
    if (GlobalRequest == DeleteRecord && inUse()) {
        GlobalResponse = RequestCancelled;
        return;
    }
    Form f(auxiliar, "UpdateTipoCor", "Update the auxiliar File");
    f.ini("vrk01.INI")
        .titles("Novo", "Editar", "View Record")
        .routines(RIUpdateAuxiliar, RIDeleteAuxiliar, RIUpdateAuxiliarBegin)
        .insertMode(InsertMode::StayOpen)
        .autoNumber(numberType)
        .unique("KEYID", "Id")
        .unique("KEYCODIGO", "Código + Tipo")
        .unique("KEYTIPO", "Tipo + Código")
        .unique("KEYSIGLA", "Sigla")
        .historyKey(rt::ui::Key::Ctrl | rt::ui::Key::Apostrophe);
    f.tab("Tipo Correntista");
    f.entry("Código:", auxiliar.rec.codigo, "n06").insertOnly();
    f.entry("Descrição:", auxiliar.rec.descricao, "s40");
    f.entry("Tab. Despesa Padrão:", auxiliar.rec.id_vinc1, "n06");
    f.run();
}
