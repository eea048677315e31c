#pragma once
// The Qt window backend. Widgets live on the GUI thread (the thread that
// made the QApplication); procedure threads send their windows' views to it
// and receive the user's input through their mailboxes. The GUI thread never
// waits for a procedure thread.
//
// The frame (a window declared with frame()) is a QMainWindow around a
// QMdiArea; every other procedure window is an MDI child of it (a top-level
// window while no frame is open). A message box is modal to the windows of
// its own procedure only: those are disabled while it is open, the others
// stay usable.
#include <functional>

#include "runtime/proc/registry.h"

class QMainWindow;
class QWidget;

namespace rt::ui::qt {

// Runs a program: makes the QApplication, installs the backend, starts `main`
// (the frame procedure) on a procedure thread, and runs the GUI until that
// procedure returns; then ends every other procedure thread and returns the
// exit code.
int run(int& argc, char** argv, rt::proc::Procedure main);

// For programs and tests that make their own QApplication: installs or
// removes the backend. Called on the GUI thread.
void install();
void uninstall();

// For smoke tests, on the GUI thread: the frame's main window (nullptr when
// no frame is open) and the widget that shows a window (its MDI sub-window,
// or the top-level widget).
QMainWindow* frameWindow();
QWidget* windowWidget(int windowId);

}  // namespace rt::ui::qt
