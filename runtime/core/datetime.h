#pragma once
// DATE is a day number: day 0 is 28 December 1800 (a Sunday), so day % 7 is
// the weekday with 0 = Sunday; 0 means "no date". TIME counts hundredths of
// a second since midnight plus one; 0 means "no time".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

// Distinct types, so that the table layer maps them to date and time columns.
struct Date {
    std::int32_t day = 0;
    Date() = default;
    constexpr Date(std::int32_t d) : day(d) {}
    operator std::int32_t() const { return day; }
};
struct Time {
    std::int32_t value = 0;
    Time() = default;
    constexpr Time(std::int32_t v) : value(v) {}
    operator std::int32_t() const { return value; }
};

std::int32_t today();                  // day number of the current local date
std::int32_t clock();                  // TIME value of the current local time
std::int32_t date(int month, int day, int year);   // 0 when invalid
int year(std::int32_t day);
int month(std::int32_t day);
int dayOf(std::int32_t day);           // day of the month
int weekday(std::int32_t day);         // 0 = Sunday
// "Domingo", "Segunda-Feira" ... "Sábado"; empty for no date.
std::string weekdayName(std::int32_t day);

// The runtime's month abbreviations, set at start-up as one comma-separated
// list of twelve ("JAN,FEV,MAR,ABR,MAI,JUN,JUL,AGO,SET,OUT,NOV,DEZ"); empty
// entries keep the current name.
void setMonthAbbreviations(std::string_view list);
std::string monthAbbreviation(int month);   // 1..12; empty otherwise

// "YYYY-MM-DD" / "HH:MM:SS.cc", as the database writes them; empty for 0.
std::string dateToIso(std::int32_t day);
std::optional<std::int32_t> isoToDate(std::string_view s);   // also accepts a time part after it
std::string timeToIso(std::int32_t t);
std::optional<std::int32_t> isoToTime(std::string_view s);

}  // namespace rt
