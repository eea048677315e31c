#pragma once
// The instalments of the payment form being edited. While the form is open
// they live in a copy private to the thread's connection (a temporary table
// the instalment list and UpdatePRAZOPAG work on); Ok writes them with the
// form row in the form's save transaction, Cancel just drops the copy.
#include <string>

#include "runtime/core/numbers.h"

namespace instalments {

// The copy's name, for the instalment list's table.
std::string workingName();
// Makes the copy empty, then copies the stored rows of form `formId` into it
// (none for 0, a form not saved yet). False when it could not be made.
bool load(rt::Long formId);
void drop();
// The program keeps the copy's rows too: remember() after each change of
// them; restore() makes the copy again with them where a new connection
// lost it (said once); false when it could not (shown).
void remember();
bool restore();

// The stored rows of a form as one text: what the form found when it opened
// tells at Ok whether another station changed them meanwhile.
std::string storedSignature(rt::Long formId);

// The rows of a form of `count` instalments, after the count was typed:
// 1 to 98 keep the rows there are and add the missing ones (0 days, 100/count
// percent, the last the rest of 100); rows above the count go; 0 and 99 have
// no rows. The errors are shown; false when a statement failed.
bool generate(int count, rt::Long formId);

// The shares of rows 1 to `count` add up to exactly 100.00.
bool totalIsHundred(int count);
// The average term of rows 1 to `count` weighted by their shares, rounded to
// hundredths; "" when there is none (no row, or shares adding up to 0).
std::string averageTerm(int count);

// The copy's rows become the rows of the new form `formId` (the copy is then
// empty): 0, or the error code.
int writeNew(rt::Long formId);
// The stored rows of form `formId` become the copy's rows (only the
// differences are written): 0, or the error code.
int writeChanges(rt::Long formId);

}  // namespace instalments
