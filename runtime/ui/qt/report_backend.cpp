// The Qt report backend (see report_backend.h).
#include "runtime/ui/qt/report_backend.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPrinterInfo>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "runtime/proc/thread.h"
#include "runtime/ui/message.h"
#include "runtime/ui/qt/backend.h"
#include "runtime/ui/window.h"

namespace rt::ui::qt {

namespace rep = rt::report;

namespace {

// Report texts are UTF-8 on the runtime's side; both helpers convert explicitly, so the system's
// locale plays no part.
QString qs(const std::string& s) { return QString::fromUtf8(s.data(), (int)s.size()); }
std::string ss(const QString& s) { return s.toUtf8().toStdString(); }

using Step = std::function<bool(int done, int total)>;   // false: stop

// ------------------------------------------------------------ drawing --

// The page layout of a report page: its own size, no margins, so that the
// painter's origin is the paper's corner, as the report's positions are.
QPageLayout layoutFor(const rep::PageSize& s) {
    bool landscape = s.width > s.height;
    double shortSide = std::min(s.width, s.height) / 1000.0;
    double longSide = std::max(s.width, s.height) / 1000.0;
    // Report sizes are in thousandths of an inch. The size is given upright and the orientation
    // turns it: 11000 x 8500 becomes 8.5 x 11 inches in landscape. The fuzzy match lets a size
    // that is nearly a standard paper be taken as that paper.
    QPageSize size(QSizeF(shortSide, longSide), QPageSize::Inch, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

// The pages to draw: the chosen numbers that exist, ascending, once each. A
// report without pages still prints its one empty page.
std::vector<const rep::Page*> chosenPages(const rep::Report& r, const std::vector<int>& pages,
                                          rep::Page& blank) {
    // The result points into the report's own pages or at the caller's blank page, so both must
    // stay alive and unchanged while the list is used.
    std::vector<const rep::Page*> out;
    if (r.pageCount() == 0) {
        blank.number = 1;
        blank.size = r.pageSize();
        if (pages.empty() || std::find(pages.begin(), pages.end(), 1) != pages.end()) out.push_back(&blank);
        return out;
    }
    if (pages.empty()) {
        for (auto& p : r.pages()) out.push_back(&p);
        return out;
    }
    // Works on a sorted copy: a choice of 5, 2, 2, 9 in a report of six pages gives pages 2 and 5.
    // If none of the numbers exists the list is empty, which the callers treat as nothing to
    // print.
    std::vector<int> want = pages;
    std::sort(want.begin(), want.end());
    want.erase(std::unique(want.begin(), want.end()), want.end());
    for (int n : want)
        if (n >= 1 && n <= (int)r.pageCount()) out.push_back(&r.pages()[n - 1]);
    return out;
}

struct RenderResult {
    Rendered result = Rendered::Failed;
    bool begun = false;   // the device was opened (a file was written)
};

// Draws the chosen pages one after another, the whole set once per copy: pages 1 and 2 in two
// copies come out as 1, 2, 1, 2 with a total of 4. The result starts as Failed, so every early
// return without another value reports a failure.
RenderResult renderPages(QPagedPaintDevice& device, const rep::Report& report, const std::vector<int>& pages,
                         int copies, const Step& step, QPrinter* printer = nullptr) {
    RenderResult out;
    rep::Page blank;
    auto list = chosenPages(report, pages, blank);
    // Nothing to draw: begun stays false, so pdfImpl removes no file.
    if (list.empty()) return out;
    copies = std::max(1, copies);
    int total = (int)list.size() * copies;
    QPageLayout current = layoutFor(list.front()->size);
    // The layout must be set before the painter begins, because beginning opens the first page
    // with it.
    device.setPageLayout(current);
    QPainter p;
    if (!p.begin(&device)) return out;
    out.begun = true;
    int done = 0;
    for (int c = 0; c < copies; ++c) {
        for (const rep::Page* page : list) {
            // The first page is already open after begin, so a new one is asked for only from the
            // second page on. A changed layout has to be set before newPage to count for that
            // page.
            if (done > 0) {
                QPageLayout next = layoutFor(page->size);
                if (!next.isEquivalentTo(current)) {
                    device.setPageLayout(next);
                    current = next;
                }
                if (!device.newPage()) {
                    p.end();
                    return out;
                }
            }
            paintPage(p, *page, device.logicalDpiX(), device.logicalDpiY());
            ++done;
            // Asked after each page, the last one included, so a cancel that arrives during the
            // last page still gives Cancelled.
            if (step && !step(done, total)) {
                // A printer that can abort drops the job; otherwise what was
                // drawn so far goes out.
                if (printer) printer->abort();
                p.end();
                out.result = Rendered::Cancelled;
                return out;
            }
        }
    }
    // Closing the painter finishes the output, so its result decides between Done and Failed.
    out.result = p.end() ? Rendered::Done : Rendered::Failed;
    return out;
}

Rendered printImpl(QPrinter& printer, const rep::Report& report, const rep::PrintSetup& setup, const Step& step) {
    // Puts the painter's origin at the paper's corner instead of the printable area's, in step
    // with the zero margins of layoutFor.
    printer.setFullPage(true);
    printer.setCollateCopies(true);
    int copies = std::max(1, setup.copies);
    // A printer that makes its own copies gets the pages once.
    printer.setCopyCount(copies);
    // Sets the count and reads it back to see whether the printer took it. For three copies either
    // the printer repeats one set, or its count goes back to 1 and renderPages draws the set three
    // times; doing both would print nine.
    if (printer.supportsMultipleCopies() && printer.copyCount() == copies) {
        copies = 1;
    } else {
        printer.setCopyCount(1);
    }
    // A document name the caller has already set is kept.
    if (printer.docName().isEmpty()) printer.setDocName(qs(report.title()));
    return renderPages(printer, report, setup.pages, copies, step, &printer).result;
}

Rendered pdfImpl(const rep::Report& report, const std::string& path, const std::vector<int>& pages,
                 const Step& step) {
    QString file = qs(path);
    RenderResult r;
    {
        // The writer lives in this inner block so that it has closed the file before the removal
        // below; some systems refuse to delete an open file.
        QPdfWriter w(file);
        w.setTitle(qs(report.title()));
        w.setCreator(QStringLiteral("VRKLUMO"));
        r = renderPages(w, report, pages, 1, step);
    }
    // No half-written file stays behind under the name the user gave.
    if (r.begun && r.result != Rendered::Done) QFile::remove(file);
    return r.result;
}

// Why a PDF file could not be written, as far as the folder tells.
QString pdfTrouble(const QString& path) {
    QFileInfo folder(QFileInfo(path).absolutePath());
    QString name = QDir::toNativeSeparators(folder.filePath());
    // The missing folder is tested first, since it would also fail the writable test and give the
    // less exact message.
    if (!folder.isDir()) return QStringLiteral("A pasta %1 não existe.").arg(name);
    if (!folder.isWritable()) return QStringLiteral("A pasta %1 não permite gravar arquivos.").arg(name);
    return QStringLiteral("Verifique se há espaço em disco e se o arquivo não está aberto em outro programa.");
}

Step stepFor(const std::atomic<bool>* cancel) {
    // Without a flag the step is empty, and renderPages then draws to the end without asking. With
    // one, only the pointer is kept, so the flag must outlive the rendering.
    if (!cancel) return {};
    return [cancel](int, int) { return !cancel->load(); };
}

// ----------------------------------------------------------- widgets --

// A snapshot of the pages for the preview: the widgets never read the
// procedure's report, which may be gone once the procedure stops waiting.
struct Doc {
    std::string title;
    std::vector<rep::Page> pages;
};

std::shared_ptr<const Doc> snapshot(const rep::Report& r) {
    auto d = std::make_shared<Doc>();
    d->title = r.title();
    d->pages = r.pages();
    // The preview needs at least one page: PageView clamps its index to size - 1 and reads that
    // page without another check. An empty report is shown as one blank page of its own size.
    if (d->pages.empty()) {
        rep::Page p;
        p.number = 1;
        p.size = r.pageSize();
        d->pages.push_back(std::move(p));
    }
    return d;
}

// "1-3,5" from {1,2,3,5}.
QString selectionText(const std::vector<int>& pages) {
    // Each turn takes the longest run of consecutive numbers from i to j: for 1, 2, 3, 5 the first
    // run ends at 3 and gives "1-3", the second gives "5". An empty list gives an empty text,
    // which the dialog and the preview read as every page.
    QStringList parts;
    for (std::size_t i = 0; i < pages.size();) {
        std::size_t j = i;
        while (j + 1 < pages.size() && pages[j + 1] == pages[j] + 1) ++j;
        parts << (j > i ? QStringLiteral("%1-%2").arg(pages[i]).arg(pages[j]) : QString::number(pages[i]));
        i = j + 1;
    }
    return parts.join(',');
}

// A window of ours shown like the procedure windows: an MDI child of the
// frame, or a top-level window while no frame is open.
class ChildWindow : public QWidget {
public:
    void setTop(QWidget* top) { top_ = top; }
    QWidget* top() { return top_ ? top_.data() : this; }
    // Closes the window for good (the MDI sub-window goes with it).
    void closeWindow() {
        // Set before closing, because the close events look at it: the progress window refuses to
        // close without it, and the preview would otherwise start a second close from its answer.
        closing_ = true;
        if (top_) top_->close();
        else close();
    }

protected:
    bool closing_ = false;
    // The MDI sub-window around this one, or this window itself when it is top-level; set by
    // ReportGui::showChild. It becomes null if that widget is destroyed first.
    QPointer<QWidget> top_;
};

// What the procedure had enabled before a dialog or preview held its windows.
struct Hold {
    // A guarded pointer: the held window may be destroyed while the dialog or preview is still
    // open, and the release then has nothing to do.
    QPointer<QWidget> widget;
    bool wasEnabled = true;
};

// ------------------------------------------------------------ preview --

constexpr int kGap = 12;   // pixels around the page

class PageView : public QWidget {
public:
    PageView(std::shared_ptr<const Doc> doc, QWidget* parent) : QWidget(parent), doc_(std::move(doc)) {
        // paintEvent fills the whole widget itself, so Qt need not clear it first, which avoids
        // flicker.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void set(int index, double zoom) {
        index_ = std::clamp(index, 0, (int)doc_->pages.size() - 1);
        zoom_ = zoom;
        resize(sizeHint());
        update();
    }
    // The zoom at which the page fills `width` pixels with its gaps.
    double fitWidth(int width) const {
        double inches = page().size.width / 1000.0;
        if (inches <= 0) return 1;
        // A page 8500 wide at 96 dpi takes 816 pixels; in a width of 840 the two gaps leave 816,
        // so the zoom is 1. The limits keep a tiny or huge viewport from giving a useless or
        // negative zoom.
        return std::clamp((width - 2.0 * kGap) / (inches * logicalDpiX()), 0.1, 4.0);
    }
    QSize pageSize() const {
        const auto& s = page().size;
        // Thousandths of an inch to screen pixels: 8500 at 96 dpi and zoom 1.5 gives 1224.
        return QSize((int)std::lround(s.width / 1000.0 * logicalDpiX() * zoom_),
                     (int)std::lround(s.height / 1000.0 * logicalDpiY() * zoom_));
    }
    QSize sizeHint() const override { return pageSize() + QSize(2 * kGap, 2 * kGap); }
    double zoom() const { return zoom_; }
    int index() const { return index_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Dark));
        QRect paper(QPoint(kGap, kGap), pageSize());
        // The shadow goes first and three pixels off, so that the paper covers all of it but the
        // right and bottom edges; it stays within the 12-pixel gap.
        p.fillRect(paper.translated(3, 3), palette().color(QPalette::Shadow));
        p.fillRect(paper, Qt::white);
        // paintPage lets long texts run out of their boxes; the clip keeps them on the paper, as a
        // printer would.
        p.setClipRect(paper);
        p.translate(paper.topLeft());
        // The zoom goes in as a higher resolution, not as a painter scale, so positions and font
        // sizes grow together inside paintPage.
        paintPage(p, page(), logicalDpiX() * zoom_, logicalDpiY() * zoom_);
    }

private:
    const rep::Page& page() const { return doc_->pages[(std::size_t)index_]; }
    std::shared_ptr<const Doc> doc_;
    int index_ = 0;
    double zoom_ = 1;
};

// The spin box holds the current page: buttons and keys change its value, and its signal calls
// showPage. The procedure hears from the window through two callbacks: finish_, called at most
// once with the outcome, and save_, called for each PDF file asked for while the preview stays
// open.
class PreviewWindow : public ChildWindow {
public:
    using Finish = std::function<void(rep::PreviewResult, std::vector<int>)>;
    using Save = std::function<void(std::string path, std::vector<int> pages)>;

