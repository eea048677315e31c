// An index's values, one per date. The form proposes the date of the next
// value from the index's periodicity and stays open after each insert; the
// import adds a value for a date without one and replaces the value of a
// date that has one, keeping its instalment amount.
#include "registers/reference/indicador.h"

#include <map>
#include <vector>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/calbet.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "registers/common/picker.h"
#include "registers/reference/moeind.h"
#include "runtime/core/datetime.h"
#include "runtime/ini/ini.h"
#include "runtime/ui/filedialog.h"
#include "runtime/ui/message.h"

using namespace registers;
using rt::ui::Align;

namespace indices {

// Works from the month and year of the last date, so except for daily values the day is dropped: a
// monthly value dated the 15th is followed by one on the 1st of the next month.
std::int32_t nextDate(std::int32_t last, rt::Byte perio) {
    if (last == 0) return 0;
    int m = rt::month(last), y = rt::year(last);
    // The first day of the period after the one holding month m (periods of `len` months from January).
    auto after = [&](int len) {
        // Integer division finds the start of the period holding m. For quarters, May gives 4 / 3
        // * 3 + 3 + 1 = 7, the 1st of July; for two-month periods, November gives 13, which the
        // next line turns into January of the following year.
        int next = (m - 1) / len * len + len + 1;
        return next > 12 ? rt::date(next - 12, 1, y + 1) : rt::date(next, 1, y);
    };
    switch (perio) {
    // Dates are day numbers, so adding one also crosses the ends of months and years.
    case 1: return last + 1;
    case 2: return after(1);
    case 3: return after(2);
    case 4: return after(3);
    case 5: return after(6);
    case 6: return rt::date(1, 1, y + 1);
    default: return 0;
    }
}

namespace {

// Empty text is refused as well as signs and blanks, so the std::stoi calls in parseRateLine get
// digits and do not throw.
bool digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// "1.234,56", "1234.56", "-0,5": the last "," or "." is the decimal point,
// the others group thousands. Canonical text, or empty when not a number.
std::string plainNumber(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
    // The sign is taken off before the scan, so a second minus or a blank after it fails the digit
    // test below.
    bool negative = !s.empty() && s.front() == '-';
    if (negative) s.remove_prefix(1);
    // With no separator this is npos and all digits go to the whole part. A single separator is
    // taken as the decimal point even when three digits follow: "1.234" is read as 1.234, while
    // "1.234,56" gives 1234 and 56.
    std::size_t point = s.find_last_of(",.");
    std::string whole, part;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (i == point) continue;
        if (c == '.' || c == ',') {
            if (i > point) return {};
            continue;
        }
        if (c < '0' || c > '9') return {};
        (point != std::string_view::npos && i > point ? part : whole) += c;
    }
    // Catches text without a digit, such as "-" or ",".
    if (whole.empty() && part.empty()) return {};
    // Leading zeros go before the length is measured, so they do not use up the limit. For "000"
    // the search finds nothing and min() clamps the count to the size, which empties the text; the
    // "0" is put back below.
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    // Fifteen whole digits are what a decimal of 21 digits with 6 places leaves; longer values are
    // refused here.
    if (whole.size() > 15) return {};
    rt::Decimal d(21, 6);
    if (!d.setFromText((negative ? "-" : "") + (whole.empty() ? "0" : whole) + (part.empty() ? "" : "." + part)))
        return {};
    return d.str();
}

}  // namespace

// Checks run from the cheapest to the dearest and the first failure refuses the line, so a Rate
// that is returned has a real date and a numeric text that upsert can put into its statement
// unquoted.
std::optional<Rate> parseRateLine(std::string_view line) {
    // Positions of the first six semicolons. The sixth one closes the value, so a line that ends
    // right after field 6 without a semicolon is refused.
    std::size_t fields[6];
    std::size_t at = 0;
    for (int i = 0; i < 6; ++i) {
        at = line.find(';', at);
        if (at == std::string_view::npos) return std::nullopt;
        fields[i] = at++;
    }
    std::string_view date = line.substr(0, fields[0]);
    while (!date.empty() && date.back() == ' ') date.remove_suffix(1);
    if (!digits(date) || (date.size() != 7 && date.size() != 8)) return std::nullopt;
    // A seven-digit date lacks the leading zero of its day: "1032024" becomes "01032024", read as
    // day 1, month 3, year 2024.
    std::string d8 = date.size() == 7 ? "0" + std::string(date) : std::string(date);
    int day = std::stoi(d8.substr(0, 2)), month = std::stoi(d8.substr(2, 2)), year = std::stoi(d8.substr(4, 4));
    Rate r;
    r.data = rt::date(month, day, year);
    // Day and month are read back from the date number and must match what was written, so an
    // impossible pair such as 31/02 cannot slip in as some other day.
    if (r.data == 0 || rt::dayOf(r.data) != day || rt::month(r.data) != month) return std::nullopt;
    // Field 6 is the text between the fifth and sixth semicolons, both left out.
    r.valor = plainNumber(line.substr(fields[4] + 1, fields[5] - fields[4] - 1));
    if (r.valor.empty()) return std::nullopt;
    return r;
}

