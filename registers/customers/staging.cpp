/*
 * Builds the SQL that parks rows in a temporary table and later moves them to their real one. A
 * table counts only once create() has succeeded: until then remember() does nothing, restore()
 * answers true and the move skips it. moveStatements() runs nothing itself; its text goes back to
 * the caller.
 */
#include "registers/customers/staging.h"

#include <atomic>

#include "data/auditlog.h"
#include "data/sql.h"

namespace clientes {

namespace {
std::atomic<int> tables{0};
}  // namespace

// Two customer forms of one connection each get their own tables.
Staging::Staging(std::string table, std::string prefix, std::string columns, std::string idColumn)
    : table_(std::move(table)), bare_(std::move(prefix) + "_" + std::to_string(++tables)), name_("pg_temp." + bare_),
      columns_(std::move(columns)), idColumn_(std::move(idColumn)), copy_(bare_, table_) {}

Staging::~Staging() {
    if (ready_) QUERYSQL("DROP TABLE IF EXISTS " + name_);
}

Staging& Staging::audited(std::string word, std::string idColumn, std::string descColumn) {
    auditWord_ = std::move(word);
    auditId_ = std::move(idColumn);
    auditDesc_ = std::move(descColumn);
    return *this;
}

bool Staging::create() {
    if (!ready_) ready_ = !QUERYSQL(copy_.createStatement()).empty();
    return ready_;
}

void Staging::remember() {
    if (ready_) copy_.remember();
}

bool Staging::restore() { return !ready_ || copy_.restore(); }

std::string Staging::moveStatements(rt::Long id, std::initializer_list<const Staging*> tables) {
    std::string statements;
    for (const Staging* t : tables) {
        if (!t->ready_) continue;
        std::string select = t->columns_;
        // The first occurrence of the id column in the list gives way to the id: "id_cli,nome"
        // with id 42 selects "42,nome". The name must be in the list, or replace() throws.
        select.replace(select.find(t->idColumn_), t->idColumn_.size(), std::to_string(id));
        statements += "INSERT INTO " + t->table_ + " (" + t->columns_ + ") SELECT " + select + " FROM " + t->name_ + ";";
        if (!t->auditWord_.empty())
            statements += auditRowsStatement("INC", t->auditWord_, t->auditId_, t->auditDesc_, t->name_);
        // Comes last, since the insert and the audit lines both read these rows.
        statements += "DELETE FROM " + t->name_ + ";";
    }
    return statements;
}

}  // namespace clientes
