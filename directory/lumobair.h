#pragma once
// Neighbourhoods and localities of the directory municipalities. The list
// shows one municipality at a time (the station's setting, "vrklumo.ini"
// section "Bairros", key "Município"), is the picker of the subscriber form
// and the reassignment window, and starts the reassignment ("&Remanejar").
#include "runtime/core/numbers.h"

void BROWSELUMOBAIR();
void UPDATELUMOBAIR();

namespace lumo3 {
// The municipality of the station's setting (0 when none).
rt::Long bairrosMunicipality();
}  // namespace lumo3
