#pragma once
// The contract report: the contracts of one edition (and representative),
// as a detailed list in number order or as a summary by representative (with
// commissions), advertising kind, the customer's municipality and payment
// form. One joined query; the summary's sections are grouped in memory.
#include <string>

#include "runtime/core/numbers.h"

// The menu's Movimento > Relatórios > Contratos.
void RELCONTRATOS();

namespace lumo2 {

inline constexpr int SummaryModel = 1;
inline constexpr int DetailedModel = 2;

// The SQL of a contract's commission: value * rate / 100 rounded half away
// from zero to cents (each contract's commission is rounded before they are
// added; 1.15 at 50% gives 0.58).
std::string commissionSql(const std::string& value, const std::string& rate);

// The statement the report streams: the edition's contracts (only the
// representative's when one is given) with their customers; for the detailed
// model one row a contract in number order, for the summary one row for each
// set of contracts alike in representative, advertising kind, the customer's
// municipality and payment form, with their count and sums.
std::string contractsQuery(rt::Long edition, rt::Long representative, int model);

// Writes the report through the text-report library; the caller has chosen
// the printer. False when its file could not be made (the library told so).
bool printContracts(rt::Long edition, rt::Long representative, int model, const std::string& company);

}  // namespace lumo2
