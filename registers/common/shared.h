#pragma once
// Small shared functions of the registers.
#include <string>
#include <string_view>

#include "runtime/core/numbers.h"

// A numeric text as an SQL value: the number in canonical form ("12",
// "-3.5"), or Null when it is zero, empty or not a number.
std::string ValorOuNull(std::string_view text);

// The company whose rows of the table word (such as "cstpadrao") the current
// company uses, from the table-sharing map dulvan.tabcomp; the current
// company itself without a map row, for an empty word, or when the database
// fails (its message is shown with caption "Erro"). The last answer is kept
// for the whole program; a failed lookup is not kept.
rt::Long EmpresaTabComp(std::string_view word);

namespace registers {
// Forgets the kept answer (tests).
void clearTabCompCache();
}
