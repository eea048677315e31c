/*
 * Lays numbers out as right-aligned columns by running them through a picture 40 positions wide,
 * dropping its leading blanks and padding again to the width asked for. Counts become decimals
 * without places and take the same path. Zero-filled codes and padded texts are built apart from
 * it.
 */
#include "runtime/core/numbertext.h"

#include <cstdio>

#include "runtime/core/picture.h"
#include "runtime/core/text.h"

namespace rt {

namespace {

std::string formatted(const Picture& picture, const Decimal& v, std::size_t width) {
    std::string text = picture.formatNumber(v.str());
    text.erase(0, text.find_first_not_of(' '));
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

Decimal whole(long long n) {
    Decimal d(31, 0);
    d = n;
    return d;
}

}  // namespace

std::string amountText(const Decimal& v, std::size_t width, int places) {
    // Pictures made once: a report formats every line's amounts.
    static const Picture withCents("n-40.2"), units("n-40");
    return formatted(places == 2 ? withCents : places == 0 ? units : Picture("n-40." + std::to_string(places)), v,
                     width);
}

std::string plainAmountText(const Decimal& v, std::size_t width, int places) {
    // A blank fill takes the thousands points away; the blanks are trimmed.
    static const Picture withCents("n-_40.2"), units("n-_40");
    return formatted(places == 2 ? withCents : places == 0 ? units : Picture("n-_40." + std::to_string(places)), v,
                     width);
}

std::string countText(long long n, std::size_t width) { return amountText(whole(n), width, 0); }
std::string plainCountText(long long n, std::size_t width) { return plainAmountText(whole(n), width, 0); }

std::string zeroPadded(long long n, int width) {
    char b[32];
    // The width includes a minus sign: -12 at six gives "-00012". The buffer limits the result to
    // 31 characters.
    std::snprintf(b, sizeof b, "%0*lld", width, n);
    return b;
}

std::string padded(std::string_view text, std::size_t width) {
    std::string out(rt::charPrefix(text, width));
    // Relies on the cut above leaving at most `width` characters, because the unsigned subtraction
    // would otherwise wrap.
    out.append(width - rt::charCount(out), ' ');
    return out;
}

}  // namespace rt
