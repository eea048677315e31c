#include "platform/host.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace host {

std::string computerName() {
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0) return {};
    std::string name = buf;
    if (auto dot = name.find('.'); dot != std::string::npos) name.erase(dot);
    return name;
}

std::string userName() {
    // The account the process runs as, not the environment, which a caller
    // can set to anything; the environment only when the account has no entry.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd pw;
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    for (const char* var : {"USER", "LOGNAME"})
        if (const char* v = std::getenv(var); v && *v) return v;
    return {};
}

bool dragFullWindows() { return false; }

void setDragFullWindows(bool) {}

}  // namespace host
