/*
 * Stands in for a window backend without a screen: it keeps a copy of every open window as the
 * procedures' threads send it, and turns a test's actions into the input a user would cause. An
 * action works on that copy under one mutex, collects inputs in order, and delivers them once the
 * lock is released. After each delivery the test waits for the procedures to block again, so its
 * next read sees their answer. Questions stay queued until the test answers them. A Driver must
 * exist before anything here is used.
 */
#include "runtime/ui/headless/driver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "runtime/proc/thread.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/typing.h"

namespace rt::ui::headless {
namespace {

// What one control shows, with the text the user typed and not yet accepted.
struct HCtl {
    ControlView v;
    // Starts as the shown text and is overwritten by every later view of the control, so it
    // differs from v.text only between the user's typing and the procedure's next update.
    std::string typed;
    // Decides whether leaving the field sends an Accept. A text set by the procedure and marked as
    // edited counts too, so it is accepted although nobody typed it.
    bool modified = false;
    bool selectAll = false;   // focus just arrived: the next character replaces the text
};

struct HWin {
    WindowView v;
    // Keyed by control id, so walking the map goes in ascending id order. Focus movement, tab
    // numbering and the choice among controls of equal name all rest on that order.
    std::map<int, HCtl> ctls;
    // The last geometry that was neither maximized nor minimized; restore(), move() and resize()
    // start from it.
    Rect normal;
    int beeps = 0;
};

// A question whose procedure is waiting. The callback must run once, so the entry is taken out of
// the queue before it is called.
struct Pending {
    Question q;
    std::function<void(int)> answer;
};

// The headless "screen": kept up to date from the procedures' threads,
// read and acted on by the driver from the test's thread.
class Headless : public Backend {
public:
    // Guards the members below against the procedures' threads. It must not be held while waiting
    // for a procedure, which may itself need it to send a view.
    std::mutex m;
    std::map<int, HWin> wins;
    std::vector<int> order;           // open windows, oldest first
    std::deque<Pending> pending;
    // Message boxes in the order they were asked, kept after their answer; popups are not recorded
    // here.
    std::vector<MessageBox> shown;
    Rect scr{0, 0, 1920, 1080};

