#pragma once
// The commission window: a representative's statement for a period, every
// active representative's balance at a date, and the write-off of the
// positive balances.
#include <string>
#include <vector>

#include "runtime/core/numbers.h"

void RelComissao();

namespace sales {

// Statement of the representative `code` of the head office in `company`'s
// ledger, from `from` to `to` (day numbers). False when the representative
// does not exist (nothing printed).
bool printStatement(rt::Long company, rt::Long code, rt::Long from, rt::Long to, const std::string& companyName);

// Balances at `date` of every active representative of the head office in
// the current company's ledger; `twoColumns` adds the linked company's (A)
// and the sum.
void printBalances(rt::Long date, const std::string& companyName, bool twoColumns);

struct WriteOffResult {
    int written = 0;                 // debits posted
    int skipped = 0;                 // already written off on or after the date
    std::vector<rt::Long> failed;    // codes whose debit could not be posted
};
// Posts, for each active representative of the head office with a positive
// balance before `date` in the current company, a debit of that balance on
// `date`, while the representatives are held: all in one transaction, or,
// when a debit is refused, each in a transaction of its own. A representative
// already written off on or after `date` is skipped, so a rerun, an earlier
// date or a second station never posts a balance twice.
WriteOffResult writeOff(rt::Long date);

// The one query the balances report reads: code, name, balance A and balance
// B of every active representative of the head office at `date` (A and B of
// the companies given, by their ids as text).
std::string balancesQuery(rt::Long date, const std::string& a, const std::string& b);
// The one query that finds what to write off: id, code, balance before
// `date` and whether a write-off on or after `date` is there.
std::string writeOffQuery(rt::Long date);

}  // namespace sales
