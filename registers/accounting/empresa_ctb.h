#pragma once
// The accounting company that the lists of accounts and histories are called
// with, as text, and what they show of it.
#include <string>
#include <string_view>

#include "runtime/core/numbers.h"

namespace accounting {

// The company id the caller passed: its digits as a number (surrounding
// blanks allowed); anything else is 0, a company that has no rows.
rt::Long companyArgument(std::string_view text);
// The company's name in calbet.empresa, trailing blanks cut ("" when none).
std::string companyName(rt::Long company);

}  // namespace accounting
