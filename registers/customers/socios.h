#pragma once
// The partners of a company customer: the partner form, and the working
// table that holds the partners of a customer not yet saved.
#include <string>

#include "runtime/core/numbers.h"

// The partner form (called from the customer form's partners list).
void UpdSOCIOS();

namespace clientes {

// The partners typed for a new customer live in a temporary table of this
// connection, shaped like dulvan.socios and numbered by its sequence; the
// customer's save moves them over in its own transaction.
class NewPartners {
public:
    NewPartners();
    ~NewPartners();   // drops the table
    NewPartners(const NewPartners&) = delete;
    NewPartners& operator=(const NewPartners&) = delete;

    // Creates the table; false (the reason shown) when it could not.
    bool create();
    bool ready() const { return ready_; }
    const std::string& name() const { return name_; }
    // Inside the customer's save: the rows go to the customer `id` in
    // dulvan.socios and leave the table. False when a statement failed.
    bool moveTo(rt::Long id);

private:
    std::string name_;
    bool ready_ = false;
};

}  // namespace clientes
