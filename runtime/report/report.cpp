/*
 * Builds a report in memory as pages of text, line and box items, then hands it to a printer
 * dialog, print, preview or PDF output. Bands move a cursor down the open page and break to a new
 * one when they do not fit; opening a page runs the header and closing it runs the footer. The
 * output functions first close the last page and the progress display. They then use the installed
 * backend or, with none, record the call and take queued answers, which lets tests run without a
 * screen or printer.
 */
#include "runtime/report/report.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <stdexcept>

#include "runtime/ini/path.h"

namespace rt::report {

// Sizes are in thousandths of an inch: A4 is 8.268 by 11.693 inches, so 8268 by 11693.
PageSize PageSize::a4(Orientation o) {
    return o == Orientation::Portrait ? PageSize{8268, 11693} : PageSize{11693, 8268};
}
PageSize PageSize::letter(Orientation o) {
    return o == Orientation::Portrait ? PageSize{8500, 11000} : PageSize{11000, 8500};
}

// ------------------------------------------------------------------ Page --

std::vector<std::string> Page::texts() const {
    std::vector<const Item*> t;
    for (auto& i : items)
        if (i.kind == ItemKind::Text) t.push_back(&i);
    // Reading order: top to bottom, then left to right. Items at the same position keep the order
    // they were drawn in. The comparison of y is exact, so a text one unit lower comes after the
    // whole row above it.
    std::stable_sort(t.begin(), t.end(), [](const Item* a, const Item* b) {
        return a->y != b->y ? a->y < b->y : a->x < b->x;
    });
    std::vector<std::string> out;
    out.reserve(t.size());
    for (auto* i : t) out.push_back(i->text);
    return out;
}

bool Page::contains(std::string_view part) const { return !find(part).empty(); }

// The pointers refer to the page's own items and last only as long as those do. An empty part
// matches every text item.
std::vector<const Item*> Page::find(std::string_view part) const {
    std::vector<const Item*> out;
    for (auto& i : items)
        if (i.kind == ItemKind::Text && i.text.find(part) != std::string::npos) out.push_back(&i);
    return out;
}

// ------------------------------------------------------------------ Band --

Item& Band::text(int x, int y, std::string_view t, const Font& f, int width, Align a, int height) {
    // Only y is relative to the band; x still counts from the left edge of the page, with no
    // margin added.
    return report_.text(x, top_ + y, t, f, width, a, height);
}
Item& Band::line(int x1, int y1, int x2, int y2, int pen) {
    return report_.line(x1, top_ + y1, x2, top_ + y2, pen);
}
Item& Band::box(int x, int y, int w, int h, int pen, bool filled, int fill) {
    return report_.box(x, top_ + y, w, h, pen, filled, fill);
}

// ---------------------------------------------------------------- Report --

Report::Report(std::string title, PageSize size, Margins margins)
    : title_(std::move(title)), size_(size), margins_(margins), cursor_(margins.top) {}

// Ends a progress display still open when a report is dropped before any output.
Report::~Report() { progressFinished(); }

Page& Report::newPage() {
    if (pageOpen_) finishPage();
    Page p;
    p.number = static_cast<int>(pages_.size()) + 1;
    p.size = size_;
    pages_.push_back(std::move(p));
    pageOpen_ = true;
    cursor_ = margins_.top;
    // The flag stops a header that itself opens a page from running the header again without end.
    if (header_ && !inHeaderOrFooter_) {
        inHeaderOrFooter_ = true;
        header_(*this);
        inHeaderOrFooter_ = false;
    }
    // Bands start below the reserved height, however much the header drew: a top margin of 500 and
    // a header of 300 put the first band at 800.
    cursor_ = margins_.top + headerHeight_;
    return pages_.back();
}

void Report::ensurePage() {
    if (!pageOpen_) newPage();
}

Page& Report::currentPage() {
    ensurePage();
    return pages_.back();
}

void Report::finishPage() {
    if (!pageOpen_) return;
    if (footer_ && !inHeaderOrFooter_) {
        inHeaderOrFooter_ = true;
        footer_(*this);
        inHeaderOrFooter_ = false;
    }
    // Cleared only after the footer has run. Were it cleared earlier, the footer's first item
    // would make currentPage() open a new page and land there.
    pageOpen_ = false;
}

void Report::endPage() { finishPage(); }

int Report::groupBand(int height, const std::function<void(Band&)>& fill, bool ownPage) {
    // A group already at the first band position stays where it is, so no blank page comes out.
    // Otherwise the page is closed here and band() opens the next one.
    if (ownPage && pageOpen_ && cursor_ != margins_.top + headerHeight_) finishPage();
    return band(height, fill);
}

// Coordinates are those of the page, and the cursor does not move. With height 0, a 9 point font
// gives 9 * 1000 / 72 = 125, times 1.2 = 150 units.
Item& Report::text(int x, int y, std::string_view t, const Font& f, int width, Align a, int height) {
    Item i;
    i.kind = ItemKind::Text;
    i.x = x;
    i.y = y;
    i.width = width;
    // A text's box is one line of its font unless told otherwise.
    i.height = height ? height : static_cast<int>(f.size * 1000 / 72 * 1.2 + 0.5);
    i.text = std::string(t);
    i.font = f;
    i.align = a;
    // This may open a page and run its header, whose items then come before this one.
    auto& page = currentPage();
    page.items.push_back(std::move(i));
    return page.items.back();
}

Item& Report::line(int x1, int y1, int x2, int y2, int pen) {
    Item i;
    i.kind = ItemKind::Line;
    i.x = x1;
    i.y = y1;
    // Width and height hold the signed distance to the end point, so a line drawn leftwards or
    // upwards has negative values.
    i.width = x2 - x1;
    i.height = y2 - y1;
    i.pen = pen;
    auto& page = currentPage();
    page.items.push_back(std::move(i));
    return page.items.back();
}

Item& Report::box(int x, int y, int w, int h, int pen, bool filled, int fill) {
    Item i;
    i.kind = ItemKind::Box;
    i.x = x;
    i.y = y;
    i.width = w;
    i.height = h;
    i.pen = pen;
    i.filled = filled;
    i.fill = std::clamp(fill, 0, 255);
    auto& page = currentPage();
    page.items.push_back(std::move(i));
    return page.items.back();
}

void Report::setPageHeader(std::function<void(Report&)> header, int height) {
    header_ = std::move(header);
    // Set the header before the first page opens: the cursor of an open page is not moved, while
    // band() and groupBand() compare it with this height to tell whether the page is still empty.
    headerHeight_ = std::max(0, height);
}

void Report::setPageFooter(std::function<void(Report&)> footer, int height) {
    footer_ = std::move(footer);
    footerHeight_ = std::max(0, height);
}

// With no page open, this answers for a fresh one. Height 11693, margins of 500, header 300 and
// footer 200 give a bottom of 10993 and 10193 units of space. It turns negative after a band
// taller than the page.
int Report::spaceLeft() const {
    int bottom = size_.height - margins_.bottom - footerHeight_;
    return pageOpen_ ? bottom - cursor_ : bottom - margins_.top - headerHeight_;
}

int Report::band(int height, const std::function<void(Band&)>& fill) {
    ensurePage();
    // A band taller than an empty page still goes on a page of its own,
    // rather than on an endless run of empty pages.
    bool pageEmptyOfBands = cursor_ == margins_.top + headerHeight_;
    // A band that exactly fills the space left still fits; 400 units with 399 left go to a new
    // page.
    if (height > spaceLeft() && !pageEmptyOfBands) newPage();
    Band b(*this, cursor_);
    // The cursor moves before fill runs, so a band added from inside fill lands below this one. A
    // negative height leaves the cursor in place.
    cursor_ += std::max(0, height);
    if (fill) fill(b);
    return b.top();
}

void noRows(Report& r, std::string_view filters, int x) {
    if (x < 0) x = r.margins().left;
    Font bold{"Times New Roman", 11, true};
    Font plain{"Times New Roman", 10};
    // The filter text sits 480 below the band's top, so a band that has one needs the larger
    // height.
    r.band(filters.empty() ? 500 : 800, [&](Band& b) {
        b.text(x, 200, NoRowsText, bold);
        if (!filters.empty()) b.text(x, 480, filters, plain);
    });
}

const Page& Report::page(int number) const {
    // Page numbers count from 1, so page 1 is element 0.
    if (number < 1 || number > static_cast<int>(pages_.size()))
        throw std::out_of_range("página " + std::to_string(number) + " inexistente");
    return pages_[number - 1];
}

Page& Report::page(int number) {
    return const_cast<Page&>(static_cast<const Report&>(*this).page(number));
}

void Report::setProgressHandler(ProgressHandler h) { progressHandler_ = std::move(h); }

bool Report::progress(long long done, long long total) {
    done_.store(done);
    total_.store(total);
    // A handler replaces the backend's display altogether. Without one, the backend hears
    // progressStarted once, before its first update. The result turns false on cancellation, and
    // it is up to the calling loop to stop.
    if (progressHandler_) {
        progressHandler_(*this, done, total);
    } else if (auto b = backend()) {
        if (!progressShown_) {
            progressShown_ = true;
            b->progressStarted(*this);
        }
        b->progressUpdated(*this);
    }
    return !cancelled();
}

void Report::progressFinished() {
    // The flag is set only once a backend was told of the start, so repeated calls from the output
    // functions and the destructor send a single end.
    if (!progressShown_) return;
    progressShown_ = false;
    if (auto b = backend()) b->progressEnded(*this);
}

// ----------------------------------------------------- page selection --

std::optional<std::vector<int>> parsePageSelection(std::string_view text, int pageCount) {
    // The set sorts and drops duplicates: "3, 1-2;2" gives 1, 2, 3. One bad part, even the empty
    // one after a trailing comma, refuses the whole text.
    std::set<int> chosen;
    auto trim = [](std::string_view s) {
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
        return s;
    };
    auto number = [&](std::string_view s) -> std::optional<int> {
        s = trim(s);
        // Six digits at most keep v at or below 999999, so it cannot overflow.
        if (s.empty() || s.size() > 6) return std::nullopt;
        int v = 0;
        for (char c : s) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
            v = v * 10 + (c - '0');
        }
        return v;
    };
    text = trim(text);
    // Blank text selects every page; a report with no pages gives an empty list, not a refusal.
    if (text.empty()) {
        std::vector<int> all(static_cast<std::size_t>(std::max(0, pageCount)));
        for (int i = 0; i < pageCount; ++i) all[static_cast<std::size_t>(i)] = i + 1;
        return all;
    }
    while (true) {
        auto comma = text.find_first_of(",;");
        std::string_view part = trim(text.substr(0, comma));
        if (part.empty()) return std::nullopt;
        auto dash = part.find('-');
        std::optional<int> from, to;
        if (dash == std::string_view::npos) {
            from = to = number(part);
        } else {
            from = number(part.substr(0, dash));
            to = number(part.substr(dash + 1));
        }
        // Ranges are refused, not clipped: with 5 pages, "4-6" fails. So do "5-", "-3" and
        // "1-2-3", since one side is not a plain number.
        if (!from || !to || *from < 1 || *to < *from || *to > pageCount) return std::nullopt;
        for (int p = *from; p <= *to; ++p) chosen.insert(p);
        if (comma == std::string_view::npos) break;
        text = text.substr(comma + 1);
    }
    return std::vector<int>(chosen.begin(), chosen.end());
}

