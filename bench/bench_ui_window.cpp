// Windows as the user gets them, real Qt widgets on the offscreen platform:
// - a window of 40 controls opened by a procedure, beside the same widgets
//   made directly with Qt, timed from the procedure's start to the window
//   shown with all its widgets (goal: under 50 ms);
// - a register list of 1,000,000 rows scrolled with Page Down (the key sent
//   to the list's table, the page read by the procedure from the database,
//   the new rows shown), beside the plain SELECT of the same page over the
//   same kind of connection; the rows shown must be the statement's rows.
//   build/bin/bench_ui_window [rounds]  (the list needs a server: bench/run-all or scripts/devdb)
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <string>

#include "bench/bench.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/tov.h"
#include "registers/common/pagesource.h"
#include "runtime/proc/thread.h"
#include "runtime/ui/qt/backend.h"
#include "runtime/ui/window.h"

using namespace rt::ui;

namespace {

struct Record {
    rt::String<60> texts[20];
    rt::Long numbers[10] = {};
    rt::Byte flags[5] = {};
};

void FortyControls(Record& r) {
    Window w("Quarenta", 640, 480);
    auto sheet = w.sheet();
    auto a = sheet.tab("Cadastro");
    for (int i = 0; i < 10; ++i) a.entry("Texto " + std::to_string(i) + ":", r.texts[i], "s60");
    auto b = sheet.tab("Outros");
    for (int i = 10; i < 15; ++i) b.entry("Texto " + std::to_string(i) + ":", r.texts[i], "s60");
    for (int i = 0; i < 4; ++i) b.entry("Número " + std::to_string(i) + ":", r.numbers[i], "n10.2");
    for (int i = 0; i < 4; ++i) w.check("Opção " + std::to_string(i), r.flags[i]);
    w.dropList("Listar:", r.numbers[5], "Ativas|#1|Inativas|#0|Todas|#2");
    w.button("&Ok");
    w.button("&Cancela");
    w.open();
    while (w.next()) {
    }
}

// The same controls made directly with Qt.
QWidget* plainForty() {
    auto* w = new QWidget;
    w->setWindowTitle("Quarenta (Qt)");
    w->resize(640, 480);
    auto* v = new QVBoxLayout(w);
    auto* tabs = new QTabWidget;
    v->addWidget(tabs);
    auto* a = new QWidget;
    auto* fa = new QFormLayout(a);
    for (int i = 0; i < 10; ++i) fa->addRow(new QLabel(QString("Texto %1:").arg(i)), new QLineEdit);
    tabs->addTab(a, "Cadastro");
    auto* b = new QWidget;
    auto* fb = new QFormLayout(b);
    for (int i = 10; i < 15; ++i) fb->addRow(new QLabel(QString("Texto %1:").arg(i)), new QLineEdit);
    for (int i = 0; i < 4; ++i) fb->addRow(new QLabel(QString("Número %1:").arg(i)), new QLineEdit);
    tabs->addTab(b, "Outros");
    for (int i = 0; i < 4; ++i) v->addWidget(new QCheckBox(QString("Opção %1").arg(i)));
    auto* drop = new QComboBox;
    drop->addItems({"Ativas", "Inativas", "Todas"});
    v->addWidget(new QLabel("Listar:"));
    v->addWidget(drop);
    v->addWidget(new QPushButton("&Ok"));
    v->addWidget(new QPushButton("&Cancela"));
    w->show();
    return w;
}

constexpr int Rows = 30;

// The regions list as a register list shows it.
void RegionsList() {
    if (regiao.open()) return;
    registers::detail::PageSource src(regiao);
    src.setOrder("KEYNOME", "", 1);
    src.cells = [](const rt::db::PageRow& r) {
        return std::vector<std::string>{r.values[0].value_or(""), r.values[1].value_or("")};
    };
    Window w("Regiões", 640, 800);
    w.list({{"Id", "n7"}, {"Descrição", "s40"}}).source(src).rows(Rows);
    w.open();
    while (w.next()) {
    }
    regiao.close();
}

QWidget* shown(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title && w->findChildren<QWidget*>().size() >= 40) return w;
    return nullptr;
}

// Runs the GUI until `done` (at most 10 s).
void until(const std::function<bool()>& done, const char* what) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) bench::fail(std::string(what) + " did not show");
        QApplication::processEvents(QEventLoop::AllEvents);
    }
}

std::string digits(const QString& s) {
    std::string out;
    for (QChar c : s)
        if (c.isDigit()) out += static_cast<char>(c.unicode());
    return out;
}

