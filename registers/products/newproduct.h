#pragma once
// A new product's starting values: carried over from another product (the
// last one saved, or the last of the file), from a product with the same NCM,
// or, when the product list asks for a duplicate, the whole of an existing
// product.
#include "data/tables/local.h"
#include "registers/products/save.h"

namespace products {

// The source of carried-over values at the form's start. In duplicate mode
// (glo:escolha 991, then set back to 0) the product named in vrktov.ini
// ("Produto", "Código a Duplicar"), an empty record when there is none;
// otherwise the last record of the local file in file order. `duplicate`
// tells which.
ProdutoFields newProductSource(bool& duplicate);

// Prepares produto (and sisprod, cleared for the row company) for a new
// product from the record as received and `source`: defaults, then the group,
// brand, location, accounts and item type of a product with the same NCM, or
// the source's; in duplicate mode the source whole (blank code) and its
// database row as a new row. `accounts` gets the account codes to show.
// The number is given by the reservation (numbering.h).
void prepareNewProduct(const ProdutoFields& source, bool duplicate, AccountCodes& accounts);

}  // namespace products