// ------------------------------------------------------------- backend --

namespace {

std::mutex backendLock;
std::shared_ptr<Backend>& backendSlot() {
    static std::shared_ptr<Backend> b;
    return b;
}

// Headless records are process-wide: procedures run on threads of their own
// while the test reads what they produced.
std::mutex recordLock;
std::vector<Recorded> recordedCalls;
std::vector<bool> dialogAnswers;
std::vector<PreviewResult> previewAnswers;

// Takes recordLock itself, so it must not be called with that lock held.
void record(Recorded::Kind kind, const Report& r, std::string path = {}) {
    std::lock_guard g(recordLock);
    recordedCalls.push_back(Recorded{kind, r.title(), r.pages(), r.setup(), std::move(path)});
}

}  // namespace

void setBackend(std::shared_ptr<Backend> b) {
    std::lock_guard g(backendLock);
    backendSlot() = std::move(b);
}

// Returns a shared_ptr copy, so a backend in use stays alive when setBackend() replaces it from
// another thread.
std::shared_ptr<Backend> backend() {
    std::lock_guard g(backendLock);
    return backendSlot();
}

namespace {
std::mutex stationLock;
std::function<std::string()>& stationSource() {
    static std::function<std::string()> source;
    return source;
}
}  // namespace

void setStationPrinter(std::function<std::string()> source) {
    std::lock_guard g(stationLock);
    stationSource() = std::move(source);
}

