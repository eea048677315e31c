#pragma once
// The directory's own municipalities (separate from the shared register),
// with the subscriber statistics of each. The list is also the picker of the
// subscriber, neighbourhood and highlight forms, the import and the
// change-log report (select mode).
#include <string>
#include <string_view>

void BROWSELUMOMUN();
void UPDATELUMOMUN();

namespace lumo3 {
// A count as the statistics show it ("1.234"); a rate with two decimals and
// "%" ("12,50%"). Rounded to what is shown; "" for an empty value.
std::string countText(std::string_view value);
std::string rateText(std::string_view value);
}  // namespace lumo3
