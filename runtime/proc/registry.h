#pragma once
// Binding by name: each library registers its exported procedures under
// their upper-case names when it is loaded; callers in other libraries find
// them here, so no library needs to link the library it calls.
//
// A procedure keeps its C++ signature. The caller names the signature it
// expects and passes its arguments:
//
//   rt::proc::call("BROWSEREGIAO");                                   // void()
//   auto id = rt::proc::call<rt::Long(rt::Long)>("CONSPRODUTOSFORNECEDOR", 12);
//
// A call of a name no library registered shows "Esta rotina (NOME) ainda não
// está disponível nesta versão do sistema."; a call whose signature differs
// from the registered one is refused with a message naming the procedure.
// Either way nothing runs and the call answers false / an empty optional.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace rt::proc {

using Procedure = std::function<void()>;

// The one message for a procedure no library registered (call() shows it;
// so does whoever start()s a name that is not there).
void notAvailable(std::string_view name);

namespace detail {
struct Bound {
    const std::type_info* signature = nullptr;
    std::shared_ptr<const void> function;  // a std::function of that signature
};
bool bind(std::string_view name, Bound b);
Bound lookup(std::string_view name);
// The function for a call with `signature`; null after the message.
std::shared_ptr<const void> resolve(std::string_view name, const std::type_info& signature);
}  // namespace detail

// Registers `name` (any case). A second registration with the same signature
// replaces the first; one with another signature is refused (false, logged).
template <class Sig>
bool registerProcedure(std::string_view name, std::function<Sig> f) {
    return detail::bind(name, {&typeid(Sig), std::make_shared<const std::function<Sig>>(std::move(f))});
}
inline bool registerProcedure(std::string_view name, Procedure p) { return registerProcedure<void()>(name, std::move(p)); }
template <class R, class... A>
bool registerProcedure(std::string_view name, R (*f)(A...)) {
    return registerProcedure<R(A...)>(name, std::function<R(A...)>(f));
}

// The procedure under `name` when it has signature Sig; empty otherwise (no message).
template <class Sig = void()>
std::function<Sig> find(std::string_view name) {
    auto b = detail::lookup(name);
    if (!b.function || *b.signature != typeid(Sig)) return {};
    return *static_cast<const std::function<Sig>*>(b.function.get());
}
bool exists(std::string_view name);

// Calls it on this thread. void procedures: true when it ran; others: their
// result, empty when it did not run.
template <class Sig = void(), class... A>
auto call(std::string_view name, A&&... args) {
    using R = typename std::function<Sig>::result_type;
    auto held = detail::resolve(name, typeid(Sig));  // kept alive while it runs
    const auto* f = static_cast<const std::function<Sig>*>(held.get());
    if constexpr (std::is_void_v<R>) {
        if (!f) return false;
        (*f)(std::forward<A>(args)...);
        return true;
    } else {
        if (!f) return std::optional<R>{};
        return std::optional<R>((*f)(std::forward<A>(args)...));
    }
}

std::vector<std::string> registeredNames();

// Registers at library load:  static rt::proc::Registrar r("BROWSEREGIAO", &BrowseRegiao);
struct Registrar {
    Registrar(std::string_view name, Procedure p) { registerProcedure(name, std::move(p)); }
    template <class R, class... A>
    Registrar(std::string_view name, R (*f)(A...)) {
        registerProcedure(name, f);
    }
};

}  // namespace rt::proc
