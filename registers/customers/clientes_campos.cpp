/*
 * Pure string work for the customer form: typed values come out in the shape they are stored in,
 * and the two queries come back as SQL text for the caller to run. Nothing here reads the record
 * or reports an error, so input that fits no known shape is handed back, not refused.
 */
#include "registers/customers/clientes_campos.h"

#include <cctype>

#include "data/sql.h"
#include "platform/utils.h"
#include "runtime/core/text.h"

namespace clientes {

std::string documentPrompt(int pessoa) {
    if (pessoa == 1) return "CNPJ:";
    if (pessoa == 2) return "CPF:";
    return "Inscrição:";
}

std::string document(std::string_view typed, int pessoa) {
    std::string asTyped = rt::upper(rt::clip(typed));
    while (!asTyped.empty() && asTyped.front() == ' ') asTyped.erase(0, 1);
    // Told apart by length and dash: 12.345.678/0001-95 has 18 characters with the dash at index
    // 15, 123.456.789-09 has 14 with it at index 11.
    std::string formatted = utils::CNPJCPF(typed);
    // The shared masker formats either document; each kind takes only its own.
    bool cnpj = formatted.size() == 18 && formatted[15] == '-';
    bool cpf = formatted.size() == 14 && formatted[11] == '-';
    if ((pessoa == 1 && cnpj) || (pessoa == 2 && cpf)) return formatted;
    return asTyped;
}

std::string postalCode(std::string_view typed) {
    std::string_view t = rt::clip(typed);
    // 01310100 becomes 01310-100; a code already holding its dash has nine characters and leaves
    // here unchanged.
    if (t.size() != 8) return std::string(t);
    for (char c : t)
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::string(t);
    return std::string(t.substr(0, 5)) + "-" + std::string(t.substr(5));
}

std::string duplicateQuery(rt::Long id, rt::Long empresa, std::string_view document, std::string_view suffix) {
    // Below 1 the company condition drops out and the search spans all companies.
    std::string company = empresa >= 1 ? "id_empresa=" + std::to_string(empresa) + " AND " : " ";
    return "SELECT id_corrent, razao FROM tov.corrent where " + company + "NOT id_corrent=" + std::to_string(id) +
           " AND upper(regexp_replace(cgcpf,'[^0-9A-Za-z]','','g'))=upper(regexp_replace(" + TXTSQL(document) +
           ",'[^0-9A-Za-z]','','g')) AND suf_cgcpf=" + TXTSQL(suffix, 1) + ";";
}

std::string suggestionQuery(rt::Long id, std::string_view cep) {
    return "SELECT id_municipio FROM tov.corrent WHERE cep=" + TXTSQL(cep) + " AND NOT id_corrent=" +
           std::to_string(id) + " LIMIT 1;";
}

}  // namespace clientes
