#pragma once
// A product's replacement cost on a date (dulvan.cstpadrao): the supplier or
// production cost plus the taxes that are not credited on purchase.
#include "data/tables/dulvan.h"

namespace products {

// Tax values from their rates (a value whose rate is 0 keeps what was
// typed) and the replacement cost: ICMS counts only when the company credits
// taxes on purchases, IPI only when it does not credit IPI.
void recomputeCost(CstpadraoRecord& r, bool creditOnPurchase, bool creditIpi);

}  // namespace products

// The form of one entry (request in GlobalRequest, entry in cstpadrao, the
// product in produto).
void Updcstpadrao();
