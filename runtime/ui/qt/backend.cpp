// The Qt backend of the window layer (see backend.h).
#include "runtime/ui/qt/backend.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QStatusTipEvent>
#include <QClipboard>
#include <QValidator>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QToolBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QEventLoop>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "runtime/proc/thread.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/qt/fit.h"
#include "runtime/ui/qt/groupheader.h"
#include "runtime/ui/qt/listtable.h"
#include "runtime/ui/qt/report_backend.h"
#include "runtime/ui/typing.h"

namespace rt::ui::qt {
namespace {

// Lists that ask for at most this many rows keep to them (no spare height).
constexpr int kWholeListRows = 8;
// A longer list opens with room for this many rows where the window has it.
constexpr int kLeastListRows = 10;
// Where the window has not, a list shows the whole rows it has room for,
// down to this many (fewer only if it asks for fewer).
constexpr int kFewestListRows = 5;

// The length is passed explicitly, so a text with a zero byte inside is not cut there. Text
// crosses between the runtime and Qt as UTF-8 in both directions, and ss is the way back.
QString qs(const std::string& s) { return QString::fromUtf8(s.data(), (int)s.size()); }
std::string ss(const QString& s) { return s.toUtf8().toStdString(); }

// The runtime's key code of a Qt key press (0 when it has none).
int keyCode(const QKeyEvent* e, std::string* text) {
    // The modifiers are gathered apart from the key and joined to it only at the end, so Ctrl+Home
    // comes out as Key::Ctrl | Key::Home. The filter relies on this when it strips Key::Ctrl off
    // again to scroll a list.
    int mods = 0;
    if (e->modifiers() & Qt::ControlModifier) mods |= Key::Ctrl;
    if (e->modifiers() & Qt::ShiftModifier) mods |= Key::Shift;
    if (e->modifiers() & Qt::AltModifier) mods |= Key::Alt;
    int k = e->key();
    int base = 0;
    // Ranges are mapped by offset: F3 gives Key::F1 + 2, and the C key gives 'C' whether or not
    // Shift is down. This needs the runtime's function key codes to be consecutive.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) base = Key::F1 + (k - Qt::Key_F1);
    else if (k >= Qt::Key_A && k <= Qt::Key_Z) base = 'A' + (k - Qt::Key_A);
    else if (k >= Qt::Key_0 && k <= Qt::Key_9) base = '0' + (k - Qt::Key_0);
    else switch (k) {
        case Qt::Key_Return: case Qt::Key_Enter: base = Key::Enter; break;
        case Qt::Key_Tab: base = Key::Tab; break;
        // Qt reports Shift+Tab as a key of its own. Adding Shift here gives it the same code as
        // Tab with the Shift modifier.
        case Qt::Key_Backtab: base = Key::Tab; mods |= Key::Shift; break;
        case Qt::Key_Escape: base = Key::Esc; break;
        case Qt::Key_Backspace: base = Key::Backspace; break;
        case Qt::Key_Space: base = Key::Space; break;
        case Qt::Key_Insert: base = Key::Insert; break;
        case Qt::Key_Delete: base = Key::Delete; break;
        case Qt::Key_Home: base = Key::Home; break;
        case Qt::Key_End: base = Key::End; break;
        case Qt::Key_PageUp: base = Key::PgUp; break;
        case Qt::Key_PageDown: base = Key::PgDn; break;
        case Qt::Key_Up: base = Key::Up; break;
        case Qt::Key_Down: base = Key::Down; break;
        case Qt::Key_Left: base = Key::Left; break;
        case Qt::Key_Right: base = Key::Right; break;
        case Qt::Key_QuoteLeft: base = Key::Grave; break;
        case Qt::Key_Apostrophe: base = Key::Apostrophe; break;
        default: break;
    }
    // A printable character typed without Ctrl or Alt.
    if (!(mods & (Key::Ctrl | Key::Alt)) && !e->text().isEmpty() && e->text().at(0).isPrint() &&
        base != Key::Space) {
        // Typed text wins over the base code found above: "a" returns Key::Char with the text "a",
        // while Ctrl+A goes on and returns 'A' | Key::Ctrl. Space is kept out of this branch so
        // that it always arrives as Key::Space. The text is written only here, so for any other
        // key the caller's string stays as it was.
        if (text) *text = ss(e->text());
        return Key::Char;
    }
    // A modifier pressed alone, or a key the table lacks, gives 0 even when mods is set. The
    // filter then leaves the event to the widget.
    if (!base) return 0;
    return base | mods;
}

// The epoch given here matters only for a window that Gui does not know: Gui::send replaces it
// with the window's current one.
Input mk(Input::Kind k, int window, int control = 0, int value = 0, int epoch = 0, std::string text = {}) {
    Input in;
    in.kind = k;
    in.window = window;
    in.control = control;
    in.value = value;
    in.epoch = epoch;
    in.text = std::move(text);
    return in;
}

// Typing stops where the entry's picture cannot take more.
class PictureValidator : public QValidator {
public:
    PictureValidator(std::string picture, QObject* parent) : QValidator(parent), picture_(std::move(picture)) {}
    // The whole text that would result is tested, not the single key: it is accepted when typable
    // gives it back unchanged. The state is never Intermediate, so the line edit turns down at
    // once a key that would make the text unfit.
    State validate(QString& input, int&) const override {
        std::string in = ss(input);
        return typable(picture_, in) == in ? Acceptable : Invalid;
    }

private:
    std::string picture_;
};

// Pastes the clipboard over the selection, cut to what the picture takes.
void pasteInto(QLineEdit* e) {
    // An entry holds one line, so only the clipboard's text up to its first line break is used.
    QString clip = QApplication::clipboard()->text().section('\n', 0, 0);
    // An entry with an input mask has no picture validator (see build), and its mask decides where
    // each character goes, so Qt's own paste does the work.
    if (!e->inputMask().isEmpty() || e->isReadOnly()) {
        e->paste();
        return;
    }
    QString now = e->text();
    int at = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    int gone = e->hasSelectedText() ? (int)e->selectedText().size() : 0;
    // The text is built as it would stand after the paste. With "12345" in the entry, "34"
    // selected and "99" on the clipboard, at is 2 and gone is 2, which gives "12" + "99" + "5" =
    // "12995". Without a selection gone is 0 and the clip goes in at the cursor.
    QString want = now.left(at) + clip + now.mid(at + gone);
    std::string picture = e->property("rtpicture").toString().toStdString();
    QString fit = qs(typable(picture, ss(want)));
    if (fit != want) QApplication::beep();
    // When the picture leaves the text as it was, for instance in a full entry, the selection and
    // the modified flag must stay untouched, or the field would count as edited.
    if (fit == now) return;
    // setText puts the cursor at the end and clears the modified flag, so both are set again after
    // it. Without setModified, takeTyped would not see the pasted text and it would never be
    // accepted. The cursor goes just after the pasted part, or to the end when the text was cut
    // short.
    e->setText(fit);
    e->setCursorPosition(std::min((int)fit.size(), at + (int)clip.size()));
    e->setModified(true);
}

// A multi-line box that stops typing at what its field holds. A longer text
// pasted in stays whole, to be refused with a message when accepted: it is
// never cut here in silence.
class LimitedText : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    // Counted in characters; 0 means no limit. It is refreshed from the view's maxChars each time
    // apply shows the control.
    std::size_t limit = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // Return and Enter are named apart because the text they carry is not printable, yet they
        // add a line break that takes up room. Ctrl and Alt combinations and the editing keys pass
        // through even when the box is full.
        const bool types = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !e->text().isEmpty() &&
                           (e->text().at(0).isPrint() || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter);
        if (types && limit) {
            // Counts code points rather than UTF-16 units, so a character that Qt stores as a
            // surrogate pair counts once.
            auto count = [](const QString& t) { return static_cast<std::size_t>(t.toUcs4().size()); };
            // A key replaces the selection, so the selected characters are taken off first. With a
            // limit of 10, a full box and 3 characters selected, one more key gives 10 - 3 + 1 = 8
            // and is let through; with nothing selected it gives 11 and is refused.
            std::size_t after = count(toPlainText()) - count(textCursor().selectedText()) + count(e->text());
            if (after > limit) {
                QApplication::beep();
                return;
            }
        }
        QPlainTextEdit::keyPressEvent(e);
    }
};
// The line a field is typed into: an entry, or an editable combo's own.
QLineEdit* lineOf(QObject* o) {
    if (auto* le = qobject_cast<QLineEdit*>(o)) return le;
    // A combo that is not editable has no line edit, so the result is null for a plain drop list
    // and callers must test it.
    if (auto* cb = qobject_cast<QComboBox*>(o)) return cb->lineEdit();
    return nullptr;
}

// Text typed into a field and not yet accepted, taken (the field then counts
// as accepted); false when there is none.
bool takeTyped(QObject* o, std::string& text) {
    // Clearing the flag while taking the text is what makes a field accepted once: if a button
    // press has already carried the text along, the focus leaving the field later finds nothing
    // more to send.
    if (auto* le = lineOf(o); le && le->isModified()) {
        le->setModified(false);
        text = ss(le->text());
        return true;
    }
    // A multi-line box keeps its modified flag on the document and not on the widget.
    if (auto* te = qobject_cast<QPlainTextEdit*>(o); te && te->document()->isModified()) {
        te->document()->setModified(false);
        text = ss(te->toPlainText());
        return true;
    }
    return false;
}

// The letter a caption's "&" marks (upper case), or 0.
QChar mnemonicOf(const QString& caption) {
    // The loop stops one short of the end, so a "&" that closes the caption marks nothing.
    for (int i = 0; i + 1 < caption.size(); ++i)
        if (caption[i] == '&') {
            // A doubled "&" shows as a plain ampersand. Both are skipped, so "Cut && &Paste" gives
            // 'P' and not the second "&".
            if (caption[i + 1] == '&') { ++i; continue; }
            return caption[i + 1].toUpper();
        }
    return {};
}

// Item texts as shown: without the leading blanks some are stored with, so
// that typing an item's first letter finds it.
QString shownItem(const std::string& item) {
    // Only the shown text loses its blanks. A choice is reported by its position in the list, so
    // the procedure's own items need not match what is displayed.
    QString t = QString::fromUtf8(item.data(), (int)item.size());
    int i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    return t.mid(i);
}

// One control: the view last applied to it and the Qt objects that show it. Which pointers are set
// depends on the kind: a menu item or tool has only action, a menu only menu, and a list has w as
// the holder of both table and bar. The view is kept because update compares the next one with it,
// and the filter reads alerts and state from it.
struct GCtl {
    ControlView v;
    QWidget* w = nullptr;
    QScrollBar* bar = nullptr;        // list thumb
    ListTable* table = nullptr;
    QButtonGroup* radios = nullptr;
    QAction* action = nullptr;        // menu item
    QMenu* menu = nullptr;
    std::vector<QLabel*> zones;       // status bar
    // Stays -1 for what is not placed in a grid row by itself, such as menus, tab pages and
    // buttons in a button row; spread passes over those.
    int row = -1;                     // its row in its container's grid
};

