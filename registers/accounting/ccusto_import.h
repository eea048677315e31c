#pragma once
// The cost-centre list's import from a semicolon-separated file and its
// printed list.
#include <string>

namespace costcentre {
// "Importar": asks for the file and imports it.
void importCostCentres();
// The import of one file into the current company: each line a cost centre
// (mask;level;A/S;description), added at once, numbered after the company's
// highest code; a line that cannot be added stops the import there. Each
// new centre's level above is then found by its mask.
void importFile(const std::string& path);
// "&Relatorio": every cost centre of the current company in mask order, to
// "..\rel\Centro_Custo.rel" (the caller has set the printer up).
void printList();
}  // namespace costcentre
