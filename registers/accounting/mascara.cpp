#include "registers/accounting/mascara.h"

#include "runtime/core/text.h"

std::string AplicaMascara(std::string_view mask, std::string_view typed) {
    mask = rt::clip(mask);
    typed = rt::clip(typed);
    std::string out;
    std::size_t used = 0;
    for (char m : mask) {
        // Once the typed text is spent the groups that follow are left out.
        if (m == '.' && used >= typed.size()) break;
        if (m != '#') {
            out += m;
            continue;
        }
        while (used < typed.size() && (typed[used] < '0' || typed[used] > '9')) ++used;
        out += used < typed.size() ? typed[used++] : '0';
    }
    return std::string(rt::charPrefix(out, 19));
}
