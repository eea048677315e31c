// Numbers as the text reports print them: columns widen rather than cut.
#include <gtest/gtest.h>

#include "runtime/core/numbertext.h"

namespace {

// Dereferences the parse result unchecked, so a literal that parse refuses with these limits would
// be undefined behaviour and not a clean test failure.
rt::Decimal money(const char* text) { return *rt::Decimal::parse(text, 15, 2); }

TEST(NumberText, AmountsCountsAndCodesWidenRatherThanCut) {
    const struct {
        const char* value;
        std::size_t width;
        const char* text;
    } amounts[] = {
        {"1500.00", 12, "    1.500,00"}, {"0", 13, "         0,00"},  {"-40.5", 12, "      -40,50"},
        {"99999999999.99", 12, "99.999.999.999,99"},                 {"15.00", 6, " 15,00"},
        {"1000.00", 6, "1.000,00"},      {"0.05", 12, "        0,05"}, {"-1234567.89", 12, "-1.234.567,89"},
    };
    // The width is a minimum that counts points, comma and sign. 1500.00 takes 8 characters and
    // gets 4 blanks to reach 12, while 99999999999.99 takes 17 and is returned whole.
    for (auto& c : amounts) EXPECT_EQ(rt::amountText(money(c.value), c.width), c.text) << c.value;
    EXPECT_EQ(rt::amountText(*rt::Decimal::parse("123456789012.34", 31, 2), 12), "123.456.789.012,34");
    EXPECT_EQ(rt::countText(2, 6), "     2");
    // Grouped, the count takes 9 characters against a width of 6, and it keeps its points.
    EXPECT_EQ(rt::countText(1234567, 6), "1.234.567");
    // Files and layouts that give only the decimal comma: no thousands points.
    EXPECT_EQ(rt::plainAmountText(money("1500.00"), 12), "     1500,00");
    EXPECT_EQ(rt::plainAmountText(money("-40.5"), 12), "      -40,50");
    EXPECT_EQ(rt::plainAmountText(money("99999999999.99"), 12), "99999999999,99");
    EXPECT_EQ(rt::plainCountText(1234567, 6), "1234567");
    // With no width given, zeros fill up to six digits; longer numbers pass through unchanged.
    EXPECT_EQ(rt::zeroPadded(12), "000012");
    EXPECT_EQ(rt::zeroPadded(1234567), "1234567");
    EXPECT_EQ(rt::zeroPadded(7, 4), "0007");
    EXPECT_EQ(rt::zeroPadded(0), "000000");
}

}  // namespace
