#pragma once
// One local product written into its database row without the product form
// (the product list's database update): a subset of the columns, the unit,
// the SPED item type from the old category, and a changed code carried over
// to the fiscal tables together with the row.
#include <vector>

#include "data/tables/local.h"
#include "runtime/core/numbers.h"

namespace products {

// What became of one product: written, left out (no unit), or not written
// (its message shown).
enum class WriteOutcome { Written, Skipped, Failed };

// Writes `product` into dulvan.produto of `company` (0: the row company).
// A product without a unit is not written; a blank code becomes the number
// (in `product`). Messages are shown.
WriteOutcome GravaProdutoSQL(ProdutoFields& product, rt::Long company);

// The same for a chunk of products (a few hundred, in number order), with
// the same result per product: new rows and rows under the same code are
// written set-based in one transaction (the missing units with them); a
// code change, a row found by code, and products meeting on a code go
// through GravaProdutoSQL after it. A refused chunk is written product by
// product, so each failing one is named with its message.
std::vector<WriteOutcome> GravaProdutosSQL(const std::vector<ProdutoFields*>& chunk, rt::Long company);

}  // namespace products
