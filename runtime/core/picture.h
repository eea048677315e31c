#pragma once
// Window pictures: how a value is shown and how typed input is read back.
//   s60            text of 60 characters
//   n06 n4b n10.2 n-12.2 n10.`2 n_6 n$10.2 n~R$ ~12.2   numbers in N positions:
//                  a leading 0 fills with zeros (no thousands points), _ with
//                  blanks, * with asterisks; b blanks a zero; .p or `p decimals;
//                  - or ( ) sign; Brazilian separators (1.234,56)
//   d06b d17       dates: d1..d18 (d6 dd/mm/yyyy, d5 dd/mm/yy, d14 mm/yyyy,
//                  d17 the short date of the settings, dd/mm/yyyy here); a
//                  leading 0 pads the first field; b blank when no date
//   t01b           times: t1 hh:mm, t4 hh:mm:ss ...; b blank when no time
//   p###.###.###-##p  @p<####-####p  P##-#####Pb  ####.##.##   patterns: # a
//                  digit, < a digit blank while a leading zero, anything else
//                  printed as it stands; b blank when zero
// A picture may start with @ and its letters may be in either case.
//
// Typed input is read leniently, and refused (nullopt) when it cannot be read
// without guessing:
//   numbers  "1234,5", "1.234,50", "1.5" (a lone point not followed by three
//            digits is the decimal point), "-12" or "12-" only when the picture
//            has a sign, decimals beyond the picture's only when they are zeros,
//            never more digits than the positions show
//   dates    "3/8/2017", "03-08-17", "03082017", "030817", "3/8" (this year);
//            two-digit years fall within 80 years back and 20 ahead of today;
//            an impossible date ("31/02/2020"), a zero one ("0/0/0") and a
//            sign ("-1/08/2017") are refused; empty means no date
//   times    "14:30", "1430", "14", "2:30pm", "14:30:15", "24:00" (the end of
//            the day); empty means no time
//   patterns the digits, with or without the pattern's own characters
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

class Picture {
public:
    // Throws std::invalid_argument for a picture this runtime does not know.
    explicit Picture(std::string_view spec);
    const std::string& spec() const { return spec_; }

    // Display forms. A value comes in the canonical text of its type: numbers
    // as "-123.45", dates as day numbers, times as TIME values, texts as they are.
    // Numbers are right-aligned in their positions and all '#' when they do
    // not fit; a value the picture blanks gives an empty text; texts are cut
    // or padded to their characters.
    std::string formatNumber(std::string_view canonical) const;
    std::string formatDate(std::int32_t day) const;
    std::string formatTime(std::int32_t time) const;
    std::string formatText(std::string_view text) const;
    std::string formatPattern(std::string_view value) const;
    // Picks the form above that fits the picture's family.
    std::string format(std::string_view canonical) const;

    // Typed input back to the canonical text of the value; nullopt when the
    // input does not fit the picture (never a silent wrong value). Numbers come
    // back with the picture's decimals ("1234.50"), dates as day numbers and
    // times as TIME values ("0" for empty input), patterns as their digits
    // ("" for empty input), texts without blanks beyond the picture's size.
    std::optional<std::string> parse(std::string_view typed) const;
    // The same; a refused number also says why in `why`, in the user's words
    // (too many decimals, too large, negative, not a number).
    std::optional<std::string> parse(std::string_view typed, std::string& why) const;

    enum class Family { Text, Number, Date, Time, Pattern };
    Family family() const { return family_; }
    int width() const { return width_; }     // characters of the shown value
    int places() const { return places_; }   // decimals of a number picture
    bool blankWhenZero() const { return blankZero_; }

private:
    void parseNumberSpec(std::string_view s);
    void parseDateSpec(std::string_view s);
    void parseTimeSpec(std::string_view s);
    void parsePatternSpec(std::string_view s);
    std::optional<std::string> parseNumber(std::string_view typed, std::string& why) const;
    std::optional<std::string> parseDate(std::string_view typed) const;
    std::optional<std::string> parseTime(std::string_view typed) const;
    std::optional<std::string> parsePattern(std::string_view typed) const;
    std::string numberBody(bool negative, std::string_view whole, std::string_view frac, bool group) const;

    std::string spec_;
    Family family_;
    int width_ = 0, places_ = 0;
    bool zeroFill_ = false, blankZero_ = false, negative_ = true, grouping_ = true;
    std::string pattern_;
    int dateForm_ = 6;            // also the time form for times
    // Numbers.
    enum class Sign { None, Leading, Trailing, Parens };
    Sign sign_ = Sign::None;
    char fill_ = ' ';             // ' ', '0' or '*'
    std::string group_ = ".";     // thousands separator, empty for none
    std::string point_ = ",";     // decimal separator, empty when implied
    std::string currencyBefore_, currencyAfter_;
    // Dates and times.
    bool leadingZero_ = false;
    char separator_ = '/';
};

// The runtime's FORMAT/DEFORMAT with a picture text.
std::string format(std::string_view canonical, std::string_view picture);
std::optional<std::string> deformat(std::string_view typed, std::string_view picture);

}  // namespace rt
