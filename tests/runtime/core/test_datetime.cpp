/*
 * Pins the whole numbers that stand for dates and times, along with their ISO text and month
 * names. A date counts days from 28/12/1800, and a time counts hundredths of a second since
 * midnight plus one; in both, 0 means that there is no value. Reading text keeps two outcomes
 * apart: empty text gives 0, while malformed text gives no result at all. The month abbreviations
 * are a setting shared by the whole process, so the test that changes them puts them back at the
 * end.
 */
#include <gtest/gtest.h>

#include "runtime/core/datetime.h"

using namespace rt;

// The weekday is the day number modulo 7, since day 0 was a Sunday: 79111 = 7 * 11301 + 4, a
// Thursday. The row for 1/3/1900 catches a wrongly added 29 February in a century year.
TEST(Date, DayNumbersAndWeekdays) {
    struct Case {
        int d, m, y;
        std::int32_t day;
        int weekday;   // 0 = Sunday
    } cases[] = {
        {29, 12, 1800, 1, 1},       // first day the numbering reaches
        {1, 1, 1801, 4, 4},
        {1, 3, 1900, 36222, 4},
        {1, 1, 1970, 61730, 4},
        {29, 2, 2000, 72746, 2},
        {3, 8, 2017, 79111, 4},     // a Thursday
        {29, 2, 2020, 80051, 6},
        {31, 12, 9999, 2994626, 5},
    };
    for (const auto& c : cases) {
        // The arguments go month, day, year, while the table lists day first.
        std::int32_t day = date(c.m, c.d, c.y);
        EXPECT_EQ(day, c.day) << c.d << "/" << c.m << "/" << c.y;
        EXPECT_EQ(weekday(day), c.weekday) << c.day;
        EXPECT_EQ(dayOf(day), c.d);
        EXPECT_EQ(month(day), c.m);
        EXPECT_EQ(year(day), c.y);
    }
    EXPECT_EQ(weekday(0), 0);   // 28/12/1800 was a Sunday
    EXPECT_EQ(weekdayName(79111), "Quinta-Feira");
    EXPECT_EQ(weekdayName(date(8, 6, 2017)), "Domingo");
    EXPECT_EQ(weekdayName(date(8, 12, 2017)), "Sábado");
    // Day 0 has a weekday number but no name, because as a value it means no date.
    EXPECT_EQ(weekdayName(0), "");
}

TEST(Date, InvalidDatesGiveNoDate) {
    EXPECT_EQ(date(2, 29, 1900), 0);   // 1900 was not a leap year
    EXPECT_EQ(date(2, 29, 2017), 0);
    EXPECT_NE(date(2, 29, 2000), 0);   // 2000 was
    EXPECT_NE(date(2, 29, 2016), 0);
    EXPECT_EQ(date(2, 30, 2020), 0);
    EXPECT_EQ(date(4, 31, 2020), 0);
    EXPECT_EQ(date(13, 1, 2020), 0);
    EXPECT_EQ(date(0, 1, 2020), 0);
    EXPECT_EQ(date(1, 0, 2020), 0);
    EXPECT_EQ(date(12, 28, 1800), 0);   // day 0 is "no date"
    // The last day accepted is 31/12/9999, number 2994626.
    EXPECT_EQ(date(1, 1, 10000), 0);
    // No date has no parts.
    EXPECT_EQ(year(0), 0);
    EXPECT_EQ(month(0), 0);
    EXPECT_EQ(dayOf(0), 0);
    // Negative numbers count as no date as well.
    EXPECT_EQ(year(-5), 0);
}

// Adding days crosses months without special care: 28/2/2000 plus 2 is 1 March. The two
// differences show the leap rule, with 366 days in 2000 and 365 in 1900.
TEST(Date, DateArithmeticIsDayArithmetic) {
    std::int32_t d = date(2, 28, 2000);
    EXPECT_EQ(dayOf(d + 1), 29);
    EXPECT_EQ(month(d + 2), 3);
    EXPECT_EQ(date(1, 1, 2001) - date(1, 1, 2000), 366);
    EXPECT_EQ(date(1, 1, 1901) - date(1, 1, 1900), 365);
}

