#pragma once
// The maintenance program's conversion run: its window "Converte BD - KWTA"
// and the open with which it takes each local table.
#include <string>

#include "runtime/db/table.h"

namespace lumobd {

// How the program ends: 0 only for a normal end; the codes of --upgrade
// where they apply; 4 for a local file that could not be opened, converted
// or created.
enum Exit { Done = 0, NoConnection = 1, Settings = 2, UpgradeFailed = 3, FileStop = 4 };

// Opens a local table for the conversion run. A current file opens shared.
// A file of an older layout is converted field by field by the upgrade rules
// (taken alone meanwhile, the converted copy swapped in, the original kept as
// a backup); one whose keys alone differ, or whose key indexes are missing
// (asked first), gets its keys rebuilt. A missing file is created when
// `create` allows it. Anything it cannot repair shows the standard warning
// with the file's name and gives false, with the text the run stops with in
// `stop` ("Invalid File!", "Disk Error"...); the file is left untouched.
bool openWithUpgrade(rt::db::Table& t, bool create, std::string* stop = nullptr);

// The window: "&Converte" asks, sets up folders and database, verifies every
// local table and ends with "Fim do processamento!". Returns the exit code.
int ConverteBD();

// The program's entry: full-window dragging off while the window runs.
int IniciaManutencao();

}  // namespace lumobd
