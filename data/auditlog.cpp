/*
 * Builds the INSERT statements of the audit log and sends the single-row one. GRAVALOG takes its
 * text from auditStatement, which follows the process-wide form unless the caller names one.
 * auditRowsStatement lets the server produce the rows from a query and only returns the text, so
 * its caller must send it.
 */
#include "data/auditlog.h"

#include <atomic>
#include <charconv>

#include "data/globals.h"
#include "data/sql.h"
#include "platform/access/access.h"
#include "platform/host.h"
#include "runtime/core/text.h"

namespace {

// The company as an SQL number: digits as given, Null when empty or not a number.
std::string companyNumber(std::string_view text) {
    std::string_view t = rt::clip(text);
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    long long n = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    // The whole text must be one integer: " 12 " gives 12 and "007" gives 7, while "12a" or a
    // number too large for long long gives Null.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return "Null";
    return std::to_string(n);
}

std::string loginName() {
    return std::string(rt::charPrefix(useraccess::ds_CurrentLogin(useraccess::Operator(AppNumQueue.appnum())), 20));
}

// Atomic because threads may write log rows while the form is read or set.
std::atomic<AuditForm> form_{AuditForm::Program};

}  // namespace

void setAuditForm(AuditForm form) { form_ = form; }
AuditForm auditForm() { return form_; }

std::string auditStatement(std::string_view operacao, std::string_view tabela, std::string_view id,
                           std::string_view descricao, std::optional<std::string_view> id_empresa, AuditForm form,
                           rt::Byte alerta) {
    const std::string station(rt::charPrefix(host::computerName(), 19));
    const std::string company =
        id_empresa ? companyNumber(*id_empresa) : std::to_string(glo::id_empresa);
    // This form records no operator, so the login is not looked up.
    if (form == AuditForm::Maintenance) {
        auto q = [](std::string_view t) { return TXTSQL(t, 1); };
        return "INSERT INTO dulvan.log (nome_cpd, nome_usuario, operacao, tabela, id, descricao, id_empresa, alerta) "
               "VALUES    (" +
               q(station) + "," + q("") + "," + q(operacao) + "," + q(tabela) + "," + q(rt::clip(id)) + "," +
               q(descricao) + "," + company + ",'" + std::to_string(alerta) + "');";
    }
    return "INSERT INTO dulvan.log (nome_cpd, nome_usuario, operacao, tabela, id, descricao, id_empresa) VALUES    (" +
           TXTSQL(station) + "," + TXTSQL(loginName()) + "," + TXTSQL(operacao) + "," + TXTSQL(tabela) + "," +
           TXTSQL(rt::clip(id)) + "," + TXTSQL(descricao) + "," + company + ");";
}

// Ignores the form set for the process: the rows have the program's columns, the current operator
// and the global company.
std::string auditRowsStatement(std::string_view operacao, std::string_view tabela, std::string_view idExpr,
                               std::string_view descExpr, std::string_view from) {
    const std::string station(rt::charPrefix(host::computerName(), 19));
    // Stored as GRAVALOG stores texts: trailing blanks off, empty as NULL.
    auto text = [](std::string_view e) { return "NULLIF(rtrim((" + std::string(e) + ")::text), '')"; };
    return "INSERT INTO dulvan.log (nome_cpd, nome_usuario, operacao, tabela, id, descricao, id_empresa) SELECT " +
           TXTSQL(station) + "," + TXTSQL(loginName()) + "," + TXTSQL(operacao) + "," + TXTSQL(tabela) + "," +
           text(idExpr) + "," + text(descExpr) + "," + std::to_string(glo::id_empresa) + " FROM " + std::string(from) +
           ";";
}

rt::Byte GRAVALOG(std::string_view operacao, std::string_view tabela, std::string_view id,
                  std::string_view descricao, std::optional<std::string_view> id_empresa, rt::Byte) {
    // Form and alerta are left to their defaults, so the form is read anew on each call and alerta
    // is 0.
    return QUERYSQL(auditStatement(operacao, tabela, id, descricao, id_empresa)).empty() ? 0 : 1;
}
