#pragma once
// Subscriber import: the window and its three sources. Each source function
// runs on the calling thread (the window starts it on a thread of its own),
// shows its own messages and calls `progress` with the number of lines or
// rows read so far; a progress call answering false stops the run as a
// failure (the program is ending).
#include <functional>
#include <string>

#include "runtime/core/numbers.h"

// The window "Importar Assinantes".
void IMPORTAASSINANTES();

namespace lumo3 {

using ImportProgress = std::function<bool(rt::Long lines)>;

// Source 1: the fixed-width file of one municipality, in one transaction.
// True when the run committed.
bool importFixedWidth(const std::string& file, rt::Long municipality, const ImportProgress& progress = {});
// Source 3: the rows of table lumoimp, in one transaction.
bool importTable(const ImportProgress& progress = {}, const std::function<void(const std::string&)>& showName = {});
// Source 4: the pipe-separated file; every line commits by itself. True
// when every line went in.
bool importPipe(const std::string& file, rt::Long municipality, const ImportProgress& progress = {});

}  // namespace lumo3
