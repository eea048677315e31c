// Typing limits of entries by picture (see typing.h).
#include "runtime/ui/typing.h"

#include <optional>

#include "runtime/core/picture.h"

namespace rt::ui {
namespace {

// The constructor throws on a spec it cannot read; callers get nullopt for that as for an empty
// spec, and treat both as no picture.
std::optional<Picture> pictureOf(std::string_view spec) {
    if (spec.empty()) return std::nullopt;
    try {
        return Picture(spec);
    } catch (...) {
        return std::nullopt;
    }
}

// The pattern between the picture's two P's ("#####-###" of "P#####-###Pb").
std::string patternOf(std::string_view spec) {
    // In "P#####-###Pb" a is 0 and b is 10, so the nine characters between come back. A spec
    // lacking either P gives an empty pattern.
    std::size_t a = spec.find_first_of("Pp");
    if (a == std::string_view::npos) return {};
    std::size_t b = spec.find_first_of("Pp", a + 1);
    if (b == std::string_view::npos) return {};
    return std::string(spec.substr(a + 1, b - a - 1));
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Characters (not bytes) of UTF-8 text.
std::size_t cut(std::string_view s, int chars) {
    // Returns a byte offset, so substr() does not split a character: bytes of the form 10xxxxxx
    // stay with the one before. With chars 2, "ação" cuts at 3, since ç takes two bytes.
    std::size_t i = 0;
    for (int n = 0; i < s.size() && n < chars; ++n) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

}  // namespace

std::string typable(std::string_view picture, std::string_view typed) {
    auto pic = pictureOf(picture);
    if (!pic) return std::string(typed);
    using F = Picture::Family;
    std::string_view allowed;
    switch (pic->family()) {
    case F::Text:
        return std::string(typed.substr(0, cut(typed, pic->width())));
    case F::Pattern: {
        std::string pattern = patternOf(picture);
        std::string out;
        for (char c : typed) {
            if ((int)out.size() >= (int)pattern.size()) break;
            // A literal is accepted wherever it is typed, not just at its own place: "#####-###"
            // takes "12-3x" up to "12-3". '#' and '<' mark digit places, so they are refused
            // though the pattern contains them.
            if (!isDigit(c) && c != ' ' && (c == '#' || c == '<' || pattern.find(c) == std::string::npos)) break;
            out += c;
        }
        return out;
    }
    case F::Number: {
        // A trial parse tells whether the picture takes a sign.
        bool sign = pic->parse("-1").has_value();
        std::string out;
        for (char c : typed) {
            if ((int)out.size() >= pic->width()) break;
            bool ok = isDigit(c) || c == ',' || c == '.' || c == ' ' || (sign && (c == '-' || c == '+'));
            if (!ok) break;
            out += c;
        }
        return out;
    }
    case F::Date: allowed = "/-. "; break;
    case F::Time: allowed = ":. "; break;
    }
    // Dates and times share this loop; the other families returned inside the switch.
    std::string out;
    for (char c : typed) {
        if ((int)out.size() >= pic->width()) break;
        if (!isDigit(c) && allowed.find(c) == std::string_view::npos) break;
        out += c;
    }
    return out;
}

bool fillsPattern(std::string_view picture, std::string_view typed) {
    auto pic = pictureOf(picture);
    if (!pic || pic->family() != Picture::Family::Pattern) return true;
    std::string pattern = patternOf(picture);
    int slots = 0;
    bool optional = false;
    for (char c : pattern) {
        if (c == '#') ++slots;
        if (c == '<') ++slots, optional = true;
    }
    int digits = 0;
    for (char c : typed)
        if (isDigit(c)) ++digits;
    // "#####-###" has 8 places: 0 or 8 digits pass, 5 do not. With '<' in the pattern fewer pass
    // too, but not more.
    return digits == 0 || digits == slots || (optional && digits < slots);
}

std::string patternMask(std::string_view picture) {
    auto pic = pictureOf(picture);
    if (!pic || pic->family() != Picture::Family::Pattern) return {};
    static const std::string_view special = "AaNnXx90Dd#HhBb><!;\\{}[]";
    std::string mask;
    for (char c : patternOf(picture)) {
        if (c == '#') mask += '9';
        else if (c == '<') mask += '0';
        else {
            // Characters with a meaning of their own in a mask are escaped, to stand for
            // themselves.
            if (special.find(c) != std::string_view::npos) mask += '\\';
            mask += c;
        }
    }
    return mask;
}

}  // namespace rt::ui