// The layout of one container together with the place reached in it. Controls are placed in the
// order they are declared, so these fields are a cursor: row is the last row used, and each new
// row is taken with ++row, which makes the first one 0.
struct Grid {
    QGridLayout* grid = nullptr;
    int row = -1, col = 0;
    QHBoxLayout* buttons = nullptr;
    // Lets consecutive buttons share one row; a control of another kind placed in between makes
    // the next button start a new row.
    bool lastWasButton = false;
    bool packed = false;              // rows of controls side by side
    QHBoxLayout* line = nullptr;      // packed: the current row after its prompt
    QWidget* list = nullptr;          // the list placed last, while its row is the current one
    QVBoxLayout* column = nullptr;    // the buttons declared beside that list
};

class Filter;

// One open window in one of three shapes: the frame has main set, a child of the frame has sub
// set, and a window standing alone has neither. The widgets are held by QPointer, so they read as
// null once Qt has deleted them, for example when a frame takes its children along.
struct GWin {
    WindowView v;
    QPointer<QWidget> content;        // the window's widget
    QPointer<QWidget> body;           // holds the controls of the window itself
    QVBoxLayout* outer = nullptr;     // menu bar, body, status bar
    QPointer<QMdiSubWindow> sub;
    QPointer<QMainWindow> main;       // the frame
    QPointer<QToolBar> toolbar;       // the frame's, made with its first tool
    std::map<int, GCtl> ctls;
    std::map<int, Grid> grids;        // container id -> layout
    // Counts the focus moves ordered by the procedure. Each input sent carries it, and applyWindow
    // moves the focus only for a view with a higher number.
    int epoch = 0;
    // True while the code itself moves or resizes the window, so that the resulting Resize and
    // Move events are not reported as the user's.
    bool settingGeometry = false;
    bool firstActivation = true;      // a child's first activation keeps the procedure's focus
    // Belongs to the window's widget through setParent. It is kept here so that apply can also
    // watch radio buttons made after the window was built.
    Filter* filter = nullptr;
};

class Gui;

// Watches every widget of a window: focus, keys, close, geometry.
class Filter : public QObject {
public:
    // The filter keeps the window's number and not a pointer to its GWin. It looks the window up
    // at each event, so events that arrive after Gui::close has erased the record find nothing.
    Filter(Gui* gui, int window) : gui_(gui), window_(window) {}
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool acceptTyped(QObject* o, int id);
    Gui* gui_;
    int window_;
};

// Owns the table of windows and does all the work on widgets, on the thread this object lives on;
// QtBackend gets here by queued calls. The screen rectangle is read from the caller's thread,
// which is why it has its own lock.
class Gui : public QObject {
public:
    std::map<int, GWin> wins;
    QPointer<QMainWindow> frame;
    QPointer<QMdiArea> mdi;
    // The text field that had the focus last: Editar's commands act on it
    // even when the menu has taken the focus meanwhile.
    QPointer<QWidget> lastEdit;
    std::mutex screenLock;
    // Stands in until updateScreen has measured a real area.
    Rect screenRect{0, 0, 1024, 768};

    // The pointer holds until that window is erased, since adding or removing other entries of a
    // std::map does not move it. Callbacks that run later should keep the window's number and ask
    // again.
    GWin* win(int id) {
        auto it = wins.find(id);
        return it == wins.end() ? nullptr : &it->second;
    }

    void send(Input in) {
        // Stamps the focus count as the input leaves, so the receiver can tell whether it was made
        // before or after a focus move that it ordered.
        if (GWin* g = win(in.window)) in.epoch = g->epoch;
        deliver(in);
    }

    // The window's field that has the focus with text typed into it: the
    // action `in` takes that text along, to be accepted first.
    void withTyped(GWin& g, Input& in) {
        QWidget* f = QApplication::focusWidget();
        // The focus must be on a control inside this very window. When the focus is in another
        // window, or on a widget without a control number, the input goes out without text.
        if (!f || !g.content || !g.content->isAncestorOf(f) || !f->property("rtctl").isValid()) return;
        std::string text;
        if (!takeTyped(f, text)) return;
        // The field's number and its text travel inside the action's own input, so no other input
        // can come between the accept and the press.
        in.field = f->property("rtctl").toInt();
        in.text = std::move(text);
    }

    // A button, menu item or close request of a window: the field being
    // typed into is accepted first, as if the focus had left it.
    void act(int window, int id, Input::Kind kind = Input::Press) {
        // The text is taken before sending, which clears the field's modified flag; a FocusOut
        // that follows then sends no second Accept. A close request uses id 0, the window itself.
        Input in = mk(kind, window, id);
        if (GWin* g = win(window)) withTyped(*g, in);
        send(in);
    }

    // The frame's toolbar and menu act on the active window: what was typed
    // into its focused field is accepted before.
    void acceptActiveTyped() {
        QWidget* f = QApplication::focusWidget();
        if (!f || !f->property("rtctl").isValid()) return;
        // The focused field usually belongs to another window than the frame, so its owner is
        // searched for and the Accept goes out under that window's number. Callers send their
        // Press afterwards, so the field's value arrives first.
        for (auto& [id, g] : wins) {
            if (g.main || !g.content || !g.content->isAncestorOf(f)) continue;
            std::string text;
            if (takeTyped(f, text)) send(mk(Input::Accept, id, f->property("rtctl").toInt(), 0, 0, text));
            return;
        }
    }

    // The window's enabled, shown button (or check box) whose caption marks
    // this letter; 0 when none: the key goes on to the frame's menu.
    int mnemonicButton(GWin& g, const QKeyEvent* e) {
        // Alt must be down, alone or with Shift; Ctrl or Meta makes it some other shortcut.
        if ((e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) || !(e->modifiers() & Qt::AltModifier)) return 0;
        int k = e->key();
        QChar letter;
        if (k >= Qt::Key_A && k <= Qt::Key_Z) letter = QChar('A' + (k - Qt::Key_A));
        else if (k >= Qt::Key_0 && k <= Qt::Key_9) letter = QChar('0' + (k - Qt::Key_0));
        else return 0;
        // Controls are searched in the order of their numbers, so when two captions mark the same
        // letter the lower number answers.
        for (auto& [id, c] : g.ctls) {
            if (c.v.kind != ControlKind::Button && c.v.kind != ControlKind::Check) continue;
            // isVisible is tested besides the view's hidden flag because a button on a tab page
            // that is not in front is not visible though its view is not hidden. Two pages can
            // therefore use the same letter.
            if (!c.w || !c.v.enabled || c.v.hidden || !c.w->isVisible() || !c.w->isEnabled()) continue;
            if (mnemonicOf(qs(c.v.text)) == letter) return id;
        }
        return 0;
    }

    // With a frame, the area is its inner viewport starting at 0,0, because child windows are
    // positioned relative to it. Without one it is the primary screen less the system's bars.
    void updateScreen() {
        Rect r;
        if (mdi) {
            QSize s = mdi->viewport()->size();
            r = {0, 0, s.width(), s.height()};
        } else if (auto* sc = QGuiApplication::primaryScreen()) {
            QRect a = sc->availableGeometry();
            r = {a.x(), a.y(), a.width(), a.height()};
        }
        // A viewport can have no size before it is laid out; the last good rectangle is kept then.
        if (r.width > 0 && r.height > 0) {
            std::lock_guard g(screenLock);
            screenRect = r;
        }
    }

    // ---- Building -------------------------------------------------------
    QWidget* containerWidget(GWin& g, int id) {
        // Container 0 is the window itself. The frame has no body, so its own widget is used. Any
        // other id must be a container built earlier, since the new control is created as a child
        // of its widget.
        if (id == 0) return g.body ? g.body.data() : g.content.data();
        auto& c = g.ctls[id];
        return c.w;
    }

    // A packed container: a row is its prompt in the first column and the
    // rest of the row, side by side, in the second.
    bool placePacked(Grid& gr, GCtl& c, QWidget* w, bool wide) {
        // Returns true when the control has been placed, and false to let place go on with its
        // ordinary rules, as it does for wide controls and for buttons that do not stand beside
        // something. gr.line is the open row and always ends in a stretch, which keeps its
        // controls to the left.
        auto k = c.v.kind;
        if (k == ControlKind::Options) {
            // Its caption at the row's start (or after the row's fields when
            // declared beside them), the choices in a row beside it.
            auto* box = static_cast<QGroupBox*>(w);
            box->setFlat(true);
            box->setTitle({});
            // Tells apply not to put the label back as the box's title, since it is shown by the
            // separate caption.
            box->setProperty("rtcaptionapart", true);
            box->layout()->setContentsMargins(0, 0, 0, 0);
            auto* caption = new QLabel(qs(c.v.label), w->parentWidget());
            if (c.v.beside && gr.line) {
                // Inserting at count() - 1 puts each widget just before the closing stretch. A row
                // of [entry, stretch] becomes [entry, caption, stretch] and then [entry, caption,
                // box, stretch].
                gr.line->insertWidget(gr.line->count() - 1, caption);
                gr.line->insertWidget(gr.line->count() - 1, w);
                gr.lastWasButton = false;
                c.row = gr.row;
                return true;
            }
            gr.grid->addWidget(caption, ++gr.row, 0);
            gr.line = new QHBoxLayout;
            gr.line->setContentsMargins(0, 0, 0, 0);
            gr.line->addWidget(w);
            gr.line->addStretch(1);
            gr.grid->addLayout(gr.line, gr.row, 1);
            gr.lastWasButton = false;
            c.row = gr.row;
            return true;
        }
        if (wide) {
            // A wide control closes the open row, so that a later control declared beside
            // something does not land on the line above it.
            gr.line = nullptr;
            return false;
        }
        // A text takes the width and height its row leaves, down to two lines.
        int stretch = 0;
        if (k == ControlKind::TextBox) {
            // Shares the spare width 10 to 1 with the row's closing stretch, which has 1. The
            // smaller minimum size set here replaces the large one that build gave the text box.
            stretch = 10;
            QFontMetrics fm(w->font());
            w->setMinimumSize(fm.averageCharWidth() * 16, fm.lineSpacing() * 2 + 12);
        }
        if (c.v.beside && gr.line) {
            gr.line->insertWidget(gr.line->count() - 1, w, stretch);
        } else if (k == ControlKind::Button) {
            return false;
        } else if (k == ControlKind::Prompt && !c.v.beside) {
            // A prompt opens a new row but no line yet. A field declared beside it then keeps that
            // row and starts the line in column 1. For example prompt, entry beside, entry beside
            // gives row 0 with the prompt in column 0 and [entry, entry, stretch] in column 1.
            gr.line = nullptr;
            gr.col = 0;
            gr.grid->addWidget(w, ++gr.row, 0);
        } else {
            // A field that is not beside anything takes a fresh row and leaves the prompt column
            // empty.
            if (!(c.v.beside && gr.row >= 0)) ++gr.row;
            gr.line = new QHBoxLayout;
            gr.line->setContentsMargins(0, 0, 0, 0);
            gr.line->addStretch(1);
            gr.grid->addLayout(gr.line, gr.row, 1);
            gr.line->insertWidget(0, w, stretch);
        }
        gr.lastWasButton = false;
        c.row = gr.row;
        return true;
    }

