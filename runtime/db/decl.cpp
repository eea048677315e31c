/*
 * Finds a field, a key or the primary key of a declared table by a linear scan, comparing ASCII
 * letters without regard to case. Fields are returned as indexes, the form in which KeyDecl stores
 * them, while keys are returned as pointers into the table's own list and stay valid only while
 * that list is left unchanged.
 */
#include "runtime/db/decl.h"

namespace rt::db {

namespace {
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}
}  // namespace

int TableDecl::fieldIndex(std::string_view name) const {
    // "PRE:NAME" names the field with the table's prefix.
    auto colon = name.find(':');
    if (colon != std::string_view::npos) {
        // With the prefix REG, "reg:descricao" looks up DESCRICAO, while "CLI:DESCRICAO" gives -1.
        if (!sameName(name.substr(0, colon), prefix)) return -1;
        name = name.substr(colon + 1);
    }
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (sameName(fields[i].name, name)) return static_cast<int>(i);
    return -1;
}

const KeyDecl* TableDecl::key(std::string_view name) const {
    auto colon = name.find(':');
    // Whatever stands before the colon is dropped without being compared with the table's prefix.
    if (colon != std::string_view::npos) name = name.substr(colon + 1);
    for (const auto& k : keys)
        if (sameName(k.name, name)) return &k;
    return nullptr;
}

const KeyDecl* TableDecl::primaryKey() const {
    for (const auto& k : keys)
        if (k.kind == KeyKind::Primary) return &k;
    return nullptr;
}

}  // namespace rt::db
