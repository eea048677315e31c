#pragma once
// Rows that hang on a customer not yet saved (partners, persons authorised to
// fetch invoice files) wait in a temporary table of this connection shaped
// like the real one; the customer's save moves them over, under its final
// id, in its own transaction. A cancelled insert leaves nothing behind.
#include <initializer_list>
#include <string>

#include "registers/common/workingcopy.h"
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

    // The rows moved get audit lines ("INC" `word`, id and description from
    // those columns), written by the move: none for rows never stored.
    Staging& audited(std::string word, std::string idColumn, std::string descColumn);
    // Creates the table; false (the database's words shown) when it could not.
    bool create();
    bool ready() const { return ready_; }
    // The rows typed outlive a lost connection: remember() after each change
    // of them, restore() before the save (see registers::WorkingCopy).
    void remember();
    bool restore();
    const std::string& name() const { return name_; }
    // The statements that, inside the customer's save, move the rows of each
    // working table to customer `id` in its real table ("" for none).
    static std::string moveStatements(rt::Long id, std::initializer_list<const Staging*> tables);

private:
    std::string table_, bare_, name_, columns_, idColumn_;
    registers::WorkingCopy copy_;
    std::string auditWord_, auditId_, auditDesc_;
    bool ready_ = false;
};

}  // namespace clientes
