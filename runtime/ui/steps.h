#pragma once

#include <functional>

#include "runtime/ui/window.h"

namespace rt::ui {

// Long work in a progress window, one step per event, so that `cancel` and
// Esc (a close request) are heard between steps. `step` does one step and
// shows what it reached; false ends the work. The window is open on entry
// and closed on return. True when the user stopped the work.
bool runSteps(Window& w, const Control& cancel, const std::function<bool()>& step);

}  // namespace rt::ui
