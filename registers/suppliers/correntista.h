#pragma once
// A supplier's account holder in the management software (dulvan.correntista):
// the holder whose shown code, COALESCE(cod_erp_cli, codigo), the user types,
// among the holders of the current company number. The link is the holder's
// cod_erp_for, set to the supplier's id; it is never removed.
#include <string>

#include "runtime/core/numbers.h"

namespace suppliers {

// The company number of the holders: glo:id_empresa, less 9000 above 9000.
rt::Long holderCompany();

// The code of the holder linked to the supplier (0: none, or a supplier not
// yet stored).
rt::Long linkedCode(rt::Long supplier);

struct Holder {
    int count = 0;              // holders showing the code: 0, 1, or 2 for "more than one"
    rt::Long id = 0;            // id_correntista of the only one
    std::string document;       // its cnpj_cpf, without trailing blanks
};
Holder holderShowing(rt::Long code);

// The check of a typed code against the supplier's CNPJ/CPF: true for no code,
// an unknown code, or the only holder with the same (or no) document; otherwise
// the user is told why and the answer is false.
bool codeAgrees(rt::Long code, std::string_view document);

// Links the only holder showing the code to the supplier (errors are shown
// by QUERYSQL); nothing for code 0, no holder, or more than one.
void link(rt::Long code, rt::Long supplier);

}  // namespace suppliers
