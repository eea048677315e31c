#pragma once
// The headless window backend and its test driver. No widgets: the backend
// keeps what each window shows, as a screen would, and the driver acts as
// the user on it: find a window by caption, type into a control, press a
// button or key, choose in a list, answer a message box, and read what a
// control shows and whether it is enabled.
//
// Every action delivers its input to the procedure and then waits until all
// procedure threads block again (in their event loop or in a message box),
// so tests never sleep and never race.
//
// Controls are named by what the user reads: a button, check, tab, group or
// menu item by its caption ("&Ok" or "Ok"), a field by its prompt
// ("Descrição:" or "Descrição"; else by its tip), a list by the heading of its first column or
// "list" (the first list of the window); "#12" names control 12.
#include <string>
#include <string_view>
#include <vector>

#include "runtime/proc/registry.h"
#include "runtime/ui/message.h"
#include "runtime/ui/window.h"

namespace rt::ui::headless {

class Screen;

class Driver {
public:
    // Installs the headless backend (and its message-box handler) for the
    // life of the driver; manual timers. One driver at a time.
    Driver();
    // Ends every procedure still running (as the program closing would).
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // Starts a procedure (by registered name or as a callable) on a thread of
    // its own and waits until it blocks. Returns the thread number (0: unknown name).
    int start(std::string_view name);
    int start(rt::proc::Procedure p, std::string_view name = {});
    // Waits until every procedure blocks again (normally done by each action).
    void idle();

    // Open windows, in the order they were opened.
    std::vector<std::string> windows() const;
    bool hasWindow(std::string_view caption) const;
    // The most recently opened window with this caption; throws std::runtime_error.
    Screen window(std::string_view caption);
    // The top window of the thread that opened the most recent window.
    Screen active();

    // Message boxes waiting for an answer, oldest first.
    bool hasMessage() const;
    MessageBox message() const;          // the oldest; throws when none
    void answer(int button);             // answers the oldest
    std::vector<MessageBox> shownMessages() const;   // every box shown so far
    // A popup menu waiting for a choice: its items text ("&Novo|~&Editar|...").
    bool hasPopup() const;
    std::string popup() const;
    void choosePopup(std::string_view item);  // by caption; "" dismisses it

    // Frame commands (tile, cascade, clipboard...) asked for so far, oldest first.
    std::vector<FrameCommand> frameCommands() const;

    // The visible screen the windows are clamped to.
    void screenSize(int width, int height);
};

// A window as the user sees it.
class Screen {
public:
    Screen(int windowId) : id_(windowId) {}
    int id() const { return id_; }
    std::string caption() const;
    bool open() const;
    bool enabled() const;                // false while a called window or box holds it

    // Controls are named by their prompt, text or tip ("tip:DDD" by the tip
    // alone: a field first, then any control). Puts the focus on the control
    // and replaces its text (not yet accepted).
    void type(std::string_view control, std::string_view text);
    // Types at the focus, as keystrokes would (appends).
    void typeHere(std::string_view text);
    // type() and then Enter: the field is accepted and the focus moves on.
    void enter(std::string_view control, std::string_view text);
    // A key at the focused control, or focus first.
    void key(int key);
    void key(std::string_view control, int key);
    // Clicks a button, menu item, check box; focuses other controls.
    void press(std::string_view control);
    void focus(std::string_view control);
    // Chooses an item of a drop list, drop combo or option group by its text.
    void choose(std::string_view control, std::string_view item);
    // Chooses a tab of a sheet by caption.
    void tab(std::string_view caption);
    // Lists: highlight row i of the page (0-based), double-click it, scroll
    // (Up, Down, PgUp, PgDn, Home, End keys), drag the thumb to a stop 0..100.
    void highlight(std::string_view list, int row);
    void doubleClick(std::string_view list, int row);
    void scroll(std::string_view list, int key);
    void thumb(std::string_view list, int stop);
    void rightClick(std::string_view control);

    void close();                        // the close box
    void activate();                     // clicked on: it gains the focus
    void resize(int width, int height);
    void move(int x, int y);
    void maximize();
    void minimize();
    void restore();
    void tick();                         // one timer event

    // What the user reads.
    std::string shows(std::string_view control) const;    // text of the control
    bool enabled(std::string_view control) const;
    bool visible(std::string_view control) const;
    bool readOnly(std::string_view control) const;
    bool checked(std::string_view control) const;
    std::string focused() const;         // label of the focused control
    std::vector<std::string> items(std::string_view control) const;  // choices, tabs
    int selection(std::string_view control) const;
    std::vector<std::vector<std::string>> rows(std::string_view list) const;  // cells as shown
    std::vector<Column> columns(std::string_view list) const;                 // heads, group heads
    std::vector<RowStyle> rowStyles(std::string_view list) const;             // one per row shown
    std::string tabOf(std::string_view control) const;   // caption of the tab holding it; "" none
    int highlighted(std::string_view list) const;
    int thumbAt(std::string_view list) const;
    std::string status(int zone) const;
    Rect geometry() const;
    bool maximized() const;
    bool busy() const;                   // busy cursor shown

private:
    int id_;
};

}  // namespace rt::ui::headless
