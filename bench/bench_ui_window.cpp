// A window of 40 controls as the user gets it: the window layer's window,
// opened by a procedure and built as real Qt widgets (offscreen platform),
// beside the same 40 widgets made directly with Qt, interleaved. Timed from
// the procedure's start to the window shown with all its widgets (goal:
// under 50 ms).
//   build/bin/bench_ui_window [rounds]
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <string>

#include "bench/bench.h"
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

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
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
    rt::ui::qt::uninstall();
    const double ms = sides[0].result.median * 1e3;
    bench::figure("40-control window shown (ms)", ms, "< 50", ms < 50);
    return 0;
}
