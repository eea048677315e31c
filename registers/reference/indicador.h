#pragma once
// Dated values of a currency or index (calbet.indice): the list and form of
// the index in the thread's moeind buffer, and the import of rates from a
// semicolon-separated file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/numbers.h"

void BrowseIndicador();
void UpdateIndicador();
void ImpIndicador();

namespace indices {

// The date of the next value after `last` for periodicity `perio` (1 daily
// ... 6 yearly); 0 when `last` is 0 or the periodicity is none.
std::int32_t nextDate(std::int32_t last, rt::Byte perio);

// One line of a rates file: field 1 the date (ddmmyyyy, or dmmyyyy), field 6
// the value. Nothing for a line that is not one.
struct Rate {
    std::int32_t data = 0;
    std::string valor;  // canonical, six places at most
};
std::optional<Rate> parseRateLine(std::string_view line);

struct ImportCounts {
    int added = 0, replaced = 0, refused = 0, failed = 0;
    bool opened = false;
};
// Adds or replaces (only `valor`) the values of `id_moeind` from the file;
// lines that are no rate are refused and counted. Shows the open and write
// errors, not the closing message.
ImportCounts importRates(const std::string& path, rt::Long id_moeind);

}  // namespace indices
