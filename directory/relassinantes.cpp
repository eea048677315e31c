/*
 * Prints a municipality's phone numbers grouped by neighbourhood, and runs the window that chooses
 * them. The window's two lists set the municipality and neighbourhood; its print button passes
 * both to subscriberReport, which sends a single statement and turns each row into a band. The
 * rows must arrive sorted by neighbourhood, because a heading is printed whenever the
 * neighbourhood id changes. Group and report totals travel in the rows themselves, so nothing is
 * summed while printing.
 */
#include "directory/relassinantes.h"

#include <cstdlib>

#include "data/globals.h"
#include "directory/reports.h"
#include "runtime/ui/message.h"
#include "runtime/ui/window.h"

namespace lumo3 {

namespace {
// Columns across the page (thousandths of an inch).
constexpr int NameX = 400, ClientX = 4300, PhoneX = 5000, DeliveryX = 6600, RightX = 7868;
}  // namespace

// The test on a.id_municipio drops numbers without a subscriber despite the outer join, since
// their "a" columns are null. Sorting by id_bairro first keeps each group together; PostgreSQL
// puts the null ids last. The window counts repeat on every row: column 11 holds the
// neighbourhood's numbers, column 12 the whole report's. Columns are read by position, counted
// from 1, so a change to the select list must be carried into subscriberReport.
std::string subscriberReportQuery(rt::Long municipio, rt::Long bairro) {
    std::string filter = "a.id_municipio=" + std::to_string(municipio);
    if (bairro != 0 && bairro != AllNeighbourhoods) filter += " AND a.id_bairro=" + std::to_string(bairro);
    // The counts come with the rows, so that no band needs a statement of its
    // own; a neighbourhood of subscribers without one (imports make them) is
    // one group too.
    return "select a.nome, t.descricao, a.endereco, a.numero, b.nome, tel.ddd, tel.telefone, a.id_bairro, "
        "a.cliente_lista, tel.ramal, count(*) over (partition by a.id_bairro), count(*) over () "
        "from lumo.telefones as tel left outer join lumo.assinantes as a on (tel.id_assinante=a.id_assinante) "
        "left outer join lumo.tipologr as t on (a.tipologr=t.abrev) "
        "left outer join lumo.bairros as b on (a.id_bairro=b.id_bairro) where " + filter +
        " order by a.id_bairro, b.nome, a.endereco, a.numero, a.nome";
}

void subscriberReport(rt::report::Report& r, rt::Long municipio, rt::Long bairro) {
    using rt::report::Band;
    r.setPageHeader([](rt::report::Report& p) {
        reportPageHeader(p, {}, {{NameX, "Nome/Endereço"}, {PhoneX, "Telefone"}, {DeliveryX + 100, "Data Entrega"}});
    }, 800);
    const std::string query = subscriberReportQuery(municipio, bairro);
    rt::db::TableOf<ReportRow> q;
    q.open();
    // The start value of `group` matches no neighbourhood id, not even the empty one, so the first
    // row opens a group.
    std::string total, group = "\x01";
    long long done = 0;
    const bool sent = q.sendSQL(query) == 0;
    if (!sent) {
        rt::ui::message(rt::db::fileerror(), "Erro SQL", rt::ui::Icon::Stop);
    } else {
        int err;
        while ((err = q.next()) == 0) {
            const auto& row = q.rec;
            total = std::string(row[12]);
            if (row[8] != group || done == 0) {
                group = std::string(row[8]);
                std::string bairroName = cut(row[5], 50), count = std::string(row[11]);
                r.groupBand(LineHeight * 2, [&](Band& b) {
                    rt::report::Font bold = BodyFont;
                    bold.bold = true;
                    b.text(NameX, 60, bairroName, bold);
                    b.text(PhoneX - 1500, 60, "Qtde Telefone neste Bairro:", bold);
                    b.text(PhoneX + 300, 60, count == "0" ? "" : count, bold);
                });
            }
            // Neighbourhood, street type, street and number make one line: "Centro", "Rua", "das
            // Flores" and "12" give "Centro - Rua das Flores  Nº 12".
            std::string endereco = cut(std::string(row[5]) + " - " + std::string(row[2]) + " " +
                                           std::string(row[3]) + "  Nº " + std::string(row[4]), 100);
            std::string telefone = "(" + std::string(row[6]) + ") " + std::string(row[7]);
            // The extension is added only when above zero: DDD 79, number 32221234 and extension
            // 12 give "(79) 32221234 R. 12".
            if (std::atol(std::string(row[10]).c_str()) > 0) telefone += " R. " + std::string(row[10]);
            std::string nome = cut(row[1], 60), cliente = row[9] == "S" ? "(Cliente)" : "";
            telefone = cut(telefone, 24);
            // Two text lines and a gap of 40. The three lines draw the sides and bottom of the box
            // in the delivery column.
            r.band(LineHeight * 2 + 40, [&](Band& b) {
                b.text(NameX, 0, nome, BodyFont);
                b.text(NameX, LineHeight, endereco, BodyFont);
                if (!cliente.empty()) b.text(ClientX, 0, cliente, BodyFont);
                b.text(PhoneX, 0, telefone, BodyFont);
                b.line(DeliveryX, 0, DeliveryX, LineHeight * 2);
                b.line(RightX, 0, RightX, LineHeight * 2);
                b.line(DeliveryX, LineHeight * 2, RightX, LineHeight * 2);
            });
            // Progress is reported at every 500th row, and a false answer ends the loop. `err` is
            // then still 0, so no error message follows.
            if (++done % 500 == 0 && !r.progress(done, std::atoll(total.c_str()))) break;
        }
        // RecordNotAvailable is the normal end of the rows; any other code is shown, and the rows
        // already printed stay in the report.
        if (err != 0 && err != rt::db::RecordNotAvailable)
            rt::ui::message(rt::db::fileerror(), "Erro (" + std::to_string(err) + ")", rt::ui::Icon::Stop);
    }
    q.close();
    // A failed statement has shown its own message, so the note about no rows is left to one that
    // ran and found nothing.
    if (sent && done == 0) {
        std::string where = "Todos";
        if (bairro != 0 && bairro != AllNeighbourhoods) {
            where = std::to_string(bairro);
            // The first result is closed by now, so `q` can be opened again for the name. If that
            // lookup fails, the note keeps the neighbourhood's number.
            q.open();
            if (q.sendSQL("select nome from lumo.bairros where id_bairro=" + std::to_string(bairro)) == 0 && q.next() == 0)
                where = std::string(q.rec[1]);
            q.close();
        }
        rt::report::noRows(r, municipalityFilter(municipio) + "   Bairro: " + where, NameX);
    }
    // Printed in every case; without a row `total` is still empty and the figure stays blank.
    r.band(LineHeight * 3, [&](Band& b) {
        rt::report::Font bold = BodyFont;
        bold.bold = true;
        b.line(NameX, 40, RightX, 40);
        b.text(PhoneX - 1500, 100, "Total de Telefones no Relatório:", bold);
        b.text(PhoneX + 300, 100, total == "0" ? "" : total, bold);
    });
}

}  // namespace lumo3

