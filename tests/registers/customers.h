#pragma once
// The customer form started as its list starts it: a new customer, or the
// customer `id` read by its key; `response` gets the form's answer.
#include "data/tables/tov.h"
#include "registers/customers/clientes.h"
#include "tests/registers/support.h"

namespace regtest {

inline void startCustomerForm(rt::ui::headless::Driver& d, rt::Long& response, rt::Long request, rt::Long id = 0) {
    startWith(
        d, UpdateCLIENTES, request,
        [id] {
            corrent.open();
            corrent.clear();
            if (id) {
                corrent.rec.id = id;
                corrent.watch();   // as the list hands a row to the form
                corrent.get("KEYID");
            }
        },
        [] { corrent.close(); }, &response);
}

}  // namespace regtest
