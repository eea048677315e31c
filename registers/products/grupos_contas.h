#pragma once
// A sub-group's accounting links (chart-of-accounts accounts, cost centre,
// nature), their checks, and the two pushes of them down to its products.
#include <array>
#include <string>
#include <vector>

#include "registers/common/frame.h"
#include "runtime/core/numbers.h"

namespace grupos {

// The four accounts in the order the form and the pushes take them: stock,
// expense, own stock held by third parties, third parties' stock held here.
inline constexpr int Accounts = 4;

// The form's account codes (the links hold ids) and their entries.
struct AccountCodes {
    std::array<rt::Long, Accounts> code{};
    std::array<registers::Field, Accounts> field;
};

// The codes of the row's four links (0 where a link has no account).
void readCodes(AccountCodes& a);

// A code typed into a field: found in its register, or chosen from its list
// (false when cancelled). Zero means none and is accepted.
bool accountTyped(registers::Form& form, rt::Long& code);
bool costCentreTyped(registers::Form& form);
bool natureTyped(registers::Form& form, rt::Long& id);

// Before a write: a sub-group's links take the ids of analytic accounts of
// the codes (a group's are NULL), and the cost centre is analytic (and, on
// insert, active). False after telling the user why.
bool linksValid(registers::Form& form, AccountCodes& a);
bool costCentreValid(registers::Form& form, registers::Field costCentre);

// "&Atualizar Código Contábil nos Produtos": the sub-group's accounts and
// cost-centre links written into its products, in one transaction.
void pushAccounts(registers::Form& form, AccountCodes& a);

// What that push writes: the sub-group's account ids (0: none) into the
// products of its code in the head office, and the cost-centre links of the
// sub-group (origin "subgr#" + id, in `company`) copied to each of them.
struct Push {
    std::array<rt::Long, Accounts> ids{};
    rt::Long subgroupId = 0, subgroupCode = 0, headOffice = 0, company = 0;
};
// One UPDATE of the products per account set, in the accounts' order.
std::vector<std::string> accountUpdates(const Push& p);
// The count of the sub-group's cost-centre links; when above 0 the
// products' links are rebuilt by the two statements of linkRebuild.
std::string linkCount(const Push& p);
std::vector<std::string> linkRebuild(const Push& p);
// Sends them all in one transaction: "" done, else why not (nothing
// changed then: the first failure ends it).
std::string pushToProducts(const Push& p);
// "&Atualizar C. Custo e Natureza nos Produtos": cost centre and nature into
// the sub-group's records of the local product file.
void pushCostCentre(registers::Form& form);

}  // namespace grupos
