// main: the frame procedure. Refuses to start while a station-close signal is
// fresh, connects, logs the user in, checks the menu right, loads the company
// settings, converts the old local files once, and then serves the menu until
// the user leaves or a station-close signal shows up.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>

#include "data/connection.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/local.h"
#include "platform/access/access.h"
#include "platform/printer/printer.h"
#include "platform/utils.h"
#include "runtime/core/datetime.h"
#include "runtime/proc/registry.h"
#include "runtime/proc/thread.h"
#include "runtime/ini/path.h"
#include "runtime/ui/message.h"
#include "runtime/ui/window.h"
#include "shell/internal.h"
#include "shell/shell.h"

namespace shell {
namespace {

using rt::ui::Icon;

// Menu entries of the open frame by path, for tests.
std::mutex menuIdsLock;
std::map<std::string, int> menuIds;

// A number as the runtime reads a text: leading blanks, digits, then anything.
long leadingNumber(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    long v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

std::string fourDigits(std::string_view versao) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04ld", leadingNumber(versao));
    return buf;
}

// The toolbar's list navigation: the record navigation requests (VCRRequest
// 2001 first, 2003 page up, 2005 up, 2004 down, 2002 page down, 2000 last) as
// the keys of the focused list of the active window, inner lists included.
struct Navigation {
    const char* caption;
    const char* tip;
    int key;
};
constexpr Navigation navigationTools[] = {
    {"|<", "Primeiro registro", rt::ui::Key::Home},
    {"<<", "Página anterior", rt::ui::Key::PgUp},
    {"<", "Registro anterior", rt::ui::Key::Up},
    {">", "Próximo registro", rt::ui::Key::Down},
    {">>", "Próxima página", rt::ui::Key::PgDn},
    {">|", "Último registro", rt::ui::Key::End},
};
// Posted to the frame when the active window's commands change.
constexpr int ActiveChanged = 0x4C54;

struct Frame {
    rt::ui::Window w{"VRKLUMO", 800, 560};
    // The toolbar: the active form's history and ditto keys, and the list navigation.
    rt::ui::Control history, ditto;
    std::vector<std::pair<rt::ui::Control, int>> navigation;
    std::vector<std::pair<rt::ui::Control, const MenuEntry*>> entries;
    rt::ui::Control tabelas, assinantes, movimento;
    rt::ui::StatusBar status;
    useraccess::Operator op;
    rt::Long mask = 0;
    bool noCompany = false;   // the settings name no company: no business menu

    void build() {
        w.frame().remember("vrklumo.INI", "main");
        std::vector<rt::ui::Menu> open;   // the menu of each level above the row
        std::vector<std::string> path;
        std::map<std::string, int> ids;
        for (const MenuEntry& e : menuTable()) {
            open.resize(static_cast<std::size_t>(e.level));
            path.resize(static_cast<std::size_t>(e.level));
            std::string here;
            for (auto& p : path) here += p + "/";
            switch (e.action) {
            case Action::Submenu: {
                rt::ui::Menu m = e.level == 0 ? w.menu(e.caption) : open.back().submenu(e.caption);
                if (e.help) m.tip(e.help);
                if (e.level == 0) {
                    std::string_view c = e.caption;
                    if (c == "&Tabelas") tabelas = m;
                    if (c == "&Assinantes") assinantes = m;
                    if (c == "&Movimento") movimento = m;
                }
                ids[here + e.caption] = m.id();
                open.push_back(m);
                path.emplace_back(e.caption);
                break;
            }
            case Action::Separator:
                open.back().separator();
                break;
            default: {
                rt::ui::Control c = open.back().item(e.caption, e.help ? e.help : "");
                entries.emplace_back(c, &e);
                ids[here + e.caption] = c.id();
                break;
            }
            }
        }
        history = w.tool("Histórico", "Copia o campo do último registro gravado");
        ditto = w.tool("Repetir", "Repete o valor do registro anterior");
        for (auto& n : navigationTools) navigation.emplace_back(w.tool(n.caption, n.tip), n.key);
        rt::ui::watchActive(w, ActiveChanged);
        status = w.status({260, 160, 220});
        std::lock_guard g(menuIdsLock);
        menuIds = std::move(ids);
    }

    // After every event: the menus the mask does not allow are disabled.
    void applyRights() {
        auto limit = [&](rt::ui::Control& menu, rt::Long bit) {
            if ((noCompany || !(mask & bit)) && menu.enabled()) menu.disable();
        };
        limit(tabelas, BitTabelas);
        limit(assinantes, BitAssinantes);
        limit(movimento, BitMovimento);
    }

