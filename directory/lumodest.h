#pragma once
// The form of one highlighted listing of a subscriber: its name, type,
// colour, municipality, an optional address of its own and the ordered list
// of the phones printed under it (its own, which it orders, and the
// subscriber's listed ones, marked "*"). Called on the subscriber form's
// thread with the `lumodest` buffer, the subscriber in `lumoassi` and the
// request protocol.
#include "registers/common/frame.h"

void UPDATELUMODEST();

namespace lumo3 {
// The highlight's phone list on the form `f` (the `lumodest` row's): its own
// phones and the subscriber's phones listed under highlights, in printing
// order, with its columns and step locator; the caller adds the buttons.
registers::InnerList& highlightPhones(registers::Form& f);
}  // namespace lumo3
