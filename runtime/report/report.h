#pragma once
// Graphical (page-layout) reports. A procedure builds the report as pages of
// positioned items (text, lines, boxes); a backend previews, prints or saves
// it as PDF. The model knows no widgets: the Qt backend draws the items, and
// headless tests read every page through pages()/items.
//
// Units are thousandths of an inch from the page's top-left corner, the
// runtime's report unit; font sizes are points.
//
//   rt::report::Report r("Cobrança");
//   if (!rt::report::printerDialog(r)) return;           // cancelled: nothing happens
//   r.setPageHeader([&](rt::report::Report& rep) { rep.text(500, 300, "Relatório de Cobrança", bold14); });
//   for (...) {
//       if (!r.progress(done, total)) break;              // the user cancelled
//       r.band(600, [&](rt::report::Band& b) { b.text(500, 0, nome); });
//   }
//   rt::report::previewAndPrint(r);                       // prints when the user confirms
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt::report {

struct Font {
    std::string family = "Times New Roman";
    double size = 10;   // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    friend bool operator==(const Font&, const Font&) = default;
};

enum class ItemKind { Text, Line, Box };
enum class Align { Left, Center, Right };

// One positioned item. Text: drawn inside the rectangle (x, y, width, height)
// with the alignment; a width of 0 means "as wide as the text" (left aligned
// from x). Line: from (x, y) to (x + width, y + height). Box: the rectangle,
// filled when `filled` (grey level 0..255 in `fill`).
struct Item {
    ItemKind kind = ItemKind::Text;
    int x = 0, y = 0, width = 0, height = 0;
    std::string text;
    Font font;
    Align align = Align::Left;
    int pen = 10;          // line width, thousandths of an inch
    bool filled = false;
    int fill = 255;
};

enum class Orientation { Portrait, Landscape };

struct PageSize {
    int width = 8268;    // A4 portrait
    int height = 11693;
    static PageSize a4(Orientation o = Orientation::Portrait);
    static PageSize letter(Orientation o = Orientation::Portrait);
    friend bool operator==(const PageSize&, const PageSize&) = default;
};

struct Margins {
    int left = 400, top = 400, right = 400, bottom = 400;
};

struct Page {
    int number = 0;                 // 1-based
    PageSize size;
    std::vector<Item> items;

    // Headless reading helpers.
    // Texts in reading order (top to bottom, then left to right).
    std::vector<std::string> texts() const;
    // True when some text item contains `part`.
    bool contains(std::string_view part) const;
    // The text items whose text contains `part`.
    std::vector<const Item*> find(std::string_view part) const;
};

// Where the printed pages go, chosen in the printer dialog.
struct PrintSetup {
    std::string printer;        // empty: the system's default printer
    int copies = 1;
    std::vector<int> pages;     // page numbers to print; empty: all
};

class Report;

// A band is a strip of the page at the report's current position: its items'
// y positions are relative to the band's top.
class Band {
public:
    Band(Report& r, int top) : report_(r), top_(top) {}
    Item& text(int x, int y, std::string_view text, const Font& f = {}, int width = 0,
               Align a = Align::Left, int height = 0);
    Item& line(int x1, int y1, int x2, int y2, int pen = 10);
    Item& box(int x, int y, int width, int height, int pen = 10, bool filled = false, int fill = 255);
    int top() const { return top_; }

private:
    Report& report_;
    int top_;
};

class Report {
public:
    explicit Report(std::string title, PageSize size = PageSize::a4(), Margins margins = {});
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    const std::string& title() const { return title_; }
    const PageSize& pageSize() const { return size_; }
    const Margins& margins() const { return margins_; }

    // ---- building, page by page ---------------------------------------
    // Starts a new page (the page header runs on it) and returns it. Items
    // added before any page was begun open the first page themselves.
    Page& newPage();
    Page& currentPage();
    bool hasPages() const { return !pages_.empty(); }
    // Items on the current page, absolute positions.
    Item& text(int x, int y, std::string_view text, const Font& f = {}, int width = 0,
               Align a = Align::Left, int height = 0);
    Item& line(int x1, int y1, int x2, int y2, int pen = 10);
    Item& box(int x, int y, int width, int height, int pen = 10, bool filled = false, int fill = 255);

    // ---- building in bands -------------------------------------------------
    // Header and footer run on every new page / before a page is left; the
    // header's own height is given so that bands start below it.
    void setPageHeader(std::function<void(Report&)> header, int height);
    void setPageFooter(std::function<void(Report&)> footer, int height);
    // Places a band of `height` at the current position, beginning a new page
    // first when it does not fit above the footer. Returns the band's top.
    int band(int height, const std::function<void(Band&)>& fill);
    // The band that opens a group of rows (a neighbourhood, a kind of
    // person). With `ownPage` the group starts on a new page, unless the
    // current page holds no band yet.
    int groupBand(int height, const std::function<void(Band&)>& fill, bool ownPage = false);
    // Ends the current page now (its footer runs; the next band or item
    // begins a new page). The entry points below end the last page.
    void endPage();
    // Current position (top of the next band) and what is left of the page.
    int cursor() const { return cursor_; }
    int spaceLeft() const;

    // ---- reading -----------------------------------------------------------
    const std::vector<Page>& pages() const { return pages_; }
    std::size_t pageCount() const { return pages_.size(); }
    const Page& page(int number) const;   // 1-based; throws std::out_of_range
    // A page already built, to add to it (a note learnt only at the end).
    Page& page(int number);

    // ---- progress and cancelling -------------------------------------------
    // The procedure reports how far it is; the installed handler (or the
    // backend) shows it. Returns false once the report was cancelled, and the
    // procedure then stops adding rows. cancel() may be called from any
    // thread (the backend's "Cancelar" button).
    using ProgressHandler = std::function<void(const Report&, long long done, long long total)>;
    void setProgressHandler(ProgressHandler h);
    bool progress(long long done, long long total);
    void cancel() { cancelled_.store(true); }
    bool cancelled() const { return cancelled_.load(); }
    long long progressDone() const { return done_.load(); }
    long long progressTotal() const { return total_.load(); }
    // Ends the progress display (the entry points call it before the preview).
    void progressFinished();

    // Printer chosen in the printer dialog (printerDialog()).
    PrintSetup& setup() { return setup_; }
    const PrintSetup& setup() const { return setup_; }

private:
    friend class Band;
    void ensurePage();
    void finishPage();

    std::string title_;
    PageSize size_;
    Margins margins_;
    std::vector<Page> pages_;
    bool pageOpen_ = false;
    int cursor_ = 0;
    std::function<void(Report&)> header_, footer_;
    int headerHeight_ = 0, footerHeight_ = 0;
    bool inHeaderOrFooter_ = false;
    ProgressHandler progressHandler_;
    std::atomic<bool> cancelled_{false};
    std::atomic<long long> done_{0}, total_{0};
    bool progressShown_ = false;
    PrintSetup setup_;
};

// The line a report prints when its query found nothing, above the filters
// the user gave, so that an empty result never looks like a blank page.
inline constexpr std::string_view NoRowsText = "Nenhum registro para os filtros informados.";
// Adds that band at the current position (below the page header), at the
// left margin unless `x` is given. `filters`: "Município: CURITIBA  Bairro: ...".
void noRows(Report& report, std::string_view filters, int x = -1);

// "1-3,5" -> {1,2,3,5}, within 1..pageCount, ascending, no repeats. Empty text:
// every page. nullopt when the text is not a page list ("Páginas inválidas").
std::optional<std::vector<int>> parsePageSelection(std::string_view text, int pageCount);

// ---- backend ---------------------------------------------------------------
enum class PreviewResult { Closed, Print };

// Implemented by the window backend (Qt). Every call is made on the
// procedure's thread and blocks until the user has answered; the report is
// not changed while the call runs, except for cancel()/progress display.
class Backend {
public:
    virtual ~Backend() = default;
    // The printer dialog ("Imprimir"): fills `setup`; false when cancelled.
    virtual bool printerDialog(PrintSetup& setup, const Report& report) = 0;
    // Preview with zoom and page selection. Print means that the user asked
    // for the pages in `setup.pages` (empty: all) to be printed.
    virtual PreviewResult preview(const Report& report, PrintSetup& setup) = 0;
    // Sends the pages to the printer; false (and a message shown) on failure.
    virtual bool print(const Report& report, const PrintSetup& setup) = 0;
    // Writes the pages (all when `pages` is empty) as a PDF file (local path).
    virtual bool savePdf(const Report& report, const std::string& path, const std::vector<int>& pages) = 0;
    // Progress display of a long report: started by the first progress()
    // call, updated by later ones, ended when the preview opens or the
    // report is destroyed. Its "Cancelar" calls report.cancel(). Optional.
    virtual void progressStarted(Report&) {}
    virtual void progressUpdated(const Report&) {}
    virtual void progressEnded(const Report&) {}
};

// Installs the backend for the whole process (nullptr: none).
void setBackend(std::shared_ptr<Backend> backend);
std::shared_ptr<Backend> backend();

// The station's default printer (kept by the text-report library), which
// the printer dialog offers first, so that both kinds of report start from
// the same printer.
void setStationPrinter(std::function<std::string()> source);

// ---- entry points for procedures -------------------------------------------
// Without a backend (headless tests) each call is recorded, whatever thread
// made it, and answered from the scripted answers, oldest first (defaults:
// the dialog is accepted, the preview is closed without printing, printing
// and saving succeed).
bool printerDialog(Report& report);
// Shows the preview; when the user chooses to print, prints the selected
// pages to the printer of report.setup(). True when something was printed.
bool previewAndPrint(Report& report);
bool print(Report& report);
bool savePdf(Report& report, const std::string& windowsPath);

// Headless record of what reached the entry points, in call order.
struct Recorded {
    enum Kind { Dialog, Preview, Print, SavePdf } kind;
    std::string title;
    std::vector<Page> pages;   // a copy of the pages as they were at the call
    PrintSetup setup;
    std::string path;          // SavePdf
};
std::vector<Recorded> recorded();
void clearRecorded();
// Scripted answers for the next headless calls.
void answerPrinterDialog(bool accept);
void answerPreview(PreviewResult r);

}  // namespace rt::report
