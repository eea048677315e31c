/*
 * Runs work in steps driven by the window's own event queue: each step posts the code that starts
 * the following one, so a press or a close request is handled between them.
 */
#include "runtime/ui/steps.h"

namespace rt::ui {

bool runSteps(Window& w, const Control& cancel, const std::function<bool()>& step) {
    constexpr int NextStep = 1;
    bool stopped = false;
    w.post(NextStep);
    while (auto e = w.next()) {
        if (e.pressed(cancel) || e.closeRequest()) {
            stopped = true;
            w.close();
        } else if (e.posted(NextStep)) {
            if (!step()) {
                w.close();
                continue;
            }
            w.display();
            w.post(NextStep);
        }
    }
    return stopped;
}

}  // namespace rt::ui