namespace {

// One line of an import file.
struct LineRecord {
    rt::String<1000> linha;
    static const rt::db::TableDecl& decl() {
        static const rt::db::TableDecl d = rt::db::declare<LineRecord>("arqtxt", "ARQTXT", rt::db::Driver::ASCII)
                                               .field("LINHA", &LineRecord::linha)
                                               .done();
        return d;
    }
};

// Counts distinct dates held in memory, not lines read, because a repeated date takes no new place
// in the map.
constexpr std::size_t BatchRows = 1000;

// Builds one statement for all the rows. The map's unique dates matter: PostgreSQL rejects an ON
// CONFLICT DO UPDATE that would touch the same row twice. The rows must not be empty, as VALUES
// needs at least one.
std::string upsert(rt::Long id, const std::map<std::int32_t, std::string>& rows) {
    std::string values;
    for (const auto& [data, valor] : rows)
        values += (values.empty() ? "" : ",") + std::string("(") + std::to_string(id) + ",'" + rt::dateToIso(data) +
                  "'::date," + valor + ",0)";
    // A new row gets an instalment amount of 0, while a conflict changes only valor. In PostgreSQL
    // xmax is 0 for a row just inserted and not for one just updated, which is how the two counts
    // are told apart.
    return "WITH w AS (INSERT INTO calbet.indice (id_moeind, data, valor, vl_parcela) VALUES " + values +
           " ON CONFLICT (id_moeind, data) DO UPDATE SET valor = EXCLUDED.valor RETURNING (xmax = 0) AS novo)"
           " SELECT count(*) FILTER (WHERE novo), count(*) FILTER (WHERE NOT novo) FROM w";
}

// Writes a batch; a batch that fails is written again row by row, each
// failure shown and counted.
void writeBatch(rt::Long id, std::map<std::int32_t, std::string>& rows, ImportCounts& c) {
    if (rows.empty()) return;
    // Succeeds only if the statement runs and its single row of counts can be read; the counters
    // are added to after both, so a failed attempt leaves them as they were.
    auto send = [&](const std::map<std::int32_t, std::string>& some, bool show) {
        rt::db::TableOf<SqlRecord> q;
        q.open();
        if (q.sendSQL(upsert(id, some)) != 0 || q.next() != 0) {
            if (show)
                rt::ui::message(rt::db::fileerror(), "Erro (" + std::to_string(rt::db::errorcode()) + ")/indice",
                                rt::ui::Icon::Stop, rt::ui::Ok);
            return false;
        }
        c.added += std::atoi(std::string(q.rec.c1.clipped()).c_str());
        c.replaced += std::atoi(std::string(q.rec.c2.clipped()).c_str());
        return true;
    };
    // The first attempt is silent because its error would not tell which row is at fault. A failed
    // statement stores none of its rows, so sending them singly counts nothing twice: with one bad
    // row in 1000, 999 are written and one is failed.
    if (!send(rows, false))
        for (const auto& row : rows)
            if (!send({row}, true)) ++c.failed;
    // The caller goes on filling the same map, so it must come back empty.
    rows.clear();
}

}  // namespace

