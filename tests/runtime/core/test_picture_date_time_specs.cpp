// Date and time pictures read the same tail after their letter: [0] form
// [separator] [b]. Times keep ':' unless a separator is given.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "runtime/core/datetime.h"
#include "runtime/core/picture.h"

using namespace rt;

TEST(PictureDateTimeSpecs, SeparatorsLeadingZeroAndBlank) {
    const std::string d = std::to_string(date(8, 3, 2017));
    // 09:05:07 is 32707 seconds, stored as 3270701; the single-digit parts make the leading zero
    // visible.
    const std::string t = std::to_string(((9 * 60 + 5) * 60 + 7) * 100 + 1);
    struct Case {
        const char* picture;
        // A reference, so the strings it is bound to must outlive the table.
        const std::string& value;
        const char* shown;
        bool blank;
    };
    // In the tail, _ stands for a blank and ` for a comma.
    const Case cases[] = {
        {"d06_", d, "03 08 2017", false},
        {"d06`", d, "03,08,2017", false},
        {"d6-B", d, "3-08-2017", true},
        {"d017.", d, "03.08.2017", false},
        {"t1", t, "9:05", false},
        {"t01_", t, "09 05", false},
        {"t04-", t, "09-05-07", false},
        {"t4`b", t, "9,05,07", true},
        {"t8.", t, "09.05.07", false},
    };
    for (const auto& c : cases) {
        // Names the picture in the failures of both checks below.
        SCOPED_TRACE(c.picture);
        Picture p(c.picture);
        EXPECT_EQ(p.format(c.value), c.shown);
        EXPECT_EQ(p.blankWhenZero(), c.blank);
    }
}

TEST(PictureDateTimeSpecs, MalformedTailsAreRefused) {
    // The order in the tail is fixed and its marks do not repeat: the separator comes before b, so
    // d06b. is refused, and so are d06bb and t01__.
    for (const char* bad : {"d0", "d", "d06b.", "d06.-", "d06bb", "d19", "d6 ", "t0", "t9", "t", "t01b.", "t1x", "t01__"})
        EXPECT_THROW(Picture{bad}, std::invalid_argument) << bad;
}
