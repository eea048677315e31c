#pragma once
// Currencies and indices (calbet.moeind): the picker of the customer form,
// and the maintenance screen of the register with the index values and the
// rate import.
#include "runtime/core/numbers.h"

void BrowseMoeInd();
void UpdateMoeInd();

// The periodicity's name ("Diário" ... "Anual"); empty for none.
const char* periodName(rt::Byte perio);
