/*
 * Binds the lumo records to their database tables through the ODBC driver. Each decl() builds a
 * description once: the program's name for the table, its prefix, the physical name, the columns
 * with the members that receive them, and the keys. The thread_local object after each decl()
 * gives every thread its own row, while the description is shared by all threads. Most physical
 * names are literals; lumotel and lumodest ask diret for theirs through a callback, so diret's row
 * must be filled before those names are needed. Keys refer to columns by the name given in
 * field(), so the two must be spelled alike.
 */
#include "data/tables/lumo.h"

#include "data/tables/local.h"

namespace {
// The folder table holds the physical name once the connection set-up has run.
std::string fromDiret(const rt::Text& field) { return std::string(field.clipped()); }
}  // namespace

// Links contracts to subscribers, one row per pair. The single key is on ID, so the declaration
// offers no key order by contract or by subscriber, and it does not itself keep the same pair from
// being entered twice.
const rt::db::TableDecl& ContratoxassRecord::decl() {
    // A function-local static is built on the first call, and C++ makes other threads wait until
    // it is complete. This lets decl() be called during static initialization or from several
    // threads at once, and the returned reference stays valid after the call.
    static const rt::db::TableDecl d = rt::db::declare<ContratoxassRecord>("contratoxass", "CONXASS", rt::db::Driver::ODBC)
        .physical("lumo.contratoxass")
        .field("ID", &ContratoxassRecord::id, rt::db::readOnly)
        .field("ID_CONTRATO", &ContratoxassRecord::id_contrato)
        .field("ID_ASSINANTE", &ContratoxassRecord::id_assinante)
        .key("PK_CONTATOXASS", rt::db::Primary, {"ID"})
        .done();
    return d;
}
// The definition has to repeat thread_local from the header; without it the two declarations
// disagree and the file does not compile.
thread_local rt::db::TableOf<ContratoxassRecord> contratoxass;

// The log is the one table in this unit declared with create(). The subscriber column is called
// ID_LUMOASSI here, where the phone, highlight and contract link tables say ID_ASSINANTE.
const rt::db::TableDecl& LumologRecord::decl() {
    static const rt::db::TableDecl d = rt::db::declare<LumologRecord>("lumolog", "LUMOLOG", rt::db::Driver::ODBC)
        .physical("lumo.lumolog")
        .create()
        .field("ID_LUMOLOG", &LumologRecord::id_lumolog, rt::db::readOnly)
        .field("ID_LUMOASSI", &LumologRecord::id_lumoassi)
        .field("DATA", &LumologRecord::data)
        .field("HORA", &LumologRecord::hora)
        .field("USUARIO", &LumologRecord::usuario)
        .field("SOLICITANTE", &LumologRecord::solicitante)
        .field("DESCRICAO", &LumologRecord::descricao)
        .field("DESC_COMPLEMENTAR", &LumologRecord::desc_complementar)
        .field("CPF", &LumologRecord::cpf)
        .field("DATA_NASCIMENTO", &LumologRecord::data_nascimento)
        .key("LUMOLOG_PK", rt::db::Primary, {"ID_LUMOLOG"})
        .done();
    return d;
}
thread_local rt::db::TableOf<LumologRecord> lumolog;

// The program's name and the physical one differ: lumoativ is lumo.atividades. KEYDESCR allows
// duplicates and has no id as a second part, so two activities with equal descriptions have no
// fixed order between them.
const rt::db::TableDecl& LumoativRecord::decl() {
    static const rt::db::TableDecl d = rt::db::declare<LumoativRecord>("lumoativ", "LUMOATIV", rt::db::Driver::ODBC)
        .physical("lumo.atividades")
        .field("ID_ATIVIDADE", &LumoativRecord::id_atividade, rt::db::readOnly)
        .field("DESCRICAO", &LumoativRecord::descricao)
        .key("KEYDESCR", rt::db::Duplicates, {"DESCRICAO"})
        .key("PK_ATIVIDADES", rt::db::Primary, {"ID_ATIVIDADE"})
        .done();
    return d;
}
thread_local rt::db::TableOf<LumoativRecord> lumoativ;