    PreviewWindow(std::shared_ptr<const Doc> doc, const QString& selection, Finish finish, Save save)
        : doc_(std::move(doc)), finish_(std::move(finish)), save_(std::move(save)) {
        setObjectName("rtReportPreview");
        setWindowTitle(QStringLiteral("Visualização - ") + qs(doc_->title));
        int count = (int)doc_->pages.size();

        auto* bar = new QHBoxLayout;
        auto tool = [&](const char* name, const QString& text, const QString& tip) {
            auto* b = new QToolButton(this);
            b->setObjectName(name);
            b->setText(text);
            b->setToolTip(tip);
            bar->addWidget(b);
            return b;
        };
        auto* first = tool("primeira", QStringLiteral("«"), QStringLiteral("Primeira página"));
        auto* prev = tool("anterior", QStringLiteral("‹"), QStringLiteral("Página anterior"));
        page_ = new QSpinBox(this);
        page_->setObjectName("pagina");
        // The range also guards the buttons and keys below: one page back from page 1 is set to 0,
        // which the spin box brings back to 1.
        page_->setRange(1, count);
        bar->addWidget(page_);
        bar->addWidget(new QLabel(QStringLiteral("de %1").arg(count), this));
        auto* next = tool("proxima", QStringLiteral("›"), QStringLiteral("Próxima página"));
        auto* last = tool("ultima", QStringLiteral("»"), QStringLiteral("Última página"));
        bar->addSpacing(12);
        bar->addWidget(new QLabel(QStringLiteral("Zoom:"), this));
        zoom_ = new QComboBox(this);
        zoom_->setObjectName("zoom");
        // The item's data is the zoom in percent, with 0 for fitting the width; showPage and
        // eventFilter test for that 0.
        zoom_->addItem(QStringLiteral("Ajustar à largura"), 0);
        for (int z : {50, 75, 100, 125, 150, 200}) zoom_->addItem(QStringLiteral("%1%").arg(z), z);
        bar->addWidget(zoom_);
        bar->addSpacing(12);
        auto* pagesLabel = new QLabel(QStringLiteral("&Páginas:"), this);
        bar->addWidget(pagesLabel);
        selection_ = new QLineEdit(selection, this);
        selection_->setObjectName("paginas");
        selection_->setPlaceholderText(QStringLiteral("todas"));
        selection_->setToolTip(QStringLiteral("Páginas a imprimir, por exemplo 1-3,5"));
        selection_->setMaximumWidth(160);
        pagesLabel->setBuddy(selection_);
        bar->addWidget(selection_);
        bar->addStretch(1);
        auto* print = new QPushButton(QStringLiteral("&Imprimir"), this);
        print->setObjectName("imprimir");
        print->setDefault(true);
        savePdf_ = new QPushButton(QStringLiteral("Salvar &PDF"), this);
        savePdf_->setObjectName("salvarPdf");
        auto* close = new QPushButton(QStringLiteral("&Fechar"), this);
        close->setObjectName("fechar");
        bar->addWidget(print);
        bar->addWidget(savePdf_);
        bar->addWidget(close);

        view_ = new PageView(doc_, nullptr);
        scroll_ = new QScrollArea(this);
        scroll_->setBackgroundRole(QPalette::Dark);
        scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // Always there, so that fitting the width cannot flip it on and off.
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // The scroll area takes ownership of the view, which is why the view was made without a
        // parent.
        scroll_->setWidget(view_);
        scroll_->viewport()->installEventFilter(this);

        status_ = new QLabel(this);
        status_->setObjectName("status");

        auto* outer = new QVBoxLayout(this);
        outer->addLayout(bar);
        outer->addWidget(scroll_, 1);
        outer->addWidget(status_);

        connect(first, &QToolButton::clicked, this, [this] { page_->setValue(1); });
        connect(prev, &QToolButton::clicked, this, [this] { page_->setValue(page_->value() - 1); });
        connect(next, &QToolButton::clicked, this, [this] { page_->setValue(page_->value() + 1); });
        connect(last, &QToolButton::clicked, this, [this] { page_->setValue(page_->maximum()); });
        connect(page_, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int v) { showPage(v - 1); });
        // Connected after the items were added: the first added item already changes the current
        // index, and at that moment view_ did not exist yet.
        connect(zoom_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int) { showPage(view_->index()); });
        connect(print, &QPushButton::clicked, this, [this] { printClicked(); });
        connect(savePdf_, &QPushButton::clicked, this, [this] { saveClicked(); });
        connect(close, &QPushButton::clicked, this, [this] { answer(rep::PreviewResult::Closed, {}); });
        auto key = [this](QKeySequence k, std::function<void()> fn) {
            auto* s = new QShortcut(k, this);
            // The keys work while the focus is inside this preview, so several previews in one
            // frame do not compete for them.
            s->setContext(Qt::WidgetWithChildrenShortcut);
            connect(s, &QShortcut::activated, this, std::move(fn));
        };
        key(QKeySequence(Qt::Key_PageDown), [this] { page_->setValue(page_->value() + 1); });
        key(QKeySequence(Qt::Key_PageUp), [this] { page_->setValue(page_->value() - 1); });
        key(QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { page_->setValue(1); });
        key(QKeySequence(Qt::CTRL | Qt::Key_End), [this] { page_->setValue(page_->maximum()); });
        key(QKeySequence(Qt::Key_Escape), [this] { answer(rep::PreviewResult::Closed, {}); });
        showPage(0);
    }

