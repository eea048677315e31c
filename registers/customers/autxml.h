#pragma once
// Persons authorised to fetch the XML files of a customer's invoices ("CLI")
// or of one invoice ("NF").
#include <string>

// The list of one origin's authorised persons.
void BrowseAutXML(std::string origin);
// One authorised person (called by the list with the request protocol).
void UpdateAutXML();

namespace autxml {
// The number as stored: letters and digits in capitals, an all-digit number
// filled with zeros to 14 (type 1) or 11 (type 2) digits.
std::string stored(std::string_view number, int type);
}  // namespace autxml
