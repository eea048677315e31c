#include "registers/customers/staging.h"

#include <atomic>

#include "data/sql.h"

namespace clientes {

namespace {
std::atomic<int> tables{0};
}  // namespace

// Two customer forms of one connection each get their own tables.
Staging::Staging(std::string table, std::string prefix, std::string columns, std::string idColumn)
    : table_(std::move(table)), bare_(std::move(prefix) + "_" + std::to_string(++tables)), name_("pg_temp." + bare_),
      columns_(std::move(columns)), idColumn_(std::move(idColumn)) {}

Staging::~Staging() {
    if (ready_) QUERYSQL("DROP TABLE IF EXISTS " + name_);
}

bool Staging::create() {
    if (!ready_)
        ready_ = !QUERYSQL("CREATE TEMP TABLE " + bare_ + " (LIKE " + table_ + " INCLUDING DEFAULTS INCLUDING INDEXES)")
                      .empty();
    return ready_;
}

std::string Staging::moveStatements(rt::Long id, std::initializer_list<const Staging*> tables) {
    std::string statements;
    for (const Staging* t : tables) {
        if (!t->ready_) continue;
        std::string select = t->columns_;
        select.replace(select.find(t->idColumn_), t->idColumn_.size(), std::to_string(id));
        statements += "INSERT INTO " + t->table_ + " (" + t->columns_ + ") SELECT " + select + " FROM " + t->name_ +
                      ";DELETE FROM " + t->name_ + ";";
    }
    return statements;
}

}  // namespace clientes
