// The text-report library's windows: the printer choice before a report, the
// station's printers and their models, and the on-screen view of a report.
#include <algorithm>
#include <fstream>

#include "platform/printer/internal.h"
#include "platform/printer/printer.h"
#include "runtime/proc/registry.h"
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

// Byte offsets of the pages of a report file (pages end at form feeds).
std::vector<std::streamoff> pageOffsets(const std::string& path) {
    std::vector<std::streamoff> starts{0};
    std::ifstream in(path, std::ios::binary);
    char buf[65536];
    std::streamoff at = 0;
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        auto n = in.gcount();
        for (std::streamsize i = 0; i < n; ++i)
            if (buf[i] == '\f') starts.push_back(at + i + 1);
        at += n;
    }
    return starts;
}

std::string readPage(const std::string& path, std::streamoff from, std::streamoff to) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(from);
    std::string text(static_cast<std::size_t>(std::max<std::streamoff>(0, to - from)), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    // Printer control codes mean nothing on screen.
    text.erase(std::remove_if(text.begin(), text.end(),
                              [](char c) {
                                  auto u = static_cast<unsigned char>(c);
                                  return u < 0x20 && c != '\n';
                              }),
               text.end());
    return text;
}

}  // namespace

// ------------------------------------------------------------- printer choice --

rt::Byte CONFIGIMPRESSORA(std::string_view caption) {
    auto names = printers();
    std::string chosen = defaultPrinter();
    if (!chosen.empty() && std::find(names.begin(), names.end(), chosen) == names.end()) names.push_back(chosen);
    if (chosen.empty() && !names.empty()) chosen = names.front();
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
            Pdest = dest;
            choice().printer = dest == ToPrinter ? chosen : std::string();
            choice().copies = std::clamp<int>(copies, 1, 99);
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
            warn("Nenhuma impressora encontrada.");
        }
    }
}

namespace {
rt::proc::Registrar registerBrowse("BROWSEIMPRESS", &BROWSEIMPRESS);
}

// -------------------------------------------------------------- screen view --

namespace detail {

void viewReport(const std::string& localPath, const std::string& title) {
    auto starts = pageOffsets(localPath);
    std::streamoff end = starts.back();
    {
        std::ifstream in(localPath, std::ios::binary | std::ios::ate);
        end = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    }
    int pages = static_cast<int>(starts.size());
    int page = 1;
    std::string text, where;
    auto load = [&] {
        std::streamoff from = starts[static_cast<std::size_t>(page - 1)];
        std::streamoff to = page < pages ? starts[static_cast<std::size_t>(page)] - 1 : end;
        text = readPage(localPath, from, to);
        where = "Página " + std::to_string(page) + " de " + std::to_string(pages);
    };
    load();
    Window w(title, 900, 640);
    w.remember("vrklumo.INI", "VisualizaRelatorio");
    auto shown = w.text("Relatório:", text);
    shown.readOnly(true);
    shown.font(rt::ui::Font{"Monospace", 9});
    auto status = w.status({200});
    auto first = w.button("P&rimeira");
    auto prev = w.button("&Anterior");
    auto next = w.button("&Próxima").isDefault();
    auto last = w.button("Ú&ltima");
    auto close = w.button("&Fechar");
    auto apply = [&] {
        load();
        first.enable(page > 1);
        prev.enable(page > 1);
        next.enable(page < pages);
        last.enable(page < pages);
        status.zone(1, where);
        w.display();
    };
    w.open();
    apply();
    while (auto e = w.next()) {
        if (e.pressed(close)) w.close();
        else if (e.pressed(first)) page = 1, apply();
        else if (e.pressed(prev) && page > 1) --page, apply();
        else if (e.pressed(next) && page < pages) ++page, apply();
        else if (e.pressed(last)) page = pages, apply();
    }
}

}  // namespace detail
}  // namespace printer
