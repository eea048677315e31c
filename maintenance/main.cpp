// lumobd: the maintenance program.
//
//   lumobd             the conversion window: folders, database and the local
//                      tables under ..\dados brought to the current build
//   lumobd --upgrade   brings the database named by ./vrktov.cfg up to date
//                      with the scripts under ./sql/, without windows
//
// Exit codes: 0 done; 1 no connection; 2 settings missing or unreadable;
// 3 the upgrade failed; 4 (the window) a local file could not be opened,
// converted or created.
#include <cstdio>
#include <string_view>

#include "data/auditlog.h"
#include "data/connection.h"
#include "maintenance/converte.h"
#include "runtime/ui/qt/backend.h"
#include "runtime/ui/message.h"

namespace {

void usage(std::FILE* to) {
    std::fputs("Uso: lumobd [opção]\n"
               "  (nenhuma)   janela de conversão das pastas, do banco e dos arquivos locais\n"
               "  --upgrade   atualiza o banco de dados de vrktov.cfg (pasta atual) com os\n"
               "              scripts da pasta sql\\, sem janelas\n"
               "  --help      mostra esta ajuda\n",
               to);
}

void printBoxes() {
    for (const auto& box : rt::ui::recordedMessages())
        std::fprintf(stderr, "  %s%s%s\n", box.caption.c_str(), box.caption.empty() ? "" : ": ", box.text.c_str());
}

int upgrade() {
    setAuditForm(AuditForm::Maintenance);
    try {
        CONFIGDIRET();
    } catch (const startup::ConnectionFailed& e) {
        std::fprintf(stderr, "lumobd: %s\n", e.what());
        return 1;
    }
    const startup::State& st = startup::lastState();
    if (st.config == startup::ConfigFile::Missing) {
        std::fputs("lumobd: vrktov.cfg não encontrado na pasta atual.\n", stderr);
        return 2;
    }
    if (st.config == startup::ConfigFile::Unreadable) {
        std::fputs("lumobd: vrktov.cfg não pôde ser lido.\n", stderr);
        return 2;
    }
    if (!st.connectionTried) {
        std::fputs("lumobd: vrktov.cfg não informa o banco de dados (DataBase, seção Configuração).\n", stderr);
        return 2;
    }
    if (!st.upgrade.ok) {
        std::fputs("lumobd: a atualização do banco de dados falhou:\n", stderr);
        for (const auto& e : st.upgrade.errors) std::fprintf(stderr, "  %s\n", e.c_str());
        printBoxes();
        return 3;
    }
    std::printf("Banco de dados atualizado (versão %d", st.upgrade.version);
    if (!st.upgrade.scriptsRun.empty())
        std::printf("; %zu script(s), %d comando(s) executados", st.upgrade.scriptsRun.size(),
                    st.upgrade.blocksSent);
    std::puts(").");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string_view arg = argc > 1 ? argv[1] : "";
    if (arg == "--help" || arg == "-h") {
        usage(stdout);
        return 0;
    }
    if (arg == "--upgrade" && argc == 2) return upgrade();
    if (arg.empty()) {
        int rc = 0;
        int qtRc = rt::ui::qt::run(argc, argv, [&rc] { rc = lumobd::IniciaManutencao(); });
        return rc != 0 ? rc : qtRc;
    }
    std::fprintf(stderr, "lumobd: opção desconhecida: %s\n", argv[1]);
    usage(stderr);
    return 2;
}
