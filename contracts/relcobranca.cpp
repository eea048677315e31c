/*
 * Prints the collection sheet of one edition and, on the way, bills those of its contracts that
 * have no billing date yet. RELCOBRANCA asks for edition, representative and date, then hands them
 * to collectionReport, which fetches the contract ids once in print order and works through them
 * in chunks. Within a chunk the order is fixed: read the contracts, bill the unbilled, read the
 * receivables, print. Reading receivables before billing would miss the new instalments. A failure
 * inside the chunks ends the run and marks the sheet incomplete.
 */
#include "contracts/relcobranca.h"

#include <map>

#include "contracts/billing.h"
#include "contracts/lumolist.h"
#include "contracts/receivables.h"
#include "contracts/reportcolumns.h"
#include "contracts/rows.h"
#include "data/company.h"
#include "data/globals.h"
#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "data/tables/lumo.h"
#include "data/tables/passthrough.h"
#include "data/tables/tov.h"
#include "registers/common/frame.h"
#include "registers/common/picker.h"
#include "runtime/core/datetime.h"
#include "runtime/core/numbertext.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"
#include "runtime/ui/window.h"

namespace lumo2 {

namespace rcv = receivables;
using rt::report::Band;
using rt::report::Font;
using rt::report::Report;

namespace {

// Contracts read, billed and printed per round: few statements, bounded memory.
constexpr std::size_t Chunk = 1000;
// Layout, thousandths of an inch.
constexpr int Left = 400, Right = 7868, Line = 175, HeaderHeight = 1500, WrapWidth = 100;
const Font Body{"Times New Roman", 9};
const Font Bold{"Times New Roman", 9, true};

using rows::day;
using rows::money;
using rows::number;
std::string dateText(rt::Long d) { return rt::format(std::to_string(d), "d06b"); }
// Counts characters rather than bytes, so an accented letter is not cut in half.
std::string cut(std::string_view t, std::size_t n) { return std::string(rt::charPrefix(std::string(t), n)); }

// Takes the ids from `from` up to but not including `to`: 7, 8, 9 with 0 and 2 give "7,8". The
// text goes inside an SQL IN (...), so the range must not be empty.
std::string idList(const std::vector<rt::Long>& ids, std::size_t from, std::size_t to) {
    std::string s;
    for (std::size_t i = from; i < to; ++i) s += (s.empty() ? "" : ",") + std::to_string(ids[i]);
    return s;
}

// A contract with its customer, as the sheet prints it.
struct Contract {
    // A faturamento of 0 means not billed yet. collectionReport fills it in after billing, so the
    // sheet shows the new date without reading the contract again.
    rt::Long id = 0, numero = 0, data = 0, vendedor = 0, publicidade = 0, condicao = 0, faturamento = 0, municipio = 0;
    rt::Decimal valor{15, 2};
    std::string contato, razao, endereco, bairro, phone;
};

// The two totals cover all receivable rows of the contract, while `entries` lists just those with
// an open balance.
struct Receivables {
    std::vector<std::string> entries;
    rt::Dec<15, 2> received, balance;
};

// The names of a page's header and of the blocks, each read once per run.
struct Names {
    std::map<rt::Long, std::vector<std::string>> cache;
    template <class F>
    const std::vector<std::string>& get(rt::Long id, F read) {
        // An id that has no row is cached too, so it is not queried again. The returned reference
        // stays valid while other ids are added, because a std::map does not move its elements.
        auto [it, added] = cache.try_emplace(id);
        if (added) it->second = read(id);
        return it->second;
    }
};

std::vector<std::string> representative(rt::Long id) {
    // Starts with three empty strings because pageHeader indexes all three, even when the
    // representative has no row.
    std::vector<std::string> v(3);
    rows::each("SELECT nome, fone, celular FROM dulvan.vendedor WHERE id_vendedor=" + std::to_string(id),
               [&](const SqlRecord& r) {
                   v = {std::string(r.c1.clipped()), std::string(r.c2.clipped()), std::string(r.c3.clipped())};
               });
    return v;
}
std::vector<std::string> municipality(rt::Long id) {
    std::vector<std::string> v(2);
    rows::each("SELECT nome, estado FROM dulvan.municipio WHERE id_municipio=" + std::to_string(id),
               [&](const SqlRecord& r) {
                   v = {std::string(r.c1.clipped()), std::string(r.c2.clipped())};
               });
    return v;
}
std::vector<std::string> kind(rt::Long id) {
    lumopub.clear();
    lumopub.rec.id = id;
    // Needs lumopub to be open. Id 0 or an unknown kind gives one empty string, so a caller may
    // take element 0 unconditionally.
    if (id == 0 || lumopub.get("KEYID") != 0) return {""};
    return {std::string(lumopub.rec.descricao.clipped())};
}

// What the page header shows; changed between pages.
struct Header {
    std::string company, edition;
    // The 3 and 2 are sizes: they make that many empty strings, so the header can be drawn before
    // any names have been read.
    std::vector<std::string> representative{3}, municipality{2};
};

void pageHeader(Report& p, const Header& h) {
    const Font title{"Times New Roman", 14, true};
    const int top = p.margins().top;
    auto label = [&](int x, int y, const char* text, const std::string& value, int valueX) {
        p.text(x, top + y, text, Bold);
        p.text(valueX, top + y, value, Body);
    };
    // The box ends 150 short of the reserved header height. markIncomplete places its note in that
    // strip, at HeaderHeight - 140.
    p.box(Left, top, Right - Left, HeaderHeight - 150, 15);
    p.text(Left, top + 80, "Relatório de Cobrança", title, Right - Left, rt::report::Align::Center);
    p.text(Left + 100, top + 380, cut(h.company, 50), Bold);
    char page[16];
    std::snprintf(page, sizeof page, "%03d", p.currentPage().number);
    label(Right - 1100, 380, "Página:", page, Right - 450);
    label(Left + 100, 600, "Lista:", cut(h.edition, 80), Left + 1400);
    label(Left + 100, 780, "Representante:", cut(h.representative[0], 40), Left + 1400);
    label(Left + 100, 960, "Fone Representante:", cut(h.representative[1], 30), Left + 1400);
    label(Left + 4000, 960, "Celular Representante:", cut(h.representative[2], 15), Left + 5500);
    label(Left + 100, 1140, "Município:", cut(h.municipality[0], 30), Left + 1400);
    p.text(Left + 3600, top + 1140, cut(h.municipality[1], 2), Body);
}

// The contract's block: its lines, the instalments wrapped, and a rule.
void block(Report& r, const Contract& c, const Receivables& rec, const std::string& kindName,
           const std::string& formName) {
    const auto parcelas = wrapEntries(rec.entries, WrapWidth);
    // Six rows stand above the instalments and one below, hence 7, and an empty list still takes
    // up one row. Two wrapped lines give 9 * 175 + 120 = 1695, with the closing rule at 1655,
    // inside the band. Another row in the block needs a higher count here.
    const int lines = 7 + static_cast<int>(std::max<std::size_t>(parcelas.size(), 1));
    r.band(lines * Line + 120, [&](Band& b) {
        int y = 40;
        auto field = [&](int x, const char* label, const std::string& value, int valueX) {
            b.text(x, y, label, Bold);
            b.text(valueX, y, value, Body);
        };
        field(Left, "Data Faturamento:", dateText(c.faturamento), Left + 1300);
        field(Left + 2600, "Contrato:", rcv::document(c.numero), Left + 3400);
        field(Left + 4700, "Data do Contrato:", dateText(c.data), Left + 5950);
        y += Line;
        field(Left, "Contato:", cut(c.contato, 40), Left + 1300);
        y += Line;
        field(Left, "Cliente:", cut(c.razao, 65), Left + 1300);
        y += Line;
        b.text(Left + 1300, y, cut(c.endereco, 50) + "  " + cut(c.bairro, 20), Body);
        y += Line;
        field(Left, "Fone:", c.phone, Left + 1300);
        field(Left + 3900, "Publicidade:", cut(kindName, 80), Left + 4900);
        y += Line;
        field(Left, "Valor:", rt::plainAmountText(c.valor, 12), Left + 1300);
        field(Left + 3900, "Prazo:", cut(formName, 30), Left + 4900);
        y += Line;
        b.text(Left, y, "Parcelas:", Bold);
        for (const auto& l : parcelas) {
            b.text(Left + 1300, y, l, Body);
            y += Line;
        }
        if (parcelas.empty()) y += Line;
        field(Left, "Valor Já Recebido:", rt::plainAmountText(rec.received, 12), Left + 1300);
        field(Left + 3900, "Saldo a Receber:", rt::plainAmountText(rec.balance, 12), Left + 4900);
        b.line(Left, y + Line + 40, Right, y + Line + 40, 5);
    });
}

// The contracts of the run in the sheet's order.
std::vector<rt::Long> contractIds(rt::Long edition, rt::Long rep, int& rc) {
    std::vector<rt::Long> ids;
    // A representative of 0 leaves out the filter and takes them all. The sort puts contracts of
    // the same representative and municipality next to each other, which the page breaks in
    // collectionReport rely on; coalesce groups missing ones under 0.
    rc = rows::each(
        "SELECT c.id FROM lumo.contrato c LEFT JOIN tov.corrent r ON r.id_corrent = c.id_cliente"
        " WHERE c.id_lista=" +
            std::to_string(edition) + (rep ? " AND c.id_vendedor=" + std::to_string(rep) : std::string()) +
            " ORDER BY coalesce(c.id_vendedor,0), coalesce(r.id_municipio,0), r.endereco, r.razao, c.id",
        [&](const SqlRecord& r) { ids.push_back(number(r.c1.clipped())); });
    return ids;
}

// The map is ordered by id, not in print order, so the caller walks its own id list and looks
// contracts up here. The LEFT JOIN keeps a contract whose customer row is missing, with those
// fields blank.
std::map<rt::Long, Contract> readContracts(const std::string& ids, int& rc) {
    std::map<rt::Long, Contract> out;
    rc = rows::each(
        "SELECT c.id, c.numero, c.data, c.contato, c.id_vendedor, c.id_publicidade, c.valor_contrato,"
        " c.condicao_pagto, c.data_faturamento, r.razao, r.endereco, r.bairr, r.id_municipio, r.ddd, r.telef"
        " FROM lumo.contrato c LEFT JOIN tov.corrent r ON r.id_corrent = c.id_cliente WHERE c.id IN (" +
            ids + ")",
        [&](const SqlRecord& r) {
            Contract c;
            c.id = number(r.c1.clipped());
            c.numero = number(r.c2.clipped());
            c.data = day(r.c3.clipped());
            c.contato = std::string(r.c4.clipped());
            c.vendedor = number(r.c5.clipped());
            c.publicidade = number(r.c6.clipped());
            c.valor = money(r.c7.clipped());
            c.condicao = number(r.c8.clipped());
            c.faturamento = day(r.c9.clipped());
            c.razao = std::string(r.c10.clipped());
            c.endereco = std::string(r.c11.clipped());
            c.bairro = std::string(r.c12.clipped());
            c.municipio = number(r.c13.clipped());
            std::string ddd = std::string(rt::clip(r.c14.clipped())), telef = std::string(r.c15.clipped());
            // With ddd "11" and telef "5550100" this gives "(11) 5550100"; without a ddd the
            // number stands alone, with no empty parentheses.
            c.phone = ddd.empty() ? telef : "(" + ddd + ") " + telef;
            out[c.id] = std::move(c);
        });
    return out;
}

std::map<rt::Long, Receivables> readReceivables(const std::string& ids, int& rc) {
    std::map<rt::Long, Receivables> out;
    rc = rows::each(
        "SELECT id_lumocont, numero, emiss, vecto, coalesce(recbt,0), coalesce(saldo,0) FROM tov.ctr"
        " WHERE id_lumocont IN (" +
            ids + ") ORDER BY id_lumocont, id_ctr",
        [&](const SqlRecord& r) {
            // Indexing creates the entry at a contract's first row, so a contract without
            // receivables has no entry at all and the caller must allow for that.
            Receivables& rec = out[number(r.c1.clipped())];
            const rt::Decimal balance = money(r.c6.clipped());
            rec.received = rec.received + money(r.c5.clipped());
            rec.balance = rec.balance + balance;
            // The right side is a zero with 15 digits and 2 places, not 15.2. Rows paid off or
            // overpaid still count in the totals but are not listed as instalments.
            if (balance > rt::Decimal(15, 2))
                rec.entries.push_back(
                    instalmentText(r.c2.clipped(), day(r.c3.clipped()), day(r.c4.clipped()), balance));
        });
    return out;
}

// A sheet cut short says so on its first and last page, and why.
void markIncomplete(Report& r, const std::string& why) {
    const std::string note = "RELATÓRIO INCOMPLETO: " + why;
    // Page 1 is addressed below, so one must exist even if the run stopped before its first block.
    if (!r.hasPages()) r.newPage();
    rt::report::Item first;
    first.x = Left;
    first.y = r.margins().top + HeaderHeight - 140;
    first.width = Right - Left;
    first.text = note;
    first.font = Bold;
    first.align = rt::report::Align::Center;
    // Added straight to page 1, which may be long finished by now; the band that follows writes
    // the same note at the current end of the sheet.
    r.page(1).items.push_back(first);
    r.band(2 * Line, [&](Band& b) { b.text(Left, Line / 2, note, Bold, Right - Left, rt::report::Align::Center); });
}

}  // namespace

std::string instalmentText(std::string_view number, rt::Long issue, rt::Long due, const rt::Decimal& balance) {
    std::string n(number);
    // Pads to 12 characters so that the dates line up: "000123/A" has 8 and gets 4 spaces. A
    // longer number is kept whole.
    if (rt::charCount(n) < 12) n += std::string(12 - rt::charCount(n), ' ');
    // Only a due date after the issue date is printed. Due on the day of issue, or earlier, reads
    // "A VISTA", padded to keep the amounts in their column.
    if (issue < due) return n + " " + dateText(due) + " " + rt::plainAmountText(balance, 12);
    return n + " A VISTA       " + rt::plainAmountText(balance, 12);
}

std::vector<std::string> wrapEntries(const std::vector<std::string>& entries, std::size_t width) {
    std::vector<std::string> lines;
    for (const auto& e : entries) {
        // The 5 is the length of the separator. Two entries of 40 characters fit a width of 100,
        // since 40 + 5 + 40 = 85, and a third would make 130 and starts a new line. An entry wider
        // than the limit gets a line of its own, uncut.
        if (!lines.empty() && rt::charCount(lines.back()) + 5 + rt::charCount(e) <= width)
            lines.back() += "  -  " + e;
        else
            lines.push_back(e);
    }
    return lines;
}

void collectionReport(Report& r, rt::Long edition, rt::Long representativeId, rt::Long date) {
    Header h;
    h.company = companyName();
    rows::each("SELECT descricao FROM lumo.lista WHERE id_lista=" + std::to_string(edition),
               [&](const SqlRecord& row) { h.edition = std::string(row.c1.clipped()); });
    // The callback holds `h` by reference, so whatever the loop puts into it before a page starts
    // shows up in that page's header.
    r.setPageHeader([&h](Report& p) { pageHeader(p, h); }, HeaderHeight);
    int rc = 0;
    const auto ids = contractIds(edition, representativeId, rc);
    if (rc != 0) {
        rt::ui::message(rt::db::fileerror(), "Erro (" + std::to_string(rc) + ")", rt::ui::Icon::Stop);
        return;
    }
    if (ids.empty()) {
        std::string who = representativeId == 0 ? std::string("Todos")
                                                 : rcv::document(representativeId) + " - " + representative(representativeId)[0];
        rt::report::noRows(r, "Lista: " + rcv::document(edition) + " - " + h.edition + "   Representante: " + who, Left);
        return;
    }
    billing::PaymentForms forms;
    Names reps, muns, kinds;
    // The kinds file is optional for the sheet: if it does not open, the blocks print with an
    // empty kind name.
    const bool kindsOpen = lumopub.open() == 0;
    ctr.open();
    bool first = true;
    rt::Long rep = 0, mun = 0;
    long long done = 0;
    // Why the run stopped before its end (a read failed, the link was lost):
    // what was billed before is printed, marked incomplete.
    std::string stopped, told;
    for (std::size_t from = 0; from < ids.size() && stopped.empty(); from += Chunk) {
        std::size_t to = std::min(ids.size(), from + Chunk);
        const std::string list = idList(ids, from, to);
        int rc = 0;
        auto contracts = readContracts(list, rc);
        if (rc != 0) {
            stopped = "erro (" + std::to_string(rc) + ") ao ler os contratos";
            told = "Erro (" + std::to_string(rc) + ") ao ler os contratos: " + rt::db::fileerror();
            break;
        }
        std::vector<billing::Listed> unbilled;
        std::vector<std::size_t> listed;   // their places in `ids`
        for (std::size_t i = from; i < to; ++i) {
            auto it = contracts.find(ids[i]);
            // A contract that already has a billing date is printed but not billed again, so the
            // sheet can be run repeatedly for the same edition.
            if (it == contracts.end() || it->second.faturamento != 0) continue;
            unbilled.push_back({ids[i], it->second.numero});
            listed.push_back(i);
        }
        const auto billed = billing::bill(unbilled, date, forms);
        // Entries before billed.lost were dealt with before the connection went, and dates[k]
        // belongs to unbilled[k]. When `lost` equals the size of the list, the connection held
        // throughout.
        for (std::size_t k = 0; k < billed.lost; ++k) contracts[unbilled[k].id].faturamento = billed.dates[k];
        if (billed.lost < unbilled.size()) {
            const std::string number = rcv::document(unbilled[billed.lost].number);
            stopped = "conexão com o banco de dados perdida no contrato " + number;
            told = "A conexão com o banco de dados foi perdida: o faturamento parou no contrato " + number +
                   ", que não foi faturado, nem os seguintes.";
            // Printing ends just before the first contract that was not billed, and `listed` turns
            // its place among the unbilled into its place in `ids`. With unbilled contracts at
            // places 2, 5 and 8 and `lost` 1, places 0 to 4 are printed.
            to = listed[billed.lost];
        }
        const auto receivables = readReceivables(list, rc);
        if (rc != 0) {
            // Billed contracts without their instalments would print as if nothing were due.
            if (stopped.empty()) {
                // Reached only when nothing stopped the run earlier, so a lost connection noted
                // above keeps its own message.
                stopped = "erro (" + std::to_string(rc) + ") ao ler as contas a receber";
                told = "Erro (" + std::to_string(rc) + ") ao ler as contas a receber: " + rt::db::fileerror();
            }
            break;
        }
        for (std::size_t i = from; i < to; ++i) {
            auto it = contracts.find(ids[i]);
            if (it == contracts.end()) continue;  // deleted meanwhile
            const Contract& c = it->second;
            // Each pair of representative and municipality starts on a new page. `first` is needed
            // because 0 is a real value for both when they are missing, so comparing with the
            // initial zeros would skip loading the names.
            if (first || c.vendedor != rep || c.municipio != mun) {
                // The page is closed before the names in `h` change, so the new names go with the
                // new group.
                if (!first) r.endPage();
                first = false;
                rep = c.vendedor;
                mun = c.municipio;
                h.representative = reps.get(rep, representative);
                h.municipality = muns.get(mun, municipality);
            }
            const auto& form = forms.get(c.condicao);
            const auto& kindName = kindsOpen ? kinds.get(c.publicidade, kind)[0] : std::string();
            // Without receivable rows the block prints with no instalments and zero totals.
            auto rec = receivables.find(c.id);
            block(r, c, rec == receivables.end() ? Receivables{} : rec->second, kindName,
                  form.error ? std::string() : form.description);
            // The progress display follows every 20th contract: a redisplay per contract would cost more.
            if (++done % 20 == 0) r.progress(done, static_cast<long long>(ids.size()));
            // Tested after each contract and once more below, since a break leaves just the inner
            // loop. The current chunk has already been billed by then; a cancel stops the
            // printing, not that billing.
            if (r.cancelled()) break;
        }
        if (r.cancelled()) break;
    }
    if (!stopped.empty()) {
        // The note goes onto the sheet before the box appears, so the printout carries the reason
        // too.
        markIncomplete(r, stopped);
        rt::ui::message(told + "|O relatório de cobrança traz só o que foi lido antes e está marcado como incompleto.",
                        "Erro", rt::ui::Icon::Stop, rt::ui::Ok);
    }
    ctr.close();
    if (kindsOpen) lumopub.close();
}

}  // namespace lumo2

