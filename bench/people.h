#pragma once
// Synthetic Brazilian names and towns for the list benchmarks, made
// set-based in SQL (one INSERT ... SELECT, random() after setseed, so every
// run makes the same rows). First names and surnames are drawn with a
// power-law skew (Silva in about a quarter of the names, a long tail of rare
// ones, accents as they are written); towns have power-law sizes: town 1
// holds about a tenth of the rows, most towns a handful.
//   scratch.exec(people::bulkLoad("lumo.assinantes", "INSERT INTO lumo.assinantes (nome, id_municipio) SELECT " +
//                                 people::personName() + ", " + people::town() + " FROM generate_series(1, 1000000) i"));
#include <string>

namespace bench::people {

// A draw from `array` (an SQL ARRAY[...] of n items) skewed to its front.
inline std::string skewed(const std::string& array, int n) {
    return "(" + array + ")[1 + floor(" + std::to_string(n) + " * random() ^ 2)::int]";
}

inline std::string firstName() {
    return skewed("ARRAY['José','Maria','João','Ana','Antônio','Francisco','Carlos','Paulo','Pedro','Lucas','Luiz',"
                  "'Marcos','Luís','Gabriel','Rafael','Francisca','Daniel','Marcelo','Bruno','Eduardo','Felipe',"
                  "'Raimundo','Rodrigo','Antônia','Adriana','Juliana','Márcia','Fernanda','Patrícia','Aline',"
                  "'Sebastião','Conceição','Fábio','Vitória','Letícia','Gonçalo','Iracema','Jurandir','Cauã','Thaís']",
                  40);
}

inline std::string surname() {
    return skewed("ARRAY['Silva','Santos','Oliveira','Souza','Rodrigues','Ferreira','Alves','Pereira','Lima','Gomes',"
                  "'Costa','Ribeiro','Martins','Carvalho','Almeida','Lopes','Soares','Fernandes','Vieira','Barbosa',"
                  "'Rocha','Dias','Nascimento','Andrade','Moreira','Nunes','Marques','Machado','Mendes','Freitas',"
                  "'Cardoso','Ramos','Gonçalves','Santana','Teixeira','Araújo','Magalhães','Guimarães','Brandão',"
                  "'Falcão']",
                  40);
}

// Row i's name: first name and two surnames; the second is "Bittencourt"
// in one row of 500 and "Zanella" in one of 5,000 (texts of middling and
// rare frequency); "Kowalski" is in none.
inline std::string personName() {
    return firstName() + " || ' ' || " + surname() +
           " || ' ' || CASE WHEN i % 5000 = 7 THEN 'Zanella' WHEN i % 500 = 3 THEN 'Bittencourt' ELSE " + surname() +
           " END";
}

// A company: a person's name with a firm's word after it in half the rows.
inline std::string companyName() {
    return personName() + " || CASE WHEN i % 2 = 0 THEN ' ' || " +
           skewed("ARRAY['Ltda','ME','Comércio','Distribuidora','EIRELI','S.A.']", 6) + " ELSE '' END";
}

// A trade name: a shop's word and a surname.
inline std::string tradeName() {
    return skewed("ARRAY['Mercado','Padaria','Farmácia','Loja','Papelaria','Açougue','Oficina','Casa']", 8) +
           " || ' ' || " + surname() + " || CASE WHEN i % 5000 = 11 THEN ' Zanella' ELSE '' END";
}

// Towns 1 to 1,000 of power-law sizes: town 1 about a tenth of the rows.
inline std::string town() { return "1 + floor(1000 * random() ^ 3)::int"; }

// A neighbourhood: about 500 names, few of them common.
inline std::string neighbourhood() {
    return skewed("ARRAY['Centro','São José','Jardim América','Vila Nova','Boa Vista','Santa Mônica','Trindade',"
                  "'Estreito','Itacorubi','Pantanal','Córrego Grande','Saco dos Limões','Capoeiras','Coqueiros',"
                  "'Kobrasol','Barreiros','Campinas','Ingleses','Canasvieiras','Ribeirão']",
                  20) +
           " || ' ' || floor(25 * random() ^ 2)::int";
}

// `insert` (INSERT ... SELECT, random() seeded) into `table` with its
// indexes dropped first and made again after, each from the whole table at
// once rather than row by row: a million rows in seconds, not minutes.
inline std::string bulkLoad(const std::string& table, const std::string& insert) {
    return "SET maintenance_work_mem = '256MB'; DO $lumo$ DECLARE r record; defs text[] := '{}'; d text; BEGIN"
           " FOR r IN SELECT i.indexrelid::regclass AS name, pg_get_indexdef(i.indexrelid) AS def FROM pg_index i"
           " WHERE i.indrelid = '" + table + "'::regclass"
           " AND NOT EXISTS (SELECT 1 FROM pg_constraint k WHERE k.conindid = i.indexrelid) LOOP"
           " defs := defs || r.def; EXECUTE 'DROP INDEX ' || r.name; END LOOP;"
           " PERFORM setseed(0.42); " + insert + ";"
           " FOREACH d IN ARRAY defs LOOP EXECUTE d; END LOOP; END $lumo$";
}

}  // namespace bench::people
