#pragma once
// Shared by the parts of the user-access library: the records of its tables
// and the store's helpers for the windows.
#include <string>
#include <vector>

#include "platform/access/access.h"
#include "runtime/core/datetime.h"
#include "runtime/core/numbers.h"
#include "runtime/core/text.h"
#include "runtime/db/decl.h"

namespace rt::db {
class Table;
}

namespace useraccess {

struct UsuarioRec {
    rt::Long id_usuario = 0;
    rt::String<20> login;
    rt::String<20> login_chave;   // login in capitals: the unique key
    rt::String<60> nome;
    rt::String<40> grupo;
    rt::CString<129> senha;       // argon2id hash (crypto_pwhash_str)
    rt::Byte supervisor = 0;
    rt::Byte ativo = 1;
    rt::Long falhas = 0;          // failed logins in a row
    static const rt::db::TableDecl& decl();
};

struct DireitoRec {
    rt::Long id_usuario = 0;
    rt::String<60> chave;
    rt::Long mascara = 0;
    static const rt::db::TableDecl& decl();
};

struct DeclaracaoRec {
    rt::String<60> chave;
    rt::CString<1025> nomes;      // 32 names separated by "|"
    static const rt::db::TableDecl& decl();
};

struct SessaoRec {
    rt::Long id_sessao = 0;       // the operator number
    rt::Long id_usuario = 0;
    rt::String<60> estacao;
    rt::String<60> usuario_so;
    rt::Date data;
    rt::Time hora;
    static const rt::db::TableDecl& decl();
};

struct CanalRec {
    rt::String<250> c1, c2, c3;
    static const rt::db::TableDecl& decl();
};

namespace detail {

// ensureSchema() and whether the store can be used; the message otherwise.
bool storeReady(std::string* error = nullptr);
std::string storeError();
// This thread's tables, for the windows' list pagers.
rt::db::Table& usuarioTable();
rt::db::Table& declaracaoTable();
void closeThreadTables();
std::vector<Operator> openOperators();

}  // namespace detail
}  // namespace useraccess
