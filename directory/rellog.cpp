// The change-log report: what the subscriber import found, one kind at a
// time, per subscriber with its current numbers, legal entities first.
#include <cstdlib>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/lumo.h"
#include "directory/lumomun.h"
#include "directory/relassinantes.h"
#include "directory/reports.h"
#include "registers/common/frame.h"
#include "runtime/core/picture.h"
#include "runtime/ui/message.h"
#include "runtime/ui/window.h"

namespace lumo3 {

namespace {

// Left edges of the three columns, shared by the page header and the bands so that headings and
// text line up.
constexpr int SubscriberX = 400, PhoneX = 3300, LogX = 5200;

// `operations` goes unchanged into an SQL IN list, so each code carries its own quotes.
struct Kind {
    const char* operations;
    const char* title;
};
// Indexed by kind - 1, so the order must follow the option values #1 to #4 in RELLOG's window.
constexpr Kind Kinds[] = {
    {"'INCASS','INCTEL'", "NOVOS ASSINANTES"},
    {"'DIVNOME'", "ALTERAÇÕES NO NOME"},
    {"'NAOCONSTA'", "NÃO CONSTAM"},
    {"'DIVEND'", "ALTERAÇÕES NO ENDEREÇO"},
};

// Any value but "J" and "F", the empty one included, gets the last heading.
std::string personName(std::string_view pessoa) {
    if (pessoa == "J") return "Pessoa Jurídica";
    if (pessoa == "F") return "Pessoa Física";
    return "Pessoa não informada";
}

}  // namespace

// The period is half open: for 1 to 31 January it takes entries from the 1st up to, but not
// including, 1 February, so the whole last day counts. In the sort, J and F come before other
// values, and descending order then puts J ahead of F. Grouping by id_assinante alone lets
// PostgreSQL select the other subscriber columns only if that id is the table's primary key.
std::string changeLogQuery(rt::Long municipio, int kind, rt::Long from, rt::Long to) {
    // A kind outside 1 to 4 falls back to 1, which keeps the index inside the table: 4 gives index
    // 3, 9 gives index 0.
    const Kind& k = Kinds[(kind >= 1 && kind <= 4 ? kind : 1) - 1];
    // One row per subscriber with its numbers and its log texts, so that no
    // band needs a statement of its own. Subscribers without a kind of person
    // come after the others.
    return "SELECT coalesce(b.pessoa,''), b.nome, b.tipologr, b.endereco, b.numero, "
        "(SELECT string_agg(coalesce(t.ddd::text,'') || ' ' || rpad(coalesce(t.telefone,''),13) || ' ' || "
        "coalesce(t.tipo,'') || ' ' || coalesce(t.listar,''), E'\\r\\n' ORDER BY t.id_telefone) "
        "FROM lumo.telefones t WHERE t.id_assinante=b.id_assinante), "
        "string_agg(coalesce(a.historico,''), E'\\r\\n' ORDER BY a.data_hora, a.id_log) "
        "FROM lumo.log a JOIN lumo.assinantes b ON (a.id_assinante=b.id_assinante) "
        "WHERE b.id_municipio=" + std::to_string(municipio) + " AND a.operacao IN (" + k.operations +
        ") AND a.data_hora>=" + DTSQL(from) + "::date AND a.data_hora<" + DTSQL(to) + "::date+1 "
        "GROUP BY b.id_assinante "
        "ORDER BY coalesce(b.pessoa,'') IN ('J','F') DESC, b.pessoa DESC, upper(to_ascii(b.nome)), b.id_assinante";
}

// Prints one band per subscriber, with name and address, numbers and log texts side by side, under
// a heading for each kind of person. It relies on the order of changeLogQuery: a heading appears
// whenever the first column changes. `kind` is limited here just as in the query, so title and
// rows agree.
void changeLogReport(rt::report::Report& r, rt::Long municipio, int kind, rt::Long from, rt::Long to) {
    using rt::report::Band;
    const Kind& k = Kinds[(kind >= 1 && kind <= 4 ? kind : 1) - 1];
    const std::string title = cut(k.title, 29);
    r.setPageHeader([title](rt::report::Report& p) {
        reportPageHeader(p, title, {{SubscriberX, "Assinante"}, {PhoneX, "Telefone"}, {LogX, "Ocorrência"}});
    }, 800);
    const std::string query = changeLogQuery(municipio, kind, from, to);
    rt::db::TableOf<ReportRow> q;
    q.open();
    bool first = true;
    std::string current;
    long long done = 0;
    const bool sent = q.sendSQL(query) == 0;
    if (!sent) {
        rt::ui::message(rt::db::fileerror(), "Erro SQL", rt::ui::Icon::Stop);
    } else {
        while (q.next() == 0) {
            const auto& row = q.rec;
            // `first` is needed beside the comparison: an empty kind of person equals the initial
            // `current` and would otherwise get no heading.
            if (first || row[1] != current) {
                // Each kind of person on pages of its own.
                current = std::string(row[1]);
                std::string name = personName(current);
                // The last argument is false for the first group only, which can start on the page
                // already begun.
                r.groupBand(LineHeight * 2, [&](Band& b) {
                    rt::report::Font bold = BodyFont;
                    bold.bold = true;
                    bold.size = 10;
                    b.text(SubscriberX, 40, name, bold);
                }, !first);
                first = false;
            }
            // The name stands on the first line and the address, indented, on the next: "Maria",
            // then "    Rua das Flores, 12".
            std::vector<std::string> subscriber = lines(cut(
                std::string(row[2]) + "\r\n    " + std::string(row[3]) + " " + std::string(row[4]) + ", " +
                    std::string(row[5]), 255));
            std::vector<std::string> phones = lines(cut(row[6], 511)), log = lines(cut(row[7], 2047));
            // The longest column sets the height, with one line as the least: 2 subscriber lines,
            // 3 numbers and 1 log line give 3 * LineHeight + 60.
            std::size_t height = std::max({subscriber.size(), phones.size(), log.size(), std::size_t(1)});
            r.band(static_cast<int>(height) * LineHeight + 60, [&](Band& b) {
                for (std::size_t i = 0; i < subscriber.size(); ++i)
                    b.text(SubscriberX, static_cast<int>(i) * LineHeight, subscriber[i], BodyFont);
                for (std::size_t i = 0; i < phones.size(); ++i)
                    b.text(PhoneX, static_cast<int>(i) * LineHeight, phones[i], BodyFont);
                for (std::size_t i = 0; i < log.size(); ++i)
                    b.text(LogX, static_cast<int>(i) * LineHeight, log[i], BodyFont);
            });
            // Counts subscribers, not log entries. The total is passed as 0 because the statement
            // does not return one.
            if (++done % 500 == 0 && !r.progress(done, 0)) break;
        }
    }
    q.close();
    // `first` is still true only if no row came; a failed statement has already shown its message.
    if (sent && first)
        rt::report::noRows(r, municipalityFilter(municipio) + "   Período: " + rt::format(std::to_string(from), "d06") +
                                  " a " + rt::format(std::to_string(to), "d06") + "   Tipo: " + k.title,
                           SubscriberX);
}

}  // namespace lumo3

