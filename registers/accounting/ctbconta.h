#pragma once
// The chart of accounts of the accounting company: the account form with its
// links to the official referential chart.
#include "runtime/core/numbers.h"

// Called by the chart's list with the request protocol; the account is in
// the ctbconta buffer.
void UpdateCtbConta();

namespace accounting {

// Reads the account `code` of the accounting company's chart (glo::id_empctb)
// into the ctbconta buffer; false, the buffer cleared, when there is none.
bool readAccount(rt::Long code);

}  // namespace accounting
