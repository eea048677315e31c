#pragma once
// Contract receivables: the rows of tov.ctr that belong to an advertising
// contract, shared with the management software that books the receipts.
// The rules every writer and reader of these rows agrees on live here, as
// pure functions: the document number, the open balance and the split of
// the amount to bill into instalments. Money is exact DECIMAL, rounded half
// away from zero.
#include <string>
#include <vector>

#include "runtime/core/numbers.h"

namespace lumo2::receivables {

using Money = rt::Dec<15, 2>;

// Status of the prepaid row (written by the contract form) and of the
// instalments of the billing run.
inline constexpr rt::Byte PrepaidStatus = 2;
inline constexpr rt::Byte InstalmentStatus = 3;

// The contract number in at least six digits with leading zeros ("000123").
std::string document(rt::Long contractNumber);
// "000123/A": the document number, "/" and the letter.
std::string number(rt::Long contractNumber, char letter);
// The prepaid row's letter.
inline constexpr char PrepaidLetter = 'A';
// The letter of the instalment at `index` (0 first, in due-date order): from
// A, or from B when the contract has a prepaid amount; past Z it goes on by
// character code ("[", "\" ...) up to "~"; 0 past that (registers/sales/letters.h).
char instalmentLetter(const rt::Decimal& prepaid, std::size_t index);

// The open balance: value - received - discount + interest + collection expenses.
Money balance(const rt::Decimal& value, const rt::Decimal& received, const rt::Decimal& discount,
              const rt::Decimal& interest, const rt::Decimal& expenses);
// The same in SQL, for a statement that sets `valor` to `valueSql` and
// computes the balance from the row's own columns as stored (a missing amount
// counts as 0), so that a receipt booked meanwhile is never overwritten.
std::string balanceSql(const std::string& valueSql);

// The amount to bill cut into the payment form's instalments: every part
// the amount over `count` rounded to the step (a step <= 0 counts as 0.01),
// rounded down instead where the rounded parts would overdraw the amount;
// the last row takes the difference. Parts sum exactly to the amount and
// none is negative. `rows` are the instalment numbers of the payment form's
// rows as read in order; they must be exactly 1..count with count in 1..98.
struct Split {
    std::vector<Money> parts;   // one per row, in the rows' order
    std::string refusal;        // why nothing can be billed (then no parts)
    bool ok() const { return refusal.empty(); }
};
Split split(const rt::Decimal& amount, int count, const rt::Decimal& step, const std::vector<int>& rows);

}  // namespace lumo2::receivables
