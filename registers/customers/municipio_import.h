#pragma once
// Imports into the municipalities register: the IBGE list ("code|name|...")
// adds the codes the register lacks; a federal-code file (its name holds
// "DOMINIO") sets the federal code of the municipalities it names.
#include <string>

namespace registers {
class List;
}

namespace municipios {

// Lines of one import by outcome. For the federal codes `added` counts the
// municipalities updated and `existing` the codes no municipality has.
struct ImportCounts {
    int added = 0, existing = 0, malformed = 0, failed = 0;
    bool opened = false;
};

// The list's "Importar": asks for the file, checks the rights the kind of
// file needs, imports and reloads the list.
void importFile(registers::List& list);

// The imports themselves, with their messages and closing summary.
ImportCounts importIbge(const std::string& path);
ImportCounts importFederal(const std::string& path);

}  // namespace municipios
