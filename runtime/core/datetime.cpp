/*
 * Converts dates and times between numbers, calendar parts and ISO text. A date is a count of days
 * in which 1 is 29 December 1800, and a time is hundredths of a second since midnight plus 1, so 0
 * is free to mean "none" in both. Dates pass through a day count based on 1970, shifted by kEpoch.
 * The parsers return nullopt for malformed text and 0 for empty text, so callers must tell the two
 * apart. The month abbreviations are the one piece of changeable shared state, kept behind a
 * mutex.
 */
#include "runtime/core/datetime.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <vector>

#include "runtime/core/text.h"

namespace rt {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // January and February count as the end of the previous year, which puts the leap day last and
    // keeps the month formula regular.
    y -= m <= 2;
    long long era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = static_cast<unsigned>(y - era * 400);
    // For 28 December 1800 the month becomes 9 counted from March, and the day of the year is 275
    // + 28 - 1 = 302. The era is 4 and its year 200, so the result is 584388 + 73350 - 719468 =
    // -61730.
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The inverse of daysFromCivil: -61730 gives era 4, year 200 and day 302 of a year starting in
// March, hence month 9 from March, and so 28 December 1800.
void civilFromDays(long long z, int& y, int& m, int& d) {
    z += 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = static_cast<unsigned>(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

const long long kEpoch = daysFromCivil(1800, 12, 28);     // day 0
// Must stay below kEpoch, which it uses: initialisers within a file run from top to bottom.
const std::int32_t kLastDay = static_cast<std::int32_t>(daysFromCivil(9999, 12, 31) - kEpoch);

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must already be known to lie in 1 to 12, as it indexes the table; callers test it
// first.
int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

// A number outside 1 to kLastDay sets all three parts to 0, which is why year, month and dayOf can
// ignore the answer and return 0 for "no date".
bool split(std::int32_t day, int& y, int& m, int& d) {
    if (day <= 0 || day > kLastDay) {
        y = m = d = 0;
        return false;
    }
    civilFromDays(kEpoch + day, y, m, d);
    return true;
}

// Reads exactly `n` digits at s[pos].
bool digits(std::string_view s, std::size_t pos, std::size_t n, int& out) {
    if (pos + n > s.size()) return false;
    out = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

std::tm localNow(long& hundredths) {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    auto sub = now - std::chrono::system_clock::from_time_t(t);
    hundredths = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(sub).count() / 10);
    // to_time_t may round rather than cut, which could make the remainder negative, so it is held
    // within 0 to 99.
    if (hundredths < 0) hundredths = 0;
    if (hundredths > 99) hundredths = 99;
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

}  // namespace

std::int32_t today() {
    long h;
    std::tm tm = localNow(h);
    return date(tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
}

std::int32_t clock() {
    long h;
    std::tm tm = localNow(h);
    int sec = tm.tm_sec > 59 ? 59 : tm.tm_sec;   // a leap second stays within the day
    // Midnight is 1, and 13:45:30.25 is 49530 seconds, giving 4953000 + 25 + 1 = 4953026.
    return static_cast<std::int32_t>(((tm.tm_hour * 60 + tm.tm_min) * 60 + sec) * 100 + h + 1);
}

// An impossible date, such as 29 February 1900, gives 0 rather than rolling over into the next
// month.
std::int32_t date(int month, int day, int year) {
    if (month < 1 || month > 12 || year < 1800 || year > 9999) return 0;
    if (day < 1 || day > daysInMonth(year, month)) return 0;
    // Day 0 itself (28 December 1800) stands for "no date"; the numbering starts after it.
    long long n = daysFromCivil(year, month, day) - kEpoch;
    return n < 1 ? 0 : static_cast<std::int32_t>(n);
}

int year(std::int32_t day) {
    int y, m, d;
    split(day, y, m, d);
    return y;
}

int month(std::int32_t day) {
    int y, m, d;
    split(day, y, m, d);
    return m;
}

int dayOf(std::int32_t day) {
    int y, m, d;
    split(day, y, m, d);
    return d;
}

// Sunday is 0, because day 0 was a Sunday; day 1 gives 1, Monday. C++ keeps the sign of a
// remainder, so negative numbers are shifted back into 0 to 6.
int weekday(std::int32_t day) {
    int w = day % 7;
    return w < 0 ? w + 7 : w;
}

std::string weekdayName(std::int32_t day) {
    static const char* const names[] = {"Domingo",      "Segunda-Feira", "Terça-Feira", "Quarta-Feira",
                                        "Quinta-Feira", "Sexta-Feira",   "Sábado"};
    if (day <= 0 || day > kLastDay) return {};
    return names[weekday(day)];
}

std::string dateToIso(std::int32_t day) {
    int y, m, d;
    if (!split(day, y, m, d)) return {};
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

std::optional<std::int32_t> isoToDate(std::string_view s) {
    if (s.empty()) return 0;
    int y, m, d;
    // The order of the tests matters: the length is checked before the separators are indexed.
    if (!digits(s, 0, 4, y) || s.size() < 10 || s[4] != '-' || s[7] != '-' || !digits(s, 5, 2, m) ||
        !digits(s, 8, 2, d))
        return std::nullopt;
    if (s.size() > 10) {
        // A timestamp: the time part must itself be a time.
        if ((s[10] != ' ' && s[10] != 'T') || !isoToTime(s.substr(11))) return std::nullopt;
    }
    // The month is tested before daysInMonth is called, which would otherwise read outside its
    // table.
    if (m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return std::nullopt;
    long long n = daysFromCivil(y, m, d) - kEpoch;
    // The days before 1801 that the numbering still reaches (29 to 31 December 1800).
    if (n < 1 || n > kLastDay) return std::nullopt;
    return static_cast<std::int32_t>(n);
}

std::string timeToIso(std::int32_t t) {
    // 8640001 is midnight at the end of the day, which the database writes 24:00:00.
    if (t <= 0 || t > 8640001) return {};
    // Taking off the 1 gives plain hundredths: 4953026 becomes "13:45:30.25".
    int c = t - 1;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%02d", c / 360000, c / 6000 % 60, c / 100 % 60, c % 100);
    return buf;
}

std::optional<std::int32_t> isoToTime(std::string_view s) {
    if (s.empty()) return 0;
    // A timestamp's time part.
    if (s.size() > 11 && s[4] == '-' && s[7] == '-' && (s[10] == ' ' || s[10] == 'T')) {
        if (!isoToDate(s.substr(0, 10))) return std::nullopt;
        s.remove_prefix(11);
    }
    // Seconds and fraction are optional, so "07:05" is accepted with both at 0.
    int h, m, sec = 0, cs = 0;
    if (!digits(s, 0, 2, h) || s.size() < 5 || s[2] != ':' || !digits(s, 3, 2, m)) return std::nullopt;
    std::size_t pos = 5;
    if (pos < s.size()) {
        if (s[pos] != ':' || !digits(s, pos + 1, 2, sec)) return std::nullopt;
        pos += 3;
        if (pos < s.size()) {
            if (s[pos] != '.' || pos + 1 == s.size()) return std::nullopt;
            // Fractions finer than hundredths are cut, never rounded into the next second.
            for (std::size_t i = pos + 1; i < s.size(); ++i) {
                if (s[i] < '0' || s[i] > '9') return std::nullopt;
                if (i <= pos + 2) cs = cs * 10 + (s[i] - '0');
            }
            // A single decimal means tenths: ".5" is read as 5 and becomes 50 hundredths, while
            // ".129" has already been cut to 12.
            if (s.size() - pos - 1 == 1) cs *= 10;
        }
    }
    if (m > 59 || sec > 59) return std::nullopt;
    // Hour 24 is accepted as the end of the day, and 24:00:00 gives 8640001, the highest value
    // timeToIso writes.
    if (h > 24 || (h == 24 && (m || sec || cs))) return std::nullopt;
    return ((h * 60 + m) * 60 + sec) * 100 + cs + 1;
}

namespace {
std::mutex monthLock;
// Returns a reference to the shared list, so callers must hold monthLock for as long as they use
// it.
std::vector<std::string>& monthNames() {
    static std::vector<std::string> m{"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                      "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    return m;
}
}  // namespace

void setMonthAbbreviations(std::string_view list) {
    std::lock_guard g(monthLock);
    replaceNamesFromList(monthNames(), list);
}

std::string monthAbbreviation(int month) {
    if (month < 1 || month > 12) return {};
    std::lock_guard g(monthLock);
    // The name is copied into the result before the lock is released, so a later change of the
    // list cannot affect it.
    return monthNames()[month - 1];
}

}  // namespace rt
