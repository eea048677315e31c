#pragma once
// The runtime's numeric types. DECIMAL(d,p) is exact fixed point held in a
// 128-bit integer of units of 10^-p; it is never a double.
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
    Decimal(int digits = 15, int places = 2) : digits_(digits), places_(places) {}
    int digits() const { return digits_; }
    int places() const { return places_; }
    __int128 units() const { return units_; }         // value * 10^places
    void setUnits(__int128 u) { units_ = u; }

    // Rounds half away from zero to this decimal's places (the runtime's rounding).
    Decimal& operator=(const Decimal& o);
    Decimal& operator=(long long v);
    void setReal(double v);                            // rounded, for REAL sources
    double toReal() const;
    long long toLong() const;                          // truncated toward zero

    // Canonical form: optional '-', digits, '.' and exactly `places` digits ("-12.50").
    std::string str() const;
    // Accepts the canonical form (and fewer or more decimals, rounded).
    // Refuses anything else, and values with more than `digits` digits.
    static std::optional<Decimal> parse(std::string_view s, int digits, int places);
    bool setFromText(std::string_view s);              // false: refused, value unchanged

    friend bool operator==(const Decimal& a, const Decimal& b);
    friend auto operator<=>(const Decimal& a, const Decimal& b);
    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    friend Decimal operator/(const Decimal& a, const Decimal& b);  // rounded to a's places; /0 gives 0

private:
    int digits_, places_;
    __int128 units_ = 0;
};

template <int D, int P>
class Dec : public Decimal {
public:
    Dec() : Decimal(D, P) {}
    using Decimal::operator=;
    Dec& operator=(const Dec& o) { Decimal::operator=(o); return *this; }
};

}  // namespace rt
