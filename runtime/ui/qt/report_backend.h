#pragma once
// The Qt face of graphical reports (rt::report): the printer dialog, the
// preview, printing through QPrinter and PDF files.
//
// Procedures call the report entry points on their own threads. The dialogs
// and the preview are widgets on the GUI thread: the procedure sends them
// there and waits for the user's answer in its mailbox, as it does for a
// message box, and the windows of that procedure are held (disabled) while
// they are open; other procedures' windows stay usable. Printing and PDF
// files are drawn on the procedure's own thread, so a long report never
// holds up the GUI; a progress window with "Cancelar" shows how far it is.
//
// The preview is an MDI child of the frame (a top-level window while no
// frame is open): page navigation, zoom (fit width, 50-200%), a page
// selection ("1-3,5") for printing and saving, "Imprimir", "Salvar PDF".
#include <atomic>
#include <string>
#include <vector>

#include "runtime/report/report.h"

class QPainter;
class QPagedPaintDevice;
class QPrinter;

namespace rt::ui::qt {

// Installs or removes the report backend; called by install()/uninstall()
// on the GUI thread.
void installReport();
void uninstallReport();

// Draws one page. Report units (thousandths of an inch) become painter units
// at `dpiX` x `dpiY` painter units per inch, from the painter's origin; font
// sizes follow the same scale.
void paintPage(QPainter& painter, const rt::report::Page& page, double dpiX, double dpiY);

// What became of a rendering.
enum class Rendered { Done, Failed, Cancelled };

// Draws the chosen pages (`pages`, 1-based; all when empty; numbers outside
// the report are skipped) on a paged device, each page at its own size with
// no margins, `copies` times (collated). `cancel`, when given, is checked
// after every page. Any thread.
Rendered render(QPagedPaintDevice& device, const rt::report::Report& report, const std::vector<int>& pages,
                int copies = 1, const std::atomic<bool>* cancel = nullptr);

// Prints on a configured printer with the copies and pages of `setup`
// (the printer itself is the caller's). Any thread.
Rendered printTo(QPrinter& printer, const rt::report::Report& report, const rt::report::PrintSetup& setup,
                 const std::atomic<bool>* cancel = nullptr);

// Writes the chosen pages as a PDF file at a local path, without a dialog;
// a cancelled or failed file is removed. Any thread.
Rendered writePdf(const rt::report::Report& report, const std::string& path, const std::vector<int>& pages,
                  const std::atomic<bool>* cancel = nullptr);

}  // namespace rt::ui::qt