void RELASSINANTES() {
    rt::Long municipio = 0, bairro = 0;
    rt::ui::Window w("Relatório Assinantes", 420, 160);
    w.remember("lumo3.INI", "RelAssinantes");
    auto mun = w.dropList("Município", municipio);
    mun.items(lumo3::directoryMunicipalities());
    auto bai = w.dropList("Bairro:", bairro);
    auto emitir = w.button("&Emitir");
    auto cancelar = w.button("&Cancelar");

    // The neighbourhoods of the chosen municipality after "Todos".
    auto neighbourhoods = [&] {
        std::vector<rt::ui::Choice::Item> items{{"Todos", std::to_string(lumo3::AllNeighbourhoods)}};
        rt::db::TableOf<lumo3::ReportRow> q;
        q.open();
        if (q.sendSQL("select id_bairro, nome from lumo.bairros where id_municipio=" + std::to_string(municipio) +
                      " order by nome") == 0)
            while (q.next() == 0) items.push_back({std::string(q.rec[2]), std::string(q.rec[1])});
        q.close();
        bai.items(items);
    };
    w.open();
    neighbourhoods();
    while (auto e = w.next()) {
        if (e.accepted(mun)) {
            // Another municipality: its neighbourhoods, all of them until one is chosen.
            bairro = lumo3::AllNeighbourhoods;
            neighbourhoods();
            bai.select(1);
            w.display();
        } else if (e.pressed(emitir)) {
            rt::report::Report r("Relatório Assinantes");
            lumo3::runReport(r, [&](rt::report::Report& rep) { lumo3::subscriberReport(rep, municipio, bairro); });
        } else if (e.pressed(cancelar)) {
            w.close();
        }
    }
    GlobalResponse = 2;
}
