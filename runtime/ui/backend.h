#pragma once
// What a window backend (Qt, headless) sees of the window layer: a view of
// every window and control as it should be shown, sent from the procedure's
// thread whenever it changes, and the user's input sent back. A backend never
// calls into a procedure and a procedure never waits for a backend: views go
// one way, input the other, both queued.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/ui/message.h"
#include "runtime/ui/window.h"

namespace rt::ui {

// A control as it should be shown.
struct ControlView {
    int id = 0;
    int parent = 0;               // 0: the window; else a tab, group box or menu
    ControlKind kind = ControlKind::Prompt;
    std::string text;             // caption, or the field's shown text
    std::string label;            // how the user names it: a field's prompt text
    std::string tip, icon, picture, help;
    bool enabled = true, hidden = false, readOnly = false;
    bool password = false, upper = false, isDefault = false, separator = false;
    bool beside = false;          // on the row of the control before
    bool spanRow = false;         // may reach over the columns to its right
    bool packed = false;          // container: a row's controls side by side, not in columns
    bool edited = false;          // field: text set by the procedure, not yet accepted
    Rect at;                      // width 0: laid out by the backend
    Color fg, bg;
    Font font;
    std::vector<std::string> items;   // choices, status zone texts
    std::vector<int> widths;          // status zone widths
    int selection = 0;                // choice/tab: 1-based, 0 none; list: 0-based, -1 none
    bool checked = false;
    std::vector<Column> columns;
    std::vector<std::vector<std::string>> rows;   // list page, cells as shown
    std::vector<RowStyle> rowStyles;              // one per row of the page
    int thumb = 0;                    // list thumb: 0, 50, 100
    int visibleRows = 10;
    int low = 0, high = 100, value = 0;            // progress
    std::vector<int> alerts;
    bool reportEdits = false;     // entry: every edit is reported (Input::Edit)
    std::size_t maxChars = 0;     // text box: typing stops at this many characters (0: no limit)
};

// A window as it should be shown. Sent whole on open; later changes send it
// without controls (window properties, focus) or single ControlViews.
struct WindowView {
    int id = 0;
    int thread = 0;
    std::string caption, icon;
    Rect geometry;
    bool remembered = false;      // geometry restored from window memory (else the backend sizes it)
    int minWidth = 0, minHeight = 0;
    bool resizable = true, frame = false, maximized = false, minimized = false;
    bool keepOpeningSize = false; // the size at opening is the least size
    bool enabled = true;          // false while a called window or a box holds it
    Cursor cursor = Cursor::Normal;
    std::vector<int> alerts;
    int focus = 0;                // control with the focus
    int focusEpoch = 0;           // raised whenever the procedure moves the focus
    bool caretAtEnd = false;      // that move leaves the caret after the text (else selects it)
    bool keypadComma = true;      // the keypad's decimal point types a comma
    bool enterAsTab = true;       // Enter on a field moves on like Tab
    bool packed = false;          // the window's own controls packed like a packed tab's
    std::vector<ControlView> controls;
};

// The user's input into a window, from any thread.
struct Input {
    enum Kind {
        Focus,      // control got the focus (epoch: the focusEpoch the backend last saw)
        Accept,     // field left or confirmed with its typed text
        Press,      // button, menu item, check box clicked
        Choose,     // option, drop item chosen (value: 1-based item); drop combo: text
        TabChange,  // sheet tab chosen (value: 1-based)
        Highlight,  // list row clicked (value: 0-based row of the page)
        Scroll,     // list scrolled (value: Key Up, Down, PgUp, PgDn, Home, End)
        Thumb,      // list thumb dragged (value: stop 0..100)
        RowsShown,  // list shows this many rows (value)
        KeyPress,   // an alerted key (value: key code; text: the character)
        Close,      // close box (value: the thread asking through closeOthers, else 0)
        Activate,   // window became active
        Geometry,   // moved/resized (rect; value: 0 normal, 1 maximized, 2 minimized)
        Timer,      // a timer tick (manual timers)
        Post,       // Window::post (value: the code)
        Edit,       // an entry that reports edits was typed into (text: its text now)
    };
    Kind kind = Focus;
    int window = 0;
    int control = 0;
    int value = 0;
    int epoch = 0;
    std::string text;
    Rect rect;
    // Press, Close: the field that had the focus with text typed and not yet
    // accepted (text): it is accepted first, as leaving it would, and the
    // action goes on only if the procedure lets the focus leave it.
    int field = 0;
};

// Delivers input to the window's procedure thread; never blocks. False when
// the window has closed.
bool deliver(const Input& in);

// A question that blocks its procedure: a message box or a popup menu.
struct Question {
    int thread = 0;
    int window = 0;               // top window of the asking thread (0: none)
    bool popup = false;
    MessageBox box;               // message box
    std::string items;            // popup items
    int control = 0;              // popup: the control it was asked for
};

class Backend {
public:
    virtual ~Backend() = default;
    // Called on the procedure thread that owns the window; must not block.
    virtual void open(const WindowView& w) = 0;
    virtual void close(int window) = 0;
    virtual void update(int window, const ControlView& c) = 0;
    virtual void updateWindow(const WindowView& w) = 0;
    virtual void beep(int window) {}
    // Shows the question; `answer` is called once, from any thread, with the
    // button (message box) or the 1-based item (popup, 0 for none).
    virtual void ask(const Question& q, std::function<void(int)> answer) = 0;
    // True on the backend's own (GUI) thread, which must never wait in a
    // mailbox: a question asked there is answered by askHere, in a nested loop.
    virtual bool onOwnThread() const { return false; }
    // A frame command (tile, clipboard...); from any thread, must not block.
    virtual void command(FrameCommand c) {}
    virtual int askHere(const Question& q) { return 0; }
    // Returns once everything sent before has been shown (never call it on
    // the backend's own thread).
    virtual void settle() {}
    // The visible screen a window must fit in (the frame's client area for
    // procedure windows).
    virtual Rect screen() const = 0;
};

// Installs a backend (nullptr: none; windows then open unseen, and their
// event loops end at once as if closed). Also routes message boxes to it.
void setBackend(std::shared_ptr<Backend> b);
std::shared_ptr<Backend> backend();

// Used by backends: the answer a box gets when the program is ending.
int refusingAnswer(const MessageBox& box);

}  // namespace rt::ui