    void place(GWin& g, GCtl& c, QWidget* w) {
        Grid& gr = g.grids[c.v.parent];
        // A parent without a grid, such as the frame, does not lay its controls out here.
        if (!gr.grid) return;
        auto k = c.v.kind;
        // Buttons declared beside a list stand in a column at its right.
        if (k == ControlKind::Button && c.v.beside && gr.list) {
            if (!gr.column) {
                // The list was added across all columns. It is put back over the first two so that
                // the third is free for the buttons. The column ends in a stretch, so the buttons
                // stay together at the top.
                gr.grid->removeWidget(gr.list);
                gr.grid->addWidget(gr.list, gr.row, 0, 1, 2);
                gr.column = new QVBoxLayout;
                gr.column->setContentsMargins(0, 0, 0, 0);
                gr.column->addStretch(1);
                gr.grid->addLayout(gr.column, gr.row, 2);
            }
            gr.column->insertWidget(gr.column->count() - 1, w);
            // Leaves gr.list and gr.column as they are, so the next button declared beside the
            // list joins the same column. Any other control passes the two resets below and ends
            // it.
            return;
        }
        gr.list = nullptr;
        gr.column = nullptr;
        if (gr.packed) {
            // A text stands beside its prompt like a field.
            bool wideKind = k == ControlKind::List || k == ControlKind::Sheet || k == ControlKind::Group ||
                            k == ControlKind::Options || k == ControlKind::Progress;
            if (placePacked(gr, c, w, wideKind)) return;
        }
        // A button declared beside a field (a "..." picker) stays on its row.
        if (k == ControlKind::Button && !(c.v.beside && gr.row >= 0 && !gr.lastWasButton)) {
            if (!gr.lastWasButton) {
                // The leading stretch pushes the buttons to the right edge, and the row spans all
                // columns. Later buttons join it as long as lastWasButton holds.
                gr.buttons = new QHBoxLayout;
                gr.buttons->addStretch(1);
                gr.grid->addLayout(gr.buttons, ++gr.row, 0, 1, -1);
            }
            gr.buttons->addWidget(w);
            gr.lastWasButton = true;
            return;
        }
        gr.lastWasButton = false;
        bool wide = k == ControlKind::List || k == ControlKind::Sheet || k == ControlKind::TextBox ||
                    k == ControlKind::Group || k == ControlKind::Options || k == ControlKind::Progress;
        // A span of -1 reaches to the grid's last column.
        const int span = c.v.spanRow ? -1 : 1;
        if (c.v.beside && gr.row >= 0) {
            // Each control placed beside another takes the next column: a prompt in column 0, its
            // entry in 1 and a picker button in 2, all on one row.
            gr.grid->addWidget(w, gr.row, ++gr.col, 1, span);
        } else if (k == ControlKind::Prompt) {
            gr.col = 0;
            gr.grid->addWidget(w, ++gr.row, 0);
        } else if (wide) {
            gr.col = 0;
            gr.grid->addWidget(w, ++gr.row, 0, 1, -1);
            if (k == ControlKind::List) gr.list = w;
        } else {
            // A field without a prompt still goes to column 1, so that it lines up with the fields
            // that have one.
            gr.col = 1;
            gr.grid->addWidget(w, ++gr.row, 1, 1, span);
        }
        c.row = gr.row;
        // Fields keep their own width: the spare room goes to lists and texts.
        if (!wide) gr.grid->setAlignment(w, Qt::AlignLeft | Qt::AlignVCenter);
    }

    // Whether a control, or a control inside it, can use spare height.
    bool stretches(GWin& g, const GCtl& c) {
        // A list with no row count, or with more than kWholeListRows, can grow; one that asks for
        // 3 rows keeps its height.
        if (c.v.kind == ControlKind::List) return c.v.visibleRows <= 0 || c.v.visibleRows > kWholeListRows;
        if (c.v.kind == ControlKind::TextBox) return true;
        // Looks through the children by parent number, so a sheet stretches when a list sits on
        // one of its pages. The test on id keeps a control that names itself as its parent from
        // calling itself without end.
        for (auto& [id, child] : g.ctls)
            if (child.v.parent == c.v.id && id != c.v.id && stretches(g, child)) return true;
        return false;
    }

    // Rows that hold a list or a text take the spare height; a sheet of
    // fields stays as high as its fields; a container without any such row
    // keeps its controls together at the top.
    void spread(GWin& g) {
        // Must run once all controls of the window are placed, since it needs their rows and has
        // to know whether column 1 of a row stayed empty. The map notes for each container whether
        // some row takes the spare height.
        std::map<int, bool> any;
        for (auto& [id, c] : g.ctls) {
            if (c.row < 0 || !g.grids.count(c.v.parent)) continue;
            // A prompt alone on its row (a line of text) takes the whole row.
            QGridLayout* grid = g.grids[c.v.parent].grid;
            if (c.v.kind == ControlKind::Prompt && c.w && !grid->itemAtPosition(c.row, 1)) {
                grid->removeWidget(c.w);
                grid->addWidget(c.w, c.row, 0, 1, -1);
            }
            bool on = stretches(g, c);
            g.grids[c.v.parent].grid->setRowStretch(c.row, on ? 1 : 0);
            any[c.v.parent] = any[c.v.parent] || on;
        }
        // When no row stretches, an empty row after the last one takes all the spare height, and
        // that holds the controls at the top.
        for (auto& [id, gr] : g.grids)
            if (gr.grid && !any[id]) gr.grid->setRowStretch(gr.row + 1, 1);
    }

    void newGrid(GWin& g, int id, QWidget* holder) {
        auto* grid = new QGridLayout(holder);
        // Spare width goes to column 1, the fields, so the prompt column stays as narrow as its
        // longest prompt allows.
        grid->setColumnStretch(1, 1);
        g.grids[id].grid = grid;
    }

    void watch(GWin& g, QWidget* w, int id, Filter* f) {
        // The property is how the filter gets from a widget to its control. Several widgets may
        // carry the same number, as a list's table and viewport do. The window's own widgets get
        // the filter without the property, and so they read as id 0.
        w->setProperty("rtctl", id);
        w->installEventFilter(f);
    }

