#pragma once
// Windows, controls and events of procedures.
//
// A procedure describes its window (controls with their texts, pictures and
// the variables they are bound to), opens it, and handles its events in the
// order its rules state them:
//
//   rt::ui::Window w("Regiões", 360, 240);
//   w.remember("vrk01.INI", "Updateregiao");           // XPosit, YPosit, Width...
//   auto desc  = w.entry("Descrição:", reg.descricao, "s60").tip("Nome");
//   auto id    = w.entry("Id da Região:", reg.id_regiao, "n06").readOnly();
//   auto ativa = w.check("Ativa", reg.ativa);
//   auto ok    = w.button("&Ok").isDefault();
//   auto canc  = w.button("&Cancela");
//   w.open();
//   while (auto e = w.next()) {
//       if (e.accepted(desc)) { ... }                  // "when the field is accepted"
//       else if (e.pressed(ok)) { ...; w.close(); }    // "on the button"
//       else if (e.pressed(canc)) w.close();
//   }
//
// The window belongs to the thread that created it; every call is made on that
// thread. Control handles are small values that name a control of a window.
// Events of the window's controls are delivered only while the window is the
// top window of its thread (a called form or a message box holds the windows
// below it, as the user sees them disabled).
//
// Text is UTF-8 everywhere. "&" in a caption marks the mnemonic letter.
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/datetime.h"
#include "runtime/core/numbers.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"

namespace rt::ui {

class Window;
struct WindowState;

// ---- Keys ---------------------------------------------------------------
// A key code is a base key with modifier bits: Key::F8 | Key::Ctrl.
enum Key : int {
    NoKey = 0,
    // Printable characters arrive as Key::Char with the character in Event::text.
    Char = 1,
    Enter = 0x0D, Tab = 0x09, Esc = 0x1B, Backspace = 0x08, Space = 0x20,
    Insert = 0x2D, Delete = 0x2E, Home = 0x24, End = 0x23, PgUp = 0x21, PgDn = 0x22,
    Up = 0x26, Down = 0x28, Left = 0x25, Right = 0x27,
    F1 = 0x70, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    KeypadDecimal = 0x6E,
    // Letters by their upper-case code ('A'..'Z'); digits '0'..'9'.
    Grave = 0xC0,        // the key left of 1 on the layouts in use (history key)
    Apostrophe = 0xDE,   // the key left of Enter (history key)
    MouseRight = 0x102,  // right button on a control (popup menus)
    DoubleClick = 0x103, // left double-click on a control
    // Modifiers.
    Shift = 0x1000, Ctrl = 0x2000, Alt = 0x4000,
    // In alert lists only: any printable character.
    Printable = 0x10000,
};
constexpr Key operator|(Key a, Key b) { return Key(int(a) | int(b)); }
constexpr Key operator|(Key a, char c) { return Key(int(a) | int(c)); }
inline constexpr Key CtrlF8 = Key::Ctrl | Key::F8;
inline constexpr Key CtrlEnter = Key::Ctrl | Key::Enter;
inline constexpr Key CtrlH = Key::Ctrl | 'H';

// ---- Values bound to controls -------------------------------------------
// A variable the window writes the user's input into when a control is
// accepted, and shows again on display(). Made implicitly from the runtime's
// value types (usually record-buffer fields) or a std::string.
class Binding {
public:
    Binding() = default;
    Binding(Text& v);
    Binding(std::string& v);
    Binding(Long& v);
    Binding(Short& v);
    Binding(Byte& v);
    Binding(Real& v);
    Binding(Decimal& v);
    Binding(Date& v);
    Binding(Time& v);
    // Any other variable through two functions (canonical text in and out).
    Binding(std::function<std::string()> get, std::function<bool(std::string_view)> set);

