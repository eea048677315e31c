#pragma once
// The subscribers' numbers of one directory municipality, or one of its
// neighbourhoods, in walking order with an empty "Data Entrega" column:
// what the delivery staff carry.
#include "runtime/core/numbers.h"
#include "runtime/report/report.h"

void RELASSINANTES();
// The change log of the subscriber import for a municipality and period.
void RELLOG();

namespace lumo3 {

// The entry "Todos" of the neighbourhood list; it and 0 mean every neighbourhood.
inline constexpr rt::Long AllNeighbourhoods = 999999;

// The one statement of each report (its rows in print order).
std::string subscriberReportQuery(rt::Long municipio, rt::Long bairro);
std::string changeLogQuery(rt::Long municipio, int kind, rt::Long from, rt::Long to);

// The pages of the subscriber report, built into `r` from one statement.
void subscriberReport(rt::report::Report& r, rt::Long municipio, rt::Long bairro);

// The pages of the change-log report: `kind` 1 to 4 (new subscribers and
// numbers, changed names, numbers no longer listed, changed addresses) over
// the whole days from `from` to `to`.
void changeLogReport(rt::report::Report& r, rt::Long municipio, int kind, rt::Long from, rt::Long to);

}  // namespace lumo3
