#pragma once
// A record's audit history: the viewer of dulvan.log, opened on the caller's
// thread with its three filters preset (cut to 3, 20 and 30 characters). It
// lists the 500 newest matching rows, oldest first, the newest selected.
// GlobalResponse is 2 when it closes.
#include <string_view>

void CONSULTALOG(std::string_view operacao, std::string_view tabela, std::string_view id);