// Page Down in the regions list, beside the plain SELECT of that page.
void scrolling(bench::Scratch& scratch, int rounds) {
    scratch.exec("INSERT INTO tov.regiao (descricao, ativa) SELECT 'Regiao ' || (n % 50000), 1 "
                 "FROM generate_series(1, 1000000) n");
    scratch.exec("VACUUM ANALYZE tov.regiao");
    scratch.connectRuntime();   // this thread's connection, for the plain SELECT
    glo::versao_postgresql = 15;
    rt::proc::start(RegionsList, "REGIOES");
    QTableWidget* table = nullptr;
    until([&] {
        QWidget* w = nullptr;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible() && t->windowTitle() == "Regiões") w = t;
        table = w ? w->findChild<QTableWidget*>() : nullptr;
        return table && table->rowCount() > 0 && table->item(0, 0);
    }, "the regions list");
    // The list then reads as many rows as fit.
    for (int i = 0; i < 5; ++i) {
        rt::proc::waitIdle(std::chrono::seconds(5));
        QApplication::processEvents();
    }
    const int rows = table->rowCount();
    auto shownIds = [&] {
        std::vector<std::string> ids;
        for (int r = 0; r < table->rowCount(); ++r) ids.push_back(digits(table->item(r, 0)->text()));
        return ids;
    };
    // The plain statement for the page after the last row shown.
    auto plainAfterShown = [&] {
        const int last = table->rowCount() - 1;
        return "SELECT id_regiao, descricao, ativa FROM tov.regiao WHERE (descricao, id_regiao) > (" +
               TXTSQL(table->item(last, 1)->text().trimmed().toStdString()) + ", " +
               digits(table->item(last, 0)->text()) + ") ORDER BY descricao, id_regiao LIMIT " +
               std::to_string(rows + 1);
    };
    auto pageDown = [&] {
        const QString first = table->item(0, 0)->text();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(table, &press);
        until([&] { return table->item(0, 0) && table->item(0, 0)->text() != first; }, "the next page");
    };
    std::vector<std::string> bareIds;
    auto check = [&](const char* when) {
        const std::string plain = plainAfterShown();
        pageDown();
        bench::bareRead(plain, &bareIds);
        bareIds.resize(std::min<std::size_t>(bareIds.size(), rows));
        bench::sameRows(std::string("Page Down in the list") + when,
                        {{"list", bench::digestOf(shownIds())}, {"plain SELECT", bench::digestOf(bareIds)}});
    };
    check("");
    std::vector<bench::Side> sides{
        {"Page Down: read and shown", bench::wall(pageDown)},
        {"plain SELECT of that page (ODBC)", [&] {
             const std::string plain = plainAfterShown();
             return bench::seconds([&] { bench::bareRead(plain, &bareIds); });
         }}};
    bench::interleave(sides, rounds, 20);
    check(" (after timing)");
    bench::print("Page Down in a list of 1,000,000 rows (" + std::to_string(rows) + " rows shown)", sides);
    rt::proc::closeAll(std::chrono::seconds(5));
    rt::proc::resetEnding();
    QApplication::processEvents();
    const double ratio = sides[0].result.median / sides[1].result.median;
    bench::figure("list Page Down shown / plain SELECT", ratio, "", false);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    // First, so that an interrupt on any thread drops it.
    std::unique_ptr<bench::Scratch> scratch;
    if (bench::serverGiven("bench_ui_window (the list)")) scratch = std::make_unique<bench::Scratch>("ui_window");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    rt::ui::qt::install();
    Record r;
    int widgets = 0;
    std::vector<bench::Side> sides{
        {"window layer, real Qt widgets", bench::wall([&] {
             rt::proc::start([&r] { FortyControls(r); }, "QUARENTA");
             until([] { return shown("Quarenta") != nullptr; }, "the window");
             widgets = static_cast<int>(shown("Quarenta")->findChildren<QWidget*>().size());
         })},
        {"the same widgets made directly", bench::wall([&] {
             QWidget* w = plainForty();
             until([] { return shown("Quarenta (Qt)") != nullptr; }, "the Qt window");
             delete w;
         })},
    };
    // Each side's window goes away outside the timing.
    for (auto& s : sides) {
        auto timed = s.time;
        s.time = [timed] {
            double t = timed();
            rt::proc::closeAll(std::chrono::seconds(5));
            rt::proc::resetEnding();
            until([] { return !shown("Quarenta") && !shown("Quarenta (Qt)"); }, "closing");
            QApplication::processEvents();
            return t;
        };
    }
    bench::interleave(sides, rounds, 5);
    bench::print("a window of 40 controls (" + std::to_string(widgets) + " widgets), offscreen", sides);
    const double ms = sides[0].result.median * 1e3;
    bench::figure("40-control window shown (ms)", ms, "< 50", ms < 50);
    if (scratch) scrolling(*scratch, rounds * 3);
    rt::ui::qt::uninstall();
    return 0;
}
