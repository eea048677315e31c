#pragma once
// A register's list called by name in select mode, from a form of another
// register: the list may live in another library, or in none yet.
//
//   if (registers::pickWith("BROWSEVENDEDOR")) code = vendedor.rec.codigo;
//   registers::pickWith<void(std::string)>("BrowseCtbConta", std::to_string(glo::id_empctb));
#include <functional>
#include <string_view>
#include <utility>

#include "data/globals.h"
#include "registers/common/frame.h"
#include "runtime/proc/registry.h"

namespace registers {

// True when the user chose a row: it is then in that table's record buffer.
// A name no library registered shows the runtime's "not available" message
// and counts as cancelled.
template <class Sig = void(), class... A>
bool pickWith(std::string_view name, A&&... args) {
    GlobalRequest = SelectRecord;
    GlobalResponse = RequestCancelled;
    if (!rt::proc::call<Sig>(name, std::forward<A>(args)...)) {
        GlobalRequest = 0;
        GlobalResponse = RequestCancelled;
        return false;
    }
    return GlobalResponse == RequestCompleted;
}

// A code typed into a form's field: true when `found` finds its row;
// otherwise the list is called (`pick`, in select mode) and the chosen row's
// code (`chosen`) replaces it. False when the choice was cancelled.
inline bool foundOrPicked(rt::Long& code, const std::function<bool(rt::Long)>& found,
                          const std::function<bool()>& pick, const std::function<rt::Long()>& chosen) {
    if (code != 0 && found(code)) return true;
    if (!pick()) return false;
    code = chosen();
    return true;
}

// An id field of a plain window, where 0 means none: 0 and an id `found`
// finds pass; any other id opens the list `picker` in select mode and the
// chosen row's id (`chosen`) replaces it. False when the choice was cancelled.
inline bool idOrPicked(rt::Long& id, const std::function<bool(rt::Long)>& found, std::string_view picker,
                       const std::function<rt::Long()>& chosen) {
    return id == 0 || foundOrPicked(id, found, [picker] { return pickWith(picker); }, chosen);
}

}  // namespace registers
