#pragma once
// The utility library: Brazilian document-number checks, a text filter, the
// per-installation settings ("registry"), folder creation and the user name.
// Results that the callers read as true/false are BYTEs: 1 true, 0 false.
//
// The registry has no place on this system: its values live in the INI file
// "registro.ini" of the user's folder (rt::ini::userFile), one section per
// application and key ("dulvan\Configuração"), one entry per name.
//
// The backup copy (COPIADESEGURANCA) is built apart, with the backup.
#include <cstdint>
#include <string>
#include <string_view>

namespace utils {

// CNPJ check digits. Punctuation (". / -" and blanks) does not count; the
// letters of the alphanumeric CNPJ are accepted in its first twelve places.
// With `flag` 1 a refused number is told to the user ("CNPJ inválido!"), as
// the callers show no message of their own.
std::uint8_t CNPJ(std::string_view number, int flag = 1);

// CPF check digits; punctuation does not count. Silent: callers show their
// own message.
std::uint8_t CPF(std::string_view number);

// A CNPJ or CPF as the screens store and show it. Lower-case letters are read
// as capitals and punctuation (". / -" and blanks) is set aside; what is left
// decides: 14 characters, twelve digits or capitals and two digits (the
// numeric CNPJ and the alphanumeric one), come out as "12.ABC.345/01DE-35";
// 11 digits as "012.345.678-90". Anything else comes back trimmed, in
// capitals, as typed, for the check to refuse. Entries take these numbers
// with the text picture CnpjCpfPicture, so letters can be typed.
std::string CNPJCPF(std::string_view typed);
inline constexpr const char* CnpjCpfPicture = "@s18";

// State tax number (inscrição estadual) for the two-letter state, by that
// state's check-digit rules; "ISENTO" is valid everywhere. A refused number
// is told to the user. Screens name the two texts in different orders, so the
// state travels in a type of its own and can't be swapped with the number:
//   utils::VALIDAIE(cli.ie, utils::Uf(cli.uf))
struct Uf {
    explicit Uf(std::string_view code) : code(code) {}
    std::string_view code;
};
std::uint8_t VALIDAIE(std::string_view number, Uf uf);

// The modulo-11 check digit of the digits (weights 2 to 9 from the right,
// repeated; 11 minus the remainder, where 10 and 11 give 0).
std::uint8_t MOD11(std::string_view digits);

// The text reduced to its letters (accented ones too) and digits.
std::string SOALFANUM(std::string_view text, std::int32_t unused = 0);

// The value stored under application `root`, `section` and `name`, or `def`
// when none is.
std::string LEREGISTRO(std::string_view root, std::string_view section, std::string_view name,
                       std::string_view def);
// Stores a value for LEREGISTRO. 1 when stored; a failure is told to the user.
std::uint8_t GRAVAREGISTRO(std::string_view root, std::string_view section, std::string_view name,
                           std::string_view value);

// Makes the folder (and any missing folder above it); the path is the
// system's Windows-style one. 1 when the folder exists afterwards.
std::uint8_t CREATEDIR(std::string_view path);

// The name of the user running the program (the login name).
std::string USERNAME();

// The same checks without telling the user.
bool isValidCnpj(std::string_view number);
bool isValidCpf(std::string_view number);
bool isValidIE(std::string_view uf, std::string_view number);

}  // namespace utils
