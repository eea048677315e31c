/*
 * Keeps the state of windows on their procedures' threads and turns user input into events. A
 * backend calls deliver(), which finds the window's thread and posts the Input there; handle()
 * updates controls, writes bound variables and queues events, and Window::next() hands them out
 * one at a time. Changes go back to the backend through sendControl() and sendWindow() once the
 * window is open. A thread's windows form a stack whose newest member takes the user's input.
 * Threads share the Registry, under its lock; ThreadUi is per thread and needs none. Controls are
 * declared before open().
 */
#include "runtime/ui/window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "runtime/core/picture.h"
#include "runtime/ini/ini.h"
#include "runtime/proc/thread.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/message.h"
#include "runtime/ui/typing.h"

namespace rt::ui {

// ---- Bindings --------------------------------------------------------------
namespace {

std::string trim(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return std::string(s.substr(a, b - a));
}

// A whole number from canonical text ("12", "12.00", "-3.5" rounds); nullopt
// when it is not a number. Empty text is zero.
std::optional<long long> wholeOf(std::string_view s) {
    std::string t = trim(s);
    if (t.empty()) return 0;
    // Parsed at scale 0, so units() is the whole number itself. It is 128 bits wide and can exceed
    // a long long, hence the range test before narrowing.
    auto d = Decimal::parse(t, Decimal::MaxDigits, 0);
    if (!d) return std::nullopt;
    __int128 u = d->units();
    if (u > (__int128)INT64_MAX || u < (__int128)INT64_MIN) return std::nullopt;
    return (long long)u;
}

template <class T>
Binding integer(T& v, long long lo, long long hi) {
    // The binding refers to v rather than holding it, so v must outlive it. A value outside lo..hi
    // is refused instead of wrapped: 256 for a Byte stays out rather than becoming 0.
    return Binding([&v] { return std::to_string((long long)v); },
                   [&v, lo, hi](std::string_view s) {
                       auto n = wholeOf(s);
                       if (!n || *n < lo || *n > hi) return false;
                       v = (T)*n;
                       return true;
                   });
}

bool numeric(std::string_view s, Decimal* out = nullptr) {
    auto d = Decimal::parse(trim(s), Decimal::MaxDigits, 10);
    if (d && out) *out = *d;
    return d.has_value() && !trim(s).empty();
}

// Values of choices and checks compare as numbers when both are numbers.
// Every display compares each choice with its value: equal texts and plain
// whole numbers, the usual values, are told apart without decimal arithmetic.
bool sameValue(std::string_view a, std::string_view b) {
    if (a == b) return true;
    auto p = plainNumber(a, 0), q = plainNumber(b, 0);
    if (p && q) return p->negative == q->negative && p->whole == q->whole;
    // "1.5" and "1.50" are equal as decimals. What is not numeric on both sides is compared as
    // text, surrounding blanks aside.
    Decimal x, y;
    if (numeric(a, &x) && numeric(b, &y)) return x == y;
    return clip(trim(a)) == clip(trim(b));
}

}  // namespace

// chars_ passes the capacity on to acceptText(), which tests the length first and can tell the
// user the limit; the refusal in the setter covers values that come by other ways.
Binding::Binding(Text& v)
    : get_([&v] { return v.str(); }),
      set_([&v](std::string_view s) {
          if (rt::charCount(rt::clip(s)) > v.capacity()) return false;   // never cut
          v.assign(s);
          return true;
      }),
      chars_(v.capacity()) {}
Binding::Binding(std::string& v)
    : get_([&v] { return v; }), set_([&v](std::string_view s) { v.assign(s); return true; }) {}
// number_ makes validate() treat zero as missing in a required field; the bounds are those of the
// stored type.
Binding::Binding(Long& v) : Binding(integer(v, INT32_MIN, INT32_MAX)) { number_ = true; }
Binding::Binding(Short& v) : Binding(integer(v, INT16_MIN, INT16_MAX)) { number_ = true; }
Binding::Binding(Byte& v) : Binding(integer(v, 0, 255)) { number_ = true; }
Binding::Binding(Real& v)
    : get_([&v] {
          // Fifteen significant digits keep 0.1 as "0.1"; seventeen would show the binary
          // remainder.
          char buf[64];
          std::snprintf(buf, sizeof buf, "%.15g", v);
          return std::string(buf);
      }),
      set_([&v](std::string_view s) {
          std::string t = trim(s);
          if (t.empty()) { v = 0; return true; }
          char* end = nullptr;
          double d = std::strtod(t.c_str(), &end);
          // Anything left after the number refuses the whole text: "12x" stops at x. Text with no
          // number stops at its first character and is refused too.
          if (!end || *end) return false;
          v = d;
          return true;
      }) {
    number_ = true;
}
Binding::Binding(Decimal& v)
    : get_([&v] { return v.str(); }),
      set_([&v](std::string_view s) {
          std::string t = trim(s);
          if (t.empty()) { v = 0LL; return true; }
          return v.setFromText(t);
      }) {
    number_ = true;
}
// Dates travel as their day number in text; the control's picture makes them readable and parses
// them back. Blank text stores 0, and a negative number is refused.
Binding::Binding(Date& v)
    : get_([&v] { return std::to_string(v.day); }),
      set_([&v](std::string_view s) {
          auto n = wholeOf(s);
          if (!n || *n < 0 || *n > INT32_MAX) return false;
          v.day = (std::int32_t)*n;
          return true;
      }) {
    date_ = true;
}
// The same exchange as for dates, with the raw value of the time. time_ and date_ also make
// validate() count zero as not filled in.
Binding::Binding(Time& v)
    : get_([&v] { return std::to_string(v.value); }),
      set_([&v](std::string_view s) {
          auto n = wholeOf(s);
          if (!n || *n < 0 || *n > INT32_MAX) return false;
          v.value = (std::int32_t)*n;
          return true;
      }) {
    time_ = true;
}
// `set` answers false to refuse a value, which acceptText() reports with a beep and by showing
// what `get` returns. No type flag is set here, so a required field bound this way is tested as
// text.
Binding::Binding(std::function<std::string()> get, std::function<bool(std::string_view)> set)
    : get_(std::move(get)), set_(std::move(set)) {}

// ---- VectorSource ----------------------------------------------------------
void VectorSource::set(std::vector<Row> rows) {
    // Positions given by the caller are kept; empty ones become the row's index, so fetch() can
    // find the row again.
    rows_ = std::move(rows);
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].position.empty()) rows_[i].position = std::to_string(i);
}

void VectorSource::add(std::vector<std::string> cells) {
    // The size is taken before the row goes in, so the first row gets "0".
    rows_.push_back(Row{std::move(cells), std::to_string(rows_.size())});
}

std::vector<Row> VectorSource::fetch(const std::string& from, Direction dir, int count, bool inclusive) {
    // Rows come back in list order in both directions, at most `count`. With rows at 0 to 9, going
    // Backward from "5" without it for 3 rows collects 4, 3, 2 and reverses them to 2, 3, 4. An
    // empty `from` starts at the first or the last row.
    std::vector<Row> out;
    if (count <= 0 || rows_.empty()) return out;
    long n = (long)rows_.size();
    long at;
    if (from.empty()) {
        at = dir == Direction::Forward ? 0 : n - 1;
        inclusive = true;
    } else {
        at = -1;
        for (long i = 0; i < n; ++i)
            if (rows_[i].position == from) { at = i; break; }
        if (at < 0) {
            // A position that is gone: by its number, when it is one.
            auto k = wholeOf(from);
            if (!k) return out;
            // With five rows left, a lost "7" clamps to 5: Forward finds nothing, Backward starts
            // at row 4. Forward includes the clamped place and Backward excludes it, so the two
            // calls that build a page around it neither repeat nor skip a row.
            at = std::clamp<long>((long)*k, 0, n);
            if (dir == Direction::Backward) inclusive = false;
            else inclusive = true;
            if (at >= n && dir == Direction::Forward) return out;
        }
    }
    if (dir == Direction::Forward) {
        long i = inclusive ? at : at + 1;
        for (; i < n && (int)out.size() < count; ++i) out.push_back(rows_[i]);
    } else {
        long i = inclusive ? at : at - 1;
        for (; i >= 0 && (int)out.size() < count; --i) out.push_back(rows_[i]);
        std::reverse(out.begin(), out.end());
    }
    return out;
}

// ---- Events ----------------------------------------------------------------
bool Event::accepted(const Control& c) const { return kind == EventKind::Accepted && control == c.id(); }
bool Event::selected(const Control& c) const { return kind == EventKind::Selected && control == c.id(); }
bool Event::newSelection(const Control& c) const { return kind == EventKind::NewSelection && control == c.id(); }
bool Event::keyed(int k, const Control& c) const { return keyed(k) && control == c.id(); }

// ---- Window state ----------------------------------------------------------
struct Ctl {
    // What the backend is shown of the control. In a list, selection counts from 0 with -1 for
    // none; in choices it counts from 1 with 0 for none.
    ControlView v;
    // Empty for controls without a variable; refresh() then leaves the view alone.
    Binding var;
    std::vector<Choice::Item> choices;
    std::string on = "1", off = "0";
    bool required = false;
    std::optional<Picture> pic;
    // The last value formatted through pic and its text: every display shows
    // every field again, most of them unchanged.
    std::optional<std::string> formatted;
    std::string shown;
    // Lists.
    RowSource* src = nullptr;
    // Just the rows on screen, matching v.rows one for one; the source is asked again for others.
    std::vector<Row> page;
    std::vector<std::optional<Picture>> colPics;
    // atStart and atEnd tell whether the list has rows beyond the page. `read` turns true with the
    // first page shown; until then a change of height fetches nothing.
    bool atStart = true, atEnd = true, read = false;
    std::optional<std::string> typing;   // entry reporting edits: its text as typed, not yet accepted
    std::optional<std::string> none;     // a value that stands for "none yet": shown blank
};

