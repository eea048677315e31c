// vrklumo: the main program.
//   vrklumo                 the program (IniciaSistema, then the frame)
//   vrklumo --version       prints the version
//   vrklumo --exemplo FILE  loads the sample data of a new installation
//   vrklumo --tempos        prints the time of each start step and ends once
//                           the login window is shown (the start-up benchmark)
#include <cstdio>
#include <string_view>

#include "runtime/ui/qt/backend.h"
#include "shell/internal.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
    bool timing = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--version") {
            std::printf("vrklumo %s\n", shell::Version);
            return 0;
        }
        if (a == "--exemplo") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "uso: vrklumo --exemplo ARQUIVO.sql\n");
                return 2;
            }
            return shell::seedSample(argv[i + 1]);
        }
        if (a == "--tempos") timing = true;
    }
    if (timing) shell::installStartupTiming();
    int rc = 0;
    int qtRc = rt::ui::qt::run(argc, argv, [&rc] { rc = shell::IniciaSistema(); });
    return rc != 0 ? rc : qtRc;
}
