#pragma once
// The chart of accounts imported from another accounting package's text file
// into the accounting company (glo::id_empctb): the whole file or nothing.
#include <string>

#include "runtime/ui/window.h"

namespace accounting {

enum class ChartLayout { Projedata = 1, Dominio = 2, DominioCsv = 3 };

// "Importar &TXT": asks the layout, the file and a confirmation, then imports.
// True when accounts were imported.
bool importChart(rt::ui::Window& w);
// The import of one file in one transaction; true once committed. Each
// failure is shown and leaves nothing of the file.
bool importChartFile(ChartLayout layout, const std::string& path);

}  // namespace accounting
