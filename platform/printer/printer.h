#pragma once
// The text-report library: line-printer reports of fixed-pitch lines on
// numbered pages of 66 lines, written to a file under ..\rel and, as the user
// chooses in CONFIGIMPRESSORA, printed through the system's print spooler
// (CUPS) or shown on screen.
//
//   if (!printer::CONFIGIMPRESSORA()) return;          // cancelled: print nothing
//   printer::PNome = "..\\rel\\relrec.rel";
//   printer::STARTREPORT("Relatório Contas a Receber");
//   for (...) {
//       if (printer::CABECREPORT("CONTAS A RECEBER", sub, empresa, "lumo2013"))
//           printer::IMPRIME(1, printer::Plin + 1, "CLIENTE ...");   // own column headings
//       printer::IMPRIME(1, printer::Plin + 1, codigo);
//       printer::IMPRIME(printer::Pcol + 1, printer::Plin, nome);
//   }
//   printer::ENDREPORT();
//
// Every global below but Psistema belongs to the calling thread, so reports
// run on two procedure threads never mix.
//
// Lines and columns count characters and start at 1. IMPRIME(col, line, text)
// writes the text from that column on that line of the current page (over
// what was there); afterwards Plin is the line and Pcol the column just after
// the text. A line beyond the page's 66 continues on a following page (without
// a heading). A caller forces a heading at the next CABECREPORT by setting
// Plin to 66; after a heading Plin is 4 (so Plin <= 6 means "heading just
// printed").
//
// Destinations (Pdest):
//   0  the file under ..\rel only (the default on a new thread);
//   1  the file, then the printer chosen in CONFIGIMPRESSORA (lp, CUPS);
//   2  a data file (CSV and the like): only the lines given text, in order,
//      with no headings and no page feeds; CABECREPORT answers true once, at
//      the first call, so that the caller's column headings come out once;
//   3  the file, then shown on screen (page by page).
// Pages of the file are separated by a form feed; trailing blanks are cut.
// The report is written under a temporary name beside the file and replaces
// it at ENDREPORT only when every line was written: a failed write shows its
// message and leaves the previous file, never a partial one.
//
// The file is PNome (a Windows-style path; a bare name goes under ..\rel),
// or, when PNome is empty, "..\rel\" + the report's title + ".rel". ENDREPORT
// (and a STARTREPORT that cannot make its file) empties PNome and sets Pdest
// back to 0, so one report's choices never leak into the next report of the
// thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/numbers.h"
#include "runtime/core/text.h"

namespace printer {

inline constexpr int PageLength = 66;
// CABECREPORT starts a new page once Plin is past this line, leaving the last
// lines of the page for the few lines a caller prints after one check.
inline constexpr int LastBodyLine = 58;
inline constexpr int HeadingLines = 4;

enum Destination : rt::Short { ToFile = 0, ToPrinter = 1, ToDataFile = 2, ToScreen = 3 };

extern thread_local rt::Short Plin;     // line of the last text printed
extern thread_local rt::Short Pcol;     // column just after it
extern thread_local rt::Short Ppag;     // page counter: 0 before the first page
extern thread_local rt::Short Plarg;    // page width in columns (132, or 96)
extern thread_local rt::Short Pdest;    // Destination
extern thread_local rt::CString<200> PNome;  // report file
// The system's name for page headings ("VRKLUMO 0001"). Process-wide: the
// main program sets it once at start-up; report threads only read it.
extern rt::String<25> Psistema;

// The printer-model record of the printer chosen by CONFIGIMPRESSORA: the
// control texts of its model (set up in BROWSEIMPRESS). Empty for printers
// that take plain text through CUPS, which lays out pages itself; raw models
// (dot-matrix printers) get their escape sequences.
struct MarmodRecord {
    rt::String<30> MODELO;        // model name
    rt::CString<21> INICIO;       // reset at the start of a page
    rt::CString<21> COMPRIMIDO;   // condensed print (132 columns)
    rt::CString<21> NORMAL;       // normal print (80/96 columns)
    rt::CString<21> NEGRITO;      // bold on
    rt::CString<21> SEMNEGRITO;   // bold off
    rt::Byte BRUTO = 0;           // 1: sent raw (the printer reads the control texts)

