#pragma once
// The product form: the local record and the database-only fields of its row
// over nine tabs, with the supplier codes, replacement costs and weights of
// the product (request in GlobalRequest, product in produto).
#include "runtime/core/numbers.h"

void UpdatePRODUTO();
// A new product copied from product `duplicateOf` (the product list's
// "duplicate"): the form closes after its save.
void UpdatePRODUTO(rt::Long duplicateOf);
