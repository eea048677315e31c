#pragma once
// The commission ledger as every reader of it sees it: the balance is the
// credits ("C") less the debits ("D"); entries of kind "A" and "S" never count.
#include <string>

#include "runtime/core/numbers.h"

namespace sales {

// Description of the debit the write-off posts.
inline constexpr const char* WriteOffText = "Baixa Processada p/Sistema";
// Entries from this day on lie outside the ledger the form shows.
inline constexpr const char* LedgerEnd = "2100-01-01";

// The company of a company-bound ledger: 9001 stands for company 1.
rt::Long rowCompany(rt::Long company);
// The choices of a ledger company drop list: the reduced id first, then the
// id itself when it differs ("1|#1|9001|#9001").
std::string companyChoices(rt::Long company);

// The SQL sum of a ledger's balance (credits less debits) over `comissao`
// rows named `alias`.
std::string balanceSum(const std::string& alias = {});

// The balance the representative form shows: entries before 2100.
rt::Decimal formBalance(rt::Long vendedor, rt::Long company);

// An amount of a report: 12 positions ("." thousands, "," decimals; a minus
// sign before a negative one), one blank and "C" above zero, "D" otherwise.
// An amount too wide for 12 positions is printed whole, never cut.
std::string reportAmount(const rt::Decimal& v);

// A confirmation date counts when its year is before 2100.
bool confirmedOn(rt::Long day);

}  // namespace sales
