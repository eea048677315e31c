/*
 * Storage behind the header's declarations; each thread's flag starts at 0.
 */
#include "directory/globals.h"

namespace glo {

thread_local rt::CString<512> alteracao;
thread_local rt::Byte alterou_telefone = 0;

}  // namespace glo
