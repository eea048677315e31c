/*
 * Supplies the steps a directory report shares, from choosing the printer to previewing the
 * finished pages. A report passes runReport a callback that draws the pages, and that callback can
 * call reportPageHeader for the top of each one. Queries go through a table of ReportRow: open,
 * sendSQL, next until it returns nonzero, then close, with values read by select-list position.
 */
#include "directory/reports.h"

#include "runtime/core/picture.h"

namespace lumo3 {

std::string issuedAt() {
    return "Emitido em " + rt::format(std::to_string(rt::today()), "d06") + " às " +
           rt::format(std::to_string(rt::clock()), "t01");
}

void reportPageHeader(rt::report::Report& r, std::string title, std::vector<std::pair<int, std::string>> columns) {
    // The rules and the right-aligned issue date stay inside the margins, but the column x
    // positions are used as given, so callers must already count the left margin in them.
    const int left = r.margins().left, right = r.pageSize().width - r.margins().right;
    const int top = r.margins().top;
    rt::report::Font big{"Times New Roman", 14, true}, bold{"Times New Roman", 9, true};
    r.text(left, top, "Relatório Assinantes", big);
    r.text(left, top + 280, issuedAt(), {"Times New Roman", 8}, right - left, rt::report::Align::Right);
    if (!title.empty()) r.text(left, top + 280, title, bold);
    r.line(left, top + 480, right, top + 480);
    for (auto& [x, caption] : columns) r.text(x, top + 520, caption, bold);
    r.line(left, top + 720, right, top + 720);
}

const rt::db::TableDecl& ReportRow::decl() {
    // Built once, on the first call. All twelve fields name the same catalog column because the
    // readers below send their own statements, so what c1 to c12 hold depends on the order of the
    // select list.
    static const rt::db::TableDecl d = rt::db::declare<ReportRow>("relrow", "REL", rt::db::Driver::ODBC)
                                           .physical("pg_catalog.pg_namespace")
                                           .field("C1", &ReportRow::c1, rt::db::none, "nspname")
                                           .field("C2", &ReportRow::c2, rt::db::none, "nspname")
                                           .field("C3", &ReportRow::c3, rt::db::none, "nspname")
                                           .field("C4", &ReportRow::c4, rt::db::none, "nspname")
                                           .field("C5", &ReportRow::c5, rt::db::none, "nspname")
                                           .field("C6", &ReportRow::c6, rt::db::none, "nspname")
                                           .field("C7", &ReportRow::c7, rt::db::none, "nspname")
                                           .field("C8", &ReportRow::c8, rt::db::none, "nspname")
                                           .field("C9", &ReportRow::c9, rt::db::none, "nspname")
                                           .field("C10", &ReportRow::c10, rt::db::none, "nspname")
                                           .field("C11", &ReportRow::c11, rt::db::none, "nspname")
                                           .field("C12", &ReportRow::c12, rt::db::none, "nspname")
                                           .done();
    return d;
}

std::string cut(std::string_view text, std::size_t n) { return std::string(rt::charPrefix(text, n)); }

// Only the CR LF pair splits; a lone LF stays inside its line. An empty text gives no lines, while
// "A\r\nB\r\n" gives "A", "B" and a final empty line.
std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    for (std::size_t start = 0;;) {
        std::size_t end = text.find("\r\n", start);
        out.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 2;
    }
    return out;
}

std::vector<rt::ui::Choice::Item> directoryMunicipalities() {
    std::vector<rt::ui::Choice::Item> out;
    rt::db::TableOf<ReportRow> q;
    q.open();
    // A refused statement skips the loop and gives an empty list. Index 1 is the id, 2 the name
    // and 3 the state.
    if (q.sendSQL("select id_municipio,nome,estado from lumo.municipios order by nome") == 0)
        while (q.next() == 0) out.push_back({std::string(q.rec[2]) + " - " + std::string(q.rec[3]), std::string(q.rec[1])});
    q.close();
    return out;
}

std::string municipalityFilter(rt::Long municipio) {
    // The id stands in for the name until a row is read, so a failed query or an unknown id still
    // gives a usable caption.
    std::string name = std::to_string(municipio);
    rt::db::TableOf<ReportRow> q;
    q.open();
    if (q.sendSQL("select nome, estado from lumo.municipios where id_municipio=" + std::to_string(municipio)) == 0 &&
        q.next() == 0)
        name = std::string(q.rec[1]) + " - " + std::string(q.rec[2]);
    q.close();
    return "Município: " + name;
}

bool runReport(rt::report::Report& r, const std::function<void(rt::report::Report&)>& fill) {
    if (!rt::report::printerDialog(r)) return false;
    rt::ui::setCursor(rt::ui::Cursor::Wait);
    fill(r);
    // Ends the page that fill left open, before the preview receives the report.
    r.endPage();
    rt::ui::setCursor(rt::ui::Cursor::Normal);
    rt::report::previewAndPrint(r);
    return true;
}

}  // namespace lumo3