    void build(GWin& g, GCtl& c, Filter* f) {
        // Makes the Qt object for c.v, which open has filled in beforehand, and then watches,
        // places and applies it in that order. The signal handlers capture the window and control
        // numbers, not references to the records, because a record may be gone when a signal
        // fires.
        QWidget* parent = containerWidget(g, c.v.parent);
        int id = c.v.id;
        int win = g.v.id;
        switch (c.v.kind) {
        case ControlKind::Prompt:
            c.w = new QLabel(parent);
            break;
        case ControlKind::Entry: {
            auto* e = new QLineEdit(parent);
            e->setFixedWidth(entryWidth(e, c.v.picture));
            e->setProperty("rtpicture", QString::fromStdString(c.v.picture));
            // An entry gets either an input mask or a picture validator, never both. The picture
            // is also stored as a property so that pasteInto can use it without reaching the
            // control's record.
            if (std::string mask = patternMask(c.v.picture); !mask.empty()) e->setInputMask(qs(mask));
            else if (!c.v.picture.empty()) e->setValidator(new PictureValidator(c.v.picture, e));
            c.w = e;
            // Edits reach the procedure only from entries that ask for them.
            QObject::connect(e, &QLineEdit::textEdited, this, [this, win, id](const QString& t) {
                // textEdited fires for the user's changes and not for setText, so showing a value
                // from the procedure does not come back as an edit. The view is read at that
                // moment, because reportEdits may have changed since the entry was built.
                GWin* g = this->win(win);
                if (!g) return;
                auto it = g->ctls.find(id);
                if (it != g->ctls.end() && it->second.v.reportEdits) send(mk(Input::Edit, win, id, 0, 0, ss(t)));
            });
            break;
        }
        case ControlKind::TextBox: {
            auto* t = new LimitedText(parent);
            // Room for a paragraph: 60 characters by 8 lines.
            t->setMinimumSize(t->fontMetrics().horizontalAdvance(QString(60, QChar('n'))) + 2 * t->frameWidth() + 8,
                              t->fontMetrics().lineSpacing() * 8 + 2 * t->frameWidth() + 8);
            c.w = t;
            break;
        }
        case ControlKind::Spin: {
            // No signal is connected: the filter compares the value with the one shown when the
            // focus leaves and sends an Accept if they differ.
            auto* s = new QSpinBox(parent);
            c.w = s;
            break;
        }
        case ControlKind::Check: {
            auto* b = new QCheckBox(parent);
            // clicked comes from the user alone; setChecked in apply does not raise it, so there
            // is no echo to the procedure.
            QObject::connect(b, &QCheckBox::clicked, this, [this, win, id] { send(mk(Input::Press, win, id)); });
            c.w = b;
            break;
        }
        case ControlKind::Options: {
            auto* box = new QGroupBox(parent);
            // In a packed container the choices stand in a row.
            if (g.grids[c.v.parent].packed) new QHBoxLayout(box);
            else new QVBoxLayout(box);
            // The group starts without buttons. apply creates them when the number of items
            // differs, with ids counted from 1, so idClicked gives the choice's number directly.
            c.radios = new QButtonGroup(box);
            QObject::connect(c.radios, &QButtonGroup::idClicked, this,
                             [this, win, id](int index) { send(mk(Input::Choose, win, id, index)); });
            c.w = box;
            break;
        }
        case ControlKind::DropList:
        case ControlKind::DropCombo: {
            auto* cb = new QComboBox(parent);
            bool combo = c.v.kind == ControlKind::DropCombo;
            cb->setEditable(combo);
            // What is typed is the field's value; the list stays the procedure's.
            cb->setInsertPolicy(QComboBox::NoInsert);
            // As wide as its longest item (items may come after the window opened).
            cb->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            cb->setMinimumContentsLength(10);
            // Qt counts items from 0 and the runtime from 1, so the first item is sent as 1; apply
            // subtracts the 1 again. activated comes only from the user's choice.
            QObject::connect(cb, QOverload<int>::of(&QComboBox::activated), this,
                             [this, win, id](int index) { send(mk(Input::Choose, win, id, index + 1)); });
            // The line carries the same number as the combo, so an event that reaches either one
            // is handled as this control's.
            if (combo) watch(g, cb->lineEdit(), id, f);
            c.w = cb;
            break;
        }
        case ControlKind::List: {
            auto* holder = new QWidget(parent);
            auto* h = new QHBoxLayout(holder);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(0);
            auto* t = new ListTable(holder);
            // The header is replaced before the labels and the stretch are set, since those
            // settings go to the header in place at the time.
            if (hasGroups(c.v.columns)) t->setHorizontalHeader(new GroupHeader(c.v.columns, t));
            t->setColumnCount((int)c.v.columns.size());
            QStringList heads;
            for (auto& col : c.v.columns) heads << qs(col.heading);
            t->setHorizontalHeaderLabels(heads);
            t->horizontalHeader()->setStretchLastSection(true);
            t->verticalHeader()->hide();
            // The table holds just the rows the procedure sends, so its own scroll bar would say
            // nothing about the whole list. The separate bar stands for the position in the list
            // on a scale from 0 to 100, whatever the number of rows.
            t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            t->setSelectionBehavior(QAbstractItemView::SelectRows);
            t->setSelectionMode(QAbstractItemView::SingleSelection);
            t->setEditTriggers(QAbstractItemView::NoEditTriggers);
            auto* bar = new QScrollBar(Qt::Vertical, holder);
            bar->setRange(0, 100);
            bar->setPageStep(10);
            // A short list (a block of totals, say) asks for its rows; a long
            // one for kLeastListRows, and it reads as many whole rows as the
            // window leaves it.
            bool whole = c.v.visibleRows > 0 && c.v.visibleRows <= kWholeListRows;
            // A list asking for 3 rows is fitted to 3. One asking for 12, or giving no number, is
            // fitted to kLeastListRows (10), with kFewestListRows (5) as the lower limit.
            fitList(t, c.v.columns, whole ? c.v.visibleRows : kLeastListRows, kFewestListRows);
            h->addWidget(t, 1);
            h->addWidget(bar);
            // The procedure reads and pages by the rows one sees.
            t->whenRowsShownChange([this, win, id](int rows) { send(mk(Input::RowsShown, win, id, rows)); });
            // Rows are sent counted from 0, unlike choices and tabs, which count from 1.
            QObject::connect(t, &QTableWidget::cellPressed, this,
                             [this, win, id](int row, int) { send(mk(Input::Highlight, win, id, row)); });
            QObject::connect(t, &QTableWidget::cellDoubleClicked, this, [this, win, id](int row, int) {
                // The highlight goes first so that the procedure is on the clicked row when the
                // double click arrives. The double click itself is sent only when the window or
                // the list has asked for it.
                send(mk(Input::Highlight, win, id, row));
                if (alerted(win, id, Key::DoubleClick)) send(mk(Input::KeyPress, win, id, Key::DoubleClick));
            });
            // Arrow and page clicks become the same keys that the keyboard sends. Dragging falls
            // to the default and sends nothing; the position is reported once, by sliderReleased
            // below.
            QObject::connect(bar, &QScrollBar::actionTriggered, this, [this, win, id, bar](int action) {
                int key = 0;
                switch (action) {
                case QAbstractSlider::SliderSingleStepAdd: key = Key::Down; break;
                case QAbstractSlider::SliderSingleStepSub: key = Key::Up; break;
                case QAbstractSlider::SliderPageStepAdd: key = Key::PgDn; break;
                case QAbstractSlider::SliderPageStepSub: key = Key::PgUp; break;
                case QAbstractSlider::SliderToMinimum: key = Key::Home; break;
                case QAbstractSlider::SliderToMaximum: key = Key::End; break;
                default: break;
                }
                if (key) send(mk(Input::Scroll, win, id, key));
            });
            QObject::connect(bar, &QScrollBar::sliderReleased, this,
                             [this, win, id, bar] { send(mk(Input::Thumb, win, id, bar->sliderPosition())); });
            c.table = t;
            c.bar = bar;
            c.w = holder;
            // Keys come to the table, while the wheel and the right button come to its viewport,
            // so both are watched under the list's number.
            watch(g, t, id, f);
            watch(g, t->viewport(), id, f);
            break;
        }
        case ControlKind::Sheet: {
            auto* tabs = new QTabWidget(parent);
            // Tab and Enter move between fields alike, past the tab bar
            // (Ctrl+Tab changes the tab).
            tabs->tabBar()->setFocusPolicy(Qt::NoFocus);
            // currentChanged also fires when the code changes the page. That is why adding a page
            // and applying a view both block the sheet's signals.
            QObject::connect(tabs, &QTabWidget::currentChanged, this,
                             [this, win, id](int index) { send(mk(Input::TabChange, win, id, index + 1)); });
            c.w = tabs;
            break;
        }
        case ControlKind::Tab: {
            auto* page = new QWidget;
            auto& sheet = g.ctls[c.v.parent];
            if (auto* tabs = qobject_cast<QTabWidget*>(sheet.w)) {
                // Adding the first page makes it current and would send a TabChange while the
                // window is still being built.
                QSignalBlocker b(tabs);
                tabs->addTab(page, qs(c.v.text));
            }
            // The page is a container of its own: its children name this control as their parent
            // and are placed in this grid.
            newGrid(g, id, page);
            g.grids[id].packed = c.v.packed;
            c.w = page;
            return;   // placed by its sheet
        }
        case ControlKind::Group: {
            auto* box = new QGroupBox(parent);
            newGrid(g, id, box);
            g.grids[id].packed = c.v.packed;
            c.w = box;
            break;
        }
        case ControlKind::Button: {
            auto* b = new QPushButton(parent);
            // Goes through act, so text typed into the focused field is taken along with the
            // press.
            QObject::connect(b, &QPushButton::clicked, this, [this, win, id] { act(win, id); });
            c.w = b;
            break;
        }
        case ControlKind::Progress:
            c.w = new QProgressBar(parent);
            break;
        case ControlKind::Image:
            c.w = new QLabel(parent);
            break;
        case ControlKind::StatusBar: {
            QStatusBar* bar;
            if (g.main) {
                bar = g.main->statusBar();
            } else {
                // Only the frame has a status bar of its own to give. Any other window gets one
                // added to the outer layout, which comes below the body because the body was added
                // first.
                bar = new QStatusBar(g.content);
                if (g.outer) g.outer->addWidget(bar);
            }
            for (std::size_t i = 0; i < c.v.widths.size(); ++i) {
                auto* l = new QLabel(bar);
                // There is one zone per width. A width of 0 or less sets no minimum, and the last
                // zone takes the spare room.
                if (c.v.widths[i] > 0) l->setMinimumWidth(c.v.widths[i]);
                bar->addPermanentWidget(l, i + 1 == c.v.widths.size() ? 1 : 0);
                c.zones.push_back(l);
            }
            c.w = bar;
            apply(g, c, c.v);
            return;
        }
        case ControlKind::Menu: {
            QMenu* m;
            // A menu with parent 0 goes on the window's menu bar; any other becomes a submenu of
            // its parent, which must have been built before it.
            if (c.v.parent == 0) {
                QMenuBar* mb = g.main ? g.main->menuBar() : menuBarOf(g);
                m = mb->addMenu(qs(c.v.text));
            } else {
                auto& p = g.ctls[c.v.parent];
                m = p.menu ? p.menu->addMenu(qs(c.v.text)) : new QMenu(qs(c.v.text));
            }
            c.menu = m;
            apply(g, c, c.v);
            return;
        }
        case ControlKind::Tool: {
            // Tools live on the frame's toolbar, so one declared in another window makes nothing.
            if (!g.main) return;
            if (!g.toolbar) {
                g.toolbar = g.main->addToolBar(QStringLiteral("Ferramentas"));
                g.toolbar->setMovable(false);
            }
            c.action = g.toolbar->addAction(qs(c.v.text));
            c.action->setToolTip(qs(c.v.tip));
            QObject::connect(c.action, &QAction::triggered, this, [this, win, id] {
                // A toolbar click need not take the focus from the field being typed into, so a
                // FocusOut cannot be counted on. The field's value is sent first, then the press.
                acceptActiveTyped();
                send(mk(Input::Press, win, id));
            });
            apply(g, c, c.v);
            return;
        }
        case ControlKind::MenuItem: {
            auto& p = g.ctls[c.v.parent];
            if (!p.menu) return;
            // A separator keeps no action, so a later update of it finds nothing to show and
            // returns.
            if (c.v.separator) {
                p.menu->addSeparator();
                return;
            }
            c.action = p.menu->addAction(qs(c.v.text));
            bool frameMenu = (bool)g.main;
            QObject::connect(c.action, &QAction::triggered, this, [this, win, id, frameMenu] {
                // In a window's own menu the typed text belongs to the same window and can ride in
                // the same input. The frame's menu acts on another window, so the text goes as a
                // separate Accept under that window's number.
                if (!frameMenu) return act(win, id);
                acceptActiveTyped();
                send(mk(Input::Press, win, id));
            });
            apply(g, c, c.v);
            return;
        }
        }
        if (!c.w) return;
        watch(g, c.w, id, f);
        place(g, c, c.w);
        apply(g, c, c.v);
    }

    QMenuBar* menuBarOf(GWin& g) {
        // The bar is made with the first top-level menu and found again for the next. Only direct
        // children are searched, so a bar deeper inside some control is not mistaken for it.
        auto* mb = g.content->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
        if (!mb) {
            mb = new QMenuBar(g.content);
            if (g.outer) g.outer->setMenuBar(mb);
        }
        return mb;
    }

    bool alerted(int win, int id, int key) {
        GWin* g = this->win(win);
        if (!g) return false;
        // An alert on Key::Printable stands for every Key::Char. Other keys must match with their
        // modifiers, so an alert on Enter does not catch Ctrl+Enter.
        auto has = [&](const std::vector<int>& a) {
            for (int k : a)
                if (k == key || (k == Key::Printable && key == Key::Char)) return true;
            return false;
        };
        if (has(g->v.alerts)) return true;
        auto it = g->ctls.find(id);
        return it != g->ctls.end() && has(it->second.v.alerts);
    }

