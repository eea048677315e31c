#pragma once
// Columns as the text reports print them: amounts with the Brazilian
// separators in a column that widens rather than loses a digit, codes with
// leading zeros, and texts cut or padded to their width.
#include <cstddef>
#include <string>
#include <string_view>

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
// `text` cut or padded with blanks to `width` characters (not bytes).
std::string padded(std::string_view text, std::size_t width);

}  // namespace rt
