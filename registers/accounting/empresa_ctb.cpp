/*
 * Turns the company id that callers pass as text into a number and reads that company's name from
 * the database.
 */
#include "registers/accounting/empresa_ctb.h"

#include "data/sql.h"
#include "runtime/core/text.h"

namespace accounting {

rt::Long companyArgument(std::string_view text) {
    std::string_view t = rt::clip(text);
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    // At most nine digits, so 999999999 is the largest id and stol can't overflow.
    if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string_view::npos) return 0;
    return static_cast<rt::Long>(std::stol(std::string(t)));
}

std::string companyName(rt::Long company) {
    return std::string(rt::clip(QUERYSQL("SELECT nome FROM calbet.empresa WHERE id_empresa=" + std::to_string(company))));
}

}  // namespace accounting
