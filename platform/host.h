#pragma once
// What the system asks of the station it runs on.
#include <string>

namespace host {

// The station's name (the host name without its domain), as the audit rows
// record it; empty when it cannot be had.
std::string computerName();

// The login name of the user running the program.
std::string userName();

// Windows' full-window dragging. Desktops here have no such system-wide
// switch: it reads as off, so callers never switch it, and setting it does
// nothing.
bool dragFullWindows();
void setDragFullWindows(bool on);

}  // namespace host