    ~PreviewWindow() override {
        // The file dialog belongs to the frame and not to this window, so it would stay open after
        // the preview is gone.
        if (fileDialog_) fileDialog_->deleteLater();
        // Destroyed without an answer (the frame closed): the procedure goes on.
        if (finish_) {
            auto f = std::move(finish_);
            finish_ = nullptr;
            f(rep::PreviewResult::Closed, {});
        }
    }

    // Answers the procedure once and closes.
    void answer(rep::PreviewResult r, std::vector<int> pages) {
        // The callback is moved out and the member cleared before the call, so that whatever the
        // call sets off, such as a close event, finds no callback and cannot answer twice. A
        // moved-from std::function has no defined content, hence the explicit nullptr.
        if (finish_) {
            auto f = std::move(finish_);
            finish_ = nullptr;
            f(r, std::move(pages));
        }
        // When the answer comes from closeEvent, closing_ is already set and no second close is
        // started.
        if (!closing_) closeWindow();
    }

    // The PDF file asked for from here was written (or not).
    void saved(bool ok, const QString& path) {
        // saveClicked disabled the button when the file was asked for; it comes back here whether
        // or not the writing worked.
        savePdf_->setEnabled(true);
        status_->setText(ok ? QStringLiteral("Arquivo gravado: %1").arg(QDir::toNativeSeparators(path))
                            : QStringLiteral("Não foi possível gravar o arquivo %1. %2")
                                  .arg(QDir::toNativeSeparators(path), pdfTrouble(path)));
    }

protected:
    void closeEvent(QCloseEvent* e) override {
        // Set before the answer, which would otherwise call closeWindow from inside this very
        // close. If a button has already answered, the Closed given here is dropped.
        closing_ = true;
        answer(rep::PreviewResult::Closed, {});
        e->accept();
    }

    bool eventFilter(QObject* o, QEvent* e) override {
        // Only the fit-to-width zoom depends on the viewport. The new zoom waits for the event
        // loop, so the view is not resized in the middle of the scroll area's own resize; the
        // timer is dropped if the window goes first.
        if (o == scroll_->viewport() && e->type() == QEvent::Resize && zoom_->currentData().toInt() == 0)
            QTimer::singleShot(0, this, [this] { showPage(view_->index()); });
        // The viewport still gets its event.
        return false;
    }

private:
    void showPage(int index) {
        int percent = zoom_->currentData().toInt();
        double z = percent ? percent / 100.0 : view_->fitWidth(scroll_->viewport()->width());
        view_->set(index, z);
        // Brings the spin box in line when the page was not chosen there. Its signal is blocked,
        // because it would call showPage again.
        if (page_->value() != index + 1) {
            QSignalBlocker b(page_);
            page_->setValue(index + 1);
        }
    }

    // The page selection typed, or nullopt (and the reason shown).
    std::optional<std::vector<int>> chosen() {
        QString text = selection_->text().trimmed();
        // The number of pages is passed along to limit the selection. A text that is refused
        // leaves the preview open with the text selected for typing over.
        auto pages = rep::parsePageSelection(ss(text), (int)doc_->pages.size());
        if (!pages) {
            status_->setText(QStringLiteral("Páginas inválidas"));
            selection_->setFocus();
            selection_->selectAll();
            return std::nullopt;
        }
        status_->clear();
        // An empty list stands for every page all through the rendering, so it is passed on
        // instead of a full list of numbers.
        if (text.isEmpty()) pages->clear();   // every page
        return pages;
    }

    void printClicked() {
        if (auto pages = chosen()) answer(rep::PreviewResult::Print, std::move(*pages));
    }

