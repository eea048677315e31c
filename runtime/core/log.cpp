#include "runtime/core/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <deque>
#include <mutex>

namespace rt {
namespace {

constexpr std::size_t kKept = 1000;

std::mutex logLock;
std::deque<std::string>& memory() {
    static std::deque<std::string> lines;
    return lines;
}

}  // namespace

void log(std::string_view line) {
    try {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
        std::string text = std::string(stamp) + " ";
        // One entry, one line: a statement's own line breaks become blanks.
        for (char c : line) text += (c == '\n' || c == '\r') ? ' ' : c;
        std::lock_guard g(logLock);
        auto& m = memory();
        m.push_back(text);
        if (m.size() > kKept) m.pop_front();
        const char* file = std::getenv("LUMO_LOG");
        // Readable by the program's user only: statements in it may carry data.
        int fd = ::open(file && *file ? file : "lumo.log", O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            text += '\n';
            ssize_t written = ::write(fd, text.data(), text.size());
            (void)written;
            ::close(fd);
        }
    } catch (...) {
        // Logging is never the reason an operation fails.
    }
}

std::vector<std::string> loggedLines() {
    std::lock_guard g(logLock);
    return {memory().begin(), memory().end()};
}

}  // namespace rt
