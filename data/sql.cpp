#include "data/sql.h"

#include <cstddef>

#include "data/globals.h"
#include "runtime/core/datetime.h"
#include "runtime/core/text.h"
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

// standard_conforming_strings of this thread's connection, asked once per
// connection string over a channel of its own, so that the caller's `sql`
// rows and the thread's error state stay as they were.
bool standardConformingStrings() {
    thread_local std::string knownFor;
    thread_local bool knownOn = true;
    thread_local rt::db::TableOf<SqlRecord> channel;

    const std::string& conn = rt::db::connectionString();
    if (conn.empty()) return true;
    if (!knownFor.empty() && knownFor == conn) return knownOn;

    int code = rt::db::errorcode();
    std::string message = rt::db::fileerror(), state = rt::db::fileerrorcode();
    bool on = true;
    bool answered = false;
    if (ensureOpen(channel) == 0 && channel.sendSQL("SHOW standard_conforming_strings") == 0 &&
        channel.next() == 0) {
        on = rt::lower(rt::clip(channel.rec.c1.str())) != "off";
        answered = true;
    }
    rt::db::setError(code, message, state);
    // A failed question (say, inside a transaction the server already aborted)
    // is asked again next time; meanwhile the server's default holds.
    if (answered) {
        knownFor = conn;
        knownOn = on;
    }
    return on;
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

    // Asked only when there is a backslash: most texts have none.
    int doubleBackslash = -1;  // not yet known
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
            if (doubleBackslash < 0)
                doubleBackslash = (glo::versao_postgresql < 9 || !standardConformingStrings()) ? 1 : 0;
            width = doubleBackslash ? 2 : 1;
        }
        // A doubled quote or backslash is never split: cut before the pair.
        if (chars + width > BodyLimit) break;
        for (std::size_t k = 0; k < width; ++k) body += ch;
        chars += width;
    }
    return "'" + body + "'";
}

std::string DTSQL(rt::Long date) {
    if (date <= 0) return "Null";
    std::string iso = rt::dateToIso(date);
    if (iso.empty()) return "Null";
    return "'" + iso + "'";
}
