// The page engine of text reports: the current page is kept in memory as
// lines of UTF-8 text and goes to the report file when it ends (pages are
// written a few hundred KB at a time), so memory stays bounded whatever the
// report's length. Lines keep their storage from page to page, and a text is
// copied once into its line: a report's lines cost no allocation and no
// conversion of their own.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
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

// A line of the page: UTF-8, `chars` characters wide (columns). Where each
// character is one byte, columns are byte offsets.
struct Line {
    std::string text;
    std::size_t chars = 0;
};

struct ReportState {
    bool started = false;
    std::string title;
    std::string path;          // local path
    std::string temporary;     // written here, renamed to path when whole
    std::ofstream out;
    bool dataMode = false;
    bool wroteAny = false;     // a page went (or waits to go) to the file
    int pagesWritten = 0;
    std::vector<Line> page;    // lines 1..used of the current page (the rest kept for reuse)
    std::size_t used = 0;
    std::string pageText;      // pages made and not yet written to the file
    std::string cleaned;       // a text being printed, where it needed cleaning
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

void writeLine(std::string& out, const Line& line) {
    std::size_t end = line.text.find_last_not_of(' ');
    if (end != std::string::npos) out.append(line.text, 0, end + 1);
    out += '\n';
}

// Pages go to the file a few hundred KB at a time: a write per page would
// cost more than making the page.
constexpr std::size_t WriteBytes = 256 * 1024;

void writePending() {
    ReportState& s = st;
    s.out.write(s.pageText.data(), static_cast<std::streamsize>(s.pageText.size()));
    s.pageText.clear();
}

// Ends the current page (written with the pages before it) and empties it.
void flushPage() {
    ReportState& s = st;
    if (!s.pageHasText) {
        s.used = 0;
        return;
    }
    std::string& out = s.pageText;
    if (s.dataMode) {
        for (std::size_t i = 0; i < s.used; ++i)
            if (s.page[i].chars > 0) writeLine(out, s.page[i]);
    } else {
        if (s.pagesWritten > 0) out += '\f';
        std::size_t last = s.used;
        while (last > 0 && s.page[last - 1].text.find_first_not_of(' ') == std::string::npos) --last;
        for (std::size_t i = 0; i < last; ++i) writeLine(out, s.page[i]);
        ++s.pagesWritten;
    }
    if (out.size() >= WriteBytes) writePending();
    s.wroteAny = true;
    s.used = 0;
    s.pageHasText = false;
}

// A text as the page keeps it, with its width in characters: UTF-8 (bytes
// that are not are taken as Latin-1), and line and page breaks and tabs as
// blanks, since inside a text they would shift every line after it. A text
// that is so already (nearly every one) is returned as it is; any other is
// made in `buffer`.
struct Cleaned {
    std::string_view text;
    std::size_t chars;
};
bool isBreak(char32_t c) { return c == U'\n' || c == U'\r' || c == U'\f' || c == U'\t'; }
std::size_t utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// True when none of the 8 bytes at `p` is below 0x20 or above 0x7F.
bool plainWord(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    constexpr std::uint64_t ones = 0x0101010101010101ull, high = 0x8080808080808080ull;
    return ((v | (v - 0x20 * ones)) & high) == 0;
}

Cleaned clean(std::string_view text, std::string& buffer) {
    std::size_t i = 0, chars = 0;
    while (i < text.size()) {
        // Plain ASCII eight bytes at a time.
        while (i + 8 <= text.size() && plainWord(text.data() + i)) {
            i += 8;
            chars += 8;
        }
        if (i == text.size()) break;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (isBreak(c)) break;
            ++i;
        } else {
            // Kept as it is when it is the character's own UTF-8 form.
            std::size_t next = i;
            if (utf8Length(detail::decodeUtf8(text, next)) != next - i) break;
            i = next;
        }
        ++chars;
    }
    if (i == text.size()) return {text, chars};
    buffer.assign(text.substr(0, i));
    while (i < text.size()) {
        char32_t c = detail::decodeUtf8(text, i);
        detail::appendUtf8(buffer, isBreak(c) ? U' ' : c);
        ++chars;
    }
    return {buffer, chars};
}

// Byte offset of column `col` (0-based, within the line) from byte `at`,
// which starts column `atCol`.
std::size_t offsetOf(const Line& l, std::size_t col, std::size_t at = 0, std::size_t atCol = 0) {
    if (l.text.size() == l.chars) return col;
    for (; atCol < col; ++atCol) {
        ++at;
        while (at < l.text.size() && (static_cast<unsigned char>(l.text[at]) & 0xC0) == 0x80) ++at;
    }
    return at;
}

void put(int col, int line, Cleaned text) {
    ReportState& s = st;   // one look-up of the thread's state
    if (col < 1) col = 1;
    if (line < 1) line = 1;
    // Past the page's last line: the page ends and the line goes on the next.
    while (line > PageLength) {
        flushPage();
        line -= PageLength;
    }
    const auto n = static_cast<std::size_t>(line);
    if (s.page.size() < n) s.page.resize(n);
    for (; s.used < n; ++s.used) {
        s.page[s.used].text.clear();
        s.page[s.used].chars = 0;
    }
    Line& l = s.page[n - 1];
    const auto from = static_cast<std::size_t>(col - 1);
    const std::size_t to = from + text.chars;
    if (from >= l.chars) {
        // At or past the end of the line: blanks up to the column, then the text.
        l.text.append(from - l.chars, ' ');
        l.text.append(text.text);
    } else {
        // Over what the line holds.
        std::size_t b0 = offsetOf(l, from);
        std::size_t b1 = to >= l.chars ? l.text.size() : offsetOf(l, to, b0, from);
        l.text.replace(b0, b1 - b0, text.text);
    }
    l.chars = std::max(l.chars, to);
    if (text.chars > 0) s.pageHasText = true;
    Plin = static_cast<rt::Short>(line);
    Pcol = static_cast<rt::Short>(std::min(col + static_cast<int>(text.chars), 32767));
}

void put(int col, int line, std::string_view text) { put(col, line, clean(text, st.cleaned)); }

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
    const std::string right1 = std::string("Folha: ") + page;
    put(1, 1, rt::clip(company));
    put(width - static_cast<int>(right1.size()) + 1, 1, right1);

    std::string buffer;
    const Cleaned t = clean(rt::clip(title), buffer);
    int tcol = std::max(1, (width - static_cast<int>(t.chars)) / 2 + 1);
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
    const Cleaned r3 = clean(right3, buffer);
    put(1, 3, rt::clip(subtitle));
    put(std::max(1, width - static_cast<int>(r3.chars) + 1), 3, r3);

    put(1, 4, std::string(static_cast<std::size_t>(width), '-'));
    Pcol = 0;
    return 1;
}

// Ends the file: the report replaces its target only when every line
// reached the disk; a failed write leaves no partial file. False on failure.
bool closeFile() {
    writePending();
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
    put(column, line, text);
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
