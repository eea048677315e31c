#pragma once
// Supplier-product links (dulvan.corxpro): how a supplier codes, names and
// packs one of the company's products.
#include <string>

#include "runtime/core/numbers.h"
#include "registers/products/matching.h"

// The form of one link, with the supplier fixed (request in GlobalRequest,
// link in corxpro, supplier in forne).
void UpdateCorxPro();

namespace suppliers {

// The company the links are written and read under: the row company of the
// products (products::rowCompany). Products are matched by products/matching.h.
rt::Long linkCompany();
// A code as the screens show it: six digits.
std::string codeText(rt::Long code);

// Fills the blank codes and descriptions of a supplier's links from their
// products (only where still blank when written; links whose product is not
// found stay as they are). Returns the number of links written.
int completeLinks(rt::Long supplier);

}  // namespace suppliers
