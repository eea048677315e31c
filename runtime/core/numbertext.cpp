#include "runtime/core/numbertext.h"

#include <cstdio>

#include "runtime/core/picture.h"

namespace rt {

std::string amountText(const Decimal& v, std::size_t width, int places) {
    // Pictures made once: a report formats every line's amounts.
    static const Picture withCents("n-40.2"), whole("n-40");
    const Picture& picture = places == 2 ? withCents : places == 0 ? whole : Picture("n-40." + std::to_string(places));
    std::string text = picture.formatNumber(v.str());
    text.erase(0, text.find_first_not_of(' '));
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

std::string countText(long long n, std::size_t width) {
    Decimal d(31, 0);
    d = n;
    return amountText(d, width, 0);
}

std::string zeroPadded(long long n, int width) {
    char b[32];
    std::snprintf(b, sizeof b, "%0*lld", width, n);
    return b;
}

}  // namespace rt
