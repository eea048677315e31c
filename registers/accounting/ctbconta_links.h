#pragma once
// An account's links to the official referential chart: the list on the
// form's tab and its buttons, which write at once.
#include <string>

#include "data/tables/calbet.h"
#include "registers/common/frame.h"

namespace accounting {

// What the user types on the tab to add a link.
struct LinkInput {
    rt::Long kind = 0;       // referential plan kind (1 to 10)
    std::string code;        // referential account code
};

// The links list, the plan kind and code, "&Incluir", "E&xcluir" and
// "&Aplicar Analíticas", on `tab` of the account form.
void linksTab(registers::Form& form, rt::ui::Container& tab, LinkInput& input, const SisempRecord& company);

}  // namespace accounting