bool printerDialog(Report& report) {
    if (auto b = backend()) {
        // The station's printer is only a default and leaves a printer already in the setup alone.
        // Its source is copied under the lock but called outside it, so it may take its time or
        // call setStationPrinter().
        if (report.setup().printer.empty()) {
            std::function<std::string()> source;
            {
                std::lock_guard g(stationLock);
                source = stationSource();
            }
            if (source) report.setup().printer = source();
        }
        return b->printerDialog(report.setup(), report);
    }
    record(Recorded::Dialog, report);
    std::lock_guard g(recordLock);
    // With no answer queued, the dialog counts as accepted.
    if (dialogAnswers.empty()) return true;
    bool a = dialogAnswers.front();
    dialogAnswers.erase(dialogAnswers.begin());
    return a;
}

bool print(Report& report) {
    // Closing the page first draws the last footer, so the output includes it.
    report.endPage();
    report.progressFinished();
    if (auto b = backend()) return b->print(report, report.setup());
    record(Recorded::Print, report);
    return true;
}

bool previewAndPrint(Report& report) {
    report.endPage();
    report.progressFinished();
    PreviewResult result;
    if (auto b = backend()) {
        result = b->preview(report, report.setup());
    } else {
        record(Recorded::Preview, report);
        result = PreviewResult::Closed;
        // This lock ends with the block, before print() below, which locks the same mutex when it
        // records. A queued Print answer thus records a preview and then a print.
        std::lock_guard g(recordLock);
        if (!previewAnswers.empty()) {
            result = previewAnswers.front();
            previewAnswers.erase(previewAnswers.begin());
        }
    }
    if (result != PreviewResult::Print) return false;
    return print(report);
}

bool savePdf(Report& report, const std::string& windowsPath) {
    report.endPage();
    report.progressFinished();
    // Resolved before the two paths part, so a test sees the same path a backend would get.
    std::string path = rt::path::resolve(windowsPath);
    if (auto b = backend()) return b->savePdf(report, path, report.setup().pages);
    record(Recorded::SavePdf, report, path);
    return true;
}

std::vector<Recorded> recorded() {
    std::lock_guard g(recordLock);
    return recordedCalls;
}
void clearRecorded() {
    std::lock_guard g(recordLock);
    recordedCalls.clear();
    // Unused answers go too, so they cannot reach the next test's dialogs.
    dialogAnswers.clear();
    previewAnswers.clear();
}
// Answers are used up in the order queued, one for each dialog shown without a backend.
void answerPrinterDialog(bool accept) {
    std::lock_guard g(recordLock);
    dialogAnswers.push_back(accept);
}
void answerPreview(PreviewResult r) {
    std::lock_guard g(recordLock);
    previewAnswers.push_back(r);
}

}  // namespace rt::report
