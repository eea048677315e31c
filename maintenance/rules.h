#pragma once
// The rules by which each local file of an installation is brought from an
// older layout to the current one: per table its label, prefix and layout
// version, the former labels of fields whose labels changed and the values
// of fields new to a file. Labels are written with their prefix and the case
// they were given; they are matched without regard to case and the prefix
// is no part of a file's layout, so `produto` and `varprod` (one file under
// two prefixes) convert alike.
#include <string>
#include <string_view>
#include <vector>

#include "runtime/db/table.h"

namespace lumobd {

struct UpgradeRule {
    std::string current;  // "pro:codigo"
    std::string former;   // "pro:id"; empty for a new-field rule
    std::string value;    // a new field's value ("1"); empty for a field-name rule
    bool renames() const { return !former.empty(); }
};

struct UpgradeEntry {
    std::string label, prefix;  // as given: "produto", "pro"
    int version = 0;
    std::vector<UpgradeRule> before;  // handed before the entry (varprod's view of the product fields)
    std::vector<UpgradeRule> rules;   // handed right after it
};

// The 13 entries, in the order they are given, each with its rules in order.
const std::vector<UpgradeEntry>& upgradeEntries();

// The rules of the table labelled `label` for the file conversion, field
// names without prefix.
std::vector<rt::db::ConvertRule> convertRules(std::string_view label);

}  // namespace lumobd