namespace {

// Leaves the record loaded when the edition is found and cleared when it is not. The window shows
// lumolist.rec.descricao, so this call also fills or blanks the description. Id 0 is refused
// without a lookup.
bool editionExists(rt::Long id) {
    lumolist.clear();
    lumolist.rec.id = id;
    if (id != 0 && lumolist.get("KEYID") == 0) return true;
    lumolist.clear();
    return false;
}

bool representativeExists(rt::Long id) {
    vendedor.clear();
    vendedor.rec.id = id;
    // Same contract as editionExists, for the name shown beside the representative; the key is
    // taken from the table's own declaration.
    if (id != 0 && vendedor.get(vendedor.decl().primaryKey()->name) == 0) return true;
    vendedor.clear();
    return false;
}

}  // namespace

void RELCOBRANCA() {
    // Closes both tables on leaving the function by whatever path. Declared before the window, it
    // is destroyed after it, so the tables stay open as long as the window shows their fields.
    struct Opened {
        Opened() {
            lumolist.open();
            vendedor.open();
        }
        ~Opened() {
            lumolist.close();
            vendedor.close();
        }
    } opened;
    rt::Long lista = 0, representante = 0;
    rt::Date data = rt::today();
    lumolist.clear();
    vendedor.clear();
    rt::ui::Window w("Relatório de Cobranças", 520, 150);
    w.remember("lumo2.INI", "RelCobranca");
    w.enterAsTab(false).keypadComma(false);
    auto edition = w.entry("Lista:", lista, "n06");
    w.entry("", lumolist.rec.descricao, "s60").readOnly().beside();
    auto rep = w.entry("Representante:", representante, "n06");
    w.entry("", vendedor.rec.nome, "s40").readOnly().beside();
    auto date = w.entry("Data:", data, "d05b");
    auto fechar = w.button("&Fechar");
    auto emitir = w.button("&Emitir").isDefault();
    auto aviso = [&](const char* text, rt::ui::Control c) {
        rt::ui::message(text, "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok);
        w.select(c);
    };
    w.open();
    while (auto e = w.next()) {
        if (e.accepted(edition)) {
            if (!registers::idOrPicked(lista, editionExists, "BROWSELUMOLIST", [] { return lumolist.rec.id; }))
                w.select(edition);
            // Looked up once more so that the description matches the id now in `lista`, whether
            // it was typed, picked or refused.
            editionExists(lista);
            w.display();
        } else if (e.accepted(rep)) {
            if (!registers::idOrPicked(representante, representativeExists, "BROWSEVENDEDOR",
                                       [] { return vendedor.rec.id; }))
                w.select(rep);
            representativeExists(representante);
            w.display();
        } else if (e.pressed(emitir)) {
            // Checked again at the button because the entry may never have been accepted, in which
            // case `lista` is still 0.
            if (!editionExists(lista)) {
                aviso("Lista inválida!", edition);
                continue;
            }
            // 0 is allowed here and means all representatives.
            if (representante != 0 && !representativeExists(representante)) {
                aviso("Representante inválido!", rep);
                continue;
            }
            if (data == 0) {
                aviso("Data do faturamento inválida!", date);
                continue;
            }
            rt::report::Report r("Cobrança");
            // Leaving the printer dialog without confirming returns to the window before
            // collectionReport has run, so nothing has been billed.
            if (!rt::report::printerDialog(r)) continue;
            rt::ui::setCursor(rt::ui::Cursor::Wait);
            // Billing happens in this call, ahead of the preview, so closing the preview without
            // printing does not undo it.
            lumo2::collectionReport(r, lista, representante, data);
            // collectionReport ends pages only between groups, so the last one is closed here.
            r.endPage();
            rt::ui::setCursor(rt::ui::Cursor::Normal);
            rt::report::previewAndPrint(r);
        } else if (e.pressed(fechar)) {
            w.close();
        }
    }
    GlobalResponse = 2;
}
