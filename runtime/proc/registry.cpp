/*
 * Holds one process-wide map from upper-cased procedure name to a type-erased function and the
 * type_info of its signature. Registration enters through bind; find, exists and call read through
 * lookup, which hands out a copy made under the mutex. A call therefore shows its messages and
 * runs the procedure with the mutex free, so a procedure may itself register or call others.
 */
#include "runtime/proc/registry.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

#include "runtime/core/log.h"
#include "runtime/ui/message.h"

namespace rt::proc {
namespace {

std::string key(std::string_view name) {
    std::string k(name);
    std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return std::toupper(c); });
    return k;
}

// A signature as C++ writes it ("int (long)"), for messages.
std::string shown(const std::type_info& t) {
    int status = 0;
    char* s = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string r = status == 0 && s ? s : t.name();
    // The demangled text comes from malloc and r already holds a copy; free accepts the null of a
    // failed call.
    std::free(s);
    return r;
}

// Libraries register while they load, before any procedure thread exists,
// but a plug-in loaded later may register too: keep it guarded.
std::mutex& lock() { static std::mutex m; return m; }
// Built on first use, so a Registrar can run during static initialisation, whatever the load
// order.
std::map<std::string, detail::Bound>& table() { static std::map<std::string, detail::Bound> t; return t; }

}  // namespace

void notAvailable(std::string_view name) {
    rt::ui::message("Esta rotina (" + std::string(name) + ") ainda não está disponível nesta versão do sistema.",
                    "Aviso", rt::ui::Icon::Exclamation);
}

namespace detail {

bool bind(std::string_view name, Bound b) {
    std::lock_guard g(lock());
    auto& slot = table()[key(name)];
    // A new name gets the empty slot operator[] just made, so only a filled slot can conflict.
    if (slot.function && *slot.signature != *b.signature) {
        rt::log("procedure " + key(name) + " not registered as " + shown(*b.signature) + ": already registered as " +
                shown(*slot.signature));
        return false;
    }
    slot = std::move(b);
    return true;
}

Bound lookup(std::string_view name) {
    std::lock_guard g(lock());
    auto it = table().find(key(name));
    return it == table().end() ? Bound{} : it->second;
}

std::shared_ptr<const void> resolve(std::string_view name, const std::type_info& signature) {
    Bound b = lookup(name);
    if (!b.function) {
        notAvailable(name);
        return nullptr;
    }
    // The caller casts the pointer back to a std::function of its own signature, which is valid
    // only on an exact match: void(int) does not serve a call as void(long).
    if (*b.signature != signature) {
        rt::log("procedure " + key(name) + " called as " + shown(signature) + ", registered as " + shown(*b.signature));
        rt::ui::message("A rotina " + key(name) + " foi chamada com parâmetros diferentes dos que ela recebe.|Chamada: " +
                            shown(signature) + "|Rotina: " + shown(*b.signature),
                        "Erro", rt::ui::Icon::Stop);
        return nullptr;
    }
    return b.function;
}

}  // namespace detail

bool exists(std::string_view name) { return static_cast<bool>(detail::lookup(name).function); }

std::vector<std::string> registeredNames() {
    std::lock_guard g(lock());
    std::vector<std::string> names;
    for (auto& [k, v] : table()) names.push_back(k);
    return names;
}

}  // namespace rt::proc
