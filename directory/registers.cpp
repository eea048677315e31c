/*
 * Builds the SQL for name searches, gives forms their common settings, and asks the database
 * whether a row is a duplicate or still in use. A NameSearch hands a list closures that share one
 * State: the watcher finds the entry control, the accept hook notes that a search was made, and
 * the condition stores the pattern that searched() and anywhere() report afterwards. The two row
 * checks show their own message, so a caller needs only the bool.
 */
#include "directory/registers.h"

#include "data/sql.h"
#include "registers/common/search.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"

namespace lumo3 {

// Each closure captures the shared_ptr by value, so the state lives on in a list's handlers after
// the NameSearch itself is gone.
struct NameSearch::State {
    std::string column, picture;
    bool asTyped = false, noneWhenEmpty = false;
    bool searched = false;       // the user has accepted the search field
    std::string pattern;         // the text last searched
    bool anywhere = false;       // and it is found anywhere in the name
    rt::ui::Control entry;
};

NameSearch::NameSearch(std::string column, std::string picture, bool asTyped, bool noneWhenEmpty)
    : s_(std::make_shared<State>()) {
    s_->column = std::move(column);
    s_->picture = std::move(picture);
    s_->asTyped = asTyped;
    s_->noneWhenEmpty = noneWhenEmpty;
}

std::string NameSearch::searched() const { return s_->pattern; }

std::function<void()> NameSearch::accepted() {
    auto s = s_;
    return [s] { s->searched = true; };
}

std::function<std::string(const std::string&)> NameSearch::condition() {
    auto s = s_;
    return [s](const std::string& value) -> std::string {
        std::string typed(rt::clip(value));
        if (s->noneWhenEmpty && (typed.empty() || typed == "%")) {
            if (s->entry && !typed.empty() && rt::clip(s->entry.text()) == typed) s->entry.text("");
            s->pattern.clear();
            s->anywhere = false;
            return "1=0";
        }
        s->anywhere = false;
        // Only an empty text is held back before the first accept; any other text is searched at
        // once.
        if (!s->searched && typed.empty()) return "1=0";
        auto found = registers::search::like(s->column, typed,
                                             s->asTyped ? registers::search::Like::AsTyped : registers::search::Like::Begins);
        // The field keeps the extended text, as long as it shows what was searched.
        if (s->entry && found.pattern != typed && rt::clip(s->entry.text()) == typed) s->entry.text(found.pattern);
        s->pattern = found.pattern;
        s->anywhere = found.anywhere;
        return found.condition;
    };
}

// Reads the state when called, so it answers for the latest run of condition() and must be asked
// after it.
std::function<bool()> NameSearch::anywhere() const {
    auto s = s_;
    return [s] { return s->anywhere; };
}

std::string NameSearch::order() const { return registers::search::foldedOrder(s_->column); }

// Recognises the entry by its picture: the one given to the constructor must match the list's
// entry, or condition() has no control to rewrite.
std::function<bool(registers::List&, const rt::ui::Event&)> NameSearch::watcher() {
    auto s = s_;
    return [s](registers::List& l, const rt::ui::Event& e) {
        if (e.kind != rt::ui::EventKind::Selected) return false;
        rt::ui::Control c = l.window().control(e.control);
        if (c.kind() != rt::ui::ControlKind::Entry) return false;
        if (rt::ui::Entry(&l.window(), e.control).picture() != s->picture) return false;
        s->entry = c;
        return false;
    };
}

void directoryForm(registers::Form& f) {
    f.ini("lumo3.INI")
        .titles("Novo", "Editar", "View Record")
        .historyKey(rt::ui::Key::Ctrl | rt::ui::Key::Apostrophe)
        .buttons("&OK", "&Cancelar")
        .okRunsChecks();
    f.tab("Cadastro");
}

void aviso(std::string_view text) { rt::ui::message(text, "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok); }

// The query is wrapped in exists(...), so it must be a plain select without a closing semicolon;
// the cast turns the answer into "1" or "0".
bool noDuplicate(const std::string& query, std::string_view duplicate) {
    // Whether a row is found, not what it holds: a found abbreviation "0" is a duplicate too.
    if (QUERYSQL("select exists(" + query + ")::int") != "1") return true;
    aviso(duplicate);
    return false;
}

// Flag i belongs to users[i]: with three users, "101" names the first and third, joined as "A e
// C"; three hits read "A, B e C". `what` must bring all the wording before the colon.
bool notInUse(const std::string& query, const std::vector<std::string>& users, std::string_view what,
              std::string_view hint) {
    std::string flags = QUERYSQL(query);
    std::vector<std::string> using_;
    for (std::size_t i = 0; i < users.size() && i < flags.size(); ++i)
        if (flags[i] == '1') using_.push_back(users[i]);
    if (using_.empty()) return true;
    std::string text(what);
    text += ": está em uso por ";
    for (std::size_t i = 0; i < using_.size(); ++i) {
        if (i) text += i + 1 == using_.size() ? " e " : ", ";
        text += using_[i];
    }
    text += ".";
    if (!hint.empty()) {
        text += "|";
        text += hint;
    }
    aviso(text);
    return false;
}

}  // namespace lumo3
