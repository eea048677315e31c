#pragma once
// Numbered system options of the installation (..\dados\cfgsis.tps).
#include "runtime/core/numbers.h"

// The value of option `codigo`; 0 when the table has no such option.
rt::Byte CFGSISTEMA(rt::Long codigo);
