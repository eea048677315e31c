// The "&Janela" and "E&ditar" commands act on the frame's widgets, which live
// on the GUI thread: each command is queued there. The window layer has no
// such calls of its own yet; this is their only place in the program.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <mutex>

#include "runtime/ui/qt/backend.h"
#include "shell/shell.h"

namespace shell {
namespace {

std::mutex sentLock;
std::vector<Action> sent;

// Minimized windows in a row along the bottom of the area.
void arrangeIcons(QMdiArea* area) {
    int x = 0;
    const int bottom = area->viewport()->height();
    for (QMdiSubWindow* s : area->subWindowList()) {
        if (!s->isMinimized()) continue;
        QSize size = s->size();
        if (x > 0 && x + size.width() > area->viewport()->width()) x = 0;
        s->move(x, bottom - size.height());
        x += size.width();
    }
}

template <class E>
bool edit(QWidget* w, Action a) {
    auto* e = qobject_cast<E*>(w);
    if (!e) return false;
    if (a == Action::Cut) e->cut();
    if (a == Action::Copy) e->copy();
    if (a == Action::Paste) e->paste();
    return true;
}

void onGui(Action a) {
    if (a == Action::Cut || a == Action::Copy || a == Action::Paste) {
        QWidget* w = QApplication::focusWidget();
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit()) w = combo->lineEdit();
        if (!w) return;
        edit<QLineEdit>(w, a) || edit<QPlainTextEdit>(w, a) || edit<QTextEdit>(w, a);
        return;
    }
    QMainWindow* frame = rt::ui::qt::frameWindow();
    QMdiArea* area = frame ? frame->findChild<QMdiArea*>() : nullptr;
    if (!area) return;
    if (a == Action::Tile) area->tileSubWindows();
    if (a == Action::Cascade) area->cascadeSubWindows();
    if (a == Action::Arrange) arrangeIcons(area);
}

}  // namespace

void windowCommand(Action a) {
    {
        std::lock_guard g(sentLock);
        sent.push_back(a);
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;   // no window system (tests)
    QMetaObject::invokeMethod(qApp, [a] { onGui(a); }, Qt::QueuedConnection);
}

std::vector<Action> windowCommandsSent() {
    std::lock_guard g(sentLock);
    return sent;
}

}  // namespace shell
