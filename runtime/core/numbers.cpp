/*
 * Computes on decimals as signed 128-bit counts of units, with the sign set aside so that rounding
 * and limits work on magnitudes alone. Products and scaled dividends pass through a 256-bit
 * intermediate, are divided back with one rounding step, and regain their sign in withSign, which
 * also clamps them. Assignment and addition share rescale to bring values to a number of places.
 * Text is read either by parse, which rounds, or by plainNumber, which only slices text that needs
 * no rounding.
 */
#include "runtime/core/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace rt {

namespace {

using i128 = __int128;
using u128 = unsigned __int128;

// Largest magnitude any DECIMAL result holds; beyond it results saturate
// (no declared DECIMAL reaches it, so fits() is false for them).
constexpr u128 kLimit = [] {
    u128 v = 1;
    for (int i = 0; i < 38; ++i) v *= 10;
    return v - 1;
}();

// Exact only for k up to 38, since 10^39 no longer fits 128 bits.
u128 pow10(int k) {
    u128 v = 1;
    for (int i = 0; i < k; ++i) v *= 10;
    return v;
}

// Negating in unsigned arithmetic keeps the most negative i128 defined, where -v would overflow.
u128 magnitude(i128 v) { return v < 0 ? u128(0) - u128(v) : u128(v); }

i128 withSign(u128 m, bool negative) {
    if (m > kLimit) m = kLimit;
    return negative ? -i128(m) : i128(m);
}

// 256-bit unsigned, just enough for exact products and quotients of 128-bit units.
struct U256 {
    u128 hi = 0, lo = 0;
};

U256 mul(u128 a, u128 b) {
    const u128 mask = (u128(1) << 64) - 1;
    u128 a0 = a & mask, a1 = a >> 64, b0 = b & mask, b1 = b >> 64;
    u128 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // Three terms below 2^64 each, so the sum cannot overflow; its upper half is the carry into
    // `hi`.
    u128 mid = (p00 >> 64) + (p01 & mask) + (p10 & mask);
    U256 r;
    r.lo = (p00 & mask) | (mid << 64);
    r.hi = p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64);
    return r;
}

// Quotient and remainder of x / d for 0 < d < 2^127.
U256 divmod(U256 x, u128 d, u128& rem) {
    U256 q;
    u128 r = 0;
    for (int i = 255; i >= 0; --i) {
        u128 bit = i >= 128 ? (x.hi >> (i - 128)) & 1 : (x.lo >> i) & 1;
        // r stays below d after each step, so with d under 2^127 the shift never loses a bit.
        r = (r << 1) | bit;
        if (r >= d) {
            r -= d;
            if (i >= 128) q.hi |= u128(1) << (i - 128);
            else q.lo |= u128(1) << i;
        }
    }
    rem = r;
    return q;
}

// x / d rounded half away from zero (x is a magnitude), saturated.
u128 divRound(U256 x, u128 d) {
    u128 rem;
    U256 q = divmod(x, d, rem);
    // One past the limit marks a quotient that is too large; withSign then clamps it.
    if (q.hi != 0 || q.lo > kLimit) return kLimit + 1;
    // Comparing with d - rem avoids doubling rem, which could overflow: 7 / 2 leaves 1, and 1 >= 2
    // - 1 lifts 3 to 4.
    return q.lo + (rem >= d - rem ? 1 : 0);
}

u128 divPow10Round(U256 x, int k) {
    if (k <= 0) return x.hi ? kLimit + 1 : x.lo;
    // floor(floor(x / 10^(k-1)) / 10) composes exactly; the last step rounds.
    int left = k - 1;
    u128 rem;
    while (left > 0) {
        // Steps of at most 30 keep each divisor within divmod's range. For 12350 and k = 2, one
        // step leaves 1235 and the last line gives (1235 + 5) / 10 = 124.
        int step = left > 30 ? 30 : left;
        x = divmod(x, pow10(step), rem);
        left -= step;
    }
    if (x.hi != 0) return kLimit + 1;
    return (x.lo + 5) / 10;
}

// Units of `places` expressed at `to` places, rounded half away from zero.
i128 rescale(i128 units, int places, int to) {
    bool neg = units < 0;
    u128 m = magnitude(units);
    if (to >= places) return withSign(divPow10Round(mul(m, pow10(to - places)), 0), neg);
    // Rounding the magnitude makes both signs round alike: 1005 units at 3 places become 101 at 2,
    // and -1005 become -101.
    return withSign(divPow10Round(U256{0, m}, places - to), neg);
}

