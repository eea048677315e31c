#pragma once
// Sales representatives of the head office and their commission ledger.
#include "runtime/core/numbers.h"

void BROWSEVENDEDOR();
void UpdateVENDEDOR();

namespace sales {
// The code a new representative of `kind` gets in the head office.
rt::Long proposedCode(rt::Long kind);
}  // namespace sales
