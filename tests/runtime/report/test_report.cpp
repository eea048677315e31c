/*
 * Tests a report both as recorded pages and through its output steps. Bands and direct drawing
 * calls leave items on numbered pages, which the tests read back to check flow, headers, footers
 * and coordinates. Printing, preview and PDF export then go either to headless entry points, which
 * record each step and follow preset answers, or to a fake backend installed for one test.
 * Recorded steps, preset answers and the installed backend outlive a single Report, so the tests
 * that use them clear or reset them.
 */
#include "runtime/report/report.h"

#include <gtest/gtest.h>

#include <thread>

using namespace rt::report;

namespace {

// A report of `rows` detail bands with a header and a footer per page.
void buildListing(Report& r, int rows, int bandHeight) {
    Font bold{"Times New Roman", 14, true};
    // The handler is kept by the report and runs as pages begin, so it holds its own copy of the
    // font, a local that is gone once buildListing returns.
    r.setPageHeader([bold](Report& rep) {
        rep.text(400, 400, "Relatório Assinantes", bold);
        rep.line(400, 700, 7868, 700);
    }, 400);
    r.setPageFooter([](Report& rep) {
        char num[16];
        std::snprintf(num, sizeof num, "%03d", rep.currentPage().number);
        rep.text(6000, 11000, std::string("Página: ") + num);
    }, 500);
    for (int i = 1; i <= rows; ++i)
        r.band(bandHeight, [&](Band& b) {
            b.text(400, 0, "Assinante " + std::to_string(i));
            b.box(7000, 0, 800, bandHeight);
        });
}

}  // namespace

TEST(Report, BandsFlowOntoPagesWithHeaderAndFooter) {
    Report r("Assinantes");
    // Body per page: 11693 - 400 - 500 (footer) - (400 + 400 header) = 9993 -> 49 bands of 200.
    buildListing(r, 100, 200);
    // The 100 rows split 49 + 49 + 2, so the last page never fills; it is closed here, and its
    // footer is expected below.
    r.endPage();
    ASSERT_EQ(r.pageCount(), 3u);
    int seen = 0;
    for (const auto& p : r.pages()) {
        EXPECT_TRUE(p.contains("Relatório Assinantes")) << p.number;
        char num[16];
        std::snprintf(num, sizeof num, "Página: %03d", p.number);
        EXPECT_TRUE(p.contains(num)) << p.number;
        for (const auto& i : p.items) {
            if (i.kind == ItemKind::Text && i.text.rfind("Assinante ", 0) == 0) {
                ++seen;
                // No band reaches into the footer or the header.
                EXPECT_GE(i.y, 800);
                EXPECT_LE(i.y + 200, 11693 - 400 - 500);
            }
        }
    }
    EXPECT_EQ(seen, 100);
    // The trailing space in the search text keeps the header's "Assinantes" out of the count.
    EXPECT_EQ(r.page(1).find("Assinante ").size(), 49u);
    EXPECT_EQ(r.page(1).texts().front(), "Relatório Assinantes");
    EXPECT_TRUE(r.page(3).contains("Assinante 100"));
    EXPECT_FALSE(r.page(2).contains("Assinante 100"));
    EXPECT_THROW(r.page(4), std::out_of_range);

    const auto* t = r.page(1).find("Relatório")[0];
    EXPECT_TRUE(t->font.bold);
    EXPECT_EQ(t->font.size, 14);
}

TEST(Report, BandTallerThanAPageGetsAPageOfItsOwn) {
    Report r("Alto");
    r.band(100, [](Band& b) { b.text(0, 0, "antes"); });
    // Too tall for any page, the band is neither split nor dropped: it leaves "antes" on page 1,
    // takes page 2, and pushes "depois" to page 3.
    r.band(20000, [](Band& b) { b.text(0, 0, "enorme"); });
    r.band(100, [](Band& b) { b.text(0, 0, "depois"); });
    r.endPage();
    ASSERT_EQ(r.pageCount(), 3u);
    EXPECT_TRUE(r.page(2).contains("enorme"));
    EXPECT_TRUE(r.page(3).contains("depois"));
}

TEST(Report, ExplicitPagesAndItems) {
    Report r("Livre", PageSize::a4(Orientation::Landscape));
    // Drawing on a fresh report opens page 1 by itself, so the one newPage() below makes two
    // pages.
    r.text(100, 100, "um");
    r.newPage();
    r.line(0, 0, 1000, 0, 20);
    r.box(10, 20, 30, 40, 10, true, 200);
    ASSERT_EQ(r.pageCount(), 2u);
    EXPECT_EQ(r.page(2).size.width, 11693);
    const auto& items = r.page(2).items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].kind, ItemKind::Line);
    EXPECT_EQ(items[0].width, 1000);
    EXPECT_EQ(items[0].pen, 20);
    EXPECT_EQ(items[1].kind, ItemKind::Box);
    EXPECT_TRUE(items[1].filled);
    EXPECT_EQ(items[1].fill, 200);
}

