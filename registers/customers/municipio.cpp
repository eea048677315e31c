// Municipalities: the list with its four orders and the form with the code
// checks; the imports live in municipio_import.cpp.
#include "registers/customers/municipio.h"

#include <array>
#include <utility>

#include "data/tables/dulvan.h"
#include "data/tables/tov.h"
#include "platform/utils.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "registers/customers/municipio_import.h"
#include "registers/customers/regiao.h"
#include "runtime/ui/message.h"

using namespace registers;
using rt::ui::Align;

namespace municipios {

// Integer division drops the last five digits: 3550308 / 100000 = 35, which gives "SP". A code
// shorter than seven digits leaves at most one digit, which no entry matches, so the result is
// empty; 99 stands in the table beside the states and gives "EX".
std::string ufOfIbge(rt::Long ibge) {
    static constexpr std::array<std::pair<int, const char*>, 28> states{{
        {11, "RO"}, {12, "AC"}, {13, "AM"}, {14, "RR"}, {15, "PA"}, {16, "AP"}, {17, "TO"},
        {21, "MA"}, {22, "PI"}, {23, "CE"}, {24, "RN"}, {25, "PB"}, {26, "PE"}, {27, "AL"},
        {28, "SE"}, {29, "BA"}, {31, "MG"}, {32, "ES"}, {33, "RJ"}, {35, "SP"}, {41, "PR"},
        {42, "SC"}, {43, "RS"}, {50, "MS"}, {51, "MT"}, {52, "GO"}, {53, "DF"}, {99, "EX"},
    }};
    rt::Long state = ibge / 100000;
    for (auto [code, uf] : states)
        if (code == state) return uf;
    return {};
}

// Splits off the last digit and compares it with MOD11 of the rest: for 12345, MOD11("1234") must
// equal 5. Zero passes first, since it means that there is no code.
bool stateCodeValid(rt::Long code) {
    if (code == 0) return true;
    return utils::MOD11(std::to_string(code / 10)) == code % 10;
}

}  // namespace municipios

namespace {


// Tells the user about a wrong digit before returning false, so callers need no message of their
// own. It serves both the field's check and the save check.
bool checkDigit(Form&) {
    if (municipios::stateCodeValid(municipio.rec.codigo)) return true;
    rt::ui::message("Digito verificador inválido!!! Verifique", "Mensagem", rt::ui::Icon::Exclamation, rt::ui::Ok);
    return false;
}

// The state follows from a nonzero IBGE code.
bool stateFromIbge(Form& f) {
    // With a zero code the state stays as the user typed it. A nonzero code overwrites it, even
    // with blank when ufOfIbge doesn't know the first two digits. The result is true either way,
    // so this check never holds the user in the field.
    if (municipio.rec.cod_rais != 0) {
        municipio.rec.estado = municipios::ufOfIbge(municipio.rec.cod_rais);
        f.display();
    }
    return true;
}

}  // namespace

// The two code tabs filter out rows without that code, so a municipality lacking one is found only
// through the name or Id tab. The Importar action passes this list on to importFile, which
// refreshes it after an import.
void BROWSEMUNIC() {
    List l(municipio, "BrowseMunic", "Municípios", 560, 340);
    l.ini("vrk01.INI").rights("Municipio").selectCaption("&Seleciona").form(UpdateMunic);
    l.column("Id", municipio.rec.id, "n06", Align::Right)
        .column("Município", municipio.rec.nome, "s30")
        .column("UF", municipio.rec.estado, "s2")
        .column("IBGE/RAIS", municipio.rec.cod_rais, "P##-#####Pb")
        .column("Código SRF", municipio.rec.codigo, "p####-#pB")
        .column("Cód. Federal", municipio.rec.codigo_federal, "n8b", Align::Right);
    l.tab("Município", "KEYNOME").incremental("Município:", "s30");
    l.tab("Id", "KEYID").entryLocator("Id:", "n06");
    l.tab("Código IBGE/RAIS", "KEYCOD_RAIS").tabFilter("codigo_ibge > 0").entryLocator("Código IBGE/RAIS:", "P##-#####P");
    l.tab("Código SRF", "KEYCODIGO").tabFilter("codigo_estadual > 0").entryLocator("Código SRF:", "p####-#p");
    l.action("Importar", "", [](List& list) { municipios::importFile(list); }, true);
    l.run();
}

