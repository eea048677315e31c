#pragma once
// States: the "EST" rows of the local table auxiliar, kept from the main
// menu ("&Tabelas", "&Estados") on a thread of their own.
#include <string>
#include <vector>

void BRWESTADO();
void Updateestados();

// The regions already given to states, each once, in the order of their
// first appearance by code (read through a view of the file of its own).
std::vector<std::string> stateRegions();
