#pragma once
// The supplier codes of a product, edited from the product's side: which
// supplier sells the open product, under which code, unit and description,
// at which purchase price and since when (dulvan.corxpro).
#include <string>
#include <vector>

#include "runtime/core/numbers.h"

namespace products {

// The units a supplier may sell the product in: its own unit and the
// conversion units of the product in the row company, each once, sorted.
// A failed read is shown and the list keeps what it has.
std::vector<std::string> supplierUnits(const std::string& unit, rt::Long product);

}  // namespace products

// The form of one link (request in GlobalRequest, product in produto, link in
// corxpro, cleared by the caller for an insert).
void UpdatePROx();
