#pragma once
// The code a new row of a register proposes: the highest code of its scope
// plus one.
#include <string>
#include <string_view>

#include "runtime/core/numbers.h"
#include "runtime/db/table.h"

namespace products {

// The highest `field` in `key` order among the rows of `scope` (an SQL
// condition) plus one, 1 for none. 0 when the read failed: the database's
// words have been shown, and the code is not taken as free.
rt::Long proposedCode(rt::db::Table& t, std::string_view key, int field, const std::string& scope);

// A form's check before saving a code: 0 (no proposal, nothing typed) is
// refused with a message.
bool codeGiven(rt::Long code);

}  // namespace products