    void saveClicked() {
        auto pages = chosen();
        // One file dialog at a time; the pointer becomes null by itself when the dialog deletes
        // itself after closing.
        if (!pages || fileDialog_) return;
        QString name = qs(doc_->title).trimmed();
        // Replaces the characters that file names may not contain: "Vendas 01/02" is offered as
        // "Vendas 01_02.pdf".
        for (QChar bad : QStringLiteral("/\\:*?\"<>|")) name.replace(bad, '_');
        if (name.isEmpty()) name = QStringLiteral("relatorio");
        // Not a child of the preview, which is disabled while the dialog is
        // open and would disable the dialog with it.
        QWidget* parent = frameWindow();
        auto* dlg = new QFileDialog(parent, QStringLiteral("Salvar PDF"), QDir::current().filePath(name + ".pdf"),
                                    QStringLiteral("Arquivos PDF (*.pdf)"));
        dlg->setAcceptMode(QFileDialog::AcceptSave);
        dlg->setDefaultSuffix(QStringLiteral("pdf"));
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        // Modal to the preview only: the other windows stay usable.
        dlg->setWindowModality(Qt::NonModal);
        fileDialog_ = dlg;
        setEnabled(false);
        connect(dlg, &QFileDialog::finished, this, [this](int) { setEnabled(true); });
        // The selection is copied into the handler, since the local one is gone when the user
        // picks a file.
        connect(dlg, &QFileDialog::fileSelected, this, [this, pages = *pages](const QString& file) {
            // Stays disabled until saved() reports back, so a second file cannot be asked for
            // while the first is being written.
            savePdf_->setEnabled(false);
            status_->setText(QStringLiteral("Gravando %1...").arg(QDir::toNativeSeparators(file)));
            save_(ss(file), pages);
        });
        dlg->show();
    }

    std::shared_ptr<const Doc> doc_;
    Finish finish_;
    Save save_;
    QSpinBox* page_ = nullptr;
    QComboBox* zoom_ = nullptr;
    QLineEdit* selection_ = nullptr;
    QPushButton* savePdf_ = nullptr;
    QLabel* status_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    PageView* view_ = nullptr;
    QPointer<QFileDialog> fileDialog_;
};

// ----------------------------------------------------------- progress --

class ProgressWindow : public ChildWindow {
public:
    ProgressWindow(const QString& title, const QString& text, std::function<void()> onCancel)
        : onCancel_(std::move(onCancel)) {
        setObjectName("rtReportProgress");
        setWindowTitle(title);
        label_ = new QLabel(text, this);
        bar_ = new QProgressBar(this);
        // A range of 0 to 0 shows a busy bar with no percentage until set() brings a total.
        bar_->setRange(0, 0);
        cancel_ = new QPushButton(QStringLiteral("&Cancelar"), this);
        cancel_->setObjectName("cancelar");
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(cancel_);
        auto* outer = new QVBoxLayout(this);
        outer->addWidget(label_);
        outer->addWidget(bar_);
        outer->addLayout(buttons);
        connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
    }

    void set(long long done, long long total, const QString& text) {
        if (total > 0) {
            // The bar counts in thousandths so that any total fits an int.
            bar_->setRange(0, 1000);
            // For 3 of 8 the value is 375. The clamp covers a done count that has run past the
            // total or below zero.
            bar_->setValue((int)std::clamp(done * 1000 / total, 0LL, 1000LL));
        }
        // The disabled button doubles as the sign that a cancel was asked for; progress still on
        // its way must not overwrite "Cancelando...".
        if (!text.isEmpty() && cancel_->isEnabled()) label_->setText(text);
    }

protected:
    // The close box cancels; the window goes when the work has stopped.
    void closeEvent(QCloseEvent* e) override {
        // closing_ is set only by closeWindow, which the backend calls when the work is over. Any
        // other close comes from the user and counts as a cancel.
        if (closing_) {
            e->accept();
            return;
        }
        cancel();
        e->ignore();
    }

private:
    void cancel() {
        // A second press or a click on the close box after the first cancel does nothing, so
        // onCancel_ runs once.
        if (!cancel_->isEnabled()) return;
        cancel_->setEnabled(false);
        label_->setText(QStringLiteral("Cancelando..."));
        if (onCancel_) onCancel_();
    }

    std::function<void()> onCancel_;
    QLabel* label_;
    QProgressBar* bar_;
    QPushButton* cancel_;
};

// ---------------------------------------------------------- GUI side --

// Lives on the GUI thread; procedure threads reach it through queued calls.
class ReportGui : public QObject {
public:
    // Keyed by the ids the backend gives out. An entry goes when its window is destroyed, so a
    // queued call that comes late for a closed window finds nothing and is ignored.
    std::map<int, QPointer<ChildWindow>> windows;   // previews and progress windows
    std::map<int, QPointer<QDialog>> dialogs;

    ~ReportGui() override {
        // Deleting a window erases it from its map: walk copies.
        auto ws = std::move(windows);
        auto ds = std::move(dialogs);
        // A moved-from map has no defined content; cleared, it is certain to be empty when the
        // destroyed signals erase from it.
        windows.clear();
        dialogs.clear();
        for (auto& [id, w] : ws)
            if (w) delete w->top();
        for (auto& [id, d] : ds)
            if (d) delete d.data();
    }

    QMdiArea* area() {
        QMainWindow* f = frameWindow();
        return f ? qobject_cast<QMdiArea*>(f->centralWidget()) : nullptr;
    }

    QWidget* dialogParent() { return frameWindow(); }

    // Our windows open whole inside the frame's area (or the screen),
    // centred, never where the area's own placement would cut them off.
    void showChild(ChildWindow* w, QSize size) {
        w->setAttribute(Qt::WA_DeleteOnClose);
        if (QMdiArea* a = area()) {
            QMdiSubWindow* sub = a->addSubWindow(w);
            sub->setAttribute(Qt::WA_DeleteOnClose);
            QRect room(QPoint(0, 0), a->viewport()->size());
            // An invalid size, as the preview passes, means the whole area. A given one, such as
            // the progress window's 360 x 140, is raised to the sub-window's least size and then
            // cut to the area, so the area has the last word.
            QSize at = (size.isValid() ? size : room.size()).expandedTo(sub->minimumSizeHint()).boundedTo(room.size());
            // Closing must go through the sub-window; closing just the inner widget would not take
            // the frame around it away.
            w->setTop(sub);
            sub->show();
            // Set after show(), when the area has done its own placing, so this position stands.
            sub->setGeometry(centred(at, room));
            a->setActiveSubWindow(sub);
            return;
        }
        w->resize(size.isValid() ? size : QSize(1000, 720));
        w->setTop(w);
        placeTopLevel(w);
        w->show();
        placeTopLevel(w);   // again, with its title bar and borders
        w->raise();
        w->activateWindow();
    }

    static QRect centred(QSize size, const QRect& room) {
        // A size of 360 x 140 in an area of 1000 x 700 lands at 320, 280.
        QSize s = size.boundedTo(room.size());
        return QRect(room.x() + (room.width() - s.width()) / 2, room.y() + (room.height() - s.height()) / 2,
                     s.width(), s.height());
    }