// The only table here keyed by text and the only one without a readOnly column: ABREV is entered
// by the program, and it is the value other rows store in TIPOLOGR. Changing an abbreviation
// therefore leaves those rows with the old one unless they are updated too.
const rt::db::TableDecl& LumologrRecord::decl() {
    static const rt::db::TableDecl d = rt::db::declare<LumologrRecord>("lumologr", "LUMOLOGR", rt::db::Driver::ODBC)
        .physical("lumo.tipologr")
        .field("ABREV", &LumologrRecord::abrev)
        .field("DESCRICAO", &LumologrRecord::descricao)
        .key("PRIMARYKEY", rt::db::Primary, {"ABREV"})
        .done();
    return d;
}
thread_local rt::db::TableOf<LumologrRecord> lumologr;

const rt::db::TableDecl& LumotelRecord::decl() {
    // The callback delays reading diret until the name is asked for. Passing the text directly
    // would fix whatever diret held when this static was built, perhaps an empty name. The
    // secondary keys end in ID_TELEFONE to give equal entries a fixed order: phones 12 and 15 of
    // subscriber 7 sort as (7, 12), (7, 15). KEYORDEM starts with ORDEM, not the subscriber, so it
    // brings together the phones with the same ORDEM across all subscribers.
    static const rt::db::TableDecl d = rt::db::declare<LumotelRecord>("lumotel", "LUMOTEL", rt::db::Driver::ODBC)
        .physicalFrom([] { return fromDiret(diret.rec.lumotel); })
        .field("ID_TELEFONE", &LumotelRecord::id_telefone, rt::db::readOnly)
        .field("ID_ASSINANTE", &LumotelRecord::id_assinante)
        .field("DDD", &LumotelRecord::ddd)
        .field("TELEFONE", &LumotelRecord::telefone)
        .field("TIPO", &LumotelRecord::tipo)
        .field("RAMAL", &LumotelRecord::ramal)
        .field("LISTAR", &LumotelRecord::listar)
        .field("CONFERIDO", &LumotelRecord::conferido)
        .field("ID_DESTAQUE", &LumotelRecord::id_destaque)
        .field("DESCRICAO", &LumotelRecord::descricao)
        .field("ORDEM", &LumotelRecord::ordem)
        .key("PK_TELEFONES", rt::db::Primary, {"ID_TELEFONE"})
        .key("KEY_ID_ASSINANTE", rt::db::Duplicates, {"ID_ASSINANTE", "ID_TELEFONE"})
        .key("KEY_TELEFONES_DDD_TELEFONE_RAMAL", rt::db::Duplicates, {"DDD", "TELEFONE", "RAMAL", "ID_TELEFONE"})
        .key("KEYORDEM", rt::db::Duplicates, {"ORDEM", "ID_TELEFONE"})
        .done();
    return d;
}
thread_local rt::db::TableOf<LumotelRecord> lumotel;

// KEY_NOME has to allow duplicates, since towns in different states can share a name. A search by
// name may stop at the first of several rows, and ESTADO tells them apart.
const rt::db::TableDecl& LumomunRecord::decl() {
    static const rt::db::TableDecl d = rt::db::declare<LumomunRecord>("lumomun", "LUMOMUN", rt::db::Driver::ODBC)
        .physical("lumo.municipios")
        .field("ID_MUNICIPIO", &LumomunRecord::id_municipio, rt::db::readOnly)
        .field("NOME", &LumomunRecord::nome)
        .field("ESTADO", &LumomunRecord::estado)
        .field("CEP", &LumomunRecord::cep)
        .field("DDD", &LumomunRecord::ddd)
        .key("KEY_NOME", rt::db::Duplicates, {"NOME"})
        .key("PRIMARYKEY", rt::db::Primary, {"ID_MUNICIPIO"})
        .done();
    return d;
}
thread_local rt::db::TableOf<LumomunRecord> lumomun;

