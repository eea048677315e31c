/*
 * Pins the exact decimal number type: reading text, rounding, arithmetic, comparison and the
 * limits of its declared size. A value is held as whole units at a fixed number of places, and
 * halves round away from zero wherever places are dropped. Text that does not fit the declared
 * digits is refused, whereas an assignment keeps the large value and leaves it to `fits()` to
 * tell. The last test compares the quicker reading of plain numbers with the full one.
 */
#include <gtest/gtest.h>

#include <limits>

#include "runtime/core/numbers.h"

using namespace rt;

namespace {
// Refused text fails the test but still yields a zero, so the calling expression can finish
// without reading an empty optional. With the default of 4 places, longer fractions are rounded
// here already, before the operation under test.
Decimal dec(const char* s, int digits = 31, int places = 4) {
    auto d = Decimal::parse(s, digits, places);
    EXPECT_TRUE(d.has_value()) << s;
    return d ? *d : Decimal(digits, places);
}
}  // namespace

// The limit on integer digits is digits minus places, 3 for (5, 2), and it is checked after
// rounding. That is why 999.994 passes as 999.99 while 999.995 does not.
TEST(Decimal, ParseAndCanonicalForm) {
    struct Case {
        const char* in;
        int digits, places;
        const char* out;   // nullptr: refused
    } cases[] = {
        {"12.5", 5, 2, "12.50"},
        {"-12.5", 5, 2, "-12.50"},
        {"0", 5, 2, "0.00"},
        {"-0.00", 5, 2, "0.00"},
        {".5", 5, 2, "0.50"},
        {"7.", 5, 2, "7.00"},
        {"+3", 5, 0, "3"},
        {" 42 ", 5, 0, "42"},
        {"000123.45", 5, 2, "123.45"},      // leading zeros are no digits
        {"999.99", 5, 2, "999.99"},
        {"1000", 5, 2, nullptr},            // four integer digits in DECIMAL(5,2)
        {"999.995", 5, 2, nullptr},         // rounds up into a fourth integer digit
        {"999.994", 5, 2, "999.99"},
        {"1.005", 5, 2, "1.01"},            // half away from zero
        {"-1.005", 5, 2, "-1.01"},
        {"1.00499999", 5, 2, "1.00"},
        {"0.125", 5, 2, "0.13"},
        {"2.5", 3, 0, "3"},
        {"-2.5", 3, 0, "-3"},
        {"1234567890123456789012345678901", 31, 0, "1234567890123456789012345678901"},
        {"", 5, 2, nullptr},
        {"-", 5, 2, nullptr},
        {".", 5, 2, nullptr},
        {"12a", 5, 2, nullptr},
        {"1,5", 5, 2, nullptr},
        {"1.2.3", 5, 2, nullptr},
        {"1e3", 5, 2, nullptr},
        {"--1", 5, 2, nullptr},
    };
    for (const auto& c : cases) {
        auto d = Decimal::parse(c.in, c.digits, c.places);
        if (!c.out) {
            EXPECT_FALSE(d.has_value()) << c.in;
            continue;
        }
        ASSERT_TRUE(d.has_value()) << c.in;
        EXPECT_EQ(d->str(), c.out) << c.in;
        // The result has the declared size, not the size of the text.
        EXPECT_EQ(d->digits(), c.digits);
        EXPECT_EQ(d->places(), c.places);
    }
}

TEST(Decimal, SetFromTextKeepsTheValueWhenRefused) {
    Dec<7, 2> d;
    EXPECT_TRUE(d.setFromText("1234.5"));
    EXPECT_EQ(d.str(), "1234.50");
    // The units are the value times 10 to the number of places: 1234.50 * 100.
    EXPECT_EQ(d.units(), 123450);
    // Dec<7, 2> leaves five integer digits and this text has six. Neither refusal touches the
    // value, as the last check shows.
    EXPECT_FALSE(d.setFromText("123456"));
    EXPECT_FALSE(d.setFromText("abc"));
    EXPECT_EQ(d.str(), "1234.50");
}

