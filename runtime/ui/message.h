#pragma once
// Message boxes. A "|" in the text starts a new line. The box is modal to the
// calling procedure only: other procedures' windows stay usable.
//
// The window backend in use (Qt or the headless test driver) answers the box.
// With no backend installed the box is recorded on the calling thread and
// answered with its default button, so library code runs in plain tests.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rt::ui {

enum class Icon { None, Exclamation, Stop, Question, Information };

// Button bits, also the answer codes.
enum Button : int { Ok = 1, Yes = 2, No = 4, Abort = 8, Retry = 16, Ignore = 32, Cancel = 64, Help = 128 };

struct MessageBox {
    std::string text;
    std::string caption;
    Icon icon = Icon::None;
    int buttons = Ok;
    int defaultButton = 0;  // 0: the first button
};

int message(std::string_view text, std::string_view caption = {}, Icon icon = Icon::None,
            int buttons = Ok, int defaultButton = 0);

// How many boxes this thread has shown so far: whether a step that stopped
// told the user why.
int messagesShown();

// Installed by a backend; called on the procedure's own thread.
using MessageHandler = std::function<int(const MessageBox&)>;
void setMessageHandler(MessageHandler handler);

// Captions of the standard buttons, set at start-up as one comma-separated
// list in the order Ok, Yes, No, Abort, Retry, Ignore, Cancel, Help:
// "&Ok,&Sim,&Não,&Abortar,&Repetir,&Ignorar,&Cancelar,&Ajuda".
void setButtonCaptions(std::string_view list);
std::string buttonCaption(int button);   // one Button bit
// The boxes' buttons in display order (Ok, Yes, No, Abort, Retry, Ignore, Cancel, Help).
std::vector<int> buttonsOf(int buttons);

// Boxes shown on this thread while no handler was installed (oldest first).
std::vector<MessageBox> recordedMessages();
void clearRecordedMessages();

}  // namespace rt::ui
