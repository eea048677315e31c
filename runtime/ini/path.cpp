#include "runtime/ini/path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "runtime/core/text.h"

namespace rt::path {
namespace {

bool exists(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` without regard to case; the
// first in byte order when several do, so the choice does not depend on the
// order the folder lists them.
bool findNoCase(const std::string& dir, const std::string& name, std::string& found) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    std::string folded = rt::lower(name);
    std::vector<std::string> matches;
    while (dirent* e = ::readdir(d)) {
        std::string_view n = e->d_name;
        if (n == "." || n == "..") continue;
        if (n.size() == name.size() && rt::lower(n) == folded) matches.emplace_back(n);
    }
    ::closedir(d);
    if (matches.empty()) return false;
    found = *std::min_element(matches.begin(), matches.end());
    return true;
}

}  // namespace

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && rt::lower(a) == rt::lower(b);
}

std::string resolve(std::string_view windowsPath) {
    std::string s(rt::clip(windowsPath));
    std::replace(s.begin(), s.end(), '\\', '/');
    if (s.size() >= 2 && s[1] == ':' &&
        ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z')))
        s.erase(0, 2);
    if (s.empty()) return s;

    const bool absolute = s[0] == '/';
    std::vector<std::string> parts;
    for (std::size_t i = 0; i <= s.size();) {
        std::size_t j = s.find('/', i);
        if (j == std::string::npos) j = s.size();
        std::string part = s.substr(i, j - i);
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        i = j + 1;
    }

    std::string out = absolute ? "/" : "";
    bool lookingUp = true;  // false once a folder is missing: nothing below it exists
    for (const std::string& part : parts) {
        std::string name = part;
        if (lookingUp && part != "..") {
            std::string candidate = out + part;
            if (!exists(candidate)) {
                std::string found;
                if (findNoCase(out, part, found))
                    name = found;
                else
                    lookingUp = false;
            }
        }
        out += name;
        out += '/';
    }
    if (out.empty()) return ".";
    if (out.size() > 1) out.pop_back();  // no trailing '/', but keep a lone root
    return out;
}

}  // namespace rt::path
