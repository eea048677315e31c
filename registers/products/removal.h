#pragma once
// Guards of a product's data: a product in use is not deleted, and its
// deletion removes both stores together; a product with stock is not made
// inactive nor taken out of stock control.
#include "runtime/core/numbers.h"

namespace products {

// The usage checks of the product in produto (quotations, orders, production,
// stock movements): false when one finds it (its message shown) or a check
// failed (the database's message shown).
bool deletable();
// Deletes the product in produto from the database and the local file
// together: the confirmation (warning 32), the usage checks, the row and the
// record in one transaction (the local delete commits only after the
// database did; warning 18 offers a retry), the audit row. RequestCompleted
// when deleted, RequestCancelled otherwise.
rt::Long deleteProduct();
// Whether the product in produto may be saved inactive or without stock
// control: false when a company of the head office holds stock of it (the
// message names the company, location and balance) or the check failed.
bool stockAllows();
// Deletes the database row in sisprod that has no local record: the
// confirmation (warning 32), the usage checks by its number when it has one,
// the DELETE and the audit row. True when the row was deleted.
bool deleteRowOnly();

}  // namespace products
