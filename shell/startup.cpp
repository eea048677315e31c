// IniciaSistema: what the process needs before the frame opens, and what it
// gives back when the frame has ended.
#include <unistd.h>

#include <filesystem>
#include <mutex>

#include "data/globals.h"
#include "platform/access/access.h"
#include "platform/host.h"
#include "platform/utils.h"
#include "runtime/core/datetime.h"
#include "runtime/db/table.h"
#include "runtime/ini/ini.h"
#include "runtime/ini/path.h"
#include "runtime/ui/message.h"
#include "shell/internal.h"
#include "shell/shell.h"

namespace shell {
namespace {

std::mutex hookLock;
std::function<void(std::string_view)>& hook() {
    static std::function<void(std::string_view)> h;
    return h;
}

// The user-access library's settings: its folder defaults to \Sistemas on the
// working folder's drive (none here: paths have no drive letters).
void accessSettings() {
    const std::string winIni = rt::ini::userFile("WIN.INI");
    if (rt::ini::get(winIni, "Acesso", "Path").empty()) {
        std::error_code ec;
        std::string cwd = std::filesystem::current_path(ec).string();
        std::string drive = cwd.size() >= 2 && cwd[1] == ':' ? cwd.substr(0, 2) : std::string();
        rt::ini::put(winIni, "Acesso", "LanguagePath", drive + "\\Sistemas");
        rt::ini::put(winIni, "Acesso", "Path", drive + "\\Sistemas");
    }
    rt::ini::put(winIni, "Acesso", "LanguageFile", "Portugue.IRF");
}

// A folder next to the program folder ("..\Dados"), created when missing.
bool ensureFolder(std::string_view name) {
    const std::string path = "..\\" + std::string(name);
    std::error_code ec;
    if (std::filesystem::is_directory(rt::path::resolve(path), ec)) return true;
    return utils::CREATEDIR(path) != 0;
}

}  // namespace

void onStartStep(std::function<void(std::string_view)> h) {
    std::lock_guard g(hookLock);
    hook() = std::move(h);
}

void startStep(std::string_view name) {
    std::function<void(std::string_view)> h;
    {
        std::lock_guard g(hookLock);
        h = hook();
    }
    if (h) h(name);
}

// The runtime's texts the start sets (again in the frame's open step).
void runtimeTexts() {
    rt::db::setDuplicateKeyText("Chave Duplicada");
    rt::ui::setButtonCaptions("&Ok,&Sim,&Não,&Abortar,&Repetir,&Ignorar,&Cancelar,&Ajuda");
    rt::setMonthAbbreviations("JAN,FEV,MAR,ABR,MAI,JUN,JUL,AGO,SET,OUT,NOV,DEZ");
}

int IniciaSistema() {
    startStep("qt");
    accessSettings();

    if (!ensureFolder("Dados")) {
        rt::ui::message("Erro ao criar diretório de dados.", "Erro", rt::ui::Icon::Stop);
        return 1;
    }
    if (!ensureFolder("Rel")) {
        rt::ui::message("Erro ao criar diretório de relatórios.", "Erro", rt::ui::Icon::Stop);
        return 1;
    }
    startStep("pastas");

    runtimeTexts();

    useraccess::ds_SetPath("acesso.", "", "", 0, 1, 1);
    useraccess::ds_SetDatabase("Other");
    AppNameDesc = "VRKPIM";
    useraccess::ds_SetDefaultFont("Ms Sans Serif", 8, 400);

    const bool dragging = host::dragFullWindows();
    if (dragging) host::setDragFullWindows(false);

    int rc = main();

    if (dragging) host::setDragFullWindows(true);
    useraccess::ds_CloseTables();
    return rc;
}

}  // namespace shell
