#pragma once
// What the directory's four small registers share beyond the register frame:
// the forms' common particulars, the name search of a list tab, the
// duplicate check of a form and the refusal to delete a row that is still
// in use.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "registers/common/frame.h"
#include "runtime/ui/window.h"

namespace lumo3 {

// A list tab whose entry searches names: nothing is listed until the user
// has accepted the search field; then the text, with "%" appended when it
// holds none (the field shows the extended text), is an SQL LIKE pattern
// for the beginning of the column, both sides in capitals and without
// accents. So "SAO" finds São Cristóvão and Sao Luiz, and an empty search
// lists every row. The tab pages in the names' accent-free order, which
// their index gives.
//   NameSearch search("nome", "s39");
//   l.tabOrder("Nome", search.order(), rec.nome).filterEntry("Nome:", "s39", search.condition(), search.accepted());
//   l.onEvent(search.watcher());
class NameSearch {
public:
    // `asTyped`: a text holding "%" is the whole pattern; otherwise it also
    // finds the names that begin with what it matches ("%JOSE" finds every
    // name containing JOSE).
    // `noneWhenEmpty`: an empty text, or "%" alone (which the field then
    // drops), finds nothing rather than every row.
    NameSearch(std::string column, std::string picture, bool asTyped = false, bool noneWhenEmpty = false);
    std::function<std::string(const std::string&)> condition();
    std::function<void()> accepted();
    std::function<bool(registers::List&, const rt::ui::Event&)> watcher();
    std::string order() const;
    // Whether the last condition was a pattern found anywhere in the name
    // (search::LikeSearch::anywhere): for List::walkFilter on a table whose
    // folded name has a trigram index.
    std::function<bool()> anywhere() const;
    // The text last searched, as the field shows it ("" before any).
    std::string searched() const;

private:
    struct State;
    std::shared_ptr<State> s_;
};

// The particulars of every directory form: window memory in "lumo3.INI",
// the titles "Novo", "Editar" and "View Record", the history key Ctrl+',
// the buttons "&OK" and "&Cancelar", every field's check run again by Ok,
// and the tab "Cadastro", which takes the fields declared next.
void directoryForm(registers::Form& f);

// "Aviso" with the exclamation icon.
void aviso(std::string_view text);

// Runs a query for another row with the same name: false (after the message
// `duplicate`) when it finds one.
bool noDuplicate(const std::string& query, std::string_view duplicate);

// What still uses a row, from a query whose first column is a text of 0s and
// 1s, one per user named in `users` (plural names: "assinantes"). Shows
// "<what> não pode ser excluído: está em uso por ..." and answers false when
// anything uses it.
bool notInUse(const std::string& query, const std::vector<std::string>& users, std::string_view what,
              std::string_view hint = {});

}  // namespace lumo3
