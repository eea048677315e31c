#pragma once
// The change description of one run of the subscriber form, held by the
// directory library once per thread (two subscriber forms on two threads keep
// their own): the form sets both when its window opens, the phone form extends
// the description and raises the flag, the contact-log form primes a new
// entry's description from it.
#include "runtime/core/numbers.h"
#include "runtime/core/text.h"

namespace glo {

// glo:alteracao: the pending change description (at most 511 characters).
extern thread_local rt::CString<512> alteracao;
// glo:alterou_telefone: 1 once a telephone was saved changed during the run.
extern thread_local rt::Byte alterou_telefone;

}  // namespace glo
