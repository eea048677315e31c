// The scripts' start of a private PostgreSQL cluster (scripts/common.sh, used
// by ./run, ./test and the developer scripts): a cluster whose port another
// program took while it was stopped moves to a free port and starts there.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// The scripts' folder, beside the schema scripts ./test names.
std::string scriptsDir() {
    const char* sql = std::getenv("LUMO_SQL_DIR");
    return sql ? (fs::path(sql).parent_path() / "scripts").string() : std::string();
}

// Runs `body` in bash with the scripts' functions loaded; its exit status,
// and its standard output in `out`.
int shell(const std::string& body, std::string& out) {
    std::string cmd = "bash -c 'source \"" + scriptsDir() + "/common.sh\"; " + body + "' 2>/dev/null";
    out.clear();
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::array<char, 256> buf{};
    while (std::fgets(buf.data(), buf.size(), p)) out += buf.data();
    int status = ::pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A listener on 127.0.0.1:port, held while it lives.
struct HeldPort {
    int fd = -1;
    explicit HeldPort(int port) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~HeldPort() {
        if (fd >= 0) ::close(fd);
    }
};

TEST(ClusterStart, AClusterWhosePortIsTakenMovesToAFreeOneAndStarts) {
    if (scriptsDir().empty()) GTEST_SKIP() << "LUMO_SQL_DIR not set (run ./test)";
    char tmpl[] = "/tmp/lumo-port.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    std::string out;
    ASSERT_EQ(shell("PORT=$(free_port) && pg_init " + dir + " $PORT segredo && echo $PORT", out), 0) << out;
    const int taken = std::stoi(out);
    {
        HeldPort held(taken);
        ASSERT_GE(held.fd, 0) << "port " << taken << " could not be held";
        ASSERT_EQ(shell("pg_start_anywhere " + dir + " && echo $PORT", out), 0);
        const int moved = std::stoi(out.substr(out.find_last_of('\n') + 1));
        EXPECT_NE(moved, taken);
        ASSERT_EQ(shell("pg_port " + dir, out), 0);
        EXPECT_EQ(out, std::to_string(moved));   // the cluster's settings follow
        EXPECT_EQ(shell("pg_running " + dir, out), 0);
    }
    shell("pg_stop " + dir, out);
    EXPECT_NE(shell("pg_running " + dir, out), 0);
    fs::remove_all(dir);
}

}  // namespace