    // ---- Showing a control's view ---------------------------------------------
    void apply(GWin& g, GCtl& c, const ControlView& v) {
        // build passes c.v itself, so v and c.v may be the same object. Actions, menus and status
        // bar zones are handled first because the widget code further down does not apply to them.
        c.v = v;
        QWidget* w = c.w;
        if (c.action) {
            c.action->setText(qs(v.text));
            c.action->setEnabled(v.enabled);
            c.action->setVisible(!v.hidden);
            c.action->setStatusTip(qs(v.help));
            return;
        }
        if (c.menu) {
            c.menu->setTitle(qs(v.text));
            c.menu->menuAction()->setStatusTip(qs(v.help.empty() ? v.tip : v.help));
            c.menu->setEnabled(v.enabled);
            c.menu->menuAction()->setVisible(!v.hidden);
            return;
        }
        if (!c.zones.empty()) {
            // Items beyond the number of zones are not shown, and zones without an item keep their
            // text.
            for (std::size_t i = 0; i < c.zones.size() && i < v.items.size(); ++i) c.zones[i]->setText(qs(v.items[i]));
            return;
        }
        if (!w) return;
        // Showing the procedure's own values must not come back to it as user input. The block
        // covers only w itself, so inner widgets such as a list's table or a combo's line need
        // their own.
        QSignalBlocker block(w);
        if (v.kind == ControlKind::Tab) {
            auto& sheet = g.ctls[v.parent];
            if (auto* tabs = qobject_cast<QTabWidget*>(sheet.w)) {
                int i = tabs->indexOf(w);
                if (i >= 0) {
                    // Caption, enabling and visibility of a page belong to its tab, so they are
                    // set on the sheet by index and not on the page widget.
                    tabs->setTabText(i, qs(v.text));
                    tabs->setTabEnabled(i, v.enabled);
                    tabs->setTabVisible(i, !v.hidden);
                }
            }
            return;
        }
        w->setEnabled(v.enabled);
        w->setVisible(!v.hidden);
        w->setToolTip(qs(v.tip));
        // A negative colour means none given, and the widget keeps its own. The text colour goes
        // to two palette roles because labels draw with WindowText and entries with Text.
        if (v.fg.rgb >= 0 || v.bg.rgb >= 0) {
            QPalette p = w->palette();
            if (v.fg.rgb >= 0) p.setColor(QPalette::Text, QColor::fromRgb(v.fg.rgb)), p.setColor(QPalette::WindowText, QColor::fromRgb(v.fg.rgb));
            if (v.bg.rgb >= 0) p.setColor(QPalette::Base, QColor::fromRgb(v.bg.rgb));
            w->setPalette(p);
        }
        // An empty face or a size of 0 keeps the widget's own, while bold, italic and underline
        // are set outright once any part of the font is given.
        if (!v.font.face.empty() || v.font.size || v.font.bold || v.font.italic || v.font.underline) {
            QFont f = w->font();
            if (!v.font.face.empty()) f.setFamily(qs(v.font.face));
            if (v.font.size) f.setPointSize(v.font.size);
            f.setBold(v.font.bold);
            f.setItalic(v.font.italic);
            f.setUnderline(v.font.underline);
            w->setFont(f);
        }
        switch (v.kind) {
        case ControlKind::Prompt: static_cast<QLabel*>(w)->setText(qs(v.text)); break;
        case ControlKind::Entry: {
            auto* e = static_cast<QLineEdit*>(w);
            // The text is set only when it differs, since setText moves the cursor and drops the
            // selection under the user's hands. setModified comes after it, because setText clears
            // the flag.
            if (e->text() != qs(v.text)) e->setText(qs(v.text));
            e->setModified(v.edited);
            e->setReadOnly(v.readOnly);
            // Tab and Enter pass over what cannot be typed into; a click still selects it.
            e->setFocusPolicy(v.readOnly ? Qt::ClickFocus : Qt::StrongFocus);
            e->setEchoMode(v.password ? QLineEdit::Password : QLineEdit::Normal);
            // A picture that begins with n, in either case and with or without a leading "@",
            // aligns to the right: "n8" and "@N8" both do.
            if (!v.picture.empty() && (v.picture[0] == 'n' || v.picture[0] == 'N' ||
                                       (v.picture.size() > 1 && v.picture[0] == '@' && (v.picture[1] == 'n' || v.picture[1] == 'N'))))
                e->setAlignment(Qt::AlignRight);
            break;
        }
        case ControlKind::TextBox: {
            auto* t = static_cast<LimitedText*>(w);
            t->limit = v.maxChars;
            if (t->toPlainText() != qs(v.text)) t->setPlainText(qs(v.text));
            t->document()->setModified(v.edited);
            t->setReadOnly(v.readOnly);
            t->setFocusPolicy(v.readOnly ? Qt::ClickFocus : Qt::StrongFocus);
            break;
        }
        case ControlKind::Spin: {
            auto* s = static_cast<QSpinBox*>(w);
            // The range is set before the value, because setValue confines the value to the range
            // in force. A high that is not above low means no upper limit was given: low 1 and
            // high 0 give 1 to 1000000. A text that is not a number reads as 0 and is then raised
            // to low if need be.
            s->setRange(v.low, v.high > v.low ? v.high : 1000000);
            s->setValue(QString::fromStdString(v.text).toInt());
            s->setReadOnly(v.readOnly);
            break;
        }
        case ControlKind::Check: {
            auto* b = static_cast<QCheckBox*>(w);
            b->setText(qs(v.text));
            b->setChecked(v.checked);
            break;
        }
        case ControlKind::Options: {
            auto* box = static_cast<QGroupBox*>(w);
            if (!box->property("rtcaptionapart").toBool()) box->setTitle(qs(v.label));
            auto buttons = c.radios->buttons();
            // The buttons are made again only when their number changes; otherwise they are
            // relabelled in place, so one that has the focus keeps it. The list being walked is a
            // copy, so deleting buttons does not disturb it.
            if ((int)buttons.size() != (int)v.items.size()) {
                for (auto* b : buttons) delete b;
                for (std::size_t i = 0; i < v.items.size(); ++i) {
                    auto* r = new QRadioButton(qs(v.items[i]), box);
                    box->layout()->addWidget(r);
                    // Enter stops on the options as Tab does.
                    if (g.filter) watch(g, r, v.id, g.filter);
                    c.radios->addButton(r, (int)i + 1);
                }
            }
            for (std::size_t i = 0; i < v.items.size(); ++i)
                if (auto* b = c.radios->button((int)i + 1)) {
                    b->setText(qs(v.items[i]));
                    b->setEnabled(!v.readOnly);
                }
            // An exclusive group does not let its checked button be unchecked by itself. Lifting
            // that for a moment makes it possible to show a selection of 0, with no choice marked.
            c.radios->setExclusive(false);
            for (auto* b : c.radios->buttons()) b->setChecked(c.radios->id(b) == v.selection);
            c.radios->setExclusive(true);
            break;
        }
        case ControlKind::DropList:
        case ControlKind::DropCombo: {
            auto* cb = static_cast<QComboBox*>(w);
            QStringList items;
            for (auto& i : v.items) items << shownItem(i);
            QStringList now;
            for (int i = 0; i < cb->count(); ++i) now << cb->itemText(i);
            // The items are loaded again only when they differ, because clear also drops the
            // current item.
            if (now != items) {
                cb->clear();
                cb->addItems(items);
            }
            // A selection of 0 becomes index -1, which shows no item. For an editable combo this
            // also changes the text of its line, so the typed text is put in afterwards.
            cb->setCurrentIndex(v.selection - 1);
            if (v.kind == ControlKind::DropCombo && cb->lineEdit()) {
                QSignalBlocker b2(cb->lineEdit());
                cb->lineEdit()->setText(qs(v.text));
                cb->lineEdit()->setModified(v.edited);
            }
            break;
        }
        case ControlKind::List: {
            auto* t = c.table;
            t->setRowCount((int)v.rows.size());
            for (int r = 0; r < (int)v.rows.size(); ++r)
                for (int col = 0; col < (int)v.rows[r].size() && col < t->columnCount(); ++col) {
                    auto* item = t->item(r, col);
                    // Cells are reused from one page of rows to the next and created only when
                    // missing.
                    if (!item) {
                        item = new QTableWidgetItem;
                        t->setItem(r, col, item);
                    }
                    item->setText(qs(v.rows[r][col]));
                    CellStyle st = r < (int)v.rowStyles.size() ? v.rowStyles[r].cell(col) : CellStyle{};
                    QFont f = t->font();
                    f.setBold(st.bold);
                    item->setFont(f);
                    // Since cells are reused, a colour that is not given must be cleared, or the
                    // cell would keep that of the row shown there before.
                    if (st.background >= 0) item->setBackground(QColor(QRgb(st.background)));
                    else item->setData(Qt::BackgroundRole, QVariant());
                    if (st.text >= 0) item->setForeground(QColor(QRgb(st.text)));
                    else item->setData(Qt::ForegroundRole, QVariant());
                    Align a = col < (int)v.columns.size() ? v.columns[col].align : Align::Left;
                    item->setTextAlignment(a == Align::Center ? Qt::AlignCenter
                                           : a == Align::Right ? (Qt::AlignRight | Qt::AlignVCenter)
                                                               : (Qt::AlignLeft | Qt::AlignVCenter));
                }
            {
                QSignalBlocker bt(t);
                // The selection of a list counts rows from 0 and is negative for none, unlike the
                // selection of options, combos and sheets, which counts from 1.
                if (v.selection >= 0) t->selectRow(v.selection);
                else t->clearSelection();
            }
            QSignalBlocker bb(c.bar);
            c.bar->setValue(v.thumb);
            c.bar->setEnabled(v.enabled);
            break;
        }
        case ControlKind::Sheet: {
            auto* tabs = static_cast<QTabWidget*>(w);
            // A selection below 1 leaves the page the user is on.
            if (v.selection >= 1) tabs->setCurrentIndex(v.selection - 1);
            break;
        }
        case ControlKind::Group: static_cast<QGroupBox*>(w)->setTitle(qs(v.text)); break;
        case ControlKind::Button: {
            auto* b = static_cast<QPushButton*>(w);
            b->setText(qs(v.text));
            b->setDefault(v.isDefault);
            break;
        }
        case ControlKind::Progress: {
            auto* p = static_cast<QProgressBar*>(w);
            p->setRange(v.low, v.high);
            p->setValue(v.value);
            break;
        }
        case ControlKind::Image: {
            QPixmap px(qs(v.icon));
            static_cast<QLabel*>(w)->setPixmap(px);
            break;
        }
        default: break;
        }
    }

