#pragma once
// What the directory's graphical reports share: the page header with the
// issue date and the column titles, the reading of a report's one statement
// with texts of any length, and a run from the printer dialog to the preview.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/text.h"
#include "runtime/db/table.h"
#include "runtime/report/report.h"
#include "runtime/ui/window.h"

namespace lumo3 {

// "Emitido em dd/mm/yyyy às hh:mm", now.
std::string issuedAt();

// The page header: "Relatório Assinantes", a title under it (may be empty),
// the issue date, and the column titles at their x positions over a rule.
void reportPageHeader(rt::report::Report& r, std::string title,
                      std::vector<std::pair<int, std::string>> columns);

// One row of a report statement, columns by position, each up to 2,047
// characters (the pass-through table cuts its columns at 79).
struct ReportRow {
    rt::CString<2048> c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12;
    std::string_view operator[](int column) const {
        const rt::CString<2048>* c[] = {&c1, &c2, &c3, &c4, &c5, &c6, &c7, &c8, &c9, &c10, &c11, &c12};
        return c[column - 1]->clipped();
    }
    static const rt::db::TableDecl& decl();
};

// The text cut to `n` characters.
std::string cut(std::string_view text, std::size_t n);

// Splits a text at its CR LF line breaks.
std::vector<std::string> lines(std::string_view text);

// The directory municipalities as "name - state" with their ids, in name order.
std::vector<rt::ui::Choice::Item> directoryMunicipalities();

// "Município: CURITIBA - PR" for the filters printed under an empty result
// (the id alone when no row has it).
std::string municipalityFilter(rt::Long municipio);

// Asks for the printer, builds the pages with `fill` under the wait cursor
// and shows the preview (printing when the user asks). False when the
// printer dialog was cancelled.
bool runReport(rt::report::Report& r, const std::function<void(rt::report::Report&)>& fill);

// The report line height for the body font.
inline constexpr int LineHeight = 160;
inline const rt::report::Font BodyFont{"Times New Roman", 8};

}  // namespace lumo3
