// Countries with the Central Bank's code, an export code and the Siscomex code.
#include "registers/customers/pais.h"

#include <string>

#include "data/sql.h"
#include "data/tables/dulvan.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "registers/common/search.h"
#include "runtime/core/text.h"

using namespace registers;
using rt::ui::Align;

namespace {

// Names beginning with the text ("%" and "_" keep their LIKE meaning; a text
// with a "%" of its own is taken as the whole pattern), accents and case ignored.
std::string nameFilter(const std::string& value) {
    return search::like("nome_pais", value, search::Like::AsTyped).condition;
}

std::string codeFilter(const std::string& value) {
    long code = std::strtol(value.c_str(), nullptr, 10);
    return code == 0 ? std::string() : "cod_pais = " + std::to_string(code);
}

}  // namespace

void BrowsePais() {
    List l(pais, "BrowsePais", "País");
    l.ini("vrk01.INI").popup(Popup::SelectOnly).form(Updatepais);
    l.column("Código", pais.rec.cod_pais, "n05", Align::Right).column("Nome", pais.rec.nome_pais, "s60");
    l.tabOrder("Nome", search::foldedOrder("nome_pais"), pais.rec.nome_pais).stepLocator().filterEntry("Nome:", "s19", nameFilter);
    l.tab("Código", "KEY_CODIGO").stepLocator().filterEntry("Código:", "n05", codeFilter);
    l.run();
}

void Updatepais() {
    Form f(pais, "Updatepais", "País");
    f.ini("vrk01.INI")
        .routines(RIUpdatePais, RIDeletePais, RIUpdatePaisBegin)
        .insertMode(InsertMode::Close)
        .unique("KEY_CODIGO", "Código")
        .unique("KEY_SISCOMEX", "Siscomex");
    f.entry("Código:", pais.rec.cod_pais, "n05").tip("Código do País");
    f.note("* Conforme o Banco Central do Brasil");
    f.entry("Nome:", pais.rec.nome_pais, "s60").tip("Nome do País");
    f.entry("Código Exportação:", pais.rec.cod_exportacao, "s10").tip("Código Exportação");
    f.entry("Código do país (SISCOMEX):", pais.rec.cod_pais_siscomex, "n03").tip("Código do país (SISCOMEX)");
    f.run();
}
