/*
 * Describes two local tables as plain records, each with a decl() that ties column names and keys
 * to the members, and declares one table object per thread for each. The conversion opens such a
 * table, steps through it with next(), and builds an INSERT from the values that next() left in
 * rec. Editions go first and contracts second, each in its own transaction.
 */
#pragma once
// The local files of earlier installations that the one-time conversion
// moves into the database: editions (..\dados\lumolist.tps) and contracts
// (..\dados\lumocont.tps). Declared by the main program only.
#include "runtime/core/datetime.h"
#include "runtime/core/numbers.h"
#include "runtime/core/text.h"
#include "runtime/db/decl.h"
#include "runtime/db/table.h"

struct LumolistTpsRecord {
    // The INSERT adds an offset to this id: a highest database id of 12345 would give 20000,
    // turning 7 into 20007. Rows move only into an empty table, where the offset is 0, so 7 stays
    // 7.
    rt::Long id = 0;
    // A blank description is written as '' because the target column must not be NULL.
    rt::String<80> descricao;
    rt::Date data1;
    rt::Date data2;
    rt::Byte ativa = 0;
    // Built on the first call and then shared by all threads; the language guarantees a single
    // initialization even when first calls coincide.
    static const rt::db::TableDecl& decl() {
        static const rt::db::TableDecl d =
            rt::db::declare<LumolistTpsRecord>("lumolist_tps", "LUMOLIST", rt::db::Driver::Local)
                .physical("..\\dados\\lumolist.tps")
                .create()
                .field("ID", &LumolistTpsRecord::id)
                .field("DESCRICAO", &LumolistTpsRecord::descricao)
                .field("DATA1", &LumolistTpsRecord::data1)
                .field("DATA2", &LumolistTpsRecord::data2)
                .field("ATIVA", &LumolistTpsRecord::ativa)
                .key("KEYDESCRICAO", rt::db::Duplicates, {"DESCRICAO"})
                .key("KEYID", rt::db::Primary, {"ID"})
                .done();
        return d;
    }
};

struct LumocontTpsRecord {
    rt::Long id = 0;
    rt::Long numero = 0;
    rt::Date data;
    // Written without an offset, unlike id, so it still matches a moved edition only because that
    // edition kept its own id.
    rt::Long id_lista = 0;
    rt::Long id_cliente = 0;
    rt::String<40> contato;
    rt::Long id_vendedor = 0;
    rt::Dec<5, 2> taxa_comissao;
    rt::Long id_publicidade = 0;
    // A number here, but the INSERT sends it as quoted text: 1 becomes '1'.
    rt::Byte foto_publicidade = 0;
    rt::Dec<13, 2> valor_contrato;
    rt::Dec<13, 2> valor_rec_antecipado;
    rt::Long condicao_pagto = 0;
    rt::Long id_cobranca = 0;
    rt::Date data_faturamento;
    rt::String<1024> obs;
    static const rt::db::TableDecl& decl() {
        static const rt::db::TableDecl d =
            rt::db::declare<LumocontTpsRecord>("lumocont_tps", "LUMOCONT", rt::db::Driver::Local)
                .physical("..\\dados\\lumocont.tps")
                .create()
                .field("ID", &LumocontTpsRecord::id)
                .field("NUMERO", &LumocontTpsRecord::numero)
                .field("DATA", &LumocontTpsRecord::data)
                .field("ID_LISTA", &LumocontTpsRecord::id_lista)
                .field("ID_CLIENTE", &LumocontTpsRecord::id_cliente)
                .field("CONTATO", &LumocontTpsRecord::contato)
                .field("ID_VENDEDOR", &LumocontTpsRecord::id_vendedor)
                .field("TAXA_COMISSAO", &LumocontTpsRecord::taxa_comissao)
                .field("ID_PUBLICIDADE", &LumocontTpsRecord::id_publicidade)
                .field("FOTO_PUBLICIDADE", &LumocontTpsRecord::foto_publicidade)
                .field("VALOR_CONTRATO", &LumocontTpsRecord::valor_contrato)
                .field("VALOR_REC_ANTECIPADO", &LumocontTpsRecord::valor_rec_antecipado)
                .field("CONDICAO_PAGTO", &LumocontTpsRecord::condicao_pagto)
                .field("ID_COBRANCA", &LumocontTpsRecord::id_cobranca)
                .field("DATA_FATURAMENTO", &LumocontTpsRecord::data_faturamento)
                .field("OBS", &LumocontTpsRecord::obs)
                .key("KEYID", rt::db::Primary, {"ID"})
                .key("KEYNUMERO", rt::db::Unique, {"NUMERO"})
                .key("KEYDATA", rt::db::Duplicates, {"DATA"})
                .key("KEYID_CLIENTE", rt::db::Duplicates, {"ID_CLIENTE", "DATA"})
                .done();
        return d;
    }
};

// The INSERT builders read rec from these globals, so they must run on the thread that called
// next(); another thread would see its own separate record.
extern thread_local rt::db::TableOf<LumolistTpsRecord> lumolist_tps;
extern thread_local rt::db::TableOf<LumocontTpsRecord> lumocont_tps;
