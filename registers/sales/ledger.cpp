/*
 * Holds the sign rule and the company numbering that the commission queries and reports share, so
 * that they agree on what a balance is.
 */
#include "registers/sales/ledger.h"

#include "data/sql.h"
#include "runtime/core/datetime.h"
#include "runtime/core/numbertext.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"

namespace sales {

rt::Long rowCompany(rt::Long company) { return company > 9000 ? company - 9000 : company; }

std::string companyChoices(rt::Long company) {
    std::string first = std::to_string(rowCompany(company));
    std::string items = first + "|#" + first;
    if (rowCompany(company) != company) items += "|" + std::to_string(company) + "|#" + std::to_string(company);
    return items;
}

std::string balanceSum(const std::string& alias) {
    std::string a = alias.empty() ? std::string() : alias + ".";
    // Whatever is not "C" is subtracted, so callers must restrict tipo to "D" and "C" themselves;
    // otherwise an "A" or "S" entry would count as a debit.
    return "SUM(CASE WHEN " + a + "tipo='C' THEN " + a + "valor ELSE -" + a + "valor END)";
}

rt::Decimal formBalance(rt::Long vendedor, rt::Long company) {
    std::string v = QUERYSQL("SELECT " + balanceSum() + " FROM dulvan.comissao   WHERE id_vendedor=" +
                             std::to_string(vendedor) + " AND id_empresa=" + std::to_string(company) +
                             " AND data<'" + LedgerEnd + "' AND tipo IN ('D','C');");
    rt::Decimal d(15, 2);
    // SUM over no entries is NULL and comes back as empty text; the balance then stays as
    // constructed.
    if (!v.empty()) d.setFromText(v);
    return d;
}

std::string reportAmount(const rt::Decimal& v) { return rt::amountText(v, 12) + (v.units() > 0 ? " C" : " D"); }

bool confirmedOn(rt::Long day) { return day > 0 && rt::year(static_cast<std::int32_t>(day)) < 2100; }

}  // namespace sales