    MarmodRecord() = default;
    MarmodRecord(const MarmodRecord& o) { *this = o; }
    MarmodRecord& operator=(const MarmodRecord& o) {
        MODELO = o.MODELO;
        INICIO = o.INICIO;
        COMPRIMIDO = o.COMPRIMIDO;
        NORMAL = o.NORMAL;
        NEGRITO = o.NEGRITO;
        SEMNEGRITO = o.SEMNEGRITO;
        BRUTO = o.BRUTO;
        return *this;
    }
};
extern thread_local MarmodRecord MARMOD;

// Printer choice and set-up for the next report: destination (printer or
// screen), printer and copies. 0 when the user cancelled (print nothing).
// The text, when given, is the window's caption.
rt::Byte CONFIGIMPRESSORA(std::string_view caption = {});

// Starts a report (ending one the thread left open, without printing it).
void STARTREPORT(std::string_view title = {});
// Before each detail line: on the first call of the report, or once Plin is
// past LastBodyLine, ends the page, advances Ppag, prints the page heading
// (company, page number, title, subtitle, system name, program id, date and
// time, a rule) over 132 columns (96 for CABECREPORT96) and answers 1.
// Otherwise 0.
rt::Byte CABECREPORT(std::string_view title, std::string_view subtitle, std::string_view company,
                     std::string_view programId);
rt::Byte CABECREPORT96(std::string_view title, std::string_view subtitle, std::string_view company,
                       std::string_view programId);
void IMPRIME(rt::Short column, rt::Short line, std::string_view text);
// Ends the current page (Plin and Pcol back to 0; Ppag unchanged: the caller
// numbers its own pages when it makes its own headings).
void EJECTPAGE();
// Ends the last page and the file, then prints it or shows it (Pdest). On
// screen the pages open in the same preview as the graphical reports, where
// they can be printed or saved as PDF.
void ENDREPORT();

// For a report whose query found nothing: after the page heading, a blank
// line, "Nenhum registro para os filtros informados." and the filters.
void noRows(std::string_view filters);

// The printers of this station and their models; started from the menu.
void BROWSEIMPRESS();

// ---- for the windows, the spooler and tests -------------------------------
// Local path of the report file being written, or of the last one ended on
// this thread.
std::string reportPath();

// Printer set-up of this station (kept in the user's "impressoras.ini").
struct PrinterSetup {
    std::string name;               // CUPS destination
    MarmodRecord model;
};
// Destinations known to the spooler (lpstat), in its order, and the default.
std::vector<std::string> printers();
std::string defaultPrinter();
PrinterSetup loadSetup(std::string_view printerName);
bool saveSetup(const PrinterSetup& setup, std::string* error = nullptr);
void setDefaultPrinter(std::string_view name);
// Control texts are kept and typed as decimal byte codes: "27,15".
std::string codesToText(std::string_view control);
bool textToCodes(std::string_view text, std::string& control);

// What CONFIGIMPRESSORA chose for this thread's next report.
struct Choice {
    std::string printer;
    int copies = 1;
};
Choice& choice();

// Sends a file to a printer: lp started directly (no shell) with its
// arguments as a vector. Returns false and the spooler's message on failure.
bool spool(const std::string& localPath, const std::string& printer, int copies, std::string_view title,
           int width, bool raw, std::string* error = nullptr);
// The spooler commands (tests put recording stand-ins here): {"lp"} and {"lpstat"}.
void setSpoolerCommands(std::vector<std::string> lp, std::vector<std::string> lpstat);
// The argument vector spool() would run.
std::vector<std::string> spoolArguments(const std::string& localPath, const std::string& printer, int copies,
                                        std::string_view title, int width, bool raw);

}  // namespace printer
