/*
 * Checks Brazilian document numbers by recomputing their check digits, and adds small helpers for
 * text, stored settings and folders. A number first loses its punctuation; `weighted` then sums
 * its characters times their weights, and `mod11` or `mod11Ten` turns the sum into the digit to
 * compare. State tax numbers go through a table from state code to check function, and those
 * functions rely on the caller having let through only digits. CNPJ, CPF and VALIDAIE wrap the
 * silent isValid checks as 1 or 0. Settings share one INI file, where reading must mirror the
 * trimming and escaping done on writing.
 */
#include "platform/utils.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <initializer_list>
#include <optional>

#include "platform/host.h"
#include "runtime/core/text.h"
#include "runtime/ini/ini.h"
#include "runtime/ini/path.h"
#include "runtime/ui/message.h"

namespace utils {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSeparator(char c) { return c == ' ' || c == '.' || c == '/' || c == '-'; }
int value(char c) { return c - '0'; }  // digits 0..9; the CNPJ's letters A..Z give 17..42

// Cuts blanks only, not tabs or line ends. The result is a view into the caller's text, so it must
// not outlive that text.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The characters of a document number without its punctuation; nothing when
// something other than punctuation, digits or (if allowed) letters is in it.
std::optional<std::string> stripped(std::string_view s, bool letters) {
    // Empty or punctuation-only input gives an empty string, not nullopt, so callers still have to
    // test the length.
    std::string out;
    for (char c : s) {
        if (isSeparator(c)) continue;
        if (letters && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (isDigit(c) || (letters && c >= 'A' && c <= 'Z'))
            out += c;
        else
            return std::nullopt;
    }
    return out;
}

// Repeated digits can satisfy the check-digit arithmetic: for 111.111.111-11 the CPF sums are 54
// and 65, both leave 10 and both give 1. The validators therefore refuse such numbers separately.
// An empty string is not counted as all the same.
bool allSame(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [&](char c) { return c == s[0]; });
}

// True for an empty string, so callers test the length or emptiness as well.
bool allDigits(const std::string& s) { return std::all_of(s.begin(), s.end(), isDigit); }

// Sum of the first weights.size() characters of s, from `from`, each times
// its weight.
int weighted(const std::string& s, std::size_t from, std::initializer_list<int> weights) {
    int sum = 0;
    // The number of weights decides how far s is read, with no bounds check, so the caller must
    // have checked the length. "123" with {4, 3, 2} gives 4 + 6 + 6 = 16.
    std::size_t i = from;
    for (int w : weights) sum += value(s[i++]) * w;
    return sum;
}

// The two usual forms of the modulo-11 digit: remainder 0 or 1 gives 0...
int mod11(int sum) {
    int r = sum % 11;
    // Remainders 0 and 1 would give 11 and 10, which do not fit in one digit. A sum of 25 leaves 3
    // and gives 8.
    return r < 2 ? 0 : 11 - r;
}
// ...and 11 minus the remainder, where 10 and 11 give 0 (the same digits,
// written the way the states state it).
int mod11Ten(int sum) {
    int d = 11 - sum % 11;
    // A sum of 12 leaves 1 and gives 10, a sum of 22 leaves 0 and gives 11; both become 0. A sum
    // of 25 gives 8, as in mod11.
    return d >= 10 ? 0 : d;
}

int at(const std::string& s, std::size_t i) { return value(s[i]); }

// ---------------------------------------------------------------- states
// Each takes the number without punctuation (digits only, but for São
// Paulo's rural producers' leading P) and checks its length, its fixed
// leading digits and its check digits.

bool ieAC(const std::string& n) {
    if (n.size() != 13 || n.compare(0, 2, "01") != 0) return false;
    int d1 = mod11Ten(weighted(n, 0, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    // The second digit also covers the first, which enters with weight 2. It uses the computed d1,
    // not the typed one; a wrong typed d1 is caught by the comparison below.
    int d2 = mod11Ten(weighted(n, 0, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3}) + d1 * 2);
    return at(n, 11) == d1 && at(n, 12) == d2;
}

bool ieAL(const std::string& n) {
    if (n.size() != 9 || n.compare(0, 2, "24") != 0) return false;
    // Multiplying by 10 before the modulo yields 11 minus the remainder directly: 15 * 10 % 11 is
    // 7, and so is 11 - 15 % 11. Only 10 is left to turn into 0.
    int d = weighted(n, 0, {9, 8, 7, 6, 5, 4, 3, 2}) * 10 % 11;
    return at(n, 8) == (d == 10 ? 0 : d);
}

bool ieAP(const std::string& n) {
    if (n.size() != 9 || n.compare(0, 2, "03") != 0) return false;
    long base = std::stol(n.substr(0, 8));
    int p = 0, dd = 0;
    // The range of the first eight digits picks a constant added to the sum (p) and the digit used
    // when the result is 11 (dd). Outside both ranges the two stay 0. For 030123459 the base
    // 3012345 gives p = 5, the sum is 74 + 5 = 79, the remainder 2 and the digit 9.
    if (base >= 3000001 && base <= 3017000) {
        p = 5;
        dd = 0;
    } else if (base >= 3017001 && base <= 3019022) {
        p = 9;
        dd = 1;
    }
    int d = 11 - (p + weighted(n, 0, {9, 8, 7, 6, 5, 4, 3, 2})) % 11;
    if (d == 10) d = 0;
    if (d == 11) d = dd;
    return at(n, 8) == d;
}

bool ieAM(const std::string& n) {
    if (n.size() != 9) return false;
    int sum = weighted(n, 0, {9, 8, 7, 6, 5, 4, 3, 2});
    // Differs from mod11 only for a sum of 0: eight leading zeros give 11, which no digit equals,
    // so the number is refused.
    int d = sum < 11 ? 11 - sum : mod11(sum);
    return at(n, 8) == d;
}

bool ieBA(const std::string& n) {
    if (n.size() != 8 && n.size() != 9) return false;
    // The first digit (second, in 9-digit numbers) tells the modulus.
    char kind = n.size() == 8 ? n[0] : n[1];
    int m = (kind == '6' || kind == '7' || kind == '9') ? 11 : 10;
    auto digit = [m](int sum) {
        int r = sum % m;
        return m == 10 ? (r == 0 ? 0 : 10 - r) : (r < 2 ? 0 : 11 - r);
    };
    // The last digit is worked out first, then the one before it.
    std::size_t base = n.size() - 2;
    int sum2 = 0;
    // Weights fall to 2 at the last base digit: 7 to 2 for an 8-digit number, 8 to 2 for a 9-digit
    // one. The second sum below starts one higher, because there d2 takes weight 2.
    for (std::size_t i = 0; i < base; ++i) sum2 += at(n, i) * static_cast<int>(base + 1 - i);
    int d2 = digit(sum2);
    int sum1 = d2 * 2;
    for (std::size_t i = 0; i < base; ++i) sum1 += at(n, i) * static_cast<int>(base + 2 - i);
    int d1 = digit(sum1);
    return at(n, base) == d1 && at(n, base + 1) == d2;
}

bool ieCE(const std::string& n) {  // also Paraíba, Piauí and Sergipe
    return n.size() == 9 && at(n, 8) == mod11Ten(weighted(n, 0, {9, 8, 7, 6, 5, 4, 3, 2}));
}

bool ieDF(const std::string& n) {
    if (n.size() != 13 || (n.compare(0, 2, "07") != 0 && n.compare(0, 2, "08") != 0)) return false;
    int d1 = mod11Ten(weighted(n, 0, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    int d2 = mod11Ten(weighted(n, 0, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3}) + d1 * 2);
    return at(n, 11) == d1 && at(n, 12) == d2;
}

bool ieNine(const std::string& n) {  // Espírito Santo, Maranhão, Pará, Santa Catarina: plain modulo 11
    return n.size() == 9 && at(n, 8) == mod11(weighted(n, 0, {9, 8, 7, 6, 5, 4, 3, 2}));
}

bool ieGO(const std::string& n) {
    if (n.size() != 9) return false;
    int prefix = std::stoi(n.substr(0, 2));
    if (prefix != 10 && prefix != 11 && prefix != 15 && !(prefix >= 20 && prefix <= 29)) return false;
    long base = std::stol(n.substr(0, 8));
    // This one base number is accepted with either 0 or 1 as its check digit, whatever the sum
    // gives.
    if (base == 11094402) return at(n, 8) == 0 || at(n, 8) == 1;
    int r = weighted(n, 0, {9, 8, 7, 6, 5, 4, 3, 2}) % 11;
    // Remainder 1 has no one-digit result, so the base number decides: 1 from 10103105 to
    // 10119997, 0 elsewhere.
    int d = r == 0 ? 0 : r == 1 ? (base >= 10103105 && base <= 10119997 ? 1 : 0) : 11 - r;
    return at(n, 8) == d;
}

bool ieMA(const std::string& n) { return n.size() == 9 && n.compare(0, 2, "12") == 0 && ieNine(n); }
bool iePA(const std::string& n) { return n.size() == 9 && n.compare(0, 2, "15") == 0 && ieNine(n); }

bool ieMT(const std::string& number) {
    if (number.size() < 9 || number.size() > 11) return false;
    // Zeros add nothing to the sum, but they line the digits up with the ten weights: a 9-digit
    // number gets two in front, and its check digit always lands at index 10.
    std::string n = std::string(11 - number.size(), '0') + number;  // numbers are often written without the leading zeros
    return at(n, 10) == mod11(weighted(n, 0, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
}

bool ieMS(const std::string& n) {
    if (n.size() != 9 || (n.compare(0, 2, "28") != 0 && n.compare(0, 2, "50") != 0)) return false;
    int r = weighted(n, 0, {9, 8, 7, 6, 5, 4, 3, 2}) % 11;
    // Remainder 1 gives 10, which becomes 0; remainder 0 is caught first because it would give 11.
    int d = r == 0 ? 0 : (11 - r > 9 ? 0 : 11 - r);
    return at(n, 8) == d;
}

bool ieMG(const std::string& n) {
    if (n.size() != 13) return false;
    // First digit: a 0 goes in after the municipality's three digits, the
    // twelve digits are weighted 1,2,1,2... and the digits of the products
    // are added; the digit takes the sum up to the next ten.
    std::string s = n.substr(0, 3) + "0" + n.substr(3, 8);
    int sum = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        int p = at(s, i) * (i % 2 == 0 ? 1 : 2);
        // Products reach at most 18, so tens plus units adds both digits: 9 * 2 = 18 counts as 9.
        sum += p / 10 + p % 10;
    }
    // A sum of 32 gives 8. The outer modulo turns the 10 that a sum of 30 would give into 0.
    int d1 = (10 - sum % 10) % 10;
    int d2 = mod11(weighted(n, 0, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3}) + d1 * 2);
    return at(n, 11) == d1 && at(n, 12) == d2;
}

bool iePR(const std::string& n) {
    if (n.size() != 10) return false;
    // The weights run from 2 to 7 from the right and start over at 2, not at 9 as in most states.
    int d1 = mod11(weighted(n, 0, {3, 2, 7, 6, 5, 4, 3, 2}));
    int d2 = mod11(weighted(n, 0, {4, 3, 2, 7, 6, 5, 4, 3}) + d1 * 2);
    return at(n, 8) == d1 && at(n, 9) == d2;
}

bool iePE(const std::string& n) {
    if (n.size() == 9) {  // e-Fisco
        int d1 = mod11(weighted(n, 0, {8, 7, 6, 5, 4, 3, 2}));
        int d2 = mod11(weighted(n, 0, {9, 8, 7, 6, 5, 4, 3}) + d1 * 2);
        return at(n, 7) == d1 && at(n, 8) == d2;
    }
    if (n.size() == 14) {  // former registry
        int d = 11 - weighted(n, 0, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2}) % 11;
        // Here 10 becomes 0 but 11 becomes 1, so mod11, which gives 0 for both, cannot stand in
        // for it.
        if (d > 9) d -= 10;
        return at(n, 13) == d;
    }
    return false;
}

bool ieRJ(const std::string& n) {
    return n.size() == 8 && at(n, 7) == mod11(weighted(n, 0, {2, 7, 6, 5, 4, 3, 2}));
}

bool ieRN(const std::string& n) {
    // Comparing from position 0 is valid even when the number is shorter than two characters; it
    // just fails to match.
    if (n.compare(0, 2, "20") != 0) return false;
    int sum;
    if (n.size() == 9)
        sum = weighted(n, 0, {9, 8, 7, 6, 5, 4, 3, 2});
    else if (n.size() == 10)
        sum = weighted(n, 0, {10, 9, 8, 7, 6, 5, 4, 3, 2});
    else
        return false;
    int d = sum * 10 % 11;
    return at(n, n.size() - 1) == (d == 10 ? 0 : d);
}

bool ieRS(const std::string& n) {
    return n.size() == 10 && at(n, 9) == mod11Ten(weighted(n, 0, {2, 9, 8, 7, 6, 5, 4, 3, 2}));
}

bool ieRO(const std::string& n) {
    int d;
    if (n.size() == 14) {
        d = 11 - weighted(n, 0, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}) % 11;
    } else if (n.size() == 9) {  // before 2000: municipality, then five digits and the check digit
        d = 11 - weighted(n, 3, {6, 5, 4, 3, 2}) % 11;
    } else {
        return false;
    }
    // As in iePE's 14-digit form, 10 becomes 0 and 11 becomes 1.
    if (d >= 10) d -= 10;
    return at(n, n.size() - 1) == d;
}

bool ieRR(const std::string& n) {
    // The weights rise from the left and the remainder of 9 is itself the digit, so a number
    // ending in 9 never passes.
    return n.size() == 9 && n.compare(0, 2, "24") == 0 &&
           at(n, 8) == weighted(n, 0, {1, 2, 3, 4, 5, 6, 7, 8}) % 9;
}

bool ieSC(const std::string& n) { return ieNine(n); }
bool ieES(const std::string& n) { return ieNine(n); }
bool iePB(const std::string& n) { return ieCE(n); }
bool ieSE(const std::string& n) { return ieCE(n); }

bool ieSP(const std::string& n) {
    // The digit is the remainder itself, with 10 reduced to 0: a sum of 43 leaves 10 and gives 0.
    auto digit = [](int sum) { return sum % 11 % 10; };
    if (n.size() == 13 && n[0] == 'P') {  // rural producer: P, eight digits, check digit, three digits
        // Without the P the eight digits line up with the same weights as the ordinary number. The
        // last three characters only have to be digits.
        std::string d = n.substr(1);
        return allDigits(d) && at(d, 8) == digit(weighted(d, 0, {1, 3, 4, 5, 6, 7, 8, 10}));
    }
    // The digit test is needed here too: isValidIE lets a leading P through for this state, and a
    // P with eleven digits is also 12 characters long.
    if (n.size() != 12 || !allDigits(n)) return false;
    return at(n, 8) == digit(weighted(n, 0, {1, 3, 4, 5, 6, 7, 8, 10})) &&
           at(n, 11) == digit(weighted(n, 0, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
}

bool ieTO(const std::string& n) {
    std::string s = n;
    if (n.size() == 11) {  // former form: the 3rd and 4th digits tell the kind and do not count
        std::string kind = n.substr(2, 2);
        if (kind != "01" && kind != "02" && kind != "03" && kind != "99") return false;
        // Dropping the two kind digits leaves nine, so both forms share the check below.
        s = n.substr(0, 2) + n.substr(4);
    }
    return s.size() == 9 && at(s, 8) == mod11(weighted(s, 0, {9, 8, 7, 6, 5, 4, 3, 2}));
}

// Pairs a state code with the function that checks its numbers. The functions expect input
// prepared as isValidIE does it.
struct State {
    const char* uf;
    bool (*check)(const std::string&);
};

constexpr std::array<State, 27> kStates{{
    {"AC", ieAC}, {"AL", ieAL}, {"AP", ieAP}, {"AM", ieAM}, {"BA", ieBA}, {"CE", ieCE},
    {"DF", ieDF}, {"ES", ieES}, {"GO", ieGO}, {"MA", ieMA}, {"MT", ieMT}, {"MS", ieMS},
    {"MG", ieMG}, {"PA", iePA}, {"PB", iePB}, {"PR", iePR}, {"PE", iePE}, {"PI", ieCE},
    {"RJ", ieRJ}, {"RN", ieRN}, {"RS", ieRS}, {"RO", ieRO}, {"RR", ieRR}, {"SC", ieSC},
    {"SP", ieSP}, {"SE", ieSE}, {"TO", ieTO},
}};

// Finds the state whatever the case and outer blanks of the code, or returns nullptr. The pointer
// goes into the constant table, so it stays valid.
const State* stateOf(std::string_view uf) {
    std::string u = upperAscii(trimmed(uf));
    for (const State& s : kStates)
        if (u == s.uf) return &s;
    return nullptr;
}

void tell(const std::string& text) { rt::ui::message(text, "Aviso", rt::ui::Icon::Exclamation); }

// The registry's values are free text; the INI line must stay one line.
std::string escape(std::string_view v) {
    std::string out;
    // The backslash is doubled so that unescape can tell it from an escape: C:\new is stored as
    // C:\\new, and otherwise its \n would read back as a line break.
    for (char c : v) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::string unescape(std::string_view v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) {
            char n = v[i + 1];
            // Any other character after a backslash, or a backslash at the very end, is kept as it
            // stands, so \t stays two characters.
            if (n == '\\' || n == 'n' || n == 'r') {
                out += n == 'n' ? '\n' : n == 'r' ? '\r' : '\\';
                ++i;
                continue;
            }
        }
        out += v[i];
    }
    return out;
}

std::string registryFile() { return rt::ini::userFile("registro.ini"); }

std::string registrySection(std::string_view root, std::string_view section) {
    // Reading and writing both build the section here, so they meet on the same one. An empty part
    // drops out together with the backslash.
    std::string r(trimmed(root)), s(trimmed(section));
    return r.empty() ? s : s.empty() ? r : r + "\\" + s;
}

}  // namespace

// ---------------------------------------------------------------- checks

bool isValidCnpj(std::string_view number) {
    auto n = stripped(number, true);
    if (!n || n->size() != 14 || allSame(*n)) return false;
    // Letters are allowed only in the first twelve places; here they would be taken as values from
    // 17 up.
    if (!isDigit((*n)[12]) || !isDigit((*n)[13])) return false;
    // For 12.ABC.345/01DE-35 the first sum is 459, which leaves 8 and gives 3; the second is 418 +
    // 3 * 2 = 424, which leaves 6 and gives 5.
    int d1 = mod11(weighted(*n, 0, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    int d2 = mod11(weighted(*n, 0, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3}) + d1 * 2);
    return at(*n, 12) == d1 && at(*n, 13) == d2;
}

bool isValidCpf(std::string_view number) {
    auto n = stripped(number, false);
    if (!n || n->size() != 11 || allSame(*n)) return false;
    // For 012.345.678-90 the first sum is 156, which leaves 2 and gives 9; the second is 192 + 9 *
    // 2 = 210, which leaves 1 and gives 0.
    int d1 = mod11(weighted(*n, 0, {10, 9, 8, 7, 6, 5, 4, 3, 2}));
    int d2 = mod11(weighted(*n, 0, {11, 10, 9, 8, 7, 6, 5, 4, 3}) + d1 * 2);
    return at(*n, 9) == d1 && at(*n, 10) == d2;
}

bool isValidIE(std::string_view uf, std::string_view number) {
    const State* state = stateOf(uf);
    if (!state) return false;
    std::string t = upperAscii(trimmed(number));
    // Tested after the state lookup, so an exempt entry with an unknown state is still refused.
    if (t == "ISENTO") return true;
    auto n = stripped(t, true);
    if (!n || n->empty() || allSame(*n)) return false;
    bool rural = std::string_view(state->uf) == "SP" && (*n)[0] == 'P';
    // The state functions turn characters into numbers, some with std::stol, which throws on text
    // without a leading number. Letters must stop here, except São Paulo's leading P.
    if (!allDigits(rural ? n->substr(1) : *n)) return false;
    return state->check(*n);
}

std::uint8_t CNPJ(std::string_view number, int flag) {
    if (isValidCnpj(number)) return 1;
    if (flag == 1) tell("CNPJ inválido!|" + std::string(trimmed(number)));
    return 0;
}

std::uint8_t CPF(std::string_view number) { return isValidCpf(number) ? 1 : 0; }

std::string CNPJCPF(std::string_view typed) {
    std::string text = upperAscii(trimmed(typed));
    auto n = stripped(text, true);
    // Only the shape is tested, not the check digits, so a wrong number is laid out all the same.
    if (n && n->size() == 14 && isDigit((*n)[12]) && isDigit((*n)[13]))
        return n->substr(0, 2) + "." + n->substr(2, 3) + "." + n->substr(5, 3) + "/" + n->substr(8, 4) + "-" +
               n->substr(12);
    if (n && n->size() == 11 && allDigits(*n))
        return n->substr(0, 3) + "." + n->substr(3, 3) + "." + n->substr(6, 3) + "-" + n->substr(9);
    return text;
}

std::uint8_t VALIDAIE(std::string_view number, Uf state) {
    std::string_view uf = state.code;
    // Looked up first so that a bad state gets its own message instead of being reported as a bad
    // number.
    if (!stateOf(uf)) {
        tell("Estado (UF) inválido para conferir a Inscrição Estadual: \"" + std::string(trimmed(uf)) + "\".");
        return 0;
    }
    if (isValidIE(uf, number)) return 1;
    tell("Inscrição Estadual inválida para o estado " + upperAscii(trimmed(uf)) + ": " +
         std::string(trimmed(number)));
    return 0;
}

std::uint8_t MOD11(std::string_view digits) {
    int sum = 0, weight = 2;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        // Skipped characters do not use up a weight, so punctuation does not change the result.
        // "123" gives 3 * 2 + 2 * 3 + 1 * 4 = 16, which leaves 5 and returns 6; no digits at all
        // returns 0.
        if (!isDigit(*it)) continue;
        sum += value(*it) * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    return static_cast<std::uint8_t>(mod11Ten(sum));
}

std::string SOALFANUM(std::string_view text, std::int32_t) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        // The loop has no step of its own: nextChar moves i past the character it reads.
        char32_t c = rt::nextChar(text, i);
        // Digits, ASCII letters and the accented Latin letters U+00C0..U+024F but × and ÷.
        bool keep = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                    (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
        if (keep) rt::appendUtf8(out, c);
    }
    return out;
}

// ---------------------------------------------------------------- registry

std::string LEREGISTRO(std::string_view root, std::string_view section, std::string_view name,
                       std::string_view def) {
    std::string key(trimmed(name));
    std::string sec = registrySection(root, section);
    try {
        rt::ini::IniFile file(registryFile());
        // Asking for the entry first keeps a stored empty value apart from a missing one: only the
        // missing one gives def.
        if (file.contains(sec, key)) return unescape(file.get(sec, key));
    } catch (const rt::ini::Error&) {
        // an unreadable store reads as an empty one
    }
    return std::string(def);
}

std::uint8_t GRAVAREGISTRO(std::string_view root, std::string_view section, std::string_view name,
                           std::string_view value) {
    std::string error;
    if (rt::ini::put(registryFile(), registrySection(root, section), trimmed(name), escape(value), &error))
        return 1;
    tell("Não foi possível gravar a configuração \"" + std::string(trimmed(name)) + "\".|" + error);
    return 0;
}

// ---------------------------------------------------------------- system

std::uint8_t CREATEDIR(std::string_view path) {
    std::string local = rt::path::resolve(path);
    if (local.empty()) return 0;
    std::error_code ec;
    // The outcome is not read here, because create_directories also returns false when the folder
    // already exists. The is_directory test decides, and the error code keeps both calls from
    // throwing.
    std::filesystem::create_directories(local, ec);
    return std::filesystem::is_directory(local, ec) ? 1 : 0;
}

std::string USERNAME() { return host::userName(); }

}  // namespace utils
