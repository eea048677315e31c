#pragma once
// Numbers as the text reports print them: amounts with the Brazilian
// separators in a column that widens rather than loses a digit, and codes
// with leading zeros.
#include <cstddef>
#include <string>

#include "runtime/core/numbers.h"

namespace rt {

// `v` with `places` decimals, "." between thousands and "," before the
// decimals ("-1.500,00"), right-aligned in `width` characters; wider when
// the value needs more.
std::string amountText(const Decimal& v, std::size_t width, int places = 2);
// A count the same way, without decimals ("1.234.567").
std::string countText(long long n, std::size_t width);
// The same two without thousands points ("-1500,00", "1234567"): the form of
// the files other programs read and of the layouts that give only the
// decimal comma.
std::string plainAmountText(const Decimal& v, std::size_t width, int places = 2);
std::string plainCountText(long long n, std::size_t width);
// `n` in at least `width` digits with leading zeros ("000012").
std::string zeroPadded(long long n, int width = 6);

}  // namespace rt