    // A top-level window of ours: whole on the screen of the frame (or the
    // primary screen), centred over the frame. Once shown, its title bar and
    // borders count too.
    static void placeTopLevel(QWidget* w) {
        QMainWindow* frame = frameWindow();
        QScreen* screen = frame ? frame->screen() : QGuiApplication::primaryScreen();
        if (!screen) return;
        QRect room = screen->availableGeometry();
        // Zero before the window is shown, since its borders are not known yet. That is why the
        // callers place a window twice, before and after show().
        QSize decoration = w->frameGeometry().size() - w->size();
        QSize outer = (w->size() + decoration).boundedTo(room.size());
        QRect at = centred(outer, room);
        if (frame) {
            at.moveCenter(frame->frameGeometry().center());
            // Keeps the window on the screen when the frame is near an edge or partly outside.
            // QRect::right() is the last pixel inside, hence the + 1: on a screen from 0 to 1919 a
            // window 1000 wide starts at 920 at most. The size was bounded above, so the lower
            // limit cannot pass the upper one.
            at.moveLeft(std::clamp(at.left(), room.left(), room.right() + 1 - at.width()));
            at.moveTop(std::clamp(at.top(), room.top(), room.bottom() + 1 - at.height()));
        }
        // resize() takes the size without the borders, while move() takes the corner with them.
        w->resize(outer - decoration);
        w->move(at.topLeft());
    }

    // Disables the procedure's top window (its lower ones are disabled
    // already) while one of our windows answers for it. The frame keeps its
    // MDI area usable: only its menu is held.
    Hold hold(int windowId) {
        Hold h;
        // Id 0 stands for a procedure with no window open: nothing is held, and release() does
        // nothing with such a hold.
        if (!windowId) return h;
        QWidget* w = windowWidget(windowId);
        // A main window without a menu gives null here and is not held at all.
        if (auto* main = qobject_cast<QMainWindow*>(w)) w = main->menuWidget();
        if (!w) return h;
        h.widget = w;
        // A window that was already disabled must not come back enabled when this dialog closes.
        h.wasEnabled = w->isEnabled();
        w->setEnabled(false);
        return h;
    }
    static void release(Hold& h) {
        if (h.widget) h.widget->setEnabled(h.wasEnabled);
        // Makes a second release do nothing. The printer dialog counts on it, because several of
        // its signals end in the same answer.
        h.widget = nullptr;
    }

    void openPreview(int id, std::shared_ptr<const Doc> doc, const QString& selection, int holdId,
                     PreviewWindow::Save save, PreviewWindow::Finish finish) {
        // Shared, because the callback it goes into can be copied; all the copies then refer to
        // the one hold.
        auto held = std::make_shared<Hold>(hold(holdId));
        auto* w = new PreviewWindow(std::move(doc), selection,
                                    [held, finish = std::move(finish)](rep::PreviewResult r, std::vector<int> pages) {
                                        // The windows are given back before the procedure hears
                                        // the answer, so it does not go on with them still
                                        // disabled.
                                        release(*held);
                                        finish(r, std::move(pages));
                                    },
                                    std::move(save));
        windows[id] = w;
        connect(w, &QObject::destroyed, this, [this, id] { windows.erase(id); });
        showChild(w, QSize());
    }

    void closeWindow(int id) {
        auto it = windows.find(id);
        if (it != windows.end() && it->second) it->second->closeWindow();
    }

    void pdfSaved(int id, bool ok, const QString& path) {
        auto it = windows.find(id);
        if (it == windows.end() || !it->second) return;
        // The map holds previews and progress windows alike, so the kind is checked before the
        // call.
        if (auto* p = dynamic_cast<PreviewWindow*>(it->second.data())) p->saved(ok, path);
    }

    void openProgress(int id, const QString& title, const QString& text, std::function<void()> onCancel) {
        auto* w = new ProgressWindow(title, text, std::move(onCancel));
        windows[id] = w;
        connect(w, &QObject::destroyed, this, [this, id] { windows.erase(id); });
        showChild(w, QSize(360, 140));
    }

    void setProgress(int id, long long done, long long total, const QString& text) {
        auto it = windows.find(id);
        if (it == windows.end() || !it->second) return;
        if (auto* p = dynamic_cast<ProgressWindow*>(it->second.data())) p->set(done, total, text);
    }

    struct DialogAnswer {
        bool ok = false;
        rep::PrintSetup setup;
    };

    // The printer dialog ("Imprimir"), in the program's words: printer,
    // copies and pages. The pages go to the preview that follows, where the
    // report can also be saved as PDF.
    void openPrinterDialog(int id, const rep::PrintSetup& setup, int pageCount, int holdId,
                           std::function<void(DialogAnswer)> reply) {
        auto* dlg = new QDialog(dialogParent());
        dlg->setObjectName("rtPrinterDialog");
        dlg->setWindowTitle(QStringLiteral("Imprimir"));
        auto* printer = new QComboBox(dlg);
        printer->setObjectName("impressora");
        QStringList names = QPrinterInfo::availablePrinterNames();
        QString chosen = setup.printer.empty() ? QPrinterInfo::defaultPrinterName() : qs(setup.printer);
        // A printer named in the setup but not in the system's list is put first, so the user sees
        // the name asked for instead of another one silently taking its place. print() reports it
        // if it cannot be used.
        if (!chosen.isEmpty() && !names.contains(chosen)) names.prepend(chosen);
        for (const QString& n : names) printer->addItem(n, n);
        if (names.isEmpty()) {
            // The report can still be previewed and saved as PDF.
            printer->addItem(QStringLiteral("(nenhuma impressora disponível)"), QString());
            printer->setEnabled(false);
        } else if (!chosen.isEmpty()) {
            printer->setCurrentIndex(printer->findData(chosen));
        }
        auto* copies = new QSpinBox(dlg);
        copies->setObjectName("copias");
        copies->setRange(1, 99);
        // The setup may hold a count outside the box's range; 0 copies is shown as 1.
        copies->setValue(std::clamp(setup.copies, 1, 99));
        auto* pages = new QLineEdit(selectionText(setup.pages), dlg);
        pages->setObjectName("paginas");
        pages->setPlaceholderText(QStringLiteral("todas"));
        pages->setToolTip(QStringLiteral("Páginas a imprimir, por exemplo 1-3,5"));
        auto* status = new QLabel(dlg);
        status->setObjectName("status");
        auto* ok = new QPushButton(QStringLiteral("&Ok"), dlg);
        ok->setObjectName("ok");
        ok->setDefault(true);
        auto* cancel = new QPushButton(QStringLiteral("&Cancelar"), dlg);
        cancel->setObjectName("cancelar");
        auto* form = new QFormLayout;
        auto label = [dlg](const char* text, QWidget* buddy) {
            auto* l = new QLabel(QString::fromUtf8(text), dlg);
            l->setBuddy(buddy);
            return l;
        };
        form->addRow(label("&Impressora:", printer), printer);
        form->addRow(label("Có&pias:", copies), copies);
        form->addRow(label("P&áginas:", pages), pages);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(status, 1);
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        auto* outer = new QVBoxLayout(dlg);
        outer->addLayout(form);
        outer->addLayout(buttons);

        dlg->setAttribute(Qt::WA_DeleteOnClose);
        dlg->setWindowModality(Qt::NonModal);   // the procedure's own windows are held instead
        auto held = std::make_shared<Hold>(hold(holdId));
        // The reply is shared by the three ways this dialog can end: Ok, rejection and
        // destruction. The first one takes it out and empties it. After Ok the destroyed signal
        // still comes, with a cancelled answer, and finds no reply left to call.
        auto once = std::make_shared<std::function<void(DialogAnswer)>>(std::move(reply));
        auto answer = [once, held](DialogAnswer a) {
            release(*held);
            if (*once) {
                auto fn = std::move(*once);
                *once = nullptr;
                fn(std::move(a));
            }
        };
        // A refused selection keeps the dialog open and sends no answer, so the procedure goes on
        // waiting.
        connect(ok, &QPushButton::clicked, dlg, [=] {
            // The report is usually built after the dialog: any page may be asked for.
            auto chosenPages = rep::parsePageSelection(ss(pages->text().trimmed()), pageCount > 0 ? pageCount : 9999);
            if (!chosenPages) {
                status->setText(QStringLiteral("Páginas inválidas"));
                pages->setFocus();
                pages->selectAll();
                return;
            }
            DialogAnswer a;
            a.ok = true;
            a.setup.printer = ss(printer->currentData().toString());
            a.setup.copies = copies->value();
            // An empty text leaves the list empty, which means every page of a report whose length
            // may not be known yet.
            if (!pages->text().trimmed().isEmpty()) a.setup.pages = std::move(*chosenPages);
            // Answered before the dialog closes, because closing destroys it and the destroyed
            // signal would answer with a cancel.
            answer(std::move(a));
            dlg->accept();
        });
        connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
        // Covers the Cancelar button, the Escape key, the close box and closeDialog().
        connect(dlg, &QDialog::rejected, this, [answer] { answer(DialogAnswer{}); });
        // Closed without an answer (the program is ending): cancelled.
        connect(dlg, &QObject::destroyed, this, [answer] { answer(DialogAnswer{}); });
        dialogs[id] = dlg;
        connect(dlg, &QObject::destroyed, this, [this, id] { dialogs.erase(id); });
        dlg->adjustSize();
        dlg->resize(std::max(dlg->width(), 360), dlg->height());
        placeTopLevel(dlg);
        dlg->show();
        placeTopLevel(dlg);   // again, with its title bar and borders
        dlg->raise();
        dlg->activateWindow();
        printer->setFocus();
    }

