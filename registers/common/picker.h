#pragma once
// A register's list called by name in select mode, from a form of another
// register: the list may live in another library, or in none yet.
//
//   if (registers::pickWith("BROWSEVENDEDOR")) code = vendedor.rec.codigo;
//   registers::pickWith<void(std::string)>("BrowseCtbConta", std::to_string(glo::id_empctb));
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

}  // namespace registers
