#pragma once
// The search of the customer and supplier lists: a name tab searched by full
// text or by prefix, a CNPJ/CPF tab, a trade-name tab and a city tab with its
// neighbourhoods, the situation list and the per-company switch. Each list
// passes its own columns and INI section; the list declares its tabs (in
// its own order) and the scheme adds their entries, conditions and controls:
//
//   registers::PartySearch s({"vrktov.ini", "Clientes", "tov.corrent"});
//   s.filters(l);
//   l.tabOrder("Nome / Razão Social", search::foldedOrder("razao"), corrent.rec.razao); s.nameTab(l);
//   ...
//   l.run(); s.writeSettings();
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "registers/common/frame.h"

namespace registers {

struct PartyColumns {
    std::string iniFile, iniSection;
    std::string table;                       // of the neighbourhood list
    std::string fullText = "idxfti";
    std::string name = "razao";
    std::string tradeName = "nome";
    std::string document = "cgcpf";
    std::string city = "id_municipio";
    std::string district = "bairr";          // "": no neighbourhood list
    std::string situation = "ativo";         // "": no situation list
    std::string company = "id_empresa";
    std::string words;                       // words table of the name order ("": none)
};

// The name tab's full-text condition: every word of the text required; the
// configuration 'default' named in the query on server version 8.
std::string fullTextCondition(std::string_view vector, std::string_view typed, int serverVersion);
// A CNPJ/CPF search text as accepted: 11 or 14 characters in their form
// (letters of an alphanumeric CNPJ in capitals), any other length as typed.
std::string documentSearchText(std::string_view typed);
// The per-company switch of the installation (registry, read as a number).
bool customersPerCompany();

class PartySearch {
public:
    explicit PartySearch(PartyColumns c);
    ~PartySearch();
    PartySearch(const PartySearch&) = delete;
    PartySearch& operator=(const PartySearch&) = delete;

    // Reads the INI keys and the per-company switch (at the list's opening).
    void readSettings();
    // Writes the INI keys (when the list closes).
    void writeSettings();

    // The situation list, the company condition, the "FTS" box and the
    // clearing of the search texts after a failed read.
    void filters(List& l);
    // Each after its tab's declaration.
    void nameTab(List& l);
    void documentTab(List& l);
    void tradeNameTab(List& l);
    void cityTab(List& l);

    // The neighbourhoods of a city as the list offers them.
    std::vector<std::string> districts(long city) const;
    // The statement that reads them.
    std::string districtsStatement(long city) const;

    struct State;

private:
    std::unique_ptr<State> s_;
};

}  // namespace registers
