// The station-close signal voar.sys: another station or a tool writes it to
// make the running stations close, and to keep them from starting for two
// minutes.
#include <fcntl.h>
#include <unistd.h>

#include "runtime/core/datetime.h"
#include "runtime/ini/path.h"
#include "shell/shell.h"

namespace shell {
namespace {

int openSignal() { return ::open(rt::path::resolve(SignalFile).c_str(), O_RDWR | O_CLOEXEC); }

// The clock value of the first 20-character record: its digits after any
// leading blanks (0 when there are none).
std::int32_t readClock(int fd) {
    char rec[20];
    ssize_t n = ::read(fd, rec, sizeof rec);
    std::int64_t v = 0;
    ssize_t i = 0;
    while (i < n && rec[i] == ' ') ++i;
    for (; i < n && rec[i] >= '0' && rec[i] <= '9' && v < 100000000; ++i) v = v * 10 + (rec[i] - '0');
    return static_cast<std::int32_t>(v);
}

}  // namespace

bool signalIsFresh(std::int32_t stored, std::int32_t now) {
    return stored + SignalWindow >= now && stored <= now + SignalWindow;
}

SignalAtStart checkSignalAtStart() {
    int fd = openSignal();
    if (fd < 0) return SignalAtStart::None;
    std::int32_t stored = readClock(fd);
    ::close(fd);
    if (signalIsFresh(stored, rt::clock())) return SignalAtStart::Fresh;
    ::unlink(rt::path::resolve(SignalFile).c_str());
    return SignalAtStart::Removed;
}

bool signalPresent() {
    int fd = openSignal();
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace shell