    void closeDialog(int id) {
        auto it = dialogs.find(id);
        // Goes through the usual rejection, so the held window is released as well.
        if (it != dialogs.end() && it->second) it->second->reject();
    }
};

// ------------------------------------------------- procedure side --

// Progress of a report being built: the link between the procedure's report
// and the "Cancelar" of its progress window.
struct ProgressLink {
    int id = 0;
    // Guards report. The cancel button holds it while it calls into the report, and progressEnded
    // needs it to clear the pointer, so the report cannot finish its progress in the middle of
    // that call.
    std::mutex lock;
    rep::Report* report = nullptr;   // null once the report ended its progress
    std::atomic<long long> done{0}, total{0};
    std::atomic<bool> pending{false};   // an update is on its way to the GUI
};

// The methods run on the thread of the procedure that calls them. Windows are reached through
// post(), which does not wait, and ask(), which does; pages are drawn on the calling thread, so a
// long print does not block the GUI.
class QtReportBackend : public rep::Backend {
public:
    explicit QtReportBackend(ReportGui* gui) : gui_(gui) {}

    bool printerDialog(rep::PrintSetup& setup, const rep::Report& report) override {
        int id = nextId();
        int holdId = topWindowId();
        // The dialog is opened on another thread later on, so it gets a copy of the setup and not
        // the reference.
        rep::PrintSetup current = setup;
        int pages = (int)report.pageCount();
        auto a = ask<ReportGui::DialogAnswer>([=](ReportGui* g, std::function<void(ReportGui::DialogAnswer)> reply) {
            g->openPrinterDialog(id, current, pages, holdId, std::move(reply));
        });
        // No answer means the program is ending. The dialog may still be open or about to open, so
        // its closing is queued behind it.
        if (!a) {
            post([id](ReportGui* g) { g->closeDialog(id); });
            return false;
        }
        if (!a->ok) return false;
        setup.printer = a->setup.printer;
        setup.copies = a->setup.copies;
        setup.pages = a->setup.pages;
        return true;
    }

    rep::PreviewResult preview(const rep::Report& report, rep::PrintSetup& setup) override {
        int id = nextId();
        int holdId = topWindowId();
        auto doc = snapshot(report);
        // Pages asked for before the report was built may not all exist:
        // the selection offers those that do.
        std::vector<int> offered;
        // Pages 2 and 9 asked of a report with five pages are offered as "2".
        for (int p : setup.pages)
            if (p >= 1 && p <= (int)doc->pages.size()) offered.push_back(p);
        std::sort(offered.begin(), offered.end());
        offered.erase(std::unique(offered.begin(), offered.end()), offered.end());
        // If none of the pages exists, the original numbers stay in the text. An empty text would
        // turn the request into every page.
        QString selection = selectionText(offered.empty() ? setup.pages : offered);
        // "Salvar PDF" in the preview draws the file on this thread, from the
        // report itself, while this thread waits for the preview; once the
        // preview has answered a late request finds `alive` false.
        auto alive = std::make_shared<bool>(true);
        // Taken here, on the procedure's thread; the save callback runs on the GUI thread and
        // needs to know where to send the work.
        int thread = rt::proc::threadNumber();
        QPointer<ReportGui> gui = gui_;
        bool onGui = gui && QThread::currentThread() == gui->thread();
        const rep::Report* rp = &report;
        // Called on the GUI thread when the user has picked a file. It draws nothing itself but
        // sends the task to the thread that owns the report, which is waiting in ask() below and
        // takes up the task there. The outcome goes back to the window through pdfSaved.
        PreviewWindow::Save save = [this, alive, thread, onGui, rp, gui, id](std::string path, std::vector<int> pages) {
            auto task = [this, alive, rp, id, path, pages] {
                // Tested before the report is touched, since the pointer is good only while
                // preview() has not returned. The flag needs no lock: it is set, cleared and read
                // on the same thread.
                if (!*alive) return;
                bool ok = renderShown(*rp, QStringLiteral("Gravando"), [&](const Step& step) {
                              return pdfImpl(*rp, path, pages, step);
                          }) == Rendered::Done;
                post([id, ok, path](ReportGui* g) { g->pdfSaved(id, ok, qs(path)); });
            };
            // With the preview opened from the GUI thread there is no mailbox to post to; the
            // timer runs the task in the nested loop of ask(), once the file dialog's signal has
            // returned.
            if (onGui) QTimer::singleShot(0, gui.data(), task);
            else rt::proc::post(thread, task);
        };
        struct Answer {
            rep::PreviewResult result = rep::PreviewResult::Closed;
            std::vector<int> pages;
        };
        auto a = ask<Answer>([=](ReportGui* g, std::function<void(Answer)> reply) {
            g->openPreview(id, doc, selection, holdId, save, [reply](rep::PreviewResult r, std::vector<int> pages) {
                reply(Answer{r, std::move(pages)});
            });
        });
        *alive = false;
        if (!a) {
            post([id](ReportGui* g) { g->closeWindow(id); });
            return rep::PreviewResult::Closed;
        }
        // The selection replaces the caller's only when printing was chosen; after closing the
        // preview the setup is as it was.
        if (a->result == rep::PreviewResult::Print) setup.pages = a->pages;
        return a->result;
    }

