#pragma once
// The system's open-file and save-file dialogs. The window backend answers
// them (Qt shows its file dialog); with none installed, or in tests that set
// no handler, the dialog answers as if cancelled. The dialog leaves the
// program's current folder unchanged.
//
//   std::string path = rt::ui::fileDialog({"Selecione Arquivo", "Texto|*.txt|Todos|*.*"});
//   if (path.empty()) return;   // cancelled
#include <functional>
#include <string>

namespace rt::ui {

struct FileDialog {
    std::string title;
    std::string filters;   // "Texto|*.txt|Todos|*.*": name and pattern, in pairs
    std::string name;      // the name it starts from
    bool save = false;     // a save dialog (else open: the file must exist)
};

// The chosen path; empty when cancelled.
std::string fileDialog(const FileDialog& d);

// Installed by a backend or a test; called on the procedure's own thread.
using FileDialogHandler = std::function<std::string(const FileDialog&)>;
void setFileDialogHandler(FileDialogHandler handler);

}  // namespace rt::ui
