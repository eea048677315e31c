#pragma once
// Window pictures: how a value is shown and how typed input is read back.
//   s60            text of 60 characters
//   n06 n4b n10.2 n-12.2 n12`2   numbers: leading zero fills with zeros, b blanks a
//                  zero, .p decimals, Brazilian separators (1.234,56)
//   d06b d17       dates dd/mm/yyyy (d17: the short date of the settings, dd/mm/yyyy here)
//   t01b           hh:mm
//   p###.###.###-##p  @p<####-####p   patterns: # digit, < digit blank while a
//                  leading zero, anything else printed as it stands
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
    std::string formatNumber(std::string_view canonical) const;
    std::string formatDate(std::int32_t day) const;
    std::string formatTime(std::int32_t time) const;
    std::string formatText(std::string_view text) const;
    // Picks the form above that fits the picture's family.
    std::string format(std::string_view canonical) const;

    // Typed input back to the canonical text of the value; nullopt when the
    // input does not fit the picture (never a silent wrong value).
    std::optional<std::string> parse(std::string_view typed) const;

    enum class Family { Text, Number, Date, Time, Pattern };
    Family family() const { return family_; }

private:
    std::string spec_;
    Family family_;
    // Parsed details; the implementation fills what its family needs.
    int width_ = 0, places_ = 0;
    bool zeroFill_ = false, blankZero_ = false, negative_ = true, grouping_ = true;
    std::string pattern_;
    int dateForm_ = 6;
};

// The runtime's FORMAT/DEFORMAT with a picture text.
std::string format(std::string_view canonical, std::string_view picture);
std::optional<std::string> deformat(std::string_view typed, std::string_view picture);

}  // namespace rt