TEST(Date, IsoForms) {
    EXPECT_EQ(dateToIso(79111), "2017-08-03");
    EXPECT_EQ(dateToIso(4), "1801-01-01");
    EXPECT_EQ(dateToIso(0), "");
    EXPECT_EQ(dateToIso(-1), "");
    EXPECT_EQ(isoToDate("2017-08-03"), 79111);
    EXPECT_EQ(isoToDate("2017-08-03 14:30:00"), 79111);      // timestamp columns
    EXPECT_EQ(isoToDate("2017-08-03T14:30:00.123456"), 79111);
    // Empty text is a valid reading, namely no date, and differs from the refusals below, which
    // hold no value.
    EXPECT_EQ(isoToDate(""), 0);
    // A time after the date is dropped but still has to be valid, so "25:00" spoils the whole
    // text. Month and day need two digits each.
    for (const char* bad : {"2017-02-29", "2017-13-01", "2017-8-3", "03/08/2017", "2017-08-03x", "2017-08-03 25:00",
                            "1800-12-28", "abcd-ef-gh"})
        EXPECT_FALSE(isoToDate(bad).has_value()) << bad;
    for (std::int32_t d : {1, 4, 36222, 72746, 79111, 2994626}) EXPECT_EQ(isoToDate(dateToIso(d)), d);
}

// The added one makes midnight 1 and frees 0 for no time. 14:30:05.07 is 52205 seconds, so 5220500
// + 7 + 1 = 5220508.
TEST(Time, HundredthsPlusOne) {
    EXPECT_EQ(timeToIso(1), "00:00:00.00");
    EXPECT_EQ(timeToIso(0), "");   // no time
    EXPECT_EQ(timeToIso(((14 * 60 + 30) * 60 + 5) * 100 + 7 + 1), "14:30:05.07");
    EXPECT_EQ(timeToIso(8640000), "23:59:59.99");
    // One step past the last hundredth is still written, as 24:00; anything higher gives empty
    // text.
    EXPECT_EQ(timeToIso(8640001), "24:00:00.00");
    EXPECT_EQ(timeToIso(8640002), "");
    EXPECT_EQ(isoToTime("00:00:00"), 1);
    EXPECT_EQ(isoToTime("14:30"), (14 * 60 + 30) * 6000 + 1);
    EXPECT_EQ(isoToTime("14:30:05.07"), ((14 * 60 + 30) * 60 + 5) * 100 + 8);
    // One decimal means tenths: ".5" is 50 hundredths, and the added one makes 51.
    EXPECT_EQ(isoToTime("14:30:05.5"), ((14 * 60 + 30) * 60 + 5) * 100 + 51);
    // Microseconds are cut, never rounded into the next second.
    EXPECT_EQ(isoToTime("23:59:59.999999"), 8640000);
    // A leading date is skipped, leaving 10 hours of 360000 hundredths each.
    EXPECT_EQ(isoToTime("2017-08-03 10:00:00"), 10 * 360000 + 1);
    EXPECT_EQ(isoToTime(""), 0);
    for (const char* bad : {"24:01:00", "12:60:00", "12:00:60", "1:00", "12:00:", "12:00:00.", "12:00:00.1x", "noon"})
        EXPECT_FALSE(isoToTime(bad).has_value()) << bad;
    for (std::int32_t t : {1, 100, 4529679, 8640000}) EXPECT_EQ(isoToTime(timeToIso(t)), t);
}

TEST(Clock, TodayAndClockAreInRange) {
    std::int32_t d = today();
    EXPECT_GT(year(d), 2000);
    std::int32_t t = rt::clock();
    EXPECT_GE(t, 1);
    EXPECT_LE(t, 8640000);
}

TEST(DateTime, MonthAbbreviationsAreSetAsOneList) {
    EXPECT_EQ(rt::monthAbbreviation(1), "JAN");
    EXPECT_EQ(rt::monthAbbreviation(0), "");
    EXPECT_EQ(rt::monthAbbreviation(13), "");
    rt::setMonthAbbreviations("JAN,FEV,MAR,ABR,MAI,JUN,JUL,AGO,SET,OUT,NOV,DEZ");
    EXPECT_EQ(rt::monthAbbreviation(2), "FEV");
    EXPECT_EQ(rt::monthAbbreviation(12), "DEZ");
    // Empty entries and a short list keep the names they replace; extra entries are ignored.
    rt::setMonthAbbreviations(",Fev.,,,,,,,,,,,XIII");
    // The third list left most entries empty. "DEZ" shows that those keep the names set just
    // before, not the ones the program started with.
    EXPECT_EQ(rt::monthAbbreviation(1), "JAN");
    EXPECT_EQ(rt::monthAbbreviation(2), "Fev.");
    EXPECT_EQ(rt::monthAbbreviation(12), "DEZ");
    // The names outlive this test, so the starting list is restored for whatever runs next in the
    // process.
    rt::setMonthAbbreviations("JAN,FEB,MAR,APR,MAY,JUN,JUL,AUG,SEP,OCT,NOV,DEC");
}
