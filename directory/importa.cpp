// The window "Importar Assinantes": the source, the file and the
// municipality; the run goes on a thread of its own so the window shows its
// progress meanwhile.
#include "directory/importa.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "data/globals.h"
#include "data/tables/lumo.h"
#include "directory/lumomun.h"
#include "directory/registers.h"
#include "platform/access/access.h"
#include "registers/common/frame.h"
#include "runtime/ini/ini.h"
#include "runtime/proc/thread.h"
#include "runtime/ui/filedialog.h"
#include "runtime/ui/window.h"

namespace {

using namespace registers;

constexpr std::string_view RightsKey = "Importa Assinantes";
constexpr int Progressed = 1, Finished = 2;

// What the run's thread tells the window.
struct Shared {
    std::atomic<rt::Long> lines{0};
    std::mutex m;
    std::string name;   // the lumoimp row being read
};

useraccess::Operator op() { return useraccess::Operator(AppNumQueue.appnum()); }

// The municipality of the entry, or the one chosen in the list; false when
// nothing was chosen. Leaves its row in the buffer (cleared when none).
bool pickMunicipality(rt::Long& id) {
    lumomun.rec.id_municipio = id;
    if (id != 0 && lumomun.get() == 0) return true;
    GlobalRequest = SelectRecord;
    BROWSELUMOMUN();
    bool chosen = GlobalResponse == RequestCompleted;
    if (chosen) id = lumomun.rec.id_municipio;
    lumomun.rec.id_municipio = id;
    if (id == 0 || lumomun.get() != 0) lumomun.clear();
    return chosen;
}

}  // namespace

void IMPORTAASSINANTES() {
    GlobalRequest = 0;
    GlobalResponse = 0;
    if (!(useraccess::ds_Allowed(op(), RightsKey) & 1)) {
        useraccess::ds_AccessMessage("AccessRestricted");
        GlobalResponse = RequestCancelled;
        return;
    }
    lumomun.open();
    struct Release {
        ~Release() { lumomun.close(); }
    } release;
    lumomun.clear();

    rt::Long origem = 1, municipio = 0;
    std::string arquivo = rt::ini::get("listlumo.ini", "Impotar", "Arquivo");
    std::string nome;
    auto shared = std::make_shared<Shared>();

    rt::ui::Window w("Importar Assinantes", 460, 220);
    w.alert({rt::ui::CtrlF8});
    auto origemCtl = w.dropList("Origem:", origem,
                                "System|#1|Listlumo|#2|Tabela lumoimp (banco de dados)|#3|"
                                "Texto separado por barras|#4");
    auto arquivoCtl = w.entry("Arquivo:", arquivo, "s199");
    auto escolher = w.button("...");
    escolher.beside();
    auto municipioCtl = w.entry("Município:", municipio, "n06");
    w.entry("", lumomun.rec.nome, "s40").readOnly().beside();
    w.entry("", lumomun.rec.estado, "s2").readOnly().beside();
    auto bar = w.progress(0, 1000);
    w.entry("", nome, "s60").readOnly();
    auto importar = w.button("&Importar");
    auto fechar = w.button("&Fechar");
    bool running = false;
    bool closeWhenDone = false;   // a close asked for while the run went on

    auto start = [&] {
        if (origem == 2) return;   // offered, with nothing to do
        if ((origem == 1 || origem == 4) && municipio == 0) {
            lumo3::aviso("Selecione o município!");
            w.select(municipioCtl);
            return;
        }
        running = true;
        closeWhenDone = false;
        origemCtl.disable();
        escolher.disable();
        importar.disable();
        fechar.disable();
        shared->lines = 0;
        int window = w.id();
        rt::Long source = origem, town = municipio;
        std::string file = arquivo;
        // Progress reaches the window every few lines; the bar wraps at 1000.
        auto progress = [shared, window](rt::Long n) {
            shared->lines = n;
            if (n % 50 == 0) rt::ui::Window::post(window, Progressed);
            return true;
        };
        rt::proc::start(
            [shared, window, source, town, file, progress] {
                if (source == 1) lumo3::importFixedWidth(file, town, progress);
                else if (source == 3)
                    lumo3::importTable(progress, [shared](const std::string& name) {
                        std::lock_guard<std::mutex> g(shared->m);
                        shared->name = name;
                    });
                else lumo3::importPipe(file, town, progress);
                rt::ui::Window::post(window, Finished);
            },
            "IMPORTAASSINANTES.run");
    };

    w.open();
    while (auto e = w.next()) {
        if (e.accepted(municipioCtl)) {
            bool chosen = pickMunicipality(municipio);
            w.display();
            if (!chosen) w.select(municipioCtl);
        } else if (e.pressed(escolher)) {
            std::string chosen = rt::ui::fileDialog({"Selecione arquivo", "Texto|*.TXT", arquivo});
            if (!chosen.empty()) arquivo = chosen;
            w.display();
            w.select(arquivoCtl);
        } else if (e.pressed(importar)) {
            start();
        } else if (e.posted(Progressed) || e.posted(Finished)) {
            bar.value(static_cast<int>(shared->lines % 1000));
            {
                std::lock_guard<std::mutex> g(shared->m);
                nome = shared->name;
            }
            if (e.posted(Finished)) {
                running = false;
                if (origem == 1) bar.value(0);
                origemCtl.enable();
                escolher.enable();
                importar.enable();
                fechar.enable();
                if (closeWhenDone) w.close();
            }
            if (w.isOpen()) w.display();
        } else if (e.keyed(rt::ui::CtrlF8)) {
            useraccess::ds_SetAccess(op(), RightsKey, "Access" + std::string(31, '|'));
        } else if (e.pressed(fechar)) {
            w.close();
        } else if (e.closeRequest() && running && !e.programEnding) {
            // The run ends first (closing the program rolls it back); the
            // user is told once, and the window closes when it ends.
            w.keepOpen();
            if (!closeWhenDone)
                lumo3::aviso("A importação está em andamento.|A janela será fechada quando ela terminar.");
            closeWhenDone = true;
        }
    }
    rt::ini::put("listlumo.ini", "Impotar", "Arquivo", arquivo);
    GlobalResponse = RequestCancelled;
}
