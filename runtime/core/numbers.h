#pragma once
// The runtime's numeric types. DECIMAL(d,p) is exact fixed point held in a
// 128-bit integer of units of 10^-p; it is never a double.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

using Byte = std::uint8_t;
using Short = std::int16_t;
using Long = std::int32_t;
using Real = double;

class Decimal {
public:
    // Up to 31 digits, as the runtime allows; places <= digits.
    static constexpr int MaxDigits = 31;

    Decimal() : Decimal(15, 2) {}
    // Explicit, so that a plain integer never turns into an empty DECIMAL(n).
    explicit Decimal(int digits) : Decimal(digits, 0) {}
    Decimal(int digits, int places) : digits_(digits), places_(places) {}
    Decimal(const Decimal&) = default;
    int digits() const { return digits_; }
    int places() const { return places_; }
    __int128 units() const { return units_; }         // value * 10^places
    void setUnits(__int128 u) { units_ = u; }

    // Rounds half away from zero to this decimal's places (the runtime's rounding).
    Decimal& operator=(const Decimal& o);
    Decimal& operator=(long long v);
    void setReal(double v);                            // rounded as written (1.005 -> 1.01); NaN -> 0
    double toReal() const;
    long long toLong() const;                          // truncated toward zero
    // False when the value has more integer digits than digits - places (an
    // assignment keeps such a value whole rather than cutting digits off).
    bool fits() const;
    bool isZero() const { return units_ == 0; }

    // Canonical form: optional '-', digits, '.' and exactly `places` digits ("-12.50").
    std::string str() const;
    // Accepts the canonical form (and fewer or more decimals, rounded; a
    // leading '+', ".5", "5." and surrounding blanks). Refuses anything else,
    // and values with more than digits - places integer digits (after rounding).
    static std::optional<Decimal> parse(std::string_view s, int digits, int places);
    bool setFromText(std::string_view s);              // false: refused, value unchanged

    friend bool operator==(const Decimal& a, const Decimal& b);
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);
    // Sums, differences and products are exact (places: the larger of the two,
    // or their sum for a product; digits: MaxDigits), and round only when
    // assigned to a declared DECIMAL.
    friend Decimal operator-(const Decimal& a);
    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    friend Decimal operator/(const Decimal& a, const Decimal& b);  // rounded to a's places; /0 gives 0
    // Results beyond 38 digits (no declared DECIMAL holds them) saturate at
    // +-(10^38 - 1) rather than wrap.

private:
    int digits_, places_;
    __int128 units_ = 0;
};

// A number's text that needs no rounding to `places` decimals ("-0012.5"
// or "12.5000" for two), read in place: the whole digits without leading
// zeros ("0" for none) and the decimals as written up to `places` (zeros
// past them dropped); a zero is never negative. Nothing for any other text
// (decimals to round, more digits than 38, anything but an optional '-',
// digits and a '.' followed by digits), which Decimal::parse then takes.
struct PlainNumber {
    bool negative = false;
    std::string_view whole, frac;
    // Decimal's canonical form of it with `places` decimals ("-12.50").
    std::string str(int places) const;
};
std::optional<PlainNumber> plainNumber(std::string_view text, int places);

template <int D, int P>
class Dec : public Decimal {
public:
    Dec() : Decimal(D, P) {}
    Dec(const Dec&) = default;
    Dec(const Decimal& o) : Decimal(D, P) { Decimal::operator=(o); }
    using Decimal::operator=;
    Dec& operator=(const Dec& o) { Decimal::operator=(o); return *this; }
};

}  // namespace rt
