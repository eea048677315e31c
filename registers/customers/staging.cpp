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

bool Staging::moveTo(rt::Long id) {
    if (!ready_) return true;
    std::string select = columns_;
    std::string::size_type at = select.find(idColumn_);
    select.replace(at, idColumn_.size(), std::to_string(id));
    // Both in one round trip.
    return !QUERYSQL("INSERT INTO " + table_ + " (" + columns_ + ") SELECT " + select + " FROM " + name_ +
                     ";DELETE FROM " + name_)
                .empty();
}

}  // namespace clientes
