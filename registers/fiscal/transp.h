#pragma once
// Carriers: the transport companies, own vehicles and other carriers that
// fiscal documents name. The list is exported (the customer form picks a
// carrier with it in select mode); the form is the list's own.
#include <string>
#include <string_view>

void BROWSETRANSP();
void UpdateTRANSP();

namespace transp_rules {
// A CNPJ or CPF as the carrier form stores it: 14 digits or capitals laid out
// as a CNPJ, 11 digits as a CPF, any other text left as typed.
std::string documentText(std::string_view typed);
// "###.###.###-##": a carrier known by its CPF may lack a state tax number.
bool formattedCpf(std::string_view text);
}  // namespace transp_rules
