#pragma once
// What the edition and advertising-kind registers share beyond the register
// frame: both are plain lists and forms with English captions, window memory
// in "lumo2.INI", no rights, no audit and no filter.
#include <functional>
#include <string>

#include "registers/common/frame.h"

namespace lumo2 {

// The list's buttons "&Select", "&Insert", "&Change", "&Delete", "Close",
// window memory and its form.
void plainList(registers::List& l, std::function<void()> form);

// The form's titles "Adding a <word> Record", "Changing a <word> Record" and
// "View Record", buttons "OK" and "Cancel", window memory, the history key
// Ctrl+', Enter and the keypad's decimal point left as they are, a new row
// numbered and held before the window opens (active, situation 1), the
// duplicate id named "Id", and the tab "General", which takes the fields
// declared next. `number` sets the new row's id (0, or the read's error).
void plainForm(registers::Form& f, const std::string& word, std::function<int(registers::Form&)> number);

}  // namespace lumo2
