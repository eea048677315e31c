/*
 * Describes the rows of the directory database and declares the table object for each. Rows refer
 * to one another by plain id values: a subscriber names its district, municipality and activity,
 * phones and highlights name their subscriber, and contratoxass joins contracts to subscribers.
 * Nothing here follows those links, so code that needs the related row has to look it up in the
 * other table. The tables are thread_local, so each thread has to load its own rows.
 */
#pragma once
// Tables of the schema lumo (the directory: subscribers, phones, highlights, editions, contracts).
// Record members are the field names in lower case (a trailing _ where the
// name is a C++ word: compl_); each table's decl() gives prefix, columns and keys.
#include "runtime/core/datetime.h"
#include "runtime/core/numbers.h"
#include "runtime/core/text.h"
#include "runtime/db/decl.h"
#include "runtime/db/table.h"

// contratoxass (CONXASS): lumo.contratoxass
struct ContratoxassRecord {
    rt::Long id = 0;
    rt::Long id_contrato = 0;
    rt::Long id_assinante = 0;
    // Static, so the description can be had without a record and takes no room in the row.
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<ContratoxassRecord> contratoxass;

// lumolog (LUMOLOG): lumo.lumolog
struct LumologRecord {
    rt::Long id_lumolog = 0;
    rt::Long id_lumoassi = 0;
    rt::Date data;
    rt::Time hora;
    rt::String<12> usuario;
    rt::String<30> solicitante;
    rt::CString<512> descricao;
    rt::CString<512> desc_complementar;
    rt::String<15> cpf;
    rt::Date data_nascimento;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<LumologRecord> lumolog;

// lumoativ (LUMOATIV): lumo.atividades
struct LumoativRecord {
    rt::Long id_atividade = 0;
    rt::String<60> descricao;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<LumoativRecord> lumoativ;

// lumologr (LUMOLOGR): lumo.tipologr
struct LumologrRecord {
    // The same width as tipologr in LumoassiRecord and LumodestRecord, which store this
    // abbreviation; widen all three together.
    rt::String<4> abrev;
    rt::String<10> descricao;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<LumologrRecord> lumologr;

// lumotel (LUMOTEL): name from DIR:LUMOTEL
struct LumotelRecord {
    rt::Long id_telefone = 0;
    rt::Long id_assinante = 0;
    rt::Long ddd = 0;
    // Text, while ddd and ramal are numbers, so the phone key compares this part character by
    // character: "99" sorts after "100".
    rt::String<13> telefone;
    rt::String<1> tipo;
    rt::Long ramal = 0;
    rt::String<1> listar;
    rt::String<1> conferido;
    rt::Long id_destaque = 0;
    rt::String<20> descricao;
    rt::Byte ordem = 0;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<LumotelRecord> lumotel;

// lumomun (LUMOMUN): lumo.municipios
struct LumomunRecord {
    rt::Long id_municipio = 0;
    rt::String<40> nome;
    rt::String<2> estado;
    // A number, so leading zeros are lost: 01234567 is held as 1234567 and must be padded to eight
    // digits for display.
    rt::Long cep = 0;
    rt::Long ddd = 0;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<LumomunRecord> lumomun;

// lumoassi (LUMOASSI): lumo.assinantes
struct LumoassiRecord {
    rt::Long id_assinante = 0;
    rt::String<1> pessoa;
    rt::String<60> nome;
    rt::String<4> tipologr;
    rt::String<60> endereco;
    rt::Long numero = 0;
    rt::String<20> complemento;
    rt::Long id_bairro = 0;
    rt::Long id_municipio = 0;
    rt::Long id_atividade = 0;
    rt::String<1> cliente_lista;
    // Eighteen characters fit a punctuated CNPJ; a punctuated CPF takes 14.
    rt::String<18> cnpj_cpf;
    rt::String<1> cliente_web;
    rt::String<100> texto_web;
    rt::String<1> site;
    rt::String<40> url_site;
    rt::String<40> email;
    // The abbreviated forms are stored apart from nome and endereco, so editing a full name does
    // not change its short one.
    rt::String<60> nome_abrev;
    rt::String<60> endereco_abrev;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<LumoassiRecord> lumoassi;

// lumodest (LUMODEST): name from DIR:LUMODEST
struct LumodestRecord {
    rt::Long id_destaque = 0;
    rt::Long id_assinante = 0;
    rt::String<60> nome;
    rt::String<1> tipo;
    rt::Long id_municipio = 0;
    rt::Byte inf_endereco = 0;
    rt::String<4> tipologr;
    rt::String<60> endereco;
    rt::Long numero = 0;
    rt::Byte destaque_azul = 0;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<LumodestRecord> lumodest;

// lumobair (LUMOBAIR): lumo.bairros
struct LumobairRecord {
    rt::Long id_bairro = 0;
    rt::Long id_municipio = 0;
    rt::String<1> tipo;
    rt::String<30> nome;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<LumobairRecord> lumobair;

// lumolist (LUMOLIST): lumo.lista
struct LumolistRecord {
    // The database column is id_lista, as the declaration states; contracts refer to it through
    // id_lista.
    rt::Long id = 0;
    rt::String<80> descricao;
    rt::Date data1;
    rt::Date data2;
    rt::Byte ativa = 0;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<LumolistRecord> lumolist;

// lumocont (LUMOCONT): lumo.contrato
struct LumocontRecord {
    rt::Long id = 0;
    // Covered by a unique key, so the starting 0 is a placeholder to replace before adding the
    // row.
    rt::Long numero = 0;
    rt::Date data;
    rt::Long id_lista = 0;
    rt::Long id_cliente = 0;
    rt::String<40> contato;
    rt::Long id_vendedor = 0;
    rt::Dec<5, 2> taxa_comissao;
    rt::Long id_publicidade = 0;
    rt::Byte foto_publicidade = 0;
    rt::Dec<13, 2> valor_contrato;
    rt::Dec<13, 2> valor_rec_antecipado;
    rt::Long condicao_pagto = 0;
    rt::Long id_cobranca = 0;
    rt::Date data_faturamento;
    rt::String<1024> obs;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<LumocontRecord> lumocont;