// Zero has no digits here, so 0.50 counts as having no integer digits and fits a DECIMAL(2,2).
int digitCount(u128 m) {
    int n = 0;
    while (m) {
        m /= 10;
        ++n;
    }
    return n;
}

Decimal make(int places, i128 units) {
    // The declared digits are nominal: an intermediate result may hold up to 38, and nothing
    // checks them until fits() is asked.
    Decimal d(Decimal::MaxDigits, places);
    d.setUnits(units);
    return d;
}

}  // namespace

Decimal& Decimal::operator=(const Decimal& o) {
    units_ = rescale(o.units_, o.places_, places_);
    return *this;
}

Decimal& Decimal::operator=(long long v) {
    units_ = rescale(i128(v), 0, places_);
    return *this;
}

void Decimal::setReal(double v) {
    if (!std::isfinite(v)) {
        units_ = 0;
        return;
    }
    // The shortest text that reads back as v, so 1.005 rounds as typed (1.01)
    // and not as its binary neighbour 1.00499999...
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::optional<Decimal> d;
    // With 38 places no integer digit would be accepted, hence the cap at 37; the next line scales
    // up to the rest.
    if (res.ec == std::errc()) d = parse(std::string_view(buf, res.ptr - buf), 38, places_ > 37 ? 37 : places_);
    units_ = d ? rescale(d->units_, d->places_, places_) : withSign(kLimit, v < 0);
}

double Decimal::toReal() const { return std::strtod(str().c_str(), nullptr); }

long long Decimal::toLong() const {
    i128 whole = units_ / i128(pow10(places_));
    if (whole > std::numeric_limits<long long>::max()) return std::numeric_limits<long long>::max();
    if (whole < std::numeric_limits<long long>::min()) return std::numeric_limits<long long>::min();
    return static_cast<long long>(whole);
}

bool Decimal::fits() const { return digitCount(magnitude(units_) / pow10(places_)) <= digits_ - places_; }

std::string Decimal::str() const {
    // Digits from the right: decimals, the point, then at least one integer digit.
    char buf[96];
    // Filled backwards from the end. -5 units at 2 places write 5, 0, the point, a 0 from the do
    // loop, then the sign: "-0.05".
    char* p = buf + sizeof buf;
    u128 m = magnitude(units_);
    for (int i = 0; i < places_ && i < 60; ++i) {
        *--p = char('0' + int(m % 10));
        m /= 10;
    }
    if (places_ > 0) *--p = '.';
    do {
        *--p = char('0' + int(m % 10));
        m /= 10;
    } while (m);
    if (units_ < 0) *--p = '-';
    return std::string(p, buf + sizeof buf);
}

// The result's views point into the caller's text, which must outlive them.
std::optional<PlainNumber> plainNumber(std::string_view c, int places) {
    auto digits = [](std::string_view s) {
        for (char ch : s)
            if (ch < '0' || ch > '9') return false;
        return true;
    };
    PlainNumber n;
    n.negative = !c.empty() && c[0] == '-';
    if (n.negative) c.remove_prefix(1);
    const std::size_t dot = c.find('.');
    std::string_view w = c.substr(0, dot);
    if (dot != std::string_view::npos) n.frac = c.substr(dot + 1);
    if (w.empty() || !digits(w) || !digits(n.frac) || (dot != std::string_view::npos && n.frac.empty()) || places < 0)
        return std::nullopt;
    if (n.frac.size() > static_cast<std::size_t>(places)) {
        if (n.frac.find_first_not_of('0', static_cast<std::size_t>(places)) != std::string_view::npos) return std::nullopt;
        n.frac = n.frac.substr(0, static_cast<std::size_t>(places));
    }
    const std::size_t lead = w.find_first_not_of('0');
    n.whole = lead == std::string_view::npos ? std::string_view("0") : w.substr(lead);
    if (n.whole.size() + static_cast<std::size_t>(places) > 38) return std::nullopt;
    if (n.whole == "0" && n.frac.find_first_not_of('0') == std::string_view::npos) n.negative = false;   // -0 is 0
    return n;
}

// Takes the places given to plainNumber: with a positive number below frac's length, the count of
// padding zeros would wrap.
std::string PlainNumber::str(int places) const {
    std::string out;
    out.reserve(whole.size() + static_cast<std::size_t>(places) + 2);
    if (negative) out += '-';
    out += whole;
    if (places > 0) out.append(1, '.').append(frac).append(static_cast<std::size_t>(places) - frac.size(), '0');
    return out;
}

