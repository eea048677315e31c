// The Qt face of rt::ui::fileDialog: QFileDialog on the GUI thread, the
// procedure's thread waiting for the answer.
#include "runtime/ui/filedialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMainWindow>
#include <QThread>

#include "runtime/ui/qt/backend.h"

namespace rt::ui::qt {
namespace {

// "Texto|*.txt|Todos|*.*" as Qt writes filters: "Texto (*.txt);;Todos (*.*)".
QString qtFilters(const std::string& pairs) {
    // An empty string splits into one empty part, so the pair loop adds nothing and the dialog
    // gets no filter.
    QStringList parts = QString::fromStdString(pairs).split('|');
    QStringList out;
    // Parts go two by two, label then patterns; an odd part at the end is dropped. Qt separates
    // patterns with spaces, so "*.txt;*.csv" becomes "(*.txt *.csv)".
    for (int i = 0; i + 1 < parts.size(); i += 2) out << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    return out.join(";;");
}

std::string ask(const FileDialog& d) {
    QString cwd = QDir::currentPath();
    QWidget* parent = frameWindow();
    QString title = QString::fromStdString(d.title), name = QString::fromStdString(d.name);
    QString path = d.save ? QFileDialog::getSaveFileName(parent, title, name, qtFilters(d.filters))
                          : QFileDialog::getOpenFileName(parent, title, name, qtFilters(d.filters));
    // A native dialog may change the process's working directory while the user browses; relative
    // paths elsewhere depend on it.
    QDir::setCurrent(cwd);
    return path.toStdString();
}

}  // namespace

void installFileDialog() {
    setFileDialogHandler([](const FileDialog& d) {
        // On the GUI thread itself a blocking queued call would deadlock, so the dialog runs
        // directly.
        if (QThread::currentThread() == qApp->thread()) return ask(d);
        std::string path;
        QMetaObject::invokeMethod(qApp, [&] { path = ask(d); }, Qt::BlockingQueuedConnection);
        return path;
    });
}

void uninstallFileDialog() { setFileDialogHandler({}); }

}  // namespace rt::ui::qt
