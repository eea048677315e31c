#pragma once
// Municipalities of the management database with their official codes: the
// list (picked by customers, their addresses, representatives and
// suppliers), its form and the imports of the IBGE list and of federal codes.
#include <string>

#include "runtime/core/numbers.h"

void BROWSEMUNIC();
void UpdateMunic();

namespace municipios {
// The UF of an IBGE municipality code (its first two digits are the state's
// IBGE code); blank for a state code the IBGE table lacks.
std::string ufOfIbge(rt::Long ibge);
// A state municipality code ("Código SRF") whose last digit is the modulo-11
// check digit of the others; 0 (no code) passes.
bool stateCodeValid(rt::Long code);
}  // namespace municipios