ImportCounts importRates(const std::string& path, rt::Long id_moeind) {
    ImportCounts c;
    rt::db::TableOf<LineRecord> file;
    file.setName(path);
    // opened stays false here, which tells the caller that the error was already shown and that
    // there are no totals to report.
    if (file.open() != 0) {
        rt::ui::message("Erro (" + std::to_string(rt::db::errorcode()) + ") ao abrir o arquivo \"" + path + "\"!",
                        "Erro", rt::ui::Icon::Stop, rt::ui::Ok);
        return c;
    }
    c.opened = true;
    // A date given twice in the file takes its last value, as written in order.
    std::map<std::int32_t, std::string> batch;
    file.set();
    while (file.next() == 0) {
        auto rate = parseRateLine(file.rec.linha.clipped());
        if (!rate) {
            // A heading line also ends here when its first field is not a date, so it adds one to
            // the refused count.
            ++c.refused;
            continue;
        }
        // Later lines overwrite earlier ones within the batch. If the date comes back after its
        // batch was written, the database row is updated instead and counted as replaced.
        batch[rate->data] = rate->valor;
        if (batch.size() >= BatchRows) writeBatch(id_moeind, batch, c);
    }
    // Writes what is left below the batch size; an empty rest returns at once.
    writeBatch(id_moeind, batch, c);
    file.close();
    return c;
}

}  // namespace indices

// ---- the list and the form ---------------------------------------------------------

namespace {

bool daily() { return moeind.rec.perio == 1; }

// Shows the day only where it says something: for a monthly index the 1st of March 2024 reads
// "03/2024", but a value on the 15th reads "15/03/2024". The periodicity comes from the moeind
// buffer, which must hold the index being listed.
std::string shownDate(std::int32_t d) {
    if (d == 0) return {};
    char buf[16];
    if (daily() || rt::dayOf(d) != 1)
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", rt::dayOf(d), rt::month(d), rt::year(d));
    else
        std::snprintf(buf, sizeof buf, "%02d/%04d", rt::month(d), rt::year(d));
    return buf;
}

std::string sixDigits(rt::Long n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06d", static_cast<int>(n));
    return buf;
}

// The index's latest value into the thread's indice buffer (cleared when none).
void readLatest() {
    indice.clear();
    if (indice.sendSQL("SELECT * FROM calbet.indice WHERE id_moeind=" + std::to_string(moeind.rec.id) +
                       " ORDER BY data DESC limit 1;") == 0 &&
        indice.next() == 0)
        return;
    // Leaves date 0 for the caller after a failed query or an index without values; nextDate turns
    // that into no proposal.
    indice.clear();
}

}  // namespace

void BrowseIndicador() {
    GlobalRequest = 0;  // no select mode
    // The id is copied once and captured by the filter, the heading and new rows, so they stay
    // with this index even if the shared moeind buffer moves.
    const rt::Long id = moeind.rec.id;
    List l(indice, "BrowseIndicador", "Atualização de Indices", 520);
    l.ini("calbet.ini").form(UpdateIndicador);
    l.header([id](rt::ui::Container& c) {
        auto g = c.group("Indice");
        g.prompt(sixDigits(id) + "  " + std::string(moeind.rec.d_sing.clipped()));
    });
    l.filter([id] { return "id_moeind=" + std::to_string(id); });
    l.column("Data", [](const RowView& r) { return shownDate(std::atoi(r.text(indice.rec.data).c_str())); }, "s10",
             Align::Center)
        .column("Valor", indice.rec.valor, "n-19.6", Align::Right)
        .column("Valor da Parcela", indice.rec.vl_parcela, "n12.2", Align::Right);
    l.tabOrder("Data", "data", indice.rec.data).entryLocator("Data", daily() ? "d06b" : "d014b");
    l.beforeForm([id](List&, rt::Long action) {
        // Ties a new row to the listed index before the form opens.
        if (action == InsertRecord) indice.rec.id_moeind = id;
        return true;
    });
    l.run();
}

