#pragma once
// SQL text sent as written, and the literals it is built from.
//
//   QUERYSQL("UPDATE tov.regiao SET ativa=0 WHERE id_regiao=" + std::to_string(id))
//   QUERYSQL("SELECT nome FROM lumo.assinantes WHERE nome=" + TXTSQL(nome))
//
// Statements are built by joining SQL text with TXTSQL and DTSQL literals and
// numbers written as digits; nothing else from outside goes into the text.
#include <string>
#include <string_view>

#include "data/tables/passthrough.h"
#include "runtime/core/numbers.h"
#include "runtime/db/table.h"

// Runs one statement and answers with text; "" means an error or no row.
//
// Without a table it goes through this thread's pass-through table `sql`:
//  - a query (the first six characters are SELECT, in any case) answers the
//    first column of its first row (SQL:C1, trailing blanks removed; "" for
//    NULL or blank) and leaves the row's columns in sql.rec.c1 .. c22;
//  - any other statement answers "1" once the server accepted it.
// With a table, the statement's first row is fetched into that table's record
// (by position) and the answer is "1"; further rows come from the table's own
// next(). Passing &sql reads every row of a result through `sql`.
//
// A statement the server refuses shows the message box "Erro SQL (code)" with
// the server's words and the statement, and answers "". A notice or warning
// from the server is not an error.
std::string QUERYSQL(std::string_view statement, rt::db::Table* table = nullptr);

// The text as an SQL string literal: trailing blanks removed, quotes doubled,
// carriage returns and NULs dropped, at most 9,999 characters inside the
// quotes. An empty text (blank, or starting with NUL) gives Null, or ' ' when
// `flag` is 1. Backslashes are written as backslashForm() says.
std::string TXTSQL(std::string_view text, rt::Byte flag = 0);

// How a backslash is written inside a literal for this thread's connection:
// as it is (standard_conforming_strings on), doubled (off, or a server before
// version 9), or doubled inside an E'...' literal when the mode cannot be
// known now, which the server reads the same way under either mode.
enum class Backslashes { Plain, Doubled, Escaped };
Backslashes backslashForm();

// A day number as an SQL date literal ('2017-08-03'); Null for 0 or below.
std::string DTSQL(rt::Long date);

// A table's physical name ("tov.recbtos") as SQL text: each dotted part folded
// to lower case, as the server folds a bare name, and put in double quotes
// unless it is a plain lower-case name, so that a name taken from settings
// can only ever name a table.
std::string tableSql(std::string_view physical);
