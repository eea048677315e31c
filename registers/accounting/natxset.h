#pragma once
// The apportionment rate of a financial account to one sector, edited from
// the account form's list of rates.
#include <string>

#include "runtime/core/numbers.h"

void UpdateNatxSet();

namespace chart {
// The audit description of a rate: "Taxa:" and the rate in 12 characters,
// right-aligned, with two decimals and a comma.
std::string rateAuditText(const rt::Decimal& rate);
// The rates' file can be used: false after a message (a file of the layout
// before the rate was kept opens only once the maintenance program has
// converted it).
bool ratesUsable();
// The sector's description; blank when no sector has that number.
std::string sectorName(rt::Long id);
}  // namespace chart
