#pragma once
// Bearers: the bank accounts and cash holders the financial software collects
// and posts through, with the users allowed to post and the boleto settings.

#include <cstddef>

// The list of every bearer (exported; select mode gives the row in portador).
void BROWSEPORTADOR();
// The form of one bearer (request in GlobalRequest, row in portador).
void UpdatePORTADOR();

namespace payments {
// The registry values the boleto printing of the financial software reads.
inline constexpr const char* BoletoRoot = "dulvan";
inline constexpr const char* BoletoSection = "ImpBloqGrafico";
inline constexpr std::size_t InstructionWidth = 255;
}  // namespace payments
