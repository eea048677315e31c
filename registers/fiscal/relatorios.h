#pragma once
// The printed lists of tax rules and operation types: each a small window
// (situation and kind) that prints the head office's rows grouped into
// entries and exits.
#include <functional>
#include <string>
#include <string_view>

#include "runtime/core/numbers.h"

void RELST();
void RELTES();

namespace fiscal_report {

// What the report windows ask: situation 2 all, 1 active, 0 inactive; kind
// "E", "S" or "T" for all.
struct Choice {
    rt::Byte situation = 1;
    std::string kind = "T";
};

// The rows' queries (read through the pass-through table, in this order).
std::string rulesQuery(const Choice& c);
std::string typesQuery(const Choice& c);
// The reports to their files (..\Rel\ST.Rel, ..\Rel\TES.Rel) and to the
// destination the printer set-up chose.
void printRules(const Choice& c);
void printTypes(const Choice& c);

}  // namespace fiscal_report
