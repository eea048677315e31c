#pragma once
// The receivables ageing report: the open receivables at a balance date by
// debtor (or by representative) and edition, in five day ranges, with each
// edition's default rate. It reads every receivable in one streamed query
// with its receipts up to the date; only the groups stay in memory.
#include <functional>
#include <string>

#include "runtime/core/numbers.h"

// The menu's Movimento > Relatórios > Contas a Receber.
void RELCONTASRECEBER();

namespace lumo2 {

struct AgeingRun {
    rt::Long date = 0;              // balance date D
    rt::Long representative = 0;    // 0: every representative
    bool byRepresentative = false;  // groups are representatives, not debtors
    std::string company;            // for the page heading
    // Told the count of rows read so far, once every row.
    std::function<void(long)> progress;
};

// The statement the report streams: per receivable left after the skips its
// debtor, representative, due date, value, discount, interest, collection
// expenses, receipts up to D and edition (NULL amounts as 0).
std::string ageingQuery(rt::Long date, rt::Long representative);

// Writes the report through the text-report library (started and ended
// here; the caller has chosen the printer). False when its file could not
// be made (the library has told so).
bool printAgeing(const AgeingRun& run);

}  // namespace lumo2
