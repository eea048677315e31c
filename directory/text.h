#pragma once
// Text functions of the directory library used by the subscriber import:
// proper case for names written in capitals and the library's own SQL
// literal. Both keep no state and may be called from any thread.
#include <string>
#include <string_view>

// The text in Portuguese proper case: every character lowered except the
// first of the text and the first of every later word that is not a particle
// written in capitals (E, DA, A, DE, DO, O, DAS, AS, S, DOS, OS, ME). Nothing is
// ever raised to a capital. Runs of blanks stay, trailing blanks go; at most
// 199 characters.
std::string JLOWER(std::string_view text);

namespace lumo3 {

// The text as an SQL string literal: "Null" for a blank text, otherwise the
// text without trailing blanks between single quotes, quotes doubled,
// carriage returns kept, at most 9,999 characters inside the quotes (a doubled
// quote is never split). Backslashes are doubled only where the connection
// reads them as escapes (standard_conforming_strings off, or a server before
// version 9). The data library's TXTSQL(text, flag) is a different function.
std::string TXTSQL(std::string_view text);

}  // namespace lumo3