    // ---- Window operations ----------------------------------------------------
    void open(const WindowView& v) {
        GWin& g = wins[v.id];
        g.v = v;
        // From here on each control's view lives in its own GCtl; a second copy in the window's
        // view would go stale.
        g.v.controls.clear();
        g.epoch = v.focusEpoch;
        auto* f = new Filter(this, v.id);
        g.filter = f;
        if (v.frame) {
            auto* main = new QMainWindow;
            auto* area = new QMdiArea(main);
            main->setCentralWidget(area);
            frame = main;
            mdi = area;
            g.main = main;
            g.content = main;
            main->setWindowTitle(qs(v.caption));
            main->setWindowIcon(programIcon());
            QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                             : QRect(0, 0, 1024, 768);
            QRect at = v.remembered ? QRect(v.geometry.x, v.geometry.y, v.geometry.width, v.geometry.height)
                                    : centred(QSize(v.geometry.width, v.geometry.height), screen);
            at = clamped(at, screen, QSize(320, 200));
            // Showing and placing the window raises several resize and move events. They are held
            // back, and the final place is reported once by geometryChanged at the end.
            g.settingGeometry = true;
            main->resize(at.size());
            main->move(at.topLeft());
            main->installEventFilter(f);
            // The viewport is watched as well, because its size, and not that of the frame, is the
            // area the child windows have; its Resize updates the screen rectangle.
            area->viewport()->installEventFilter(f);
            f->setParent(main);
            // Tells a child window that it has come to the front. Qt passes null when no child is
            // active any more, and nothing is sent then.
            QObject::connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* s) {
                if (!s) return;
                for (auto& [id, w] : wins)
                    if (w.sub == s) {
                        // Activated it gives the focus to its first control that
                        // takes a click (a read-only id): the procedure's stands.
                        if (std::exchange(w.firstActivation, false)) focusControl(w, w.v.focus, w.v.caretAtEnd);
                        send(mk(Input::Activate, id));
                    }
            });
            // Controls are built in the order given, so a container must come before the controls
            // it holds.
            for (auto& c : v.controls) {
                auto& gc = g.ctls[c.id];
                gc.v = c;
                build(g, gc, f);
            }
            if (v.maximized) main->showMaximized();
            else main->show();
            if (!v.maximized) keepOnScreen(main, screen);
            g.settingGeometry = false;
            updateScreen();
            geometryChanged(v.id);
            return;
        }
        auto* content = new QWidget;
        g.outer = new QVBoxLayout(content);
        auto* body = new QWidget(content);
        // The body takes all the spare height, so a menu bar above it and a status bar below it
        // keep theirs.
        g.outer->addWidget(body, 1);
        g.content = content;
        g.body = body;
        newGrid(g, 0, body);
        g.grids[0].packed = v.packed;
        f->setParent(content);
        content->installEventFilter(f);
        for (auto& c : v.controls) {
            auto& gc = g.ctls[c.id];
            gc.v = c;
            build(g, gc, f);
        }
        spread(g);
        content->setWindowTitle(qs(v.caption));
        content->setWindowIcon(programIcon());
        // Forms and other dialogs open centred; lists cascade.
        bool dialog = true;
        for (auto& [id, c] : g.ctls)
            if (c.v.kind == ControlKind::List && c.v.parent == 0) dialog = false;
        QWidget* top = content;
        QRect area;
        if (mdi) {
            auto* sub = mdi->addSubWindow(content);
            // Gui::close deletes the child window itself, after the procedure has agreed to close.
            sub->setAttribute(Qt::WA_DeleteOnClose, false);
            sub->setWindowIcon(programIcon());
            g.sub = sub;
            sub->installEventFilter(f);
            top = sub;
            area = QRect(QPoint(0, 0), mdi->viewport()->size());
        } else {
            auto* sc = QGuiApplication::primaryScreen();
            area = sc ? sc->availableGeometry() : QRect(0, 0, 1024, 768);
        }
        // Remembered places win; else the size the controls ask for.
        QRect at;
        if (v.remembered) {
            at = QRect(v.geometry.x, v.geometry.y, v.geometry.width, v.geometry.height);
        } else {
            // What the controls ask for, and never less than the designed size.
            QSize want = top->sizeHint().expandedTo(top->minimumSizeHint());
            // The designed size is that of the content, so the child window's borders are added
            // before comparing. With hints of 420x330 for the child window and 410x300 for its
            // content, the extra is 10x30; a designed size of 500x200 becomes 510x230, and the
            // window opens at 510x330.
            QSize frameExtra = top == content ? QSize() : top->sizeHint() - content->sizeHint();
            want = want.expandedTo(QSize(v.minWidth, v.minHeight) + frameExtra);
            // The caption whole beside the title bar's buttons.
            want.setWidth(std::max(want.width(), top->fontMetrics().horizontalAdvance(qs(v.caption)) + 120));
            at = dialog ? centred(want, area) : QRect(area.topLeft() + QPoint(v.geometry.x, v.geometry.y), want);
        }
        at = clamped(at, area, top->minimumSizeHint());
        g.settingGeometry = true;
        top->resize(at.size());
        top->move(at.topLeft());
        // Equal minimum and maximum sizes are also how grow recognises a fixed window later.
        if (!v.resizable) top->setFixedSize(top->size());
        else if (v.keepOpeningSize) top->setMinimumSize(at.size());
        if (v.maximized) top->showMaximized();
        else top->show();
        // Only a window standing alone needs this: a child window's borders are part of its own
        // size, which has already been fitted to the area.
        if (!mdi && !v.maximized) keepOnScreen(top, area);
        g.settingGeometry = false;
        geometryChanged(v.id);
        // The view is compared with itself here, so neither geometry nor focus changes; only
        // caption, cursor and enabled state are set. The first focus therefore needs the call that
        // follows.
        applyWindow(g, g.v);
        focusControl(g, v.focus, v.caretAtEnd);
    }

    static QRect centred(QSize size, const QRect& area) {
        // A 400x300 window in a 1000x800 area goes to 300,250 from the area's corner. One larger
        // than the area gets offset 0 and starts at the corner.
        return QRect(area.x() + std::max(0, (area.width() - size.width()) / 2),
                     area.y() + std::max(0, (area.height() - size.height()) / 2), size.width(), size.height());
    }

    // A shown top-level window with its title bar and borders inside the
    // area: they are known only once it is shown. The top left wins when
    // the window is larger than the area.
    static void keepOnScreen(QWidget* w, const QRect& area) {
        QRect f = w->frameGeometry();
        // The left and top tests count the shift already found. With an area from 0 to 999 and a
        // frame from 50 to 1099, dx is first -100; that would put the left edge at -50, so dx
        // becomes -50 and the frame starts at 0.
        int dx = 0, dy = 0;
        if (f.right() > area.right()) dx = area.right() - f.right();
        if (f.left() + dx < area.left()) dx = area.left() - f.left();
        if (f.bottom() > area.bottom()) dy = area.bottom() - f.bottom();
        if (f.top() + dy < area.top()) dy = area.top() - f.top();
        if (dx || dy) w->move(w->pos() + QPoint(dx, dy));
    }

    // Inside the area, at least `least` (unless the area is smaller).
    static QRect clamped(QRect r, const QRect& area, QSize least) {
        // The size is raised to the least first and cut to the area last, so the area wins. This
        // also keeps the upper bounds given to std::clamp from falling below the lower ones, which
        // it requires.
        QSize size = r.size().expandedTo(least).boundedTo(area.size());
        int x = std::clamp(r.x(), area.x(), area.x() + area.width() - size.width());
        int y = std::clamp(r.y(), area.y(), area.y() + area.height() - size.height());
        return QRect(QPoint(x, y), size);
    }

    // The next widget of the window that takes the focus by Tab.
    void focusNext(GWin& g, QWidget* from) {
        // An editable combo's line is part of the combo: the next control is after both.
        if (auto* cb = qobject_cast<QComboBox*>(from->parentWidget()); cb && cb->lineEdit() == from) from = cb;
        QWidget* n = from->nextInFocusChain();
        // The focus chain is a ring, so the walk ends on coming back to the start; the counter
        // bounds it in case the start is never met again. If nothing fits, the focus stays where
        // it is.
        for (int guard = 0; n && n != from && guard < 10000; ++guard, n = n->nextInFocusChain()) {
            if (!g.content->isAncestorOf(n) || from->isAncestorOf(n)) continue;
            // Only controls count, known by their number, and only those reached by Tab: a
            // read-only field has ClickFocus and is passed over.
            if ((n->focusPolicy() & Qt::TabFocus) && n->isEnabled() && n->isVisibleTo(g.content) &&
                n->property("rtctl").isValid()) {
                n->setFocus(Qt::TabFocusReason);
                if (auto* e = lineOf(n)) e->selectAll();
                return;
            }
        }
    }

    void focusControl(GWin& g, int id, bool caretAtEnd = false) {
        auto it = g.ctls.find(id);
        if (it == g.ctls.end()) return;
        // A list's w is only the holder; the keys must go to its table.
        QWidget* w = it->second.table ? it->second.table : it->second.w;
        if (!w) return;
        w->setFocus(Qt::OtherFocusReason);
        if (auto* e = lineOf(w)) {
            if (caretAtEnd) e->end(false);   // a key typed next appends, as in a locator
            else e->selectAll();
        }
    }

    void applyWindow(GWin& g, const WindowView& v) {
        // The old view is kept because several steps below act on what changed and not on what the
        // view says.
        WindowView before = g.v;
        g.v = v;
        g.v.controls.clear();
        if (g.main) {
            g.main->setWindowTitle(qs(v.caption));
            if (g.main->menuBar()) g.main->menuBar()->setEnabled(v.enabled);
            g.main->setCursor(v.cursor == Cursor::Wait ? Qt::WaitCursor : Qt::ArrowCursor);
            return;
        }
        QWidget* top = g.sub ? static_cast<QWidget*>(g.sub) : g.content.data();
        if (!top) return;
        g.content->setWindowTitle(qs(v.caption));
        if (g.sub) g.sub->setWindowTitle(qs(v.caption));
        top->setEnabled(v.enabled);
        g.content->setCursor(v.cursor == Cursor::Wait ? Qt::WaitCursor : Qt::ArrowCursor);
        if (v.maximized != before.maximized) {
            if (v.maximized) top->showMaximized();
            else top->showNormal();
        }
        QRect now(top->pos(), top->size());
        // The window moves only when the procedure changed the geometry in its view. A view sent
        // for some other reason may still carry an old place, and applying it would undo the
        // user's own move or resize.
        if (!v.maximized && !v.minimized &&
            QRect(v.geometry.x, v.geometry.y, v.geometry.width, v.geometry.height) != now &&
            !(before.geometry == v.geometry)) {
            g.settingGeometry = true;
            top->resize(v.geometry.width, v.geometry.height);
            top->move(v.geometry.x, v.geometry.y);
            g.settingGeometry = false;
        }
        // A view sent for a new caption carries the same epoch and leaves the focus alone. The new
        // number is stored before the focus moves, so the Focus input that the move causes already
        // carries it.
        if (v.focusEpoch > g.epoch) {
            g.epoch = v.focusEpoch;
            focusControl(g, v.focus, v.caretAtEnd);
        } else if (v.enabled && !before.enabled) {
            // A message answered or a called window (a picker) closed: this
            // window comes back to the front with the focus where it was.
            top->window()->activateWindow();
            if (g.sub && mdi) mdi->setActiveSubWindow(g.sub);
            focusControl(g, v.focus);
        }
    }

    void updateWindow(const WindowView& v) {
        if (GWin* g = win(v.id)) applyWindow(*g, v);
    }

    void update(int window, const ControlView& v) {
        GWin* g = win(window);
        if (!g) return;
        auto it = g->ctls.find(v.id);
        if (it == g->ctls.end()) return;
        // A reference into the record that apply overwrites, so the comparison must be made before
        // the call.
        const ControlView& was = it->second.v;
        bool more = (was.hidden && !v.hidden) || (was.text != v.text && (v.kind == ControlKind::Prompt ||
                                                                          v.kind == ControlKind::Check ||
                                                                          v.kind == ControlKind::Button)) ||
                    was.items != v.items;
        apply(*g, it->second, v);
        // Put off until control returns to the event loop, when the layouts have had a chance to
        // take in the change. The window's number is passed, since the window may be closed by
        // then.
        if (more) QTimer::singleShot(0, this, [this, window] { grow(window); });
    }

    // A control shown or a caption made longer after the window opened may
    // need more room: the window grows as far as its area allows.
    void grow(int window) {
        GWin* g = win(window);
        if (!g || g->main || !g->content) return;
        QWidget* top = g->sub ? static_cast<QWidget*>(g->sub) : g->content.data();
        if (top->isMaximized() || top->isMinimized()) return;
        // The window only grows: one of 300x200 whose controls need at least 340x180 becomes
        // 340x200.
        QSize want = top->size().expandedTo(top->minimumSizeHint());
        if (want == top->size()) return;
        QRect area = g->sub && mdi ? QRect(QPoint(0, 0), mdi->viewport()->size())
                                   : QGuiApplication::primaryScreen()->availableGeometry();
        // Near the right or bottom edge the larger window is also moved back into the area.
        QRect at = clamped(QRect(top->pos(), want), area, QSize());
        bool fixed = top->minimumSize() == top->maximumSize();
        if (fixed) top->setFixedSize(at.size());
        else top->resize(at.size());
        top->move(at.topLeft());
    }

    void close(int window) {
        GWin* g = win(window);
        if (!g) return;
        if (g->main) {
            if (frame == g->main) {
                // The children go with the frame: forget them, so that their
                // procedures' last updates find nothing to touch.
                for (auto it = wins.begin(); it != wins.end();)
                    if (it->first != window && it->second.sub) it = wins.erase(it);
                    else ++it;
                g = win(window);
                // The frame widget lives on until its deferred deletion, so these are cleared by
                // hand; windows opened meanwhile must not be put into it.
                frame = nullptr;
                mdi = nullptr;
            }
            g->main->hide();
            // Deletion is deferred, so that events still in progress for the window can finish.
            g->main->deleteLater();
        } else if (g->sub) {
            QPointer<QMdiSubWindow> sub = g->sub;
            if (mdi) mdi->removeSubWindow(sub);
            if (sub) sub->deleteLater();
            if (g->content) g->content->deleteLater();
        } else if (g->content) {
            g->content->hide();
            g->content->deleteLater();
        }
        // From here on win gives null for this number, so updates and signals that arrive late
        // have no effect. With the last window gone the area is measured again.
        wins.erase(window);
        if (wins.empty()) updateScreen();
    }

    // Geometry changes made by the user reach the procedure.
    void geometryChanged(int window) {
        GWin* g = win(window);
        if (!g || g->settingGeometry) return;
        QWidget* top = g->main ? g->main.data() : g->sub ? static_cast<QWidget*>(g->sub) : g->content.data();
        if (!top) return;
        Input in = mk(Input::Geometry, window);
        QRect r(top->pos(), top->size());
        in.rect = {r.x(), r.y(), r.width(), r.height()};
        // The state goes in value: 2 for minimized, 1 for maximized, 0 for normal.
        in.value = top->isMinimized() ? 2 : top->isMaximized() ? 1 : 0;
        send(in);
    }

    // ---- Questions ------------------------------------------------------------
    void ask(const Question& q, std::function<void(int)> answer) {
        // A question can end in more than one way, say a click and then the box being destroyed,
        // so all handlers share one holder. The first to reply empties it before calling the
        // answer; later replies find it empty and do nothing.
        auto once = std::make_shared<std::function<void(int)>>(std::move(answer));
        auto reply = [once](int v) {
            if (*once) {
                auto fn = std::move(*once);
                *once = nullptr;
                fn(v);
            }
        };
        if (q.popup) {
            auto* m = new QMenu;
            int n = 0;
            // Items are parted by "|", where "-" is a separator and a leading "~" marks a disabled
            // item. Separators and empty parts take no number but disabled items do:
            // "Open|-|~Delete|Print" numbers Open 1, Delete 2 and Print 3.
            for (auto& part : QString::fromStdString(q.items).split('|')) {
                if (part == "-") { m->addSeparator(); continue; }
                if (part.isEmpty()) continue;
                ++n;
                bool off = part.startsWith('~');
                auto* a = m->addAction(off ? part.mid(1) : part);
                a->setEnabled(!off);
                QObject::connect(a, &QAction::triggered, m, [reply, n] { reply(n); });
            }
            QObject::connect(m, &QMenu::aboutToHide, m, [m, reply] {
                // The menu can hide before the chosen action reports itself. Putting the 0 off by
                // one turn of the event loop lets the real choice reply first; 0 then counts only
                // when nothing was chosen.
                QTimer::singleShot(0, m, [m, reply] {
                    reply(0);
                    m->deleteLater();
                });
            });
            m->popup(QCursor::pos());
            return;
        }
        auto* box = new QMessageBox(frame ? static_cast<QWidget*>(frame.data()) : nullptr);
        box->setWindowFlag(Qt::Dialog);
        box->setWindowModality(Qt::NonModal);   // the procedure's own windows are disabled instead
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowTitle(qs(q.box.caption));
        // A "|" in the message stands for a line break.
        box->setText(qs(q.box.text).replace('|', '\n'));
        switch (q.box.icon) {
        case Icon::Exclamation: box->setIcon(QMessageBox::Warning); break;
        case Icon::Stop: box->setIcon(QMessageBox::Critical); break;
        case Icon::Question: box->setIcon(QMessageBox::Question); break;
        case Icon::Information: box->setIcon(QMessageBox::Information); break;
        default: break;
        }
        int def = q.box.defaultButton;
        // A question without buttons gets Ok, and one without a default takes its first button.
        auto list = buttonsOf(q.box.buttons ? q.box.buttons : Ok);
        if (!def && !list.empty()) def = list.front();
        for (int b : list) {
            auto role = (b == Cancel || b == No || b == Abort) ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
            QPushButton* pb = box->addButton(qs(buttonCaption(b)), role);
            QObject::connect(pb, &QPushButton::clicked, box, [reply, b] { reply(b); });
            if (b == def) box->setDefaultButton(pb);
        }
        int refusing = refusingAnswer(q.box);
        // Covers every way the box can go without a click. After a click the answer has already
        // been given, so this reply does nothing.
        QObject::connect(box, &QObject::destroyed, this, [reply, refusing] { reply(refusing); });
        box->show();
        box->raise();
        box->activateWindow();
    }

    Rect screen() {
        std::lock_guard g(screenLock);
        return screenRect;
    }

    // ---- Frame commands -----------------------------------------------------
    template <class E>
    static bool edit(QWidget* w, FrameCommand c) {
        auto* e = qobject_cast<E*>(w);
        // The result tells only whether the widget was of this kind, so the caller can chain the
        // kinds with || and stop at the one that fits.
        if (!e) return false;
        if (c == FrameCommand::Cut) e->cut();
        if (c == FrameCommand::Copy) e->copy();
        if (c == FrameCommand::Paste) e->paste();
        return true;
    }

    // Minimized windows in a row along the bottom of the area.
    void arrangeIcons() {
        int x = 0;
        const int bottom = mdi->viewport()->height();
        for (QMdiSubWindow* s : mdi->subWindowList()) {
            if (!s->isMinimized()) continue;
            QSize size = s->size();
            if (x > 0 && x + size.width() > mdi->viewport()->width()) x = 0;
            s->move(x, bottom - size.height());
            x += size.width();
        }
    }

    void command(FrameCommand c) {
        if (c == FrameCommand::Cut || c == FrameCommand::Copy || c == FrameCommand::Paste) {
            QWidget* w = QApplication::focusWidget();
            if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit()) w = combo->lineEdit();
            // When the menu or a button holds the focus, the command goes to the text field that
            // had it last. That pointer is null if the field has been deleted since.
            if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QPlainTextEdit*>(w) && !qobject_cast<QTextEdit*>(w))
                w = lastEdit;
            if (!w) return;
            if (auto* le = qobject_cast<QLineEdit*>(w)) {
                // The selection it had when the menu took the focus.
                QVariant at = le->property("rtselection");
                // The point holds the start and length noted when the focus left. They are used
                // only while the text is the same, since otherwise they would mark other
                // characters.
                if (!le->hasSelectedText() && at.isValid() && le->text() == le->property("rtselected").toString())
                    le->setSelection(at.toPoint().x(), at.toPoint().y());
                // An entry pastes through pasteInto to keep to its picture, so the general branch
                // below leaves out that one case.
                if (c == FrameCommand::Paste) pasteInto(le);
            }
            if (c != FrameCommand::Paste || !qobject_cast<QLineEdit*>(w))
                edit<QLineEdit>(w, c) || edit<QPlainTextEdit>(w, c) || edit<QTextEdit>(w, c);
            // Gives the focus back to the field, so the user can go on typing after using the
            // menu.
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (!mdi) return;
        if (c == FrameCommand::Tile) mdi->tileSubWindows();
        if (c == FrameCommand::Cascade) mdi->cascadeSubWindows();
        if (c == FrameCommand::ArrangeIcons) arrangeIcons();
    }
};

