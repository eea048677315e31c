#pragma once
// How the two stores of a product meet: the local record (produto, PRO:ID)
// and its database row (dulvan.produto) of the row company, matched by
// (id_empresa, id_erp) = (row company, PRO:ID).
#include <string>

#include "runtime/core/numbers.h"

namespace products {

// The company product rows are written and read under: the current company,
// less 9000 above 9000.
rt::Long rowCompany();
// Reads the database row of product `number` in the row company into sisprod,
// watched (a later write fails with 89 when another station changed it):
// 0, 35 when there is none (sisprod then cleared, with the row company and
// the number set, ready to add, and the gênero and service code of the local
// record in produto when it is that product's), or the read's error. Opens sisprod for the
// thread when it is not open.
int readRow(rt::Long number);
// The database id (id_produto) of product `number` in `company`; 0 when none.
rt::Long databaseId(rt::Long company, rt::Long number);
// The product number (id_erp) of a database id; 0 when none.
rt::Long numberOf(rt::Long idProduto);
// Reads the local record of `number` into produto; false when none.
bool readLocal(rt::Long number);
// A product number as its default code: six digits ("000123").
std::string codeText(rt::Long number);

}  // namespace products
