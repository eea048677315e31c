/*
 * Applies one fixed set of captions, window memory and save settings to a list or form passed by
 * reference, which the caller then completes with its own columns or fields and runs.
 */
#include "contracts/registers.h"

#include "runtime/ui/window.h"

using namespace registers;

namespace lumo2 {

void plainList(List& l, std::function<void()> form) {
    l.ini("lumo2.INI")
        .selectCaption("&Select")
        .buttons("&Insert", "&Change", "&Delete", "Close")
        .form(std::move(form));
}

void plainForm(Form& f, const std::string& word, std::function<int(Form&)> number) {
    f.ini("lumo2.INI")
        .titles("Adding a " + word + " Record", "Changing a " + word + " Record", "View Record")
        .buttons("OK", "Cancel")
        .historyKey(rt::ui::Key::Ctrl | rt::ui::Key::Apostrophe)
        .autoNumber(std::move(number))
        .insertMode(InsertMode::Close)
        .unique("KEYID", "Id");
    f.window().enterAsTab(false).keypadComma(false);
    f.tab("General");
}

}  // namespace lumo2
