/*
 * Builds the call of the schema's usage function from two numeric ids.
 */
#include "registers/sales/formapag_use.h"

namespace formapag_use {

std::string query(rt::Long code, rt::Long headOffice) {
    return "SELECT tov.formapag_em_uso(" + std::to_string(code) + ", " + std::to_string(headOffice) + ")";
}

}  // namespace formapag_use
