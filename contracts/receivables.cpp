/*
 * Works out numbers, balances and instalments without touching the database. The split runs on
 * whole cents in 128-bit integers, so no fraction is lost between the equal parts and the last
 * one.
 */
#include "contracts/receivables.h"

#include <cstdio>

#include "registers/sales/letters.h"
#include "runtime/core/numbertext.h"

namespace lumo2::receivables {

namespace {

// Units of 0.01 of a value (every amount here has two places).
__int128 cents(const rt::Decimal& v) {
    rt::Dec<31, 2> c(v);
    return c.units();
}

Money fromCents(__int128 c) {
    Money m;
    m.setUnits(c);
    return m;
}

}  // namespace

std::string document(rt::Long contractNumber) { return rt::zeroPadded(contractNumber); }

std::string number(rt::Long contractNumber, char letter) { return document(contractNumber) + "/" + letter; }

char instalmentLetter(const rt::Decimal& prepaid, std::size_t index) {
    return instalment_letters::letter(!prepaid.isZero(), index);
}

Money balance(const rt::Decimal& value, const rt::Decimal& received, const rt::Decimal& discount,
              const rt::Decimal& interest, const rt::Decimal& expenses) {
    return Money(value - received - discount + interest + expenses);
}

// The parentheses keep a valueSql that is itself an expression together before the subtractions.
std::string balanceSql(const std::string& valueSql) {
    return "(" + valueSql +
           ")-coalesce(recbt,0)-coalesce(desco,0)+coalesce(juros,0)+coalesce(desp_cobranca,0)";
}

Split split(const rt::Decimal& amount, int count, const rt::Decimal& step, const std::vector<int>& rows) {
    Split r;
    if (count < 1 || count > 98) {
        r.refusal = "Forma de pagamento com " + std::to_string(count) + " parcelas.";
        return r;
    }
    bool exact = static_cast<int>(rows.size()) == count;
    // Order counts as well as content: for two instalments, rows 2, 1 are refused just like 1, 3.
    for (std::size_t i = 0; exact && i < rows.size(); ++i) exact = rows[i] == static_cast<int>(i) + 1;
    if (!exact) {
        r.refusal = "Parcelas da forma de pagamento não são 1 a " + std::to_string(count) + ".";
        return r;
    }
    const __int128 a = cents(amount);
    if (a <= 0) {
        r.refusal = "Valor a faturar não é positivo.";
        return r;
    }
    __int128 s = cents(step);
    if (s <= 0) s = 1;
    const __int128 n = count, whole = n * s;
    // Nearest multiple of the step, half away from zero; rounded down when
    // the n-1 equal parts would exceed the amount.
    __int128 part = (2 * a + whole) / (2 * whole) * s;
    // For 100.00 in 3 with step 0.01 the part is 33.33 and the last 33.34. For 15.00 in 10 with
    // step 1.00 the nearest multiple is 2.00, but nine of those make 18.00, so the part drops to
    // 1.00 and the last becomes 6.00.
    if ((n - 1) * part > a) part = a / whole * s;
    for (int i = 1; i < count; ++i) r.parts.push_back(fromCents(part));
    r.parts.push_back(fromCents(a - (n - 1) * part));
    return r;
}

}  // namespace lumo2::receivables