TEST(Decimal, AssignmentRoundsToTheTargetPlaces) {
    Dec<10, 2> money;
    money = dec("10.125");
    EXPECT_EQ(money.str(), "10.13");
    money = dec("-10.125");
    EXPECT_EQ(money.str(), "-10.13");
    money = dec("10.1249");
    EXPECT_EQ(money.str(), "10.12");
    money = 7;
    EXPECT_EQ(money.str(), "7.00");
    Dec<5, 0> whole;
    whole = dec("0.5");
    EXPECT_EQ(whole.str(), "1");
    whole = dec("-0.5");
    EXPECT_EQ(whole.str(), "-1");
    whole = dec("0.4999");
    EXPECT_EQ(whole.str(), "0");
    // More places than the source: exact.
    Dec<12, 6> fine;
    // The source now holds 7.00, so the extra places are filled with zeros.
    fine = money;
    EXPECT_EQ(fine.str(), "7.000000");
    // A copy keeps its declared size; an assignment keeps the target's.
    Dec<10, 2> copy = money;
    EXPECT_EQ(copy.places(), 2);
    Decimal plain(9, 3);
    // The target stays at 3 places although the source has 2.
    plain = money;
    EXPECT_EQ(plain.places(), 3);
    EXPECT_EQ(plain.str(), "7.000");
}

