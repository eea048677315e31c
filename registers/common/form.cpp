// The register form: snapshot and "changed" test, insert, change through the
// guarded update, delete without a window, duplicate keys, audit rows, the
// history key, lookups and the automatic numbering insert; rights on the
// form's controls, view mode and saves in one transaction.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <utility>

#include "data/auditlog.h"
#include "data/globals.h"
#include "data/sql.h"
#include "platform/access/access.h"
#include "registers/common/consultalog.h"
#include "registers/common/errors.h"
#include "registers/common/frame.h"
#include "registers/common/transaction.h"
#include "registers/common/workingcopy.h"
#include "runtime/core/text.h"
#include "runtime/db/pager.h"
#include "runtime/ui/message.h"

namespace registers {

namespace {

using Texts = std::vector<std::string>;

// A record buffer as canonical texts with its NULL flags.
struct Copy {
    Texts texts;
    std::vector<bool> nulls;
};

Copy copyOf(rt::db::Table& t) {
    Copy c;
    for (int i = 0; i < t.fieldCount(); ++i) {
        c.texts.push_back(t.fieldText(i));
        c.nulls.push_back(t.isNull(i));
    }
    return c;
}

void restore(rt::db::Table& t, const Copy& c) {
    for (int i = 0; i < t.fieldCount() && i < static_cast<int>(c.texts.size()); ++i) {
        t.setFieldText(i, c.texts[static_cast<std::size_t>(i)]);
        if (c.nulls[static_cast<std::size_t>(i)]) t.setNull(i);
    }
}

bool isTextField(const rt::db::FieldDecl& f) {
    return f.type == rt::db::FieldType::String || f.type == rt::db::FieldType::CString;
}

// The last-saved copies of the forms, one per form for the whole program.
struct LastSaved {
    std::mutex m;
    bool set = false;
    Texts texts;
};

std::mutex lastSavedLock;
std::map<std::string, std::shared_ptr<LastSaved>>& allLastSaved() {
    static std::map<std::string, std::shared_ptr<LastSaved>> all;
    return all;
}

std::shared_ptr<LastSaved> lastSavedOf(const std::string& procedure) {
    std::lock_guard g(lastSavedLock);
    auto& p = allLastSaved()[procedure];
    if (!p) p = std::make_shared<LastSaved>();
    return p;
}

}  // namespace

struct FieldSpec {
    rt::ui::Control control;
    int field = -1;
    rt::ui::Binding var;
    bool readOnly = false, insertOnly = false, history = true, lockedUntilCtrlA = false;
    bool required = false, notOnOk = false, silent = false;
    std::function<bool(Form&)> check;
    rt::db::Table* lookupTable = nullptr;
    int lookupField = -1;
    std::string lookupKey;
    std::function<void()> lookupList;
    std::string right, choicesQuery;
    std::vector<std::string> choices;   // as choicesQuery last read them
    bool hideWithoutRight = false;
};

// A control tied to a right name, and whether the rights turned it off.
struct Governed {
    rt::ui::Control control;
    std::string right;
    bool hide = false, off = false;
};

struct Form::State {
    std::string procedure, caption, ini;
    int width, height;
    std::string titleInsert = "Novo", titleChange = "Editar", titleView = "Consultar";
    rt::Byte (*update)(rt::Byte) = nullptr;
    rt::Byte (*remove)() = nullptr;
    void (*begin)() = nullptr;
    rt::Byte conflictFlag = 1;
    std::string auditWord;
    int auditId = -1, auditDesc = -1;
    std::function<std::string(Form&)> auditIdOf, auditDescOf;
    std::string rightsKey, rightsNames;
    bool hasRights = false, oneTransaction = false;
    std::string viewCancelCaption;
    std::vector<Governed> governed;
    std::vector<std::unique_ptr<InnerList>> inner;
    InnerList* focusedInner = nullptr;
    bool logButton = false;
    std::string sequence;
    int serialField = -1;
    InsertMode insertMode = InsertMode::Close;
    rt::Long storedAnswer = RequestCompleted;   // closing a stay-open insert after it stored rows
    std::function<int(Form&)> autoNumber;
    bool keepOpenUnreserved = false;
    std::function<void(Form&)> numberingFailures, numberHeld;
    std::vector<std::pair<std::string, std::string>> uniques;
    int historyKey = rt::ui::CtrlH;
    bool confirmCancel = true, okRunsChecks = false, navigation = false;
    std::function<void(Form&)> prime, beforeConfirm;
    std::vector<std::function<bool(Form&)>> saveChecks, deleteChecks;
    std::function<void(Form&)> afterInsert, afterChange, afterDelete, afterDiscard, afterSaved;
    std::function<bool(Form&, const rt::ui::Event&)> onEvent;
    std::function<void(Form&)> onRefresh;
    std::vector<FieldSpec> fields;
    struct Button {
        rt::ui::PushButton button;
        std::function<void(Form&)> handler;
        std::string right;
        bool viewSafe = false;
    };
    std::vector<Button> buttons;
    std::vector<rt::ui::Control> locked;
    std::string okCaption = "&Ok", cancelCaption = "&Cancela";
    std::optional<rt::ui::Sheet> sheet;
    std::optional<rt::ui::Container> tab;   // where declarations go; none: the window