// KEY_NOME adds ID_ASSINANTE after NOME, so subscribers with the same name keep a stable order and
// a scan can resume from an exact position: after ("SILVA", 4) comes ("SILVA", 9).
const rt::db::TableDecl& LumoassiRecord::decl() {
    static const rt::db::TableDecl d = rt::db::declare<LumoassiRecord>("lumoassi", "LUMOASSI", rt::db::Driver::ODBC)
        .physical("lumo.assinantes")
        .field("ID_ASSINANTE", &LumoassiRecord::id_assinante, rt::db::readOnly)
        .field("PESSOA", &LumoassiRecord::pessoa)
        .field("NOME", &LumoassiRecord::nome)
        .field("TIPOLOGR", &LumoassiRecord::tipologr)
        .field("ENDERECO", &LumoassiRecord::endereco)
        .field("NUMERO", &LumoassiRecord::numero)
        .field("COMPLEMENTO", &LumoassiRecord::complemento)
        .field("ID_BAIRRO", &LumoassiRecord::id_bairro)
        .field("ID_MUNICIPIO", &LumoassiRecord::id_municipio)
        .field("ID_ATIVIDADE", &LumoassiRecord::id_atividade)
        .field("CLIENTE_LISTA", &LumoassiRecord::cliente_lista)
        .field("CNPJ_CPF", &LumoassiRecord::cnpj_cpf)
        .field("CLIENTE_WEB", &LumoassiRecord::cliente_web)
        .field("TEXTO_WEB", &LumoassiRecord::texto_web)
        .field("SITE", &LumoassiRecord::site)
        .field("URL_SITE", &LumoassiRecord::url_site)
        .field("EMAIL", &LumoassiRecord::email)
        .field("NOME_ABREV", &LumoassiRecord::nome_abrev)
        .field("ENDERECO_ABREV", &LumoassiRecord::endereco_abrev)
        .key("PK_LUMOASSI", rt::db::Primary, {"ID_ASSINANTE"})
        .key("KEY_NOME", rt::db::Duplicates, {"NOME", "ID_ASSINANTE"})
        .done();
    return d;
}
thread_local rt::db::TableOf<LumoassiRecord> lumoassi;

const rt::db::TableDecl& LumodestRecord::decl() {
    // Takes its name from diret at call time, as lumotel does. fromDiret has no fallback, so a
    // blank field there gives an empty table name. KEY_ID_ASSINANTE groups the highlights of one
    // subscriber and orders them by ID_DESTAQUE within the group.
    static const rt::db::TableDecl d = rt::db::declare<LumodestRecord>("lumodest", "LUMODEST", rt::db::Driver::ODBC)
        .physicalFrom([] { return fromDiret(diret.rec.lumodest); })
        .field("ID_DESTAQUE", &LumodestRecord::id_destaque, rt::db::readOnly)
        .field("ID_ASSINANTE", &LumodestRecord::id_assinante)
        .field("NOME", &LumodestRecord::nome)
        .field("TIPO", &LumodestRecord::tipo)
        .field("ID_MUNICIPIO", &LumodestRecord::id_municipio)
        .field("INF_ENDERECO", &LumodestRecord::inf_endereco)
        .field("TIPOLOGR", &LumodestRecord::tipologr)
        .field("ENDERECO", &LumodestRecord::endereco)
        .field("NUMERO", &LumodestRecord::numero)
        .field("DESTAQUE_AZUL", &LumodestRecord::destaque_azul)
        .key("PK_DESTAQUE", rt::db::Primary, {"ID_DESTAQUE"})
        .key("KEY_ID_ASSINANTE", rt::db::Duplicates, {"ID_ASSINANTE", "ID_DESTAQUE"})
        .done();
    return d;
}
thread_local rt::db::TableOf<LumodestRecord> lumodest;