TEST(Report, ProgressCanBeCancelledFromAnotherThread) {
    Report r("Longo");
    long long lastDone = -1, lastTotal = -1;
    r.setProgressHandler([&](const Report&, long long d, long long t) { lastDone = d; lastTotal = t; });
    int rows = 0;
    std::thread canceller;
    for (int i = 1; i <= 1000000; ++i) {
        if (!r.progress(i, 1000000)) break;
        r.band(100, [&](Band& b) { b.text(0, 0, std::to_string(i)); });
        ++rows;
        if (i == 50) {
            canceller = std::thread([&] { r.cancel(); });
            // Joining before the next turn fixes the outcome: progress(51) still tells the
            // handler, hence lastDone 51, but returns false, so rows stays at 50.
            canceller.join();
        }
    }
    EXPECT_EQ(rows, 50);
    EXPECT_TRUE(r.cancelled());
    EXPECT_EQ(lastDone, 51);
    EXPECT_EQ(lastTotal, 1000000);
}

TEST(Report, PageSelection) {
    struct Case {
        const char* text;
        int pages;
        std::optional<std::vector<int>> want;
    } cases[] = {
        {"", 3, std::vector<int>{1, 2, 3}},
        {"2", 3, std::vector<int>{2}},
        {"1-3,5", 6, std::vector<int>{1, 2, 3, 5}},
        {" 5 , 1-2 ; 2 ", 6, std::vector<int>{1, 2, 5}},
        {"0", 3, std::nullopt},
        {"4", 3, std::nullopt},
        {"3-1", 3, std::nullopt},
        {"1,,2", 3, std::nullopt},
        {"a", 3, std::nullopt},
        {"1-", 3, std::nullopt},
    };
    // Accepted selections come back sorted and without repeats, with blanks ignored and ';'
    // separating like ',': " 5 , 1-2 ; 2 " gives 1, 2, 5. One bad item, such as page 4 of 3 or the
    // reversed 3-1, refuses the whole text.
    for (const auto& c : cases) EXPECT_EQ(parsePageSelection(c.text, c.pages), c.want) << c.text;
}

TEST(Report, HeadlessEntryPointsRecordAndFollowAnswers) {
    clearRecorded();
    Report r("Cobrança");
    // A preset answer serves one call; the next dialog falls back to the default.
    answerPrinterDialog(false);
    EXPECT_FALSE(printerDialog(r));
    EXPECT_TRUE(printerDialog(r));  // default: accepted

    r.text(0, 0, "linha");
    EXPECT_FALSE(previewAndPrint(r));  // default: closed without printing
    answerPreview(PreviewResult::Print);
    r.setup().pages = {1};
    EXPECT_TRUE(previewAndPrint(r));

    auto rec = recorded();
    // Two dialogs, two previews and one print: the preview closed without printing adds no Print
    // entry.
    ASSERT_EQ(rec.size(), 5u);
    EXPECT_EQ(rec[0].kind, Recorded::Dialog);
    EXPECT_EQ(rec[2].kind, Recorded::Preview);
    EXPECT_EQ(rec[2].title, "Cobrança");
    ASSERT_EQ(rec[2].pages.size(), 1u);
    EXPECT_TRUE(rec[2].pages[0].contains("linha"));
    EXPECT_EQ(rec[4].kind, Recorded::Print);
    EXPECT_EQ(rec[4].setup.pages, std::vector<int>{1});

    // A procedure on a thread of its own records where the test reads it.
    clearRecorded();
    // Set on this thread but used by the one below, so answers are shared between threads, as the
    // records are.
    answerPreview(PreviewResult::Print);
    std::thread([] {
        Report t("Relatório Assinantes");
        t.text(0, 0, "Total de Telefones no Relatório:");
        EXPECT_TRUE(previewAndPrint(t));
    }).join();
    rec = recorded();
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[0].title, "Relatório Assinantes");
    EXPECT_TRUE(rec[0].pages.at(0).contains("Total de Telefones"));
    EXPECT_EQ(rec[1].kind, Recorded::Print);
    clearRecorded();
}

namespace {
// Counts the progress calls and keeps the PDF path. Its preview always answers Closed, so
// previewAndPrint() returns false.
struct FakeBackend : Backend {
    int started = 0, updated = 0, ended = 0;
    std::string pdfPath;
    bool printerDialog(PrintSetup& s, const Report&) override { s.printer = "Sala 2"; return true; }
    PreviewResult preview(const Report&, PrintSetup&) override { return PreviewResult::Closed; }
    bool print(const Report&, const PrintSetup&) override { return true; }
    bool savePdf(const Report&, const std::string& p, const std::vector<int>&) override { pdfPath = p; return true; }
    void progressStarted(Report&) override { ++started; }
    void progressUpdated(const Report&) override { ++updated; }
    void progressEnded(const Report&) override { ++ended; }
};
}  // namespace

TEST(Report, BackendShowsProgressUntilPreview) {
    auto b = std::make_shared<FakeBackend>();
    setBackend(b);
    {
        Report r("Plano de Contas");
        EXPECT_TRUE(printerDialog(r));
        EXPECT_EQ(r.setup().printer, "Sala 2");
        // The first call starts the progress display and also counts as an update: 1 start, 3
        // updates. The count stops at 2 of 3, so completion is not what ends it.
        for (int i = 0; i < 3; ++i) r.progress(i, 3);
        EXPECT_FALSE(previewAndPrint(r));
        EXPECT_TRUE(savePdf(r, "..\\rel\\plano.pdf"));
    }
    // Takes the fake out of use for later tests; b still holds it, so the counters can be read.
    setBackend(nullptr);
    EXPECT_EQ(b->started, 1);
    EXPECT_EQ(b->updated, 3);
    EXPECT_EQ(b->ended, 1);
    // The backend receives the path with its backslashes already turned into slashes.
    EXPECT_EQ(b->pdfPath, "../rel/plano.pdf");
}
