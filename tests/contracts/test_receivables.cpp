// The contract receivables' rules, without a database.
#include <gtest/gtest.h>

#include "contracts/receivables.h"

namespace rcv = lumo2::receivables;

namespace {

// The text must be a valid number, as the parse result is dereferenced untested. With 15 digits, 2
// of them decimals, the largest amount is 9999999999999.99.
rt::Decimal money(const char* text) { return *rt::Decimal::parse(text, 15, 2); }

TEST(Receivables, DocumentNumbers) {
    // Numbers are filled with zeros to six digits, and longer ones are kept whole, as 1234567
    // shows.
    EXPECT_EQ(rcv::number(123, rcv::PrepaidLetter), "000123/A");
    EXPECT_EQ(rcv::number(1234567, 'B'), "1234567/B");
    EXPECT_EQ(rcv::number(0, 'A'), "000000/A");
    EXPECT_EQ(rcv::document(123), "000123");
    // The index counts from 0, and any prepaid amount moves the letters on by one because 'A' is
    // then taken: index 2 gives 'C', or 'D' with 0.01 prepaid. After 'Z' the character codes
    // simply go on, up to '~' (65 + 61 = 126). Beyond that the result is '\0', meaning no letter
    // is left.
    const struct {
        const char* prepaid;
        std::size_t index;
        char letter;
    } letters[] = {{"0.00", 0, 'A'}, {"0.00", 2, 'C'}, {"100.00", 0, 'B'}, {"0.01", 2, 'D'},
                   {"0.00", 25, 'Z'}, {"0.00", 26, '['}, {"100.00", 25, '['}, {"100.00", 26, '\\'},
                   {"0.00", 61, '~'}, {"0.00", 62, '\0'}, {"100.00", 60, '~'}, {"100.00", 61, '\0'},
                   {"100.00", 69, '\0'}};
    for (auto& c : letters)
        EXPECT_EQ(rcv::instalmentLetter(money(c.prepaid), c.index), c.letter) << c.prepaid << " #" << c.index;
}

TEST(Receivables, Balance) {
    EXPECT_EQ(rcv::balance(money("100.00"), money("0"), money("0"), money("0"), money("0")).str(), "100.00");
    // 150.00 - 40.00 received - 5.00 discount + 1.50 interest + 2.25 collection costs = 108.75.
    EXPECT_EQ(rcv::balance(money("150.00"), money("40.00"), money("5.00"), money("1.50"), money("2.25")).str(),
              "108.75");
    // The same formula for use in a query, so the two must change together. Here NULL columns
    // count as 0, and the brackets keep a compound value expression whole.
    EXPECT_EQ(rcv::balanceSql("150.00"),
              "(150.00)-coalesce(recbt,0)-coalesce(desco,0)+coalesce(juros,0)+coalesce(desp_cobranca,0)");
}

std::vector<int> upTo(int n) {
    std::vector<int> v;
    for (int i = 1; i <= n; ++i) v.push_back(i);
    return v;
}

TEST(Receivables, SplitsSumToTheAmountWithoutNegativeParts) {
    // Every part but the last is the equal share rounded to the step, and the last takes the rest:
    // 1000.00 / 3 at 0.05 gives 333.35 twice, then 1000.00 - 666.70 = 333.30. If the rounded parts
    // exceed the amount, the share is rounded down instead. Reaching it exactly is allowed: 2.00 /
    // 3 at 1.00 leaves 0.00 for the last.
    const struct {
        const char* amount;
        int count;
        const char* step;
        std::vector<const char*> parts;
    } cases[] = {
        {"1000.00", 3, "0.01", {"333.33", "333.33", "333.34"}},
        {"1000.00", 3, "1.00", {"333.00", "333.00", "334.00"}},
        {"1000.00", 3, "0.05", {"333.35", "333.35", "333.30"}},
        {"900.00", 3, "0.01", {"300.00", "300.00", "300.00"}},
        // Rounding up would overdraw: eleven 2.00 exceed 18.00.
        {"18.00", 12, "1.00", {"1.00", "1.00", "1.00", "1.00", "1.00", "1.00", "1.00", "1.00", "1.00", "1.00",
                               "1.00", "7.00"}},
        {"1.00", 4, "0.50", {"0.00", "0.00", "0.00", "1.00"}},
        {"2.01", 2, "0.01", {"1.01", "1.00"}},
        {"2.00", 3, "1.00", {"1.00", "1.00", "0.00"}},
        // A step of 0 or below (other software) counts as 0.01.
        {"10.00", 3, "0.00", {"3.33", "3.33", "3.34"}},
        {"10.00", 3, "-1.00", {"3.33", "3.33", "3.34"}},
        {"0.01", 1, "1.00", {"0.01"}},
        {"9999999999999.99", 2, "0.01", {"5000000000000.00", "4999999999999.99"}},
    };
    for (auto& c : cases) {
        auto s = rcv::split(money(c.amount), c.count, money(c.step), upTo(c.count));
        ASSERT_TRUE(s.ok()) << c.amount << " / " << c.count << ": " << s.refusal;
        // Has to stop the test on a mismatch, since the loop below uses one index for both lists.
        ASSERT_EQ(s.parts.size(), c.parts.size()) << c.amount;
        // Wider than the 15 digits of the amounts, so the running total has room.
        rt::Decimal sum(31, 2);
        for (std::size_t i = 0; i < s.parts.size(); ++i) {
            EXPECT_EQ(s.parts[i].str(), c.parts[i]) << c.amount << " / " << c.count << " at " << c.step << " #" << i;
            EXPECT_GE(s.parts[i], money("0")) << c.amount;
            sum = sum + s.parts[i];
        }
        EXPECT_EQ(sum, money(c.amount)) << c.amount << " / " << c.count << " at " << c.step;
    }
}

TEST(Receivables, SplitRefusesWhatWouldLoseOrMakeCents) {
    // The cases with 0 and 99 instalments have matching rows, so it is the count that is refused.
    // In the last two the single row is right and the amount is at fault: it must be above zero.
    const struct {
        const char* amount;
        int count;
        std::vector<int> rows;
    } cases[] = {
        {"100.00", 3, {1, 2}},        // a row missing
        {"100.00", 3, {1, 2, 3, 4}},  // a row too many
        {"100.00", 3, {1, 3, 2}},     // not in order
        {"100.00", 2, {1, 1}},        // a number twice
        {"100.00", 0, {}},
        {"100.00", 99, upTo(99)},
        {"0.00", 1, {1}},
        {"-5.00", 1, {1}},
    };
    for (auto& c : cases) {
        auto s = rcv::split(money(c.amount), c.count, money("0.01"), c.rows);
        EXPECT_FALSE(s.ok()) << c.amount << " / " << c.count << " in " << c.rows.size() << " rows";
        // A refusal hands back no parts, so a caller has no partial split to store.
        EXPECT_TRUE(s.parts.empty());
    }
}

}  // namespace
