#pragma once
// Guarded delete and update routines of the shared-registers library.
//
// A form never deletes or rewrites a register row itself: it calls the
// routine of the row's table, RIDelete<Table>() or RIUpdate<Table>(flag).
// The routines re-read the row by its key before deleting it, detect a row
// changed by another station since it was read (watch), report every failure
// once with the numbered warnings and the table label, frame the writes of
// local tables in a transaction begun with a 2-second wait, and carry the
// payment form's cascade to its instalments.
//
// Results: delete 0 deleted, 1 failed; update 0 written, 1 failed, 2 changed
// by another station (the record buffer then holds the stored row, watched
// again). Every routine of the list below comes from the one mechanism here.
#include <string>

#include "runtime/core/numbers.h"
#include "runtime/db/table.h"

namespace registers {

enum class Storage { Database, Local };

// The mechanism behind every routine. `end` is the table's end hook.
rt::Byte guardedDelete(rt::db::Table& t, Storage s, void (*end)() = nullptr);
rt::Byte guardedUpdate(rt::db::Table& t, Storage s, rt::Byte conflictFlag, void (*end)() = nullptr);

// The per-thread position buffer: the position the last update stored.
const std::string& positionBuffer();

// The payment form's key as its form loaded it (kept by RIUpdateFormapagBegin).
rt::Long keptFormapagKey();

}  // namespace registers

// Table word (capitalised label), table, storage. prazopag has an update
// routine only; formapag's routines carry the cascade.
#define LUMO1_GUARDED_TABLES(X)                        \
    X(Aliqicmsaprov, aliqicmsaprov, Database)          \
    X(Autorizadoxml, autorizadoxml, Database)          \
    X(Auxiliar, auxiliar, Local)                       \
    X(Ccusto, ccusto, Database)                        \
    X(Ccustoxctb, ccustoxctb, Database)                \
    X(Comissao, comissao, Database)                    \
    X(Contas, contas, Local)                           \
    X(Corrent, corrent, Database)                      \
    X(Corxpro, corxpro, Database)                      \
    X(Cstpadrao, cstpadrao, Database)                  \
    X(Ctbconta, ctbconta, Database)                    \
    X(Ctbhisto, ctbhisto, Database)                    \
    X(Estlocal, estlocal, Database)                    \
    X(Fatconversao, fatconversao, Database)            \
    X(Forne, forne, Database)                          \
    X(Grupo, grupo, Database)                          \
    X(Indice, indice, Database)                        \
    X(Marca, marca, Database)                          \
    X(Moeind, moeind, Database)                        \
    X(Municipio, municipio, Database)                  \
    X(Natxset, natxset, Local)                         \
    X(Pais, pais, Database)                            \
    X(Pesomed, pesomed, Database)                      \
    X(Portador, portador, Database)                    \
    X(Produto, produto, Local)                         \
    X(Regiao, regiao, Database)                        \
    X(Setor, setor, Local)                             \
    X(Socios, socios, Database)                        \
    X(St, st, Database)                                \
    X(Sticms, sticms, Database)                        \
    X(Tabdesp, tabdesp, Database)                      \
    X(Tabobsfiscal, tabobsfiscal, Database)            \
    X(Tes, tes, Database)                              \
    X(Tesxcfop, tesxcfop, Database)                    \
    X(Transp, transp, Database)                        \
    X(Uen, uen, Database)                              \
    X(Vendedor, vendedor, Database)

#define LUMO1_DECLARE_GUARDED(Word, table, storage) \
    rt::Byte RIDelete##Word();                      \
    rt::Byte RIUpdate##Word(rt::Byte conflictFlag); \
    void RIUpdate##Word##Begin();                   \
    void RIUpdate##Word##End();                     \
    void RIDelete##Word##End();
LUMO1_GUARDED_TABLES(LUMO1_DECLARE_GUARDED)
#undef LUMO1_DECLARE_GUARDED

// Payment forms and their instalments.
rt::Byte RIDeleteFormapag();
rt::Byte RIUpdateFormapag(rt::Byte conflictFlag);
void RIUpdateFormapagBegin();
void RIUpdateFormapagEnd();
void RIDeleteFormapagEnd();
rt::Byte RIDeleteFormapagPrazopag();
rt::Byte RIUpdateFormapagPrazopag();
rt::Byte RIUpdatePrazopag(rt::Byte conflictFlag);
// Adds the instalment in prazopag's record buffer: 0 added; 1 not added
// (standard warning 14; the one for a payment form that another station
// deleted meanwhile says so).
rt::Byte RIInsertPrazopag();
void RIUpdatePrazopagBegin();
void RIUpdatePrazopagEnd();

// Defines a table's routines and their empty hooks on the mechanism above:
//   REGISTERS_DEFINE_GUARDED(Regiao, regiao, Database)
#define REGISTERS_DEFINE_GUARDED(Word, table, storage)                                                  \
    void RIUpdate##Word##Begin() {}                                                                     \
    void RIUpdate##Word##End() {}                                                                       \
    void RIDelete##Word##End() {}                                                                       \
    rt::Byte RIDelete##Word() {                                                                         \
        return registers::guardedDelete(table, registers::Storage::storage, RIDelete##Word##End);       \
    }                                                                                                   \
    rt::Byte RIUpdate##Word(rt::Byte conflictFlag) {                                                    \
        return registers::guardedUpdate(table, registers::Storage::storage, conflictFlag, RIUpdate##Word##End); \
    }
