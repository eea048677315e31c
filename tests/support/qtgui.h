#pragma once
// What the Qt smoke tests share: running the GUI until something shows (never
// for ever: the procedures work on their own threads), finding windows and
// buttons, and entering a field as a user would.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QWidget>

#include <chrono>
#include <functional>

#include "runtime/proc/thread.h"
#include "runtime/ui/qt/backend.h"

namespace qtgui {

// Runs the GUI until `done`; false after `ms`.
inline bool pump(const std::function<bool()>& done, int ms = 20000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// The visible top-level window with this title, or null.
inline QWidget* topLevel(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title) return w;
    return nullptr;
}

inline QPushButton* button(QWidget* root, const QString& text) {
    for (QPushButton* b : root->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// A menu item by its path of captions ("&Sistema>&Fim"), or null.
inline QAction* menuAction(QMenuBar* bar, const QString& path) {
    QList<QAction*> actions = bar->actions();
    QAction* found = nullptr;
    for (const QString& part : path.split('>')) {
        found = nullptr;
        for (QAction* a : actions)
            if (a->text() == part) found = a;
        if (!found) return nullptr;
        if (found->menu()) actions = found->menu()->actions();
    }
    return found;
}

// Types the text over the field's and confirms it with Enter.
inline void enter(QLineEdit* e, const QString& text) {
    e->setText(text);
    e->setModified(true);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(e, &press);
}

// Lets the procedures answer what the GUI sent them and the GUI show it.
inline void settle() {
    for (int i = 0; i < 5; ++i) {
        rt::proc::waitIdle(std::chrono::seconds(5));
        pump([] { return false; }, 40);
    }
}

// The text of the message box on screen; empty when none is.
inline QString openBoxText() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) return b->text();
    return {};
}

// A register test program's application with the runtime's Qt backend, on
// the offscreen platform unless QT_QPA_PLATFORM names another (xcb under Xvfb).
inline void startRegisterGui() {
    static int argc = 1;
    static char arg0[] = "lumo_qt_test";
    static char* argv[] = {arg0, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    rt::ui::qt::install();
}

// After a test: a failed wait leaves procedures running; end them.
inline void endProcedures() {
    rt::proc::closeAll(std::chrono::seconds(5));
    rt::proc::resetEnding();
    pump([] { return false; }, 50);
}

}  // namespace qtgui