// Runs the window for municipality, period and kind, and prints on request until it is closed. The
// shared `lumomun` buffer serves as lookup, as the source of the name shown, and as the way the
// picker hands back its choice.
void RELLOG() {
    GlobalRequest = 0;
    lumomun.open();
    // Closes the table on every way out of the function, an exception included.
    struct Release {
        ~Release() { lumomun.close(); }
    } release;
    rt::Long municipio = 0, tipo = 1;
    rt::Date dt1, dt2;
    // Empties the buffer before the window is bound to it, so that no name left from earlier use
    // is shown.
    lumomun.clear();
    rt::ui::Window w("Relatório de LOG - Assinantes/Telefones", 460, 220);
    w.remember("lumo3.INI", "RelLog");
    auto mun = w.entry("Município:", municipio, "n06").tip("Municipio");
    w.entry("", lumomun.rec.nome, "s40").readOnly().beside();
    auto d1 = w.entry("Data Inicial:", dt1, "d06b");
    w.entry("Data Final:", dt2, "d06b");
    w.options("Tipo:", tipo, "Inclusões|#1|Alterações de Nome|#2|Não Consta|#3|Alterações de Endereço|#4");
    auto emitir = w.button("&Emitir");
    auto fechar = w.button("&Fechar");
    // Loads the row of the typed number; for 0 or an unknown number it clears the buffer, so the
    // name field does not keep the previous municipality.
    auto readMunicipality = [&] {
        lumomun.rec.id_municipio = municipio;
        if (municipio != 0 && lumomun.get() == 0) return true;
        lumomun.clear();
        return false;
    };
    w.open();
    while (auto e = w.next()) {
        if (e.accepted(mun)) {
            if (!readMunicipality()) {
                // An unknown number opens the municipality list in select mode. The request must
                // be set before the call, and the chosen row is then taken from `lumomun`.
                GlobalRequest = registers::SelectRecord;
                BROWSELUMOMUN();
                if (GlobalResponse == registers::RequestCompleted) municipio = lumomun.rec.id_municipio;
                else w.select(mun);
                // Reads again in both cases: a chosen row is loaded afresh, and after a cancelled
                // choice the buffer is cleared if the number is still unknown.
                readMunicipality();
            }
            w.display();
        } else if (e.pressed(emitir)) {
            if (municipio == 0) {
                w.select(mun);
                continue;
            }
            // Dates the statement can take: a whole period, in order.
            if (dt1 == 0 || dt2 == 0) {
                // One missing date is enough to refuse, and the focus goes to the start date
                // whichever is missing.
                rt::ui::message("Informe o período!", "Aviso", rt::ui::Icon::Exclamation);
                w.select(d1);
                continue;
            }
            // Equal dates pass and mean a single whole day.
            if (dt1 > dt2) {
                rt::ui::message("Data inicial maior que a data final!", "Aviso", rt::ui::Icon::Exclamation);
                w.select(d1);
                continue;
            }
            rt::report::Report r("Relatório de LOG - Assinantes/Telefones");
            lumo3::runReport(r, [&](rt::report::Report& rep) {
                lumo3::changeLogReport(rep, municipio, static_cast<int>(tipo), dt1, dt2);
            });
        } else if (e.pressed(fechar)) {
            w.close();
        }
    }
}
