#pragma once
// What the contract, billing and receivables reports share: their text
// columns (names cut to their width; amounts and codes are the runtime's
// numbertext.h), the company name of the page heading, and names read by id
// in a few batched queries.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/core/numbers.h"
#include "runtime/core/text.h"

namespace lumo2::reports {

// The text cut or padded to `width` characters.
std::string column(std::string_view text, int width);
// dd/mm/yyyy; blank for no date.
std::string dateText(rt::Long day);
// A result column's text as a number or as an amount (two decimals, up to
// 31 digits; blank or NULL is 0).
rt::Long longOf(const rt::Text& column);
rt::Decimal amountOf(const rt::Text& column);

// The first `count` columns (up to 4) of `select` + " = ANY(ids)", keyed by
// the column after them: for example "SELECT nome, fone, id_vendedor FROM
// dulvan.vendedor WHERE id_vendedor" with count 2. The first may be up to
// 200 characters long, the others up to 79. Ids go a few thousand a query;
// `tail` follows the condition (" GROUP BY id_lista").
using Names = std::unordered_map<rt::Long, std::vector<std::string>>;
Names namesOf(const std::string& select, int count, const std::vector<rt::Long>& ids, const std::string& tail = {});

}  // namespace lumo2::reports
