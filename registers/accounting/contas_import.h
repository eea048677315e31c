#pragma once
// The financial chart's import from a semicolon-separated text file and its
// printed list, both started from the chart's list.
#include <string>
#include <string_view>
#include <vector>

namespace chart {
// A line's fields: split at ";" into at most `maxFields` fields of at most
// `maxChars` characters; the last runs to the end of the line without its
// trailing blanks, and a line ending in ";" has no empty last field. `more`
// tells whether the line held further fields (left out).
std::vector<std::string> splitFields(std::string_view line, bool* more = nullptr, std::size_t maxFields = 20,
                                     std::size_t maxChars = 200);
// "Importar": asks for the file, adds its accounts and says how it went.
void importChart();
// The import of one file (the dialog's answer).
void importFile(const std::string& path);
// "&Relatório": the chart as the list's "Listar:" shows it (1 active, 2
// inactive, 3 all), with each analytic account's apportionment to sectors.
void printChart(int which);
}  // namespace chart
