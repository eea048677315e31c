#pragma once
// What the customer form does when a customer is confirmed: the last checks
// before the write, the values stored as NULL, the audit lines beyond the
// form's own, the credit limit shared by the establishments of one company
// and the partners entered before the customer existed.
#include <string>

#include "data/tables/tov.h"
#include "registers/common/frame.h"

namespace clientes {

// The fields the last checks put the focus on.
struct SaveFields {
    registers::Field expiry, document, stateTax, collectionType, postalCode;
};

// The proposed id of a new customer: the highest plus one (1 for none).
rt::Long nextId();

// The checks and settings between the fields' validation and the write;
// false stops the save with the focus on the field concerned.
bool readyToSave(registers::Form& form, const SaveFields& fields);

// The audit lines of the details that changed since the form read
// `before`, as the statements that write them ("" for none).
std::string auditDetails(const CorrentRecord& before);

// The first eight letters and digits of a CNPJ (capitals), or "" when the
// document is no 14-character CNPJ.
std::string cnpjRoot(std::string_view document);

// The condition that finds the other customers whose CNPJ has `root`.
std::string otherEstablishments(std::string_view root, rt::Long id);

// A changed credit limit the user agreed to give the customer's other
// establishments. It is asked before the save, so that no question waits
// while the save holds rows, and written inside it.
struct CreditCopy {
    std::string where;   // the establishments; "" when nothing is copied
    std::string count;   // how many
    std::string limit;   // the limit as shown
};
CreditCopy offerCreditCopy(const CorrentRecord& before);
// The copy and its audit line; false when the database refused it.
bool applyCreditCopy(const CreditCopy& copy);

}  // namespace clientes
