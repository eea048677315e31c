// The window of the typesetting export: edition, municipality, letters and
// file; the file itself is written by exportTypesetting().
#include <string>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/lumo.h"
#include "directory/typesetting.h"
#include "platform/access/access.h"
#include "registers/common/frame.h"
#include "runtime/ini/ini.h"
#include "runtime/proc/registry.h"
#include "runtime/ui/filedialog.h"
#include "runtime/ui/message.h"
#include "runtime/ui/window.h"

namespace {

// Names the right both where it is checked on entry and where Ctrl+F8 sets it, so the two must
// stay the same.
constexpr const char* RightsKey = "Exporta Assinantes";
constexpr const char* Section = "Exportar Texto";

std::string settingsFile() { return rt::ini::userFile("ListLumo"); }

// The edition of the id into the buffer; cleared (blank description) when none has it.
bool readEdition(rt::Long id) {
    // The result is left in the shared lumolist buffer, which the window's description entry shows
    // directly. Id 0 counts as no edition and is not looked up.
    lumolist.rec.id = id;
    if (id != 0 && lumolist.get() == 0) return true;
    lumolist.clear();
    return false;
}

// The directory municipalities as "name - state", each row positioned by its id.
std::vector<rt::ui::Row> municipalities() {
    std::vector<rt::ui::Row> out;
    rt::db::TableOf<SqlRecord> q;
    q.open();
    // A failed query leaves the list empty. The id goes into the position as plain text, the form
    // in which the window later compares and parses it.
    if (q.sendSQL("select id_municipio,nome,estado from lumo.municipios order by nome") == 0)
        while (q.next() == 0)
            out.push_back({{std::string(q.rec.c2.clipped()) + " - " + std::string(q.rec.c3.clipped())},
                           std::string(q.rec.c1.clipped())});
    q.close();
    return out;
}

}  // namespace

void EXPARQTXT() {
    GlobalRequest = 0;
    const useraccess::Operator op(AppNumQueue.appnum());
    // Only the lowest bit of the answer grants entry. The test comes before the tables are opened,
    // so a refusal has nothing to close.
    if (!(useraccess::ds_Allowed(op, RightsKey) & 1)) {
        useraccess::ds_AccessMessage("AccessRestricted");
        return;
    }
    for (auto* t : std::initializer_list<rt::db::Table*>{&lumoassi, &lumocont, &lumolist, &lumologr, &lumomun, &lumotel})
        t->open();
    // Closes the tables in the reverse of their opening order, however the procedure is left from
    // here on.
    struct Release {
        ~Release() {
            for (auto* t : std::initializer_list<rt::db::Table*>{&lumotel, &lumomun, &lumologr, &lumolist, &lumocont,
                                                                 &lumoassi})
                t->close();
        }
    } release;

    lumo3::TypesettingChoice c;
    c.path = rt::ini::get(settingsFile(), Section, "Nome Arquivo");
    // Without a saved municipality this is 0.
    c.municipio = static_cast<rt::Long>(std::strtol(rt::ini::get(settingsFile(), Section, "Municipio", "0").c_str(), nullptr, 10));
    rt::Long lista = 0, quantidade = 0;
    std::string first = " ", last = "Z";
    lumolist.clear();

    rt::ui::Window w("Exporta Assinantes", 520, 330);
    w.remember("lumo3.INI", "ExpArqTXT");
    w.alert({rt::ui::CtrlF8});
    auto edition = w.entry("Lista:", lista, "n06").tip("Identificador");
    // Bound to the record buffer itself: whatever readEdition() or the edition browse loads there
    // appears at the next display.
    w.entry("", lumolist.rec.descricao, "s40").readOnly().beside();
    w.prompt("Municipio:");
    rt::ui::VectorSource rows(municipalities());
    auto list = w.list({{"", "", 30, rt::ui::Align::Left}});
    list.source(rows).rows(6);
    auto file = w.entry("Nome arquivo:", c.path, "s199");
    auto localizar = w.button("&Localizar");
    w.entry("Letra inicial:", first, "s1");
    w.entry("Letra final:", last, "s1");
    auto bar = w.progress(0, 1000);
    w.entry("Nº de exportados:", quantidade, "n05").readOnly();
    auto gerar = w.button("&Gerar");
    auto fechar = w.button("&Fechar");

    // Brings the window in line with the current edition and municipality. locate() may leave
    // another row current, so its position is compared in full; on a mismatch the highlight is
    // removed, and no municipality looks chosen that the export would not use.
    auto refresh = [&] {
        readEdition(lista);
        list.locate(std::to_string(c.municipio));
        if (!list.current() || list.current()->position != std::to_string(c.municipio)) list.highlight(-1);
        w.display();
    };
    w.open();
    refresh();
    while (auto e = w.next()) {
        if (e.keyed(rt::ui::CtrlF8)) {
            useraccess::ds_SetAccess(op, RightsKey, "Access" + std::string(31, '|'));
        } else if (e.accepted(edition)) {
            // An unknown number opens the edition browse, which returns its choice in the lumolist
            // buffer. If it is cancelled, the focus goes back to the entry and refresh() blanks
            // the description.
            if (!readEdition(lista)) {
                GlobalRequest = registers::SelectRecord;
                rt::proc::call("BROWSELUMOLIST");
                if (GlobalResponse == registers::RequestCompleted) {
                    lista = lumolist.rec.id;
                } else {
                    w.select(edition);
                }
            }
            refresh();
        } else if (e.newSelection(list)) {
            if (const auto* r = list.current()) c.municipio = static_cast<rt::Long>(std::strtol(r->position.c_str(), nullptr, 10));
        } else if (e.pressed(localizar)) {
            std::string chosen = rt::ui::fileDialog({"Selecione arquivo", "Texto|*.TXT", c.path, true});
            // An empty answer keeps the path already entered.
            if (!chosen.empty()) c.path = chosen;
            w.display();
            w.select(file);
        } else if (e.pressed(gerar)) {
            // File and municipality are saved before the edition is checked, so they are
            // remembered even when the export does not start.
            rt::ini::put(settingsFile(), Section, "Nome Arquivo", rt::clip(c.path));
            rt::ini::put(settingsFile(), Section, "Municipio", std::to_string(c.municipio));
            if (lista == 0) {
                rt::ui::message("Lista não informada!", "Atenção", rt::ui::Icon::Exclamation);
                w.select(edition);
                continue;
            }
            // These three are edited in local variables and copied only now; path and municipality
            // are already kept in the choice by their own controls.
            c.lista = lista;
            c.first = first;
            c.last = last;
            rt::ui::setCursor(rt::ui::Cursor::Wait);
            lumo3::exportTypesetting(c, [&](long n) {
                // The window follows every 100th listing: a redisplay per row
                // would cost more than the row.
                if (n % 100 != 0) return;
                quantidade = static_cast<rt::Long>(n);
                // The bar starts over every 1000 listings: at 2300 it stands at 300, while the
                // counter beside it shows 2300.
                bar.value(static_cast<int>(n % 1000));
                w.display();
            });
            rt::ui::setCursor(rt::ui::Cursor::Normal);
            // Count and bar go back to zero for the next run; refresh() reloads the edition and
            // redraws.
            quantidade = 0;
            bar.value(0);
            refresh();
        } else if (e.pressed(fechar)) {
            w.close();
        }
    }
}
