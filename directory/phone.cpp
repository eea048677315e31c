#include "directory/phone.h"

#include "runtime/core/picture.h"
#include "runtime/core/text.h"

namespace lumo3 {

bool tollFree(std::string_view number) {
    // Read as a number: leading blanks, then the digits up to the first other character.
    std::string_view head = rt::charPrefix(number, 4);
    std::size_t i = head.find_first_not_of(' ');
    long value = 0;
    bool digits = false;
    for (; i != std::string_view::npos && i < head.size() && head[i] >= '0' && head[i] <= '9'; ++i) {
        value = value * 10 + (head[i] - '0');
        digits = true;
    }
    return digits && value == 800;
}

std::string phoneEntryPicture(std::string_view number) {
    std::string_view n = rt::clip(number);
    if (n.empty()) return "s13";
    std::string pattern = tollFree(n) ? "@p####-###-####p" : "@p<####-####p";
    // A number the pattern cannot show (letters, too many digits) stays plain
    // text, so that it can still be read and corrected.
    return rt::format(n, pattern) == n ? "s13" : pattern;
}

std::string phoneText(std::string_view number) {
    std::string_view n = rt::clip(number);
    if (n.empty()) return {};
    return rt::format(n, tollFree(n) ? "p####-###-####p" : "p<<####-####p");
}

}  // namespace lumo3
