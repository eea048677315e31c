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

// The municipality of another customer with this postal code.
std::string suggestionQuery(rt::Long id, std::string_view cep);

}  // namespace clientes