// KEY_NOME covers all municipalities together, so a district name such as Centro can occur many
// times in a row. Compare ID_MUNICIPIO before taking a match.
const rt::db::TableDecl& LumobairRecord::decl() {
    static const rt::db::TableDecl d = rt::db::declare<LumobairRecord>("lumobair", "LUMOBAIR", rt::db::Driver::ODBC)
        .physical("lumo.bairros")
        .field("ID_BAIRRO", &LumobairRecord::id_bairro, rt::db::readOnly)
        .field("ID_MUNICIPIO", &LumobairRecord::id_municipio)
        .field("TIPO", &LumobairRecord::tipo)
        .field("NOME", &LumobairRecord::nome)
        .key("KEY_NOME", rt::db::Duplicates, {"NOME"})
        .key("PRIMARYKEY", rt::db::Primary, {"ID_BAIRRO"})
        .done();
    return d;
}
thread_local rt::db::TableOf<LumobairRecord> lumobair;

const rt::db::TableDecl& LumolistRecord::decl() {
    // The id has two names: ID inside the program, which KEYID uses, and id_lista as the column
    // name in the database. SQL written by hand needs id_lista. With ignoreCase, "Guia" and "GUIA"
    // count as equal in KEYDESCRICAO, which is acceptable there because the key allows duplicates.
    static const rt::db::TableDecl d = rt::db::declare<LumolistRecord>("lumolist", "LUMOLIST", rt::db::Driver::ODBC)
        .physical("lumo.lista")
        .field("ID", &LumolistRecord::id, rt::db::readOnly, "id_lista")
        .field("DESCRICAO", &LumolistRecord::descricao)
        .field("DATA1", &LumolistRecord::data1)
        .field("DATA2", &LumolistRecord::data2)
        .field("ATIVA", &LumolistRecord::ativa)
        .key("KEYDESCRICAO", rt::db::Duplicates, {"DESCRICAO"}, rt::db::ignoreCase)
        .key("KEYID", rt::db::Primary, {"ID"})
        .done();
    return d;
}
thread_local rt::db::TableOf<LumolistRecord> lumolist;

const rt::db::TableDecl& LumocontRecord::decl() {
    // KEYNUMERO is unique while numero starts at 0, so a contract needs its number set before it
    // is added: a second row left at 0 would collide with the first. KEYID_CLIENTE lists one
    // client's contracts by date and allows duplicates, since a client may have two on the same
    // day.
    static const rt::db::TableDecl d = rt::db::declare<LumocontRecord>("lumocont", "LUMOCONT", rt::db::Driver::ODBC)
        .physical("lumo.contrato")
        .field("ID", &LumocontRecord::id, rt::db::readOnly)
        .field("NUMERO", &LumocontRecord::numero)
        .field("DATA", &LumocontRecord::data)
        .field("ID_LISTA", &LumocontRecord::id_lista)
        .field("ID_CLIENTE", &LumocontRecord::id_cliente)
        .field("CONTATO", &LumocontRecord::contato)
        .field("ID_VENDEDOR", &LumocontRecord::id_vendedor)
        .field("TAXA_COMISSAO", &LumocontRecord::taxa_comissao)
        .field("ID_PUBLICIDADE", &LumocontRecord::id_publicidade)
        .field("FOTO_PUBLICIDADE", &LumocontRecord::foto_publicidade)
        .field("VALOR_CONTRATO", &LumocontRecord::valor_contrato)
        .field("VALOR_REC_ANTECIPADO", &LumocontRecord::valor_rec_antecipado)
        .field("CONDICAO_PAGTO", &LumocontRecord::condicao_pagto)
        .field("ID_COBRANCA", &LumocontRecord::id_cobranca)
        .field("DATA_FATURAMENTO", &LumocontRecord::data_faturamento)
        .field("OBS", &LumocontRecord::obs)
        .key("KEYID", rt::db::Primary, {"ID"})
        .key("KEYNUMERO", rt::db::Unique, {"NUMERO"})
        .key("KEYDATA", rt::db::Duplicates, {"DATA"})
        .key("KEYID_CLIENTE", rt::db::Duplicates, {"ID_CLIENTE", "DATA"})
        .done();
    return d;
}
thread_local rt::db::TableOf<LumocontRecord> lumocont;