void UpdateIndicador() {
    const rt::Long request = GlobalRequest;
    // The last value: the index's latest on opening, then each value added.
    static thread_local std::int32_t last = 0;
    // The variable outlives the call, so it is reset lest the date of another index be used for
    // the first proposal.
    last = 0;
    // Only an insert looks up the latest value: readLatest overwrites the indice buffer, which
    // otherwise holds the row the form is to show.
    if (request == InsertRecord) {
        readLatest();
        last = indice.rec.data;
    }
    const rt::Long id = moeind.rec.id;
    Form f(indice, "UpdateIndicador", "Indice");
    f.ini("calbet.ini")
        .titles("Novo", "Editar", "View Record")
        .routines(RIUpdateIndice, RIDeleteIndice, RIUpdateIndiceBegin)
        .insertMode(InsertMode::StayOpen)
        .buttons("&Ok", "&Cancelar")
        .unique("PK_INDICE", "Id Indice (PK)")
        .unique("KEYDATA", "Id Moeda/Indice + Data")
        .historyKey(rt::ui::Key::Ctrl | rt::ui::Key::Apostrophe)
        .prime([id](Form&) {
            // Starts from a blank row and proposes the date after the last one added. For a
            // monthly index, saving 01/03 makes the next proposal 01/04; saving an older date
            // makes the proposals go on from there.
            indice.clear();
            indice.rec.id_moeind = id;
            indice.rec.data = indices::nextDate(last, moeind.rec.perio);
        })
        .afterInsert([](Form&) { last = indice.rec.data; });
    f.entry("Indicador:", indice.rec.id_moeind, "n06").readOnly();
    f.note(std::string(moeind.rec.d_sing.clipped()));
    f.entry("Data:", indice.rec.data, daily() ? "d06b" : "d014b");
    // The places shown follow the index's own setting but stop at the six that the list also
    // shows.
    f.entry("Valor:", indice.rec.valor, "n-19." + std::to_string(std::min<int>(moeind.rec.cdeci, 6)));
    f.entry("Valor da Parcela:", indice.rec.vl_parcela, "n12.2");
    f.run();
}

void ImpIndicador() {
    std::string pasta = rt::ini::get("wcalbet.ini", "Importa TaxaCambio", "Pasta", "");
    rt::Long moeda = 0;
    std::string nome;
    // Reloads the moeind buffer from the typed code and the name from that buffer. Code 0 counts
    // as not found without a read, and a miss blanks the name.
    auto readName = [&] {
        moeind.clear();
        moeind.rec.id = moeda;
        bool found = moeda != 0 && moeind.get() == 0;
        nome = found ? std::string(moeind.rec.d_sing.clipped()) : std::string();
        return found;
    };
    moeind.open();
    indice.open();
    rt::ui::Window w("Importar Taxas de Câmbio", 520, 150);
    w.entry("Pasta:", pasta, "s500");
    auto choose = w.button("...");
    choose.beside();
    auto code = w.entry("Moeda:", moeda, "n06");
    auto name = w.entry("", nome, "s45");
    name.readOnly(true);
    name.beside();
    auto import = w.button("&Importar");
    auto close = w.button("&Fechar");
    w.open();
    while (auto e = w.next()) {
        if (e.pressed(close) || e.closeRequest()) {
            w.close();
        } else if (e.pressed(choose)) {
            std::string chosen =
                rt::ui::fileDialog({"Escolha o arquivo a ser importado", "CSV/Texto|*.txt;*.csv|Todos|*.*", pasta});
            // An empty answer keeps the path as it was.
            if (!chosen.empty()) pasta = chosen;
            w.display();
        } else if (e.accepted(code)) {
            // An unknown code opens the picker, whose choice is left in the moeind buffer; without
            // a choice the focus goes back to the code.
            if (!readName()) {
                if (pickWith("BrowseMoeInd")) {
                    moeda = moeind.rec.id;
                    readName();
                } else {
                    w.select(code);
                }
            }
            w.display();
        } else if (e.pressed(import)) {
            // The code is read again, since the button must not rely on the entry having been
            // accepted with a valid one.
            if (!readName()) {
                rt::ui::message("Moeda invávida!", "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok);
                w.display();
                w.select(code);
                continue;
            }
            w.cursor(rt::ui::Cursor::Wait);
            indices::ImportCounts c = indices::importRates(std::string(rt::clip(pasta)), moeda);
            readName();
            w.cursor(rt::ui::Cursor::Normal);
            w.display();
            if (c.opened)
                rt::ui::message("Fim do processamento!|Valores incluídos: " + std::to_string(c.added) +
                                    "|Valores substituídos: " + std::to_string(c.replaced) +
                                    "|Linhas recusadas: " + std::to_string(c.refused) +
                                    (c.failed ? "|Valores com erro: " + std::to_string(c.failed) : std::string()),
                                "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok);
        }
    }
    // Stored whichever way the loop ended. After a choice in the dialog it is the full path of the
    // file, which is proposed next time.
    rt::ini::put("wcalbet.ini", "Importa TaxaCambio", "Pasta", pasta);
    indice.close();
    moeind.close();
}
