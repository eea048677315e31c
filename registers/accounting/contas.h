#pragma once
// The financial chart of accounts: one account's form.
#include <string>
#include <string_view>

#include "runtime/core/numbers.h"

void UpdateCONTAS();

namespace chart {
// The company's mask of account numbers (GER:MASC_CONTA of the settings
// record), without trailing blanks.
std::string accountMask();
// A typed number laid out by the mask: "#" takes the next digit typed (other
// typed characters are skipped; "0" once they run out), any other mask
// character is copied, and a "." once the typed characters are used up ends
// it. An empty mask keeps the number as typed. At most 15 characters.
std::string layoutNumber(std::string_view typed, std::string_view mask);
// The level of a number: 1 plus its points.
rt::Byte levelOf(std::string_view number);
// The sum of the apportionment rates of the reduced code.
rt::Decimal rateTotal(rt::Long id);
}  // namespace chart
