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
#include <QPushButton>
#include <QThread>
#include <QWidget>

#include <chrono>
#include <functional>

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

}  // namespace qtgui