    explicit operator bool() const { return static_cast<bool>(get_); }
    // Canonical text of the value: numbers "-12.50", dates and times as their
    // day or clock numbers, texts as stored.
    std::string get() const { return get_ ? get_() : std::string(); }
    // False when the value does not fit the variable (then it is unchanged).
    bool set(std::string_view canonical) const { return set_ ? set_(canonical) : false; }
    // A text's capacity in characters (0: no limit): input longer than it
    // is refused whole, with a message, rather than cut.
    std::size_t chars() const { return chars_; }
    bool isNumber() const { return number_; }
    bool isDate() const { return date_; }
    bool isTime() const { return time_; }

private:
    std::function<std::string()> get_;
    std::function<bool(std::string_view)> set_;
    bool number_ = false, date_ = false, time_ = false;
    std::size_t chars_ = 0;
};

// ---- List boxes and their rows ------------------------------------------
// A list box never holds a table: it asks its row source for the rows of the
// visible page, forwards or backwards from a row's position, on the
// procedure's thread. The register frame implements a source over the table
// layer's keyset pager; VectorSource serves small in-memory lists.
// How a cell stands out: over its row's style (-1: the row's).
struct CellStyle {
    bool bold = false;
    std::int32_t background = -1;    // 0xRRGGBB
    std::int32_t text = -1;          // text colour, 0xRRGGBB
    bool operator==(const CellStyle&) const = default;
};

// How a row stands out from the others (a total line, say).
struct RowStyle {
    bool bold = false;
    std::int32_t background = -1;    // 0xRRGGBB; -1 the list's own
    std::int32_t text = -1;          // text colour, 0xRRGGBB; -1 the list's own
    std::vector<CellStyle> cells{};  // by column; columns beyond take the row's
    bool operator==(const RowStyle&) const = default;
    // The style column `col` is shown with.
    CellStyle cell(std::size_t col) const {
        CellStyle c{bold, background, text};
        if (col < cells.size()) {
            c.bold = c.bold || cells[col].bold;
            if (cells[col].background >= 0) c.background = cells[col].background;
            if (cells[col].text >= 0) c.text = cells[col].text;
        }
        return c;
    }
};

struct Row {
    Row(std::vector<std::string> cells = {}, std::string position = {}, RowStyle style = {})
        : cells(std::move(cells)), position(std::move(position)), style(std::move(style)) {}
    std::vector<std::string> cells;  // one per column: canonical values, shown
                                     // through the column's picture (if any)
    std::string position;            // opaque to the list: what re-reads the row
    RowStyle style;
};

enum class Direction { Forward, Backward };

class RowSource {
public:
    virtual ~RowSource() = default;
    // Up to `count` rows next to `from`, in list order (top to bottom):
    //  Forward:  rows after `from` (at or after it when `inclusive`);
    //  Backward: rows before `from` (at or before it when `inclusive`), the
    //            nearest last.
    // An empty `from` means the start (Forward) or the end (Backward) of the
    // list. A position the source no longer holds counts by its key: the rows
    // after or before where it would stand.
    virtual std::vector<Row> fetch(const std::string& from, Direction dir, int count, bool inclusive) = 0;
    // The position the scroll thumb's stop (2..99 of 100) stands for, for
    // sources whose keys can be interpolated; none by default (then the thumb
    // only jumps to the first or the last page).
    virtual std::optional<std::string> positionAt(int stop) { return std::nullopt; }
};

// Rows held in memory (a few hundred at most: printers, users, lines of a
// small child table). Positions are the row numbers unless given.
class VectorSource : public RowSource {
public:
    VectorSource() = default;
    explicit VectorSource(std::vector<Row> rows) { set(std::move(rows)); }
    void set(std::vector<Row> rows);
    void add(std::vector<std::string> cells);
    const std::vector<Row>& rows() const { return rows_; }
    std::vector<Row> fetch(const std::string& from, Direction dir, int count, bool inclusive) override;

private:
    std::vector<Row> rows_;
};

enum class Align { Left, Center, Right };

struct Column {
    // Written as {heading, picture, width, align, group}, the later ones left out when default.
    Column(std::string heading = {}, std::string picture = {}, int width = 0, Align align = Align::Left,
           std::string group = {})
        : heading(std::move(heading)), picture(std::move(picture)), width(width), align(align),
          group(std::move(group)) {}
    std::string heading;
    std::string picture;   // "n06", "s60", "d06b"; empty: cells shown as given
    int width = 0;         // characters; 0: from the picture
    Align align = Align::Left;
    std::string group;     // a head over this column and its neighbours of the same group
};

// ---- Events -------------------------------------------------------------
enum class EventKind {
    None,
    Open,          // the window has just opened (first event)
    Accepted,      // a field was accepted (its variable now holds the input),
                   // a button or menu item pressed, a check or option chosen
    Selected,      // a control received the focus
    NewSelection,  // list highlight moved, tab changed
    Key,           // an alerted key (Window::alert, Control::alert)
    Timer,
    CloseRequest,  // close box, Esc, or the program ending (closing() tells)
    GainFocus,     // the window became the active window
    Resized,
    Posted,        // an event posted with post(): `code` says which
};

struct Event {
    EventKind kind = EventKind::None;
    int control = 0;       // control id; 0 for window events
    int key = 0;           // Key code for Key events
    int code = 0;          // posted events: the code given to post()
    std::string text;      // Key::Char: the character typed
    bool programEnding = false;  // CloseRequest: the program is closing
    // The window's own: an action that waits on the field accepted just
    // before it (typed text taken by a shortcut); dropped when the procedure
    // puts the focus back on that field.
    int after = 0;

