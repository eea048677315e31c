#pragma once
// The chart of accounts of one company: searched by code, mask or name, and
// the account picker of the forms that name an accounting account.
#include <string>

#include "runtime/core/numbers.h"

// `company`: the company's id as text. In select mode the chosen account is
// left in the ctbconta buffer.
void BrowseCtbConta(std::string company);

namespace accounting {
// The name column: the name indented by the account's level, 2 blanks a
// level for a synthetic account, 3 for an analytic one, at most 60 characters.
std::string indentedName(std::string_view name, std::string_view kind, int level);
// The name tab's search: full text (words only, every one required) or a
// LIKE prefix; a text without words or an empty one lists nothing.
// `shown` gets the text as searched.
std::string nameCondition(const std::string& typed, bool fullText, int serverVersion, std::string& shown);
}  // namespace accounting