struct WindowState {
    // Back to the owner, for beep() and cursor(). The owner holds this state through a unique_ptr,
    // so the pointers to it in ThreadUi stay good until the Window goes.
    Window* self = nullptr;
    int id = 0;
    int thread = 0;
    WindowView v;
    std::vector<Ctl> ctls;            // control id n is ctls[n-1]
    bool open = false;
    std::deque<Event> events;
    std::string notice;   // why an input was refused: shown before the next event
    // Kind of the event next() returned last. A close request is settled at the following call,
    // when the procedure has had its chance to call keepOpen().
    EventKind last = EventKind::None;
    bool lastEnding = false, keepOpen = false, endingSent = false;
    int asker = 0;                    // thread waiting to hear how a close request ended (closeOthers)
    std::string iniFile, iniSection;
    int historyKey = 0, dittoKey = 0;  // what the toolbar's history and ditto buttons send
    Rect normal;                      // geometry while neither maximized nor minimized
    std::chrono::milliseconds interval{0};
    std::chrono::steady_clock::time_point nextTimer;
    int beeps = 0;
    int refocused = 0;                // control the procedure put the focus on since the last event
};

namespace {

struct Registry {
    // Guards every member below. It is not recursive: be(), deliver() and activeCommands() take it
    // themselves and must be called with it free.
    std::mutex lock;
    std::unordered_map<int, int> threadOf;   // open window -> thread number
    ActiveCommands active;                   // what the frame's toolbar acts on
    int activeWatcher = 0, activeCode = 0;   // told by a post when `active` changes
    // Grows across all threads, so a higher id is a newer window; closeOthers() sorts by it.
    int nextId = 1;
    std::shared_ptr<Backend> backend;
};
Registry& reg() {
    // Allocated once and not deleted, so a thread still running while statics are destroyed finds
    // it intact.
    static Registry* r = new Registry;
    return *r;
}

// The frame's toolbar acts on the active window: its command keys and the
// list that has its focus, noted by the window's thread whenever they change.
void noteActive(WindowState& s, bool makeActive = false);
void tellActiveWatcher(const ActiveCommands& before);

struct ThreadUi {
    std::vector<WindowState*> stack;            // open windows, oldest first
    std::unordered_map<int, WindowState*> byId; // every window alive on this thread
    // Questions now waiting for an answer; while above zero, every open window of the thread is
    // disabled.
    int asking = 0;
    Cursor cursor = Cursor::Normal;
    std::unordered_map<int, bool> closeAnswers;  // closeOthers: window -> closed
};
thread_local ThreadUi tui;

std::shared_ptr<Backend> be() {
    auto& r = reg();
    // The returned shared_ptr keeps the backend alive for the caller even if setBackend() replaces
    // it meanwhile.
    std::lock_guard g(r.lock);
    return r.backend;
}

Ctl& ctlOf(WindowState& s, int id) {
    if (id < 1 || id > (int)s.ctls.size()) throw std::out_of_range("rt::ui: no such control");
    return s.ctls[id - 1];
}

bool isField(ControlKind k) {
    return k == ControlKind::Entry || k == ControlKind::TextBox || k == ControlKind::Spin ||
           k == ControlKind::DropCombo;
}
bool isChoice(ControlKind k) {
    return k == ControlKind::Options || k == ControlKind::DropList || k == ControlKind::DropCombo;
}

void sendControl(WindowState& s, const Ctl& c) {
    // Before open() changes just gather in the view; open() sends every control at once.
    if (!s.open) return;
    if (auto b = be()) b->update(s.id, c.v);
}

void sendWindow(WindowState& s) {
    if (!s.open) return;
    if (auto b = be()) b->updateWindow(s.v);
}

std::string shownText(Ctl& c) {
    std::string canon = c.var.get();
    if (c.none && canon == *c.none) return {};
    if (c.pic) {
        // An unset `formatted` equals no text, so the first call and the one after a new picture
        // format afresh.
        if (c.formatted == canon) return c.shown;
        std::string s;
        try {
            s = c.pic->format(canon);
        } catch (...) {
            s = canon;
        }
        c.shown = trim(s);
        c.formatted = std::move(canon);
        return c.shown;
    }
    return std::string(clip(canon));
}

// Recomputes what a bound control shows from its variable. True when changed.
bool refresh(Ctl& c) {
    if (!c.var) return false;
    // Only these change here: the rest of the view (a drop list's items...)
    // is not copied on every display.
    const std::string text = c.v.text;
    const bool checked = c.v.checked, edited = c.v.edited;
    const int selection = c.v.selection;
    // Text set by hand through Control::text() gives way to the variable here. Dropping `edited`
    // counts as a change, so the control is sent again even when the text happens to agree.
    c.v.edited = false;
    auto k = c.v.kind;
    if (k == ControlKind::Check) {
        c.v.checked = sameValue(c.var.get(), c.on);
    } else if (isChoice(k)) {
        std::string val = c.var.get();
        // The first matching item wins, counted from 1; 0 means the value fits none. A drop combo
        // then shows the value itself, the other choices show nothing.
        int sel = 0;
        for (std::size_t i = 0; i < c.choices.size(); ++i)
            if (sameValue(c.choices[i].value, val)) { sel = (int)i + 1; break; }
        c.v.selection = sel;
        if (k == ControlKind::DropCombo)
            c.v.text = sel ? c.choices[sel - 1].text : shownText(c);
        else
            c.v.text = sel ? c.choices[sel - 1].text : std::string();
    } else if (k == ControlKind::Entry || k == ControlKind::TextBox || k == ControlKind::Spin) {
        c.v.text = shownText(c);
    }
    return c.v.text != text || c.v.checked != checked || c.v.selection != selection || c.v.edited != edited;
}

// ---- List paging -------------------------------------------------------
std::string cellShown(Ctl& c, std::size_t col, const std::string& cell) {
    if (col < c.colPics.size() && c.colPics[col]) {
        try {
            return trim(c.colPics[col]->format(cell));
        } catch (...) {
        }
    }
    return std::string(clip(cell));
}

void showPage(WindowState& s, Ctl& c) {
    // The paging functions end here: the view is rebuilt from `page`, the highlight is brought
    // back inside it, and the control is sent.
    c.v.rows.clear();
    c.v.rows.reserve(c.page.size());
    c.v.rowStyles.clear();
    for (auto& r : c.page) {
        c.v.rowStyles.push_back(r.style);
        std::vector<std::string> cells;
        cells.reserve(r.cells.size());
        for (std::size_t i = 0; i < r.cells.size(); ++i) cells.push_back(cellShown(c, i, r.cells[i]));
        c.v.rows.push_back(std::move(cells));
    }
    if (c.page.empty()) c.v.selection = -1;
    else c.v.selection = std::clamp(c.v.selection, 0, (int)c.page.size() - 1);
    // The thumb has three places, 0, 50 and 100, because the page knows just whether rows lie
    // above or below, not how many. A list that fits on one page stays at 0.
    if (c.page.empty() || (c.atStart && c.atEnd) || c.atStart) c.v.thumb = 0;
    else if (c.atEnd) c.v.thumb = 100;
    else c.v.thumb = 50;
    c.read = true;
    sendControl(s, c);
}

int pageSize(const Ctl& c) { return std::max(1, c.v.visibleRows); }

void listReset(WindowState& s, Ctl& c, Direction dir) {
    int n = pageSize(c);
    c.page.clear();
    // One row more than fits is asked for; getting it proves there is more. With 10 lines, 11 rows
    // back mean the list goes on, and the extra one is dropped.
    if (c.src) c.page = c.src->fetch({}, dir, n + 1, true);
    bool more = (int)c.page.size() > n;
    if (dir == Direction::Forward) {
        if (more) c.page.resize(n);
        c.atStart = true;
        c.atEnd = !more;
        c.v.selection = c.page.empty() ? -1 : 0;
    } else {
        // Rows are in list order, so going backward the extra one is the first.
        if (more) c.page.erase(c.page.begin());
        c.atEnd = true;
        c.atStart = !more;
        c.v.selection = (int)c.page.size() - 1;
    }
    showPage(s, c);
}

// Rebuilds the page around `pos`: that row (or the next) stays on the line
// the highlight was on (or `line`), and the page is filled above and below
// as far as the list has rows.
void listLocate(WindowState& s, Ctl& c, const std::string& pos, int line = -1) {
    if (!c.src) return;
    int n = pageSize(c);
    auto fwd = c.src->fetch(pos, Direction::Forward, n + 1, true);
    // Nothing at or after `pos`: it lay past the last row, so the end of the list is shown.
    if (fwd.empty()) {
        listReset(s, c, Direction::Backward);
        return;
    }
    c.atEnd = (int)fwd.size() <= n;
    if (!c.atEnd) fwd.resize(n);
    if (line < 0) line = c.page.empty() || c.v.selection < 0 ? 0 : c.v.selection;
    line = std::min(line, n - 1);
    int above = std::max(line, n - (int)fwd.size());
    std::vector<Row> back;
    if (above > 0) {
        back = c.src->fetch(pos, Direction::Backward, above + 1, false);
        c.atStart = (int)back.size() <= above;
        if (!c.atStart) back.erase(back.begin());
    } else {
        // Nothing above is read, so the start is not claimed; moving up later finds out.
        c.atStart = false;
    }
    c.page = std::move(back);
    c.v.selection = (int)c.page.size();
    c.page.insert(c.page.end(), std::make_move_iterator(fwd.begin()), std::make_move_iterator(fwd.end()));
    // Rows above plus a full forward page overflow: 2 and 5 make 7 on 5 lines. The surplus leaves
    // at the bottom, so the list does go on below.
    if ((int)c.page.size() > n) {
        c.page.resize(n);
        c.atEnd = false;
    }
    showPage(s, c);
}

// Reads the page again from its first row (rows gone leave it at once), and
// fills it from above when the end of the list leaves it short.
void listRefresh(WindowState& s, Ctl& c) {
    if (!c.src) return;
    if (c.page.empty()) {
        listReset(s, c, Direction::Forward);
        return;
    }
    int n = pageSize(c);
    int keep = c.v.selection;
    // Starting at the old first row keeps the page in place; if that row is gone, the page begins
    // with what the source has next.
    auto rows = c.src->fetch(c.page.front().position, Direction::Forward, n + 1, true);
    if (rows.empty()) {
        listReset(s, c, Direction::Backward);
        return;
    }
    c.atEnd = (int)rows.size() <= n;
    if (!c.atEnd) rows.resize(n);
    int added = 0;
    if ((int)rows.size() < n) {
        int need = n - (int)rows.size();
        auto back = c.src->fetch(rows.front().position, Direction::Backward, need + 1, false);
        c.atStart = (int)back.size() <= need;
        if (!c.atStart) back.erase(back.begin());
        added = (int)back.size();
        rows.insert(rows.begin(), std::make_move_iterator(back.begin()), std::make_move_iterator(back.end()));
    }
    c.page = std::move(rows);
    // Rows added above push the highlighted row down, so its index grows with them: 4 rows left on
    // 5 lines bring in 1, and index 2 becomes 3, the same row.
    c.v.selection = std::min(keep < 0 ? 0 : keep + added, (int)c.page.size() - 1);
    showPage(s, c);
}

// Moves the highlight as the keys do. True when the highlighted row changed.
bool listScroll(WindowState& s, Ctl& c, int key) {
    if (!c.src) return false;
    // Rows are compared by position, not by index: after paging the same index may hold another
    // row.
    std::string before = c.page.empty() || c.v.selection < 0 ? std::string() : c.page[c.v.selection].position;
    int n = pageSize(c);
    int& hi = c.v.selection;
    switch (key) {
    case Key::Home: listReset(s, c, Direction::Forward); break;
    case Key::End: listReset(s, c, Direction::Backward); break;
    case Key::Down:
        if (c.page.empty()) break;
        if (hi < (int)c.page.size() - 1) { ++hi; showPage(s, c); break; }
        if (!c.atEnd) {
            // Two rows: one to show and one to tell whether the list goes on after it. The page
            // loses its first row and the highlight stays on the last line.
            auto more = c.src->fetch(c.page.back().position, Direction::Forward, 2, false);
            if (more.empty()) { c.atEnd = true; }
            else {
                c.page.erase(c.page.begin());
                c.page.push_back(more.front());
                c.atStart = false;
                c.atEnd = more.size() < 2;
            }
        }
        showPage(s, c);
        break;
    case Key::Up:
        if (c.page.empty()) break;
        if (hi > 0) { --hi; showPage(s, c); break; }
        if (!c.atStart) {
            auto more = c.src->fetch(c.page.front().position, Direction::Backward, 2, false);
            if (more.empty()) { c.atStart = true; }
            else {
                // A page shorter than the list box grows instead of losing its last row.
                // more.back() is the row nearest above, since rows come in list order.
                if ((int)c.page.size() >= n) c.page.pop_back();
                c.page.insert(c.page.begin(), more.back());
                c.atEnd = false;
                c.atStart = more.size() < 2;
            }
        }
        showPage(s, c);
        break;
    case Key::PgDn: {
        if (c.page.empty()) break;
        if (c.atEnd) { hi = (int)c.page.size() - 1; showPage(s, c); break; }
        auto more = c.src->fetch(c.page.back().position, Direction::Forward, n + 1, false);
        c.atEnd = (int)more.size() <= n;
        if (!c.atEnd) more.resize(n);
        std::vector<Row> all = std::move(c.page);
        int target = hi + n;
        all.insert(all.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        // The page becomes the last n rows of old and new together. With 5 lines, rows 0 to 4
        // shown, the highlight on 1 and 8 rows in all, target is 6 and start 3: rows 3 to 7 appear
        // with the highlight on index 3, which is row 6, five further down.
        int start = std::max(0, (int)all.size() - n);
        if (start > 0) c.atStart = false;
        target = std::min(target, (int)all.size() - 1);
        c.page.assign(std::make_move_iterator(all.begin() + start), std::make_move_iterator(all.end()));
        hi = target - start;
        showPage(s, c);
        break;
    }
    case Key::PgUp: {
        if (c.page.empty()) break;
        if (c.atStart) { hi = 0; showPage(s, c); break; }
        auto more = c.src->fetch(c.page.front().position, Direction::Backward, n + 1, false);
        c.atStart = (int)more.size() <= n;
        if (!c.atStart) more.erase(more.begin());
        int k = (int)more.size();
        std::vector<Row> all = std::move(more);
        all.insert(all.end(), std::make_move_iterator(c.page.begin()), std::make_move_iterator(c.page.end()));
        // The mirror of paging down: the highlight goes up n rows. From rows 3 to 7 with index 3,
        // k is 3 and target 3+3-5 = 1, so rows 0 to 4 appear with row 1 highlighted.
        int target = std::max(0, hi + k - n);
        int end = std::min((int)all.size(), n);
        if ((int)all.size() > n) c.atEnd = false;
        c.page.assign(std::make_move_iterator(all.begin()), std::make_move_iterator(all.begin() + end));
        hi = std::min(target, (int)c.page.size() - 1);
        showPage(s, c);
        break;
    }
    default: return false;
    }
    std::string after = c.page.empty() || c.v.selection < 0 ? std::string() : c.page[c.v.selection].position;
    return after != before;
}

// ---- Focus ----------------------------------------------------------------
// Shown: neither it nor a container of it hidden, and (unless `anyTab`) on
// the tab in front.
bool shownInside(const WindowState& s, const Ctl& c, bool anyTab = false) {
    const Ctl* p = &c;
    while (p) {
        if (p->v.hidden) return false;
        if (p->v.parent == 0) return true;
        const Ctl& parent = s.ctls[p->v.parent - 1];
        if (parent.v.kind == ControlKind::Tab && !anyTab) {
            const Ctl& sheet = s.ctls[parent.v.parent - 1];
            // A tab's number is its place among the sheet's tabs as declared, from 1, which is
            // what the sheet's selection holds.
            int index = 0;
            for (auto& t : s.ctls) {
                if (t.v.kind == ControlKind::Tab && t.v.parent == sheet.v.id) {
                    ++index;
                    if (t.v.id == parent.v.id) break;
                }
            }
            if (sheet.v.selection != index) return false;
        }
        p = &parent;
    }
    return true;
}

bool focusable(const WindowState& s, const Ctl& c) {
    switch (c.v.kind) {
    case ControlKind::Entry: case ControlKind::TextBox: case ControlKind::Spin:
        if (c.v.readOnly) return false;
        break;
    case ControlKind::Check: case ControlKind::Options: case ControlKind::DropList:
    case ControlKind::DropCombo: case ControlKind::List: case ControlKind::Button:
        break;
    default:
        return false;
    }
    return c.v.enabled && shownInside(s, c);
}

void setFocus(WindowState& s, int id, Caret caret = Caret::SelectAll) {
    s.v.focus = id;
    // `refocused` lets next() drop an action that was waiting behind this field. The new epoch
    // outdates focus reports the user caused earlier: handle() ignores those with a lower one.
    s.refocused = id;
    ++s.v.focusEpoch;
    noteActive(s);
    s.v.caretAtEnd = caret == Caret::End;
    WindowView w = s.v;
    w.controls.clear();
    if (s.open)
        if (auto b = be()) b->updateWindow(w);
}

void pushEvent(WindowState& s, EventKind k, int control = 0) {
    Event e;
    e.kind = k;
    e.control = control;
    s.events.push_back(std::move(e));
}

void updateEnabled() {
    // Just the newest window is usable, and not even that while a question is open. Windows whose
    // state stays the same are not sent.
    for (std::size_t i = 0; i < tui.stack.size(); ++i) {
        WindowState& s = *tui.stack[i];
        bool want = i + 1 == tui.stack.size() && tui.asking == 0;
        if (s.v.enabled != want) {
            s.v.enabled = want;
            WindowView w = s.v;
            w.controls.clear();
            if (auto b = be()) b->updateWindow(w);
        }
    }
}

// Tells the thread that asked the window to close how it ended.
void answerAsker(WindowState& s, bool closed) {
    if (!s.asker) return;
    int id = s.id;
    // closeAnswers belongs to the asking thread, so the answer is written there. Clearing `asker`
    // makes this the one answer: close(), which calls this too, adds nothing after next() has
    // replied.
    proc::post(s.asker, [id, closed] { tui.closeAnswers[id] = closed; });
    s.asker = 0;
}

// The text typed into a field, accepted: written into its variable (or
// refused: beep, focus kept there). True when the Accepted event was queued.
bool acceptText(WindowState& s, Ctl& c, const std::string& text) {
    if (c.v.readOnly || !c.v.enabled) return false;
    c.typing.reset();
    if (c.var) {
        std::string typed = c.v.upper ? rt::upper(text) : text;
        std::optional<std::string> canon;
        std::string why;   // the picture's reason for refusing the input
        // Text that fits no item goes on as typed, so a combo can store values outside its list.
        if (c.v.kind == ControlKind::DropCombo) {
            // An item typed counts as chosen (leading blanks aside, as shown).
            canon = typed;
            for (auto& item : c.choices)
                if (trim(item.text) == trim(typed)) canon = item.value;
        } else if (c.pic) {
            canon = c.pic->parse(typed, why);
        } else {
            canon = typed;
        }
        // A pattern half filled is refused even if the picture could parse it: five digits of
        // "#####-###" do not pass.
        if (canon && !fillsPattern(c.v.picture, typed)) canon.reset();
        // chars() of 0 means no limit. The notice waits for next(), which shows it before handing
        // out another event.
        if (canon && c.var.chars() && rt::charCount(rt::clip(*canon)) > c.var.chars()) {
            // Longer than what stores it: refused whole, never cut; the
            // text stays for the user to shorten.
            s.self->beep();
            c.v.text = text;
            sendControl(s, c);
            setFocus(s, c.v.id);
            s.notice = "O texto tem " + std::to_string(rt::charCount(rt::clip(*canon))) +
                       " caracteres; este campo comporta no máximo " + std::to_string(c.var.chars()) + ".";
            return false;
        }
        if (!canon || !c.var.set(*canon)) {
            // Refused input: beep, show the variable again, keep the focus
            // here, and say why where the picture knows.
            s.self->beep();
            if (!canon && !why.empty()) s.notice = why;
            refresh(c);
            c.v.text = shownText(c);
            sendControl(s, c);
            setFocus(s, c.v.id);
            return false;
        }
        // The variable is shown back, so the field takes the picture's form of what was typed.
        refresh(c);
        sendControl(s, c);
    } else {
        c.v.text = text;
    }
    pushEvent(s, EventKind::Accepted, c.v.id);
    return true;
}

// An action that carries the focused field's typed text (a shortcut, Enter
// on the default button, the close box): the text is accepted first. False
// when it was refused: the action does not happen.
bool acceptFirst(WindowState& s, const Input& in, int& after) {
    // `after` becomes the id of the accepted field, which the caller stores in its own event;
    // next() uses it to drop that event if the procedure sends the focus back to the field. No
    // field, or a read-only or disabled one, leaves 0 and lets the action go on.
    after = 0;
    if (in.field < 1 || in.field > (int)s.ctls.size()) return true;
    Ctl& f = ctlOf(s, in.field);
    if (f.v.readOnly || !f.v.enabled) return true;
    if (!acceptText(s, f, in.text)) return false;
    after = f.v.id;
    return true;
}

// ---- Input from the backend, on the procedure's thread ----------------------
void handle(const Input& in) {
    // This runs later than the backend sent the input: the window may have closed or gone
    // meanwhile, and the input is then dropped.
    auto it = tui.byId.find(in.window);
    if (it == tui.byId.end()) return;
    WindowState& s = *it->second;
    if (!s.open) return;
    // Geometry, row counts, posts and timers are taken even when the window is under another one
    // or a question is open; what the user does comes after the test for the top window.
    if (in.kind == Input::Geometry) {
        Rect before = s.v.geometry;
        s.v.geometry = in.rect;
        // 1 is maximized, 2 minimized, 0 neither; `normal` follows the last alone, so it remains
        // the place to return to.
        s.v.maximized = in.value == 1;
        s.v.minimized = in.value == 2;
        if (in.value == 0) s.normal = in.rect;
        if (before.width != in.rect.width || before.height != in.rect.height) pushEvent(s, EventKind::Resized);
        return;
    }
    if (in.kind == Input::RowsShown) {
        if (in.control < 1 || in.control > (int)s.ctls.size()) return;
        Ctl& c = ctlOf(s, in.control);
        if (in.value > 0 && in.value != c.v.visibleRows) {
            c.v.visibleRows = in.value;
            if (c.read) listRefresh(s, c);
        }
        return;
    }
    if (in.kind == Input::Post) {
        Event e;
        e.kind = EventKind::Posted;
        e.code = in.value;
        s.events.push_back(e);
        return;
    }
    if (in.kind == Input::Timer) {
        pushEvent(s, EventKind::Timer);
        return;
    }
    // The user acts only on the top window of a thread that is not asking.
    bool top = !tui.stack.empty() && tui.stack.back() == &s && !tui.asking;
    if (in.kind == Input::Close && in.value > 0) {
        // Asked by the program's end: a window busy with a box or a called
        // window is in the middle of something and stays open.
        s.asker = in.value;
        // A window on top is answered by next(), once the procedure has dealt with the request.
        // Text still being typed is not accepted on this way.
        if (!top) answerAsker(s, false);
        else pushEvent(s, EventKind::CloseRequest);
        return;
    }
    if (!top) return;
    if (in.kind == Input::Close) {
        int after = 0;
        // Refused text keeps the window open: no close request is queued.
        if (!acceptFirst(s, in, after)) return;
        pushEvent(s, EventKind::CloseRequest);
        s.events.back().after = after;
        return;
    }
    if (in.kind == Input::Activate) {
        noteActive(s, true);
        pushEvent(s, EventKind::GainFocus);
        return;
    }
    // Control 0 means a key of the window itself; sendToActive() sends its keys this way.
    if (in.kind == Input::KeyPress && in.control == 0) {
        Event e;
        e.kind = EventKind::Key;
        e.key = in.value;
        e.text = in.text;
        s.events.push_back(std::move(e));
        return;
    }
    if (in.control < 1 || in.control > (int)s.ctls.size()) return;
    Ctl& c = ctlOf(s, in.control);
    if (!c.v.enabled && in.kind != Input::Focus) {
        int after = 0;
        if (in.kind == Input::Press) acceptFirst(s, in, after);   // the typed text still counts
        return;
    }
    switch (in.kind) {
    case Input::Edit:
        // Kept for typedText() without an event; acceptance or Control::text() clears it.
        if (c.v.reportEdits && !c.v.readOnly) c.typing = in.text;
        break;
    case Input::Focus:
        if (in.epoch < s.v.focusEpoch) return;  // the procedure moved the focus since
        if (s.v.focus == c.v.id) return;
        s.v.focus = c.v.id;
        noteActive(s);
        pushEvent(s, EventKind::Selected, c.v.id);
        break;
    case Input::Accept:
        acceptText(s, c, in.text);
        break;
    case Input::Press: {
        int after = 0;
        // Typed text is taken before the press acts, so the procedure gets the field's Accepted
        // ahead of the button's.
        if (in.field != c.v.id && !acceptFirst(s, in, after)) return;
        if (c.v.kind == ControlKind::Check) {
            bool now = !c.v.checked;
            // The variable is written before the event is queued, so the procedure finds the new
            // value in it.
            if (c.var) c.var.set(now ? c.on : c.off);
            c.v.checked = now;
            sendControl(s, c);
        }
        pushEvent(s, EventKind::Accepted, c.v.id);
        s.events.back().after = after;
        break;
    }
    case Input::Choose: {
        if (c.v.readOnly) return;
        if (in.value < 1 || in.value > (int)c.choices.size()) return;
        if (c.var) c.var.set(c.choices[in.value - 1].value);
        c.v.selection = in.value;
        c.v.text = c.choices[in.value - 1].text;
        sendControl(s, c);
        pushEvent(s, EventKind::Accepted, c.v.id);
        break;
    }
    case Input::TabChange:
        if (c.v.selection == in.value) return;
        c.v.selection = in.value;
        sendControl(s, c);
        pushEvent(s, EventKind::NewSelection, c.v.id);
        break;
    case Input::Highlight:
        if (in.value < 0 || in.value >= (int)c.page.size() || in.value == c.v.selection) return;
        c.v.selection = in.value;
        sendControl(s, c);
        pushEvent(s, EventKind::NewSelection, c.v.id);
        break;
    case Input::Scroll:
        if (listScroll(s, c, in.value)) pushEvent(s, EventKind::NewSelection, c.v.id);
        break;
    case Input::Thumb: {
        // The page may be rebuilt around the same row, so positions tell whether the highlight
        // really moved.
        std::string before = c.page.empty() || c.v.selection < 0 ? std::string() : c.page[c.v.selection].position;
        if (in.value <= 1) listReset(s, c, Direction::Forward);
        else if (in.value >= 100) listReset(s, c, Direction::Backward);
        else if (c.src) {
            if (auto pos = c.src->positionAt(in.value)) listLocate(s, c, *pos, 0);
        }
        std::string after = c.page.empty() || c.v.selection < 0 ? std::string() : c.page[c.v.selection].position;
        if (after != before) pushEvent(s, EventKind::NewSelection, c.v.id);
        break;
    }
    case Input::KeyPress: {
        Event e;
        e.kind = EventKind::Key;
        e.control = c.v.id;
        e.key = in.value;
        e.text = in.text;
        s.events.push_back(std::move(e));
        break;
    }
    default:
        break;
    }
}

// ---- Questions (message boxes and popups) -----------------------------------
int askAndWait(Question q, int refusing) {
    // Without a user to ask, because the program is ending or there is no backend, the caller gets
    // its refusing answer at once.
    if (proc::ending()) return refusing;
    auto b = be();
    if (!b) return refusing;
    q.thread = proc::threadNumber();
    q.window = tui.stack.empty() ? 0 : tui.stack.back()->id;
    // The backend's own thread would wait for itself below, so it asks in place.
    if (b->onOwnThread()) return b->askHere(q);
    struct Answer {
        bool done = false;
        int value = 0;
    };
    // Shared with the reply, because the wait also ends with the program: an answer arriving after
    // that still has somewhere to go.
    auto answer = std::make_shared<Answer>();
    ++tui.asking;
    updateEnabled();
    int thread = q.thread;
    b->ask(q, [answer, thread](int v) {
        // Posted to the asking thread, so `answer` is read and written there alone and needs no
        // lock.
        proc::post(thread, [answer, v] {
            answer->value = v;
            answer->done = true;
        });
    });
    proc::wait([&] { return answer->done || proc::ending(); });
    --tui.asking;
    updateEnabled();
    return answer->done ? answer->value : refusing;
}

int askMessage(const MessageBox& box) {
    Question q;
    q.box = box;
    return askAndWait(q, refusingAnswer(box));
}

// Remembered window positions ------------------------------------------------

Rect clampTo(Rect r, const Rect& screen, int minW, int minH) {
    if (screen.width <= 0 || screen.height <= 0) return r;
    // The minimum comes first and the screen second, so a screen smaller than the minimum wins.
    // With the width inside the screen, the clamp bounds are in order: a window 400 wide at 1900
    // on a screen 1920 wide moves to 1520.
    r.width = std::max(r.width, minW);
    r.height = std::max(r.height, minH);
    r.width = std::min(r.width, screen.width);
    r.height = std::min(r.height, screen.height);
    r.x = std::clamp(r.x, screen.x, screen.x + screen.width - r.width);
    r.y = std::clamp(r.y, screen.y, screen.y + screen.height - r.height);
    return r;
}

void restorePosition(WindowState& s) {
    if (s.iniFile.empty()) return;
    const std::string& f = s.iniFile;
    const std::string& sec = s.iniSection;
    // One read of the file for every key; an unreadable file reads as missing.
    std::optional<rt::ini::IniFile> ini;
    try {
        ini.emplace(f);
    } catch (const rt::ini::Error&) {
        return;
    }
    auto number = [&](const char* key) {
        // A missing key, or one that holds no number, counts as 0, which below means nothing
        // saved.
        auto v = wholeOf(ini->get(sec, key, "0"));
        return v ? static_cast<int>(*v) : 0;
    };
    int x = number("XPosit");
    if (x == 0) {
        // The main window at the screen's left edge still comes back at its
        // size and state; only its place is left to the system.
        if (!s.v.frame) return;
        int w = number("Width"), h = number("Height");
        if (s.v.resizable && w > 0 && h > 0) {
            s.v.geometry.width = w;
            s.v.geometry.height = h;
        }
        if (trim(ini->get(sec, "Maximize")) == "Yes") s.v.maximized = true;
        return;
    }
    if (!s.v.maximized) {
        int y = number("YPosit");
        // Both x and y must be nonzero for the place to apply, and both width and height for the
        // size.
        if (y != 0) {
            Rect r = s.v.geometry;
            r.x = x;
            r.y = y;
            if (s.v.resizable) {
                int w = number("Width"), h = number("Height");
                if (w != 0 && h != 0) {
                    r.width = w;
                    r.height = h;
                }
            }
            s.v.geometry = r;
            s.v.remembered = true;
        }
    }
    // Anything but "Yes" leaves the state as it was, so this cannot undo a maximize() made before
    // opening.
    if (trim(ini->get(sec, "Maximize")) == "Yes") s.v.maximized = true;
}

void savePosition(WindowState& s) {
    if (s.iniFile.empty() || s.v.minimized) return;
    const std::string& f = s.iniFile;
    const std::string& sec = s.iniSection;
    // Saving the normal rectangle lets a maximized window come back to its old size when restored.
    Rect r = s.v.maximized ? s.normal : s.v.geometry;
    // One write for the five keys, none when the window kept its place.
    try {
        rt::ini::IniFile ini(f);
        ini.set(sec, "Maximize", s.v.maximized ? "Yes" : "No");
        ini.set(sec, "XPosit", std::to_string(r.x));
        ini.set(sec, "YPosit", std::to_string(r.y));
        ini.set(sec, "Width", std::to_string(r.width));
        ini.set(sec, "Height", std::to_string(r.height));
        ini.save();
    } catch (const rt::ini::Error&) {
        // A place that cannot be kept is not worth a message at close.
    }
}

// Choice item lists: "Ativo|#1| Inativo|#0".
std::vector<Choice::Item> parseItems(std::string_view spec) {
    std::vector<Choice::Item> out;
    if (spec.empty()) return out;
    std::size_t i = 0;
    // `<=` lets a closing '|' yield a last, empty item. In the example above, "Ativo" takes 1 and
    // " Inativo" takes 0 from the parts after them; "A|B" has no values, so the items get 1 and 2.
    while (i <= spec.size()) {
        std::size_t j = spec.find('|', i);
        if (j == std::string_view::npos) j = spec.size();
        std::string_view part = spec.substr(i, j - i);
        // A '#' part is a value just when the item before it still lacks one; otherwise it is an
        // item's text.
        if (!part.empty() && part[0] == '#' && !out.empty() && out.back().value.empty())
            out.back().value = std::string(part.substr(1));
        else
            out.push_back({std::string(part), {}});
        i = j + 1;
    }
    for (std::size_t k = 0; k < out.size(); ++k)
        if (out[k].value.empty()) out[k].value = std::to_string(k + 1);
    return out;
}

void syncChoiceView(Ctl& c) {
    c.v.items.clear();
    for (auto& it : c.choices) c.v.items.push_back(it.text);
}

}  // namespace

// ---- Backend plumbing ---------------------------------------------------------
int refusingAnswer(const MessageBox& box) {
    // Picks the button that commits to least: Yes|No gives No, Retry|Cancel gives Cancel. Sets
    // with none of the five fall to the lowest bit present, so Yes alone gives Yes.
    int b = box.buttons ? box.buttons : Ok;
    for (int want : {Cancel, No, Abort, Ignore, Ok})
        if (b & want) return want;
    for (int x = Ok; x <= Help; x <<= 1)
        if (b & x) return x;
    return Ok;
}

void setBackend(std::shared_ptr<Backend> b) {
    // Noted first, since b is empty once moved into the registry.
    bool on = static_cast<bool>(b);
    {
        auto& r = reg();
        std::lock_guard g(r.lock);
        r.backend = std::move(b);
    }
    setMessageHandler(on ? MessageHandler(askMessage) : MessageHandler());
}

std::shared_ptr<Backend> backend() { return be(); }

void frameCommand(FrameCommand c) {
    if (auto b = be()) b->command(c);
}

bool deliver(const Input& in) {
    int thread = 0;
    {
        auto& r = reg();
        std::lock_guard g(r.lock);
        auto it = r.threadOf.find(in.window);
        if (it == r.threadOf.end()) return false;
        thread = it->second;
    }
    // `in` is copied into the task, and handle() looks the window up again, since it can close
    // before the task runs. That is why true means the input was posted, not that it had an
    // effect.
    return proc::post(thread, [in] { handle(in); });
}

int popup(Window& w, std::string_view items) {
    Question q;
    q.popup = true;
    q.items = std::string(items);
    // The focused control goes along with the question. 0 stands for no choice, also when there is
    // no backend to ask.
    q.control = w.state().v.focus;
    return askAndWait(q, 0);
}

bool closeOthers() {
    // Windows are asked one by one, and the first that stays open ends the round with false,
    // leaving the older ones unasked. Each gets a Close input carrying this thread's number, and
    // the reply comes through answerAsker().
    const int me = proc::threadNumber();
    // Ids are copied out, so the lock is free during the waits.
    std::vector<int> ids;
    {
        auto& r = reg();
        std::lock_guard g(r.lock);
        for (auto& [id, thread] : r.threadOf)
            if (thread != me) ids.push_back(id);
    }
    // Newest first: a called window before the one that called it.
    std::sort(ids.rbegin(), ids.rend());
    for (int id : ids) {
        // An answer left from an earlier round would end the wait at once.
        tui.closeAnswers.erase(id);
        Input in;
        in.kind = Input::Close;
        in.window = id;
        in.value = me;
        if (!deliver(in)) continue;   // closed meanwhile
        proc::wait([&] { return tui.closeAnswers.count(id) > 0 || proc::ending(); });
        // At the program's end next() closes the windows on their own threads, so no answer is
        // needed.
        if (proc::ending()) return true;
        bool closed = tui.closeAnswers[id];
        tui.closeAnswers.erase(id);
        if (!closed) return false;
    }
    return true;
}

void setCursor(Cursor c) {
    // Remembered for windows created later on this thread, and applied to those open now.
    tui.cursor = c;
    for (auto* s : tui.stack) s->self->cursor(c);
}

Window* topWindow() { return tui.stack.empty() ? nullptr : tui.stack.back()->self; }

// ---- Control ----------------------------------------------------------------
namespace {
Ctl& C(Window* w, int id) { return ctlOf(w->state(), id); }
}

ControlKind Control::kind() const { return C(w_, id_).v.kind; }
std::string Control::text() const { return C(w_, id_).v.text; }
std::string Control::typedText() const {
    auto& c = C(w_, id_);
    return c.typing ? *c.typing : c.v.text;
}
Control& Control::reportEdits(bool on) {
    auto& c = C(w_, id_);
    c.v.reportEdits = on;
    sendControl(w_->state(), c);
    return *this;
}
Control& Control::text(std::string_view t) {
    auto& c = C(w_, id_);
    // Text set by the procedure replaces what was being typed. In a bound field it is marked
    // edited: the variable is not changed, and the next refresh shows the variable's value again.
    c.typing.reset();
    c.v.text = std::string(t);
    c.v.edited = isField(c.v.kind) && c.var;
    sendControl(w_->state(), c);
    return *this;
}
std::string Control::label() const { return C(w_, id_).v.label; }
std::string Control::tipText() const { return C(w_, id_).v.tip; }
Control& Control::tip(std::string_view t) {
    auto& c = C(w_, id_);
    c.v.tip = std::string(t);
    sendControl(w_->state(), c);
    return *this;
}
bool Control::enabled() const { return C(w_, id_).v.enabled; }
Control& Control::enable(bool on) {
    auto& c = C(w_, id_);
    if (c.v.enabled == on) return *this;
    c.v.enabled = on;
    sendControl(w_->state(), c);
    return *this;
}
bool Control::hidden() const { return C(w_, id_).v.hidden; }
Control& Control::hide(bool on) {
    auto& c = C(w_, id_);
    if (c.v.hidden == on) return *this;
    c.v.hidden = on;
    sendControl(w_->state(), c);
    return *this;
}
bool Control::readOnly() const { return C(w_, id_).v.readOnly; }
Control& Control::readOnly(bool on) {
    auto& c = C(w_, id_);
    c.v.readOnly = on;
    // Gray marks the field unless a background was chosen already; rgb below 0 means none was.
    if (on && c.v.bg.rgb < 0) c.v.bg = Color::of(Gray);
    sendControl(w_->state(), c);
    return *this;
}
Control& Control::color(Color text, Color background) {
    auto& c = C(w_, id_);
    c.v.fg = text;
    c.v.bg = background;
    sendControl(w_->state(), c);
    return *this;
}
Control& Control::font(const Font& f) {
    auto& c = C(w_, id_);
    c.v.font = f;
    sendControl(w_->state(), c);
    return *this;
}
Control& Control::icon(std::string_view name) {
    auto& c = C(w_, id_);
    c.v.icon = std::string(name);
    sendControl(w_->state(), c);
    return *this;
}
Control& Control::alert(std::initializer_list<int> keys) {
    auto& c = C(w_, id_);
    c.v.alerts.insert(c.v.alerts.end(), keys.begin(), keys.end());
    sendControl(w_->state(), c);
    return *this;
}
Control& Control::beside() {
    C(w_, id_).v.beside = true;
    return *this;
}
Control& Control::spanRow() {
    C(w_, id_).v.spanRow = true;
    return *this;
}
Control& Control::packed() {
    if (id_ == 0) w_->state().v.packed = true;   // the window's own handle
    else C(w_, id_).v.packed = true;
    return *this;
}
Control& Control::at(int x, int y, int width, int height) {
    auto& c = C(w_, id_);
    c.v.at = {x, y, width, height};
    sendControl(w_->state(), c);
    return *this;
}
Control& Control::display() {
    auto& c = C(w_, id_);
    // Sent even when nothing changed, unlike Window::display().
    refresh(c);
    sendControl(w_->state(), c);
    return *this;
}
int Control::selection() const {
    auto& c = C(w_, id_);
    // Lists count from 0 inside and from 1 here, so no row gives 0.
    if (c.v.kind == ControlKind::List) return c.v.selection + 1;
    return c.v.selection;
}
Control& Control::select(int index) {
    auto& s = w_->state();
    auto& c = C(w_, id_);
    // No event is queued. An index outside the range leaves a list as it is; a choice loses its
    // selection while its variable keeps the old value.
    if (c.v.kind == ControlKind::List) {
        if (index >= 1 && index <= (int)c.page.size()) c.v.selection = index - 1;
    } else if (isChoice(c.v.kind)) {
        if (index >= 1 && index <= (int)c.choices.size()) {
            if (c.var) c.var.set(c.choices[index - 1].value);
            c.v.selection = index;
            c.v.text = c.choices[index - 1].text;
        } else {
            c.v.selection = 0;
        }
    } else {
        c.v.selection = index;
    }
    sendControl(s, c);
    return *this;
}

PushButton& PushButton::isDefault(bool on) {
    auto& c = C(w_, id_);
    c.v.isDefault = on;
    sendControl(w_->state(), c);
    return *this;
}

Entry& Entry::required(bool on) {
    C(w_, id_).required = on;
    return *this;
}
Entry& Entry::none(std::optional<std::string> value) {
    auto& c = C(w_, id_);
    c.none = std::move(value);
    c.formatted.reset();
    if (refresh(c)) sendControl(w_->state(), c);
    return *this;
}
Entry& Entry::password(bool on) {
    auto& c = C(w_, id_);
    c.v.password = on;
    sendControl(w_->state(), c);
    return *this;
}
Entry& Entry::upper(bool on) {
    auto& c = C(w_, id_);
    c.v.upper = on;
    sendControl(w_->state(), c);
    return *this;
}
Entry& Entry::range(std::string_view low, std::string_view high) {
    auto& c = C(w_, id_);
    // Bounds come as text; one that is not a number counts as 0.
    auto lo = wholeOf(low), hi = wholeOf(high);
    c.v.low = lo ? (int)*lo : 0;
    c.v.high = hi ? (int)*hi : 0;
    sendControl(w_->state(), c);
    return *this;
}
const std::string& Entry::picture() const { return C(w_, id_).v.picture; }
Entry& Entry::picture(std::string_view p) {
    auto& c = C(w_, id_);
    if (c.v.picture == p) return *this;
    c.v.picture = std::string(p);
    if (p.empty()) c.pic.reset();
    else c.pic.emplace(p);
    // Otherwise shownText() would return the old picture's text for an unchanged value.
    c.formatted.reset();
    refresh(c);
    sendControl(w_->state(), c);
    return *this;
}

Check& Check::values(std::string_view on, std::string_view off) {
    auto& c = C(w_, id_);
    c.on = std::string(on);
    c.off = std::string(off);
    refresh(c);
    sendControl(w_->state(), c);
    return *this;
}
bool Check::checked() const { return C(w_, id_).v.checked; }

Choice& Choice::items(std::string_view spec) { return items(parseItems(spec)); }
Choice& Choice::items(std::vector<Item> list) {
    auto& c = C(w_, id_);
    for (std::size_t k = 0; k < list.size(); ++k)
        if (list[k].value.empty()) list[k].value = std::to_string(k + 1);
    c.choices = std::move(list);
    syncChoiceView(c);
    refresh(c);
    sendControl(w_->state(), c);
    return *this;
}
const std::vector<Choice::Item>& Choice::itemList() const { return C(w_, id_).choices; }
std::string Choice::value() const {
    auto& c = C(w_, id_);
    if (c.v.selection >= 1 && c.v.selection <= (int)c.choices.size()) return c.choices[c.v.selection - 1].value;
    return {};
}

ListBox& ListBox::source(RowSource& src) {
    auto& c = C(w_, id_);
    // The source is kept by address and must outlive its use here. Nothing is fetched yet: open()
    // reads the first page, and after opening a call such as reset() or refresh() does.
    c.src = &src;
    c.read = false;
    return *this;
}
ListBox& ListBox::rows(int visible) {
    auto& c = C(w_, id_);
    c.v.visibleRows = std::max(1, visible);
    if (c.read) listRefresh(w_->state(), c);
    return *this;
}
int ListBox::visibleRows() const { return C(w_, id_).v.visibleRows; }
// Paging and refreshing replace the page; references to it, and the pointer current() gives, do
// not outlast that.
const std::vector<Row>& ListBox::page() const { return C(w_, id_).page; }
int ListBox::highlighted() const { return C(w_, id_).v.selection; }
const Row* ListBox::current() const {
    auto& c = C(w_, id_);
    if (c.v.selection < 0 || c.v.selection >= (int)c.page.size()) return nullptr;
    return &c.page[c.v.selection];
}
ListBox& ListBox::highlight(int index) {
    auto& c = C(w_, id_);
    if (index >= 0 && index < (int)c.page.size()) {
        c.v.selection = index;
        sendControl(w_->state(), c);
    }
    return *this;
}
ListBox& ListBox::reset(Direction from) {
    listReset(w_->state(), C(w_, id_), from);
    return *this;
}
ListBox& ListBox::locate(const std::string& position) {
    listLocate(w_->state(), C(w_, id_), position);
    return *this;
}
ListBox& ListBox::refresh() {
    listRefresh(w_->state(), C(w_, id_));
    return *this;
}
int ListBox::thumb() const { return C(w_, id_).v.thumb; }
bool ListBox::atStart() const { return C(w_, id_).atStart; }
bool ListBox::atEnd() const { return C(w_, id_).atEnd; }

Progress& Progress::range(int low, int high) {
    auto& c = C(w_, id_);
    c.v.low = low;
    c.v.high = high;
    sendControl(w_->state(), c);
    return *this;
}
Progress& Progress::value(int v) {
    auto& c = C(w_, id_);
    if (c.v.value == v) return *this;
    c.v.value = v;
    sendControl(w_->state(), c);
    return *this;
}
int Progress::value() const { return C(w_, id_).v.value; }

StatusBar& StatusBar::zone(int number, std::string_view text) {
    auto& c = C(w_, id_);
    if (number < 1) return *this;
    if ((int)c.v.items.size() < number) c.v.items.resize(number);
    c.v.items[number - 1] = std::string(text);
    sendControl(w_->state(), c);
    return *this;
}
std::string StatusBar::zone(int number) const {
    auto& c = C(w_, id_);
    return number >= 1 && number <= (int)c.v.items.size() ? c.v.items[number - 1] : std::string();
}

// ---- Containers -----------------------------------------------------------------
namespace {

Ctl& add(Window* w, int parent, ControlKind kind, std::string_view text) {
    auto& s = w->state();
    // The backend learns of the controls in open(), so one added later would be unknown to it.
    if (s.open) throw std::logic_error("rt::ui: controls are declared before the window opens");
    Ctl c;
    c.v.id = (int)s.ctls.size() + 1;
    c.v.parent = parent;
    c.v.kind = kind;
    c.v.text = std::string(text);
    s.ctls.push_back(std::move(c));
    // Good until the next add(), which may move the vector's elements. Callers that add two
    // controls take the reference after the second.
    return s.ctls.back();
}

Ctl& addField(Window* w, int parent, ControlKind kind, std::string_view prompt, Binding var,
              std::string_view picture) {
    // The prompt is a control of its own, declared just before the field, so a field with a prompt
    // uses up two ids.
    if (!prompt.empty()) add(w, parent, ControlKind::Prompt, prompt);
    Ctl& c = add(w, parent, kind, {});
    c.v.label = std::string(prompt);
    c.v.beside = !prompt.empty();
    c.var = std::move(var);
    c.v.picture = std::string(picture);
    if (!picture.empty()) c.pic.emplace(picture);
    if (kind == ControlKind::TextBox) c.v.maxChars = c.var.chars();
    // For choices this first refresh finds no items; their makers call it again once the items are
    // in.
    refresh(c);
    return c;
}

}  // namespace

Prompt Container::prompt(std::string_view text) {
    return Prompt(w_, add(w_, id_, ControlKind::Prompt, text).v.id);
}
Entry Container::entry(std::string_view prompt, Binding var, std::string_view picture) {
    return Entry(w_, addField(w_, id_, ControlKind::Entry, prompt, std::move(var), picture).v.id);
}
Entry Container::text(std::string_view prompt, Binding var) {
    return Entry(w_, addField(w_, id_, ControlKind::TextBox, prompt, std::move(var), {}).v.id);
}
Entry Container::spin(std::string_view prompt, Binding var, std::string_view picture, std::string_view low,
                      std::string_view high) {
    Entry e(w_, addField(w_, id_, ControlKind::Spin, prompt, std::move(var), picture).v.id);
    e.range(low, high);
    return e;
}
Check Container::check(std::string_view text, Binding var) {
    Ctl& c = add(w_, id_, ControlKind::Check, text);
    c.v.label = std::string(text);
    c.var = std::move(var);
    refresh(c);
    return Check(w_, c.v.id);
}
Choice Container::options(std::string_view caption, Binding var, std::string_view items) {
    Ctl& c = add(w_, id_, ControlKind::Options, caption);
    c.v.label = std::string(caption);
    c.var = std::move(var);
    c.choices = parseItems(items);
    syncChoiceView(c);
    refresh(c);
    return Choice(w_, c.v.id);
}
Choice Container::dropList(std::string_view prompt, Binding var, std::string_view items) {
    Ctl& c = addField(w_, id_, ControlKind::DropList, prompt, std::move(var), {});
    c.choices = parseItems(items);
    syncChoiceView(c);
    refresh(c);
    return Choice(w_, c.v.id);
}
Choice Container::dropCombo(std::string_view prompt, Binding var, std::string_view items) {
    Ctl& c = addField(w_, id_, ControlKind::DropCombo, prompt, std::move(var), {});
    c.choices = parseItems(items);
    syncChoiceView(c);
    refresh(c);
    return Choice(w_, c.v.id);
}
ListBox Container::list(std::vector<Column> columns) {
    Ctl& c = add(w_, id_, ControlKind::List, {});
    c.v.label = columns.empty() ? std::string("list") : columns.front().heading;
    for (auto& col : columns) {
        // An empty entry keeps the later pictures under their own column numbers. Picture throws
        // on a spec it cannot read, so a bad one shows when the window is declared.
        if (col.picture.empty()) c.colPics.emplace_back();
        else c.colPics.emplace_back(Picture(col.picture));
        // A width of 0 is taken from the picture when there is one.
        if (col.width == 0 && !col.picture.empty()) col.width = c.colPics.back()->width();
    }
    c.v.columns = std::move(columns);
    c.v.selection = -1;
    return ListBox(w_, c.v.id);
}
Sheet Container::sheet() {
    Ctl& c = add(w_, id_, ControlKind::Sheet, {});
    c.v.selection = 1;
    return Sheet(w_, c.v.id);
}
Container Sheet::tab(std::string_view caption) {
    Ctl& c = add(w_, id_, ControlKind::Tab, caption);
    // Fetched after add(), which may have moved it.
    auto& sheet = C(w_, id_);
    sheet.v.items.push_back(std::string(caption));
    return Container(w_, c.v.id);
}
Container Container::group(std::string_view caption) {
    return Container(w_, add(w_, id_, ControlKind::Group, caption).v.id);
}
PushButton Container::button(std::string_view text) {
    Ctl& c = add(w_, id_, ControlKind::Button, text);
    c.v.label = std::string(text);
    return PushButton(w_, c.v.id);
}
Progress Container::progress(int low, int high) {
    Ctl& c = add(w_, id_, ControlKind::Progress, {});
    c.v.low = low;
    c.v.high = high;
    c.v.value = low;
    return Progress(w_, c.v.id);
}
Control Container::image(std::string_view file) {
    Ctl& c = add(w_, id_, ControlKind::Image, {});
    c.v.icon = std::string(file);
    return Control(w_, c.v.id);
}

Menu Menu::submenu(std::string_view caption) {
    Ctl& c = add(w_, id_, ControlKind::Menu, caption);
    c.v.label = std::string(caption);
    return Menu(w_, c.v.id);
}
Control Menu::item(std::string_view caption, std::string_view help) {
    Ctl& c = add(w_, id_, ControlKind::MenuItem, caption);
    c.v.label = std::string(caption);
    c.v.help = std::string(help);
    return Control(w_, c.v.id);
}
Menu& Menu::separator() {
    Ctl& c = add(w_, id_, ControlKind::MenuItem, {});
    c.v.separator = true;
    return *this;
}

// ---- Window ----------------------------------------------------------------------
Window::Window(std::string_view caption, int width, int height)
    : Container(this, 0), s_(std::make_unique<WindowState>()) {
    auto& s = *s_;
    s.self = this;
    {
        auto& r = reg();
        std::lock_guard g(r.lock);
        s.id = r.nextId++;
    }
    // The window belongs to the thread that creates it; its input is posted there.
    s.thread = proc::threadNumber();
    s.v.id = s.id;
    s.v.thread = s.thread;
    s.v.caption = std::string(caption);
    s.v.geometry = {0, 0, width, height};
    s.v.minWidth = width;
    s.v.minHeight = height;
    s.v.cursor = tui.cursor;
    tui.byId[s.id] = &s;
}

Window::~Window() {
    // Closing while the state still exists saves the place, gives the window below its input back
    // and answers a waiting thread.
    if (s_->open) close();
    tui.byId.erase(s_->id);
}

int Window::id() const { return s_->id; }
std::string Window::caption() const { return s_->v.caption; }
Window& Window::caption(std::string_view c) {
    s_->v.caption = std::string(c);
    sendWindow(*s_);
    return *this;
}
Window& Window::resizable(bool on) {
    s_->v.resizable = on;
    sendWindow(*s_);
    return *this;
}
Window& Window::keepOpeningSize(bool on) {
    s_->v.keepOpeningSize = on;
    return *this;
}
Window& Window::icon(std::string_view name) {
    s_->v.icon = std::string(name);
    sendWindow(*s_);
    return *this;
}
Window& Window::frame() {
    // Not sent to the backend by itself, so it has to be set before open().
    s_->v.frame = true;
    return *this;
}
Window& Window::remember(std::string_view iniFile, std::string_view section) {
    // To be called before open(), which reads the place; close() writes it back.
    s_->iniFile = std::string(iniFile);
    s_->iniSection = std::string(section);
    return *this;
}
Window& Window::alert(std::initializer_list<int> keys) {
    s_->v.alerts.insert(s_->v.alerts.end(), keys.begin(), keys.end());
    sendWindow(*s_);
    return *this;
}
Window& Window::timer(std::chrono::milliseconds interval) {
    s_->interval = interval;
    s_->nextTimer = std::chrono::steady_clock::now() + interval;
    return *this;
}
Window& Window::keypadComma(bool on) {
    if (s_->v.keypadComma == on) return *this;
    s_->v.keypadComma = on;
    sendWindow(*s_);
    return *this;
}
bool Window::keypadComma() const { return s_->v.keypadComma; }
Window& Window::enterAsTab(bool on) {
    if (s_->v.enterAsTab == on) return *this;
    s_->v.enterAsTab = on;
    sendWindow(*s_);
    return *this;
}
bool Window::enterAsTab() const { return s_->v.enterAsTab; }
Window& Window::cursor(Cursor c) {
    if (s_->v.cursor == c) return *this;
    s_->v.cursor = c;
    sendWindow(*s_);
    return *this;
}
Control Window::tool(std::string_view caption, std::string_view tip) {
    Ctl& c = add(this, 0, ControlKind::Tool, caption);
    c.v.label = std::string(caption);
    c.v.tip = std::string(tip);
    return Control(this, c.v.id);
}

StatusBar Window::status(std::initializer_list<int> zoneWidths) {
    Ctl& c = add(this, 0, ControlKind::StatusBar, {});
    c.v.widths.assign(zoneWidths.begin(), zoneWidths.end());
    c.v.items.resize(c.v.widths.size());
    return StatusBar(this, c.v.id);
}
Menu Window::menu(std::string_view caption) {
    Ctl& c = add(this, 0, ControlKind::Menu, caption);
    c.v.label = std::string(caption);
    return Menu(this, c.v.id);
}

void Window::open() {
    auto& s = *s_;
    if (s.open) return;
    auto b = be();
    // Cascade new windows a little, then apply the remembered place.
    int n = (int)tui.stack.size();
    // The third window of a thread starts at 40, 40; the eleventh begins again at 0, 0.
    s.v.geometry.x = 20 * (n % 10);
    s.v.geometry.y = 20 * (n % 10);
    restorePosition(s);
    // Clamped after restoring, since a remembered place may lie outside the present screen.
    if (b) s.v.geometry = clampTo(s.v.geometry, b->screen(), s.v.minWidth, s.v.minHeight);
    s.normal = s.v.geometry;
    // The opening size, restored or declared, becomes the minimum sent to the backend.
    if (s.v.keepOpeningSize) {
        s.v.minWidth = std::max(s.v.minWidth, s.normal.width);
        s.v.minHeight = std::max(s.v.minHeight, s.normal.height);
    }
    // Lists already read keep their page, so one located before opening stays there.
    for (auto& c : s.ctls) {
        refresh(c);
        if (c.v.kind == ControlKind::List && c.src && !c.read) listReset(s, c, Direction::Forward);
    }
    // The first control that can take the focus gets it, in declaration order, without a Selected
    // event.
    for (auto& c : s.ctls)
        if (focusable(s, c)) { s.v.focus = c.v.id; break; }
    {
        auto& r = reg();
        std::lock_guard g(r.lock);
        // From here deliver() finds the window. `open` must be set too, as handle() ignores inputs
        // for a closed one.
        r.threadOf[s.id] = s.thread;
    }
    tui.stack.push_back(&s);
    s.open = true;
    noteActive(s, true);
    s.endingSent = false;
    s.events.clear();
    pushEvent(s, EventKind::Open);
    s.v.enabled = tui.asking == 0;
    if (b) {
        // The one time all controls are sent together, in a copy; s.v.controls itself stays empty.
        WindowView w = s.v;
        for (auto& c : s.ctls) w.controls.push_back(c.v);
        b->open(w);
    }
    updateEnabled();
    if (s.interval.count() > 0) s.nextTimer = std::chrono::steady_clock::now() + s.interval;
}

bool Window::isOpen() const { return s_->open; }

Event Window::next() {
    auto& s = *s_;
    if (!s.open) return {};
    // The verdict on a close request falls here, one call after it was handed out. keepOpen()
    // saves the window, except when the program is ending. If closeOthers() sent the request, the
    // asking thread hears the outcome now.
    if (s.last == EventKind::CloseRequest) {
        bool closing = !s.keepOpen || s.lastEnding;
        answerAsker(s, closing);
        if (closing) {
            close();
            return {};
        }
    }
    // keepOpen() answers one request; it does not carry over to the next.
    s.keepOpen = false;
    s.last = EventKind::None;
    for (;;) {
        // exchange() empties the notice before the box opens, so it is shown once even if the
        // box's wait brings in another.
        if (!s.notice.empty()) message(std::exchange(s.notice, {}), "Aviso", Icon::Exclamation, Ok);
        // Queued events are handed out before the end of the program is looked at.
        if (!s.events.empty()) break;
        // One close request is sent; if the procedure still comes back with nothing queued, the
        // window closes.
        if (proc::ending()) {
            if (s.endingSent) { close(); return {}; }
            s.endingSent = true;
            Event e;
            e.kind = EventKind::CloseRequest;
            e.programEnding = true;
            s.events.push_back(e);
            break;
        }
        if (!be()) {
            // No backend: nobody can act on the window; let it close.
            if (s.endingSent) { close(); return {}; }
            s.endingSent = true;
            pushEvent(s, EventKind::CloseRequest);
            break;
        }
        std::optional<std::chrono::steady_clock::time_point> deadline;
        if (s.interval.count() > 0) deadline = s.nextTimer;
        // Posted inputs run during the wait and fill `events` or `notice`. A false result means
        // the deadline passed, which makes a Timer event; the next one is counted from now, so
        // missed ticks do not pile up.
        bool got = proc::wait([&] { return !s.events.empty() || !s.notice.empty() || !s.open || proc::ending(); },
                              deadline);
        if (!s.open) return {};
        if (!got) {
            pushEvent(s, EventKind::Timer);
            s.nextTimer = std::chrono::steady_clock::now() + s.interval;
        }
    }
    // Text typed in field 4 and a press on button 7 give two events, the second with `after` 4. If
    // the procedure selects field 4 on the first, `refocused` is 4 and the press is passed over.
    Event e = std::move(s.events.front());
    s.events.pop_front();
    // An action behind a field its procedure just refused goes no further.
    if (e.after && s.refocused == e.after) return next();
    s.refocused = 0;
    s.last = e.kind;
    s.lastEnding = e.programEnding;
    return e;
}

void Window::keepOpen() { s_->keepOpen = true; }

void Window::close() {
    auto& s = *s_;
    if (!s.open) return;
    // Answered and saved while the window still counts as open; once `open` is false, no more
    // updates are sent to the backend for it and handle() ignores its inputs.
    answerAsker(s, true);
    savePosition(s);
    s.open = false;
    s.events.clear();
    {
        auto& r = reg();
        std::lock_guard g(r.lock);
        r.threadOf.erase(s.id);
    }
    tui.stack.erase(std::remove(tui.stack.begin(), tui.stack.end(), &s), tui.stack.end());
    // The window below on this thread (a list under its form) becomes the active one.
    ActiveCommands before = activeCommands();
    // activeCommands() takes the lock itself, so the old state is read before the lock is taken
    // here, and the watcher is told after it is released.
    bool wasActive = false;
    {
        std::lock_guard g(reg().lock);
        if (reg().active.window == s.id) {
            reg().active = ActiveCommands{};
            wasActive = true;
        }
    }
    // noteActive() tells the watcher of the change itself; the other branch covers a window that
    // was not active or has none suitable below.
    if (wasActive && !tui.stack.empty() && !tui.stack.back()->v.frame) noteActive(*tui.stack.back(), true);
    else tellActiveWatcher(before);
    if (auto b = be()) b->close(s.id);
    // The window below gets its input back, unless a question is open.
    updateEnabled();
}

void Window::display() {
    auto& s = *s_;
    for (auto& c : s.ctls)
        if (refresh(c)) sendControl(s, c);
}

void Window::select(const Control& c, Caret caret) {
    auto& s = *s_;
    // Called for its check alone: an unknown id throws before anything changes.
    ctlOf(s, c.id());
    // A control on a tab not shown: its tab comes forward, so the focus can land on it.
    for (int id = c.id(); id > 0 && s.ctls[id - 1].v.parent != 0;) {
        const Ctl& parent = s.ctls[s.ctls[id - 1].v.parent - 1];
        if (parent.v.kind == ControlKind::Tab) {
            int index = 0;
            for (auto& t : s.ctls)
                if (t.v.kind == ControlKind::Tab && t.v.parent == parent.v.parent) {
                    ++index;
                    if (t.v.id == parent.v.id) break;
                }
            // select() on the sheet queues no event. The walk goes on outward, so sheets inside
            // sheets all come forward.
            if (s.ctls[parent.v.parent - 1].v.selection != index) Control(this, parent.v.parent).select(index);
        }
        id = parent.v.id;
    }
    setFocus(s, c.id(), caret);
}

Control Window::focused() const { return s_->v.focus ? Control(const_cast<Window*>(this), s_->v.focus) : Control(); }

Control Window::validate() {
    auto& s = *s_;
    // Checks in declaration order and stops at the first failure; an empty Control means all
    // passed.
    for (auto& c : s.ctls) {
        auto k = c.v.kind;
        if (!(isField(k) || isChoice(k) || k == ControlKind::Check)) continue;
        // Fields on the tabs behind count too: the one refused comes forward.
        if (!c.v.enabled || c.v.readOnly || !shownInside(s, c, true) || !c.var) continue;
        bool bad = false;
        // The text on show is tested, not the variable: the two can differ when the procedure set
        // the text by hand.
        if (c.pic && isField(k) && k != ControlKind::DropCombo && !c.pic->parse(c.v.text)) bad = true;
        if (!bad && c.required) {
            std::string val = c.var.get();
            if (c.var.isNumber() || c.var.isDate() || c.var.isTime()) {
                // Zero counts as not filled in. Blank text is no number for numeric(), but
                // wholeOf() reads it as zero, so it is missing as well.
                auto n = wholeOf(val);
                Decimal d;
                bad = numeric(val, &d) ? d.isZero() : (n && *n == 0);
            } else {
                bad = clip(trim(val)).empty();
            }
        }
        if (bad) {
            select(Control(this, c.v.id));   // on its tab, brought forward
            return Control(this, c.v.id);
        }
    }
    return {};
}

void Window::beep() {
    ++s_->beeps;
    if (s_->open)
        if (auto b = be()) b->beep(s_->id);
}
int Window::beeps() const { return s_->beeps; }

Rect Window::geometry() const { return s_->v.geometry; }
Window& Window::geometry(const Rect& r) {
    s_->v.geometry = r;
    if (!s_->v.maximized && !s_->v.minimized) s_->normal = r;
    sendWindow(*s_);
    return *this;
}
bool Window::maximized() const { return s_->v.maximized; }
bool Window::minimized() const { return s_->v.minimized; }
Window& Window::maximize(bool on) {
    s_->v.maximized = on;
    if (on) s_->v.minimized = false;
    sendWindow(*s_);
    return *this;
}

void Window::post(int code) { post(s_->id, code); }

// ---- The frame's toolbar -----------------------------------------------------
namespace {
void tellActiveWatcher(const ActiveCommands& before) {
    auto& r = reg();
    int watcher = 0, code = 0;
    {
        // Read under the lock, posted after it: post() goes through deliver(), which takes the
        // same lock.
        std::lock_guard g(r.lock);
        const ActiveCommands& a = r.active;
        if (a.window != before.window || a.list != before.list || a.historyKey != before.historyKey ||
            a.dittoKey != before.dittoKey) {
            watcher = r.activeWatcher;
            code = r.activeCode;
        }
    }
    if (watcher) Window::post(watcher, code);
}

void noteActive(WindowState& s, bool makeActive) {
    auto& r = reg();
    ActiveCommands before;
    {
        std::lock_guard g(r.lock);
        before = r.active;
        // The frame is passed over, so activating it leaves the commands aimed at the window last
        // used.
        if (makeActive && !s.v.frame) r.active.window = s.id;
        // A window that is not active changes nothing here; its keys and list are read when it
        // becomes active.
        if (r.active.window != s.id) return;
        const Ctl* focused = s.v.focus > 0 && s.v.focus <= (int)s.ctls.size() ? &s.ctls[s.v.focus - 1] : nullptr;
        // 0 when the focus is on anything but a list, which makes scrollActiveList() refuse.
        r.active.list = focused && focused->v.kind == ControlKind::List ? focused->v.id : 0;
        r.active.historyKey = s.historyKey;
        r.active.dittoKey = s.dittoKey;
    }
    tellActiveWatcher(before);
}
}  // namespace

Window& Window::commandKeys(int history, int ditto) {
    s_->historyKey = history;
    s_->dittoKey = ditto;
    noteActive(*s_);
    return *this;
}

void watchActive(const Window& w, int code) {
    // There is one watcher at a time: a later call replaces it. The present state is not posted,
    // so the watcher hears of changes from here on.
    auto& r = reg();
    std::lock_guard g(r.lock);
    r.activeWatcher = w.id();
    r.activeCode = code;
}

ActiveCommands activeCommands() {
    auto& r = reg();
    std::lock_guard g(r.lock);
    return r.active;
}

bool sendToActive(int key) {
    // The window can close after this copy is taken; deliver() then returns false.
    ActiveCommands a = activeCommands();
    // A key of 0 means the window declared no such command.
    if (!a.window || !key) return false;
    Input in;
    in.kind = Input::KeyPress;
    in.window = a.window;
    in.value = key;
    return deliver(in);
}

bool scrollActiveList(int key) {
    ActiveCommands a = activeCommands();
    if (!a.window || !a.list) return false;
    Input in;
    // Scrolls without moving the focus or queuing a key event; NewSelection follows if the
    // highlighted row changes.
    in.kind = Input::Scroll;
    in.window = a.window;
    in.control = a.list;
    in.value = key;
    return deliver(in);
}

bool Window::post(int windowId, int code) {
    // Works from any thread and for windows of other threads; false when that window is not open.
    Input in;
    in.kind = Input::Post;
    in.window = windowId;
    in.value = code;
    return deliver(in);
}

}  // namespace rt::ui