    // On gaining the focus: rights changed meanwhile take effect.
    void rereadRights() {
        mask = useraccess::ds_Allowed(op, MenuRightsKey);
        tabelas.enable();
        assinantes.enable();
        movimento.enable();
        applyRights();
    }

    // The buttons the active window offers; none while no window is active.
    void applyTools() {
        rt::ui::ActiveCommands a = rt::ui::activeCommands();
        history.enable(a.historyKey != 0);
        ditto.enable(a.dittoKey != 0);
        for (auto& [c, key] : navigation) c.enable(a.list != 0);
    }

    // A toolbar button pressed: true when it was one.
    bool tool(const rt::ui::Event& e) {
        rt::ui::ActiveCommands a = rt::ui::activeCommands();
        if (e.accepted(history)) {
            rt::ui::sendToActive(a.historyKey);
            return true;
        }
        if (e.accepted(ditto)) {
            rt::ui::sendToActive(a.dittoKey);
            return true;
        }
        for (auto& [c, key] : navigation)
            if (e.accepted(c)) {
                rt::ui::scrollActiveList(key);
                return true;
            }
        return false;
    }

    void showDate() { status.zone(3, statusDate(rt::today())); }

    void run(const MenuEntry& e) {
        switch (e.action) {
        case Action::NewThread:
            if (rt::proc::start(e.procedure, MenuStackSize) == 0) rt::proc::notAvailable(e.procedure);
            break;
        case Action::FrameThread:
            rt::proc::call(e.procedure);
            break;
        case Action::Backup:
            if (copiaDeSeguranca()) w.close();
            break;
        case Action::Users: useraccess::ds_operatorbrowse(op); break;
        case Action::ChangePassword: useraccess::ds_changepassword(op); break;
        case Action::LoggedIn: useraccess::ds_CurrentlyLoggedIn(0, 0); break;
        case Action::Exit:
            if (rt::ui::closeOthers()) w.close();
            break;
        case Action::Cut: case Action::Copy: case Action::Paste:
        case Action::Tile: case Action::Cascade: case Action::Arrange:
            windowCommand(e.action);
            break;
        default: break;
        }
    }

    void loop() {
        while (auto e = w.next()) {
            if (e.closeRequest()) {
                // The close box ends the program as Fim does: every open
                // window is asked first, and any one kept open keeps it running.
                if (!e.programEnding && !rt::ui::closeOthers()) w.keepOpen();
            } else if (e.keyed(rt::ui::CtrlF8)) {
                useraccess::ds_SetAccess(op, MenuRightsKey, menuRightNames());
            } else if (e.timer()) {
                if (signalPresent()) {
                    w.close();
                    continue;
                }
                showDate();
            } else if (e.gainedFocus()) {
                rereadRights();
            } else if (e.posted(ActiveChanged)) {
                applyTools();
            } else if (e.is(rt::ui::EventKind::Accepted) && !tool(e)) {
                for (auto& [control, entry] : entries)
                    if (e.accepted(control)) {
                        run(*entry);
                        break;
                    }
            }
            if (w.isOpen()) applyRights();
        }
    }
};

// The runtime's stop message: the user may end the program or go on.
bool stopMessage(const std::string& text) {
    return rt::ui::message(text, "Erro", Icon::Stop, rt::ui::Abort | rt::ui::Ignore, rt::ui::Abort) == rt::ui::Abort;
}

// Without its company settings a station would work for company 0: the user
// is told which file is missing and how to get it.
void tellNoCompany(bool fileWasMissing) {
    std::error_code ec;
    std::filesystem::path file = std::filesystem::absolute(rt::path::resolve(glo::pasta_config.clipped()), ec);
    file = file.lexically_normal();
    rt::ui::message("A empresa desta estação não está configurada: o arquivo " + file.string() +
                        (fileWasMissing ? " não existia." : " não indica a empresa.") +
                        "|Copie o config.tps da pasta de dados de uma estação já configurada para " +
                        file.parent_path().string() +
                        " e abra o sistema de novo. Até lá os menus Tabelas, Assinantes e Movimento ficam "
                        "desativados.",
                    "Aviso", Icon::Exclamation);
}

// The company settings file holds at least one record.
bool settingsRecordReady() {
    tolvamip.open();
    tolvamip.set();
    bool ok = true;
    if (tolvamip.next() != 0) {
        tolvamip.clear();
        if (tolvamip.add() != 0) ok = !stopMessage(rt::db::error() + " APPEND(TOLVAMIP)");
    }
    tolvamip.close();
    return ok;
}

}  // namespace

std::string menuRightNames() {
    std::string names = "Access|Tabelas|Assinantes|Movimento";
    for (int i = 4; i < 32; ++i) names += "|";
    return names;
}

std::string frameTitle(std::string_view versao, rt::Byte vinc2base_a, std::string_view usuario) {
    return std::string(vinc2base_a ? "VRKLUMO * " : "VRKLUMO ") + fourDigits(versao) + " - " +
           std::string(rt::clip(usuario));
}

std::string systemName(std::string_view versao) { return "VRKLUMO " + fourDigits(versao); }

std::string statusDate(std::int32_t day) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", rt::dayOf(day), rt::month(day), rt::year(day));
    return rt::weekdayName(day) + ", " + buf;
}

