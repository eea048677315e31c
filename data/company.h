#pragma once
// The company of this installation, as its settings file names it.
#include <string>

// The name report headings print; empty when the settings cannot be read.
std::string companyName();
