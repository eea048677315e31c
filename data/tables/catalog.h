#pragma once
// The whole dictionary, for code that walks every declaration: the
// maintenance program's upgrade of local files, checks of the schema.
#include <string_view>
#include <vector>

#include "runtime/db/decl.h"

namespace data {

// Every declaration of the data library, the pass-through table first.
const std::vector<const rt::db::TableDecl*>& allTables();
// The declaration with that label ("regiao"); nullptr when none.
const rt::db::TableDecl* findTable(std::string_view label);

}  // namespace data