    bool print(const rep::Report& report, const rep::PrintSetup& setup) override {
        QPrinter printer(QPrinter::HighResolution);
        // Without a name the printer stays the system's default one.
        if (!setup.printer.empty()) printer.setPrinterName(qs(setup.printer));
        // An unknown printer name, or no printer at all, leaves a PDF printer
        // without a file.
        if (!printer.isValid() || printer.outputFormat() == QPrinter::PdfFormat) {
            std::string text = setup.printer.empty() ? "Nenhuma impressora disponível."
                                                     : "Impressora não disponível: " + setup.printer;
            rt::ui::message(text, "Imprimir", rt::ui::Icon::Stop);
            return false;
        }
        // Tested apart, because renderPages reports an empty choice as a plain failure and the
        // user would get the wrong message.
        if (!hasPages(report, setup.pages)) {
            rt::ui::message("As páginas escolhidas não existem neste relatório.", "Imprimir", rt::ui::Icon::Exclamation);
            return false;
        }
        printer.setDocName(qs(report.title()));
        Rendered r = renderShown(report, QStringLiteral("Imprimindo"),
                                 [&](const Step& step) { return printImpl(printer, report, setup, step); });
        // A cancelled print returns false without a message, since the user asked for it.
        if (r == Rendered::Failed)
            rt::ui::message("Não foi possível imprimir o relatório \"" + report.title() + "\".", "Imprimir",
                            rt::ui::Icon::Stop);
        return r == Rendered::Done;
    }

    bool savePdf(const rep::Report& report, const std::string& path, const std::vector<int>& pages) override {
        if (!hasPages(report, pages)) {
            rt::ui::message("As páginas escolhidas não existem neste relatório.", "Salvar PDF",
                            rt::ui::Icon::Exclamation);
            return false;
        }
        Rendered r = renderShown(report, QStringLiteral("Gravando"),
                                 [&](const Step& step) { return pdfImpl(report, path, pages, step); });
        if (r == Rendered::Failed)
            rt::ui::message("Não foi possível gravar o arquivo " + path + ".|" + ss(pdfTrouble(qs(path))), "Salvar PDF",
                            rt::ui::Icon::Stop);
        return r == Rendered::Done;
    }

    void progressStarted(rep::Report& report) override {
        auto link = std::make_shared<ProgressLink>();
        link->id = nextId();
        link->report = &report;
        {
            std::lock_guard g(lock_);
            // Entered before the window is asked for, so the first update already finds its link.
            // The lock is needed because reports of several procedures can be in progress at once.
            links_[&report] = link;
        }
        QString title = qs(report.title());
        // Does not wait: the report goes on being built while the window opens. Calls queued by
        // one thread to the same object run in order, so the opening comes before the updates and
        // the closing.
        post([link, title](ReportGui* g) {
            g->openProgress(link->id, title, QStringLiteral("Gerando o relatório..."), [link] {
                std::lock_guard l(link->lock);
                // Null when the report ended while the click was on its way; the cancel then has
                // nothing to stop.
                if (link->report) link->report->cancel();
            });
        });
    }

    void progressUpdated(const rep::Report& report) override {
        std::shared_ptr<ProgressLink> link;
        {
            std::lock_guard g(lock_);
            auto it = links_.find(&report);
            if (it == links_.end()) return;
            link = it->second;
        }
        link->done = report.progressDone();
        link->total = report.progressTotal();
        // One update at a time on its way: a fast loop does not flood the GUI.
        if (link->pending.exchange(true)) return;
        post([link](ReportGui* g) {
            // Cleared before the values are read. A change stored after this point queues a new
            // update; clearing it afterwards could lose the last change.
            link->pending = false;
            g->setProgress(link->id, link->done, link->total, QString());
        });
    }

    void progressEnded(const rep::Report& report) override {
        std::shared_ptr<ProgressLink> link;
        {
            std::lock_guard g(lock_);
            auto it = links_.find(&report);
            if (it == links_.end()) return;
            link = it->second;
            // Taken out of the map under one lock and cut from the report under the other, one
            // after the other, so the two locks are not held together.
            links_.erase(it);
        }
        {
            std::lock_guard l(link->lock);
            // Once this is done a late click on the cancel button no longer reaches the report,
            // and the procedure may destroy it.
            link->report = nullptr;
        }
        post([id = link->id](ReportGui* g) { g->closeWindow(id); });
    }

private:
    // Atomic, since several procedure threads draw from it. The ids start at 1, which lets
    // renderShown use 0 for no window yet.
    int nextId() { return nextId_.fetch_add(1); }

    static int topWindowId() {
        rt::ui::Window* w = rt::ui::topWindow();
        return w ? w->id() : 0;
    }

    static bool hasPages(const rep::Report& report, const std::vector<int>& pages) {
        rep::Page blank;
        // Makes the same choice as the rendering, so an empty report counts as having its one
        // blank page.
        return !chosenPages(report, pages, blank).empty();
    }

    bool onGuiThread() const {
        ReportGui* g = gui_.data();
        return g && QThread::currentThread() == g->thread();
    }

    template <class F>
    void post(F f) {
        ReportGui* g = gui_.data();
        if (!g) return;
        // Queued even when called on the GUI thread, so f runs after the caller has gone on and
        // must own what it captures. The call is dropped if the object is destroyed before it
        // runs.
        QMetaObject::invokeMethod(g, [g, f = std::move(f)]() mutable { f(g); }, Qt::QueuedConnection);
    }

    // Shows a window on the GUI thread and waits for its answer in this
    // thread's mailbox, as a message box does. nullopt when the program
    // began ending first (or there is no GUI).
    template <class T>
    std::optional<T> ask(std::function<void(ReportGui*, std::function<void(T)>)> show) {
        ReportGui* g = gui_.data();
        if (!g || rt::proc::ending()) return std::nullopt;
        struct State {
            bool done = false;
            T value{};
        };
        // Shared, because an answer can come after the waiting has ended with the program; it is
        // then written to a state nobody reads instead of a stack that is gone.
        auto state = std::make_shared<State>();
        if (onGuiThread()) {
            // The GUI thread never waits in a mailbox: a nested loop instead.
            QEventLoop loop;
            // The loop is a local variable; a late answer finds this pointer null and does not
            // touch it.
            QPointer<QEventLoop> lp(&loop);
            show(g, [state, lp](T v) {
                if (state->done) return;
                state->value = std::move(v);
                state->done = true;
                if (lp) lp->quit();
            });
            // If the answer came during show(), quitting had no effect on a loop not yet running,
            // and exec() would then wait for an answer that had already come.
            if (!state->done) loop.exec();
            // The loop can also end because the application quits, with no answer given.
            if (!state->done) return std::nullopt;
            return std::move(state->value);
        }
        int thread = rt::proc::threadNumber();
        // Two hops: the first shows the window on the GUI thread, the second brings the answer
        // back to this thread's mailbox. The state is thus written and read on the waiting thread
        // alone and needs no lock.
        post([show, state, thread](ReportGui* g) {
            show(g, [state, thread](T v) {
                rt::proc::post(thread, [state, v = std::move(v)]() mutable {
                    if (state->done) return;
                    state->value = std::move(v);
                    state->done = true;
                });
            });
        });
        // The wait also ends when the program is ending, so a procedure thread does not hang on a
        // window nobody will answer. Tasks posted to this thread are handled in the meantime,
        // which is how the preview's PDF files get written.
        rt::proc::wait([&] { return state->done || rt::proc::ending(); });
        if (!state->done) return std::nullopt;
        return std::move(state->value);
    }

