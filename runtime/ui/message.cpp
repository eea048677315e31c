/*
 * Passes each box to one process-wide handler or, with none set, keeps it in a per-thread record
 * and answers at once. The handler and the captions are shared between threads, each behind its
 * own mutex; the count and the record are thread-local and need no lock.
 */
#include "runtime/ui/message.h"

#include <mutex>

#include "runtime/core/text.h"

namespace rt::ui {
namespace {

std::mutex handlerLock;
MessageHandler& handler() { static MessageHandler h; return h; }
thread_local std::vector<MessageBox> recorded;

int firstButton(int buttons) {
    for (int b = Ok; b <= Help; b <<= 1)
        if (buttons & b) return b;
    return Ok;
}

}  // namespace

namespace {
thread_local int shownHere = 0;
}  // namespace

int messagesShown() { return shownHere; }

int message(std::string_view text, std::string_view caption, Icon icon, int buttons, int defaultButton) {
    // Counted before the handler runs, so answered and recorded boxes both count; clearing the
    // record leaves this total alone.
    ++shownHere;
    MessageBox box{std::string(text), std::string(caption), icon, buttons ? buttons : Ok, defaultButton};
    MessageHandler h;
    {
        std::lock_guard g(handlerLock);
        // Copied so the call happens after the lock is released: a handler may block awaiting its
        // answer without holding up other threads' boxes.
        h = handler();
    }
    if (h) return h(box);
    recorded.push_back(box);
    return box.defaultButton ? box.defaultButton : firstButton(box.buttons);
}

namespace {
std::mutex captionLock;
std::vector<std::string>& captions() {
    static std::vector<std::string> c{"&OK", "&Yes", "&No", "&Abort", "&Retry", "&Ignore", "&Cancel", "&Help"};
    return c;
}
}  // namespace

void setButtonCaptions(std::string_view list) {
    std::lock_guard g(captionLock);
    rt::replaceNamesFromList(captions(), list);
}

namespace {
}  // namespace

std::string buttonCaption(int button) {
    std::lock_guard g(captionLock);
    int k = 0;
    // k tracks the bit's position: Cancel (64) gives 6, "&Cancel" by default. A combined value
    // such as 6 matches no bit and yields an empty string.
    for (int b = Ok; b <= Help; b <<= 1, ++k)
        if (b == button) return captions()[k];
    return {};
}

std::vector<int> buttonsOf(int buttons) {
    std::vector<int> out;
    for (int b = Ok; b <= Help; b <<= 1)
        if (buttons & b) out.push_back(b);
    return out;
}

void setMessageHandler(MessageHandler h) {
    std::lock_guard g(handlerLock);
    handler() = std::move(h);
}

std::vector<MessageBox> recordedMessages() { return recorded; }
void clearRecordedMessages() { recorded.clear(); }

}  // namespace rt::ui