// A REAL is rounded from its shortest decimal writing, not from its binary value. 2.675 is stored
// slightly below that, and rounding the binary value would give 2.67 instead of 2.68.
TEST(Decimal, RealConversionRoundsAsWritten) {
    Dec<10, 2> d;
    d.setReal(1.005);   // binary 1.00499999..., but written 1.005
    EXPECT_EQ(d.str(), "1.01");
    d.setReal(-2.675);
    EXPECT_EQ(d.str(), "-2.68");
    d.setReal(0.1 + 0.2);
    EXPECT_EQ(d.str(), "0.30");
    // Too large for Dec<10, 2>, yet kept whole; `fits()` reports it.
    d.setReal(1e20);
    EXPECT_EQ(d.str(), "100000000000000000000.00");
    EXPECT_FALSE(d.fits());
    // Not-a-number becomes zero, since the type has no way to hold it.
    d.setReal(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(d.str(), "0.00");
    d = dec("1234.56");
    EXPECT_DOUBLE_EQ(d.toReal(), 1234.56);
    EXPECT_EQ(d.toLong(), 1234);
    d = dec("-1234.99");
    EXPECT_EQ(d.toLong(), -1234);   // toward zero
}

TEST(Decimal, ArithmeticIsExact) {
    // 0.1 + 0.2 is 0.3 exactly, unlike REAL.
    EXPECT_EQ((dec("0.1", 5, 1) + dec("0.2", 5, 1)).str(), "0.3");
    // Equality compares values: 0.3 at one place equals 0.30 at two.
    EXPECT_EQ((dec("0.1", 5, 1) + dec("0.2", 5, 1)), dec("0.3", 5, 2));
    // Mixed places: the larger.
    EXPECT_EQ((dec("1.5", 5, 1) + dec("0.25", 5, 2)).str(), "1.75");
    EXPECT_EQ((dec("1.5", 5, 1) - dec("2.25", 5, 2)).str(), "-0.75");
    EXPECT_EQ((-dec("1.5", 5, 1)).str(), "-1.5");
    // Products keep every decimal until assigned.
    Decimal p = dec("1.15", 5, 2) * dec("1.15", 5, 2);
    EXPECT_EQ(p.str(), "1.3225");
    Dec<10, 2> r;
    r = p;
    EXPECT_EQ(r.str(), "1.32");
    r = dec("10.00", 10, 2) * dec("0.125", 10, 3);
    EXPECT_EQ(r.str(), "1.25");
    // The product is -1.005 exactly, a true half, so it goes away from zero to -1.01. Rounding the
    // factor first would have given -1.00.
    r = dec("-10.00", 10, 2) * dec("0.1005", 10, 4);
    EXPECT_EQ(r.str(), "-1.01");
    // Large values do not wrap: 31 digits times 31 digits still is right where it fits.
    Decimal big = dec("9999999999999999999999999999999", 31, 0);
    EXPECT_EQ((big * dec("1000", 31, 0)).str(), "9999999999999999999999999999999000");
    EXPECT_EQ((big + big).str(), "19999999999999999999999999999998");
    // 51 exact digits: the farthest decimals are rounded away so that it fits.
    Decimal wide = dec("12345678901234567890.123456789", 31, 9) * dec("1234567890.1234567890123", 31, 13);
    EXPECT_EQ(wide.str(), "15241578753238836750494787625.504237184");
    // Beyond what 128 bits hold the result saturates; no declared DECIMAL holds it.
    Dec<31, 0> huge = big * big;
    EXPECT_FALSE(huge.fits());
    EXPECT_GT(huge, big);
}

// The quotient takes the places of the left operand, whatever the divisor has. The left side must
// therefore be given enough places: "1" / "0.25" has none to spare and comes out as "4".
TEST(Decimal, DivisionRoundsToTheLeftPlaces) {
    EXPECT_EQ((dec("10.00", 10, 2) / dec("3", 10, 0)).str(), "3.33");
    EXPECT_EQ((dec("20.00", 10, 2) / dec("3", 10, 0)).str(), "6.67");
    EXPECT_EQ((dec("-20.00", 10, 2) / dec("3", 10, 0)).str(), "-6.67");
    EXPECT_EQ((dec("1.00", 10, 2) / dec("8", 10, 0)).str(), "0.13");   // 0.125: half away from zero
    EXPECT_EQ((dec("-1.00", 10, 2) / dec("8", 10, 0)).str(), "-0.13");
    EXPECT_EQ((dec("1", 10, 0) / dec("0.25", 10, 2)).str(), "4");
    EXPECT_EQ((dec("1.0000", 10, 4) / dec("-0.3", 10, 1)).str(), "-3.3333");
    // Division by zero yields zero and does not fail, so a caller that must tell the two apart has
    // to test the divisor.
    EXPECT_EQ((dec("5.00", 10, 2) / dec("0", 10, 2)).str(), "0.00");   // /0 gives 0
    // Dividing by a number with 10 places moves the 20 nines up by ten digits, to 30, and the
    // intermediate value must not overflow on the way.
    EXPECT_EQ((dec("99999999999999999999", 31, 0) / dec("0.0000000001", 31, 10)).str(),
              "999999999999999999990000000000");
}

TEST(Decimal, Comparison) {
    EXPECT_EQ(dec("1.50", 5, 2), dec("1.5", 5, 1));
    EXPECT_LT(dec("0.5", 5, 2), dec("0.51", 5, 3));
    EXPECT_LT(dec("-2", 5, 0), dec("-1.99", 5, 2));
    EXPECT_GT(dec("0", 5, 0), dec("-0.01", 5, 2));
    EXPECT_NE(dec("0.001", 5, 3), dec("0", 5, 0));
    EXPECT_TRUE(dec("0.00", 5, 2).isZero());
}

TEST(Decimal, FitsItsDeclaredDigits) {
    Dec<5, 2> d;
    d = dec("999.99");
    EXPECT_TRUE(d.fits());
    // Parsing would refuse this value for (5, 2). Assignment accepts it, so code that stores the
    // result has to ask `fits()` first.
    d = dec("1000");   // kept whole, not cut to 000.00
    EXPECT_FALSE(d.fits());
    EXPECT_EQ(d.str(), "1000.00");
}

// These hold at compile time, so a platform with other sizes fails to build instead of failing at
// run time.
TEST(Numbers, IntegerTypes) {
    static_assert(sizeof(Byte) == 1 && std::is_unsigned_v<Byte>);
    static_assert(sizeof(Short) == 2 && std::is_signed_v<Short>);
    static_assert(sizeof(Long) == 4 && std::is_signed_v<Long>);
    static_assert(sizeof(Real) == 8);
    // A plain integer never becomes a DECIMAL by accident.
    static_assert(!std::is_convertible_v<int, Decimal>);
}

// The text read in place gives what the Decimal gives, and leaves to it
// whatever needs rounding or is not a plain number.
TEST(Decimal, PlainNumbersReadInPlaceAsTheDecimalReadsThem) {
    // The two longest texts have 38 and 39 digits and stand on either side of the digit limit.
    // With 2 or 4 places even the first no longer fits and has to be left alone.
    const char* texts[] = {"0", "-0", "-0.00", "007", "12.5", "-12.50", "0012.5", "1.005", "999.99", "12.",
                           ".5", "+3", "1e3", "", "-", "1.2.3", "12a", "-000", "0.10", "1.0000", "-0.0000", "2.5000", "2.5001",
                           "12345678901234567890123456789012345678", "123456789012345678901234567890123456789"};
    for (const char* t : texts) {
        for (int places : {0, 2, 4}) {
            SCOPED_TRACE(std::string(t) + " with " + std::to_string(places) + " places");
            auto n = plainNumber(t, places);
            auto d = Decimal::parse(t, 38, places);
            // No result is allowed for any text here, since it just hands the text over to the
            // Decimal. What must be accepted or handed over is checked after the loop.
            if (!n) continue;
            // A text that was read in place must be one the Decimal accepts too, with the same
            // written form, down to "-0.00" giving "0.00".
            ASSERT_TRUE(d.has_value());
            EXPECT_EQ(n->str(places), d->str());
        }
    }
    EXPECT_TRUE(plainNumber("-0012.5", 2).has_value());
    EXPECT_TRUE(plainNumber("12.5000", 2).has_value());   // zeros past the places need no rounding
    for (const char* needsDecimal : {"1.005", "12.5001", "12.", ".5", "+3", "1e3", ""})
        EXPECT_FALSE(plainNumber(needsDecimal, 2)) << needsDecimal;
}
