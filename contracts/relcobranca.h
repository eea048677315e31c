#pragma once
// The billing run: the contracts of one edition (optionally of one
// representative) billed on a date and printed as the collection sheet the
// representatives take to their customers.
#include <string>
#include <vector>

#include "runtime/core/numbers.h"
#include "runtime/report/report.h"

void RELCOBRANCA();

namespace lumo2 {

// Bills the unbilled contracts of `edition` (of `representative`, 0 all) on
// `date` and builds the pages of the sheet into `r`, in order of
// representative, municipality, address and name, a new page for each
// representative and municipality.
void collectionReport(rt::report::Report& r, rt::Long edition, rt::Long representative, rt::Long date);

// A contract's open receivable as the sheet lists it: the document number
// as stored (12 characters), then its due date, or " A VISTA       " when it
// is not due after its issue, and the balance.
std::string instalmentText(std::string_view number, rt::Long issue, rt::Long due, const rt::Decimal& balance);

// The "Parcelas:" text (entries joined by "  -  ") broken into lines of at
// most `width` characters between entries; an entry longer stands alone.
std::vector<std::string> wrapEntries(const std::vector<std::string>& entries, std::size_t width);

}  // namespace lumo2