    explicit operator bool() const { return kind != EventKind::None; }
    bool is(EventKind k) const { return kind == k; }
    bool accepted(const class Control& c) const;
    bool pressed(const class Control& c) const { return accepted(c); }
    bool selected(const class Control& c) const;
    bool newSelection(const class Control& c) const;
    // A key event (any control, or on that control).
    bool keyed(int k) const { return kind == EventKind::Key && key == k; }
    bool keyed(int k, const class Control& c) const;
    bool typed() const { return kind == EventKind::Key && key == Key::Char; }  // a printable key
    bool open() const { return kind == EventKind::Open; }
    bool timer() const { return kind == EventKind::Timer; }
    bool closeRequest() const { return kind == EventKind::CloseRequest; }
    bool gainedFocus() const { return kind == EventKind::GainFocus; }
    bool resized() const { return kind == EventKind::Resized; }
    bool posted(int c) const { return kind == EventKind::Posted && code == c; }
};

enum class Cursor { Normal, Wait };

// Where the caret of a field stands when the procedure gives it the focus.
enum class Caret { SelectAll, End };

struct Color {
    std::int32_t rgb = -1;  // 0xRRGGBB; -1 the system's colour
    static Color none() { return {}; }
    static Color of(std::int32_t rgb) { return {rgb}; }
    bool operator==(const Color&) const = default;
};
inline constexpr std::int32_t Gray = 0xC0C0C0;

struct Font {
    std::string face;  // empty: the window's
    int size = 0;      // points; 0: the window's
    bool bold = false, italic = false, underline = false;
    bool operator==(const Font&) const = default;
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// ---- Controls -----------------------------------------------------------
enum class ControlKind {
    Prompt, Entry, TextBox, Check, Options, DropList, DropCombo, List, Sheet, Tab,
    Group, Button, Spin, Progress, Image, StatusBar, Menu, MenuItem,
    Tool,   // a button of the frame's toolbar
};

// A handle naming one control of a window. Setters return the handle so that
// a declaration reads as one line; they may be called before or after open().
class Control {
public:
    Control() = default;
    Control(Window* w, int id) : w_(w), id_(id) {}
    int id() const { return id_; }
    Window& window() const { return *w_; }
    explicit operator bool() const { return w_ != nullptr; }
    bool operator==(const Control& o) const { return w_ == o.w_ && id_ == o.id_; }
    ControlKind kind() const;

