// The "&Janela" and "E&ditar" commands act on the frame's windows and the
// focused field; the window layer carries them out on the backend's thread.
#include <mutex>

#include "runtime/ui/window.h"
#include "shell/shell.h"

namespace shell {
namespace {

std::mutex sentLock;
std::vector<Action> sent;

}  // namespace

void windowCommand(Action a) {
    using rt::ui::FrameCommand;
    FrameCommand c;
    switch (a) {
    case Action::Tile: c = FrameCommand::Tile; break;
    case Action::Cascade: c = FrameCommand::Cascade; break;
    case Action::Arrange: c = FrameCommand::ArrangeIcons; break;
    case Action::Cut: c = FrameCommand::Cut; break;
    case Action::Copy: c = FrameCommand::Copy; break;
    case Action::Paste: c = FrameCommand::Paste; break;
    default: return;
    }
    {
        std::lock_guard g(sentLock);
        sent.push_back(a);
    }
    rt::ui::frameCommand(c);
}

std::vector<Action> windowCommandsSent() {
    std::lock_guard g(sentLock);
    return sent;
}

}  // namespace shell
