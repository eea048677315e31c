#include "runtime/core/log.h"

#include <cstdlib>
#include <ctime>
#include <deque>
#include <fstream>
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
        std::ofstream out(file && *file ? file : "lumo.log", std::ios::app);
        if (out) out << text << '\n';
    } catch (...) {
        // Logging is never the reason an operation fails.
    }
}

std::vector<std::string> loggedLines() {
    std::lock_guard g(logLock);
    return {memory().begin(), memory().end()};
}

}  // namespace rt