    // Runs a rendering on this thread. When it takes long, a progress window
    // shows the pages done, and its "Cancelar" stops the rendering.
    Rendered renderShown(const rep::Report& report, const QString& verb, const std::function<Rendered(const Step&)>& run) {
        if (onGuiThread()) return run({});   // nothing could be shown meanwhile
        // Shared with the progress window, which may still be closing, with its button in reach,
        // after this function has returned.
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        auto started = std::chrono::steady_clock::now();
        int id = 0;
        auto last = started;
        QString title = qs(report.title());
        // Captures by reference, as run() finishes before this function does. The calls it posts
        // run later and copy what they need.
        Step step = [&](int done, int total) {
            auto now = std::chrono::steady_clock::now();
            // No window for short work: it opens after 400 milliseconds, and only if pages are
            // left. Rendering that takes longer inside a single page shows nothing until that page
            // is done.
            if (!id && done < total && now - started > std::chrono::milliseconds(400)) {
                id = nextId();
                post([id, title, cancelled](ReportGui* g) {
                    g->openProgress(id, title, QString(), [cancelled] { cancelled->store(true); });
                });
            }
            // At most one update every 100 milliseconds. The text names the page being drawn, so
            // after 3 of 8 it says 4 of 8; the minimum keeps it at 8 at the end. With copies drawn
            // one by one the total counts them too.
            if (id && now - last > std::chrono::milliseconds(100)) {
                last = now;
                QString text = QStringLiteral("%1 página %2 de %3").arg(verb).arg(std::min(done + 1, total)).arg(total);
                post([id, done, total, text](ReportGui* g) { g->setProgress(id, done, total, text); });
            }
            return !cancelled->load();
        };
        Rendered r = run(step);
        // The window is closed however the rendering ended: done, failed or cancelled.
        if (id) post([id](ReportGui* g) { g->closeWindow(id); });
        return r;
    }

    QPointer<ReportGui> gui_;
    std::atomic<int> nextId_{1};
    std::mutex lock_;
    // Progress windows by the address of their report, from progressStarted to progressEnded;
    // guarded by lock_.
    std::map<const rep::Report*, std::shared_ptr<ProgressLink>> links_;
};

// Owned here, made by installReport and deleted by uninstallReport.
ReportGui* reportGui = nullptr;

}  // namespace

// ------------------------------------------------------------- public --

void paintPage(QPainter& p, const rep::Page& page, double dpiX, double dpiY) {
    // Pixels per thousandth of an inch: at 600 dpi the factor is 0.6 and x = 1500 lands on pixel
    // 900.
    const double sx = dpiX / 1000.0, sy = dpiY / 1000.0;
    // Point sizes are turned into pixels at the device's own resolution:
    // scale them so that text keeps to the same mapping as the positions.
    double deviceDpiY = p.device() ? p.device()->logicalDpiY() : 72;
    // Drawing at the device's own resolution gives 1. A preview at 200% on a 96 dpi screen passes
    // 192, so the factor is 2 and a 10-point font is set as 20 points.
    const double fontScale = deviceDpiY > 0 ? dpiY / deviceDpiY : 1;
    // The caller's painter gets its pen, font and hints back at the end, since renderPages uses
    // one painter for page after page.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (const rep::Item& i : page.items) {
        switch (i.kind) {
        case rep::ItemKind::Text: {
            if (i.text.empty()) break;
            QFont f(qs(i.font.family));
            // Text reports ask for Courier New: where it is missing another
            // fixed-pitch font must stand in, or their columns drift.
            if (i.font.family.rfind("Courier", 0) == 0) f.setStyleHint(QFont::TypeWriter);
            // Qt refuses sizes of zero or less, so a font without a proper size is drawn tiny.
            f.setPointSizeF(std::max(0.5, i.font.size * fontScale));
            f.setBold(i.font.bold);
            f.setItalic(i.font.italic);
            f.setUnderline(i.font.underline);
            p.setFont(f);
            p.setPen(Qt::black);
            int flags = Qt::AlignTop | Qt::TextDontClip;
            QRectF r(i.x * sx, i.y * sy, i.width * sx, i.height * sy);
            if (i.width <= 0) {
                // As wide as the text, from x.
                r.setWidth(std::max(1.0, (page.size.width - i.x) * sx));
                flags |= Qt::AlignLeft;
            } else {
                flags |= i.align == rep::Align::Center ? Qt::AlignHCenter
                         : i.align == rep::Align::Right ? Qt::AlignRight
                                                        : Qt::AlignLeft;
            }
            p.drawText(r, flags, qs(i.text));
            break;
        }
        case rep::ItemKind::Line: {
            // A pen of 0 is the thinnest line the device draws.
            QPen pen(Qt::black, i.pen > 0 ? i.pen * sx : 0, Qt::SolidLine, Qt::FlatCap);
            p.setPen(pen);
            p.drawLine(QPointF(i.x * sx, i.y * sy), QPointF((i.x + i.width) * sx, (i.y + i.height) * sy));
            break;
        }
        case rep::ItemKind::Box: {
            // A negative width or height is allowed: x = 500 with a width of -200 covers 300 to
            // 500.
            QRectF r = QRectF(i.x * sx, i.y * sy, i.width * sx, i.height * sy).normalized();
            // The fill is one grey level used for red, green and blue. It is painted before the
            // border so that the border stays whole.
            if (i.filled) p.fillRect(r, QColor(i.fill, i.fill, i.fill));
            // Unlike a line, a box with a pen of 0 has no border at all; filled, it is a plain
            // grey area.
            if (i.pen > 0) {
                p.setPen(QPen(Qt::black, i.pen * sx, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
                p.setBrush(Qt::NoBrush);
                p.drawRect(r);
            }
            break;
        }
        }
    }
    p.restore();
}

Rendered render(QPagedPaintDevice& device, const rep::Report& report, const std::vector<int>& pages, int copies,
                const std::atomic<bool>* cancel) {
    return renderPages(device, report, pages, copies, stepFor(cancel)).result;
}

Rendered printTo(QPrinter& printer, const rep::Report& report, const rep::PrintSetup& setup,
                 const std::atomic<bool>* cancel) {
    return printImpl(printer, report, setup, stepFor(cancel));
}

Rendered writePdf(const rep::Report& report, const std::string& path, const std::vector<int>& pages,
                  const std::atomic<bool>* cancel) {
    return pdfImpl(report, path, pages, stepFor(cancel));
}

void installReport() {
    // A second call changes nothing, so the windows and the backend already in use are kept.
    if (reportGui) return;
    // The object belongs to the thread that makes it, and both post() and onGuiThread() go by
    // that, so this must run on the GUI thread.
    reportGui = new ReportGui;
    rep::setBackend(std::make_shared<QtReportBackend>(reportGui));
}

void uninstallReport() {
    // The backend is taken away first, so new requests no longer reach the object. Deleting it
    // then closes its open windows, and their destruction answers the procedures still waiting on
    // a preview or dialog.
    rep::setBackend(nullptr);
    delete reportGui;
    reportGui = nullptr;
}

}  // namespace rt::ui::qt
