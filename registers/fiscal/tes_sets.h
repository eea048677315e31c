#pragma once
// What an operation type keeps outside its own row: its accounting rows
// (calbet.tesxctb), the exclusive tax-rule pairs (dulvan.stxtes), and the
// checks and proposals its forms share.
#include <string>
#include <vector>

#include "runtime/core/numbers.h"

namespace tes_sets {

// The company whose accounting rows are read and written: a company above
// 9000 stands for the one 9000 below it.
rt::Long accountingCompany(rt::Long company);

// A new type's id: one above the highest type and above the highest type
// code that CFOP rows or pairs of the head office still name (rows a
// deleted type left behind are not handed to a new one). 0 when the read
// failed (already shown).
rt::Long proposedId(rt::Long headOffice);

// A CFOP with its sub-item (510201): known in the local complement table,
// or its four digits in the CFOP table. 0 counts as known.
bool cfopKnown(rt::Long cfop);

// An exclusive pair: a rule and the rule that replaces it (0: none).
struct Pair {
    rt::Long rule = 0, exclusive = 0;
    std::string ruleName, exclusiveName;
};
// Kept in rule then exclusive-rule order.
void insertSorted(std::vector<Pair>& pairs, Pair p);
// The type's pairs with the names of both rules under the head office.
std::vector<Pair> readPairs(rt::Long company, rt::Long code, rt::Long headOffice);
// The name of a head-office rule ("" when there is none).
std::string ruleName(rt::Long code, rt::Long headOffice);

// The type's own accounting row, as the form shows it.
struct OwnRow {
    std::string debit, debitHistory, credit, creditHistory;   // account and history codes (digits)
    rt::Long icms = 0, pis = 0, cofins = 0;                   // debit accounts
    std::string cashCode, termCode;                           // extended export codes
};
// False when the type has no row for the company.
bool readOwnRow(rt::Long company, rt::Long id, OwnRow& row);

// The statements that rewrite the own row and the pairs, in order. Sent in
// the save's transaction, they stop at the first failure.
std::vector<std::string> ownRowStatements(rt::Long company, rt::Long id, const OwnRow& row);
std::vector<std::string> pairStatements(rt::Long company, rt::Long code, const std::vector<Pair>& pairs);

// A CFOP row's credit account and history, by CFOP and product type.
std::vector<std::string> creditStatements(rt::Long company, rt::Long id, rt::Long cfop, const std::string& product,
                                          rt::Long account, rt::Long history);
// Removes that credit account unless another CFOP row of the type uses the
// same CFOP and product type.
std::string creditDeleteUnshared(rt::Long company, rt::Long id, rt::Long headOffice, rt::Long code, rt::Long cfop,
                                 const std::string& product);

// Sends statements in order; false at the first failure (shown by the
// database's words).
bool sendAll(const std::vector<std::string>& statements);

}  // namespace tes_sets
