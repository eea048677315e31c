#pragma once
// Billing a contract: its amount left after the prepaid part cut into the
// payment form's instalments (the receivables module's split), written as
// receivables together with the contract's billing date in one transaction;
// and the cancellation that undoes it while nothing has been received.
#include <map>
#include <string>
#include <vector>

#include "data/tables/lumo.h"
#include "runtime/core/numbers.h"

namespace lumo2::billing {

// A payment form as billing uses it, read once per run.
struct PaymentForm {
    int error = 0;                 // the read's error (35: no such form)
    std::string description;
    int count = 0;                 // NUMPARC
    rt::Decimal step{5, 2};        // ARRED
    std::vector<int> rows;         // the instalment rows' numbers, in number order
    std::vector<rt::Long> days;    // and their days
};

class PaymentForms {
public:
    const PaymentForm& get(rt::Long id);

private:
    std::map<rt::Long, PaymentForm> forms_;
};

// One instalment, before it is written.
struct Instalment {
    rt::Long due = 0;
    rt::Decimal value{15, 2};
};

// The instalments of `c` billed on `date`, in due-date order (stable), or
// the refusal shown for the contract (its text without the "|Contrato: "
// part). No instalment when the prepaid amount covers the contract.
struct Plan {
    std::vector<Instalment> instalments;
    std::string refusal;
};
Plan plan(const LumocontRecord& c, rt::Long date, PaymentForms& forms);

// Bills contract `id` on `date` unless it has a billing date: under the
// contract's lock (waiting one second at most), from its values as stored
// then. Refusals and errors are shown and leave it unbilled. The billing
// date the contract has afterwards (0: unbilled). `listedNumber` names the
// contract in a message given before it could be read. With `lost`, a
// failure because the link to the server is gone is not shown but set there
// (the caller stops its run and says so once).
rt::Long bill(rt::Long id, rt::Long date, PaymentForms& forms, rt::Long listedNumber, bool* lost = nullptr);

// A contract as a run lists it: its id and its number for messages.
struct Listed {
    rt::Long id = 0, number = 0;
};
// What billing a run's contracts did: each one's billing date afterwards
// (0: unbilled), in order, and where the link to the server was lost (the
// count when it was not): that contract and the following were not billed.
struct Billed {
    std::vector<rt::Long> dates;
    std::size_t lost = 0;
};
// Bills `contracts` on `date` as bill() bills each, with the same rows and
// messages in the same order, but in one transaction: one statement writes
// all their receivables and one their billing dates. When anything in it
// fails, it is undone and each contract billed on its own, so a failure
// still leaves only its contract unbilled. Contracts another station holds
// are billed on their own, after it.
Billed bill(const std::vector<Listed>& contracts, rt::Long date, PaymentForms& forms);

// The list's "&Cancelar" on contract `id`: asks, then deletes every
// receivable of the contract and clears its billing date in one transaction,
// refused while anything has been received. Messages are shown; true when
// the billing was cancelled.
bool cancel(rt::Long id);

}  // namespace lumo2::billing