    // Caption of prompts, buttons, checks, groups, tabs, menus; for fields the
    // text shown (set directly it is shown until the field is accepted or
    // displayed again, as typed text would be).
    std::string text() const;
    // An entry's text as the user is typing it (reportEdits on), before it is
    // accepted; otherwise text().
    std::string typedText() const;
    Control& reportEdits(bool on = true);
    Control& text(std::string_view t);
    Control& tip(std::string_view t);
    // How the user names it: a field's prompt text; its tip.
    std::string label() const;
    std::string tipText() const;
    bool enabled() const;
    Control& enable(bool on = true);
    Control& disable() { return enable(false); }
    bool hidden() const;
    Control& hide(bool on = true);
    Control& show() { return hide(false); }
    bool readOnly() const;
    Control& readOnly(bool on);   // grey background, cannot be typed into
    Control& color(Color text, Color background = {});
    Control& font(const Font& f);
    Control& icon(std::string_view name);
    // Keys this control reports as Key events while it has the focus.
    Control& alert(std::initializer_list<int> keys);
    // Layout: keep on the row of the control before (a name beside its id);
    // buttons beside a list stand in a column at its right.
    Control& beside();
    // Layout: may reach over the columns to its right (a long entry that
    // would otherwise widen its whole column of fields).
    Control& spanRow();
    // Layout of a tab or group: the controls of each row follow one another
    // (and option buttons stand in a row), instead of lining up in columns
    // with the rows above; for full tabs that must fit a small frame. On a
    // window's handle, its own controls (those outside its tabs).
    Control& packed();
    // Explicit place and size in pixels inside its container; otherwise the
    // window lays controls out in rows, a prompt and its field on one row.
    Control& at(int x, int y, int width = 0, int height = 0);
    // Writes the variable of the control to the screen again.
    Control& display();
    // Selection, 1-based (0 none): the highlighted row of a list's page, the
    // chosen item of a drop or option group (choosing writes its variable),
    // the current tab of a sheet.
    int selection() const;
    Control& select(int index);

protected:
    Window* w_ = nullptr;
    int id_ = 0;
};

class Prompt : public Control { public: using Control::Control; };
class PushButton : public Control {
public:
    using Control::Control;
    PushButton& isDefault(bool on = true);  // Enter in a plain list presses it
    PushButton& tip(std::string_view t) { Control::tip(t); return *this; }
    PushButton& icon(std::string_view name) { Control::icon(name); return *this; }
};
// Entry with a picture; also the multi-line text (TextBox) and the spin.
class Entry : public Control {
public:
    using Control::Control;
    Entry& readOnly(bool on = true) { Control::readOnly(on); return *this; }
    Entry& tip(std::string_view t) { Control::tip(t); return *this; }
    Entry& required(bool on = true);   // validate() refuses it blank or zero
    // A value of the variable (canonical text) that stands for "none yet",
    // such as a new record's id before the database gives it: shown blank.
    Entry& none(std::optional<std::string> value);
    Entry& password(bool on = true);   // shows asterisks
    Entry& upper(bool on = true);      // typed letters become capitals
    Entry& range(std::string_view low, std::string_view high);  // spin
    const std::string& picture() const;
    // A new picture; the variable is shown through it at once.
    Entry& picture(std::string_view p);
};
class Check : public Control {
public:
    using Control::Control;
    // Values written for checked and unchecked (default "1" and "0").
    Check& values(std::string_view on, std::string_view off);
    bool checked() const;
};
// Option group, drop list and drop combo. Items: "Ativo|#1| Inativo|#0":
// display texts separated by "|", each optionally followed by "#value" (the
// value written to the variable; the item's number when absent).
class Choice : public Control {
public:
    using Control::Control;
    Choice& items(std::string_view spec);
    struct Item { std::string text, value; };
    Choice& items(std::vector<Item> list);
    const std::vector<Item>& itemList() const;
    // Value of the chosen item (as written to the variable); "" when none.
    std::string value() const;
};
class ListBox : public Control {
public:
    using Control::Control;
    ListBox& source(RowSource& src);
    ListBox& rows(int visible);          // page size (rows shown)
    int visibleRows() const;
    // The page: rows shown, highlighted index (0-based; -1 when empty).
    const std::vector<Row>& page() const;
    int highlighted() const;
    const Row* current() const;          // the highlighted row or nullptr
    ListBox& highlight(int index);
    bool empty() const { return page().empty(); }
    // Reading: the first (or last) page of the list.
    ListBox& reset(Direction from = Direction::Forward);
    // Rebuild around `position` (it, or the row after where it would stand,
    // becomes the highlighted row).
    ListBox& locate(const std::string& position);
    // Read the page again from its first row, keeping the highlighted index
    // (the last row when the page became shorter).
    ListBox& refresh();
    int thumb() const;                   // 0, 50 or 100 (not proportional)
    bool atStart() const;
    bool atEnd() const;
};
class Sheet : public Control {
public:
    using Control::Control;
    class Container tab(std::string_view caption);   // add the tab's controls to it
};
class Progress : public Control {
public:
    using Control::Control;
    Progress& range(int low, int high);
    Progress& value(int v);
    int value() const;
};
class StatusBar : public Control {
public:
    using Control::Control;
    StatusBar& zone(int number, std::string_view text);  // 1-based
    std::string zone(int number) const;
};
class Menu : public Control {
public:
    using Control::Control;
    Menu submenu(std::string_view caption);
    Control item(std::string_view caption, std::string_view help = {});
    Menu& separator();
};

// ---- Containers ---------------------------------------------------------
// The window, a tab and a group box hold controls; each control is added to
// the container it is created from, in tab order.
class Container {
public:
    Prompt prompt(std::string_view text);
    // Entry of a variable with a picture; with a prompt text a prompt is put
    // before it on the same row.
    Entry entry(std::string_view prompt, Binding var, std::string_view picture = {});
    Entry text(std::string_view prompt, Binding var);       // multi-line
    Entry spin(std::string_view prompt, Binding var, std::string_view picture,
               std::string_view low, std::string_view high);
    Check check(std::string_view text, Binding var);
    Choice options(std::string_view caption, Binding var, std::string_view items);
    Choice dropList(std::string_view prompt, Binding var, std::string_view items = {});
    Choice dropCombo(std::string_view prompt, Binding var, std::string_view items = {});
    ListBox list(std::vector<Column> columns);
    Sheet sheet();
    Container group(std::string_view caption);
    PushButton button(std::string_view text);
    Progress progress(int low = 0, int high = 100);
    Control image(std::string_view file);
    Control handle() const { return {w_, id_}; }

protected:
    friend class Window;
    friend class Sheet;
    Container(Window* w, int id) : w_(w), id_(id) {}
    Window* w_;
    int id_;
};

// ---- Windows ------------------------------------------------------------
class Window : public Container {
public:
    // Designed size in pixels: also the minimum size of a resizable window.
    explicit Window(std::string_view caption, int width = 400, int height = 300);
    ~Window();   // closes the window if it is still open
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    int id() const;
    std::string caption() const;
    Window& caption(std::string_view c);
    Window& resizable(bool on = true);   // default: resizable
    // The window cannot be made smaller than it was when it opened (its
    // remembered size or the size the backend gave it).
    Window& keepOpeningSize(bool on = true);
    Window& icon(std::string_view name);
    // The application frame: its menu and status bar; the windows of every
    // procedure open inside it (one per program, on the main procedure thread).
    Window& frame();
    // Window position memory in an INI file under the procedure's section.
    Window& remember(std::string_view iniFile, std::string_view section);
    // Keys reported as Key events wherever the focus is.
    Window& alert(std::initializer_list<int> keys);
    // Events every `interval` while the window waits (0 stops them).
    Window& timer(std::chrono::milliseconds interval);
    Window& cursor(Cursor c);            // the busy cursor over this window
    // The keypad's decimal point types a comma in this window's fields (on by
    // default); off, it types the point.
    Window& keypadComma(bool on);
    bool keypadComma() const;
    // Enter on a field moves to the next control like Tab (on by default);
    // off, Enter accepts the field where it is and presses the default button.
    Window& enterAsTab(bool on);
    bool enterAsTab() const;
    StatusBar status(std::initializer_list<int> zoneWidths);
    // A button of the frame's toolbar (frame windows): pressing it leaves the
    // focus where it was.
    Control tool(std::string_view caption, std::string_view tip = {});
    Menu menu(std::string_view caption); // a menu of the menu bar
    Control control(int id) { return {this, id}; }

