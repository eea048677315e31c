/*
 * Checks pictures in both directions: a stored value is rendered as the text a field shows, and
 * typed text is read back to the stored form or refused. Most tests are tables run through
 * checkShown and checkTyped, which call format and deformat; the later ones build a Picture and
 * require parse to undo format. Dates and times travel as integers written as text, made by
 * dayText and timeText, with "0" standing for no date or no time. The month abbreviations are
 * runtime state, set before the dates that show them.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "runtime/core/datetime.h"
#include "runtime/core/picture.h"

using namespace rt;

namespace {

struct Shown {
    const char* picture;
    const char* value;   // canonical text
    // Compared exactly, so the padding blanks are part of the expectation.
    const char* shown;
};

struct Typed {
    const char* picture;
    const char* typed;
    // An empty string is an accepted result and differs from nullptr: an empty pattern field reads
    // as "", an empty number as zero.
    const char* value;   // canonical text; nullptr: refused
};

// The tables hold bare pointers, some into temporary strings built inside the call. Those live
// until the full call expression ends, so the cases must not be kept beyond it.
void checkShown(const std::vector<Shown>& cases) {
    for (const auto& c : cases) EXPECT_EQ(format(c.value, c.picture), c.shown) << c.picture << " [" << c.value << "]";
}

void checkTyped(const std::vector<Typed>& cases) {
    for (const auto& c : cases) {
        auto got = deformat(c.typed, c.picture);
        // The null check has to come first, because comparing a std::string with a null char
        // pointer is undefined.
        if (!c.value) EXPECT_FALSE(got.has_value()) << c.picture << " [" << c.typed << "] gave " << got.value_or("");
        else EXPECT_EQ(got.value_or("<refused>"), c.value) << c.picture << " [" << c.typed << "]";
    }
}

// Takes the day first, while date takes the month first: dayText(3, 8, 2017) calls date(8, 3,
// 2017), the third of August.
std::string dayText(int d, int m, int y) { return std::to_string(date(m, d, y)); }
// Hundredths of a second since midnight, plus one, so that midnight is 1 and 0 stays free for "no
// time". 14:30:05 is 52205 seconds, giving 5220501.
std::string timeText(int h, int m, int s = 0) { return std::to_string(((h * 60 + m) * 60 + s) * 100 + 1); }

}  // namespace

TEST(Picture, Families) {
    // The leading @ is optional and the letter may be in either case. A picture that starts
    // directly with # is a pattern even without the enclosing p.
    EXPECT_EQ(Picture("s60").family(), Picture::Family::Text);
    EXPECT_EQ(Picture("@S60").family(), Picture::Family::Text);
    EXPECT_EQ(Picture("n06").family(), Picture::Family::Number);
    EXPECT_EQ(Picture("@N10.`2").family(), Picture::Family::Number);
    EXPECT_EQ(Picture("d06b").family(), Picture::Family::Date);
    EXPECT_EQ(Picture("t01b").family(), Picture::Family::Time);
    EXPECT_EQ(Picture("@p<####-####p").family(), Picture::Family::Pattern);
    EXPECT_EQ(Picture("####.##.##").family(), Picture::Family::Pattern);
    EXPECT_EQ(Picture("n-12.2").places(), 2);
    // The width is that of the shown text, separators included: 10 for 03/08/2017 and 5 for 14:30.
    EXPECT_EQ(Picture("d06b").width(), 10);
    EXPECT_EQ(Picture("t01b").width(), 5);
    EXPECT_TRUE(Picture("n4b").blankWhenZero());
    // A bad picture fails at construction. The list covers missing or zero sizes, unknown forms,
    // trailing characters, an unclosed bracket, a pattern with no digit position, and n5.5, whose
    // decimals would use up the whole width.
    for (const char* bad : {"", "@", "x5", "s", "s0", "s5x", "n", "n0", "n5.5", "n10.2x", "n(10.2", "d", "d19", "d6x",
                            "t9", "tb", "p###", "p--p", "p###px", "e12.2"})
        EXPECT_THROW(Picture{bad}, std::invalid_argument) << bad;
    EXPECT_NO_THROW(Picture("n10."));   // thousands points, no decimals
}

TEST(Picture, Text) {
    // The size counts characters, not bytes: the six characters of "açãoéí" lose only the last
    // one, although several take two bytes.
    checkShown({
        {"s5", "abc", "abc  "},
        {"s5", "açãoéí", "açãoé"},
        {"s5", "", "     "},
    });
    // Showing cuts text that is too long, but typing refuses it, so nothing the user entered is
    // lost silently. Trailing blanks are dropped before the length is judged.
    checkTyped({
        {"s5", "abc", "abc"},
        {"s5", "açãoé", "açãoé"},
        {"s5", "abc     ", "abc"},   // blanks beyond the size are no characters
        {"s5", "abcdef", nullptr},
        {"s5", "", ""},
    });
}

TEST(Picture, NumbersShown) {
    // The width covers everything shown: sign, points, comma and currency. In n10.2, 1234567.891
    // would need 12 characters with its points, so they go and 1234567,89 fits exactly; 12345678.9
    // still needs 11 and becomes a row of #. Rounding comes before the tests for zero and sign:
    // 0.001 is blank under b, and -0.004 shows no minus. Where a sign or bracket trails, a
    // positive number keeps a blank in its place, so columns stay aligned.
    checkShown({
        // Zero fill, no thousands points.
        {"n06", "123", "000123"},
        {"n06", "0", "000000"},
        {"n06", "-12", "-00012"},
        {"n06", "1234567", "######"},
        {"n08", "42", "00000042"},
        {"n05b", "120", "00120"},
        {"n05b", "0", ""},
        // Blank zero; thousands points dropped before a number is cut.
        {"n4b", "0", ""},
        {"n4b", "12", "  12"},
        {"n4b", "1234", "1234"},
        {"n4b", "12345", "####"},
        {"n3", "11", " 11"},
        {"n9", "1234567", "1.234.567"},
        {"n_9", "1234567", "  1234567"},
        // Decimals with Brazilian separators, rounded half away from zero.
        {"n10.2", "1234.5", "  1.234,50"},
        {"n10.2", "0", "      0,00"},
        {"n10.2", "-1234.5", " -1.234,50"},   // a negative never loses its sign
        {"n10.2", "1.005", "      1,01"},
        {"n10.2", "-0.005", "     -0,01"},
        {"n10.2", "-0.004", "      0,00"},
        {"n10.2", "1234567.891", "1234567,89"},
        {"n10.2", "12345678.9", "##########"},
        {"n10.2", "abc", "##########"},
        {"n10.2", "", "      0,00"},
        {"n10.2b", "0.00", ""},
        {"n10.2b", "0.001", ""},              // zero as shown
        {"@N10.`2", "1234.5", "  1.234,50"},
        {"@N10.`4", "1234.5", "1.234,5000"},
        {"n13.2", "1234567.891", " 1.234.567,89"},
        {"n10_.2", "1234.5", "  1 234,50"},
        {"n-12.2", "-1234.5", "   -1.234,50"},
        {"n-12.2", "1234.5", "    1.234,50"},
        {"n12.2-", "-5", "       5,00-"},
        {"n12.2-", "5", "       5,00 "},
        {"n(10.2)", "-5", "    (5,00)"},
        {"n(10.2)", "5", "     5,00 "},
        {"n*8.2", "12.5", "***12,50"},
        {"n$10.2", "5", "    R$5,00"},
        {"n~R$ ~12.2", "1234.5", " R$ 1.234,50"},
        {"n10.4", "3.14159", "    3,1416"},
        {"n5v2", "12.34", " 1234"},
        // Values read as stored: leading zeros, negative zero, fewer decimals.
        {"n5", "007", "    7"},
        {"n10.2", "-0", "      0,00"},
        {"n10.2", "-0.0", "      0,00"},
        {"n10.2", "0012.5", "     12,50"},
        {"n10.2b", "-0.00", ""},
        {"n10.2", "12.", "     12,00"},
        {"n10.2", "-.5", "     -0,50"},
        {"n10.2", "1e3", "##########"},
    });
}

TEST(Picture, NumbersTyped) {
    // The result has as many decimals as the picture. With no comma, a lone point groups thousands
    // only when three digits follow: 1.500 is 1500.00, but 1.5 is 1.50, and 1.2345 is read as four
    // decimals and refused. Size is judged without thousands points: 1234567,89 fills the 10
    // positions of n10.2, while 12345678,9 would need 11 once it has two decimals. A picture that
    // has a sign takes the minus before or after the digits, and negative zero comes back as plain
    // zero.
    checkTyped({
        {"n10.2", "1234,5", "1234.50"},
        {"n10.2", "1.234,50", "1234.50"},
        {"n10.2", "  12 ", "12.00"},
        {"n10.2", ",5", "0.50"},
        {"n10.2", "12,50000", "12.50"},      // extra zeros change nothing
        {"n10.2", "1234.5", "1234.50"},      // a lone point that cannot group thousands
        {"n10.2", "1.5", "1.50"},
        {"n10.2", "1.500", "1500.00"},       // a thousands point
        {"n10.2", "1.234.567", "1234567.00"},
        {"n10.2", "+7", "7.00"},
        {"n10.2", "", "0.00"},
        {"n10.2", "0,00", "0.00"},
        {"n10.2", "1234567,89", "1234567.89"},
        {"n10.2", "12345678,9", nullptr},   // more digits than the positions show
        {"n10.2", "12,345", nullptr},       // decimals the picture cannot hold
        {"n10.2", "1.2345", nullptr},
        {"n10.2", "-5", nullptr},           // no sign in the picture
        {"n10.2", "12a", nullptr},
        {"n10.2", "abc", nullptr},
        {"n10.2", "1,234.50", nullptr},     // not a Brazilian number
        {"n10.2", "12.34.5", nullptr},
        {"n10.2", "1.23.456", nullptr},
        {"n10.2", "1,2,3", nullptr},
        {"n10.2", "-", nullptr},
        {"n10.2", "+", nullptr},
        {"n10.2", ",", nullptr},
        {"n10.2", "1 234", nullptr},
        {"n10_.2", "1 234,5", "1234.50"},
        {"n-12.2", "-1.234,5", "-1234.50"},
        {"n-12.2", "1234,5-", "-1234.50"},
        {"n-12.2", "- 3", "-3.00"},
        {"n-12.2", "-0", "0.00"},
        {"n-12.2", "--3", nullptr},
        {"n(10.2)", "(5)", "-5.00"},
        {"n06", "12", "12"},
        {"n06", "000012", "12"},
        {"n06", "12,0", "12"},
        {"n06", "12,5", nullptr},
        {"n06", "1234567", nullptr},
        {"n06", "999999", "999999"},
        {"n4b", "", "0"},
        {"n4b", "1234", "1234"},
        {"n4b", "12345", nullptr},
        {"n$10.2", "R$ 12,50", "12.50"},
        {"n$10.2", "12,50", "12.50"},
        {"n~R$ ~12.2", "R$ 1.234,50", "1234.50"},
    });
}

// A refused number says why, in the user's words; an accepted one says nothing.
TEST(Picture, RefusedNumbersSayWhy) {
    const struct {
        const char *picture, *typed, *why;
    } cases[] = {
        {"n-13.2", "1000,005", "O valor tem mais casas decimais do que as 2 deste campo."},
        {"n10.2", "1.2345", "O valor tem mais casas decimais do que as 2 deste campo."},
        {"n06", "12,5", "Este campo não aceita casas decimais."},
        {"n10.2", "12345678,9", "O valor é grande demais para este campo."},
        {"n10.2", "-5", "Este campo não aceita valores negativos."},
        {"n10.2", "12a", "O valor digitado não é um número válido para este campo."},
        {"n-13.2", "1000,00", ""},
        {"n10.2", "12,50000", ""},
        {"n10.2", "", ""},
        {"d06b", "31/02/2020", ""},   // dates keep to the beep
    };
    for (const auto& c : cases) {
        // Starts with a leftover text to prove that parse overwrites the reason even when it
        // accepts the value; otherwise an old message could be shown for a good entry.
        std::string why = "before";
        auto got = Picture(c.picture).parse(c.typed, why);
        EXPECT_EQ(why, c.why) << c.picture << " [" << c.typed << "]";
        // An empty reason means the value was accepted, except in the date row, which is refused
        // without a message.
        EXPECT_EQ(got.has_value(), *c.why == 0 && std::string(c.picture) != "d06b") << c.picture << " [" << c.typed << "]";
    }
}

TEST(Picture, DatesShown) {
    // Abbreviated months are the runtime's settable abbreviations, as the program sets them.
    rt::setMonthAbbreviations("JAN,FEV,MAR,ABR,MAI,JUN,JUL,AGO,SET,OUT,NOV,DEZ");
    // The month comes first here: this is 3 August 2017. Day and month differ, so a swapped order
    // shows up in the table.
    std::string d = std::to_string(date(8, 3, 2017));
    // The earliest date that the typed tests accept; 28/12/1800 is refused there.
    std::string first = std::to_string(date(1, 1, 1801));
    // The 0 after the letter pads only the first part: d6 gives 3/08/2017, with the month still in
    // two digits. An empty value and "0" show nothing, whereas text that is not a number fills the
    // width with #.
    checkShown({
        {"d06b", d.c_str(), "03/08/2017"},
        {"d06b", "0", ""},
        {"d06b", "", ""},
        {"d6", d.c_str(), "3/08/2017"},
        {"d6", "0", ""},            // no date shows nothing, b or not
        {"d17", d.c_str(), "03/08/2017"},
        {"d06b", first.c_str(), "01/01/1801"},
        {"d5", d.c_str(), "3/08/17"},
        {"d05", d.c_str(), "03/08/17"},
        {"d2", d.c_str(), "8/03/2017"},
        {"d02", d.c_str(), "08/03/2017"},
        {"d10", d.c_str(), "2017/08/03"},
        {"d11", d.c_str(), "170803"},
        {"d12", d.c_str(), "20170803"},
        {"d014", d.c_str(), "08/2017"},
        {"d14", d.c_str(), "8/2017"},
        {"d16", d.c_str(), "2017/08"},
        {"d06-", d.c_str(), "03-08-2017"},
        {"d06.", d.c_str(), "03.08.2017"},
        {"d3", d.c_str(), "AGO 3, 2017"},
        {"d4", d.c_str(), "agosto 3, 2017"},
        {"d8", d.c_str(), "3 AGO 2017"},
        {"d18", d.c_str(), "quinta-feira, 3 de agosto de 2017"},
        {"d06b", "abc", "##########"},
    });
}

TEST(Picture, DatesTyped) {
    std::string d = dayText(3, 8, 2017);
    // A date typed without a year takes the current one, so the expectation is computed from today
    // and not fixed.
    std::string thisYear = dayText(3, 8, year(today()));
    // Typed parts follow the order of the picture: 08/03/2017 is 3 August under d02, and d12
    // starts with the year. Without separators, d06b accepts 4, 6 or 8 digits, and the seven of
    // 0308201 are refused. Two-digit years choose a century: 17 gives 2017 and 99 gives 1999. A
    // month picture such as d014 yields the first day of the month. Impossible days are refused
    // and not rolled over: 2000 has a 29 February, 1900 and 2017 have none.
    checkTyped({
        {"d06b", "03/08/2017", d.c_str()},
        {"d06b", "3/8/2017", d.c_str()},
        {"d06b", " 03/08/2017 ", d.c_str()},
        {"d06b", "03082017", d.c_str()},
        {"d06b", "030817", d.c_str()},
        {"d06b", "3-8-17", d.c_str()},
        {"d06b", "3.8.2017", d.c_str()},
        {"d06b", "3/8", thisYear.c_str()},
        {"d06b", "0308", thisYear.c_str()},
        {"d06b", "", "0"},
        {"d17", "29/02/2000", dayText(29, 2, 2000).c_str()},
        {"d5", "3/8/99", dayText(3, 8, 1999).c_str()},
        {"d02", "08/03/2017", d.c_str()},    // month first
        {"d12", "20170803", d.c_str()},
        {"d014", "08/2017", dayText(1, 8, 2017).c_str()},
        {"d014", "082017", dayText(1, 8, 2017).c_str()},
        {"d8", "3 ago 2017", d.c_str()},
        {"d8", "3 AGO 2017", d.c_str()},
        {"d18", "quinta-feira, 3 de agosto de 2017", d.c_str()},
        {"d4", "março 1, 2017", dayText(1, 3, 2017).c_str()},
        {"d06b", "31/02/2020", nullptr},
        {"d06b", "29/02/1900", nullptr},
        {"d06b", "29/02/2017", nullptr},
        {"d06b", "32/01/2020", nullptr},
        {"d06b", "3/13/2017", nullptr},
        {"d06b", "12a", nullptr},
        {"d06b", "3/8/217", nullptr},
        {"d06b", "0308201", nullptr},
        {"d06b", "03/08/2017/1", nullptr},
        {"d06b", "003/08/2017", nullptr},
        {"d06b", "3", nullptr},
        {"d06b", "3 de xyz de 2017", nullptr},
        {"d06b", "03/08/2017 10:00", nullptr},
        {"d06b", "28/12/1800", nullptr},
        {"d06b", "01/01/10000", nullptr},
        {"d06b", "00/00/0000", nullptr},   // no date is an empty field, not a date of zeros
        {"d06b", "0/0/0", nullptr},
        {"d06b", "-1/08/2017", nullptr},   // a sign, not a separator
        {"d06b", "1/-8/2017", nullptr},
    });
}

TEST(Picture, TimesShown) {
    std::string t = timeText(14, 30, 5);
    // Hour, minute and second are all below ten, which reveals where leading zeros are kept or
    // dropped.
    std::string early = timeText(9, 5, 7);
    // Pictures without seconds drop them and do not round. 8640001 is 24 hours in hundredths plus
    // one, the end of the day, and shows as 24:00; one more is out of range and shows nothing.
    checkShown({
        {"t01b", t.c_str(), "14:30"},
        {"t01b", early.c_str(), "09:05"},
        {"t01b", "0", ""},
        {"t01b", "1", "00:00"},   // midnight is a time, not "no time"
        {"t1", early.c_str(), "9:05"},
        {"t04", early.c_str(), "09:05:07"},
        {"t02", early.c_str(), "0905"},
        {"t5", early.c_str(), "090507"},
        {"t3", t.c_str(), "2:30PM"},
        {"t3", timeText(0, 15).c_str(), "12:15AM"},
        {"t06", t.c_str(), "02:30:05PM"},
        {"t7", early.c_str(), "09:05"},
        {"t01.", t.c_str(), "14.30"},
        {"t01b", "8640001", "24:00"},
        {"t01b", "8640002", ""},
    });
}

TEST(Picture, TimesTyped) {
    std::string t = timeText(14, 30);
    // Bare digits are split by their count: 9 is an hour, 930 is 9:30, 143015 has seconds, and
    // seven digits are refused. Seconds typed into t01b are kept in the value although that
    // picture does not show them. Hour 24 is accepted only as exactly 24:00, and 13:00pm is
    // refused because an hour with am or pm must fit the 12-hour clock.
    checkTyped({
        {"t01b", "14:30", t.c_str()},
        {"t01b", "1430", t.c_str()},
        {"t01b", "14h30", t.c_str()},
        {"t01b", "14.30", t.c_str()},
        {"t01b", "2:30pm", t.c_str()},
        {"t01b", "2:30 PM", t.c_str()},
        {"t01b", "930", timeText(9, 30).c_str()},
        {"t01b", "9", timeText(9, 0).c_str()},
        {"t01b", "12:00am", "1"},
        {"t01b", "00:00", "1"},
        {"t01b", "14:30:15", timeText(14, 30, 15).c_str()},
        {"t01b", "143015", timeText(14, 30, 15).c_str()},
        {"t01b", "", "0"},
        {"t01b", "24:00", "8640001"},       // the end of the day, as it is shown
        {"t04", "24:00:00", "8640001"},
        {"t01b", "24:01", nullptr},
        {"t01b", "12:60", nullptr},
        {"t01b", "13:00pm", nullptr},
        {"t01b", "1:2:3:4", nullptr},
        {"t01b", "1234567", nullptr},
        {"t01b", ":30", nullptr},
        {"t01b", "ab", nullptr},
        {"t01b", "12:300", nullptr},
    });
}

TEST(Picture, PatternsShown) {
    // Digits fill the pattern from the right and missing ones become zeros, so 1234567890 shows as
    // 012.345.678-90. Surplus leading zeros are dropped if the rest then fits: 00012345678901
    // shows eleven digits, while the twelve of 123456789012 come out unformatted. A < turns its
    // leading zero, and punctuation next to it, into blanks; # positions still show zeros. With b,
    // only a zero value is blank: 123 still gives 00-00123.
    checkShown({
        {"p###.###.###-##p", "12345678901", "123.456.789-01"},
        {"@P###.###.###-##P", "1234567890", "012.345.678-90"},   // a number loses its leading zero
        {"p###.###.###-##p", "0", "000.000.000-00"},
        {"p##.###.###/####-##p", "12345678000190", "12.345.678/0001-90"},
        {"@P##.###.###/####-##P", "12345678000190", "12.345.678/0001-90"},
        // Telephones: < hides leading zeros, and the punctuation among them.
        {"@p<####-####p", "32221234", " 3222-1234"},
        {"@p<####-####p", "991234567", "99123-4567"},
        {"p<<####-####p", "32221234", "  3222-1234"},
        {"p<<####-####p", "991234567", " 99123-4567"},
        {"p<<####-####p", "0", "  0000-0000"},   // only < positions blank
        {"<<###-####", "34561234", " 3456-1234"},
        {"p<.###p", "123", "  123"},
        {"p####-###-####p", "08001234567", "0800-123-4567"},
        {"@p####-###-####p", "8001234567", "0800-123-4567"},
        {"p####-#p", "12345", "1234-5"},
        {"p####-#pB", "0", ""},
        {"P##-#####Pb", "0", ""},
        {"P##-#####Pb", "123", "00-00123"},
        {"P##-#####P", "0", "00-00000"},
        {"#####-###", "12345678", "12345-678"},
        {"####.##.##", "12345678", "1234.56.78"},
        {"##.###.##", "1234567", "12.345.67"},
        {"p####.##.##p", "12345678.00", "1234.56.78"},
        // What cannot be shown through the pattern is shown as it is, never cut.
        {"p###.###.###-##p", "123456789012", "123456789012"},
        {"p###.###.###-##p", "00012345678901", "123.456.789-01"},
        {"p<<####-####p", "0800AJUDA", "0800AJUDA"},
        {"p<<####-####p", "-5", "-5"},
        {"p<<####-####p", "", ""},
    });
}

TEST(Picture, PatternsTyped) {
    // Only the digits are returned. Punctuation may be left out, but what is typed must belong to
    // the pattern: 123/456 is refused here because this pattern has no slash. Surplus digits are
    // refused too, although format would show such a value as it is.
    checkTyped({
        {"p###.###.###-##p", "123.456.789-01", "12345678901"},
        {"p###.###.###-##p", "12345678901", "12345678901"},
        {"p###.###.###-##p", " 123.456.789-01 ", "12345678901"},
        {"p###.###.###-##p", "", ""},
        {"p###.###.###-##p", "123.456.789-012", nullptr},
        {"p###.###.###-##p", "123a", nullptr},
        {"p###.###.###-##p", "123/456", nullptr},
        {"@p<####-####p", " 3222-1234", "32221234"},
        {"#####-###", "12345-678", "12345678"},
        {"P##-#####Pb", "12-34567", "1234567"},
    });
}

TEST(Picture, TypedValuesComeBackAsShown) {
    struct Case {
        const char* picture;
        // Owned strings, unlike the pointer tables above, because the values are still needed in
        // the loop after the array has been built.
        std::vector<std::string> values;
    } cases[] = {
        {"n10.2", {"0.00", "0.01", "999.99", "1234.50", "9999999.99"}},
        {"n-12.2", {"-1234567.89", "-0.01", "5.00"}},
        {"n12.2-", {"-5.00", "5.00"}},
        {"n(10.2)", {"-5.00", "5.00"}},
        {"n06", {"0", "1", "999999"}},
        {"n4b", {"1", "9999"}},
        {"@N10.`4", {"1234.5678", "0.0001"}},
        {"n$10.2", {"1234.50"}},
        {"d06b", {dayText(1, 1, 1801), dayText(29, 2, 2000), dayText(31, 12, 9999), dayText(3, 8, 2017)}},
        {"d17", {dayText(28, 2, 1900)}},
        {"d12", {dayText(3, 8, 2017)}},
        {"d8", {dayText(31, 3, 2017)}},
        {"d18", {dayText(3, 8, 2017), dayText(5, 3, 2017)}},
        {"t04", {timeText(0, 0), timeText(23, 59, 59), timeText(9, 5, 7)}},
        {"t06", {timeText(0, 0), timeText(12, 0), timeText(23, 59, 59)}},
        {"t01b", {"8640001", timeText(23, 59)}},
        {"t04", {"8640001"}},
        {"p###.###.###-##p", {"12345678901", "01234567890"}},
    };
    for (const auto& c : cases) {
        // Values must already be canonical and must survive display. -1234567.89 needs 13
        // characters with points, so n-12.2 shows it without them and it still reads back. The
        // t01b times have zero seconds, because hidden seconds could not return.
        Picture p(c.picture);
        for (const auto& v : c.values) {
            std::string shown = p.format(v);
            EXPECT_EQ(p.parse(shown).value_or("<refused>"), v) << c.picture << " [" << v << "] shown [" << shown << "]";
        }
    }
}

// The pictures the program's windows use, over every value they can show:
// what is shown reads back as the same value, and a picture without a sign
// refuses a negative value typed as it would show it.
TEST(Picture, ProgramPicturesReadBackEveryValue) {
    for (const char* spec : {"n06", "n05", "n03", "n3", "n2"}) {
        Picture p(spec);
        // Becomes ten to the power of the width, one more than the largest value that fits:
        // 1000000 for n06.
        long long top = 1;
        for (int i = 0; i < p.width(); ++i) top *= 10;
        int failures = 0;
        // The failure limit keeps a broken picture from flooding the log with up to a million
        // messages.
        for (long long v = 0; v < top && failures < 5; ++v) {
            std::string value = std::to_string(v), shown = p.format(value);
            // An empty optional differs from any string, so a refusal counts as a failure just
            // like a wrong value.
            if (p.parse(shown) != value) {
                ++failures;
                ADD_FAILURE() << spec << " [" << value << "] shown [" << shown << "]";
            }
            // Zero is skipped because "-0" shows as plain zero and is rightly accepted. For n06,
            // -12 shows as -00012, which must be refused for its sign; -999999 does not fit and
            // shows as #, which must be refused as well.
            if (v > 0 && p.parse(p.format("-" + value))) {
                ++failures;
                ADD_FAILURE() << spec << " took [" << p.format("-" + value) << "]";
            }
        }
    }
    Picture day("d06b");
    // No date shows as an empty field, and the empty field reads back as "0".
    EXPECT_EQ(day.parse(day.format("0")), "0");
    int failures = 0;
    // Walks the whole accepted range, so leap years and month ends are all covered.
    for (std::int32_t d = date(1, 1, 1801), last = date(12, 31, 9999); d <= last && failures < 5; ++d) {
        std::string value = std::to_string(d), shown = day.format(value);
        if (day.parse(shown) != value) {
            ++failures;
            ADD_FAILURE() << "d06b [" << value << "] shown [" << shown << "]";
        }
    }
    // Postal codes: zero blank, every digit position and the largest value.
    Picture cep("P#####-###Pb");
    EXPECT_EQ(cep.format("0"), "");
    // A blank pattern reads back as an empty string, not as "0", so zero does not survive the
    // round trip and is checked apart.
    EXPECT_EQ(cep.parse(""), "");
    // Adds one digit per step: 1, 12, 126, 1261 and so on to 12612612, which gives one value for
    // each length from 1 to 8.
    for (long long v = 1; v <= 99999999; v = v * 10 + (v % 7) + 1) {
        std::string digits = std::to_string(v);
        // Parsing a pattern returns all its digit positions, so the expected text needs its
        // leading zeros: 12 becomes 00000012. The values have at most 8 digits, so the unsigned
        // subtraction cannot wrap.
        digits.insert(0, 8 - digits.size(), '0');
        EXPECT_EQ(cep.parse(cep.format(digits)), digits) << cep.format(digits);
    }
    // The loop ends at 12612612, so the largest value needs its own check.
    EXPECT_EQ(cep.parse(cep.format("99999999")), "99999999");
}
