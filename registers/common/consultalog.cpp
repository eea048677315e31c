/*
 * Shows audit rows that match up to three optional filters. The window's entries edit local copies
 * of the arguments; on opening and on each search, refresh() passes them to query(), which builds
 * the statement, reads the rows through a per-thread channel and returns them oldest first. The
 * list then shows that vector and takes the focus when it has rows.
 */
#include "registers/common/consultalog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "data/globals.h"
#include "data/sql.h"
#include "runtime/core/text.h"
#include "runtime/ui/window.h"

namespace {

std::string cut(std::string_view s, std::size_t n) { return std::string(rt::charPrefix(rt::clip(s), n)); }

// The matching rows, newest last; empty after a refused query (shown by QUERYSQL).
std::vector<rt::ui::Row> query(const std::string& operacao, const std::string& tabela, const std::string& id) {
    std::string where;
    // Adds one equality condition, the first after "where" and later ones after "and". A blank
    // filter adds nothing, so with all three blank the statement has no condition and only the
    // limit bounds it.
    auto add = [&](const char* column, const std::string& value) {
        if (rt::clip(value).empty()) return;
        where += where.empty() ? "where " : " and ";
        where += std::string(column) + "=" + TXTSQL(rt::clip(value));
    };
    add("tabela", tabela);
    add("id", id);
    add("operacao", operacao);
    // The description comes first: the widest column of the channel holds it whole.
    std::string statement =
        "select descricao,to_char(data,'DD/MM/YYYY HH24:MI'),nome_cpd,nome_usuario,operacao,tabela,id "
        "from dulvan.log " + where + " order by data DESC limit 500;";
    // One channel per thread, opened on first use and left open for later searches.
    thread_local rt::db::TableOf<SqlRecord> channel;
    if (!channel.isOpen()) channel.open();
    std::vector<rt::ui::Row> rows;
    // After "1" the first row is already in the channel's record, so the loop below uses it before
    // calling next().
    if (QUERYSQL(statement, &channel) != "1") return rows;
    int counter = 9999;
    do {
        auto& r = channel.rec;
        rt::ui::Row row;
        // The cells follow the list's column order, not the select's: c1, the description, goes
        // last. A change to the select or the headings must be matched here.
        row.cells = {cut(r.c2, 16), cut(r.c3, 15), cut(r.c4, 15), cut(r.c5, 3),
                     cut(r.c6, 15), cut(r.c7, 24), cut(r.c1, 100)};
        // Rows arrive newest first, so the newest gets "9998" and a 500th gets "9499". All have
        // four digits, so they sort alike as text and as numbers.
        row.position = std::to_string(--counter);
        rows.push_back(std::move(row));
    } while (channel.next() == 0);
    // Chronological: the counter ascending puts the oldest of them first.
    std::reverse(rows.begin(), rows.end());
    return rows;
}

}  // namespace

void CONSULTALOG(std::string_view operacao, std::string_view tabela, std::string_view id) {
    rt::String<3> op(rt::charPrefix(operacao, 3));
    rt::String<20> tab(rt::charPrefix(tabela, 20));
    rt::String<30> ident(rt::charPrefix(id, 30));
    GlobalRequest = 0;

    rt::ui::Window w("Consulta LOG Operações", 760, 420);
    w.resizable(true);
    w.entry("Operação:", op, "s3").tip("Operação");
    w.entry("Tabela:", tab, "s20").tip("Tabela");
    w.entry("Id:", ident, "s30").tip("Id da Linha");
    auto search = w.button("&Consultar");
    search.icon("search");
    using rt::ui::Align;
    auto list = w.list({{"Data / Hora", "", 16, Align::Center}, {"Computador", "", 15, Align::Left},
                        {"Operador", "", 15, Align::Left}, {"Op.", "", 3, Align::Center},
                        {"Tabela", "", 15, Align::Left}, {"Id", "", 24, Align::Left},
                        {"Descrição", "", 100, Align::Left}});
    rt::ui::VectorSource rows;
    list.source(rows).rows(15);

    auto refresh = [&] {
        rt::ui::setCursor(rt::ui::Cursor::Wait);
        // The old rows go before the query runs, so a refused query leaves an empty list.
        rows.set({});
        rows.set(query(std::string(op.clipped()), std::string(tab.clipped()), std::string(ident.clipped())));
        list.reset(rt::ui::Direction::Backward);
        if (!list.empty()) w.select(list);
        rt::ui::setCursor(rt::ui::Cursor::Normal);
    };
    w.open();
    while (auto e = w.next()) {
        // The opening event runs the first search, so preset filters show their rows without a
        // click.
        if (e.open()) refresh();
        else if (e.pressed(search)) refresh();
    }
    GlobalResponse = 2;
}
