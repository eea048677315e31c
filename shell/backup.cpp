// The menu's backup: backup.cfg with the connection of vrktov.cfg, the list of
// local files, and the utility library's COPIADESEGURANCA.
#include <fcntl.h>
#include <unistd.h>

#include <set>

#include "data/tables/local.h"
#include "platform/backup.h"
#include "platform/utils.h"
#include "runtime/core/text.h"
#include "runtime/ini/ini.h"
#include "runtime/ini/path.h"
#include "runtime/ui/message.h"
#include "shell/shell.h"

namespace shell {
namespace {

// Removes backup.cfg on every way out: it holds the database password.
struct RemoveOnExit {
    std::string path;
    ~RemoveOnExit() { ::unlink(path.c_str()); }
};

// An INI value as written: line breaks would start another key.
std::string iniValue(std::string_view v) {
    std::string out;
    for (char c : v)
        if (c != '\r' && c != '\n') out += c;
    return out;
}

}  // namespace

std::string backupPassword() { return utils::LEREGISTRO("vrklumo", "Cópia de Segurança", "Senha", "plumex"); }

bool writeBackupConfig(std::string_view from, std::string_view to) {
    rt::ini::IniFile cfg(from);
    auto key = [](std::string_view name, std::string_view value) {
        return std::string(name) + "=" + iniValue(value) + "\n";
    };
    const std::string host = cfg.get("Configuração", "Servidor"), port = cfg.get("Configuração", "Porta", "5432"),
                      user = cfg.get("Configuração", "Usuário"), database = cfg.get("Configuração", "DataBase"),
                      password = cfg.get("Configuração", "Senha");
    const std::string text = "[Backup]\n" + key("Host", host) + key("Port", port) + key("User", user) +
                             key("Database", database) + key("Password", password);
    // Readable by this user only from its first byte; an older copy is replaced.
    const std::string path = rt::path::resolve(to);
    ::unlink(path.c_str());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && ok;
}

std::string backupFileList() {
    std::set<std::string> folders{"..\\dados\\"};
    for (const char* field : {"CONTAS", "PRODUTO", "CFOP2", "TJUROS", "TRANSP", "TIPCOBR", "AUXILIAR"}) {
        int i = diret.fieldIndex(field);
        if (i < 0) continue;
        std::string value = rt::lower(diret.fieldText(i));
        std::size_t slash = value.rfind('\\');
        folders.insert(slash == std::string::npos ? std::string() : value.substr(0, slash + 1));
    }
    std::string list;
    for (const std::string& f : folders) {
        std::string folder(rt::clip(f));
        if (folder.empty()) continue;
        // A folder with blanks goes in quotes, so that the list still splits right.
        std::string pattern = folder + "*.tps";
        list += (pattern.find(' ') != std::string::npos ? "\"" + pattern + "\"" : pattern) + " ";
    }
    return list + " *.cfg *.ini ..\\doctos\\*.*";
}

bool copiaDeSeguranca() {
    RemoveOnExit cleanup{rt::path::resolve("backup.cfg")};
    if (!writeBackupConfig()) {
        rt::ui::message("Não foi possível gravar backup.cfg.", "Erro", rt::ui::Icon::Stop);
        return false;
    }
    return utils::COPIADESEGURANCA(backupFileList(), backupPassword()) != 0;
}

}  // namespace shell
