#pragma once
// Binding by name: each library registers its exported procedures under
// their upper-case names when it is loaded; callers in other libraries find
// them here, so no library needs to link the library it calls.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rt::proc {

using Procedure = std::function<void()>;

void registerProcedure(std::string_view name, Procedure p);
// The procedure registered under `name` (any case); empty when none.
Procedure find(std::string_view name);
bool exists(std::string_view name);
// Calls it on this thread; false when no library registered it.
bool call(std::string_view name);
std::vector<std::string> registeredNames();

// Registers at library load:  static rt::proc::Registrar r("BROWSEREGIAO", &BrowseRegiao);
struct Registrar {
    Registrar(std::string_view name, Procedure p) { registerProcedure(name, std::move(p)); }
};

}  // namespace rt::proc
