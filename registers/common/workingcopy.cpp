/*
 * Keeps a temporary table's rows in the program as base64 JSON and rebuilds the table from them
 * when the connection has lost it. A caller uses createStatement() first, remember() after each
 * change and restore() before relying on the table. Only what the last successful remember() read
 * can come back.
 */
#include "registers/common/workingcopy.h"

#include "data/connection.h"
#include "registers/common/search.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"

namespace registers {

// The prefix is 8 characters and must be followed by a name; its case does not matter.
bool isWorkingCopy(std::string_view tableName) {
    return tableName.size() > 8 && rt::lower(tableName.substr(0, 8)) == "pg_temp.";
}

WorkingCopy::WorkingCopy(std::string bare, std::string like, std::string including)
    : bare_(std::move(bare)), like_(std::move(like)), including_(std::move(including)), name_("pg_temp." + bare_) {}

std::string WorkingCopy::createStatement() const {
    // The column list is empty because every column comes from the parent table.
    if (inherits_) return "CREATE TEMP TABLE IF NOT EXISTS " + bare_ + " () INHERITS (" + like_ + ")";
    return "CREATE TEMP TABLE IF NOT EXISTS " + bare_ + " (LIKE " + like_ + " " + including_ + ")";
}

void WorkingCopy::remember() {
    // Read in pieces the pass-through takes whole: base64 has no blanks to lose.
    startup::Outcome o;
    // Pieces are numbered from 0: 450 characters give i = 0 to 2, since 449 / 200 is 2. ORDER BY i
    // is needed, as the pieces are joined in the order they arrive.
    auto rows = startup::allRows(
        "SELECT substr(b, 1 + 200 * i, 200) FROM (SELECT translate(encode(convert_to(coalesce(json_agg(t)::text, '[]'), "
        "'UTF8'), 'base64'), E'\\n', '') AS b FROM " + name_ + " t) j, generate_series(0, (length(b) - 1) / 200) i "
        "ORDER BY i",
        &o);
    // A failed read leaves the rows of the last good one in place.
    if (!o.ok) return;
    std::string all;
    for (const auto& r : rows)
        if (!r.empty()) all += r[0];
    rows_ = std::move(all);
}

void WorkingCopy::sayRestored() {
    rt::ui::message("A conexão com o banco de dados foi perdida e restabelecida. As linhas digitadas foram mantidas.",
                    "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok);
}

bool WorkingCopy::restore(bool say) {
    remade_ = false;
    // Asked quietly: a link lost since the last statement fails this first
    // question, and the next one runs on a new connection.
    const std::string probe = "SELECT to_regclass('" + name_ + "') IS NOT NULL";
    startup::Outcome o;
    auto row = startup::firstRow(probe, &o);
    if (!o.ok) row = startup::firstRow(probe, &o);
    if (!o.ok) return true;   // the statements that follow report it
    if (!row.empty() && (row[0] == "1" || row[0] == "t" || row[0] == "true")) return true;
    startup::Outcome made = startup::exec(createStatement());
    // json_populate_recordset matches JSON keys to column names, so the rows take the new table's
    // shape.
    if (made.ok)
        made = startup::exec("INSERT INTO " + name_ + " SELECT * FROM json_populate_recordset(NULL::" + name_ +
                             ", convert_from(decode(" + search::literal(rows_.empty() ? "W10=" : rows_) +
                             ", 'base64'), 'UTF8')::json)");
    if (!made.ok) {
        startup::showSqlError(made, "CREATE TEMP TABLE " + bare_);
        return false;
    }
    remade_ = true;
    if (say) sayRestored();
    return true;
}

}  // namespace registers
