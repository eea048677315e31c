#pragma once
// A product's save after its local record was written: the audit row, the
// family's variations in the local file, and the database part (unit, code
// change, the row, the family's rows) in one database transaction. The local
// record is the source; the database row follows it.
#include <string>
#include <string_view>

#include "runtime/core/numbers.h"

namespace products {

// The accounting account codes the form shows (codes of glo:id_empctb's chart).
struct AccountCodes {
    rt::Long own = 0;            // "Em seu poder:"
    rt::Long heldByOthers = 0;   // "Em poder de terceiros:"
    rt::Long othersHeld = 0;     // "De terceiros em seu poder:"
    rt::Long expense = 0;        // "Conta Contábil Despesa:"
};

enum class DatabaseOutcome {
    Written,            // the row and the family's rows follow the local record
    NotWritten,         // failed and the user gave up retrying; the next save repairs it
    ChangedElsewhere    // another station changed the row: warning 38, sisprod holds its values
};

// Everything after the local record in produto was written, for a new
// (`inserted`) or changed product. sisprod holds the row as read (watched, by
// readRow) with the form's database-only fields.
DatabaseOutcome saveProduct(bool inserted, const AccountCodes& accounts);

// The values edited in the database row that the local record mirrors
// (barcode, tax rule, quantity per volume, stock location, gênero, service
// code), copied into produto before its local write.
void mirrorToLocal();

// The family fields of the product in produto copied to its variations in the
// local file, renamed "NOME w x h". False when they could not all be written
// (said).
bool updateVariations();

// The database part alone, in one transaction: 0, or the error of the step
// that failed (everything rolled back; `failure` says what). 89: another
// station changed the row.
int writeDatabase(const AccountCodes& accounts, std::string& failure);

// Carries a product code over to the fiscal tables of `company`, inside the
// caller's open transaction. Statements in order; the first that fails ends
// it (nothing after it is sent): 0 or its error.
int TrocaCodigoProduto(rt::Long company, std::string_view oldCode, std::string_view newCode);

// The fiscal columns of the row in sisprod copied to every row of `company`
// whose model is the product in produto, inside the caller's transaction:
// 0 or the error.
int copyToFamily(rt::Long company);

// A product's name with a variation's dimensions: "PORTA 120.5 x 200", cut to
// `width` characters.
std::string variationName(std::string_view name, std::string_view width, std::string_view height, std::size_t size);

}  // namespace products
