#include "directory/text.h"

#include <optional>
#include <vector>

#include "data/sql.h"
#include "runtime/core/text.h"

namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The text cut into its UTF-8 characters.
std::vector<std::string_view> characters(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t len = 1;
        while (i + len < s.size() && isContinuation(static_cast<unsigned char>(s[i + len]))) ++len;
        out.push_back(s.substr(i, len));
        i += len;
    }
    return out;
}

// The case table the import sets before it reads: A-Z and the accented
// capitals of Portuguese paired with their small letters, position by position.
constexpr std::string_view Capitals = "ÄÅÁÂÀÃÉÊËÈÍÎÏÌÖÓÔÒÕÜÚÛÙÇÑ";
constexpr std::string_view Smalls = "äåáâàãéêëèíîïìöóôòõüúûùçñ";

std::string lowerChar(std::string_view ch) {
    if (ch.size() == 1) {
        char c = ch[0];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return std::string(1, c);
    }
    static const std::vector<std::string_view> caps = characters(Capitals);
    static const std::vector<std::string_view> smalls = characters(Smalls);
    for (std::size_t k = 0; k < caps.size(); ++k)
        if (caps[k] == ch) return std::string(smalls[k]);
    return std::string(ch);
}

constexpr std::string_view Particles = "E|DA|DE|DO|DAS|DOS|ME|";
constexpr std::size_t JlowerLimit = 199;
constexpr std::size_t BodyLimit = 9999;

}  // namespace

std::string JLOWER(std::string_view text) {
    std::vector<std::string_view> chars = characters(rt::clip(text));
    std::string out;
    std::size_t written = 0;
    for (std::size_t i = 0; i < chars.size() && written < JlowerLimit; ++i, ++written) {
        bool keep = i == 0;
        if (i > 0 && chars[i - 1] == " ") {
            // The word as given, up to the next blank; only a particle written
            // in capitals is found (the first word is never tested).
            // A word of nine characters or more is never a particle, whatever it holds.
            std::string word;
            std::size_t length = 0;
            for (std::size_t j = i; j < chars.size() && chars[j] != " "; ++j, ++length) word += chars[j];
            keep = length >= 9 || Particles.find(word + "|") == std::string_view::npos;
        }
        out += keep ? std::string(chars[i]) : lowerChar(chars[i]);
    }
    return out;
}

namespace lumo3 {

std::string TXTSQL(std::string_view text) {
    std::string_view kept = rt::clip(text);
    if (kept.empty()) return "Null";
    // How this connection reads a backslash is the data library's knowledge.
    std::optional<Backslashes> form;
    std::string body;
    body.reserve(kept.size() + 8);
    std::size_t count = 0;
    for (std::string_view ch : characters(kept)) {
        // A NUL cannot travel in an SQL text.
        if (ch.front() == '\0') continue;
        std::size_t width = 1;
        if (ch == "'") {
            width = 2;
        } else if (ch == "\\") {
            if (!form) form = backslashForm();
            width = *form == Backslashes::Plain ? 1 : 2;
        }
        if (count + width > BodyLimit) break;
        for (std::size_t k = 0; k < width; ++k) body += ch;
        count += width;
    }
    return (form == Backslashes::Escaped ? "E'" : "'") + body + "'";
}

}  // namespace lumo3
