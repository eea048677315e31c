#include "directory/lumotel.h"

#include <string>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/lumo.h"
#include "directory/globals.h"
#include "directory/guarded.h"
#include "directory/phone.h"
#include "directory/registers.h"
#include "directory/text.h"
#include "platform/utils.h"
#include "registers/common/frame.h"
#include "runtime/core/text.h"

using namespace registers;

namespace {

// A highlight prints at most this many phones in order (ordem is a byte).
constexpr long MaxOrder = 255;

// DDD in digits, a blank and the number in its 13 characters: how a change
// of a phone is told in the change description.
std::string phoneLine() { return std::to_string(lumotel.rec.ddd) + " " + lumotel.rec.telefone.str(); }

// The printing order a new phone of the highlight takes; 0 when the highlight is full.
long nextOrder() {
    std::string max = QUERYSQL("SELECT max(ordem) FROM lumo.telefones WHERE id_destaque=" +
                               std::to_string(lumotel.rec.id_destaque) + ";");
    long next = std::strtol(max.c_str(), nullptr, 10) + 1;
    return next > MaxOrder ? 0 : next;
}

// Another phone of the same owner's kind (the subscribers' own phones, or
// the phones of this highlight) with the number as it would be stored.
bool numberFree(const std::string& number) {
    const auto& r = lumotel.rec;
    std::string query = "select id_telefone from lumo.telefones where ddd=" + std::to_string(r.ddd) +
                        " and telefone=" + lumo3::TXTSQL(number);
    bool extension = r.tipo == "R";
    if (extension) query += " and ramal=" + std::to_string(r.ramal);
    query += " and id_telefone<>" + std::to_string(r.id_telefone);
    query += r.id_destaque == 0 ? " and id_destaque is null" : " and id_destaque=" + std::to_string(r.id_destaque);
    return lumo3::noDuplicate(query + " limit 1", extension ? "Telefone/Ramal já cadastrado!" : "Telefone já cadastrado!");
}

// The municipality's DDD of the subscriber being edited; 0 when none.
rt::Long municipalityDdd() {
    lumomun.rec.id_municipio = lumoassi.rec.id_municipio;
    if (lumomun.rec.id_municipio == 0 || lumomun.get() != 0) return 0;
    return lumomun.rec.ddd;
}

}  // namespace

void UPDATELUMOTEL() {
    const bool highlight = lumotel.rec.id_destaque != 0;
    rt::Long nextOrdem = 0;
    if (GlobalRequest == InsertRecord && highlight && (nextOrdem = nextOrder()) == 0) {
        lumo3::aviso("Limite de 255 telefones por destaque atingido!");
        GlobalRequest = 0;
        GlobalResponse = RequestCancelled;
        return;
    }
    enum class Mode { None, TollFree, Ordinary };
    const Mode mode = lumotel.rec.telefone.blank()             ? Mode::None
                      : lumo3::tollFree(lumotel.rec.telefone) ? Mode::TollFree
                                                               : Mode::Ordinary;
    rt::String<13> num;          // the number as typed and shown
    std::string oldLine;         // the phone as it was when the window opened

    Form f(lumotel, "Updatelumotel", "Telefone", 420, 220);
    f.ini("lumo3.INI")
        .titles("Novo", "Editar", "View Record")
        .historyKey(rt::ui::Key::Ctrl | rt::ui::Key::Apostrophe)
        .confirmCancel(false)
        .okRunsChecks()
        .routines(RIUpdateLumotel, RIDeleteLumotel, RIUpdateLumotelBegin)
        .serial("lumo.telefones_id_telefone_seq", lumotel.rec.id_telefone)
        .insertMode(InsertMode::Close)
        .unique("PK_TELEFONES", "Id Telefone (PK)")
        .unique("telefones_assinante_ddd_telefone_ramal", "DDD + Telefone + Ramal")
        .unique("telefones_destaque_ddd_telefone_ramal", "DDD + Telefone + Ramal")
        .prime([&](Form&) {
            auto& r = lumotel.rec;
            r.listar = "A";
            r.tipo = "T";
            r.ddd = municipalityDdd();
            if (highlight) {
                r.listar = "D";
                r.ordem = static_cast<rt::Byte>(nextOrdem);
            }
        });

    f.entry("Descrição:", lumotel.rec.descricao, "s20");
    Field tipo = f.dropList("Tipo:", lumotel.rec.tipo, " Telefone|#T| Fax|#X| PABX|#P| Celular|#C| Ramal|#R");
    f.entry("", lumotel.rec.id_telefone, "n08").readOnly().control().beside();
    Field ddd = f.entry("Telefone:", lumotel.rec.ddd, "n4").tip("DDD");
    Field number = f.entry("", num, "s13").tip("Telefone");
    number.control().beside();
    Field ramal = f.entry("Ramal:", lumotel.rec.ramal, "n4b");
    Field listar = f.dropList("Listar:", lumotel.rec.listar,
                              "Ambos (Principal+Destaque)|#A|Principal|#P|Destaque|#D|Sigilo (Principal)|#S");

    // Only an extension has an extension number; a highlight's phone is
    // always listed under the highlight.
    auto refresh = [&](Form& form) {
        bool extension = lumotel.rec.tipo == "R";
        if (!extension) lumotel.rec.ramal = 0;
        ramal.control().enable(extension);
        if (highlight) listar.control().disable();
        form.display();
    };
    auto showNumber = [&](Form& form) {
        if (!num.blank())
            rt::ui::Entry(&form.window(), number.control().id()).picture(lumo3::phoneEntryPicture(num));
    };
    tipo.check([&](Form& form) {
        refresh(form);
        return true;
    });
    // The number is compared as it will be stored: letters and digits only.
    number.check([&](Form& form) {
        num = utils::SOALFANUM(num.clipped());
        if (lumotel.rec.id_telefone != 0 && !numberFree(std::string(num.clipped()))) return false;
        showNumber(form);
        refresh(form);
        return true;
    });
    f.saveCheck([&](Form& form) {
        auto& r = lumotel.rec;
        if (mode == Mode::Ordinary && r.ddd == 0) {
            lumo3::aviso("Informe o DDD do telefone.");
            form.focus(ddd);
            return false;
        }
        if (r.id_destaque == 0) lumotel.setNull(fieldIndexOf(lumotel, &r.id_destaque));
        else lumotel.setNull(fieldIndexOf(lumotel, &r.id_assinante));
        r.telefone = utils::SOALFANUM(num.clipped());
        return true;
    });
    // Told in the change description only once the row is written, so that
    // a refused save (or its retry) tells nothing that did not happen.
    auto tell = [&](Form& form) {
        if (!form.changed()) return;
        glo::alterou_telefone = 1;
        std::string text = std::string(glo::alteracao.str()) + "Telefone de:" + oldLine + " Para:" + phoneLine() +
                           "\r\n";
        glo::alteracao = rt::charPrefix(text, 511);
    };
    f.afterInsert(tell);
    f.afterChange(tell);
    f.onEvent([&](Form& form, const rt::ui::Event& e) {
        if (!e.open()) return false;
        num = lumotel.rec.telefone.clipped();
        showNumber(form);
        oldLine = phoneLine();
        refresh(form);
        return true;
    });

    bool opened = lumomun.open() == 0;
    f.run();
    if (opened) lumomun.close();
}