    void open(const WindowView& w) override {
        std::lock_guard g(m);
        HWin h;
        h.v = w;
        h.v.controls.clear();
        h.normal = w.geometry;
        // The focused control starts with its text selected unless the procedure asked for the
        // caret at the end, so the first character typed replaces the text instead of extending
        // it.
        for (auto& c : w.controls) h.ctls[c.id] = HCtl{c, c.text, c.edited, c.id == w.focus && !w.caretAtEnd};
        wins[w.id] = std::move(h);
        order.push_back(w.id);
    }
    void close(int window) override {
        std::lock_guard g(m);
        wins.erase(window);
        order.erase(std::remove(order.begin(), order.end(), window), order.end());
    }
    void update(int window, const ControlView& c) override {
        std::lock_guard g(m);
        auto it = wins.find(window);
        // An update for a window already closed is dropped.
        if (it == wins.end()) return;
        // The index operator adds the control when the window did not have it yet, so controls
        // created after opening arrive by this same call.
        auto& h = it->second.ctls[c.id];
        h.v = c;
        h.typed = c.text;
        h.modified = c.edited;
    }
    void updateWindow(const WindowView& w) override {
        std::lock_guard g(m);
        auto it = wins.find(w.id);
        if (it == wins.end()) return;
        auto& h = it->second;
        int focus = h.v.focus, epoch = h.v.focusEpoch;
        h.v = w;
        h.v.controls.clear();
        // The two sides may move the focus at the same time, and the epoch tells who wins. With
        // epoch 4 stored, a view that still says 4 keeps the focus the user chose; one that says 5
        // carries a move by the procedure and replaces it.
        if (w.focusEpoch <= epoch) {  // the user's focus stands unless the procedure moved it
            h.v.focus = focus;
            h.v.focusEpoch = epoch;
        } else {
            auto c = h.ctls.find(w.focus);
            if (c != h.ctls.end()) c->second.selectAll = !w.caretAtEnd;
        }
        // A maximized or minimized geometry must not overwrite the rectangle to which the window
        // is later restored.
        if (!w.maximized && !w.minimized) h.normal = w.geometry;
    }
    void beep(int window) override {
        std::lock_guard g(m);
        auto it = wins.find(window);
        if (it != wins.end()) ++it->second.beeps;
    }
    void ask(const Question& q, std::function<void(int)> answer) override {
        std::lock_guard g(m);
        // Returns at once; the asking procedure stays blocked until answer() or choosePopup() runs
        // the stored callback.
        pending.push_back({q, std::move(answer)});
        if (!q.popup) shown.push_back(q.box);
    }
    // The test's own thread (a statement of the test that failed) cannot
    // wait for an answer only it could give: its box is noted, said on
    // stderr and refused at once, so the test fails instead of hanging.
    std::thread::id driverThread = std::this_thread::get_id();
    // Compares with the thread that constructed this object, which is the one that created the
    // Driver.
    bool onOwnThread() const override { return std::this_thread::get_id() == driverThread; }
    int askHere(const Question& q) override {
        // Zero is the answer for a popup in which nothing was chosen.
        if (q.popup) return 0;
        {
            std::lock_guard g(m);
            shown.push_back(q.box);
        }
        std::fprintf(stderr, "headless driver: box on the test's thread, refused: %s: %s\n", q.box.caption.c_str(),
                     q.box.text.c_str());
        return refusingAnswer(q.box);
    }
    Rect screen() const override { return scr; }
    void command(FrameCommand c) override {
        std::lock_guard g(m);
        commands.push_back(c);
    }
    std::vector<FrameCommand> commands;
};

// The driver's own access to the backend; set and cleared together with the owning pointer below.
Headless* current = nullptr;
std::shared_ptr<Headless> installed;

Headless& H() {
    if (!current) throw std::logic_error("headless driver: no Driver installed");
    return *current;
}

// How a test names a control: no '&', any case, no surrounding blanks; a
// trailing ':' is dropped unless `exact`.
std::string norm(std::string_view s, bool exact = false) {
    std::string out;
    for (char ch : s)
        if (ch != '&') out += (ch >= 'A' && ch <= 'Z') ? char(ch - 'A' + 'a') : ch;
    auto a = out.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    out = out.substr(a, out.find_last_not_of(' ') - a + 1);
    if (exact) return out;
    while (!out.empty() && out.back() == ':') out.pop_back();
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Kinds that a test names by their label, the prompt text beside them, because their own text is
// the content and changes.
bool isFieldKind(ControlKind k) {
    return k == ControlKind::Entry || k == ControlKind::TextBox || k == ControlKind::Spin ||
           k == ControlKind::DropCombo || k == ControlKind::DropList || k == ControlKind::Options ||
           k == ControlKind::List;
}
// Kinds that take characters. This name hides the picture check of the same name in the outer
// namespace, hence the qualified calls to that one further down.
bool typable(ControlKind k) {
    return k == ControlKind::Entry || k == ControlKind::TextBox || k == ControlKind::Spin ||
           k == ControlKind::DropCombo;
}

// The caller must hold the mutex, and the reference is good only while it does: a procedure
// closing the window erases the entry.
HWin& win(int id) {
    auto it = H().wins.find(id);
    if (it == H().wins.end()) throw std::runtime_error("headless driver: the window is not open");
    return it->second;
}

// Resolves a control by "#id" or by name and tip, and throws when nothing fits. The order of the
// attempts settles ambiguous names: exact name, tip of a field without a prompt, name without
// colon, tip of any field. The caller must hold the mutex, as for win().
HCtl& find(HWin& w, std::string_view label) {
    if (!label.empty() && label[0] == '#') {
        auto it = w.ctls.find(std::stoi(std::string(label.substr(1))));
        if (it != w.ctls.end()) return it->second;
    } else {
        // The name as written first ("Nome:" the entry, "Nome" the tab), then
        // without its colon.
        // A field by its tip: one without a prompt (a number beside its
        // DDD) after the names as written, any field last.
        auto byTip = [&](bool unprompted) -> HCtl* {
            if (label.empty()) return nullptr;
            for (auto& [id, c] : w.ctls)
                if (isFieldKind(c.v.kind) && (!unprompted || c.v.label.empty()) && c.v.tip == label) return &c;
            return nullptr;
        };
        // "tip:Telefone": the field with that tip, whatever else bears the name.
        if (label.rfind("tip:", 0) == 0) {
            // If no control has the tip, the search goes on with the prefix removed, treating the
            // rest as an ordinary name.
            label.remove_prefix(4);
            if (HCtl* c = byTip(false)) return *c;
            // Then any control with that tip (a button).
            for (auto& [id, c] : w.ctls)
                if (c.v.tip == label) return c;
        }
        for (bool exact : {true, false}) {
            if (!exact)
                if (HCtl* c = byTip(true)) return *c;
            std::string want = norm(label, exact);
            // A visible control wins over a hidden one of the same name, but only within one pass:
            // a hidden exact match is returned before the pass without colons is tried.
            HCtl* hidden = nullptr;
            for (auto& [id, c] : w.ctls) {
                bool byLabel = isFieldKind(c.v.kind) || c.v.kind == ControlKind::Check;
                std::string name = norm(byLabel ? c.v.label : c.v.text, exact);
                // A list also answers to the plain name "list" whatever its label, so a test can
                // reach one that has no prompt.
                if (c.v.kind == ControlKind::List && want == "list") name = "list";
                // Prompts are skipped because their caption is usually the very name of the field
                // beside them.
                if (name != want || (c.v.kind == ControlKind::Prompt && !want.empty())) continue;
                if (!c.v.hidden) return c;
                if (!hidden) hidden = &c;
            }
            if (hidden) return *hidden;
        }
        if (HCtl* c = byTip(false)) return *c;
    }
    throw std::runtime_error("headless driver: no control \"" + std::string(label) + "\" in window \"" +
                             w.v.caption + "\"");
}

// Climbs from the control to the window; one hidden ancestor, or a tab that is not the selected
// one, hides everything below it. A parent that is not in the map ends the climb as visible.
bool shown(HWin& w, const HCtl& c) {
    const HCtl* p = &c;
    while (p) {
        if (p->v.hidden) return false;
        if (p->v.parent == 0) return true;
        auto it = w.ctls.find(p->v.parent);
        if (it == w.ctls.end()) return true;
        const HCtl& parent = it->second;
        if (parent.v.kind == ControlKind::Tab) {
            auto sh = w.ctls.find(parent.v.parent);
            if (sh != w.ctls.end()) {
                // The sheet's selection is a 1-based position, not an id, so the tab's position is
                // counted among its siblings. With tabs 5 and 9 and selection 2, a control on tab
                // 5 gets index 1 and is not shown, while one on tab 9 gets index 2 and is.
                int index = 0;
                for (auto& [id, t] : w.ctls)
                    if (t.v.kind == ControlKind::Tab && t.v.parent == sh->first) {
                        ++index;
                        if (id == parent.v.id) break;
                    }
                if (sh->second.v.selection != index) return false;
            }
        }
        p = &parent;
    }
    return true;
}

// Read-only bars the focus only for entries, text boxes and spins; a read-only drop combo can
// still be focused, and choose() makes its own check. A control on an unselected tab is refused
// through shown().
bool focusable(HWin& w, const HCtl& c) {
    switch (c.v.kind) {
    case ControlKind::Entry: case ControlKind::TextBox: case ControlKind::Spin:
        if (c.v.readOnly) return false;
        break;
    case ControlKind::Check: case ControlKind::Options: case ControlKind::DropList:
    case ControlKind::DropCombo: case ControlKind::List: case ControlKind::Button:
        break;
    default: return false;
    }
    return c.v.enabled && shown(w, c);
}

// A key counts as alerted when either the window or the control lists it, and an alert on
// Printable covers each typed character. The control may be null when nothing has the focus.
bool alerted(HWin& w, const HCtl* c, int key) {
    auto has = [&](const std::vector<int>& a) {
        for (int k : a)
            if (k == key || (k == Key::Printable && key == Key::Char)) return true;
        return false;
    };
    return has(w.v.alerts) || (c && has(c->v.alerts));
}

Input make(Input::Kind k, HWin& w, int control, int value = 0, std::string text = {}) {
    Input in;
    in.kind = k;
    in.window = w.v.id;
    in.control = control;
    in.value = value;
    // The epoch last seen goes with each input, so that the receiver can tell a focus change made
    // before it moved the focus itself.
    in.epoch = w.v.focusEpoch;
    in.text = std::move(text);
    return in;
}

// A keystroke into a field: what its picture cannot take is refused with a
// beep, as a full or numeric entry refuses it.
void typeInto(HWin& w, HCtl& c, std::string_view text) {
    // The picture is tried on the whole text as it would become, not on the new character alone,
    // since whether a character fits depends on what stands before it.
    std::string now = c.selectAll ? std::string() : c.typed;
    now += text;
    if (c.v.kind == ControlKind::Entry && rt::ui::typable(c.v.picture, now) != now) {
        // A refused keystroke leaves the text, the selection and the modified mark as they were.
        ++w.beeps;
        return;
    }
    c.typed = std::move(now);
    c.selectAll = false;
    c.modified = true;
}

// Leaving the focused field: its typed text is accepted when it was changed.
void leave(HWin& w, std::vector<Input>& out) {
    auto it = w.ctls.find(w.v.focus);
    if (it == w.ctls.end() || !it->second.modified) return;
    // Cleared before the input is queued, so leaving the field again without further typing sends
    // no second Accept.
    it->second.modified = false;
    out.push_back(make(Input::Accept, w, it->first, 0, it->second.typed));
}

// Queues the Accept of the field being left before the Focus of the new one, the order in which
// the procedure must see them. When the control already has the focus nothing is sent, and its
// pending text stays pending.
void focusTo(HWin& w, int id, std::vector<Input>& out) {
    if (w.v.focus == id) return;
    leave(w, out);
    w.v.focus = id;
    w.ctls[id].selectAll = true;
    out.push_back(make(Input::Focus, w, id));
}

void moveFocus(HWin& w, bool back, std::vector<Input>& out) {
    // The ring of focusable controls in id order. With 3, 5 and 8, going forward from 8 leads to 3
    // and going back from 3 leads to 8. If the focused control is not in the ring, the move enters
    // it at the first or last one.
    std::vector<int> ids;
    for (auto& [id, c] : w.ctls)
        if (focusable(w, c)) ids.push_back(id);
    if (ids.empty()) { leave(w, out); return; }
    auto it = std::find(ids.begin(), ids.end(), w.v.focus);
    int next;
    if (it == ids.end()) next = back ? ids.back() : ids.front();
    else if (back) next = it == ids.begin() ? ids.back() : *(it - 1);
    else next = it + 1 == ids.end() ? ids.front() : *(it + 1);
    // With a single focusable control the focus has nowhere to go, but the key still confirms the
    // typed text.
    if (next == w.v.focus) { leave(w, out); return; }
    focusTo(w, next, out);
}

// The template layer's keys: Enter moves on like Tab (presses a button, breaks
// a line in a text box, presses the default button in a list; in a window
// without Enter-as-Tab it accepts the field and presses the default button), the keypad's
// decimal point types a comma (unless the window turned that off). Alerted
// keys go to the procedure instead.
// An entry that reports its edits tells its text after each one.
void edited(HWin& w, HCtl& c, std::vector<Input>& out) {
    if (c.v.reportEdits) out.push_back(make(Input::Edit, w, c.v.id, 0, c.typed));
}

void keyAt(HWin& w, int key, std::vector<Input>& out, std::string text = {}) {
    auto it = w.ctls.find(w.v.focus);
    HCtl* c = it == w.ctls.end() ? nullptr : &it->second;
    // Checked before anything else: an alerted key has no effect of its own here, so an alerted
    // character is not added to the field and an alerted Enter does not move the focus.
    if (alerted(w, c, key)) {
        out.push_back(make(Input::KeyPress, w, c ? c->v.id : 0, key, text));
        return;
    }
    // Prompt stands for "no control": no branch below treats it as a field or a button.
    ControlKind k = c ? c->v.kind : ControlKind::Prompt;
    switch (key) {
    case Key::Char:
        if (c && typable(k) && !c->v.readOnly) {
            typeInto(w, *c, text);
            edited(w, *c, out);
        }
        return;
    case Key::Backspace:
        if (c && typable(k) && !c->v.readOnly) {
            if (c->selectAll) c->typed.clear();
            c->selectAll = false;
            if (c->typed.empty()) { c->modified = true; return; }
            // One UTF-8 character off the end.
            std::size_t n = c->typed.size() - 1;
            while (n > 0 && (static_cast<unsigned char>(c->typed[n]) & 0xC0) == 0x80) --n;
            // With "pã", bytes 70 C3 A3, n starts at 2 on a continuation byte, steps back to 1 on
            // the lead byte, and the erase leaves "p".
            c->typed.erase(n);
            c->modified = true;
            edited(w, *c, out);
        }
        return;
    case Key::KeypadDecimal:
        if (c && typable(k) && !c->v.readOnly) typeInto(w, *c, w.v.keypadComma ? "," : ".");
        return;
    case Key::Enter:
        if (c && k == ControlKind::Button) { out.push_back(make(Input::Press, w, c->v.id)); return; }
        if (c && k == ControlKind::TextBox) {
            c->selectAll = false;
            c->typed += "\n";
            c->modified = true;
            return;
        }
        if (c && (k == ControlKind::List || !w.v.enterAsTab)) {
            // The field's text must reach the procedure before the button acts on it. Without a
            // usable default button, Enter does no more than this.
            leave(w, out);
            for (auto& [id, b] : w.ctls)
                if (b.v.kind == ControlKind::Button && b.v.isDefault && b.v.enabled && shown(w, b)) {
                    out.push_back(make(Input::Press, w, id));
                    return;
                }
            return;
        }
        moveFocus(w, false, out);
        return;
    case Key::Tab: moveFocus(w, false, out); return;
    case Key::Shift | Key::Tab: moveFocus(w, true, out); return;
    case Key::Esc:
        // The frame closes only by its menu or its close box; elsewhere text
        // typed and not yet accepted reaches the procedure before the close.
        if (w.v.frame) return;
        leave(w, out);
        out.push_back(make(Input::Close, w, 0));
        return;
    case Key::Space:
        if (c && (k == ControlKind::Button || k == ControlKind::Check)) out.push_back(make(Input::Press, w, c->v.id));
        else if (c && typable(k) && !c->v.readOnly) typeInto(w, *c, " ");
        return;
    case Key::Up: case Key::Down: case Key::PgUp: case Key::PgDn: case Key::Home: case Key::End:
        if (c && k == ControlKind::List) out.push_back(make(Input::Scroll, w, c->v.id, key));
        return;
    case Key::Ctrl | Key::Home: case Key::Ctrl | Key::End:   // the table's first or last row
        // The modifier is removed because a Scroll input knows plain Home and End only.
        if (c && k == ControlKind::List) out.push_back(make(Input::Scroll, w, c->v.id, key & ~Key::Ctrl));
        return;
    default: return;
    }
}

// Names on stderr the procedures still busy, so that a stuck test says
// where it stuck.
void reportBusy(const char* what) {
    std::string names;
    for (auto& n : rt::proc::busyProcedures()) names += " [" + n + "]";
    std::fprintf(stderr, "headless driver: procedures %s:%s\n", what, names.c_str());
}

// Waits for the procedures to block again.
void settle() {
    // A timeout is reported but not thrown; the test goes on and fails at its next check instead.
    if (!rt::proc::waitIdle()) reportBusy("still busy after 30 s");
}

// Delivers each input and waits for the procedures to block again.
void send(const std::vector<Input>& ins) {
    for (auto& in : ins) {
        // The result is ignored: an earlier input of the same batch may have closed the window,
        // and the remaining ones then have no receiver.
        deliver(in);
        settle();
    }
}

// Runs `f` on the window under the lock, then sends what it produced.
template <class F>
void act(int id, F f) {
    std::vector<Input> out;
    {
        std::lock_guard g(H().m);
        HWin& w = win(id);
        // A user could not reach a window that is held, so a test that tries has lost track of the
        // state and is stopped at once.
        if (!w.v.enabled)
            throw std::logic_error("headless driver: window \"" + w.v.caption + "\" is held by another window or a box");
        // If the function throws, the collected inputs are discarded and nothing is delivered,
        // though changes it already made to the window's copy stay.
        f(w, out);
    }
    send(out);
}

// The result is returned by value, copied while the lock is held, so the test keeps it after the
// window changes or closes. Unlike act(), this works on a held window too.
template <class F>
auto read(int id, F f) {
    std::lock_guard g(H().m);
    return f(win(id));
}

std::vector<std::string> split(std::string_view s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    // The comparison includes the end, so "a|b|" gives "a", "b" and an empty part, and an empty
    // text gives one empty part.
    while (i <= s.size()) {
        std::size_t j = s.find('|', i);
        if (j == std::string_view::npos) j = s.size();
        out.emplace_back(s.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

}  // namespace

// ---- Driver ------------------------------------------------------------------
Driver::Driver() {
    if (current) throw std::logic_error("headless driver: one Driver at a time");
    rt::proc::resetEnding();
    // Created on the test's thread, whose id the backend records to recognise boxes asked there.
    installed = std::make_shared<Headless>();
    current = installed.get();
    // Timers stand still until the test calls tick(), which keeps runs independent of real time.
    rt::proc::setManualTimers(true);
    setBackend(installed);
}

Driver::~Driver() {
    // A procedure that does not end would run on beside the next test: the
    // test program ends instead, saying which.
    if (!rt::proc::closeAll()) {
        reportBusy("still running 10 s after the close request");
        if (!rt::proc::closeAll(std::chrono::seconds(50))) {
            reportBusy("still running after 60 s; ending the test program");
            std::abort();
        }
    }
    // Removed only after the procedures have ended, since closing their windows still goes through
    // the backend.
    setBackend(nullptr);
    rt::proc::setManualTimers(false);
    rt::proc::resetEnding();
    current = nullptr;
    installed.reset();
}

int Driver::start(std::string_view name) {
    int n = rt::proc::start(name);
    // On return the procedure has reached its first wait, so a window it opens at the start can be
    // looked up at once.
    settle();
    return n;
}

int Driver::start(rt::proc::Procedure p, std::string_view name) {
    int n = rt::proc::start(std::move(p), name);
    settle();
    return n;
}

void Driver::idle() { settle(); }

std::vector<std::string> Driver::windows() const {
    std::lock_guard g(H().m);
    std::vector<std::string> out;
    // The lookup cannot fail: open() and close() change the list and the map together under the
    // same lock.
    for (int id : H().order) out.push_back(H().wins.at(id).v.caption);
    return out;
}

bool Driver::hasWindow(std::string_view caption) const {
    std::lock_guard g(H().m);
    for (int id : H().order)
        if (H().wins.at(id).v.caption == caption) return true;
    return false;
}

Screen Driver::window(std::string_view caption) {
    std::lock_guard g(H().m);
    auto& o = H().order;
    // Newest first, so among windows of the same caption the one opened last is found.
    for (auto it = o.rbegin(); it != o.rend(); ++it)
        if (H().wins.at(*it).v.caption == caption) return Screen(*it);
    throw std::runtime_error("headless driver: no open window \"" + std::string(caption) + "\"");
}

Screen Driver::active() {
    std::lock_guard g(H().m);
    auto& o = H().order;
    // The newest window that is not held takes the input. When all are held, for example by a
    // message box, the newest one is returned and can still be read.
    for (auto it = o.rbegin(); it != o.rend(); ++it)
        if (H().wins.at(*it).v.enabled) return Screen(*it);
    if (o.empty()) throw std::runtime_error("headless driver: no open window");
    return Screen(o.back());
}

bool Driver::hasMessage() const {
    std::lock_guard g(H().m);
    for (auto& p : H().pending)
        if (!p.q.popup) return true;
    return false;
}

MessageBox Driver::message() const {
    std::lock_guard g(H().m);
    // The oldest unanswered box, the same one that answer() will answer.
    for (auto& p : H().pending)
        if (!p.q.popup) return p.q.box;
    throw std::runtime_error("headless driver: no message box is open");
}

void Driver::answer(int button) {
    std::function<void(int)> fn;
    {
        std::lock_guard g(H().m);
        auto& q = H().pending;
        auto it = std::find_if(q.begin(), q.end(), [](const Pending& p) { return !p.q.popup; });
        if (it == q.end()) throw std::runtime_error("headless driver: no message box is open");
        // The box's buttons are a set of bits; a button it does not show is refused and the box
        // stays open.
        if (!(it->q.box.buttons & button))
            throw std::logic_error("headless driver: the box has no such button");
        // Taken out and erased under the lock, called after it: the answer wakes a procedure that
        // may at once open a window or ask again, which needs the mutex.
        fn = std::move(it->answer);
        q.erase(it);
    }
    fn(button);
    settle();
}

std::vector<FrameCommand> Driver::frameCommands() const {
    std::lock_guard g(H().m);
    // Everything received since the Driver was created; reading does not clear it.
    return H().commands;
}

std::vector<MessageBox> Driver::shownMessages() const {
    std::lock_guard g(H().m);
    // Includes boxes already answered and those refused on the test's thread, whereas message()
    // sees only open ones.
    return H().shown;
}

bool Driver::hasPopup() const {
    std::lock_guard g(H().m);
    for (auto& p : H().pending)
        if (p.q.popup) return true;
    return false;
}

std::string Driver::popup() const {
    std::lock_guard g(H().m);
    for (auto& p : H().pending)
        if (p.q.popup) return p.q.items;
    throw std::runtime_error("headless driver: no popup menu is open");
}

void Driver::choosePopup(std::string_view item) {
    std::function<void(int)> fn;
    int chosen = 0;
    {
        std::lock_guard g(H().m);
        auto& q = H().pending;
        auto it = std::find_if(q.begin(), q.end(), [](const Pending& p) { return p.q.popup; });
        if (it == q.end()) throw std::runtime_error("headless driver: no popup menu is open");
        // An empty item dismisses the menu: the answer stays 0.
        if (!item.empty()) {
            int n = 0;
            for (auto& part : split(it->q.items)) {
                // Separators take no number but disabled items do. In "Abrir|-|~Excluir|Sair",
                // "Sair" is item 3.
                if (part == "-" || part.empty()) continue;
                ++n;
                bool disabled = part[0] == '~';
                if (norm(disabled ? std::string_view(part).substr(1) : std::string_view(part)) == norm(item)) {
                    // Thrown before the entry is erased, so the popup stays open and the test can
                    // still choose something else.
                    if (disabled) throw std::logic_error("headless driver: popup item is disabled");
                    chosen = n;
                    break;
                }
            }
            if (!chosen) throw std::runtime_error("headless driver: no popup item \"" + std::string(item) + "\"");
        }
        fn = std::move(it->answer);
        q.erase(it);
    }
    fn(chosen);
    settle();
}

void Driver::screenSize(int width, int height) {
    std::lock_guard g(H().m);
    // Open windows keep their geometry; a later maximize() fills the new size.
    H().scr = {0, 0, width, height};
}

// ---- Screen --------------------------------------------------------------------
std::string Screen::caption() const {
    return read(id_, [](HWin& w) { return w.v.caption; });
}

bool Screen::open() const {
    std::lock_guard g(H().m);
    // The one query that does not throw for a closed window, so a test can check that an action
    // closed it.
    return H().wins.count(id_) > 0;
}

bool Screen::enabled() const {
    return read(id_, [](HWin& w) { return w.v.enabled; });
}

void Screen::type(std::string_view control, std::string_view text) {
    act(id_, [&](HWin& w, std::vector<Input>& out) {
        HCtl& c = find(w, control);
        if (!focusable(w, c) || !typable(c.v.kind))
            throw std::logic_error("headless driver: cannot type into \"" + std::string(control) + "\"");
        // Moves the focus before changing the text, so the field being left is accepted first. The
        // new text itself is accepted only when the focus leaves this field in turn.
        focusTo(w, c.v.id, out);
        // Replacing the text works as a paste: cut to what the picture takes.
        c.typed = c.v.kind == ControlKind::Entry ? rt::ui::typable(c.v.picture, text) : std::string(text);
        c.modified = true;
        c.selectAll = false;
        // Unlike typeHere(), this bypasses alerted keys: at most one Edit is sent for the whole
        // text.
        edited(w, c, out);
    });
}

void Screen::typeHere(std::string_view text) {
    act(id_, [&](HWin& w, std::vector<Input>& out) {
        std::size_t i = 0;
        while (i < text.size()) {
            std::size_t n = 1;
            // The lead byte of a UTF-8 character tells its length, so an accented letter arrives
            // as one keystroke and not as two broken ones.
            unsigned char b = text[i];
            if (b >= 0xF0) n = 4;
            else if (b >= 0xE0) n = 3;
            else if (b >= 0xC0) n = 2;
            std::string ch(text.substr(i, n));
            i += n;
            // All characters are handled before any input is sent, so what the procedure does
            // about the first is not yet visible to the last.
            if (ch == " ") keyAt(w, Key::Space, out);
            else keyAt(w, Key::Char, out, ch);
        }
    });
}

void Screen::enter(std::string_view control, std::string_view text) {
    type(control, text);
    // A separate action: the key goes to whatever has the focus once the procedures have reacted
    // to the typing.
    key(Key::Enter);
}

void Screen::key(int k) {
    act(id_, [&](HWin& w, std::vector<Input>& out) { keyAt(w, k, out); });
}

void Screen::key(std::string_view control, int k) {
    act(id_, [&](HWin& w, std::vector<Input>& out) {
        HCtl& c = find(w, control);
        if (!focusable(w, c)) throw std::logic_error("headless driver: \"" + std::string(control) + "\" cannot take the focus");
        focusTo(w, c.v.id, out);
        keyAt(w, k, out);
    });
}

void Screen::press(std::string_view control) {
    act(id_, [&](HWin& w, std::vector<Input>& out) {
        HCtl& c = find(w, control);
        if (!c.v.enabled || !shown(w, c))
            throw std::logic_error("headless driver: \"" + std::string(control) + "\" is disabled or hidden");
        if (c.v.kind == ControlKind::MenuItem || c.v.kind == ControlKind::Tool) {
            // Menus are pressed without moving the focus; the field being edited
            // keeps its text.
            out.push_back(make(Input::Press, w, c.v.id));
            return;
        }
        // Leaving the edited field comes before the press, so the procedure has the typed text
        // when the button's action runs.
        focusTo(w, c.v.id, out);
        if (c.v.kind == ControlKind::Button || c.v.kind == ControlKind::Check)
            out.push_back(make(Input::Press, w, c.v.id));
    });
}

void Screen::focus(std::string_view control) {
    act(id_, [&](HWin& w, std::vector<Input>& out) {
        HCtl& c = find(w, control);
        if (!focusable(w, c)) throw std::logic_error("headless driver: \"" + std::string(control) + "\" cannot take the focus");
        focusTo(w, c.v.id, out);
    });
}

void Screen::choose(std::string_view control, std::string_view item) {
    act(id_, [&](HWin& w, std::vector<Input>& out) {
        HCtl& c = find(w, control);
        if (!focusable(w, c) || c.v.readOnly)
            throw std::logic_error("headless driver: \"" + std::string(control) + "\" is disabled");
        // Items count from 1, which leaves 0 for "not found". Among "Sim" and "Não", asking for
        // "não" gives 2; of equal items the first is taken.
        int index = 0;
        for (std::size_t i = 0; i < c.v.items.size(); ++i)
            if (norm(c.v.items[i]) == norm(item)) { index = (int)i + 1; break; }
        if (!index) throw std::runtime_error("headless driver: no item \"" + std::string(item) + "\"");
        focusTo(w, c.v.id, out);
        // Text typed into a drop combo gives way to the chosen item; otherwise leaving the control
        // later would accept the old text over the choice.
        c.modified = false;
        out.push_back(make(Input::Choose, w, c.v.id, index));
    });
}

void Screen::tab(std::string_view caption) {
    act(id_, [&](HWin& w, std::vector<Input>& out) {
        for (auto& [id, t] : w.ctls) {
            if (t.v.kind != ControlKind::Tab || norm(t.v.text) != norm(caption)) continue;
            if (!t.v.enabled || t.v.hidden) throw std::logic_error("headless driver: tab is disabled");
            // The same count as in shown(): the position among the sheet's tabs in id order.
            int index = 0;
            for (auto& [id2, t2] : w.ctls)
                if (t2.v.kind == ControlKind::Tab && t2.v.parent == t.v.parent) {
                    ++index;
                    if (id2 == id) break;
                }
            // Addressed to the sheet, not the tab. The selection in the copy changes only when the
            // procedure sends the sheet back, so its controls become reachable after that.
            out.push_back(make(Input::TabChange, w, t.v.parent, index));
            return;
        }
        throw std::runtime_error("headless driver: no tab \"" + std::string(caption) + "\"");
    });
}

void Screen::highlight(std::string_view list, int row) {
    act(id_, [&](HWin& w, std::vector<Input>& out) {
        HCtl& c = find(w, list);
        if (!focusable(w, c)) throw std::logic_error("headless driver: the list is disabled");
        // Rows count from 0 within the page on display, not within the whole table.
        if (row < 0 || row >= (int)c.v.rows.size()) throw std::out_of_range("headless driver: no such row");
        focusTo(w, c.v.id, out);
        out.push_back(make(Input::Highlight, w, c.v.id, row));
    });
}

void Screen::doubleClick(std::string_view list, int row) {
    // The first click is delivered and dealt with before the second, so the procedure already
    // knows the row when the double click arrives.
    highlight(list, row);
    act(id_, [&](HWin& w, std::vector<Input>& out) {
        // Looked up again, because the procedure may have changed the window since the first
        // click.
        HCtl& c = find(w, list);
        if (alerted(w, &c, Key::DoubleClick)) out.push_back(make(Input::KeyPress, w, c.v.id, Key::DoubleClick));
    });
}

void Screen::scroll(std::string_view list, int k) {
    act(id_, [&](HWin& w, std::vector<Input>& out) {
        HCtl& c = find(w, list);
        if (!focusable(w, c)) throw std::logic_error("headless driver: the list is disabled");
        focusTo(w, c.v.id, out);
        out.push_back(make(Input::Scroll, w, c.v.id, k));
    });
}

void Screen::thumb(std::string_view list, int stop) {
    act(id_, [&](HWin& w, std::vector<Input>& out) {
        HCtl& c = find(w, list);
        if (!focusable(w, c)) throw std::logic_error("headless driver: the list is disabled");
        // Dragging the thumb leaves the focus where it is, unlike scroll().
        out.push_back(make(Input::Thumb, w, c.v.id, stop));
    });
}

void Screen::rightClick(std::string_view control) {
    act(id_, [&](HWin& w, std::vector<Input>& out) {
        HCtl& c = find(w, control);
        // A control that cannot take the focus can still be right-clicked; the click is sent only
        // if the key is alerted.
        if (focusable(w, c)) focusTo(w, c.v.id, out);
        if (alerted(w, &c, Key::MouseRight)) out.push_back(make(Input::KeyPress, w, c.v.id, Key::MouseRight));
    });
}

void Screen::close() {
    // Works on the frame window too, which Esc leaves open.
    act(id_, [&](HWin& w, std::vector<Input>& out) { out.push_back(make(Input::Close, w, 0)); });
}

void Screen::activate() {
    act(id_, [&](HWin& w, std::vector<Input>& out) { out.push_back(make(Input::Activate, w, 0)); });
}

namespace {
void geometryInput(HWin& w, Rect r, int state, std::vector<Input>& out) {
    // The copy changes at once, as a window moved by the user does, without waiting for the
    // procedure to confirm it.
    w.v.geometry = r;
    w.v.maximized = state == 1;
    w.v.minimized = state == 2;
    if (state == 0) w.normal = r;
    Input in = make(Input::Geometry, w, 0, state);
    in.rect = r;
    out.push_back(in);
}
}  // namespace

void Screen::resize(int width, int height) {
    act(id_, [&](HWin& w, std::vector<Input>& out) {
        Rect r = w.normal;
        // With a least width of 300, asking for 200 gives 300. A window that cannot be resized
        // keeps its rectangle, but the Geometry input is still sent.
        r.width = std::max(width, w.v.minWidth);
        r.height = std::max(height, w.v.minHeight);
        if (!w.v.resizable) r = w.normal;
        geometryInput(w, r, 0, out);
    });
}

void Screen::move(int x, int y) {
    act(id_, [&](HWin& w, std::vector<Input>& out) {
        // Starts from the normal rectangle, so moving a maximized window also brings it back to
        // its normal size.
        Rect r = w.normal;
        r.x = x;
        r.y = y;
        geometryInput(w, r, 0, out);
    });
}

void Screen::maximize() {
    // The normal rectangle stays untouched for restore(). Reading the screen size here is covered
    // by the lock act() holds.
    act(id_, [&](HWin& w, std::vector<Input>& out) { geometryInput(w, H().scr, 1, out); });
}

void Screen::minimize() {
    act(id_, [&](HWin& w, std::vector<Input>& out) {
        // Minimizing keeps the current rectangle and changes only the state.
        Rect r = w.v.geometry;
        geometryInput(w, r, 2, out);
    });
}

void Screen::restore() {
    act(id_, [&](HWin& w, std::vector<Input>& out) { geometryInput(w, w.normal, 0, out); });
}

void Screen::tick() {
    std::vector<Input> out;
    {
        std::lock_guard g(H().m);
        // Does not go through act(), so a window held by another one or by a box still gets its
        // ticks.
        out.push_back(make(Input::Timer, win(id_), 0));
    }
    send(out);
}

std::string Screen::shows(std::string_view control) const {
    return read(id_, [&](HWin& w) -> std::string {
        HCtl& c = find(w, control);
        switch (c.v.kind) {
        case ControlKind::Entry: case ControlKind::TextBox: case ControlKind::Spin: case ControlKind::DropCombo:
            // The text as the user sees it now, including what is typed but not yet accepted.
            return c.v.password ? std::string(c.typed.size(), '*') : c.typed;
        case ControlKind::DropList: case ControlKind::Options:
            // Selections of these kinds are 1-based and 0 means none, which gives an empty text;
            // lists below are 0-based with -1 for none.
            return c.v.selection >= 1 && c.v.selection <= (int)c.v.items.size() ? c.v.items[c.v.selection - 1]
                                                                                 : std::string();
        case ControlKind::List: {
            if (c.v.selection < 0 || c.v.selection >= (int)c.v.rows.size()) return {};
            std::string s;
            // Cells "12" and "Ana" give "12 | Ana".
            for (auto& cell : c.v.rows[c.v.selection]) s += (s.empty() ? "" : " | ") + cell;
            return s;
        }
        case ControlKind::Progress: return std::to_string(c.v.value);
        default: return c.v.text;
        }
    });
}

bool Screen::enabled(std::string_view control) const {
    // The control's own flag only; a control on an unselected tab may be enabled here and still
    // not be reachable.
    return read(id_, [&](HWin& w) { return find(w, control).v.enabled; });
}
bool Screen::visible(std::string_view control) const {
    // Takes the ancestors and the selected tab into account, not just the control's own flag.
    return read(id_, [&](HWin& w) { return shown(w, find(w, control)); });
}
bool Screen::readOnly(std::string_view control) const {
    return read(id_, [&](HWin& w) { return find(w, control).v.readOnly; });
}
bool Screen::checked(std::string_view control) const {
    return read(id_, [&](HWin& w) { return find(w, control).v.checked; });
}
std::string Screen::focused() const {
    return read(id_, [&](HWin& w) -> std::string {
        auto it = w.ctls.find(w.v.focus);
        if (it == w.ctls.end()) return {};
        auto& v = it->second.v;
        bool byLabel = isFieldKind(v.kind) || v.kind == ControlKind::Check;
        // Returned as the procedure wrote it, with any '&' or colon, so a comparison must use that
        // exact spelling.
        return byLabel ? v.label : v.text;
    });
}
std::vector<std::string> Screen::items(std::string_view control) const {
    return read(id_, [&](HWin& w) { return find(w, control).v.items; });
}
int Screen::selection(std::string_view control) const {
    return read(id_, [&](HWin& w) { return find(w, control).v.selection; });
}
std::vector<std::vector<std::string>> Screen::rows(std::string_view list) const {
    return read(id_, [&](HWin& w) { return find(w, list).v.rows; });
}
std::vector<Column> Screen::columns(std::string_view list) const {
    return read(id_, [&](HWin& w) { return find(w, list).v.columns; });
}
std::vector<RowStyle> Screen::rowStyles(std::string_view list) const {
    return read(id_, [&](HWin& w) { return find(w, list).v.rowStyles; });
}
std::string Screen::tabOf(std::string_view control) const {
    return read(id_, [&](HWin& w) -> std::string {
        // Climbs through group boxes and the like to the innermost tab; a control that lies on
        // none gives an empty text.
        for (int p = find(w, control).v.parent; p;) {
            auto it = w.ctls.find(p);
            if (it == w.ctls.end()) break;
            if (it->second.v.kind == ControlKind::Tab) return it->second.v.text;
            p = it->second.v.parent;
        }
        return {};
    });
}
int Screen::highlighted(std::string_view list) const {
    // For a list this is the 0-based row of the page, the same numbering highlight() takes.
    return read(id_, [&](HWin& w) { return find(w, list).v.selection; });
}
int Screen::thumbAt(std::string_view list) const {
    return read(id_, [&](HWin& w) { return find(w, list).v.thumb; });
}
std::string Screen::status(int zone) const {
    return read(id_, [&](HWin& w) -> std::string {
        // Zones count from 1; a zone out of range and a window without a status bar both give an
        // empty text.
        for (auto& [id, c] : w.ctls)
            if (c.v.kind == ControlKind::StatusBar)
                return zone >= 1 && zone <= (int)c.v.items.size() ? c.v.items[zone - 1] : std::string();
        return {};
    });
}
Rect Screen::geometry() const {
    return read(id_, [&](HWin& w) { return w.v.geometry; });
}
bool Screen::maximized() const {
    return read(id_, [&](HWin& w) { return w.v.maximized; });
}
bool Screen::busy() const {
    return read(id_, [&](HWin& w) { return w.v.cursor == Cursor::Wait; });
}

}  // namespace rt::ui::headless