// Edits one municipality in the shared record buffer. The field checks give feedback while typing,
// the save check repeats them and turns empty codes into NULL, and the refresh handler keeps the
// state field and the region name in step with the codes.
void UpdateMunic() {
    Form f(municipio, "UpdateMunic", "Município");
    f.ini("vrk01.INI")
        .titles("Novo Município", "Editar Município", "View Record")
        .routines(RIUpdateMunicipio, RIDeleteMunicipio, RIUpdateMunicipioBegin)
        .audit("municipio", municipio.rec.id, municipio.rec.nome)
        .serial("dulvan.municipio_id_municipio_seq", municipio.rec.id)
        .insertMode(InsertMode::StayOpen)
        .unique("KEYID", "Identificador")
        .unique("KEYCOD_RAIS", "Código Rais")
        .unique("KEYCODIGO", "Código Estadual")
        .historyKey(rt::ui::Key::Ctrl | rt::ui::Key::Grave)
        .buttons("&Ok", "&Cancelar");
    // Ok checks the codes again (a wrong check digit stops the save) and
    // writes a zero code as NULL, so that any number of rows lack one.
    f.saveCheck([](Form& form) {
        // The digit is tested before anything is changed, so a refused save leaves the state and
        // the NULL flags untouched.
        if (!checkDigit(form)) return false;
        // Derives the state once more, so that what is written agrees with the IBGE code whatever
        // the state field held.
        stateFromIbge(form);
        auto& t = form.table();
        if (municipio.rec.cod_rais == 0) t.setNull(t.fieldIndex("COD_RAIS"));
        if (municipio.rec.codigo == 0) t.setNull(t.fieldIndex("CODIGO"));
        return true;
    });
    f.entry("Id:", municipio.rec.id, "n06").readOnly();
    f.entry("Nome:", municipio.rec.nome, "s30");
    rt::ui::Control estado = f.entry("Estado:", municipio.rec.estado, "s2").control();
    f.entry("Código SRF:", municipio.rec.codigo, "p####-#p").check([](Form& form) {
        return municipio.rec.codigo == 0 || checkDigit(form);
    });
    // Leaving this field fills in the state, which the refresh handler then locks for as long as
    // the code is nonzero.
    f.entry("Código IBGE/RAIS:", municipio.rec.cod_rais, "P##-#####P").check(stateFromIbge);
    f.entry("Código Federal:", municipio.rec.codigo_federal, "n8");
    f.entry("População:", municipio.rec.populacao, "n13");
    f.entry("Região:", municipio.rec.id_regiao, "n06").lookup(regiao, regiao.rec.id_regiao, BrwRegiao, "PK_REGIAO");
    rt::ui::Prompt regionName = f.note("");
    regionName.beside();
    // The two control handles are captured by value, and the lambda is mutable because it calls
    // changing methods on them.
    f.onRefresh([estado, regionName](Form&) mutable {
        // The state can be typed only while there is no IBGE code to derive it from.
        estado.enable(municipio.rec.cod_rais == 0);
        std::string name;
        if (municipio.rec.id_regiao != 0) {
            // The lookup goes through the shared regiao buffer: it is cleared, given the key and
            // then read, so whatever it held before is lost. A region that is not found, or an id
            // of 0, leaves the name empty and so blanks the note.
            regiao.clear();
            regiao.rec.id_regiao = municipio.rec.id_regiao;
            if (regiao.get("PK_REGIAO") == 0) name = regiao.rec.descricao.clipped();
        }
        if (regionName.text() != name) regionName.text(name);
    });
    f.run();
}
