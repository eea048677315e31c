/*
 * Pure calculations on receivables: days past due become a range, amounts an open balance or a
 * default rate.
 */
#include "contracts/ageing.h"

namespace lumo2::ageing {

Range range(rt::Long balanceDate, rt::Long due) {
    // Positive once overdue; a due of 0 leaves the whole balance date as days.
    const long days = static_cast<long>(balanceDate) - due;
    if (days < -30) return DueAfter30;
    if (days < 0) return Due1To30;
    if (days <= 30) return Overdue0To30;
    if (days <= 90) return Overdue31To90;
    return OverdueAfter90;
}

Money openAmount(const rt::Decimal& value, const rt::Decimal& interest, const rt::Decimal& expenses,
                 const rt::Decimal& discount, const rt::Decimal& received) {
    // The second test prevents a negative result: 100 plus 10 interest with 105 received gives 0,
    // not -5.
    if (value + interest + expenses - discount <= received || value < received) return Money();
    return Money(value - received);
}

rt::Decimal defaultRate(const rt::Decimal& overdue, const rt::Decimal& contractValue) {
    rt::Decimal rate(31, 2);
    // Both in cents: the rate in hundredths of a percent is
    // overdue * 10000 / value, rounded half away from zero.
    const __int128 o = rt::Dec<31, 2>(overdue).units(), v = rt::Dec<31, 2>(contractValue).units();
    if (v == 0) return rate;
    __int128 n = o * 10000, d = v;
    if (d < 0) n = -n, d = -d;
    // Division truncates toward zero, so negatives are rounded by magnitude; 1.00 of 3.00 gives
    // 2000300 / 600 = 3333, meaning 33.33.
    const __int128 q = n >= 0 ? (2 * n + d) / (2 * d) : -((-2 * n + d) / (2 * d));
    rate.setUnits(q);
    return rate;
}

}  // namespace lumo2::ageing