    // Opens (shows) the window; its first event is Open. Restores the
    // remembered position, clamped to the visible screen.
    void open();
    bool isOpen() const;
    // The next event, after the previous one was handled. Empty when the
    // window has closed: by close(), or by a CloseRequest the procedure let
    // pass (it did not call keepOpen() while handling it), or the program
    // ending.
    Event next();
    // While handling a CloseRequest: refuse it (the window stays open). Has no
    // effect once the program is ending: the loop ends after this event.
    void keepOpen();
    // Closes the window: saves its remembered position, hides it, and makes
    // next() return an empty event.
    void close();

    // Writes every bound variable to the screen again.
    void display();
    // Puts the focus on a control: its text selected (typing replaces it), or
    // with Caret::End the caret after the text (typing appends to it).
    void select(const Control& c, Caret caret = Caret::SelectAll);
    Control focused() const;
    // The first enabled, visible, editable entry or choice (in tab order)
    // whose shown text its picture refuses, or that is required and blank or
    // zero. An invalid control gets the focus. Empty handle when all is valid.
    Control validate();
    // Sounds the error beep (also when a picture refuses typed input).
    void beep();
    int beeps() const;                   // count, for tests

    // Geometry in pixels (inside the frame for procedure windows).
    Rect geometry() const;
    Window& geometry(const Rect& r);
    bool maximized() const;
    bool minimized() const;
    Window& maximize(bool on = true);