    // While running.
    std::unique_ptr<rt::ui::Window> win;
    rt::ui::PushButton ok, cancel, log;
    rt::Long action = 0, entryRequest = 0, response = RequestCancelled;
    Copy snapshot, primed, received;   // received: the record as the form got it
    std::string insertedPos;        // the last row this form inserted
    std::string placeholderPos;     // automatic numbering: the held row not yet written
    bool placeholder = false;
    bool early = false;             // the new row was written before Ok
    bool windowOpen = false;
    bool saving = false;
    bool validating = false;        // Ok runs the fields' checks
    bool saveFailed = false;        // a step called failSave()
    std::string saveFailure;
    rt::Long mask = 0;
    std::function<bool()> parentCheck;   // the row this one hangs on still exists
    std::vector<rt::db::Table*> opened;   // lookup tables this form opened
    std::shared_ptr<LastSaved> last;
};

Form::Form(rt::db::Table& table, std::string procedure, std::string caption, int width, int height)
    : table_(table), s_(std::make_unique<State>()) {
    s_->procedure = std::move(procedure);
    s_->caption = std::move(caption);
    s_->width = width;
    s_->height = height;
    s_->win = std::make_unique<rt::ui::Window>(s_->caption, width, height);
    s_->parentCheck = std::exchange(detail::pendingParentCheck(), {});
}

std::function<bool()>& detail::pendingParentCheck() {
    thread_local std::function<bool()> check;
    return check;
}

Form::~Form() = default;

Form& Form::ini(std::string file) { s_->ini = std::move(file); return *this; }
Form& Form::titles(std::string insert, std::string change, std::string view) {
    s_->titleInsert = std::move(insert);
    s_->titleChange = std::move(change);
    s_->titleView = std::move(view);
    return *this;
}
Form& Form::routines(rt::Byte (*update)(rt::Byte), rt::Byte (*remove)(), void (*begin)()) {
    s_->update = update;
    s_->remove = remove;
    s_->begin = begin;
    return *this;
}
Form& Form::conflictFlag(rt::Byte flag) { s_->conflictFlag = flag; return *this; }
Form& Form::auditOf(std::string word, int idField, int descField, bool logButton) {
    s_->auditWord = std::move(word);
    s_->auditId = idField;
    s_->auditDesc = descField;
    s_->logButton = logButton;
    return *this;
}
Form& Form::serialOf(std::string sequence, int idField) {
    s_->sequence = std::move(sequence);
    s_->serialField = idField;
    return *this;
}
Form& Form::keepOpenUnreserved(bool on) { s_->keepOpenUnreserved = on; return *this; }
Form& Form::onNumberingFailures(std::function<void(Form&)> step) {
    s_->numberingFailures = std::move(step);
    return *this;
}
Form& Form::onNumberHeld(std::function<void(Form&)> step) {
    s_->numberHeld = std::move(step);
    return *this;
}
Form& Form::insertMode(InsertMode m, rt::Long storedAnswer) {
    s_->insertMode = m;
    s_->storedAnswer = storedAnswer;
    return *this;
}
Form& Form::autoNumber(std::function<int(Form&)> number) {
    s_->autoNumber = std::move(number);
    s_->insertMode = InsertMode::StayOpen;
    return *this;
}
Form& Form::unique(std::string key, std::string description) {
    s_->uniques.emplace_back(std::move(key), std::move(description));
    return *this;
}
Form& Form::historyKey(int key) { s_->historyKey = key; return *this; }
Form& Form::confirmCancel(bool on) { s_->confirmCancel = on; return *this; }
Form& Form::prime(std::function<void(Form&)> d) { s_->prime = std::move(d); return *this; }
Form& Form::saveCheck(std::function<bool(Form&)> c) { s_->saveChecks.push_back(std::move(c)); return *this; }
Form& Form::deleteCheck(std::function<bool(Form&)> c) { s_->deleteChecks.push_back(std::move(c)); return *this; }
Form& Form::okRunsChecks(bool on) { s_->okRunsChecks = on; return *this; }
Form& Form::beforeConfirm(std::function<void(Form&)> step) { s_->beforeConfirm = std::move(step); return *this; }
Form& Form::afterInsert(std::function<void(Form&)> f) { s_->afterInsert = std::move(f); return *this; }
Form& Form::afterChange(std::function<void(Form&)> f) { s_->afterChange = std::move(f); return *this; }
Form& Form::afterDelete(std::function<void(Form&)> f) { s_->afterDelete = std::move(f); return *this; }
Form& Form::afterDiscard(std::function<void(Form&)> f) { s_->afterDiscard = std::move(f); return *this; }
Form& Form::afterSaved(std::function<void(Form&)> f) { s_->afterSaved = std::move(f); return *this; }
Form& Form::onEvent(std::function<bool(Form&, const rt::ui::Event&)> h) { s_->onEvent = std::move(h); return *this; }
Form& Form::onRefresh(std::function<void(Form&)> step) { s_->onRefresh = std::move(step); return *this; }
Form& Form::navigation(bool on) { s_->navigation = on; return *this; }
Form& Form::buttons(std::string ok, std::string cancel) {
    s_->okCaption = std::move(ok);
    s_->cancelCaption = std::move(cancel);
    return *this;
}

rt::ui::Container Form::tab(std::string_view caption) {
    if (!s_->sheet) s_->sheet = window().sheet();
    s_->tab = s_->sheet->tab(caption);
    return *s_->tab;
}

rt::ui::Control Form::sheet() const { return s_->sheet ? rt::ui::Control(*s_->sheet) : rt::ui::Control(); }

rt::ui::Container& Form::place() { return s_->tab ? *s_->tab : *s_->win; }

Field Form::add(rt::ui::Control c, int fieldIndex, rt::ui::Binding var) {
    FieldSpec f;
    f.control = c;
    f.field = fieldIndex;
    f.var = std::move(var);
    s_->fields.push_back(std::move(f));
    return Field(this, static_cast<int>(s_->fields.size()) - 1);
}

rt::ui::Prompt Form::note(std::string_view text) {
    auto p = place().prompt(text);
    p.beside();
    return p;
}

rt::ui::PushButton Form::button(std::string_view caption, std::function<void(Form&)> handler,
                                std::string rightName) {
    return button(place(), caption, std::move(handler), std::move(rightName));
}

rt::ui::PushButton Form::button(rt::ui::Container& where, std::string_view caption,
                                std::function<void(Form&)> handler, std::string rightName) {
    auto b = where.button(caption);
    if (!rightName.empty()) s_->governed.push_back({b, rightName});
    s_->buttons.push_back({b, std::move(handler), std::move(rightName)});
    return b;
}

rt::ui::PushButton Form::ownButton(std::string_view caption) {
    for (auto& b : s_->buttons)
        if (b.button.text() == caption) return b.button;
    return {};
}

void Form::press(std::string_view caption) {
    for (auto& b : s_->buttons)
        if (b.button.text() == caption) {
            if (b.button.enabled() && b.handler && allowed(b.right) && (s_->action != ViewRecord || b.viewSafe))
                b.handler(*this);
            return;
        }
}

Form& Form::viewSafe(rt::ui::PushButton b) {
    for (auto& x : s_->buttons)
        if (x.button == b) x.viewSafe = true;
    return *this;
}

// View mode writes nothing: the form's own buttons that may write stay off,
// whatever the rights or the register's refresh turned on.
static void viewOnly(Form::State& s) {
    if (s.action != ViewRecord) return;
    for (auto& b : s.buttons)
        if (!b.viewSafe) b.button.disable();
}

Form& Form::right(rt::ui::Control c, std::string name, bool hide) {
    s_->governed.push_back({c, std::move(name), hide});
    return *this;
}

Form& Form::rights(std::string key, std::string names) {
    s_->rightsKey = std::move(key);
    s_->rightsNames = std::move(names);
    s_->hasRights = true;
    return *this;
}

bool Form::allowed(std::string_view rightName) const {
    if (!s_->hasRights || rightName.empty()) return true;
    rt::Long bit = rightBit(s_->rightsNames, rightName);
    return bit == 0 || (s_->mask & bit) != 0;
}

Form& Form::audit(std::string word, std::function<std::string(Form&)> id,
                  std::function<std::string(Form&)> description, bool logButton) {
    auditOf(std::move(word), -1, -1, logButton);
    s_->auditIdOf = std::move(id);
    s_->auditDescOf = std::move(description);
    return *this;
}

Form& Form::viewCancel(std::string caption) { s_->viewCancelCaption = std::move(caption); return *this; }
Form& Form::oneTransaction(bool on) { s_->oneTransaction = on; return *this; }

void Form::failSave(std::string message) {
    s_->saveFailed = true;
    if (!message.empty()) s_->saveFailure = std::move(message);
}

InnerList& Form::innerList(rt::db::Table& child, std::string name) {
    s_->inner.push_back(std::make_unique<InnerList>(*this, child, std::move(name)));
    return *s_->inner.back();
}

InnerList* Form::focusedList() { return s_->focusedInner; }

// ---- fields -------------------------------------------------------------------

Field& Field::tip(std::string_view t) {
    f_->s_->fields[static_cast<std::size_t>(i_)].control.tip(t);
    return *this;
}
Field& Field::required(bool on) {
    auto& f = f_->s_->fields[static_cast<std::size_t>(i_)];
    rt::ui::Entry e(&f_->window(), f.control.id());
    e.required(on);
    f.required = on;
    return *this;
}
Field& Field::stopsSilently() {
    f_->s_->fields[static_cast<std::size_t>(i_)].silent = true;
    return *this;
}
Field& Field::notOnOk() {
    f_->s_->fields[static_cast<std::size_t>(i_)].notOnOk = true;
    return *this;
}
Field& Field::readOnly(bool on) {
    auto& f = f_->s_->fields[static_cast<std::size_t>(i_)];
    f.readOnly = on;
    f.control.readOnly(on);
    if (on) f.control.color({}, rt::ui::Color::of(rt::ui::Gray));
    return *this;
}
Field& Field::insertOnly(bool on) {
    f_->s_->fields[static_cast<std::size_t>(i_)].insertOnly = on;
    return *this;
}
Field& Field::noHistory() {
    f_->s_->fields[static_cast<std::size_t>(i_)].history = false;
    return *this;
}
Field& Field::check(std::function<bool(Form&)> fn) {
    f_->s_->fields[static_cast<std::size_t>(i_)].check = std::move(fn);
    return *this;
}
Field& Field::lookupOf(rt::db::Table& other, int otherField, std::function<void()> list, std::string key) {
    auto& f = f_->s_->fields[static_cast<std::size_t>(i_)];
    f.lookupTable = &other;
    f.lookupField = otherField;
    f.lookupList = std::move(list);
    if (key.empty()) {
        // The primary key when it is that field, else the first key that starts with it.
        const auto* pk = other.decl().primaryKey();
        if (pk && pk->fields.size() == 1 && pk->fields[0] == otherField) key = pk->name;
        else
            for (auto& k : other.decl().keys)
                if (!k.fields.empty() && k.fields[0] == otherField) {
                    key = k.name;
                    break;
                }
    }
    f.lookupKey = std::move(key);
    return *this;
}
Field& Field::locked() {
    f_->s_->fields[static_cast<std::size_t>(i_)].lockedUntilCtrlA = true;
    return *this;
}
Field& Field::beside() {
    auto c = control();
    // The prompt, made just before its field, takes the field along.
    rt::ui::Control prompt(&c.window(), c.id() - 1);
    if (c.id() > 1 && prompt.kind() == rt::ui::ControlKind::Prompt) prompt.beside();
    else c.beside();
    return *this;
}

Field& Field::right(std::string name, bool hide) {
    auto& f = f_->s_->fields[static_cast<std::size_t>(i_)];
    f.right = name;
    f.hideWithoutRight = hide;
    f_->s_->governed.push_back({f.control, std::move(name), hide});
    return *this;
}
Field& Field::choicesFrom(std::string query) {
    f_->s_->fields[static_cast<std::size_t>(i_)].choicesQuery = std::move(query);
    return *this;
}
rt::ui::Control Field::control() const { return f_->s_->fields[static_cast<std::size_t>(i_)].control; }

// ---- while running ------------------------------------------------------------

rt::ui::Window& Form::window() { return *s_->win; }
rt::Long Form::action() const { return s_->action; }
bool Form::inserting() const { return s_->action == InsertRecord; }
bool Form::changed() const {
    Copy now = copyOf(table_);
    return now.texts != s_->snapshot.texts;
}
bool Form::validating() const { return s_->validating; }
void Form::display() { s_->win->display(); }

void Form::focusFirst() {
    if (!s_->windowOpen) return;
    for (auto& f : s_->fields) {
        auto k = f.control.kind();
        bool field = k == rt::ui::ControlKind::Entry || k == rt::ui::ControlKind::TextBox ||
                     k == rt::ui::ControlKind::Spin || k == rt::ui::ControlKind::DropCombo;
        if (field && f.control.enabled() && !f.control.readOnly() && !f.control.hidden()) {
            s_->win->select(f.control);
            return;
        }
    }
    if (!s_->fields.empty()) s_->win->select(s_->fields.front().control);
}

void Form::focus(const Field& f) { s_->win->select(f.control()); }

void Form::writtenEarly() { s_->early = s_->action == InsertRecord; }

void Form::lockUntilCtrlA(rt::ui::Control c) {
    c.disable();
    s_->locked.push_back(c);
    s_->win->alert({rt::ui::Key::Ctrl | 'A'});
}

namespace {

std::string blankTextOf(const rt::db::FieldDecl& f) { return isTextField(f) ? std::string() : std::string("0"); }

// The constraint a duplicate-key error of the database names.
std::string constraintOf(const std::string& message) {
    static const std::regex re("constraint \"([^\"]+)\"");
    std::smatch m;
    if (std::regex_search(message, m, re)) return m[1];
    return {};
}

}  // namespace

// How the user names a field: its prompt without the mnemonic and colon (its
// tip when it has no prompt).
static std::string fieldName(const rt::ui::Control& c) {
    std::string n;
    for (char ch : c.label())
        if (ch != '&') n += ch;
    while (!n.empty() && (n.back() == ':' || n.back() == ' ')) n.pop_back();
    while (!n.empty() && n.front() == ' ') n.erase(0, 1);
    return n.empty() ? c.tipText() : n;
}

// The field shows nothing typed (blanks, zeros and a picture's stops only).
static bool blankShown(const rt::ui::Control& c) {
    std::string t(rt::clip(c.text()));
    return t.find_first_not_of(" 0.,/:-") == std::string::npos;
}

// Why Ok stopped on a field, where nothing else has told the user.
static void stoppedOn(rt::ui::Window& w, const rt::ui::Control& c, const std::string& text) {
    rt::ui::message(text, "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok);
    if (w.isOpen()) w.select(c);
}

// A field's lookup or check: false keeps the focus on the field
// (`listCancelled`: the lookup's list was left without a choice).
static bool runFieldRules(Form& form, Form::State& s, FieldSpec& f, bool* listCancelled = nullptr) {
    if (!form.allowed(f.right)) return true;
    std::string value = f.lookupTable ? f.var.get() : std::string();
    bool zero = rt::clip(value).empty() || value == "0";
    // Ok's pass looks up no optional id left at 0 or blank.
    if (f.lookupTable && !(s.validating && zero && !f.required)) {
        rt::db::Table& other = *f.lookupTable;
        if (!other.isOpen()) {
            if (other.open() == 0) s.opened.push_back(&other);
        }
        bool found = false;
        if (!zero && other.setFieldText(f.lookupField, value)) found = other.get(f.lookupKey) == 0;
        if (!found) {
            GlobalRequest = SelectRecord;
            f.lookupList();
            if (GlobalResponse == RequestCompleted) {
                f.var.set(other.fieldText(f.lookupField));
                form.display();
            } else {
                form.display();
                s.win->select(f.control);
                if (listCancelled) *listCancelled = true;
                return false;
            }
        }
        form.display();
    }
    if (f.check && !f.check(form)) {
        if (s.win->isOpen()) s.win->select(f.control);
        return false;
    }
    return true;
}

// The row's id and description in the audit log: from a field or computed.
static std::string auditId(Form& form, Form::State& s) {
    if (s.auditIdOf) return s.auditIdOf(form);
    return s.auditId >= 0 ? form.table().fieldText(s.auditId) : std::string();
}
static std::string auditDescription(Form& form, Form::State& s) {
    if (s.auditDescOf) return s.auditDescOf(form);
    return s.auditDesc >= 0 ? form.table().fieldText(s.auditDesc) : std::string();
}

// The audit row of an operation ("INC", "ALT", "EXC"); false (the save
// failed, the database's refusal shown) when it was not written.
static bool auditRow(Form& form, Form::State& s, const char* operation) {
    // A row of a working copy is not stored yet: whoever stores it audits it.
    if (s.auditWord.empty() || isWorkingCopy(form.table().name())) return true;
    if (GRAVALOG(operation, s.auditWord, auditId(form, s), auditDescription(form, s), std::to_string(glo::id_empresa)))
        return true;
    form.failSave("A linha de auditoria não foi gravada: nada foi salvo.");
    return false;
}

// Warning 24 for the first of the form's unique keys that holds the row's
// values in another row; when none does, the constraint the database named,
// else warning 14 with the database's words.
static void duplicateKey(Form& form, Form::State& s, const SavedError& error, const std::string& ownPosition) {
    auto& t = form.table();
    Copy mine = copyOf(t);
    std::string found;
    {
        rt::db::Table probe(t.decl(), t.record());
        probe.setName(t.name());   // the table this thread writes, also when renamed for it
        if (probe.open() == 0) {
            for (auto& [key, description] : s.uniques) {
                if (!t.decl().key(key)) continue;   // an index name: matched below
                restore(t, mine);
                // The probe's own NULL flags are those of the row it read last.
                for (int i = 0; i < probe.fieldCount(); ++i)
                    if (mine.nulls[static_cast<std::size_t>(i)]) probe.setNull(i);
                    else probe.clearNull(i);
                if (probe.get(key) == 0 && (ownPosition.empty() || probe.position() != ownPosition)) {
                    found = description;
                    break;
                }
            }
            probe.close();
        }
    }
    restore(t, mine);
    if (found.empty()) {
        // The constraint the database named, by its description when the form
        // gives one (a unique index the declaration does not know as a key).
        found = constraintOf(error.fileText);
        for (auto& [key, description] : s.uniques)
            if (!found.empty() && rt::lower(key) == rt::lower(found)) {
                found = description;
                break;
            }
    }
    if (!found.empty()) {
        clearSavedError();
        warning(24, found);
    } else {
        keepError(error);
        warning(14);
    }
    form.focusFirst();
}

Reservation reserveRow(rt::db::Table& t, const std::function<int()>& number, std::string& position,
                       const std::function<void()>& failures) {
    position.clear();
    int failed = 0;
    for (;;) {
        int rc = number();
        if (rc != 0 && rc != rt::db::RecordNotAvailable) {
            warning(35, t.label());
            return Reservation::NotHeld;
        }
        if (t.add() == 0) break;
        saveError();
        if (++failed < 3) continue;
        if (failures) failures();
        if (warning(25) == rt::ui::Retry) {
            failed = 0;
            continue;
        }
        return Reservation::GaveUp;
    }
    position = t.position();
    int rc = t.hold(5);
    if (rc != 0) {
        rt::ui::message("Erro (" + std::to_string(rc) + ") ao bloquear registro.", "Aviso",
                        rt::ui::Icon::Exclamation, rt::ui::Ok);
        return Reservation::NotHeld;
    }
    return Reservation::Held;
}

// The automatic numbering: a placeholder row with the next numbers, added at
// once and held. False: the insert is given up.
static bool numberNewRow(Form& form, Form::State& s) {
    auto& t = form.table();
    std::string pos;
    Reservation r = reserveRow(
        t,
        [&] {
            restore(t, s.primed);
            return s.autoNumber(form);
        },
        pos, s.numberingFailures ? std::function<void()>([&] { s.numberingFailures(form); }) : std::function<void()>());
    if (!pos.empty()) {
        s.placeholder = true;
        s.placeholderPos = pos;
    }
    if (r != Reservation::Held) return false;
    if (s.numberHeld) s.numberHeld(form);
    s.snapshot = copyOf(t);
    return true;
}

static void dropPlaceholder(Form& form, Form::State& s) {
    if (!s.placeholder) return;
    auto& t = form.table();
    Copy keep = copyOf(t);
    std::optional<SaveTransaction> tx;
    if (s.afterDiscard && s.oneTransaction) tx.emplace(t);
    s.saveFailed = false;
    if (t.reget(s.placeholderPos) == 0 && t.remove() == 0 && s.afterDiscard) {
        s.afterDiscard(form);
        if (tx && tx->ok() && !s.saveFailed) tx->commit();
    }
    tx.reset();   // rolls back what failed
    s.saveFailed = false;
    s.saveFailure.clear();
    restore(t, keep);
    s.placeholder = false;
}

static bool closeAllowed(Form& form, Form::State& s) {
    if (s.response != RequestCompleted && (s.action == InsertRecord || s.action == ChangeRecord) &&
        s.confirmCancel && form.changed()) {
        if (warning(23) != rt::ui::Yes) {
            form.focusFirst();
            return false;
        }
    }
    return true;
}

static void afterSavedInsert(Form& form, Form::State& s) {
    auto& t = form.table();
    if (s.early) {
        // Its insert was audited when it was written.
        auditRow(form, s, "ALT");
        if (s.afterInsert) s.afterInsert(form);
        return;
    }
    if (!s.sequence.empty() && s.serialField >= 0) {
        std::string id = QUERYSQL("select currval('" + s.sequence + "')");
        if (id.empty()) return form.failSave();
        t.setFieldText(s.serialField, id);
    }
    if (auditRow(form, s, "INC") && s.afterInsert) s.afterInsert(form);
}

// A save's transaction, when the form declares one: empty otherwise, or when
// it could not begin (then reported and false).
static bool beginSave(Form& form, Form::State& s, std::optional<SaveTransaction>& tx) {
    s.saveFailed = false;
    s.saveFailure.clear();
    // The row's audit line and the steps after its write go with it or not at all.
    const bool parentCheck = s.parentCheck && s.action != DeleteRecord;
    if (!s.oneTransaction && !parentCheck && s.auditWord.empty() && !s.afterInsert && !s.afterChange &&
        !s.afterDelete)
        return true;
    tx.emplace(form.table());
    if (tx->ok() && parentCheck && !s.parentCheck()) {
        // Nothing may hang on a row another station deleted.
        tx.reset();
        if (rt::db::errorcode() == 0)
            rt::ui::message("O registro a que este pertence foi excluído por outra estação: ele não pode ser gravado.",
                            "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok);
        s.response = RequestCancelled;
        s.win->close();
        return false;
    }
    if (tx->ok()) return true;
    tx.reset();
    saveError();
    if (s.action == InsertRecord) warning(14);
    else warning(15, form.table().label());
    form.focusFirst();
    return false;
}

// After a rolled-back change the table remembers the row as written: the
// stored row is read again, watched, so that the next save compares with what
// is stored. False when it is no longer the row the form read.
static bool rearmWatch(Form& form, Form::State& s) {
    auto& t = form.table();
    t.watch();
    if (t.reget(t.position()) != 0) return true;
    return copyOf(t).texts == s.snapshot.texts;
}

// Ends a save after its write and steps: commits; a step that failed, or a
// commit that did, rolls everything back, shows why and puts the user's
// input back. True when the save holds.
static bool endSave(Form& form, Form::State& s, std::optional<SaveTransaction>& tx, const Copy& input) {
    bool failed = s.saveFailed;
    if (!failed && tx && tx->commit() != 0) {
        failed = true;
        saveError();
        if (s.action == InsertRecord) warning(14);
        else warning(s.action == DeleteRecord ? 17 : 15, form.table().label());
    }
    tx.reset();   // rolls back what is still open
    if (!failed) return true;
    if (s.action == ChangeRecord && !rearmWatch(form, s)) {
        // Another station changed the row meanwhile: its row is shown.
        warning(s.conflictFlag == 1 ? 38 : 15, form.table().label());
    } else {
        restore(form.table(), input);
        if (!s.saveFailure.empty())
            rt::ui::message(s.saveFailure, "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok);
    }
    s.saveFailed = false;
    s.saveFailure.clear();
    if (s.windowOpen) {
        form.display();
        form.focusFirst();
    }
    return false;
}

static void fillChoices(rt::ui::Window& w, FieldSpec& f);

// The rows that lookups show beside their codes, read again for the codes
// the record holds now (none for an empty code): a record primed afresh
// shows no name of the one before.
static void rereadLookups(Form::State& s) {
    for (auto& f : s.fields) {
        if (!f.lookupTable) continue;
        rt::db::Table& other = *f.lookupTable;
        if (!other.isOpen()) {
            if (other.open() != 0) continue;
            s.opened.push_back(&other);
        }
        std::string value = f.var.get();
        other.clear();
        if (rt::clip(value).empty() || value == "0") continue;
        if (!other.setFieldText(f.lookupField, value) || other.get(f.lookupKey) != 0) other.clear();
    }
}

// A new row's id that the database gives at the insert: whatever the row was
// primed with (none, or a negative placeholder) shows blank until then.
static void blankNewId(Form::State& s) {
    if (s.serialField < 0 || s.primed.texts.size() <= static_cast<std::size_t>(s.serialField)) return;
    std::optional<std::string> none;
    const std::string& primed = s.primed.texts[static_cast<std::size_t>(s.serialField)];
    if (s.action == InsertRecord && std::strtoll(primed.c_str(), nullptr, 10) <= 0) none = primed;
    for (auto& f : s.fields)
        if (f.field == s.serialField && f.control.kind() == rt::ui::ControlKind::Entry)
            rt::ui::Entry(&f.control.window(), f.control.id()).none(none);
}

// The read choices lack the value the field holds (a blank one adds nothing).
static bool lacksChoice(const FieldSpec& f) {
    std::string v(rt::clip(f.var.get()));
    return !v.empty() && std::find(f.choices.begin(), f.choices.end(), v) == f.choices.end();
}

void Form::confirm() {
    auto& s = *s_;
    if (s.action != InsertRecord && s.action != ChangeRecord) return;
    if (s.saving) return;
    struct Guard {
        bool& b;
        ~Guard() { b = false; }
    } guard{s.saving};
    s.saving = true;
    if (s.beforeConfirm) s.beforeConfirm(*this);
    if (!s.win->isOpen()) return;   // the first step closed the form

    // A blank required field or a refused picture: its tab comes forward
    // with the focus on it, and the user is told which.
    if (auto bad = s.win->validate()) {
        const bool silent = std::any_of(s.fields.begin(), s.fields.end(),
                                        [&](const FieldSpec& f) { return f.silent && f.control == bad; });
        if (!silent)
            stoppedOn(*s.win, bad,
                      blankShown(bad) ? "Preencha o campo \"" + fieldName(bad) + "\"."
                                      : "O valor do campo \"" + fieldName(bad) + "\" não é válido.");
        return;
    }
    if (s.okRunsChecks) {
        struct Validating {
            bool& b;
            ~Validating() { b = false; }
        } validating{s.validating};
        s.validating = true;
        for (auto& f : s.fields) {
            if (!(f.check || f.lookupTable) || f.notOnOk || !f.control.enabled() || f.readOnly) continue;
            const int shown = rt::ui::messagesShown();
            bool listCancelled = false;
            if (runFieldRules(*this, s, f, &listCancelled)) continue;
            // A check that stopped without a word of its own (a cancelled
            // lookup list has had the user's answer).
            if (f.check && !f.silent && !listCancelled && rt::ui::messagesShown() == shown && s.win->isOpen())
                stoppedOn(*s.win, f.control,
                          blankShown(f.control) ? "Preencha o campo \"" + fieldName(f.control) + "\"."
                                                : "O valor do campo \"" + fieldName(f.control) + "\" não foi aceito: corrija-o.");
            return;
        }
    }
    for (auto& c : s.saveChecks)
        if (!c(*this)) return;

    {
        auto copy = copyOf(table_);
        std::lock_guard g(s.last->m);
        s.last->texts = copy.texts;
        s.last->set = true;
    }
    const Copy input = copyOf(table_);
    std::optional<SaveTransaction> tx;

    if (s.action == InsertRecord) {
        if (!beginSave(*this, s, tx)) return;
        std::string own = s.placeholder ? s.placeholderPos : s.early ? table_.position() : std::string();
        int rc = s.placeholder || s.early ? table_.put() : table_.add();
        if (rc != 0) {
            SavedError e = lastError();
            tx.reset();
            restore(table_, input);
            if (rc == rt::db::DupKeyErr) duplicateKey(*this, s, e, own);
            else {
                keepError(e);
                warning(14);
                focusFirst();
            }
            return;
        }
        std::string pos = table_.position();
        afterSavedInsert(*this, s);
        if (!endSave(*this, s, tx, input)) return;
        s.placeholder = false;
        s.early = false;
        s.insertedPos = pos;
        if (s.afterSaved) {
            s.afterSaved(*this);
            if (!s.win->isOpen()) return;
        }
        if (s.insertMode == InsertMode::StayOpen) {
            // The choices read again where the row just stored brings a new one.
            std::vector<FieldSpec*> newChoice;
            for (auto& f : s.fields)
                if (!f.choicesQuery.empty() && lacksChoice(f)) newChoice.push_back(&f);
            if (s.prime) {
                // The next row is primed afresh: its defaults may follow the
                // rows saved (its number).
                restore(table_, s.received);
                s.prime(*this);
                s.primed = copyOf(table_);
            } else {
                restore(table_, s.primed);
            }
            if (s.autoNumber && !numberNewRow(*this, s)) {
                dropPlaceholder(*this, s);
                if (!s.keepOpenUnreserved) {
                    s.win->close();
                    return;
                }
                // Open without a reserved row: Ok then adds the row as typed.
                s.response = RequestCompleted;
            }
            s.snapshot = copyOf(table_);
            for (auto& l : s.inner) l->refresh();   // the new row's children
            for (FieldSpec* f : newChoice) fillChoices(*s.win, *f);
            rereadLookups(s);
            blankNewId(s);
            display();
            focusFirst();
        } else {
            s.response = RequestCompleted;
            s.win->close();
        }
        return;
    }

    // Change, repeated while the user asks to retry.
    for (;;) {
        if (!beginSave(*this, s, tx)) return;
        rt::ui::setCursor(rt::ui::Cursor::Wait);
        rt::Byte r = 0;
        if (changed() && s.update) r = s.update(s.conflictFlag);
        rt::ui::setCursor(rt::ui::Cursor::Normal);
        if (r != 0) tx.reset();   // the buffer keeps what the routine left (another station's row)
        if (r == 1) {
            int b = warning(16);
            if (b == rt::ui::Yes) continue;
            if (b == rt::ui::No) {
                if (closeAllowed(*this, s)) s.win->close();
                return;
            }
            display();
            focusFirst();
            return;
        }
        if (r == 2) {
            display();
            focusFirst();
            return;
        }
        if (auditRow(*this, s, "ALT") && s.afterChange) s.afterChange(*this);
        if (!endSave(*this, s, tx, input)) return;
        if (s.afterSaved) s.afterSaved(*this);
        s.response = RequestCompleted;
        s.win->close();
        return;
    }
}

void Form::navigate(rt::Long vcr) {
    auto& s = *s_;
    if (s.action == ChangeRecord && !changed()) {
        VCRRequest = vcr;
        s.win->close();
        return;
    }
    if (s.action == ViewRecord) {
        VCRRequest = vcr;
        s.win->close();
        return;
    }
    confirm();
    if (!s.win->isOpen() && s.response == RequestCompleted) VCRRequest = vcr;
    else if (s.action == InsertRecord && s.insertMode == InsertMode::StayOpen && !s.insertedPos.empty()) {
        VCRRequest = vcr;
        s.win->close();
    }
}

void Form::cancel() {
    auto& s = *s_;
    s.response = RequestCancelled;
    if (closeAllowed(*this, s)) s.win->close();
}

// ---- the delete, without a window -------------------------------------------

static void deleteRow(Form& form, Form::State& s) {
    if (warning(32) != rt::ui::Ok) return;
    const Copy input = copyOf(form.table());
    for (;;) {
        // Asked again on every try: what a check reads may have changed
        // while the user decided to retry.
        for (auto& c : s.deleteChecks)
            if (!c(form)) return;
        std::optional<SaveTransaction> tx;
        if (!beginSave(form, s, tx)) return;
        rt::ui::setCursor(rt::ui::Cursor::Wait);
        rt::Byte r = s.remove ? s.remove() : 1;
        rt::ui::setCursor(rt::ui::Cursor::Normal);
        if (r == 0) {
            if (auditRow(form, s, "EXC") && s.afterDelete) s.afterDelete(form);
            if (endSave(form, s, tx, input)) s.response = RequestCompleted;
            return;
        }
        tx.reset();
        if (warning(18) != rt::ui::Yes) return;
    }
}

// ---- running ------------------------------------------------------------------

// Controls tied to a right the user lacks go off; those whose right came back
// return (a control off for another reason is left alone).
static void applyRights(Form::State& s) {
    if (!s.hasRights) return;
    for (auto& g : s.governed) {
        rt::Long bit = rightBit(s.rightsNames, g.right);
        bool on = bit == 0 || (s.mask & bit) != 0;
        if (on == !g.off) continue;
        g.off = !on;
        if (g.hide) g.control.hide(!on);
        else g.control.enable(on);
    }
}

// A drop combo's choices read from its query: every row's first column.
static void fillChoices(rt::ui::Window& w, FieldSpec& f) {
    std::vector<rt::ui::Choice::Item> items;
    f.choices.clear();
    if (QUERYSQL(f.choicesQuery, &sql) == "1")
        do {
            std::string v(sql.rec.c1.clipped());
            items.push_back({v, v});
            f.choices.push_back(v);
        } while (sql.next() == 0);
    rt::ui::Choice(&w, f.control.id()).items(std::move(items));
}

// Events of the inner lists, and the toolbar's steps on the focused one.
static bool innerEvent(Form& form, Form::State& s, const rt::ui::Event& e) {
    if (e.kind == rt::ui::EventKind::Posted && e.code >= VCRLast && e.code <= VCRBackward) {
        InnerList* l = s.focusedInner ? s.focusedInner : s.inner.empty() ? nullptr : s.inner.front().get();
        if (l && s.action != ViewRecord) l->step(e.code);
        return true;
    }
    for (auto& l : s.inner)
        if (l->handle(e)) {
            s.focusedInner = l.get();
            return true;
        }
    return false;
}

void Form::run() {
    auto& s = *s_;
    s.action = GlobalRequest;
    s.entryRequest = s.action;
    s.response = RequestCancelled;
    GlobalRequest = 0;
    GlobalResponse = 0;
    s.last = lastSavedOf(s.procedure);

    if (s.hasRights) {
        s.mask = useraccess::ds_Allowed(useraccess::Operator(AppNumQueue.appnum()), s.rightsKey);
        if (!(s.mask & 1)) {
            useraccess::ds_AccessMessage("AccessRestricted");
            GlobalResponse = RequestCancelled;
            return;
        }
    }
    if (table_.open() != 0) {
        warning(36);
        GlobalResponse = RequestCancelled;
        return;
    }
    struct Release {
        Form::State& s;
        rt::db::Table& t;
        ~Release() {
            for (auto& l : s.inner) l->end();
            for (auto* o : s.opened) o->close();
            t.close();
        }
    } release{s, table_};
    for (auto& l : s.inner) l->begin();

    if (s.begin) s.begin();
    s.snapshot = copyOf(table_);

    if (s.action == DeleteRecord) {
        deleteRow(*this, s);
        GlobalResponse = s.response;
        return;
    }
    if (s.action == InsertRecord) {
        s.received = copyOf(table_);
        if (s.prime) s.prime(*this);
        s.primed = copyOf(table_);
        s.snapshot = s.primed;
        s.insertedPos.clear();
        if (s.autoNumber && !numberNewRow(*this, s)) {
            dropPlaceholder(*this, s);
            GlobalResponse = RequestCancelled;
            return;
        }
    }

    auto& w = *s.win;
    // Resizable, never smaller than it opened: the controls follow it.
    w.resizable(true).keepOpeningSize();
    if (!s.ini.empty()) w.remember(s.ini, s.procedure);
    s.ok = w.button(s.okCaption);
    s.ok.isDefault();
    s.ok.tip("Confirma Transação");
    s.cancel = w.button(s.cancelCaption);
    s.cancel.tip("Cancela Transação");
    if (s.logButton && !s.auditWord.empty()) s.log = w.button("Log");
    for (auto& l : s.inner) l->build();
    bool viewing = s.action == ViewRecord;
    for (auto& f : s.fields) {
        if ((f.insertOnly && s.action != InsertRecord) || viewing) {
            auto k = f.control.kind();
            if (k == rt::ui::ControlKind::Entry || k == rt::ui::ControlKind::TextBox ||
                k == rt::ui::ControlKind::Spin) {
                f.control.readOnly(true);
                f.control.color({}, rt::ui::Color::of(rt::ui::Gray));
            } else {
                f.control.disable();
            }
        }
        if (f.lockedUntilCtrlA) lockUntilCtrlA(f.control);
        if (!f.choicesQuery.empty()) fillChoices(w, f);
    }
    if (viewing) {
        s.ok.hide();
        if (!s.viewCancelCaption.empty()) s.cancel.text(s.viewCancelCaption);
    }
    if (s.hasRights) w.alert({rt::ui::CtrlF8});
    std::vector<int> keys;
    if (s.historyKey) keys.push_back(s.historyKey);
    using rt::ui::Key;
    if (s.navigation)
        for (int k : {Key::Down, Key::Up, Key::PgDn, Key::PgUp, Key::Home, Key::End, Key::Insert})
            keys.push_back(Key::Ctrl | Key(k));
    for (int k : keys) w.alert({k});
    // The frame's toolbar sends the history key, except in view mode.
    w.commandKeys(s.action == ViewRecord ? 0 : s.historyKey);
    w.caption(s.action == InsertRecord ? s.titleInsert : s.action == ChangeRecord ? s.titleChange : s.titleView);

    blankNewId(s);
    s.windowOpen = true;
    w.open();
    const int windowId = w.id();
    detail::listNavigation(windowId, !s.inner.empty() && !viewing);
    for (auto& l : s.inner) l->sync();
    applyRights(s);
    if (s.onRefresh) s.onRefresh(*this);
    viewOnly(s);
    focusFirst();
    bool justRead = false;  // the inner lists were read on opening, nothing happened since
    while (auto e = w.next()) {
        if (e.open())
            for (auto& l : s.inner) l->opened();
        if (e.gainedFocus()) {
            if (s.hasRights) s.mask = useraccess::ds_Allowed(useraccess::Operator(AppNumQueue.appnum()), s.rightsKey);
            // The focus that comes with the opening finds the rows just read.
            if (!justRead)
                for (auto& l : s.inner) l->refresh();
        }
        justRead = e.open();
        if (innerEvent(*this, s, e)) {
            // an inner list's
        } else if (e.keyed(rt::ui::CtrlF8) && s.hasRights) {
            useraccess::ds_SetAccess(useraccess::Operator(AppNumQueue.appnum()), s.rightsKey,
                                     rightsDeclaration(s.rightsNames));
        } else if (e.closeRequest()) {
            s.response = s.response == RequestCompleted ? s.response : RequestCancelled;
            if (!closeAllowed(*this, s)) w.keepOpen();
        } else if (e.pressed(s.ok)) {
            confirm();
        } else if (e.pressed(s.cancel)) {
            cancel();
        } else if (s.log && e.pressed(s.log)) {
            CONSULTALOG("", s.auditWord, auditId(*this, s));
        } else if (e.kind == rt::ui::EventKind::Key && s.historyKey && e.key == s.historyKey) {
            if (s.action != InsertRecord && s.action != ChangeRecord) continue;
            rt::ui::Control at = w.focused();
            for (auto& f : s.fields) {
                if (!(f.control == at) || f.field < 0 || !f.history || f.readOnly || at.readOnly()) continue;
                std::string value;
                {
                    std::lock_guard g(s.last->m);
                    value = s.last->set ? s.last->texts[static_cast<std::size_t>(f.field)]
                                        : blankTextOf(table_.field(f.field));
                }
                table_.setFieldText(f.field, value);
                display();
            }
        } else if (e.kind == rt::ui::EventKind::Key && s.navigation && (e.key & Key::Ctrl)) {
            int base = e.key & ~int(Key::Ctrl);
            rt::Long vcr = base == Key::Down ? VCRForward : base == Key::Up ? VCRBackward
                         : base == Key::PgDn ? VCRPageForward : base == Key::PgUp ? VCRPageBackward
                         : base == Key::Home ? VCRFirst : base == Key::End ? VCRLast
                         : base == Key::Insert ? VCRInsert : VCRNone;
            if (vcr == VCRNone && base == 'A') {
                for (auto& c : s.locked) c.enable().show();
                s.locked.clear();
            } else if (vcr != VCRNone) {
                navigate(vcr);
            }
        } else if (e.keyed(Key::Ctrl | 'A')) {
            for (auto& c : s.locked) c.enable().show();
            s.locked.clear();
        } else {
            bool handled = false;
            for (auto& f : s.fields)
                if (e.accepted(f.control) && (f.lookupTable || f.check)) {
                    runFieldRules(*this, s, f);
                    handled = true;
                    break;
                }
            for (auto& b : s.buttons)
                if (e.pressed(b.button)) {
                    if (b.handler && allowed(b.right) && (s.action != ViewRecord || b.viewSafe)) b.handler(*this);
                    handled = true;
                }
            if (!handled && s.onEvent) s.onEvent(*this, e);
        }
        if (w.isOpen()) {
            for (auto& l : s.inner) l->sync();
            applyRights(s);
            if (s.onRefresh) s.onRefresh(*this);
            viewOnly(s);
        }
    }
    detail::listNavigation(windowId, false);
    s.windowOpen = false;

    // Every way out: a placeholder not written goes; the last inserted row is
    // what the caller finds.
    dropPlaceholder(*this, s);
    if (!s.insertedPos.empty()) {
        s.response = s.storedAnswer;
        table_.reget(s.insertedPos);
    }
    GlobalResponse = s.response == 0 ? RequestCancelled : s.response;
}

void forgetLastSaved() {
    std::lock_guard g(lastSavedLock);
    allLastSaved().clear();
}

int nextNumber(rt::db::Table& t, std::string_view key, int field, std::string_view filter, rt::Long& out) {
    rt::db::Pager p(t);
    p.setKey(key);
    p.setFilter(std::string(filter));
    int rc = p.last(1);
    if (rc != 0 && rc != rt::db::RecordNotAvailable) return rc;
    if (p.rows().empty()) {
        out = 1;
        return 0;
    }
    out = static_cast<rt::Long>(std::strtoll(p.text(p.rows().front(), field).c_str(), nullptr, 10) + 1);
    return 0;
}

}  // namespace registers
