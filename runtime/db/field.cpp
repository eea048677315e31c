/*
 * Converts single record fields to and from text, choosing the conversion by the field's declared
 * type and reaching the member by its offset. There are two text forms: the canonical one, where
 * dates and times are plain integers, and the database one, with ISO dates and times, UTF-8 text
 * and nulls. setCanonical is strict and reports text it cannot read, while fromDb reports nothing
 * and falls back to zero. canonicalFromDb goes from a column value to canonical text without
 * needing a record.
 */
#include "runtime/db/field.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "runtime/core/utf8.h"

namespace rt::db::field {

namespace {

// The result is still a view into the caller's characters, so it lives no longer than they do.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Integer reading of a column text: "12", "-3", "12.00" (cut), "t"/"f".
std::optional<std::int64_t> readInteger(std::string_view s) {
    s = trim(s);
    // Empty text counts as zero, not as a failure.
    if (s.empty()) return 0;
    if (s == "t" || s == "true") return 1;
    if (s == "f" || s == "false") return 0;
    std::int64_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // Digits that end the text or stop at a point are taken directly, so "12.75" gives 12. An
    // exponent must go on to strtod, or "1e3" would read as 1; numbers too large for 64 bits go
    // there too.
    if (r.ec == std::errc() && (r.ptr == s.data() + s.size() || *r.ptr == '.' || *r.ptr == 'e' || *r.ptr == 'E')) {
        if (r.ptr == s.data() + s.size() || *r.ptr == '.') return v;
    }
    char* end = nullptr;
    // strtod needs a terminated string, which a view does not promise.
    std::string tmp(s);
    double d = std::strtod(tmp.c_str(), &end);
    if (end == tmp.c_str() || !std::isfinite(d)) return std::nullopt;
    // The 64-bit limit is about 9.223e18. Stopping at 9.2e18 keeps the cast below within range, as
    // converting a double beyond it is undefined.
    if (d > 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (d < -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

// Saturates instead of wrapping round: cut to a Byte, 300 gives 255 and -1 gives 0.
template <class T>
T cut(std::int64_t v) {
    if (v > std::numeric_limits<T>::max()) return std::numeric_limits<T>::max();
    if (v < std::numeric_limits<T>::min()) return std::numeric_limits<T>::min();
    return static_cast<T>(v);
}

// Date text of the database: a date or the date part of a timestamp.
std::optional<std::int32_t> readDate(std::string_view s) {
    s = trim(s);
    if (s.empty()) return 0;
    // Only the first ten characters count, so "2024-03-05 10:20:00" reads as 2024-03-05. Text of
    // another shape is tried as a day number.
    if (s.size() >= 10 && s[4] == '-' && s[7] == '-') return rt::isoToDate(s.substr(0, 10));
    auto n = readInteger(s);
    if (n) return cut<std::int32_t>(*n);
    return std::nullopt;
}

// Time text: "HH:MM:SS[.ffffff][+zz]" or a timestamp's time part.
std::optional<std::int32_t> readTime(std::string_view s) {
    s = trim(s);
    if (s.empty()) return 0;
    // Skips the ten characters of the date and the separator after them, leaving the time part.
    if (s.size() > 11 && s[4] == '-' && s[7] == '-' && (s[10] == ' ' || s[10] == 'T')) s.remove_prefix(11);
    if (s.size() >= 5 && s[2] == ':') {
        // Stops at a zone's sign: "10:20:30.5-03" keeps "10:20:30.5", and the offset is dropped
        // without shifting the time.
        std::size_t end = 0;
        while (end < s.size() && ((s[end] >= '0' && s[end] <= '9') || s[end] == ':' || s[end] == '.')) ++end;
        return rt::isoToTime(s.substr(0, end));
    }
    auto n = readInteger(s);
    if (n) return cut<std::int32_t>(*n);
    return std::nullopt;
}

std::string decimalText(const rt::Decimal& d) { return d.str(); }

// The units of a plain "-123.45" at `places` decimals, when it is short
// enough to need neither rounding nor wide arithmetic (what nearly every
// column value is); nullopt sends it the long way.
std::optional<std::int64_t> plainUnits(std::string_view s, int places) {
    if (places > 9 || s.empty()) return std::nullopt;
    std::size_t i = s[0] == '-' ? 1 : 0;
    std::int64_t whole = 0, frac = 0;
    int wholeDigits = 0, fracDigits = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++wholeDigits) whole = whole * 10 + (s[i] - '0');
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++fracDigits) frac = frac * 10 + (s[i] - '0');
        if (fracDigits == 0) return std::nullopt;
    }
    if (i != s.size() || wholeDigits == 0 || wholeDigits > 9 || fracDigits > places) return std::nullopt;
    // The fraction is padded to the field's places before the two parts are joined. With 2 places,
    // "12.5" has whole 12 and frac 5, which becomes 50, and 12 * 100 + 50 gives 1250 units.
    for (int k = fracDigits; k < places; ++k) frac *= 10;
    std::int64_t scale = 1;
    for (int k = 0; k < places; ++k) scale *= 10;
    std::int64_t units = whole * scale + frac;
    // The sign is read from the text again because whole cannot carry it for "-0.50", where whole
    // is 0.
    return s[0] == '-' ? -units : units;
}

}  // namespace

// Without a precision, to_chars writes the shortest text that reads back as the same double.
// Infinities and NaN have no number to write and become "0".
std::string realText(double v) {
    if (!std::isfinite(v)) return "0";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The field must come from the declaration of the very struct behind rec, since the bytes at its
// offset are reinterpreted by type with no check. Text fields give 0.
std::int64_t integer(const void* rec, const FieldDecl& f) {
    const char* p = at(rec, f);
    switch (f.type) {
    case FieldType::Byte: return *reinterpret_cast<const rt::Byte*>(p);
    case FieldType::Short: return *reinterpret_cast<const rt::Short*>(p);
    case FieldType::Long: return *reinterpret_cast<const rt::Long*>(p);
    case FieldType::Date: return reinterpret_cast<const rt::Date*>(p)->day;
    case FieldType::Time: return reinterpret_cast<const rt::Time*>(p)->value;
    case FieldType::Real: return static_cast<std::int64_t>(*reinterpret_cast<const rt::Real*>(p));
    case FieldType::Decimal: return reinterpret_cast<const rt::Decimal*>(p)->toLong();
    default: return 0;
    }
}

// Byte, Short, Long, Date and Time saturate at their limits, so 70000 put into a Short stores
// 32767. Text fields are left untouched.
void setInteger(void* rec, const FieldDecl& f, std::int64_t v) {
    char* p = at(rec, f);
    switch (f.type) {
    case FieldType::Byte: *reinterpret_cast<rt::Byte*>(p) = cut<rt::Byte>(v); break;
    case FieldType::Short: *reinterpret_cast<rt::Short*>(p) = cut<rt::Short>(v); break;
    case FieldType::Long: *reinterpret_cast<rt::Long*>(p) = cut<rt::Long>(v); break;
    case FieldType::Date: reinterpret_cast<rt::Date*>(p)->day = cut<std::int32_t>(v); break;
    case FieldType::Time: reinterpret_cast<rt::Time*>(p)->value = cut<std::int32_t>(v); break;
    case FieldType::Real: *reinterpret_cast<rt::Real*>(p) = static_cast<double>(v); break;
    case FieldType::Decimal: *reinterpret_cast<rt::Decimal*>(p) = static_cast<long long>(v); break;
    default: break;
    }
}

// Trailing blanks are clipped, so a STRING's padding does not show and equal texts give equal
// results whatever their declared size.
std::string canonical(const void* rec, const FieldDecl& f) {
    switch (f.type) {
    case FieldType::String:
    case FieldType::CString: return std::string(text(rec, f).clipped());
    case FieldType::Real: return realText(*reinterpret_cast<const rt::Real*>(at(rec, f)));
    case FieldType::Decimal: return decimalText(decimal(rec, f));
    default: return std::to_string(integer(rec, f));
    }
}

// Empty text stores zero in a number, date or time. For Real, integer, date and time fields a
// false result means the member was not touched; texts are cut to capacity and always succeed.
bool setCanonical(void* rec, const FieldDecl& f, std::string_view s) {
    switch (f.type) {
    case FieldType::String:
    case FieldType::CString: text(rec, f).assign(s); return true;
    case FieldType::Real: {
        s = trim(s);
        if (s.empty()) {
            *reinterpret_cast<rt::Real*>(at(rec, f)) = 0;
            return true;
        }
        double v = 0;
        auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        // The whole text must be consumed: "12x" is refused here, while fromDb would store 12.
        if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
        *reinterpret_cast<rt::Real*>(at(rec, f)) = v;
        return true;
    }
    case FieldType::Decimal: {
        s = trim(s);
        if (s.empty()) {
            decimal(rec, f) = 0LL;
            return true;
        }
        return decimal(rec, f).setFromText(s);
    }
    case FieldType::Date:
    case FieldType::Time: {
        s = trim(s);
        std::optional<std::int32_t> v;
        // A dash or colon marks ISO text, except for a lone leading dash, which is a minus sign.
        // So "2024-03-05" and "10:20" are read as ISO, and "-5" as an integer.
        if (s.find_first_of("-:") != std::string_view::npos && !(s.size() > 1 && s[0] == '-' && s.find_first_of("-:", 1) == std::string_view::npos))
            v = f.type == FieldType::Date ? rt::isoToDate(s) : rt::isoToTime(s);
        else {
            std::int64_t n = 0;
            if (s.empty()) v = 0;
            else {
                auto r = std::from_chars(s.data(), s.data() + s.size(), n);
                if (r.ec == std::errc() && r.ptr == s.data() + s.size()) v = cut<std::int32_t>(n);
            }
        }
        if (!v) return false;
        setInteger(rec, f, *v);
        return true;
    }
    default: {
        s = trim(s);
        if (s.empty()) {
            setInteger(rec, f, 0);
            return true;
        }
        std::int64_t n = 0;
        auto r = std::from_chars(s.data(), s.data() + s.size(), n);
        if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
        // An out-of-range number is refused before setInteger could saturate it: 300 for a Byte
        // returns false instead of storing 255.
        std::int64_t lo = f.type == FieldType::Byte ? 0 : f.type == FieldType::Short ? -32768 : INT32_MIN;
        std::int64_t hi = f.type == FieldType::Byte ? 255 : f.type == FieldType::Short ? 32767 : INT32_MAX;
        if (n < lo || n > hi) return false;
        setInteger(rec, f, n);
        return true;
    }
    }
}

// Zero in how empties the field, a positive value sets its highest value and a negative one its
// lowest. For texts and Byte the lowest is the same as empty.
void clear(void* rec, const FieldDecl& f, int how) {
    char* p = at(rec, f);
    switch (f.type) {
    case FieldType::String:
    case FieldType::CString: {
        rt::Text& t = text(rec, f);
        if (how > 0) {
            // U+00FF, the highest Latin-1 letter, fills a "highest" text.
            std::string s;
            // Each turn adds one character of two bytes, as capacity counts characters: a
            // STRING(3) gets three of them, a CSTRING(3) two.
            for (std::size_t i = 0; i < t.capacity(); ++i) s += "\xC3\xBF";
            t.assign(s);
        }
        else t.clear();
        break;
    }
    case FieldType::Byte: *reinterpret_cast<rt::Byte*>(p) = how > 0 ? 255 : 0; break;
    case FieldType::Short: *reinterpret_cast<rt::Short*>(p) = how > 0 ? 32767 : how < 0 ? -32768 : 0; break;
    case FieldType::Long:
    case FieldType::Date:
    case FieldType::Time: setInteger(rec, f, how > 0 ? INT32_MAX : how < 0 ? INT32_MIN : 0); break;
    // The lowest double is -max(); numeric_limits<double>::min() is the smallest positive normal
    // value, not the most negative.
    case FieldType::Real:
        *reinterpret_cast<rt::Real*>(p) = how > 0 ? std::numeric_limits<double>::max()
                                         : how < 0 ? -std::numeric_limits<double>::max() : 0.0;
        break;
    case FieldType::Decimal: {
        rt::Decimal& d = decimal(rec, f);
        if (how == 0) {
            d = 0LL;
        } else {
            // The limit is 10^digits - 1 units: 5 digits with 2 places give 99999 units, or
            // 999.99. From 19 digits on, the power no longer fits in 64 bits.
            __int128 m = 1;
            for (int i = 0; i < d.digits(); ++i) m *= 10;
            d.setUnits(how > 0 ? m - 1 : -(m - 1));
        }
        break;
    }
    }
}

// Zero and blank are the same thing here. A Decimal is judged by its units, so 0.50 at 2 places,
// 50 units, is not blank.
bool isBlank(const void* rec, const FieldDecl& f) {
    switch (f.type) {
    case FieldType::String:
    case FieldType::CString: return text(rec, f).blank();
    case FieldType::Real: return *reinterpret_cast<const rt::Real*>(at(rec, f)) == 0.0;
    case FieldType::Decimal: return decimal(rec, f).units() == 0;
    default: return integer(rec, f) == 0;
    }
}

std::optional<std::string> toDb(const void* rec, const FieldDecl& f, bool nullFlag) {
    // The null flag counts only while the field is blank; once the field holds a value, that value
    // is written.
    if (nullFlag && isBlank(rec, f)) return std::nullopt;
    switch (f.type) {
    // A STRING's trailing blanks are padding and are dropped, whereas those of a CSTRING are part
    // of its content and are sent.
    case FieldType::String: return rt::asUtf8(text(rec, f).clipped());
    case FieldType::CString: return rt::asUtf8(text(rec, f).str());
    case FieldType::Real: return realText(*reinterpret_cast<const rt::Real*>(at(rec, f)));
    case FieldType::Decimal: return decimalText(decimal(rec, f));
    case FieldType::Date: {
        std::int32_t d = static_cast<std::int32_t>(integer(rec, f));
        // Zero or a negative number means no date, so the column gets a null. The same goes for
        // times below.
        if (d <= 0) return std::nullopt;
        std::string s = rt::dateToIso(d);
        if (s.empty()) return std::nullopt;
        return s;
    }
    case FieldType::Time: {
        std::int32_t t = static_cast<std::int32_t>(integer(rec, f));
        if (t <= 0) return std::nullopt;
        std::string s = rt::timeToIso(t);
        if (s.empty()) return std::nullopt;
        return s;
    }
    default: return std::to_string(integer(rec, f));
    }
}

void fromDb(void* rec, const FieldDecl& f, const std::optional<std::string>& v) {
    if (!v) fromDb(rec, f, std::string_view(), true);
    else fromDb(rec, f, std::string_view(*v), false);
}

// Gives no sign of failure: a caller cannot tell an unreadable number or date from a stored zero.
void fromDb(void* rec, const FieldDecl& f, std::string_view s, bool null) {
    if (null) {
        clear(rec, f, 0);
        return;
    }
    switch (f.type) {
    case FieldType::String:
    case FieldType::CString: text(rec, f).assign(s); break;
    case FieldType::Real: {
        std::string_view t = trim(s);
        double d = 0;
        auto r = std::from_chars(t.data(), t.data() + t.size(), d);
        // Text that is no number may be a boolean: "t" and "true" store 1, anything else 0.
        if (r.ec != std::errc()) d = (t == "t" || t == "true") ? 1 : 0;
        *reinterpret_cast<rt::Real*>(at(rec, f)) = d;
        break;
    }
    case FieldType::Decimal: {
        rt::Decimal& d = decimal(rec, f);
        // The text is not trimmed for this quick attempt, so one with blanks around it takes the
        // longer path through parse.
        if (auto u = plainUnits(s, d.places())) {
            d.setUnits(*u);
            break;
        }
        auto p = rt::Decimal::parse(trim(s), 38, d.places() > 37 ? 37 : d.places());
        if (p) d = *p;
        else {
            std::string z(s);
            char* end = nullptr;
            // Text that parse refuses is read as far as strtod gets, which is 0 when no number
            // begins it.
            d.setReal(std::strtod(z.c_str(), &end));
        }
        break;
    }
    // An unreadable date ends up as 0, the same value a null column leaves.
    case FieldType::Date: setInteger(rec, f, readDate(s).value_or(0)); break;
    case FieldType::Time: setInteger(rec, f, readTime(s).value_or(0)); break;
    default: setInteger(rec, f, readInteger(s).value_or(0)); break;
    }
}

std::string canonicalFromDb(const FieldDecl& f, const std::optional<std::string>& v) {
    // A null gives what canonical returns for a cleared field: empty for texts, "0" for the rest.
    if (!v) return isText(f) ? std::string() : "0";
    switch (f.type) {
    case FieldType::String:
    case FieldType::CString: {
        // The same capacity as Text::assign applies: a CSTRING(10) keeps nine characters, a
        // STRING(10) ten.
        std::size_t cap = f.type == FieldType::CString && f.size > 0 ? std::size_t(f.size - 1) : std::size_t(f.size);
        // Cutting comes before clipping because the cut can leave blanks at the new end: "ab   cd"
        // cut to 4 characters is "ab" and two blanks, which clip to "ab".
        return std::string(rt::clip(rt::charPrefix(*v, cap)));
    }
    case FieldType::Real: {
        std::string_view t = trim(*v);
        double d = 0;
        std::from_chars(t.data(), t.data() + t.size(), d);
        return realText(d);
    }
    case FieldType::Decimal: {
        const int places = f.places > 37 ? 37 : f.places;
        // A list reads one per cell: as stored, most need no Decimal.
        if (auto n = rt::plainNumber(trim(*v), places)) return n->str(places);
        rt::Decimal d(f.size, f.places);
        auto p = rt::Decimal::parse(trim(*v), 38, places);
        if (p) d = *p;
        return d.str();
    }
    case FieldType::Date: return std::to_string(readDate(*v).value_or(0));
    case FieldType::Time: return std::to_string(readTime(*v).value_or(0));
    default: {
        std::int64_t n = readInteger(*v).value_or(0);
        // Saturates as setInteger does, so a Byte column holding 300 gives "255", the text the
        // record itself would show after fromDb.
        if (f.type == FieldType::Byte) n = cut<rt::Byte>(n);
        else if (f.type == FieldType::Short) n = cut<rt::Short>(n);
        else n = cut<rt::Long>(n);
        return std::to_string(n);
    }
    }
}

}  // namespace rt::db::field
