/*
 * Brings an installation's local tables to the layouts the program declares, driven from a small
 * window. openWithUpgrade takes one table: it tries a plain open and lets the error code choose
 * between a key rebuild, a field conversion and a stop. ConverteBD puts diret through it first,
 * because CONFIGDIRET runs with that table open, then checks settings and database upgrade, and
 * only then takes the other tables one by one. A refusal hands its text back in `stop` and becomes
 * an exit code.
 */
#include "maintenance/converte.h"

#include <mutex>
#include <string>

#include "data/auditlog.h"
#include "data/connection.h"
#include "data/globals.h"
#include "data/tables/local.h"
#include "maintenance/rules.h"
#include "platform/host.h"
#include "runtime/ui/message.h"
#include "runtime/ui/warning.h"
#include "runtime/ui/window.h"

namespace lumobd {
namespace {

// Compares fields by position, and the count is checked first because the loop indexes both lists.
// Keys are not compared, so a file refused by the open that still matches here needs only its keys
// rebuilt.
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

// Gives false in every case, so a failing branch can warn, set the closing text and leave in one
// return.
bool stopWith(int warning, const std::string& file, const char* text, std::string* stop) {
    rt::ui::standardWarning(warning, file, lastError());
    if (stop) *stop = text;
    return false;
}

}  // namespace

bool openWithUpgrade(rt::db::Table& t, bool create, std::string* stop) {
    const std::string file = t.name();
    const rt::db::TableDecl& d = t.decl();
    if (d.driver != rt::db::Driver::Local) {
        // Only local files are converted, created or recovered; a database table's error is shown as such.
        if (t.open() == 0) return true;
        rt::ui::message(rt::db::fileerror().empty() ? rt::db::error() : rt::db::fileerror(),
                        "Erro (" + std::to_string(rt::db::errorcode()) + ") " + d.label, rt::ui::Icon::Stop);
        // An empty text keeps halt in ConverteBD from showing a second box after this one.
        if (stop) *stop = {};
        return false;
    }
    rt::db::StoredLayout stored;
    // The folder table is not made here: it must be there before it is read.
    if (!create && rt::db::readStoredLayout(file, stored) == rt::db::FileNotFoundErr)
        return stopWith(30, file, "Disk Error", stop);
    int rc = t.open();  // a current file opens shared, as it is
    if (rc == 0) return true;
    if (rc == rt::db::FileNotFoundErr || rc == rt::db::PathNotFoundErr) {
        rt::db::StoredLayout made;
        // The file is looked for again after the failed open: still absent gives warning 4, any
        // other answer gives 5.
        return rt::db::readStoredLayout(file, made) == rt::db::FileNotFoundErr
                   ? stopWith(4, file, "File Creation Error!", stop)
                   : stopWith(5, file, "File Creation Error!", stop);
    }
    if (rc == rt::db::KeyFileErr) {
        if (rt::ui::standardWarning(2, file) != rt::ui::Yes) {
            if (stop) *stop = "Invalid Key!";
            return false;
        }
        if (rt::db::rebuildKeys(file) != 0) return stopWith(3, file, "Error Rebuilding Key!", stop);
    } else if (rc == rt::db::InvalidFileErr) {
        // The open refused the layout, so the file's own description is read to find what differs;
        // rc now holds this read's result.
        rc = rt::db::readStoredLayout(file, stored);
        if (rc == rt::db::AccessDenied) return stopWith(30, file, "Disk Error", stop);
        if (rc != 0) return stopWith(1, file, "Invalid File!", stop);
        if (!sameFields(stored, d)) {
            // Others wait for the conversion and then get the runtime's "in use".
            rc = rt::db::convertFile(file, d, convertRules(d.label));
            if (rc == rt::db::AccessDenied) return stopWith(30, file, "Disk Error", stop);
            if (rc != 0) return stopWith(1, file, "Invalid File!", stop);
        } else if (rt::db::rebuildKeys(file, &d) != 0) {
            return stopWith(3, file, "Error Rebuilding Key!", stop);
        }
    } else {
        return stopWith(30, file, "Disk Error", stop);
    }
    // A repaired file gets one more open and no second repair.
    if (t.open() != 0) return stopWith(30, file, "Disk Error", stop);
    return true;
}

// Closing the window without converting returns Done, because exit changes only on a stop. A
// confirmed run ends the loop whether it succeeds or not, while a No leaves the window waiting for
// another press.
int ConverteBD() {
    std::string action, file;
    int exit = Done;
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
    // A fatal stop: its text shown, the window closed, the code returned.
    auto halt = [&](const std::string& text, int code) {
        if (!text.empty()) rt::ui::message(text, "Converte BD", rt::ui::Icon::Stop);
        exit = code;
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
            std::string stop;
            if (!openWithUpgrade(diret, false, &stop)) {
                halt(stop, FileStop);
                break;
            }
            try {
                CONFIGDIRET();
            } catch (const startup::ConnectionFailed&) {
                // CONFIGDIRET left by exception, so the close further down is not reached and
                // diret must be closed here.
                diret.close();  // the failure has been shown
                exit = NoConnection;
                break;
            }
            diret.close();
            const startup::State& st = startup::lastState();
            // A file that was read can still fail here: when it led to no connection attempt, the
            // last of the three texts is shown. All three return Settings.
            if (st.config != startup::ConfigFile::Read || !st.connectionTried) {
                halt(st.config == startup::ConfigFile::Missing ? "vrktov.cfg não encontrado."
                     : st.config == startup::ConfigFile::Unreadable
                         ? "vrktov.cfg não pôde ser lido."
                         : "vrktov.cfg não informa o banco de dados (DataBase, seção Configuração).",
                     Settings);
                break;
            }
            if (!st.upgrade.ok) {
                halt("A atualização do banco de dados falhou.", UpgradeFailed);
                break;
            }
            show("Verificando Arquivos...", {});
            // The open does the work: each table is checked, repaired or created as needed, then
            // closed at once.
            for (rt::db::Table* t : std::initializer_list<rt::db::Table*>{
                     &contas, &tolvamip, &estsaldo, &produto, &cfgsis, &auxiliar, &setor, &natxset, &lumopub,
                     &cfop2, &lumocfg, &varprod}) {
                show(action, t->name());
                if (!openWithUpgrade(*t, true, &stop)) {
                    halt(stop, FileStop);
                    // Leaves only the for loop. If the third table fails, exit is FileStop (4),
                    // the later tables are not visited, the closing message is skipped, and the
                    // break after it ends the window loop.
                    break;
                }
                t->close();
            }
            if (exit == Done) rt::ui::message("Fim do processamento!", "Mensagem", rt::ui::Icon::Exclamation);
            break;
        }
    }
    // A stop or a finished run leaves the loop with the window still open; the close button has
    // already closed it.
    if (w.isOpen()) w.close();
    return exit;
}

int IniciaManutencao() {
    // Once per process: the boxes' buttons in Portuguese, as in the main program.
    static std::once_flag setUp;
    std::call_once(setUp, [] { rt::ui::setButtonCaptions("&Ok,&Sim,&Não,&Abortar,&Repetir,&Ignorar,&Cancelar,&Ajuda"); });
    // The maintenance program's audit rows: no operator, blanks for empty texts, the alert.
    setAuditForm(AuditForm::Maintenance);
    // The earlier state is remembered so that dragging is switched back on only if it was on
    // before.
    const bool dragging = host::dragFullWindows();
    if (dragging) host::setDragFullWindows(false);
    int rc = ConverteBD();
    if (dragging) host::setDragFullWindows(true);
    return rc;
}

}  // namespace lumobd
