#pragma once
// Rows that hang on a customer not yet saved (partners, persons authorised to
// fetch invoice files) wait in a temporary table of this connection shaped
// like the real one; the customer's save moves them over, under its final
// id, in its own transaction. A cancelled insert leaves nothing behind.
#include <string>

#include "runtime/core/numbers.h"

namespace clientes {

class Staging {
public:
    // `table`: the real table; `columns`: those copied, `idColumn` among
    // them taking the customer's id.
    Staging(std::string table, std::string prefix, std::string columns, std::string idColumn);
    ~Staging();   // drops the table
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;

    // Creates the table; false (the database's words shown) when it could not.
    bool create();
    bool ready() const { return ready_; }
    const std::string& name() const { return name_; }
    // Inside the customer's save: the rows go to customer `id` in the real
    // table and leave this one. False when a statement failed.
    bool moveTo(rt::Long id);

private:
    std::string table_, bare_, name_, columns_, idColumn_;
    bool ready_ = false;
};

}  // namespace clientes
