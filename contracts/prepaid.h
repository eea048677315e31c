#pragma once
// A contract's prepaid receivable: the one row of tov.ctr with the contract's
// id and status 2, numbered "NNNNNN/A", written when the contract is stored
// with a prepaid amount and deleted when the amount returns to zero. The
// management software books receipts on it: a row with money received is
// never deleted, and its amount never changed.
#include <optional>
#include <string>

#include "data/tables/lumo.h"
#include "runtime/core/numbers.h"

namespace lumo2 {

// A new receivable of contract `c`: its document number, issue and due
// dates, amount (also the commission base and the open balance) and status;
// the rest from the contract. `nullBank` writes the bank's number as SQL null.
struct ReceivableRow {
    std::string number;
    rt::Long issue = 0, due = 0;
    rt::Decimal value;
    rt::Byte status = 0;
    bool nullBank = false;
};
// Adds it: 0 or the error code (the database's message in fileerror()).
int addReceivable(const LumocontRecord& c, const ReceivableRow& row);

// The received amount of the contract's prepaid row; none without such a row.
std::optional<rt::Decimal> prepaidReceived(rt::Long contract);

// Writes the prepaid row after the contract `c` was stored: changed (only the
// contract's columns, the balance from the row as stored) or added while the
// prepaid amount is not zero, deleted when it is. False when money received
// on the row refuses the change or the delete: `refusal` says so and nothing
// was written. A write error is shown; inside the form's save it fails the
// save too (false, no refusal): the driver has rolled the whole save back.
bool writePrepaid(const LumocontRecord& c, std::string& refusal);

}  // namespace lumo2
