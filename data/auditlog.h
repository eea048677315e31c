#pragma once
// The audit log dulvan.log: one row per insert, change and delete made
// through a register form, and per system action of the watchdogs.
#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/numbers.h"

// Writes one row: the station, the logged-in operator, the operation ("INC",
// "ALT", "EXC", "SYS"), the table word, the record's id and a description
// (empty texts are stored as NULL). `id_empresa` is the company number as
// text (glo:id_empresa when absent); a text that is not a number is stored as
// NULL. Returns 1 when the row was written, 0 when not (the database's
// refusal has been shown). `flag` has no effect.
rt::Byte GRAVALOG(std::string_view operacao, std::string_view tabela, std::string_view id,
                  std::string_view descricao, std::optional<std::string_view> id_empresa = std::nullopt,
                  rt::Byte flag = 0);
// The form of the rows: the program's, or the maintenance program's (no
// operator, empty texts written as a blank, never NULL, and `alerta`).
enum class AuditForm { Program, Maintenance };
// The form GRAVALOG writes in this process (set once at start-up).
void setAuditForm(AuditForm form);
AuditForm auditForm();
// The statement GRAVALOG sends, for a caller that sends it with others.
// `alerta` goes into the maintenance form only.
std::string auditStatement(std::string_view operacao, std::string_view tabela, std::string_view id,
                           std::string_view descricao, std::optional<std::string_view> id_empresa = std::nullopt,
                           AuditForm form = auditForm(), rt::Byte alerta = 0);
// The statement that writes one row per row of `from` (a table or a
// subquery with its alias), whose id and description are the SQL
// expressions `idExpr` and `descExpr` (code of ours, never typed text).
std::string auditRowsStatement(std::string_view operacao, std::string_view tabela, std::string_view idExpr,
                               std::string_view descExpr, std::string_view from);
