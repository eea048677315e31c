#include "data/sql.h"

#include <cstddef>
#include <optional>

#include "data/globals.h"
#include "runtime/core/datetime.h"
#include "runtime/core/text.h"
#include "runtime/core/utf8.h"
#include "runtime/ui/message.h"

namespace {

// The quoted body of a literal holds at most this many characters.
constexpr std::size_t BodyLimit = 9999;

// Shown when the driver reports a failure without words of its own.
constexpr std::string_view NoDriverMessage =
    "O banco de dados não aceitou o comando e não informou o motivo.";

void showSqlError(std::string_view statement) {
    std::string text = rt::db::fileerror();
    if (rt::clip(text).empty()) text = NoDriverMessage;
    text += "|Comando SQL: ";
    text += statement;
    rt::ui::message(text, "Erro SQL (" + std::to_string(rt::db::errorcode()) + ")", rt::ui::Icon::Stop,
                    rt::ui::Ok);
}

bool isQuery(std::string_view statement) {
    static constexpr std::string_view select = "SELECT";
    if (statement.size() < select.size()) return false;
    for (std::size_t i = 0; i < select.size(); ++i) {
        char c = statement[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != select[i]) return false;
    }
    return true;
}

// `sql` is opened on its first use on a thread and stays open: its use
// counter only grows.
int ensureOpen(rt::db::Table& t) { return t.isOpen() ? 0 : t.open(); }

std::string queryInto(rt::db::Table& t, std::string_view statement) {
    if (&t == &sql && ensureOpen(t) != 0) {
        showSqlError(statement);
        return {};
    }
    if (t.sendSQL(statement) != 0) {
        showSqlError(statement);
        return {};
    }
    int rc = t.next();
    if (rc == 0) return "1";
    if (rc == rt::db::RecordNotAvailable) {
        t.clear();
        return {};
    }
    showSqlError(statement);
    return {};
}

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::string QUERYSQL(std::string_view statement, rt::db::Table* table) {
    if (table) return queryInto(*table, statement);

    if (ensureOpen(sql) != 0) {
        sql.clear();
        showSqlError(statement);
        return {};
    }
    sql.clear();
    // A failure is a failure whatever the driver says about it; a notice or
    // warning comes back as success and never reaches here.
    if (sql.sendSQL(statement) != 0) {
        showSqlError(statement);
        return {};
    }
    if (!isQuery(statement)) return "1";
    int rc = sql.next();
    if (rc == 0) return std::string(sql.rec.c1.clipped());
    sql.clear();
    if (rc != rt::db::RecordNotAvailable) showSqlError(statement);
    return {};
}

std::string TXTSQL(std::string_view text, rt::Byte flag) {
    std::string_view kept = rt::clip(text);
    if (kept.empty() || text.front() == '\0') return flag == 1 ? "' '" : "Null";
    std::string utf8;   // bytes of the Windows code page made UTF-8
    if (!rt::isUtf8(kept)) kept = utf8 = rt::asUtf8(kept);

    // Asked only when there is a backslash: most texts have none.
    std::optional<Backslashes> form;
    std::string body;
    body.reserve(kept.size() + 8);
    std::size_t chars = 0;
    std::size_t i = 0;
    while (i < kept.size()) {
        std::size_t len = 1;
        while (i + len < kept.size() && isContinuation(static_cast<unsigned char>(kept[i + len]))) ++len;
        std::string_view ch = kept.substr(i, len);
        i += len;
        if (ch == "\r" || ch.front() == '\0') continue;
        std::size_t width = 1;
        if (ch == "'") {
            width = 2;
        } else if (ch == "\\") {
            if (!form) form = backslashForm();
            width = *form == Backslashes::Plain ? 1 : 2;
        }
        // A doubled quote or backslash is never split: cut before the pair.
        if (chars + width > BodyLimit) break;
        for (std::size_t k = 0; k < width; ++k) body += ch;
        chars += width;
    }
    return (form == Backslashes::Escaped ? "E'" : "'") + body + "'";
}

Backslashes backslashForm() {
    if (glo::versao_postgresql < 9) return Backslashes::Doubled;
    if (rt::db::connectionString().empty()) return Backslashes::Plain;  // nothing can be sent
    switch (rt::db::standardConformingStrings()) {
    case 1: return Backslashes::Plain;
    case 0: return Backslashes::Doubled;
    default: return Backslashes::Escaped;
    }
}

std::string DTSQL(rt::Long date) {
    if (date <= 0) return "Null";
    std::string iso = rt::dateToIso(date);
    if (iso.empty()) return "Null";
    return "'" + iso + "'";
}

std::string tableSql(std::string_view physical) {
    std::string out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t dot = physical.find('.', from);
        std::string part(physical.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from));
        for (char& c : part)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        bool plain = !part.empty() && !(part[0] >= '0' && part[0] <= '9');
        for (char c : part) plain = plain && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
        if (plain) {
            out += part;
        } else {
            out += '"';
            for (char c : part) {
                if (c == '"') out += '"';
                if (c != '\0') out += c;
            }
            out += '"';
        }
        if (dot == std::string_view::npos) return out;
        out += '.';
        from = dot + 1;
    }
}
