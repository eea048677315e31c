#pragma once
// The stock of one product per company and stock location, with a total row.
#include <string>

#include "runtime/core/numbers.h"

// The window "Consulta Estoque Produto" for product `id` (its PRO:ID, the
// row's id_erp): the current company, or every company of its group (the
// same CNPJ root on the same side of company 9000).
void ConsEstoqueProduto(rt::Long id);

namespace products {
// The SQL list of the companies whose stock is shown: the current one alone,
// or its group ("SELECT id_empresa ...").
std::string stockCompanies(bool allCompanies);
}  // namespace products
