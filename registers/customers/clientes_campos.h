#pragma once
// What the customer form makes of typed documents and postal codes, and the
// two queries it asks about other customers.
#include <string>
#include <string_view>

#include "runtime/core/numbers.h"

namespace clientes {

// The prompt in front of the CNPJ/CPF field for a person kind.
std::string documentPrompt(int pessoa);

// The CNPJ/CPF as stored for a person kind: a legal entity's CNPJ (digits or,
// in its first twelve places, letters) as ##.###.###/####-##, a natural
// person's CPF as ###.###.###-##; anything else as typed, in capitals.
std::string document(std::string_view typed, int pessoa);

// A postal code of eight digits as #####-###; anything else as typed.
std::string postalCode(std::string_view typed);

// Another customer with the same document (letters and digits compared, case
// ignored) and suffix, of the company when `empresa` is 1 or more, other than
// `id`: its id and name are the query's two columns.
std::string duplicateQuery(rt::Long id, rt::Long empresa, std::string_view document, std::string_view suffix);

// The economic groups customers already have, in order: one index probe a
// group, so the form opens as fast over many customers as over few.
inline constexpr const char* GroupsQuery =
    "WITH RECURSIVE g(grupo) AS (SELECT min(grupo_eco) FROM tov.corrent"
    " UNION ALL SELECT (SELECT min(grupo_eco) FROM tov.corrent WHERE grupo_eco > g.grupo) FROM g"
    " WHERE g.grupo IS NOT NULL) SELECT grupo FROM g WHERE grupo IS NOT NULL ORDER BY grupo;";

// The municipality of another customer with this postal code.
std::string suggestionQuery(rt::Long id, std::string_view cep);

}  // namespace clientes
