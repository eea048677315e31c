/*
 * Turns a typed barcode into a whole EAN-13 and works out the price of one instalment of a payment
 * term. normaliseBarcode rewrites the barcode in place and returns a Barcode, which barcodeMessage
 * turns into text, empty unless the code was refused. The check digit is computed over a
 * twelve-digit, zero-padded form of the code. The instalment price is independent of all this and
 * is calculated in Decimal.
 */
#include "registers/products/produto_regras.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "runtime/core/text.h"

namespace products {

namespace {

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The leading digits of a text as a number (0 when it starts otherwise).
long long leadingNumber(std::string_view s) {
    long long n = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::string twelveDigits(std::string_view code) {
    std::string digits(code.substr(0, 12));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%012lld", leadingNumber(digits));
    return buf;
}

}  // namespace

int DigitoEAN13(std::string_view code) {
    std::string d = twelveDigits(code);
    int s = 0;
    // The weights run 1, 3, 1, 3 from the left: 789100031550 sums to 73, so the digit is 7.
    for (int i = 0; i < 12; ++i) s += (d[static_cast<std::size_t>(i)] - '0') * (i % 2 ? 3 : 1);
    return s % 10 == 0 ? 0 : 10 - s % 10;
}

Barcode normaliseBarcode(std::string& code) {
    std::string c(rt::clip(code));
    std::size_t lead = c.find_first_not_of(' ');
    c = lead == std::string::npos ? std::string() : c.substr(lead);
    if (c.empty()) return Barcode::Kept;
    // Longer codes pass unchecked, letters included, and the caller's text keeps its leading
    // blanks.
    if (rt::charCount(c) >= 14) return Barcode::Kept;
    if (!allDigits(c)) return Barcode::NotDigits;
    // Tested before the 13-digit case: thirteen zeros have a matching check digit and would
    // otherwise be kept as a code.
    if (leadingNumber(c) == 0) {
        code.clear();
        return Barcode::Cleared;
    }
    if (c.size() == 13) {
        if (c[12] - '0' != DigitoEAN13(c)) return Barcode::WrongDigit;
        code = c;
        return Barcode::Kept;
    }
    std::string whole = twelveDigits(c);
    code = whole + std::to_string(DigitoEAN13(whole));
    return Barcode::Completed;
}

std::string barcodeMessage(Barcode b) {
    switch (b) {
    case Barcode::WrongDigit: return "Digito verificador inválido!";
    case Barcode::NotDigits: return "O código de barras deve ter só dígitos (ou 14 caracteres).";
    default: return {};
    }
}

std::optional<rt::Decimal> instalmentPrice(std::string_view term, const rt::Decimal& rate, const rt::Decimal& price) {
    std::string t(term);
    long long n = 0, days = 0;
    if (auto plus = t.find('+'); plus != std::string::npos) {
        // The payments counted after the plus follow one at day 0: "3+2" gives n = 3 and 0 + 30 +
        // 60 = 90 days.
        n = leadingNumber(std::string_view(t).substr(plus + 1, 2)) + 1;
        if (n > 1) days = 30 * (n - 1) * n / 2;
    } else {
        std::size_t lead = t.find_first_not_of(' ');
        n = lead == std::string::npos ? 0 : leadingNumber(std::string_view(t).substr(lead, 2));
        // Without a plus the first payment falls at day 30: "3" gives 30 + 60 + 90 = 180 days, a
        // mean of 2 months.
        if (n > 0) days = 30 * n * (n + 1) / 2;
    }
    if (n <= 0) return std::nullopt;
    // months = days / n / 30, kept exact as a fraction: price * (1 + months * rate / 100) / n
    rt::Decimal months(31, 10);
    months.setFromText(std::to_string(days));
    rt::Decimal divisor(31, 0);
    divisor = n * 30;
    months = months / divisor;
    rt::Decimal hundred(3, 0);
    hundred = 100;
    rt::Decimal value(31, 10);
    // A price of 100 at 2 per cent over 2 months becomes 104, and a third of that is 34.67.
    value = months * rate * price / hundred + price;
    rt::Decimal count(31, 0);
    count = n;
    rt::Decimal out(31, 2);
    out = value / count;
    return out;
}

}  // namespace products
