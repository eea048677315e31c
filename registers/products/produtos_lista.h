#pragma once
// The product list: the products of the current company's database rows,
// searched by description (pattern or full text), code, barcode, reference,
// group, sub-group or number; the product form for each row (its local record
// restored from the row when missing), duplication, the stock enquiry, the
// scale export and the copy of the local file into the database. Other forms
// pick a product through it in select mode.
#include <string>

void BrowseProdutos();

namespace products {
// The code the code locator seeks for a typed one: the typed code when a row
// of the row company has it, else its number as six digits when a row has
// that ("77" finds "000077"), else the typed code.
std::string codeSought(const std::string& typed);
}  // namespace products
