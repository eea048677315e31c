#pragma once
// The typesetting file of one municipality's listing: tagged text that the
// page-layout program imports unchanged (one paragraph style, the name in
// bold, the address with the first number, one line per further number, the
// numbers against a dotted tab). One wrong byte is a misprinted page, so the
// file is written whole to a temporary file and only then put in place of
// the previous one.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/numbers.h"

void EXPARQTXT();

namespace lumo3 {

struct TypesettingChoice {
    rt::Long lista = 0;       // the edition the listing is printed for
    rt::Long municipio = 0;   // the municipality whose directory it is
    std::string first = " ", last = "Z";   // range of initial letters
    std::string path;         // Windows-style path of the file
};

struct TypesettingRun {
    bool written = false;     // the file is in place (false: nothing changed)
    long exported = 0;        // listings counted
    long readErrors = 0;      // statements refused or readings cut short
};

// The seven lines that open every file.
const std::vector<std::string>& typesettingHeader();

// A number as the file prints it, and the tab tag its address line takes:
// 0800 numbers "0800-123-4567", eight or nine digits "<<###-####", seven
// digits "###-####" (the only ones set at the wider tab).
std::string typesetNumber(std::string_view telefone);
std::string_view firstNumberTab(std::string_view telefone);

// The one ordered statement that gives the listings of the choice with
// their numbers, one row per number (a listing without numbers: one row
// whose number columns are NULL), in the order the file prints them.
std::string typesettingQuery(const TypesettingChoice& c);

// Writes the file; messages as the user sees them. `progress` (may be empty)
// is told the count after every listing.
TypesettingRun exportTypesetting(const TypesettingChoice& c, const std::function<void(long)>& progress = {});

}  // namespace lumo3
