#include "runtime/proc/registry.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace rt::proc {
namespace {

std::string key(std::string_view name) {
    std::string k(name);
    std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return std::toupper(c); });
    return k;
}

// Libraries register while they load, before any procedure thread exists,
// but a plug-in loaded later may register too: keep it guarded.
std::mutex& lock() { static std::mutex m; return m; }
std::map<std::string, Procedure>& table() { static std::map<std::string, Procedure> t; return t; }

}  // namespace

void registerProcedure(std::string_view name, Procedure p) {
    std::lock_guard g(lock());
    table()[key(name)] = std::move(p);
}

Procedure find(std::string_view name) {
    std::lock_guard g(lock());
    auto it = table().find(key(name));
    return it == table().end() ? Procedure{} : it->second;
}

bool exists(std::string_view name) { return static_cast<bool>(find(name)); }

bool call(std::string_view name) {
    auto p = find(name);
    if (!p) return false;
    p();
    return true;
}

std::vector<std::string> registeredNames() {
    std::lock_guard g(lock());
    std::vector<std::string> names;
    for (auto& [k, v] : table()) names.push_back(k);
    return names;
}

}  // namespace rt::proc
