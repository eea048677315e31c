#pragma once
// The maintenance program's conversion run: its window "Converte BD - KWTA"
// and the open with which it takes each local table.
#include "runtime/db/table.h"

namespace lumobd {

// Opens a local table for the conversion: the file alone (no other program
// reads or writes it until it is closed). A file whose stored keys differ
// from the declared ones (new key options) gets the declared keys first; a
// missing file is created when `create` allows it and the declaration does.
// Anything else, a file another station holds included, shows the standard
// warning with the runtime's message and gives false: the run stops there.
bool openWithUpgrade(rt::db::Table& t, bool create);

// The window: "&Converte" asks, sets up folders and database, verifies every
// local table and ends with "Fim do processamento!".
void ConverteBD();

}  // namespace lumobd
