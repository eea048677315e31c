/*
 * Keeps one process-wide handler behind a mutex; a request copies it under the lock and calls the
 * copy afterwards, so an open dialog blocks nobody else.
 */
#include "runtime/ui/filedialog.h"

#include <mutex>

namespace rt::ui {
namespace {
std::mutex lock;
FileDialogHandler& handler() {
    static FileDialogHandler h;
    return h;
}
}  // namespace

std::string fileDialog(const FileDialog& d) {
    FileDialogHandler h;
    {
        std::lock_guard g(lock);
        h = handler();
    }
    return h ? h(d) : std::string();
}

void setFileDialogHandler(FileDialogHandler h) {
    std::lock_guard g(lock);
    handler() = std::move(h);
}

}  // namespace rt::ui
