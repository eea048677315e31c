// Smoke test of the real frame on the Qt backend (offscreen platform): login,
// the frame with its menu and status bar, two procedures started from the
// menu as MDI children, tile and copy, and the station-close signal ending
// the program within a second or so.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QLabel>

#include <atomic>
#include <chrono>
#include <thread>

#include "data/connection.h"
#include "platform/access/access.h"
#include "runtime/proc/registry.h"
#include "runtime/proc/thread.h"
#include "runtime/ui/qt/backend.h"
#include "runtime/ui/window.h"
#include "tests/shell/station.h"
#include "tests/support/qtgui.h"

namespace {

using namespace station;
using qtgui::enter;
using qtgui::pump;
using qtgui::topLevel;
using Clock = std::chrono::steady_clock;



QAction* action(QMenuBar* bar, const QString& path) { return qtgui::menuAction(bar, path); }


TEST(QtFrame, LoginMenuChildWindowsAndTheCloseSignal) {
    LUMO_REQUIRE_DB();
    Folder f(testName());
    {
        Folder setup("setup");
        CONFIGDIRET();
    }
    std::string error;
    ASSERT_NE(useraccess::createFirstSupervisor("super", "Supervisor", "senha123", "senha123", &error), 0) << error;

    std::atomic<int> children{0};
    rt::proc::registerProcedure("BRWESTADO", [&] {
        std::string nome;
        rt::ui::Window w("Estados (teste)", 300, 160);
        w.entry("Nome:", nome, "s30");
        w.open();
        ++children;
        while (auto e = w.next()) {
        }
    });

    int argc = 1;
    char name[] = "test_qt_frame";
    char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    rt::ui::qt::install();

    std::atomic<int> rc{-1};
    std::atomic<bool> ended{false};
    rt::proc::start([&] {
        rc = shell::IniciaSistema();
        ended = true;
    }, "main");

    QWidget* loginWindow = nullptr;
    ASSERT_TRUE(pump([&] { return (loginWindow = topLevel(LoginCaption)) != nullptr; }));
    auto edits = loginWindow->findChildren<QLineEdit*>();
    ASSERT_GE(edits.size(), 2);
    QLineEdit* user = edits[0];
    QLineEdit* pw = nullptr;
    for (QLineEdit* e : edits)
        if (e->echoMode() == QLineEdit::Password) pw = e;
    ASSERT_NE(pw, nullptr);
    enter(user, "super");
    enter(pw, "senha123");
    for (QPushButton* b : loginWindow->findChildren<QPushButton*>())
        if (b->text() == "&Ok") b->click();

    QMainWindow* main = nullptr;
    ASSERT_TRUE(pump([&] {
        main = rt::ui::qt::frameWindow();
        return main && main->windowTitle().startsWith("VRKLUMO 0000");
    }));
    QMenuBar* bar = main->menuBar();
    ASSERT_NE(action(bar, "&Sistema>&Utilitários>&Segurança>&Trocar Senha"), nullptr);
    ASSERT_NE(action(bar, "&Assinantes>&Relatorios>&Log Inclusões/Alterações"), nullptr);
    EXPECT_TRUE(pump([&] {
        for (QLabel* l : main->statusBar()->findChildren<QLabel*>())
            if (l->text() == QString::fromStdString(shell::statusDate(rt::today()))) return true;
        return false;
    }));

    // A highlighted menu item's help shows in the status bar.
    action(bar, "&Sistema>&Fim")->showStatusText(main);
    EXPECT_TRUE(pump([&] {
        for (QLabel* l : main->statusBar()->findChildren<QLabel*>())
            if (l->text() == "Finalizar esta aplicacao") return true;
        return false;
    }, 3000));

    // The toolbar, with nothing to act on yet.
    QToolBar* tools = main->findChild<QToolBar*>();
    ASSERT_NE(tools, nullptr);
    QStringList captions;
    for (QAction* a : tools->actions()) {
        captions << a->text();
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    }
    EXPECT_EQ(captions, (QStringList{"Histórico", "Repetir", "|<", "<<", "<", ">", ">>", ">|"}));

    // Two procedures at once, each an MDI child of the frame.
    action(bar, "&Tabelas>&Estados")->trigger();
    action(bar, "&Tabelas>&Estados")->trigger();
    QMdiArea* area = main->findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(pump([&] { return children == 2 && area->subWindowList().size() == 2; }));
    action(bar, "&Janela>&Lado a Lado")->trigger();
    ASSERT_TRUE(pump([&] {
        auto subs = area->subWindowList();
        return subs.size() == 2 && !subs[0]->geometry().intersects(subs[1]->geometry());
    }));

    // Copy from the focused field through the menu.
    QMdiSubWindow* sub = area->subWindowList().first();
    area->setActiveSubWindow(sub);
    QLineEdit* field = sub->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->setText("Paraná");
    field->selectAll();
    field->setFocus();
    QApplication::clipboard()->clear();
    ASSERT_TRUE(pump([&] { return QApplication::focusWidget() == field; }, 2000));
    {
        // The field has lost the focus (and its selection) to the menu; the command still acts on it.
        field->clearFocus();
        action(bar, "E&ditar>&Copiar")->trigger();
        EXPECT_TRUE(pump([&] { return QApplication::clipboard()->text() == "Paraná"; }, 5000));
        field->selectAll();
        field->setFocus();
        field->clearFocus();
        action(bar, "E&ditar>&Recortar")->trigger();
        EXPECT_TRUE(pump([&] { return field->text().isEmpty(); }, 5000));
        field->clearFocus();
        // The field's empty text is accepted and shown back before the paste.
        pump([] { return false; }, 50);
        rt::proc::waitIdle(std::chrono::seconds(5));
        pump([] { return false; }, 50);
        action(bar, "E&ditar>Co&lar")->trigger();
        EXPECT_TRUE(pump([&] { return field->text() == "Paraná"; }, 5000)) << field->text().toStdString();
    }

    // The station-close signal ends the whole program at the next tick.
    writeSignal(rt::clock());
    auto raised = Clock::now();
    ASSERT_TRUE(pump([&] { return ended.load(); }, 5000));
    EXPECT_LT(Clock::now() - raised, std::chrono::milliseconds(2500));
    EXPECT_EQ(rc, 0);

    rt::proc::closeAll();
    rt::ui::qt::uninstall();
    fs::remove("voar.sys");
}

}  // namespace
