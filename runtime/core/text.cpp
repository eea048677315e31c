#include "runtime/core/text.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "runtime/core/utf8.h"

namespace rt {

namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// True when none of the 8 bytes at `p` has its high bit set.
bool asciiWord(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return (v & 0x8080808080808080ull) == 0;
}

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
    std::size_t n = 0, i = 0;
    // Eight bytes at a time: every byte but a continuation byte (10xxxxxx)
    // begins a character.
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t v;
        std::memcpy(&v, s.data() + i, sizeof v);
        n += 8 - static_cast<std::size_t>(std::popcount(v & ~(v << 1) & 0x8080808080808080ull));
    }
    for (; i < s.size(); ++i)
        if (!isContinuation(static_cast<unsigned char>(s[i]))) ++n;
    // Leading stray continuation bytes still count as characters.
    if (!s.empty() && isContinuation(static_cast<unsigned char>(s[0]))) {
        std::size_t lead = 0;
        while (lead < s.size() && isContinuation(static_cast<unsigned char>(s[lead]))) ++lead;
        n += lead;
    }
    return n;
}

std::string_view charPrefix(std::string_view s, std::size_t n) {
    // A character takes at least one byte: a text no longer in bytes is whole.
    if (s.size() <= n) return s;
    std::size_t i = 0;
    // Stray continuation bytes at the start are one character each.
    while (n > 0 && i < s.size() && isContinuation(static_cast<unsigned char>(s[i]))) {
        ++i;
        --n;
    }
    while (n > 0 && i < s.size()) {
        // ASCII eight bytes at a time, each byte a character, where the byte
        // after them begins a character of its own.
        if (n >= 8 && i + 8 < s.size() && asciiWord(s.data() + i) &&
            !isContinuation(static_cast<unsigned char>(s[i + 8]))) {
            i += 8;
            n -= 8;
            continue;
        }
        i += charLength(s, i);
        --n;
    }
    return s.substr(0, i);
}

char32_t cp1252(unsigned char byte) {
    static constexpr char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    return byte >= 0x80 && byte < 0xA0 ? high[byte - 0x80] : byte;
}

std::string toCp1252(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            out += s[i++];
            continue;
        }
        char32_t cp = nextChar(s, i);
        char b = '?';
        if (cp >= 0xA0 && cp < 0x100) b = static_cast<char>(cp);
        for (unsigned k = 0x80; k < 0xA0 && b == '?'; ++k)
            if (cp1252(static_cast<unsigned char>(k)) == cp) b = static_cast<char>(k);
        out += b;
    }
    return out;
}

char32_t nextChar(std::string_view s, std::size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80 ? 1 : c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
    char32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    bool valid = len != 0 && i + len <= s.size();
    for (std::size_t k = 1; valid && k < len; ++k) {
        unsigned char b = static_cast<unsigned char>(s[i + k]);
        valid = isContinuation(b);
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (valid && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                  (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
        valid = false;
    if (valid) {
        i += len;
        return cp;
    }
    ++i;
    return cp1252(c);
}

bool isUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        bool ascii = static_cast<unsigned char>(s[i]) < 0x80;
        std::size_t at = i;
        nextChar(s, i);
        if (!ascii && i == at + 1) return false;   // a stray byte, read alone
    }
    return true;
}

std::string asUtf8(std::string_view s) {
    if (isUtf8(s)) return std::string(s);
    std::string out;
    out.reserve(s.size() + 8);
    for (std::size_t i = 0; i < s.size();) appendUtf8(out, nextChar(s, i));
    return out;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string_view clip(std::string_view s) {
    // A wide field's padding (a text line's 10,000 characters) eight blanks
    // at a time, then the rest one by one.
    constexpr std::uint64_t blanks = 0x2020202020202020ULL;
    std::size_t end = s.size();
    while (end >= 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + end - 8, 8);
        if (w != blanks) break;
        end -= 8;
    }
    while (end > 0 && s[end - 1] == ' ') --end;
    return s.substr(0, end);
}

std::string upper(std::string_view s) { return changeCase<true>(s); }
std::string lower(std::string_view s) { return changeCase<false>(s); }

void Text::assign(std::string_view s) {
    std::size_t cap = cstring_ ? (size_ > 0 ? size_ - 1 : 0) : size_;
    // Nearly every value fits in bytes already (a character takes at least one).
    std::string_view kept = s.size() <= cap ? s : charPrefix(s, cap);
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