    // Posts an event to this window from any thread; it is delivered in order
    // with the user's events. The posting thread does not wait.
    void post(int code);
    // A window of any thread, by id (0 when closed): post(id, code).
    static bool post(int windowId, int code);
    // The keys the frame's toolbar sends this window for its history and
    // ditto buttons while it is the active window (0: the button does not apply).
    Window& commandKeys(int history, int ditto = 0);

    WindowState& state() const { return *s_; }

private:
    friend class Control;
    std::unique_ptr<WindowState> s_;
};

// A popup menu at the focused control: "&Novo|&Editar|~E&xcluir|-|&Selecionar"
// ("~" disabled, "-" a separator). Returns the number of the chosen item
// counting only the items (separators not counted), 0 when none was chosen.
// Blocks like a message box.
int popup(Window& w, std::string_view items);

// Before the program ends: asks every open window of the other procedure
// threads to close, newest first, as its close box would (a form with
// changes asks first). False as soon as one stays open; the windows asked
// before it are closed. Blocks until each has answered.
bool closeOthers();

// The busy cursor over every window of this thread (also while no window is open).
void setCursor(Cursor c);

// The top window of this thread (nullptr when none is open).
Window* topWindow();

// The frame's "Janela" and "Editar" commands: arrange the windows inside the
// frame, or move text between the focused field and the clipboard. Done by
// the backend on its own thread; from any thread, never waits.
enum class FrameCommand { Tile, Cascade, ArrangeIcons, Cut, Copy, Paste };
void frameCommand(FrameCommand c);

// ---- The frame's toolbar ---------------------------------------------------
// Its buttons act on the active window, whichever thread it belongs to.
struct ActiveCommands {
    int window = 0;                    // the active window (never the frame); 0 none
    int list = 0;                      // its list control that has the focus; 0 none
    int historyKey = 0, dittoKey = 0;  // Window::commandKeys of that window
};
ActiveCommands activeCommands();
// The window (the frame) gets a post with `code` whenever they change.
void watchActive(const Window& w, int code);
// That key pressed in the active window.
bool sendToActive(int key);
// Key::Home, PgUp, Up, Down, PgDn or End on the active window's focused list.
bool scrollActiveList(int key);

}  // namespace rt::ui
