#pragma once
// Supplier-product links (dulvan.corxpro): how a supplier codes, names and
// packs one of the company's products.
#include <string>

#include "runtime/core/numbers.h"

// The form of one link, with the supplier fixed (request in GlobalRequest,
// link in corxpro, supplier in forne).
void UpdateCorxPro();

namespace suppliers {

// The company the links are written and read under: the current company,
// less 9000 above 9000.
rt::Long linkCompany();
// A product's code (id_erp) from its database id; 0 when none.
rt::Long productCode(rt::Long idProduto);
// A product's database id from its code in `company`; 0 when none.
rt::Long productId(rt::Long company, rt::Long code);
// Reads the local product record of a code into `produto`; false when none.
bool localProduct(rt::Long code);
// A code as the screens show it: six digits.
std::string codeText(rt::Long code);

// Fills the blank codes and descriptions of a supplier's links from their
// products (only where still blank when written; links whose product is not
// found stay as they are). Returns the number of links written.
int completeLinks(rt::Long supplier);

}  // namespace suppliers
