#include "runtime/core/text.h"

namespace rt {

namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Byte length of the character starting at s[i]: the lead byte and the
// continuation bytes after it (a stray byte counts as one character).
std::size_t charLength(std::string_view s, std::size_t i) {
    std::size_t j = i + 1;
    while (j < s.size() && isContinuation(static_cast<unsigned char>(s[j]))) ++j;
    return j - i;
}

// Latin-1 letters (U+00C0..U+00DE and U+00E0..U+00FE) differ by 0x20 between
// cases, like ASCII; × (U+00D7) and ÷ (U+00F7) are not letters. In UTF-8 they
// are C3 80..9E and C3 A0..BE.
template <bool Upper>
std::string changeCase(std::string_view s) {
    std::string out(s);
    for (std::size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c < 0x80) {
            if (Upper && c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 0x20);
            if (!Upper && c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 0x20);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            unsigned char d = static_cast<unsigned char>(out[i + 1]);
            if (Upper && d >= 0xA0 && d <= 0xBE && d != 0xB7) out[i + 1] = static_cast<char>(d - 0x20);
            if (!Upper && d >= 0x80 && d <= 0x9E && d != 0x97) out[i + 1] = static_cast<char>(d + 0x20);
            ++i;
        }
    }
    return out;
}

}  // namespace

std::size_t charCount(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if (!isContinuation(c)) ++n;
    // Leading stray continuation bytes still count as characters.
    if (!s.empty() && isContinuation(static_cast<unsigned char>(s[0]))) {
        std::size_t i = 0;
        while (i < s.size() && isContinuation(static_cast<unsigned char>(s[i]))) ++i;
        n += i;
    }
    return n;
}

std::string_view charPrefix(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    // Stray continuation bytes at the start are one character each.
    while (n > 0 && i < s.size() && isContinuation(static_cast<unsigned char>(s[i]))) {
        ++i;
        --n;
    }
    while (n > 0 && i < s.size()) {
        i += charLength(s, i);
        --n;
    }
    return s.substr(0, i);
}

std::string_view clip(std::string_view s) {
    std::size_t end = s.size();
    while (end > 0 && s[end - 1] == ' ') --end;
    return s.substr(0, end);
}

std::string upper(std::string_view s) { return changeCase<true>(s); }
std::string lower(std::string_view s) { return changeCase<false>(s); }

void Text::assign(std::string_view s) {
    std::size_t cap = cstring_ ? (size_ > 0 ? size_ - 1 : 0) : size_;
    std::string_view kept = charPrefix(s, cap);
    value_.assign(kept);
    if (!cstring_) value_.append(cap - charCount(kept), ' ');
}

void replaceNamesFromList(std::vector<std::string>& names, std::string_view list) {
    std::size_t i = 0;
    for (std::size_t k = 0; k < names.size() && i <= list.size(); ++k) {
        std::size_t j = list.find(',', i);
        if (j == std::string_view::npos) j = list.size();
        if (j > i) names[k] = std::string(list.substr(i, j - i));
        i = j + 1;
    }
}

}  // namespace rt
