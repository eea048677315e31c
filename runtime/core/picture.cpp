#include "runtime/core/picture.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "runtime/core/datetime.h"
#include "runtime/core/numbers.h"
#include "runtime/core/text.h"

namespace rt {

namespace {

[[noreturn]] void bad(std::string_view spec) {
    throw std::invalid_argument("picture desconhecida: " + std::string(spec));
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of digits at s[pos] as a count (at most 4 digits).
bool readCount(std::string_view s, std::size_t& pos, int& out) {
    std::size_t start = pos;
    out = 0;
    while (pos < s.size() && isDigit(s[pos]) && pos - start < 4) out = out * 10 + (s[pos++] - '0');
    return pos > start && (pos >= s.size() || !isDigit(s[pos]));
}

// What follows the letter of a date or a time picture: [0] form [separator] [b].
struct DateTimeSpec {
    bool leadingZero = false;
    int form = 0;
    char separator = 0;   // 0: none given
    bool blankZero = false;
};

DateTimeSpec readDateTimeSpec(std::string_view s, int lastForm, std::string_view spec) {
    DateTimeSpec r;
    std::size_t pos = 0;
    if (pos < s.size() && s[pos] == '0' && pos + 1 < s.size() && isDigit(s[pos + 1])) {
        r.leadingZero = true;
        ++pos;
    }
    if (!readCount(s, pos, r.form) || r.form < 1 || r.form > lastForm) bad(spec);
    if (pos < s.size() && (s[pos] == '.' || s[pos] == '-' || s[pos] == '_' || s[pos] == '`')) {
        r.separator = s[pos] == '_' ? ' ' : s[pos] == '`' ? ',' : s[pos];
        ++pos;
    }
    if (pos < s.size() && (s[pos] == 'b' || s[pos] == 'B')) {
        r.blankZero = true;
        ++pos;
    }
    if (pos != s.size()) bad(spec);
    return r;
}

std::string twoDigits(int v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

std::optional<long long> toInt(std::string_view s) {
    s = trim(s);
    if (s.empty()) return 0;
    long long v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

// Lower-case ASCII and the Latin-1 accents stripped, for matching month and
// weekday names however they are typed.
std::string fold(std::string_view s) {
    std::string up = lower(s), out;
    for (std::size_t i = 0; i < up.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(up[i]);
        if (c == 0xC3 && i + 1 < up.size()) {
            unsigned char d = static_cast<unsigned char>(up[++i]);
            static const char* map = "aaaaaaaceeeeiiiidnooooo/ouuuuyty";  // U+00E0..U+00FF
            out += d >= 0xA0 && d <= 0xBF ? map[d - 0xA0] : '?';
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

const char* const kMonths[] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                               "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
const char* const kWeekdays[] = {"domingo", "segunda-feira", "terça-feira", "quarta-feira",
                                 "quinta-feira", "sexta-feira", "sábado"};

// Month 1..12 for a full or three-letter month name, or the runtime's
// abbreviation; 0 otherwise.
int monthByName(std::string_view word) {
    std::string w = fold(word);
    for (int m = 0; m < 12; ++m) {
        std::string full = fold(kMonths[m]);
        std::string abbreviation = fold(monthAbbreviation(m + 1));
        if (w == full || w == full.substr(0, 3) || (!abbreviation.empty() && w == abbreviation)) return m + 1;
    }
    return 0;
}

bool isWeekdayWord(std::string_view word) {
    std::string w = fold(word);
    for (const char* name : kWeekdays) {
        std::string full = fold(name);
        if (w == full || w == full.substr(0, 3) || w == full.substr(0, full.find('-'))) return true;
    }
    return w == "feira" || w == "de";
}

// Two-digit years: within 80 years back and 20 ahead of the current year.
int fullYear(int yy) {
    int now = year(today());
    if (now == 0) now = 2000;
    int y = now / 100 * 100 + yy;
    if (y > now + 20) y -= 100;
    else if (y <= now - 80) y += 100;
    return y;
}

// Date forms: the order of the fields, the digits of the year, how the month is written.
struct DateForm {
    const char* order;   // 'd', 'm', 'y'
    int yearDigits;
    int monthName;       // 0 number, 3 abbreviation, 9 full name
    bool compact;        // no separators
};

DateForm dateForm(int n) {
    switch (n) {
    case 1: return {"mdy", 2, 0, false};
    case 2: return {"mdy", 4, 0, false};
    case 3: return {"mdy", 4, 3, false};
    case 4: return {"mdy", 4, 9, false};
    case 5: return {"dmy", 2, 0, false};
    case 7: return {"dmy", 2, 3, false};
    case 8: return {"dmy", 4, 3, false};
    case 9: return {"ymd", 2, 0, false};
    case 10: return {"ymd", 4, 0, false};
    case 11: return {"ymd", 2, 0, true};
    case 12: return {"ymd", 4, 0, true};
    case 13: return {"my", 2, 0, false};
    case 14: return {"my", 4, 0, false};
    case 15: return {"ym", 2, 0, false};
    case 16: return {"ym", 4, 0, false};
    case 18: return {"dmy", 4, 9, false};
    default: return {"dmy", 4, 0, false};   // 6, and 17: the short date of the settings
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Reading the picture text.

Picture::Picture(std::string_view spec) : spec_(spec) {
    std::string_view s = spec;
    if (!s.empty() && s.front() == '@') s.remove_prefix(1);
    if (s.empty()) bad(spec);
    char kind = static_cast<char>(std::tolower(static_cast<unsigned char>(s.front())));
    if (s.front() == '#' || s.front() == '<') {
        family_ = Family::Pattern;
        parsePatternSpec(s);
        return;
    }
    s.remove_prefix(1);
    switch (kind) {
    case 's': {
        family_ = Family::Text;
        std::size_t pos = 0;
        if (!readCount(s, pos, width_) || pos != s.size() || width_ <= 0) bad(spec);
        break;
    }
    case 'n':
        family_ = Family::Number;
        parseNumberSpec(s);
        break;
    case 'd':
        family_ = Family::Date;
        parseDateSpec(s);
        break;
    case 't':
        family_ = Family::Time;
        parseTimeSpec(s);
        break;
    case 'p': {
        family_ = Family::Pattern;
        // The pattern ends at the matching closing letter; a b after it blanks zero.
        std::size_t close = s.find_last_of("pP");
        if (close == std::string_view::npos) bad(spec);
        std::string_view tail = s.substr(close + 1);
        if (tail == "b" || tail == "B") blankZero_ = true;
        else if (!tail.empty()) bad(spec);
        parsePatternSpec(s.substr(0, close));
        break;
    }
    default:
        bad(spec);
    }
}

void Picture::parsePatternSpec(std::string_view s) {
    pattern_ = s;
    width_ = static_cast<int>(charCount(s));
    int slots = 0;
    for (char c : s)
        if (c == '#' || c == '<') ++slots;
    if (slots == 0) bad(spec_);
}

// n [currency] [sign] [fill] size [grouping] [places] [sign] [currency] [b]
void Picture::parseNumberSpec(std::string_view s) {
    std::size_t pos = 0;
    auto currency = [&](std::string& out) {
        if (pos < s.size() && s[pos] == '$') {
            out = "R$";   // the country's currency
            ++pos;
        } else if (pos < s.size() && s[pos] == '~') {
            std::size_t end = s.find('~', pos + 1);
            if (end == std::string_view::npos) bad(spec_);
            out = s.substr(pos + 1, end - pos - 1);
            pos = end + 1;
        }
    };
    currency(currencyBefore_);
    if (pos < s.size() && s[pos] == '-') {
        sign_ = Sign::Leading;
        ++pos;
    } else if (pos < s.size() && s[pos] == '(') {
        sign_ = Sign::Parens;
        ++pos;
    }
    if (pos < s.size() && (s[pos] == '0' || s[pos] == '_' || s[pos] == '*')) {
        // A fill replaces the default thousands points.
        fill_ = s[pos] == '_' ? ' ' : s[pos];
        zeroFill_ = s[pos] == '0';
        group_.clear();
        ++pos;
    }
    if (!readCount(s, pos, width_) || width_ <= 0) bad(spec_);
    // A grouping sign is one not followed by a digit (that would be the places).
    if (pos < s.size() && (s[pos] == '.' || s[pos] == '-' || s[pos] == '_') &&
        (pos + 1 >= s.size() || !isDigit(s[pos + 1]))) {
        group_ = s[pos] == '_' ? " " : std::string(1, s[pos]);
        ++pos;
    }
    if (pos < s.size() && (s[pos] == '.' || s[pos] == '`' || s[pos] == 'v' || s[pos] == 'V')) {
        // Brazilian settings: the decimal separator shows as a comma whichever sign asks for it.
        if (s[pos] == 'v' || s[pos] == 'V') point_.clear();
        ++pos;
        if (!readCount(s, pos, places_)) bad(spec_);
    }
    if (pos < s.size() && s[pos] == '-' && sign_ == Sign::None) {
        sign_ = Sign::Trailing;
        ++pos;
    } else if (pos < s.size() && s[pos] == ')') {
        if (sign_ != Sign::Parens) bad(spec_);
        ++pos;
    } else if (sign_ == Sign::Parens) {
        bad(spec_);
    }
    currency(currencyAfter_);
    if (pos < s.size() && (s[pos] == 'b' || s[pos] == 'B')) {
        blankZero_ = true;
        ++pos;
    }
    if (pos != s.size()) bad(spec_);
    if (places_ > 30 || places_ >= width_ || width_ > 64) bad(spec_);
    negative_ = sign_ != Sign::None;
    grouping_ = !group_.empty();
}

// d [0] form [separator] [b]
void Picture::parseDateSpec(std::string_view s) {
    DateTimeSpec d = readDateTimeSpec(s, 18, spec_);
    dateForm_ = d.form;
    if (d.leadingZero) leadingZero_ = true;
    if (d.separator) separator_ = d.separator;
    if (d.blankZero) blankZero_ = true;
    if (dateForm_ == 17) leadingZero_ = true;   // dd/mm/yyyy in the settings here
    width_ = static_cast<int>(charCount(formatDate(date(12, 31, 2000))));
    if (dateForm_ == 4 || dateForm_ == 18) width_ = static_cast<int>(charCount(formatDate(date(9, 30, 2000))));
}

// t [0] form [separator] [b]
void Picture::parseTimeSpec(std::string_view s) {
    DateTimeSpec t = readDateTimeSpec(s, 8, spec_);
    dateForm_ = t.form;
    if (t.leadingZero) leadingZero_ = true;
    separator_ = t.separator ? t.separator : ':';
    if (t.blankZero) blankZero_ = true;
    if (dateForm_ == 7 || dateForm_ == 8) leadingZero_ = true;   // hh:mm and hh:mm:ss in the settings here
    width_ = static_cast<int>(charCount(formatTime(((23 * 60 + 59) * 60 + 59) * 100 + 1)));
}

// ---------------------------------------------------------------------------
// Display.

std::string Picture::format(std::string_view canonical) const {
    switch (family_) {
    case Family::Text: return formatText(canonical);
    case Family::Number: return formatNumber(canonical);
    case Family::Pattern: return formatPattern(canonical);
    case Family::Date:
    case Family::Time: {
        auto v = toInt(canonical);
        if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::string(width_, '#');
        return family_ == Family::Date ? formatDate(static_cast<std::int32_t>(*v))
                                       : formatTime(static_cast<std::int32_t>(*v));
    }
    }
    return std::string(canonical);
}

std::string Picture::formatText(std::string_view text) const {
    std::string out(charPrefix(text, width_));
    out.append(width_ - charCount(out), ' ');
    return out;
}

namespace {
// Characters of a separator or currency sign: nearly always ASCII.
std::size_t signChars(std::string_view v) {
    for (unsigned char c : v)
        if (c >= 0x80) return charCount(v);
    return v.size();
}
}  // namespace

// `frac` holds at most the picture's decimals; the rest are zeros.
std::string Picture::numberBody(bool negative, std::string_view whole, std::string_view frac, bool group) const {
    const auto places = static_cast<std::size_t>(std::max(places_, 0));
    // The digits are ASCII: the width is counted, not walked.
    const std::size_t groups = group && !whole.empty() ? (whole.size() - 1) / 3 : 0;
    const std::size_t bodyChars =
        whole.size() + groups * signChars(group_) + (places > 0 ? signChars(point_) + places : 0);
    // The sign, or the blank that keeps a positive value aligned with negatives.
    std::string_view before, after;
    switch (sign_) {
    case Sign::Trailing: after = negative ? "-" : " "; break;
    case Sign::Parens:
        before = negative ? "(" : " ";
        after = negative ? ")" : " ";
        break;
    default:
        // A picture without a sign still shows a negative value as negative.
        if (negative) before = "-";
        break;
    }
    // The positions hold the sign and the currency too.
    const std::size_t currency = signChars(currencyBefore_) + signChars(currencyAfter_);
    const int free = width_ - static_cast<int>(bodyChars + before.size() + after.size() + currency);
    if (free < 0) return {};
    const std::size_t pad = static_cast<std::size_t>(free);
    // Made in place: a number shown is a handful of bytes, where each append
    // would cost more than the bytes it copies.
    std::string out(pad + currencyBefore_.size() + before.size() + whole.size() + groups * group_.size() +
                        (places > 0 ? point_.size() + places : 0) + after.size() + currencyAfter_.size(),
                    '0');
    char* o = out.data();
    auto put = [&o](std::string_view v) {
        if (v.empty()) return;
        std::memcpy(o, v.data(), v.size());
        o += v.size();
    };
    auto fill = [&o](std::size_t n, char c) {
        std::memset(o, c, n);
        o += n;
    };
    if (fill_ == '0') {
        put(currencyBefore_);
        put(before);
        fill(pad, '0');
    } else if (fill_ == '*') {
        put(currencyBefore_);
        fill(pad, '*');
        put(before);
    } else {
        // Without a fill the currency floats next to the number.
        fill(pad, ' ');
        put(currencyBefore_);
        put(before);
    }
    // The leading digits, then a separator before each group of three.
    const std::size_t lead = whole.size() - groups * 3;
    put(whole.substr(0, lead));
    for (std::size_t at = lead; at < whole.size(); at += 3) {
        put(group_);
        put(whole.substr(at, 3));
    }
    if (places > 0) {
        put(point_);
        put(frac);
        o += places - frac.size();   // the zeros the text was made of
    }
    put(after);
    put(currencyAfter_);
    return out;
}

std::string Picture::formatNumber(std::string_view canonical) const {
    std::string_view c = trim(canonical);
    // A list formats a number per cell: most need no rounding, so no Decimal.
    std::string rounded;
    auto n = plainNumber(c.empty() ? std::string_view("0") : c, places_);
    if (!n) {
        std::optional<Decimal> d = Decimal::parse(c, 38, places_);
        if (!d) return std::string(width_, '#');
        rounded = d->str();
        n = plainNumber(rounded, places_);
    }
    if (blankZero_ && n->whole == "0" && n->frac.find_first_not_of('0') == std::string_view::npos) return {};
    std::string out = numberBody(n->negative, n->whole, n->frac, !group_.empty());
    // Too wide with thousands points: without them, or all '#' as the runtime shows.
    if (out.empty() && !group_.empty()) out = numberBody(n->negative, n->whole, n->frac, false);
    return out.empty() ? std::string(width_, '#') : out;
}

std::string Picture::formatDate(std::int32_t day) const {
    int y = year(day), m = month(day), d = dayOf(day);
    if (y == 0) return {};   // no date: nothing sound to show
    int form = family_ == Family::Date ? dateForm_ : 6;
    DateForm f = dateForm(form);
    std::string dd = std::to_string(d), mm = std::to_string(m);
    std::string yy = f.yearDigits == 2 ? twoDigits(y % 100) : std::to_string(y);
    if (f.monthName) {
        std::string name = f.monthName == 3 ? monthAbbreviation(m) : std::string(kMonths[m - 1]);
        switch (form) {
        case 3:
        case 4: return name + " " + dd + ", " + yy;
        case 18: return std::string(kWeekdays[weekday(day)]) + ", " + dd + " de " + name + " de " + yy;
        default: return dd + " " + name + " " + yy;
        }
    }
    // Only the first field goes without its leading zero.
    std::string out;
    for (const char* p = f.order; *p; ++p) {
        bool first = p == f.order;
        std::string field = *p == 'y' ? yy : *p == 'd' ? dd : mm;
        if (*p != 'y' && (!first || leadingZero_ || f.compact)) field = twoDigits(*p == 'd' ? d : m);
        if (!first && !f.compact) out += separator_;
        out += field;
    }
    return out;
}

std::string Picture::formatTime(std::int32_t time) const {
    if (time <= 0 || time > 8640001) return {};   // no time
    int c = time - 1;
    int h = c / 360000, m = c / 6000 % 60, s = c / 100 % 60;
    int form = family_ == Family::Time ? dateForm_ : 1;
    bool ampm = form == 3 || form == 6;
    bool compact = form == 2 || form == 5;
    bool seconds = form == 4 || form == 5 || form == 6 || form == 8;
    int shownHour = ampm ? (h % 12 == 0 ? 12 : h % 12) : h;
    std::string out = (leadingZero_ || compact) ? twoDigits(shownHour) : std::to_string(shownHour);
    std::string sep = compact ? "" : std::string(1, separator_);
    out += sep + twoDigits(m);
    if (seconds) out += sep + twoDigits(s);
    if (ampm) out += h < 12 || h == 24 ? "AM" : "PM";
    return out;
}

std::string Picture::formatPattern(std::string_view value) const {
    std::string_view v = trim(value);
    if (family_ != Family::Pattern) return std::string(value);
    if (v.empty()) return {};   // an empty text has no digits to show
    // A number keeps its integer digits; whole-number decimals ("12.00") count as integers.
    std::string_view intPart = v;
    if (std::size_t dot = v.find('.'); dot != std::string_view::npos) {
        std::string_view frac = v.substr(dot + 1);
        bool zeros = !frac.empty();
        for (char c : frac) zeros = zeros && c == '0';
        if (zeros) intPart = v.substr(0, dot);
    }
    for (char c : intPart) {
        if (!isDigit(c)) {
            // Not a number (letters, a sign, typed punctuation): shown as it is
            // rather than as a wrong number.
            return std::string(v);
        }
    }
    const std::size_t first = intPart.find_first_not_of('0');
    if (blankZero_ && first == std::string_view::npos) return {};
    std::size_t slots = 0;
    for (char c : pattern_)
        if (c == '#' || c == '<') ++slots;
    // More digits than the pattern holds: only leading zeros may go.
    const std::size_t significant = first == std::string_view::npos ? 0 : intPart.size() - first;
    if (significant > slots) return std::string(v);
    // The digits right-aligned in the slots, zeros before them; made in place
    // (a pattern shows a byte for each of its own).
    const std::string_view shown = intPart.substr(intPart.size() - std::min(intPart.size(), slots));
    const std::size_t zeros = slots - shown.size();
    std::string out(pattern_.size(), ' ');
    std::size_t next = 0;
    bool leading = true;   // no digit shown yet
    bool blanked = false;  // a '<' has hidden a leading zero
    for (std::size_t i = 0; i < pattern_.size(); ++i) {
        const char c = pattern_[i];
        if (c == '#' || c == '<') {
            const char digit = next < zeros ? '0' : shown[next - zeros];
            ++next;
            if (c == '<' && leading && digit == '0') {
                blanked = true;
            } else {
                out[i] = digit;
                leading = false;
            }
        } else if (!(leading && blanked)) {
            // Punctuation among blanked leading zeros stays blank.
            out[i] = c;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Typed input.

std::optional<std::string> Picture::parse(std::string_view typed) const {
    std::string why;
    return parse(typed, why);
}

std::optional<std::string> Picture::parse(std::string_view typed, std::string& why) const {
    why.clear();
    switch (family_) {
    case Family::Text: {
        std::string_view kept = clip(typed);
        if (charCount(kept) > static_cast<std::size_t>(width_)) return std::nullopt;
        return std::string(kept);
    }
    case Family::Number: return parseNumber(typed, why);
    case Family::Date: return parseDate(typed);
    case Family::Time: return parseTime(typed);
    case Family::Pattern: return parsePattern(typed);
    }
    return std::nullopt;
}

std::optional<std::string> Picture::parseNumber(std::string_view typed, std::string& why) const {
    why = "O valor digitado não é um número válido para este campo.";
    std::string_view s = trim(typed);
    auto strip = [&](const std::string& cur, bool front) {
        if (cur.empty()) return;
        std::string_view c = trim(cur);
        if (front && s.substr(0, c.size()) == c) s = trim(s.substr(c.size()));
        if (!front && s.size() >= c.size() && s.substr(s.size() - c.size()) == c)
            s = trim(s.substr(0, s.size() - c.size()));
    };
    strip(currencyBefore_, true);
    strip(currencyAfter_, false);
    bool negative = false;
    std::size_t before = s.size();
    if (!s.empty() && s.front() == '(' && s.back() == ')') {
        negative = true;
        s = trim(s.substr(1, s.size() - 2));
    } else if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s = trim(s.substr(1));
    } else if (!s.empty() && s.back() == '-') {
        negative = true;
        s = trim(s.substr(0, s.size() - 1));
    }
    // Currency typed after the sign ("-R$ 10").
    strip(currencyBefore_, true);
    if (negative && !negative_) {
        why = "Este campo não aceita valores negativos.";
        return std::nullopt;
    }
    if (s.empty()) {
        if (s.size() != before) return std::nullopt;   // a sign alone
        why.clear();
        return Decimal(38, places_).str();
    }

    // The decimal comma, or failing it a lone point that cannot be a thousands point.
    std::string whole, frac;
    std::size_t comma = s.find(',');
    std::string_view intText = s, fracText;
    bool hasPoint = comma != std::string_view::npos;
    if (hasPoint) {
        intText = s.substr(0, comma);
        fracText = s.substr(comma + 1);
    } else if (std::size_t dot = s.find('.'); dot != std::string_view::npos && s.find('.', dot + 1) == std::string_view::npos &&
                                               s.size() - dot - 1 != 3) {
        hasPoint = true;
        intText = s.substr(0, dot);
        fracText = s.substr(dot + 1);
    }
    for (char c : fracText) {
        if (!isDigit(c)) return std::nullopt;
        frac += c;
    }
    // Thousands separators only where they belong: groups of three from the right.
    std::vector<std::string> groups(1);
    for (char c : intText) {
        if (isDigit(c)) groups.back() += c;
        else if (c == '.' || (!group_.empty() && c == group_[0])) groups.emplace_back();
        else return std::nullopt;
    }
    if (groups.size() > 1) {
        if (groups[0].empty() || groups[0].size() > 3) return std::nullopt;
        for (std::size_t i = 1; i < groups.size(); ++i)
            if (groups[i].size() != 3) return std::nullopt;
    }
    for (const auto& g : groups) whole += g;
    if (whole.empty() && frac.empty()) return std::nullopt;
    if (hasPoint && point_.empty() && !frac.empty()) return std::nullopt;
    // Decimals beyond the picture's are refused unless they are zeros.
    if (static_cast<int>(frac.size()) > places_) {
        if (frac.find_first_not_of('0', places_) != std::string::npos) {
            why = places_ == 0 ? std::string("Este campo não aceita casas decimais.")
                               : "O valor tem mais casas decimais do que as " + std::to_string(places_) +
                                     " deste campo.";
            return std::nullopt;
        }
        frac.resize(places_);
    }
    std::string canonical = (negative ? "-" : "") + (whole.empty() ? std::string("0") : whole);
    if (!frac.empty()) canonical += "." + frac;
    auto d = Decimal::parse(canonical, 38, places_);
    if (!d) {
        why = "O valor é grande demais para este campo.";
        return std::nullopt;
    }
    // Never more than the positions can show.
    std::string shown = formatNumber(d->str());
    if (!shown.empty() && shown.find_first_not_of('#') == std::string::npos) {
        why = "O valor é grande demais para este campo.";
        return std::nullopt;
    }
    why.clear();
    if (d->isZero()) return Decimal(38, places_).str();
    return d->str();
}

std::optional<std::string> Picture::parseDate(std::string_view typed) const {
    std::string_view s = trim(typed);
    if (s.empty()) return std::string("0");
    DateForm f = dateForm(dateForm_);
    // Split into digit runs and words; anything else must be a separator.
    std::vector<std::string> numbers;
    int namedMonth = 0;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (isDigit(s[i])) {
            std::size_t j = i;
            while (j < s.size() && isDigit(s[j])) ++j;
            numbers.emplace_back(s.substr(i, j - i));
            i = j;
        } else if (std::isalpha(c) || c >= 0x80) {
            std::size_t j = i;
            while (j < s.size() && (std::isalpha(static_cast<unsigned char>(s[j])) || static_cast<unsigned char>(s[j]) >= 0x80 ||
                                    (s[j] == '-' && j + 1 < s.size() && std::isalpha(static_cast<unsigned char>(s[j + 1])))))
                ++j;
            std::string_view word = s.substr(i, j - i);
            if (int m = monthByName(word); m && !namedMonth) namedMonth = m;
            else if (!isWeekdayWord(word)) return std::nullopt;
            i = j;
        } else if (s[i] == '-' && i + 1 < s.size() && isDigit(s[i + 1]) && (i == 0 || !isDigit(s[i - 1]))) {
            return std::nullopt;   // a minus sign before a field, not a separator: "-1/08/2017"
        } else if (s[i] == '/' || s[i] == '-' || s[i] == '.' || s[i] == ' ' || s[i] == ',' || s[i] == separator_) {
            ++i;
        } else {
            return std::nullopt;
        }
    }
    std::string order;
    for (const char* p = f.order; *p; ++p)
        if (!(*p == 'm' && namedMonth)) order += *p;
    // Digits typed without separators: split by the picture's order.
    if (numbers.size() == 1 && order.size() > 1 && !namedMonth && numbers[0].size() > 2) {
        std::string all = numbers[0];
        std::size_t n = all.size();
        std::size_t yearLen = order.find('y') == std::string::npos ? 0 : (n == 2 * (order.size() - 1) + 4 ? 4 : 2);
        std::size_t expected = 2 * (order.size() - (yearLen ? 1 : 0)) + yearLen;
        // Day and month alone (this year).
        bool noYear = order.size() == 3 && order.back() == 'y' && n == 4;
        if (noYear) {
            numbers = {all.substr(0, 2), all.substr(2, 2)};
        } else {
            if (n != expected) return std::nullopt;
            numbers.clear();
            std::size_t pos = 0;
            for (char field : order) {
                std::size_t len = field == 'y' ? yearLen : 2;
                numbers.push_back(all.substr(pos, len));
                pos += len;
            }
        }
    }
    int d = 1, m = namedMonth, y = 0;
    bool haveYear = false;
    if (numbers.size() == order.size() - 1 && order.back() == 'y' && order.find('d') != std::string::npos) {
        // The year left out: the current one.
        y = year(today());
        haveYear = true;
        order.pop_back();
    }
    if (numbers.size() != order.size()) return std::nullopt;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::string& n = numbers[i];
        int v = 0;
        for (char c : n) v = v * 10 + (c - '0');
        switch (order[i]) {
        case 'd':
            if (n.size() > 2) return std::nullopt;
            d = v;
            break;
        case 'm':
            if (n.size() > 2) return std::nullopt;
            m = v;
            break;
        case 'y':
            if (n.size() == 2) y = fullYear(v);
            else if (n.size() == 4) y = v;
            else return std::nullopt;
            haveYear = true;
            break;
        }
    }
    if (!haveYear) return std::nullopt;
    std::int32_t day = date(m, d, y);
    if (day == 0) return std::nullopt;
    return std::to_string(day);
}

std::optional<std::string> Picture::parseTime(std::string_view typed) const {
    std::string s(trim(typed));
    if (s.empty()) return std::string("0");
    // am/pm suffix.
    int half = 0;   // 1 am, 2 pm
    std::string low = lower(s);
    for (const char* suffix : {"am", "pm", "a", "p"}) {
        std::string_view suf(suffix);
        if (low.size() > suf.size() && low.compare(low.size() - suf.size(), suf.size(), suf) == 0) {
            half = suf[0] == 'a' ? 1 : 2;
            s = std::string(trim(std::string_view(s).substr(0, s.size() - suf.size())));
            break;
        }
    }
    std::vector<std::string> parts(1);
    for (char c : s) {
        if (isDigit(c)) parts.back() += c;
        else if (c == ':' || c == '.' || c == 'h' || c == 'H' || c == ' ' || c == separator_) {
            if (parts.back().empty()) return std::nullopt;
            parts.emplace_back();
        } else {
            return std::nullopt;
        }
    }
    if (parts.back().empty()) parts.pop_back();
    if (parts.empty()) return std::nullopt;
    if (parts.size() == 1) {
        // hh, hhmm or hhmmss typed without separators.
        std::string all = parts[0];
        if (all.size() > 6) return std::nullopt;
        if (all.size() % 2) all.insert(0, "0");
        parts.clear();
        for (std::size_t i = 0; i < all.size(); i += 2) parts.push_back(all.substr(i, 2));
    }
    if (parts.size() > 3) return std::nullopt;
    int v[3] = {0, 0, 0};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].size() > 2) return std::nullopt;
        v[i] = std::stoi(parts[i]);
    }
    int h = v[0];
    if (half) {
        if (h < 1 || h > 12) return std::nullopt;
        h = h % 12 + (half == 2 ? 12 : 0);
    }
    // The end of the day shows as 24:00 and reads back as itself.
    if (h == 24 && !half && v[1] == 0 && v[2] == 0) return std::string("8640001");
    if (h > 23 || v[1] > 59 || v[2] > 59) return std::nullopt;
    return std::to_string(((h * 60 + v[1]) * 60 + v[2]) * 100 + 1);
}

std::optional<std::string> Picture::parsePattern(std::string_view typed) const {
    std::string_view s = trim(typed);
    std::string digits;
    for (char c : s) {
        if (isDigit(c)) digits += c;
        else if (c == ' ' || (c != '#' && c != '<' && pattern_.find(c) != std::string::npos)) continue;
        else return std::nullopt;
    }
    int slots = 0;
    for (char c : pattern_)
        if (c == '#' || c == '<') ++slots;
    if (static_cast<int>(digits.size()) > slots) return std::nullopt;
    return digits;
}

std::string format(std::string_view canonical, std::string_view picture) {
    return Picture(picture).format(canonical);
}

std::optional<std::string> deformat(std::string_view typed, std::string_view picture) {
    return Picture(picture).parse(typed);
}

}  // namespace rt
