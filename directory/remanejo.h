#pragma once
// Neighbourhood reassignment: every subscriber of one neighbourhood moves to
// another and the first is deleted, all in one transaction.
#include <functional>

#include "runtime/core/numbers.h"

// The window "Remanejar Bairros", started from the neighbourhoods list on a
// thread of its own.
void REMANEJOBAIIRO();

namespace lumo3 {

// Moves the subscribers of neighbourhood `from` to `to` in batches (calling
// `progress` with the number moved so far after each) and deletes `from`,
// in one transaction on this thread's connection. A refused statement shows
// the database's message and rolls everything back: false, nothing changed.
bool reassignNeighbourhood(rt::Long from, rt::Long to, const std::function<void(rt::Long moved)>& progress = {});

}  // namespace lumo3