std::optional<Decimal> Decimal::parse(std::string_view s, int digits, int places) {
    if (places < 0 || digits < places || digits > 38) return std::nullopt;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    bool neg = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        neg = s.front() == '-';
        s.remove_prefix(1);
    }
    std::size_t dot = s.find('.');
    std::string_view whole = s.substr(0, dot);
    std::string_view frac = dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1);
    if (whole.empty() && frac.empty()) return std::nullopt;
    for (char c : whole)
        if (c < '0' || c > '9') return std::nullopt;
    for (char c : frac)
        if (c < '0' || c > '9') return std::nullopt;
    while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
    // Checked before any arithmetic: at most digits - places whole digits plus `places` decimals
    // make 38 or fewer, so m cannot overflow.
    if (int(whole.size()) > digits - places) return std::nullopt;

    u128 m = 0;
    for (char c : whole) m = m * 10 + u128(c - '0');
    for (int i = 0; i < places; ++i) m = m * 10 + u128(i < int(frac.size()) ? frac[i] - '0' : 0);
    // The first dropped decimal decides: half away from zero.
    if (int(frac.size()) > places && frac[places] >= '5') ++m;
    // Rounding can carry into a new integer digit: "99.995" for 4 digits and 2 places becomes
    // 10000 units, or 100.00, and is refused.
    if (digitCount(m / pow10(places)) > digits - places) return std::nullopt;
    Decimal d(digits, places);
    d.units_ = neg ? -i128(m) : i128(m);
    return d;
}

bool Decimal::setFromText(std::string_view s) {
    auto d = parse(s, digits_, places_);
    if (!d) return false;
    units_ = d->units_;
    return true;
}

bool operator==(const Decimal& a, const Decimal& b) { return (a <=> b) == 0; }

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
    // The 256-bit products below keep the scaled values exact, where rescale could saturate and
    // make different values equal.
    int p = a.places_ > b.places_ ? a.places_ : b.places_;
    if ((a.units_ < 0) != (b.units_ < 0)) return a.units_ < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    // Same sign: compare exact magnitudes at the common places.
    U256 x = mul(magnitude(a.units_), pow10(p - a.places_));
    U256 y = mul(magnitude(b.units_), pow10(p - b.places_));
    std::strong_ordering mag = x.hi != y.hi ? x.hi <=> y.hi : x.lo <=> y.lo;
    if (a.units_ < 0) return 0 <=> mag;
    return mag;
}

Decimal operator-(const Decimal& a) { return make(a.places_, -a.units_); }

Decimal operator+(const Decimal& a, const Decimal& b) {
    int p = a.places_ > b.places_ ? a.places_ : b.places_;
    i128 x = rescale(a.units_, a.places_, p), y = rescale(b.units_, b.places_, p), r;
    // Two values near 10^38 can sum past 2^127. Only operands of equal sign overflow, so x alone
    // gives the sign.
    if (__builtin_add_overflow(x, y, &r)) r = withSign(kLimit, x < 0);
    return make(p, withSign(magnitude(r), r < 0));
}

Decimal operator-(const Decimal& a, const Decimal& b) { return a + (-b); }

Decimal operator*(const Decimal& a, const Decimal& b) {
    bool neg = (a.units_ < 0) != (b.units_ < 0);
    U256 prod = mul(magnitude(a.units_), magnitude(b.units_));
    int exact = a.places_ + b.places_;
    int p = exact > Decimal::MaxDigits ? Decimal::MaxDigits : exact;
    u128 m = divPow10Round(prod, exact - p);
    // Give up the farthest decimals so that large products still fit 128 bits.
    while (m > kLimit && p > 0) {
        --p;
        // Divides the full product again instead of m, so that digits are rounded once; at p = 0 a
        // value still too large is left for withSign to clamp.
        m = divPow10Round(prod, exact - p);
    }
    return make(p, withSign(m, neg));
}

Decimal operator/(const Decimal& a, const Decimal& b) {
    if (b.units_ == 0) return make(a.places_, 0);
    bool neg = (a.units_ < 0) != (b.units_ < 0);
    // a/b at a's places: ua * 10^pb / ub.
    U256 num = mul(magnitude(a.units_), pow10(b.places_));
    // 2.00 / 3 is 200 / 3 = 66 remainder 2, rounded to 67 units, so 0.67.
    return make(a.places_, withSign(divRound(num, magnitude(b.units_)), neg));
}

}  // namespace rt
