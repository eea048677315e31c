#include "maintenance/converte.h"

#include <string>

#include "data/connection.h"
#include "data/globals.h"
#include "data/tables/local.h"
#include "runtime/ui/message.h"
#include "runtime/ui/warning.h"
#include "runtime/ui/window.h"

namespace lumobd {
namespace {

// The stored fields are the declared ones: only the keys (or their options) differ.
bool sameFields(const rt::db::StoredLayout& stored, const rt::db::TableDecl& d) {
    if (stored.version != d.layoutVersion || stored.fields.size() != d.fields.size()) return false;
    for (std::size_t i = 0; i < d.fields.size(); ++i) {
        const auto& a = stored.fields[i];
        const auto& b = d.fields[i];
        if (a.name != b.name || a.type != b.type || a.size != b.size || a.places != b.places) return false;
    }
    return true;
}

// The runtime's error as the warnings report it: its text and its number.
std::string lastError() {
    std::string text = rt::db::fileerror();
    return (text.empty() ? "" : text + " ") + "(" + std::to_string(rt::db::errorcode()) + ")";
}

}  // namespace

bool openWithUpgrade(rt::db::Table& t, bool create) {
    const std::string file = t.name();
    rt::db::StoredLayout stored;
    if (!create && rt::db::readStoredLayout(file, stored) == rt::db::FileNotFoundErr) {
        rt::ui::standardWarning(30, file, lastError());
        return false;
    }
    int rc = t.openExclusive();
    if (rc == rt::db::InvalidFileErr) {
        if (rt::db::readStoredLayout(file, stored) == 0 && sameFields(stored, t.decl())) {
            if (rt::db::rebuildKeys(file, &t.decl()) != 0) {
                rt::ui::standardWarning(3, file, lastError());
                return false;
            }
            rc = t.openExclusive();
        }
        if (rc == rt::db::InvalidFileErr) {
            rt::ui::standardWarning(1, file, lastError());
            return false;
        }
    }
    if (rc != 0) {
        // Another station holding the file gives the runtime's "in use" text here.
        rt::ui::standardWarning(30, file, lastError());
        return false;
    }
    return true;
}

void ConverteBD() {
    std::string action, file;
    rt::ui::Window w("Converte BD - KWTA", 460, 200);
    w.group("Ação").entry("", action, "s60").readOnly(true);
    w.group("Arquivo").entry("", file, "s50").readOnly(true);
    auto convert = w.button("&Converte");
    auto close = w.button("&Fechar");
    w.open();
    auto show = [&](std::string a, std::string f) {
        action = std::move(a);
        file = std::move(f);
        w.display();
    };
    while (auto e = w.next()) {
        if (e.pressed(close) || e.closeRequest()) {
            w.close();
        } else if (e.pressed(convert)) {
            if (rt::ui::message("Confirma executar rotina de conversão de base de dados?", "Confirme",
                                rt::ui::Icon::Question, rt::ui::Yes | rt::ui::No) != rt::ui::Yes)
                continue;
            show("Configurando Pastas...", {});
            // An existing folder table is converted before it is read; a missing one is not made here.
            if (!openWithUpgrade(diret, false)) {
                w.close();
                break;
            }
            try {
                CONFIGDIRET();
            } catch (const startup::ConnectionFailed& x) {
                diret.close();
                rt::ui::message(x.what(), "Erro", rt::ui::Icon::Stop);
                w.close();
                break;
            }
            diret.close();
            show("Verificando Arquivos...", {});
            bool done = true;
            for (rt::db::Table* t : std::initializer_list<rt::db::Table*>{
                     &contas, &tolvamip, &estsaldo, &produto, &cfgsis, &auxiliar, &setor, &natxset, &lumopub,
                     &cfop2, &lumocfg, &varprod}) {
                show(action, t->name());
                if (!openWithUpgrade(*t, true)) {
                    done = false;
                    break;
                }
                t->close();
            }
            if (done) rt::ui::message("Fim do processamento!", "Mensagem", rt::ui::Icon::Exclamation);
            w.close();
        }
    }
}

}  // namespace lumobd
