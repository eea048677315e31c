// Start-up speed of vrklumo: from process start to the login window on the
// screen, on an up-to-date database (goal: under 1 s), with each step's share:
// loading the program, the Qt start, the folders, CONFIGDIRET (connection,
// upgrade check, watchdogs) and the login window. The program runs as it
// would for a user ("vrklumo --tempos", offscreen platform) and ends itself
// once the login window is shown. For comparison: a bare ODBC connection to
// the same database, the least any start must spend.
//
// Needs the test server (./test's exports, or scripts/devdb).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/db/table.h"
#include "tests/support/testdb.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

long long nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// One start: the monotonic time of each step, "inicio" being the spawn.
std::map<std::string, long long> startOnce(const std::string& program, const fs::path& workdir) {
    int out[2];
    if (::pipe(out) != 0) return {};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&fa, workdir.c_str());
    std::vector<std::string> args{program, "--tempos"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::map<std::string, long long> steps;
    steps["inicio"] = nowNs();
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        return {};
    }
    std::string text;
    char buf[1024];
    ssize_t n;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::istringstream lines(text);
    std::string word, name;
    long long ns;
    while (lines >> word >> name >> ns)
        if (word == "etapa") steps[name] = ns;
    return steps;
}

double ms(long long ns) { return ns / 1e6; }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main() {
    if (!lumo::test::Server::available()) {
        std::puts("bench_startup_ui: sem servidor de teste (rode scripts/devdb e exporte o que ele imprime)");
        return 0;
    }
    const std::string program = (fs::read_symlink("/proc/self/exe").parent_path() / "vrklumo").string();
    if (!fs::exists(program)) {
        std::printf("bench_startup_ui: %s não encontrado\n", program.c_str());
        return 1;
    }
    lumo::test::Database db;
    const fs::path root = fs::temp_directory_path() / ("bench-startup-" + std::to_string(::getpid()));
    fs::create_directories(root / "bin");
    fs::create_directories(root / "dados");
    const auto& s = db.server();
    std::ofstream(root / "bin" / "vrktov.cfg") << "[Configuração]\nDataBase=" << db.name() << "\nServidor=" << s.host
                                               << "\nPorta=" << s.port << "\nUsuário=" << s.user
                                               << "\nSenha=" << s.password << "\n";
    fs::permissions(root / "bin" / "vrktov.cfg", fs::perms::owner_read | fs::perms::owner_write);
    ::setenv("LUMO_USER_DIR", (root / "user").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

    // The first start brings the schema up to date; the measured ones find it so.
    auto first = startOnce(program, root / "bin");
    if (!first.count("janela")) {
        std::puts("bench_startup_ui: o programa não chegou à janela de login");
        fs::remove_all(root);
        return 1;
    }
    std::printf("primeira partida (com a atualização do banco): %.0f ms\n", ms(first["janela"] - first["inicio"]));

    const std::vector<std::pair<std::string, std::pair<const char*, const char*>>> parts{
        {"carga do programa", {"inicio", "main"}}, {"início do Qt", {"main", "qt"}},
        {"pastas", {"qt", "pastas"}},               {"CONFIGDIRET", {"pastas", "CONFIGDIRET"}},
        {"janela de login", {"CONFIGDIRET", "janela"}},
    };
    std::map<std::string, std::vector<double>> times;
    std::vector<double> totals;
    const int runs = 10;
    for (int i = 0; i < runs; ++i) {
        auto st = startOnce(program, root / "bin");
        if (!st.count("janela")) continue;
        for (auto& [label, span] : parts) times[label].push_back(ms(st[span.second] - st[span.first]));
        totals.push_back(ms(st["janela"] - st["inicio"]));
    }

    // The reference: one bare ODBC connection to the same database.
    std::vector<double> bare;
    rt::db::setConnectionString(db.connectionString());
    for (int i = 0; i < runs; ++i) {
        auto t = Clock::now();
        rt::db::connect();
        rt::db::disconnect();
        bare.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
    }

    const double total = median(totals);
    std::printf("\npartida até a janela de login, mediana de %zu: %.0f ms (meta: menos de 1000 ms) %s\n",
                totals.size(), total, total < 1000 ? "OK" : "ACIMA DA META");
    for (auto& [label, span] : parts) {
        double m = median(times[label]);
        std::printf("  %-20s %7.1f ms  %5.1f%%\n", label.c_str(), m, total > 0 ? 100 * m / total : 0);
    }
    std::printf("referência: conexão ODBC isolada %.1f ms\n", median(bare));
    fs::remove_all(root);
    return total < 1000 ? 0 : 1;
}
