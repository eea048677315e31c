#pragma once
// Highlights found by their own name (a LIKE pattern, used as given) whose
// municipality or whose subscriber's municipality is `municipality`, one row
// per phone of the subscriber behind each; "&Editar" opens that subscriber.
#include <string>

#include "runtime/core/numbers.h"

void CONSULTADESTAQUES(std::string text, rt::Long municipality);