// Sends the text typed into a field and not yet accepted; false when there is none.
bool Filter::acceptTyped(QObject* o, int id) {
    std::string text;
    if (!takeTyped(o, text)) return false;
    gui_->send(mk(Input::Accept, window_, id, 0, 0, text));
    return true;
}

// Keys, focus, close and geometry of a window's widgets.
bool Filter::eventFilter(QObject* o, QEvent* e) {
    // Returning false lets the widget handle the event as usual, and true swallows it. Most cases
    // end in the false at the bottom.
    GWin* g = gui_->win(window_);
    if (!g) return false;
    // An id of 0 means the widget is one of the window's own and not a control.
    int id = o->property("rtctl").isValid() ? o->property("rtctl").toInt() : 0;
    switch (e->type()) {
    case QEvent::FocusIn:
        if (id) gui_->send(mk(Input::Focus, window_, id));
        if (qobject_cast<QLineEdit*>(o) || qobject_cast<QPlainTextEdit*>(o)) gui_->lastEdit = static_cast<QWidget*>(o);
        break;
    case QEvent::FocusOut: {
        if (!id) break;
        if (auto* le = qobject_cast<QLineEdit*>(o)) {
            // Noted for Gui::command, which restores the selection if a menu command follows.
            le->setProperty("rtselection", le->hasSelectedText() ? QVariant(QPoint(le->selectionStart(), (int)le->selectedText().size()))
                                                                 : QVariant());
            le->setProperty("rtselected", le->text());
        }
        // Typed text is the usual case and has been sent once this succeeds. Otherwise a spin box
        // is checked by value, since arrow clicks change it without typing: if "5" was shown and
        // it now holds 7, "7" is sent.
        if (acceptTyped(o, id)) {
        } else if (auto* sb = qobject_cast<QSpinBox*>(o)) {
            auto it = g->ctls.find(id);
            if (it != g->ctls.end() && QString::number(sb->value()) != qs(it->second.v.text))
                gui_->send(mk(Input::Accept, window_, id, 0, 0, ss(QString::number(sb->value()))));
        }
        break;
    }
    case QEvent::ShortcutOverride: {
        // The window's own buttons answer their letters before the frame's
        // menu does: the key then comes as a key press (below).
        auto* ke = static_cast<QKeyEvent*>(e);
        if (!g->main && gui_->mnemonicButton(*g, ke)) {
            e->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(e);
        std::string text;
        int key = keyCode(ke, &text);
        if (!key) break;
        // Keys the procedure has asked for come before everything else, so an alert on Escape or
        // Enter replaces the built-in handling below.
        if (gui_->alerted(window_, id, key)) {
            gui_->send(mk(Input::KeyPress, window_, id, key, 0, text));
            return true;
        }
        if (!g->main)
            if (int button = gui_->mnemonicButton(*g, ke)) {
                gui_->act(window_, button);
                return true;
            }
        auto it = g->ctls.find(id);
        GCtl* c = it == g->ctls.end() ? nullptr : &it->second;
        ControlKind k = c ? c->v.kind : ControlKind::Prompt;
        if (ke->key() == Qt::Key_Escape) {
            // The frame closes only by its menu or its close box.
            if (g->main) return true;
            // Text typed but not yet accepted counts: the procedure sees it
            // before it decides whether closing loses anything.
            gui_->act(window_, 0, Input::Close);
            return true;
        }
        if (ke->matches(QKeySequence::Paste)) {
            if (auto* le = qobject_cast<QLineEdit*>(o)) {
                // pasteInto cuts the text to fit, where the validator would turn down an overlong
                // paste as a whole.
                pasteInto(le);
                return true;
            }
        }
        // The keypad's decimal point types a comma, unless the window turned that off.
        if ((ke->modifiers() & Qt::KeypadModifier) && (ke->key() == Qt::Key_Period || ke->key() == Qt::Key_Comma)) {
            if (auto* le = qobject_cast<QLineEdit*>(o)) {
                le->insert(g->v.keypadComma ? "," : ".");
                le->setModified(true);
                return true;
            }
        }
        if (c && k == ControlKind::List) {
            // The table shows only one page of the list, so it must not move by itself: the
            // procedure gets the key and sends back the rows and the selection to show.
            switch (key) {
            case Key::Up: case Key::Down: case Key::PgUp: case Key::PgDn: case Key::Home: case Key::End:
                gui_->send(mk(Input::Scroll, window_, id, key));
                return true;
            case Key::Ctrl | Key::Home: case Key::Ctrl | Key::End:   // the table's first or last row
                gui_->send(mk(Input::Scroll, window_, id, key & ~Key::Ctrl));
                return true;
            default: break;
            }
        }
        if (key == Key::Enter) {
            if (!c) break;
            if (k == ControlKind::Button) {
                // The focus is on the button itself, so there is no typed text to take along.
                gui_->send(mk(Input::Press, window_, id));
                return true;
            }
            if (k == ControlKind::TextBox) break;            // a line break
            if (k == ControlKind::List || !g->v.enterAsTab) {
                // The default button, with the text typed here accepted first.
                bool pressed = false;
                // The button gets the typed text with its press through act. Without a default
                // button that can be pressed, the text alone is accepted and the focus stays.
                for (auto& [bid, b] : g->ctls)
                    if (b.v.kind == ControlKind::Button && b.v.isDefault && b.v.enabled && !b.v.hidden && b.w &&
                        b.w->isVisible()) {
                        gui_->act(window_, bid);
                        pressed = true;
                        break;
                    }
                if (!pressed) acceptTyped(o, id);
                return true;
            }
            // Enter moves on like Tab.
            acceptTyped(o, id);
            if (auto* w = qobject_cast<QWidget*>(o)) gui_->focusNext(*g, w);
            return true;
        }
        break;
    }
    case QEvent::StatusTip:
        // A menu item's help in the status bar's first zone while it is
        // highlighted (the zones leave no room for Qt's own message).
        if (o == g->main) {
            // An empty tip means the highlight has left the item, and the zone gets back the text
            // from its view.
            QString tip = static_cast<QStatusTipEvent*>(e)->tip();
            for (auto& [cid, c] : g->ctls)
                if (!c.zones.empty())
                    c.zones[0]->setText(tip.isEmpty() && !c.v.items.empty() ? qs(c.v.items[0]) : tip);
            return true;
        }
        break;
    case QEvent::ContextMenu:
        if (id && gui_->alerted(window_, id, Key::MouseRight)) {
            gui_->send(mk(Input::KeyPress, window_, id, Key::MouseRight));
            return true;
        }
        break;
    case QEvent::Wheel:
        if (id) {
            auto it = g->ctls.find(id);
            if (it != g->ctls.end() && it->second.table) {
                // Each wheel event asks for three single rows. A purely sideways movement has dy 0
                // and asks for none, but it is still swallowed, so the table never scrolls on its
                // own.
                int dy = static_cast<QWheelEvent*>(e)->angleDelta().y();
                int key = dy < 0 ? Key::Down : Key::Up;
                for (int i = 0; i < 3 && dy != 0; ++i) gui_->send(mk(Input::Scroll, window_, id, key));
                return true;
            }
        }
        break;
    case QEvent::Close:
        if (!id && (o == g->sub || o == g->content || o == g->main)) {
            // The procedure decides: the close box is a request, with the
            // text typed into the focused field taken first.
            gui_->act(window_, 0, Input::Close);
            // An accepted close event would let Qt close the widget. It stays open until the
            // procedure answers by calling close.
            e->ignore();
            return true;
        }
        break;
    case QEvent::Resize:
        // The frame's filter also sits on the viewport, whose resizing changes the area for child
        // windows but not the frame's own geometry.
        if (g->main) {
            gui_->updateScreen();
            if (o == g->main) gui_->geometryChanged(window_);
            break;
        }
        if (!id) gui_->geometryChanged(window_);
        break;
    case QEvent::WindowActivate:
        // Child windows are left out, because the frame reports their activation through
        // subWindowActivated.
        if (!id && (o == g->main || (o == g->content && !g->sub))) gui_->send(mk(Input::Activate, window_));
        break;
    case QEvent::Move:
    case QEvent::WindowStateChange:
        if (!id && (!g->main || o == g->main)) gui_->geometryChanged(window_);
        break;
    default:
        break;
    }
    return false;
}

// The procedure-side face of the backend: every call is queued to the GUI.
class QtBackend : public Backend {
public:
    explicit QtBackend(Gui* gui) : gui_(gui) {}
    void open(const WindowView& w) override {
        // The view is captured by value, since the call runs later, when the caller's object may
        // be gone.
        post([w](Gui* g) { g->open(w); });
    }
    void close(int window) override {
        post([window](Gui* g) { g->close(window); });
    }
    void update(int window, const ControlView& c) override {
        post([window, c](Gui* g) { g->update(window, c); });
    }
    void updateWindow(const WindowView& w) override {
        post([w](Gui* g) { g->updateWindow(w); });
    }
    void beep(int) override {
        post([](Gui*) { QApplication::beep(); });
    }
    void command(FrameCommand c) override {
        post([c](Gui* g) { g->command(c); });
    }
    void ask(const Question& q, std::function<void(int)> answer) override {
        // The answer is moved along with the question and will be called on the Gui's thread, not
        // the caller's.
        post([q, answer = std::move(answer)](Gui* g) mutable { g->ask(q, std::move(answer)); });
    }
    Rect screen() const override { return gui_->screen(); }
    void settle() override {
        // Calls queued to one object run in the order they were posted, so an empty blocking call
        // returns once all earlier ones are done. On the Gui's own thread it would wait for itself
        // forever, hence the test.
        if (Gui* g = gui_.data(); g && !onOwnThread())
            QMetaObject::invokeMethod(g, [] {}, Qt::BlockingQueuedConnection);
    }
    bool onOwnThread() const override { return gui_ && QThread::currentThread() == gui_->thread(); }
    int askHere(const Question& q) override {
        Gui* g = gui_.data();
        if (!g) return 0;
        int result = 0;
        bool done = false;
        // For a caller on the Gui's own thread, which cannot just wait: the inner loop keeps
        // windows and the box alive until the reply. done covers a reply that comes before the
        // loop starts, when quit would have no effect.
        QEventLoop loop;
        g->ask(q, [&](int v) {
            result = v;
            done = true;
            loop.quit();
        });
        if (!done) loop.exec();
        return result;
    }

private:
    // The backend is shared and may outlive the Gui; calls made after that do nothing.
    QPointer<Gui> gui_;
    template <class F>
    void post(F f) {
        Gui* g = gui_.data();
        if (!g) return;
        // Queued even when the caller is already on the Gui's thread, so that calls keep their
        // order. A call still waiting when the Gui is destroyed is dropped by Qt.
        QMetaObject::invokeMethod(g, [g, f = std::move(f)]() mutable { f(g); }, Qt::QueuedConnection);
    }
};

// The one Gui of the process, made by install and deleted by uninstall; the functions below must
// allow for null.
Gui* gui = nullptr;

}  // namespace

