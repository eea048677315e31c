// The page engine of text reports: the current page is kept in memory as
// lines of characters and written to the report file when it ends, so memory
// stays at one page whatever the report's length.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/printer/printer.h"
#include "platform/printer/internal.h"
#include "runtime/core/datetime.h"
#include "runtime/core/replace.h"
#include "runtime/ini/path.h"
#include "runtime/report/report.h"
#include "runtime/ui/message.h"

namespace printer {

thread_local rt::Short Plin = 0;
thread_local rt::Short Pcol = 0;
thread_local rt::Short Ppag = 0;
thread_local rt::Short Plarg = 132;
thread_local rt::Short Pdest = ToFile;
thread_local rt::CString<200> PNome;
thread_local MarmodRecord MARMOD;
rt::String<25> Psistema;

namespace {

struct ReportState {
    bool started = false;
    std::string title;
    std::string path;          // local path
    std::string temporary;     // written here, renamed to path when whole
    std::ofstream out;
    bool dataMode = false;
    bool wroteAny = false;     // something reached the file
    int pagesWritten = 0;
    std::vector<std::u32string> page;   // lines 1..n of the current page
    bool pageHasText = false;
    bool dataHeadingGiven = false;
    int width = 132;
};

thread_local ReportState st;
thread_local std::string lastPath;

// Keeps file names inside ..\rel: no folder separators or other characters
// a file name cannot hold, whatever the title says.
std::string fileNameFromTitle(std::string_view title) {
    std::string name;
    for (char c : rt::clip(title)) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
            name += '_';
        else
            name += c;
    }
    while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.erase(0, 1);
    if (name.empty()) name = "relatorio";
    return name;
}

std::string reportFileName() {
    std::string name(rt::clip(PNome.clipped()));
    if (name.empty()) return "..\\rel\\" + fileNameFromTitle(st.title) + ".rel";
    if (name.find_first_of("\\/") == std::string::npos) return "..\\rel\\" + name;
    return name;
}

void writeLine(const std::u32string& line) {
    std::u32string l = line;
    while (!l.empty() && l.back() == U' ') l.pop_back();
    st.out << detail::toUtf8(l) << '\n';
}

// Writes the current page to the file and empties it.
void flushPage() {
    if (!st.pageHasText) {
        st.page.clear();
        return;
    }
    if (st.dataMode) {
        for (auto& l : st.page)
            if (!l.empty()) writeLine(l);
    } else {
        if (st.pagesWritten > 0) st.out << '\f';
        std::size_t last = st.page.size();
        while (last > 0 && st.page[last - 1].find_first_not_of(U' ') == std::u32string::npos) --last;
        for (std::size_t i = 0; i < last; ++i) writeLine(st.page[i]);
        ++st.pagesWritten;
    }
    st.wroteAny = true;
    st.page.clear();
    st.pageHasText = false;
}

void put(int col, int line, const std::u32string& text) {
    if (col < 1) col = 1;
    if (line < 1) line = 1;
    // Past the page's last line: the page ends and the line goes on the next.
    while (line > PageLength) {
        flushPage();
        line -= PageLength;
    }
    if (static_cast<int>(st.page.size()) < line) st.page.resize(static_cast<std::size_t>(line));
    auto& l = st.page[static_cast<std::size_t>(line - 1)];
    std::size_t from = static_cast<std::size_t>(col - 1);
    if (l.size() < from + text.size()) l.resize(from + text.size(), U' ');
    std::copy(text.begin(), text.end(), l.begin() + static_cast<std::ptrdiff_t>(from));
    if (!text.empty()) st.pageHasText = true;
    Plin = static_cast<rt::Short>(line);
    Pcol = static_cast<rt::Short>(std::min(col + static_cast<int>(text.size()), 32767));
}

std::u32string clean(std::string_view text) {
    std::u32string t = detail::fromUtf8(text);
    // Line and page breaks inside a text would shift every line after it.
    for (auto& c : t)
        if (c == U'\n' || c == U'\r' || c == U'\f' || c == U'\t') c = U' ';
    return t;
}

std::string two(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

rt::Byte heading(std::string_view title, std::string_view subtitle, std::string_view company,
                 std::string_view programId, int width) {
    if (!st.started) return 0;
    if (st.dataMode) {
        if (st.dataHeadingGiven) return 0;
        st.dataHeadingGiven = true;
        if (Ppag == 0) Ppag = 1;
        return 1;
    }
    if (Ppag != 0 && Plin <= LastBodyLine) return 0;
    flushPage();
    Ppag = static_cast<rt::Short>(Ppag + 1);
    Plarg = static_cast<rt::Short>(width);
    st.width = width;

    char page[16];
    std::snprintf(page, sizeof page, "%04d", static_cast<int>(Ppag));
    std::u32string right1 = detail::fromUtf8(std::string("Folha: ") + page);
    put(1, 1, clean(rt::clip(company)));
    put(width - static_cast<int>(right1.size()) + 1, 1, right1);

    std::u32string t = clean(rt::clip(title));
    int tcol = std::max(1, (width - static_cast<int>(t.size())) / 2 + 1);
    put(tcol, 2, t);

    auto today = rt::today();
    auto now = rt::clock();
    int minutes = now > 0 ? (now - 1) / 6000 : 0;
    std::string stamp = two(rt::dayOf(today)) + "/" + two(rt::month(today)) + "/" +
                        std::to_string(rt::year(today)) + " " + two(minutes / 60) + ":" + two(minutes % 60);
    std::string right3;
    if (!rt::clip(Psistema.str()).empty()) right3 += std::string(rt::clip(Psistema.str())) + " - ";
    if (!rt::clip(programId).empty()) right3 += std::string(rt::clip(programId)) + " - ";
    right3 += stamp;
    std::u32string r3 = detail::fromUtf8(right3);
    put(1, 3, clean(rt::clip(subtitle)));
    put(std::max(1, width - static_cast<int>(r3.size()) + 1), 3, r3);

    put(1, 4, std::u32string(static_cast<std::size_t>(width), U'-'));
    Pcol = 0;
    return 1;
}

// Ends the file: the report replaces its target only when every line
// reached the disk; a failed write leaves no partial file. False on failure.
bool closeFile() {
    bool written = static_cast<bool>(st.out.flush());
    st.out.close();
    written = written && !st.out.fail();
    if (written) written = rt::file::replace(st.temporary, st.path) == 0;
    else rt::file::discard(st.temporary);
    lastPath = st.path;
    return written;
}

// A target that exists is replaced only when the user may write it.
bool replaceable(const std::string& path) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) return true;
    return std::filesystem::is_regular_file(status) && ::access(path.c_str(), W_OK) == 0;
}

}  // namespace