int frameMenuId(std::string_view path) {
    std::lock_guard g(menuIdsLock);
    auto it = menuIds.find(std::string(path));
    return it == menuIds.end() ? 0 : it->second;
}

int main() {
    // The printer library's set-up window, under the name the menu starts.
    if (!rt::proc::exists("BROWSEIMPRESS")) rt::proc::registerProcedure("BROWSEIMPRESS", [] { printer::BROWSEIMPRESS(); });

    if (checkSignalAtStart() == SignalAtStart::Fresh) return 0;

    const std::string user(rt::charPrefix(utils::USERNAME(), 20));

    try {
        CONFIGDIRET();
    } catch (const startup::ConnectionFailed&) {
        return 1;   // the connection set-up has said why
    }
    startStep("CONFIGDIRET");

    Frame f;
    int rc = 0;
    // The close step, from wherever the start ends.
    auto finish = [&] {
        if (f.w.isOpen()) f.w.close();
        {
            std::lock_guard g(menuIdsLock);
            menuIds.clear();
        }
        if (f.op) useraccess::ds_Logout(f.op);
        AppNumQueue.clear();
        if (GlobalResponse == 0) GlobalResponse = 2;
        return rc;
    };

    startStep("login");
    f.op = useraccess::ds_LoginText(std::string(rt::clip(AppNameDesc.str())) + " | Menu", "", user);
    AppNumQueue.clear();
    AppNumQueue.add({f.op.number()});
    if (!f.op) return finish();

    f.mask = useraccess::ds_Allowed(f.op, MenuRightsKey);
    if (!(f.mask & BitAccess)) {
        useraccess::ds_AccessMessage("AccessRestricted");
        GlobalResponse = 2;
        return finish();
    }

    // The menu's right names, as Ctrl+F8 declares them, so that a supervisor
    // can give them before anyone has pressed it.
    if (useraccess::declaredNames(MenuRightsKey)[1].empty())
        useraccess::ds_SetAccess(f.op, MenuRightsKey, menuRightNames());

    // Open step.
    runtimeTexts();
    std::error_code noFile;
    const bool settingsMissing =
        !std::filesystem::exists(rt::path::resolve(glo::pasta_config.clipped()), noFile);
    if (!settingsRecordReady()) {
        rc = 1;
        return finish();
    }
    f.build();
    f.w.open();
    tolvamip.open();
    tolvamip.set();
    if (tolvamip.next() != 0) tolvamip.clear();
    f.w.caption(frameTitle(tolvamip.rec.versao, tolvamip.rec.vinc2base_a, tolvamip.rec.usuario));
    printer::Psistema = systemName(tolvamip.rec.versao);
    glo::id_empresa = tolvamip.rec.id_empresa;
    glo::id_empmatriz = static_cast<rt::Long>(
        leadingNumber(QUERYSQL("SELECT id_matriz FROM dulvan.empresa WHERE id_empresa=" + std::to_string(glo::id_empresa))));
    // The company whose chart of accounts the account pickers show: the one
    // the tabcomp map names for "ctbconta", else the current company.
    auto tabComp = rt::proc::find<rt::Long(std::string_view)>("EMPRESATABCOMP");
    glo::id_empctb = tabComp ? tabComp("ctbconta") : 0;
    if (glo::id_empctb == 0) glo::id_empctb = glo::id_empresa;
    rt::ui::setCursor(rt::ui::Cursor::Wait);
    f.w.cursor(rt::ui::Cursor::Wait);
    try {
        converte();
    } catch (const Fatal& e) {
        rt::ui::setCursor(rt::ui::Cursor::Normal);
        tolvamip.close();
        rt::ui::message(e.what(), "Erro", Icon::Stop);
        rc = 1;
        return finish();
    }
    f.w.cursor(rt::ui::Cursor::Normal);
    rt::ui::setCursor(rt::ui::Cursor::Normal);
    tolvamip.close();

    f.w.alert({rt::ui::CtrlF8});
    f.noCompany = glo::id_empresa == 0;
    f.applyRights();
    if (f.noCompany) tellNoCompany(settingsMissing);
    f.applyTools();
    f.w.timer(std::chrono::seconds(1));
    f.showDate();
    f.loop();
    return finish();
}

}  // namespace shell