void installFileDialog();    // filedialog.cpp
void uninstallFileDialog();

// Qt's own dialogs and buttons (print, save file, standard buttons) in
// Portuguese, from the translations the system's Qt ships.
void installTranslations() {
    static QTranslator* qt = nullptr;
    // Needs the application object to exist, and does its work once.
    if (qt || !qApp) return;
    qt = new QTranslator(qApp);
    // Qt tries the Brazilian file first and then the plain Portuguese one. If neither loads, its
    // texts stay as they are.
    if (qt->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
}

void install() {
    installTranslations();
    if (gui) return;
    gui = new Gui;
    // Measured before the backend is handed out, so the first question about the screen gets the
    // real area.
    gui->updateScreen();
    setBackend(std::make_shared<QtBackend>(gui));
    installReport();
    installFileDialog();
}

void uninstall() {
    uninstallFileDialog();
    uninstallReport();
    // The backend is detached before the windows are destroyed, so no new calls reach them through
    // it.
    setBackend(nullptr);
    if (!gui) return;
    for (auto& [id, g] : gui->wins) {
        // Deleting the frame also deletes its child windows. Their QPointers then read as null, so
        // the loop does not delete them a second time.
        if (g.main) delete g.main.data();
        else if (g.sub) delete g.sub.data();
        else if (g.content) delete g.content.data();
    }
    gui->wins.clear();
    // Goes last, because the filters on the widgets call into it for events raised while the
    // windows are being destroyed.
    delete gui;
    gui = nullptr;
}

QMainWindow* frameWindow() { return gui ? gui->frame.data() : nullptr; }

QWidget* windowWidget(int windowId) {
    if (!gui) return nullptr;
    GWin* g = gui->win(windowId);
    if (!g) return nullptr;
    // Gives the outermost widget: the frame, the child window with its title bar, or the window
    // standing alone.
    if (g->main) return g->main;
    if (g->sub) return g->sub;
    return g->content;
}

int run(int& argc, char** argv, rt::proc::Procedure main) {
    QApplication app(argc, argv);
    install();
    rt::proc::start(
        [main = std::move(main)] {
            main();
            // Queued to the application's thread, so it takes effect inside exec even if the
            // procedure ends before the event loop has started.
            QMetaObject::invokeMethod(qApp, [] { QApplication::quit(); }, Qt::QueuedConnection);
        },
        "main");
    int rc = app.exec();
    // The procedures are closed while the backend still stands, and the windows go before app is
    // destroyed on return, since widgets must not outlive the QApplication.
    rt::proc::closeAll();
    uninstall();
    return rc;
}

}  // namespace rt::ui::qt
