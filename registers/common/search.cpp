#include "registers/common/search.h"

#include <algorithm>
#include <cstdint>

namespace registers::search {

namespace {

// Length of the valid UTF-8 character at s[i], 0 when the bytes there are not one.
std::size_t utf8Length(std::string_view s, std::size_t i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    std::size_t len;
    std::uint32_t cp;
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
    else return 0;
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are refused by the server.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

bool separates(char c) {
    switch (c) {
    case ' ': case '\t': case '\n': case '\r': case '\f': case '\v':
    case '&': case '|': case '!': case '(': case ')': case ':': case '*': case '<': case '>':
    case '\'': case '\\': case '\0':
        return true;
    default:
        return false;
    }
}

// Every Unicode space and line or paragraph separator (the server's own
// test of a blank is the locale's, which knows some of them), and the
// invisible breaks a pasted text may carry.
bool unicodeBreak(std::uint32_t cp) {
    return cp == 0x85 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200B) || cp == 0x2028 ||
           cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x2060 || cp == 0x3000 || cp == 0xFEFF;
}

std::uint32_t codePoint(std::string_view s, std::size_t i, std::size_t len) {
    std::uint32_t cp = static_cast<unsigned char>(s[i]) & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return cp;
}

// A pattern the trigram index serves and the order's index does not: it
// begins with a wildcard and some three characters of it are no wildcard.
bool anywherePattern(std::string_view query) {
    if (query.empty() || (query[0] != '%' && query[0] != '_')) return false;
    int run = 0;
    for (char c : query) {
        if (c == '%' || c == '_') run = 0;
        else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++run >= 3) return true;
    }
    return false;
}

std::string_view withoutTrailingBlanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

std::string literal(std::string_view text) {
    std::string out = "E'";
    out.reserve(text.size() + 4);
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = utf8Length(text, i);
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        char c = text[i];
        if (len == 1 && c == '\0') {
            ++i;
            continue;
        }
        if (len == 1 && (c == '\'' || c == '\\')) out += c;
        out.append(text.substr(i, len));
        i += len;
    }
    return out + "'";
}

std::string folded(std::string_view sqlText) {
    return "upper(compat.to_ascii((" + std::string(sqlText) + ")::text)) COLLATE \"C\"";
}

std::string foldedOrder(std::string_view column) { return folded(column); }

LikeSearch like(std::string_view column, std::string_view text, Like kind) {
    LikeSearch s;
    std::string typed(withoutTrailingBlanks(text));
    std::string query;
    switch (kind) {
    case Like::AsTyped:
        s.pattern = typed.find('%') == std::string::npos ? typed + "%" : typed;
        query = s.pattern;
        break;
    case Like::Begins:
        s.pattern = typed.find('%') == std::string::npos ? typed + "%" : typed;
        query = s.pattern.back() == '%' ? s.pattern : s.pattern + "%";
        break;
    case Like::Contains:
        s.pattern = typed;
        query = "%" + typed + "%";
        break;
    case Like::Pattern:
        s.pattern = query = typed;
        break;
    }
    s.anywhere = anywherePattern(query);
    // ESCAPE '': a backslash in the text is a character like any other.
    s.condition = folded(column) + " LIKE upper(compat.to_ascii(" + literal(query) + ")) ESCAPE ''";
    return s;
}

std::string equalFolded(std::string_view column, std::string_view text) {
    return folded(column) + " = upper(compat.to_ascii(" + literal(withoutTrailingBlanks(text)) + "))";
}

std::string tsQuery(std::string_view text, std::string_view dropped) {
    std::string q;
    bool gap = false;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = utf8Length(text, i);
        std::string_view ch = text.substr(i, len ? len : 1);
        i += ch.size();
        bool brk;
        if (len == 1) {
            char c = ch[0];
            if (dropped.find(c) != std::string_view::npos) continue;
            // Control characters, too: none is part of a word.
            brk = separates(c) || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        } else {
            // A byte that is not UTF-8 stays in its word (the literal makes it U+FFFD).
            brk = len != 0 && unicodeBreak(codePoint(ch, 0, len));
        }
        if (brk) {
            gap = true;
            continue;
        }
        if (gap && !q.empty()) q += '&';
        gap = false;
        q.append(ch);
    }
    return q;
}

std::string fullText(std::string_view vector, std::string_view text, std::string_view dropped) {
    std::string q = tsQuery(text, dropped);
    if (q.empty()) return "1=0";
    return std::string(vector) + " @@ to_tsquery('compat.portugues', " + literal(q) + ")";
}

std::string fullTextWords(std::string_view text, std::string_view dropped) {
    std::string q = tsQuery(text, dropped);
    if (q.empty()) return {};
    // The query's operands parsed as a document: the same parser and
    // dictionaries give the same words.
    std::replace(q.begin(), q.end(), '&', ' ');
    return "tsvector_to_array(to_tsvector('compat.portugues', " + literal(q) + "))";
}

std::string likeEscaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace registers::search