std::string reportPath() { return st.started ? st.path : lastPath; }

void STARTREPORT(std::string_view title) {
    if (st.started) {
        // A report the thread left open is finished as a file, never printed.
        flushPage();
        closeFile();
    }
    st = ReportState{};
    st.title = std::string(rt::clip(title));
    Plin = 0;
    Pcol = 0;
    Ppag = 0;
    Plarg = 132;
    st.dataMode = Pdest == ToDataFile;

    std::string name = reportFileName();
    st.path = rt::path::resolve(name);
    std::error_code ec;
    auto parent = std::filesystem::path(st.path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    st.temporary = rt::file::temporaryFor(st.path);
    if (replaceable(st.path)) st.out.open(st.temporary, std::ios::binary | std::ios::trunc);
    if (!st.out.is_open()) {
        rt::ui::message("Não foi possível criar o arquivo do relatório:|" + name, "Erro", rt::ui::Icon::Stop);
        lastPath.clear();
        st = ReportState{};
        // As ENDREPORT does: the next report of the thread starts afresh.
        PNome = "";
        Pdest = ToFile;
        return;
    }
    st.started = true;
}

rt::Byte CABECREPORT(std::string_view title, std::string_view subtitle, std::string_view company,
                     std::string_view programId) {
    return heading(title, subtitle, company, programId, 132);
}

rt::Byte CABECREPORT96(std::string_view title, std::string_view subtitle, std::string_view company,
                       std::string_view programId) {
    return heading(title, subtitle, company, programId, 96);
}

void IMPRIME(rt::Short column, rt::Short line, std::string_view text) {
    if (!st.started) return;
    put(column, line, clean(text));
}

void noRows(std::string_view filters) {
    if (!st.started) return;
    IMPRIME(1, static_cast<rt::Short>(Plin + 2), rt::report::NoRowsText);
    if (!rt::clip(filters).empty()) IMPRIME(1, static_cast<rt::Short>(Plin + 1), rt::clip(filters));
}

void EJECTPAGE() {
    if (!st.started) return;
    flushPage();
    Plin = 0;
    Pcol = 0;
}

void ENDREPORT() {
    if (!st.started) return;
    flushPage();
    bool failed = !closeFile();
    std::string title = st.title.empty() ? std::string("Relatório") : st.title;
    int width = st.width;
    bool wroteAny = st.wroteAny;
    rt::Short dest = Pdest;
    st = ReportState{};
    PNome = "";
    Pdest = ToFile;
    if (failed) {
        rt::ui::message("Erro ao gravar o arquivo do relatório:|" + lastPath, "Erro", rt::ui::Icon::Stop);
        return;
    }
    if (dest == ToPrinter) {
        // An empty report would only feed a blank sheet.
        if (!wroteAny) return;
        auto& c = choice();
        std::string error;
        if (!spool(lastPath, c.printer, c.copies, title, width, MARMOD.BRUTO != 0, &error)) {
            // The spooler's own words are English: a printer gone since it was
            // chosen is said plainly.
            auto names = printers();
            if (!c.printer.empty() && std::find(names.begin(), names.end(), c.printer) == names.end())
                error = "Impressora não disponível: " + c.printer;
            rt::ui::message("Não foi possível imprimir o relatório.|" + error, "Erro", rt::ui::Icon::Stop);
        }
    } else if (dest == ToScreen) {
        detail::viewReport(lastPath, title, width);
    }
}

}  // namespace printer
