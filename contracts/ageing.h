#pragma once
// The rules of the receivables ageing, as pure functions: which day range an
// open amount falls in at a balance date, how much of a receivable is still
// open, and an edition's default rate. Money is exact DECIMAL.
#include "contracts/receivables.h"
#include "runtime/core/numbers.h"

namespace lumo2::ageing {

using Money = receivables::Money;

// The five ranges in the order the report prints them.
enum Range { DueAfter30, Due1To30, Overdue0To30, Overdue31To90, OverdueAfter90 };
inline constexpr int Ranges = 5;

// The range of a receivable due on `due` at the balance date: a row due on
// the balance date is overdue 0 days; a row without due date (0) is overdue
// more than 90 days.
Range range(rt::Long balanceDate, rt::Long due);
inline bool overdue(Range r) { return r >= Overdue0To30; }

// What is still open of a receivable with `received` booked by the balance
// date: 0 when the value with interest and collection expenses, less the
// discount, is covered, or when more than the value was received; otherwise
// the value less what was received (the discount then plays no part).
Money openAmount(const rt::Decimal& value, const rt::Decimal& interest, const rt::Decimal& expenses,
                 const rt::Decimal& discount, const rt::Decimal& received);

// overdue / contract value * 100, computed exactly and rounded half away
// from zero to two decimals; 0 when the contract value is 0.
rt::Decimal defaultRate(const rt::Decimal& overdue, const rt::Decimal& contractValue);

}  // namespace lumo2::ageing
