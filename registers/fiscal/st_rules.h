#pragma once
// The field rules of a tax rule and of its ICMS rows: which settings apply
// to the codes chosen, and the values that follow from them. Pure functions
// over the record buffers, so that the forms and the tests share them.
#include <string>
#include <string_view>

#include "data/tables/dulvan.h"

namespace st_rules {

// The IPI framing code fits the range its exemption, immunity or suspension
// code allows ("001".."099"...); any other code has no range and fits.
bool framingInRange(std::string_view cstIpi, std::string_view code);
// The message for a framing code out of its code's range ("" when it fits).
std::string framingMessage(std::string_view cstIpi, std::string_view code);

// Which fields of the rule's form are open to the user.
struct RuleFields {
    bool calcIpi = true, bookIpi = true, framingClass = true, byOperation = true, framingCode = true;
    bool discountIpiBase = true;
    bool calcPis = true, ratePis = true, ratePisSt = true;
    bool calcCofins = true, rateCofins = true, rateCofinsSt = true;
    bool issqn = true;
};
// Applies the rules to the rule (values cleared or forced as they say);
// `byOperation` is the "framing defined by the operation type" flag.
RuleFields applyRule(StRecord& r, rt::Byte& byOperation);

// Which fields of an ICMS row's form are open, and the treatment items.
struct RowFields {
    bool cst = true, csosn = false, modality = true, reduction = true;
    bool modalitySt = true, rateSt = true, reductionSt = true, mva = true, discountSt = true;
    bool treatment = true, rate = true, book = true;
    bool sharing = true;   // FCP, destination internal and interstate rates, &Replicar
    std::string treatmentItems;
};
// Applies the rules to an ICMS row of a rule of regime `regime` (1 normal,
// 2 Simples) whose issuer is in `issuerState`.
RowFields applyRow(SticmsRecord& r, rt::Byte regime, std::string_view issuerState);

// A code compared by its numeric value ("" and "NA" count as 0).
int codeValue(std::string_view code);

}  // namespace st_rules
