#pragma once
// Rows of a declared database table written many to a statement: the
// record's writable columns as add() writes them (blank texts as '', zero
// numbers as 0, NULL where the record's NULL flag says so, no date as NULL),
// one VALUES item per row. Texts go in through TXTSQL; numbers and dates are
// the record's own canonical values.
#include <string>
#include <vector>

#include "runtime/db/table.h"

namespace registers {

// "(col, col, ...)": the table's writable columns in declared order.
std::string insertColumns(const rt::db::Table& t);
// The record's values in that order, each as SQL text.
std::vector<std::string> insertItems(const rt::db::Table& t);
// Where a field's value stands among them; -1 when it is not written.
int insertItemOf(const rt::db::Table& t, int field);
// "(v, v, ...)".
std::string insertTuple(const std::vector<std::string>& items);

}  // namespace registers
