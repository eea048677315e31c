#pragma once
// Unit conversion factors of a product: for each unit goods come or go in,
// the number a quantity in it is multiplied by to give the product's own
// unit. The product form calls the list on its current product (sisprod).
#include <optional>
#include <string>

#include "runtime/core/numbers.h"

void BrowseFatConversao();
void UpdateFatconversao();

namespace fatconversao_rules {
// The statement that finds the latest entry document of the company whose
// items carry the product in `unit`: one row, its number or NULL (a bounded
// query, so the driver sends it as it stands, without a cursor).
std::string entryDocumentQuery(const std::string& unit, rt::Long productCompany, rt::Long product,
                               rt::Long company);
// That document's number ("" none); nullopt when the query failed (shown).
std::optional<std::string> entryDocument(const std::string& unit);
// The barcode of the product's n-th unit: the digit n before the product's
// barcode, cut to 14; "" when n is above 9 or the product has none.
std::string unitBarcode(int n, const std::string& productBarcode);
}  // namespace fatconversao_rules
