// The text-report library's windows: the printer choice before a report, the
// station's printers and their models, and a report on screen.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/printer/internal.h"
#include "platform/printer/printer.h"
#include "runtime/proc/registry.h"
#include "runtime/report/report.h"
#include "runtime/ui/window.h"

namespace printer {

using rt::ui::Icon;
using rt::ui::Window;

namespace {

void warn(const std::string& text) { rt::ui::message(text, "Aviso", Icon::Exclamation); }

// Drop-list items from names: "a|#a|b|#b"; "|" and "#" cannot be in a CUPS
// destination name, so no escaping is needed.
std::string itemsOf(const std::vector<std::string>& names) {
    std::string s;
    for (const auto& n : names) {
        if (!s.empty()) s += "|";
        s += n + "|#" + n;
    }
    return s;
}

// The set-up of one printer's model; true when saved.
bool setupForm(const std::string& name) {
    // The controls edit local copies, and s keeps the stored values until every code list has been
    // checked.
    PrinterSetup s = loadSetup(name);
    std::string printerName = name;
    std::string model(s.model.MODELO.clipped());
    rt::Byte raw = s.model.BRUTO;
    std::string codes[5] = {codesToText(s.model.INICIO.clipped()), codesToText(s.model.COMPRIMIDO.clipped()),
                            codesToText(s.model.NORMAL.clipped()), codesToText(s.model.NEGRITO.clipped()),
                            codesToText(s.model.SEMNEGRITO.clipped())};
    const char* labels[5] = {"Inicialização:", "Comprimido:", "Normal:", "Negrito:", "Fim do negrito:"};
    Window w("Configurar Impressora", 420, 300);
    w.entry("Impressora:", printerName, "s60").readOnly();
    w.entry("Modelo:", model, "s30");
    w.check("Enviar direto à impressora (matricial)", raw);
    w.prompt("Códigos de controle: números de 1 a 255 separados por vírgula (ex.: 27,15).");
    rt::ui::Entry fields[5];
    for (int i = 0; i < 5; ++i) fields[i] = w.entry(labels[i], codes[i], "s80");
    auto ok = w.button("&Ok").isDefault();
    auto cancel = w.button("&Cancelar");
    w.open();
    bool saved = false;
    while (auto e = w.next()) {
        if (e.pressed(cancel)) {
            w.close();
        } else if (e.pressed(ok)) {
            std::string ctl[5];
            int bad = -1;
            // Stops at the first list that does not parse, so bad names the field to return to.
            // codes, labels, fields and ctl share one order, from INICIO to SEMNEGRITO.
            for (int i = 0; i < 5 && bad < 0; ++i)
                if (!textToCodes(codes[i], ctl[i])) bad = i;
            if (bad >= 0) {
                warn("Códigos inválidos em \"" + std::string(labels[bad]) +
                     "\".|Digite números de 1 a 255 separados por vírgula (no máximo 20).");
                w.select(fields[bad]);
                continue;
            }
            s.model.MODELO = model;
            s.model.BRUTO = raw ? 1 : 0;
            s.model.INICIO = ctl[0];
            s.model.COMPRIMIDO = ctl[1];
            s.model.NORMAL = ctl[2];
            s.model.NEGRITO = ctl[3];
            s.model.SEMNEGRITO = ctl[4];
            std::string error;
            // A failed save keeps the window open with the user's entries, so Ok can be tried
            // again.
            if (!saveSetup(s, &error)) {
                rt::ui::message("Não foi possível gravar a configuração.|" + error, "Erro", Icon::Stop);
                continue;
            }
            saved = true;
            w.close();
        }
    }
    return saved;
}

// A report file's pages as lines, without the printer control codes (they
// mean nothing on screen).
std::vector<std::vector<std::u32string>> readPages(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::vector<std::vector<std::u32string>> pages(1);
    std::u32string line;
    bool open = false;
    // Splits at line and page breaks: "A\nB\f" followed by "C" gives one page of A and B and a
    // second with C. A page written as "A\n" and then "\f" ends with an extra empty line, which
    // viewReport does not draw. Other characters below 0x20 are dropped.
    for (char32_t c : detail::fromUtf8(ss.str())) {
        if (c == U'\f' || c == U'\n') {
            pages.back().push_back(std::move(line));
            line.clear();
            open = false;
            if (c == U'\f') pages.emplace_back();
        } else if (c >= 0x20) {
            line += c;
            open = true;
        }
    }
    // Keeps a last line that has no newline. After a final newline open is false, so no empty line
    // is added.
    if (open) pages.back().push_back(std::move(line));
    return pages;
}

}  // namespace

// ------------------------------------------------------------- printer choice --

rt::Byte CONFIGIMPRESSORA(std::string_view caption) {
    auto names = printers();
    std::string chosen = defaultPrinter();
    // The saved default may be a printer that lpstat does not list; it is added so that the drop
    // list can still show it.
    if (!chosen.empty() && std::find(names.begin(), names.end(), chosen) == names.end()) names.push_back(chosen);
    if (chosen.empty() && !names.empty()) chosen = names.front();
    // names is empty only when there is no default either, and the screen is then the destination
    // offered first.
    rt::Short dest = names.empty() ? ToScreen : ToPrinter;
    rt::Long copies = 1;
    std::string title = caption.empty() ? std::string("Impressão") : std::string(rt::clip(caption));

    Window w(title, 380, 200);
    auto where = w.options("Destino:", dest, " Impressora|#1| Tela|#3");
    auto printer = w.dropList("Impressora:", chosen, itemsOf(names));
    auto copiesField = w.spin("Cópias:", copies, "n2", "1", "99");
    auto setup = w.button("&Configurar");
    auto ok = w.button("&Ok").isDefault();
    auto cancel = w.button("&Cancelar");
    // Runs once after opening and again when the destination or printer changes, so the printer
    // fields are usable just for a printed report, and set-up also needs a chosen printer.
    auto apply = [&] {
        bool toPrinter = dest == ToPrinter;
        printer.enable(toPrinter);
        copiesField.enable(toPrinter);
        setup.enable(toPrinter && !chosen.empty());
    };
    w.open();
    apply();
    rt::Byte result = 0;
    while (auto e = w.next()) {
        if (e.accepted(where) || e.accepted(printer)) {
            apply();
        } else if (e.pressed(setup)) {
            if (!chosen.empty()) setupForm(chosen);
        } else if (e.pressed(cancel)) {
            w.close();
        } else if (e.pressed(ok)) {
            if (dest == ToPrinter && chosen.empty()) {
                warn("Nenhuma impressora disponível.|Escolha a tela como destino.");
                continue;
            }
            // The choice is published only on Ok, so cancelling returns 0 and leaves the previous
            // values. It reaches the report through thread variables, so the same thread must
            // print it. ENDREPORT sets Pdest back to ToFile, so the destination holds for one
            // report.
            Pdest = dest;
            choice().printer = dest == ToPrinter ? chosen : std::string();
            choice().copies = std::clamp<int>(copies, 1, 99);
            // Loaded at this point so that codes just changed through the set-up button count.
            // ENDREPORT reads MARMOD.BRUTO to decide on a raw job.
            MARMOD = dest == ToPrinter ? loadSetup(chosen).model : MarmodRecord{};
            result = 1;
            w.close();
        }
    }
    return result;
}

// ------------------------------------------------------------------ printers --

void BROWSEIMPRESS() {
    rt::ui::VectorSource rows;
    // Rebuilds the rows from lpstat and the INI file. Each row carries the printer name a second
    // time as its position, which is what the buttons below pass on.
    auto load = [&] {
        auto names = printers();
        std::string def = defaultPrinter();
        if (!def.empty() && std::find(names.begin(), names.end(), def) == names.end()) names.push_back(def);
        std::vector<rt::ui::Row> r;
        for (const auto& n : names) {
            auto s = loadSetup(n);
            r.push_back(rt::ui::Row{{n, std::string(s.model.MODELO.clipped()), n == def ? "Sim" : ""}, n});
        }
        rows.set(std::move(r));
    };
    load();
    Window w("Impressoras", 460, 280);
    w.remember("vrklumo.INI", "BrowseImpress");
    auto list = w.list({{"Impressora", "", 30}, {"Modelo", "", 30}, {"Padrão", "", 6}}).source(rows).rows(10);
    auto configure = w.button("&Configurar").isDefault();
    auto makeDefault = w.button("&Padrão");
    auto close = w.button("&Fechar");
    w.open();
    while (auto e = w.next()) {
        // Fetched anew for each event, since load() replaces the rows; cur is not used again after
        // that call.
        const rt::ui::Row* cur = list.current();
        if (e.pressed(close)) {
            w.close();
        } else if (e.pressed(configure) && cur) {
            if (setupForm(cur->position)) {
                load();
                list.refresh();
            }
        } else if (e.pressed(makeDefault) && cur) {
            setDefaultPrinter(cur->position);
            load();
            list.refresh();
        } else if (e.pressed(configure) || e.pressed(makeDefault)) {
            // Reached when a button was pressed with no current row, as the two branches above
            // need one.
            warn("Nenhuma impressora encontrada.");
        }
    }
}

namespace {
rt::proc::Registrar registerBrowse("BROWSEIMPRESS", &BROWSEIMPRESS);
}

// -------------------------------------------------------------- screen view --

namespace detail {

// The pages become a graphical report of fixed-pitch lines: the preview
// shows whole lines at any window size (it fits the page to the width), and
// prints them or saves them as PDF like any other report.
void viewReport(const std::string& localPath, const std::string& title, int width) {
    auto pages = readPages(localPath);
    std::size_t columns = static_cast<std::size_t>(std::max(width, 1));
    std::size_t lines = PageLength;
    for (const auto& p : pages) {
        // PageLength is the minimum, so short pages keep the usual spacing; a longer page tightens
        // the lines of the whole report.
        lines = std::max(lines, p.size());
        // Sizes count characters, not bytes, so an accented letter takes one column.
        for (const auto& l : p) columns = std::max(columns, l.size());
    }
    namespace rep = rt::report;
    rep::Report r(title, rep::PageSize::a4(), rep::Margins{400, 400, 400, 400});
    const auto& m = r.margins();
    int across = r.pageSize().width - m.left - m.right;
    int down = r.pageSize().height - m.top - m.bottom;
    // A fixed-pitch character is 0.6 of the font's size wide; lines keep to
    // the page's height whatever their font.
    double points = std::min(10.0, across / 1000.0 * 72.0 / (0.6 * static_cast<double>(columns)));
    // Rounded down, so lines * pitch does not exceed the height: 10893 over 66 lines gives 165,
    // and 66 * 165 = 10890.
    int pitch = down / static_cast<int>(lines);
    // Lengths are in thousandths of an inch and fonts in points, 72 to the inch. With 7468 across
    // and 132 columns, 537.7 / 79.2 gives about 6.79 points, cut to 6.7; rounding up could push
    // the longest line past the margin. At 80 columns the result, 11.2, is held to 10.
    rep::Font font{"Courier New", std::floor(points * 10) / 10};
    for (const auto& p : pages) {
        r.newPage();
        // Blank lines draw nothing but still count in i, so the text after them keeps its row.
        for (std::size_t i = 0; i < p.size(); ++i)
            if (p[i].find_first_not_of(U' ') != std::u32string::npos)
                r.text(m.left, m.top + static_cast<int>(i) * pitch, detail::toUtf8(p[i]), font, 0, rep::Align::Left,
                       pitch);
        r.endPage();
    }
    rep::previewAndPrint(r);
}

}  // namespace detail
}  // namespace printer
