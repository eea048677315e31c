#pragma once
// Where a payment form's code is in use: the documents of the management
// software of every company of a head office, orders first (by either of
// their two payment-form columns), then invoices (by their payment-condition
// column). The schema's function tov.formapag_em_uso answers it in one round
// trip, one index probe per column.
#include <string>

#include "runtime/core/numbers.h"

namespace formapag_use {

inline constexpr const char* NotUsed = "0";
inline constexpr const char* InOrders = "1";
inline constexpr const char* InInvoices = "2";

// Answers NotUsed, InOrders or InInvoices.
std::string query(rt::Long code, rt::Long headOffice);

}  // namespace formapag_use
