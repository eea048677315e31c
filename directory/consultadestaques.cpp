/*
 * Turns one joined query into list rows and lets the user open the subscriber behind the current
 * row. Each row carries its subscriber's id in its position text; the window reads it back, loads
 * the shared lumoassi buffer and hands it to the subscriber form through GlobalRequest and
 * GlobalResponse. The list is queried again only when the form reports completion.
 */
#include "directory/consultadestaques.h"

#include <vector>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/lumo.h"
#include "directory/lumoassi.h"
#include "registers/common/frame.h"
#include "registers/common/search.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/ui/window.h"

namespace {

// Rows shown at most: a pattern as wide as "%" stops here.
constexpr int MaxRows = 1000;

std::string cut(std::string_view s, std::size_t n) { return std::string(rt::charPrefix(rt::clip(s), n)); }

// One row per phone of the subscriber behind each matching highlight (one
// with blank phone columns when it has none); the subscriber's id is the
// row's position.
std::vector<rt::ui::Row> search(const std::string& text, rt::Long municipality) {
    const std::string m = std::to_string(municipality);
    // Left joins keep a highlight that has no subscriber or no phone. ONLY leaves out rows of
    // tables inheriting from lumo.telefones. The parentheses around the OR keep the name condition
    // binding for both municipality tests.
    std::string statement =
        "SELECT d.nome, a.tipologr, a.endereco, a.numero, t.ddd, t.telefone, a.id_assinante FROM lumo.destaques d"
        " LEFT JOIN lumo.assinantes a ON a.id_assinante = d.id_assinante"
        " LEFT JOIN ONLY lumo.telefones t ON t.id_assinante = d.id_assinante WHERE " +
        registers::search::like("d.nome", text, registers::search::Like::Pattern).condition +
        " AND (d.id_municipio=" + m + " OR a.id_municipio=" + m + ") LIMIT " + std::to_string(MaxRows);
    // Opened on a thread's first search and kept open for its later ones.
    thread_local rt::db::TableOf<SqlRecord> channel;
    if (!channel.isOpen()) channel.open();
    std::vector<rt::ui::Row> rows;
    if (QUERYSQL(statement, &channel) != "1") return rows;
    int n = 0;
    // The query has already put the first row in the record, so it is used before next() is
    // called.
    do {
        auto& r = channel.rec;
        std::string phone(rt::clip(r.c6));
        rt::ui::Row row;
        // A number the join did not find stays blank.
        auto number = [](std::string_view v, const char* picture) {
            return rt::clip(v).empty() ? std::string() : rt::format(rt::clip(v), picture);
        };
        row.cells = {cut(r.c1, 60), cut(r.c2, 4), cut(r.c3, 60), number(r.c4, "n05"), number(r.c5, "n3"),
                     phone.empty() ? std::string() : rt::format(phone, "p<###-####p")};
        // The running number keeps positions distinct when a subscriber has several phones: the
        // third row of subscriber 812 becomes "3:812".
        row.position = std::to_string(++n) + ":" + std::string(rt::clip(r.c7));
        rows.push_back(std::move(row));
    } while (channel.next() == 0);
    return rows;
}

}  // namespace

void CONSULTADESTAQUES(std::string text, rt::Long municipality) {
    rt::ui::Window w("Consulta Destaques", 780, 420);
    w.resizable(true);
    w.remember("lumo3.INI", "ConsultaDestaques");
    using rt::ui::Align;
    auto list = w.list({{"Nome", "s60", 26, Align::Left}, {"Logr", "s4", 5, Align::Left},
                        {"Endereço", "s60", 20, Align::Left}, {"Nº", "", 5, Align::Right},
                        {"DDD", "", 3, Align::Right}, {"Telefone", "", 10, Align::Left}});
    rt::ui::VectorSource rows;
    list.source(rows).rows(15);
    auto edit = w.button("&Editar");
    auto close = w.button("&Fechar");

    auto refresh = [&] {
        rows.set(search(text, municipality));
        list.reset(rt::ui::Direction::Forward);
        if (!list.empty() && list.highlighted() < 0) list.highlight(0);
    };
    bool opened = lumoassi.open() == 0;
    w.open();
    while (auto e = w.next()) {
        if (e.open()) {
            refresh();
            w.select(list);
        } else if (e.pressed(close)) {
            w.close();
        } else if (e.pressed(edit) || (e.kind == rt::ui::EventKind::Key && e.control == list.id() &&
                                       e.key == rt::ui::Key::DoubleClick)) {
            const rt::ui::Row* r = list.current();
            if (!r) continue;
            lumoassi.clear();
            // The id is what follows the colon: "3:812" gives 812. A highlight without a
            // subscriber has nothing there and gives 0.
            lumoassi.rec.id_assinante =
                static_cast<rt::Long>(std::strtol(r->position.substr(r->position.find(':') + 1).c_str(), nullptr, 10));
            if (lumoassi.get() != 0) continue;
            lumoassi.watch();
            lumoassi.reget(lumoassi.position());
            GlobalRequest = registers::ChangeRecord;
            UPDATELUMOASSI();
            GlobalRequest = 0;
            if (GlobalResponse == registers::RequestCompleted) refresh();
        }
    }
    if (opened) lumoassi.close();
    // Replaces whatever the form answered last, so the caller sees a cancelled request even after
    // saved edits.
    GlobalResponse = registers::RequestCancelled;
}
