// The ageing rules and the report columns, without a database.
#include <gtest/gtest.h>

#include "contracts/ageing.h"
#include "contracts/reportcolumns.h"
#include "runtime/core/datetime.h"

namespace ag = lumo2::ageing;

namespace {

// The parse result is dereferenced unchecked, so callers must pass text that is a valid amount.
rt::Decimal money(const char* text) { return *rt::Decimal::parse(text, 15, 2); }

TEST(Ageing, DayRanges) {
    // Arguments run month, day, year; the result counts days, so adding an offset below moves the
    // due date by that many days.
    const rt::Long d = rt::date(6, 30, 2024);
    // Offsets sit on both sides of each boundary (31/30, 1/0, -30/-31, -90/-91), so a limit
    // shifted by one day fails.
    const struct {
        int offset;   // due date - balance date
        ag::Range range;
    } cases[] = {
        {31, ag::DueAfter30},     {1000, ag::DueAfter30},     {30, ag::Due1To30},       {1, ag::Due1To30},
        {0, ag::Overdue0To30},    {-30, ag::Overdue0To30},    {-31, ag::Overdue31To90}, {-90, ag::Overdue31To90},
        {-91, ag::OverdueAfter90}, {-5000, ag::OverdueAfter90},
    };
    for (auto& c : cases) EXPECT_EQ(ag::range(d, d + c.offset), c.range) << c.offset;
    // No due date counts as the oldest debt.
    EXPECT_EQ(ag::range(d, 0), ag::OverdueAfter90);
    // The split lies between one day ahead and the balance date itself: a debt due that day is
    // already overdue.
    EXPECT_FALSE(ag::overdue(ag::Due1To30));
    EXPECT_TRUE(ag::overdue(ag::Overdue0To30));
}

// The discount counts only when it completes payment: 90 + 10 reaches 100, but 60 + 10 does not,
// leaving 100 - 60 = 40.
TEST(Ageing, OpenAmount) {
    const struct {
        const char *value, *interest, *expenses, *discount, *received, *open;
    } cases[] = {
        {"100.00", "0", "0", "0", "0", "100.00"},
        {"100.00", "0", "0", "10.00", "90.00", "0.00"},     // settled with its discount
        {"100.00", "0", "0", "10.00", "60.00", "40.00"},    // partly paid: the discount plays no part
        {"100.00", "0", "0", "0", "100.00", "0.00"},
        {"100.00", "0", "0", "0", "120.00", "0.00"},        // more than the value received
        {"100.00", "5.00", "2.00", "0", "100.00", "0.00"},  // value received, interest left: counted as settled
        {"100.00", "5.00", "2.00", "0", "99.99", "0.01"},
        {"100.00", "0", "0", "0", "-10.00", "110.00"},
        {"0", "0", "0", "0", "0", "0.00"},
    };
    // Comparing text also pins the two decimals: "0" would not match "0.00".
    for (auto& c : cases)
        EXPECT_EQ(ag::openAmount(money(c.value), money(c.interest), money(c.expenses), money(c.discount),
                                 money(c.received))
                      .str(),
                  c.open)
            << c.value << " received " << c.received << " discount " << c.discount;
}

// Halves round up: 0.01 of 200.00 is 0.005%, giving 0.01, while 200.01 falls just below and gives
// 0.00. A zero value yields 0.00 instead of a division.
TEST(Ageing, DefaultRateRoundsExactly) {
    const struct {
        const char *overdue, *value, *rate;
    } rates[] = {
        {"1500.00", "10000.00", "15.00"}, {"1.00", "3.00", "33.33"},  {"2.00", "3.00", "66.67"},
        {"0.01", "200.00", "0.01"},       {"0.01", "200.01", "0.00"}, {"100.00", "0.01", "1000000.00"},
        {"5.00", "0.00", "0.00"},         {"1.00", "-3.00", "-33.33"},
    };
    for (auto& c : rates) EXPECT_EQ(ag::defaultRate(money(c.overdue), money(c.value)).str(), c.rate) << c.overdue;
}

TEST(Ageing, ColumnsWidenRatherThanCut) {
    namespace rp = lumo2::reports;
    // Nine characters plus three blanks make 12: width counts characters, not UTF-8 bytes.
    EXPECT_EQ(rp::column("Conceição", 12), "Conceição   ");
    EXPECT_EQ(rp::column("Conceição", 5), "Conce");
    EXPECT_EQ(rp::dateText(rt::date(3, 1, 2024)), "01/03/2024");
}

}  // namespace
