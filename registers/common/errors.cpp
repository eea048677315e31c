/*
 * Carries a failed operation's error to the warning that reports it, through a thread-local copy
 * and a flag that is true only for a nonzero code. saveError() and keepError() fill it, and
 * warning() uses it up, so a later warning does not repeat it.
 */
#include "registers/common/errors.h"

#include <string>

#include "runtime/core/log.h"
#include "runtime/db/table.h"
#include "runtime/ui/warning.h"

namespace registers {
namespace {
thread_local SavedError saved;
thread_local bool savedSet = false;
}  // namespace

SavedError lastError() {
    SavedError e;
    e.code = rt::db::errorcode();
    if (e.code == 0) return e;
    e.text = rt::db::error();
    e.fileCode = rt::db::fileerrorcode();
    e.fileText = rt::db::fileerror();
    return e;
}

void saveError() {
    // The error is copied before the rollback, which is a database call itself and could replace
    // it.
    saved = lastError();
    savedSet = saved.code != 0;
    rt::db::rollbackThread();
}

void keepError(const SavedError& e) {
    saved = e;
    savedSet = e.code != 0;
}

bool hasSavedError() { return savedSet; }
const SavedError& savedError() { return saved; }
void clearSavedError() {
    saved = SavedError{};
    savedSet = false;
}

std::string errorText(const SavedError& e) {
    if (e.code == 0) return {};
    // For example, a driver message "duplicate key" with code 23505 gives "duplicate key (23505)";
    // without a code the message stands alone.
    if (e.code == rt::db::FileSystemErr && !e.fileText.empty())
        return e.fileCode.empty() ? e.fileText : e.fileText + " (" + e.fileCode + ")";
    std::string t = e.text.empty() ? rt::db::errorText(e.code) : e.text;
    return t + " (" + std::to_string(e.code) + ")";
}

int warning(int number, std::string_view text1, std::string_view text2) {
    // Taken by value, because the next line resets the saved error.
    SavedError e = savedSet ? saved : lastError();
    clearSavedError();
    rt::ui::WarningError we{e.code, errorText(e)};
    rt::ui::MessageBox b = rt::ui::standardWarningBox(number, text1, text2, we);
    // An empty caption means there is no box to show, and the caller gets Ok as if it had been
    // pressed.
    if (b.caption.empty()) return rt::ui::Ok;
    return rt::ui::message(b.text, b.caption, b.icon, b.buttons, b.defaultButton);
}

void logLine(std::string_view line) { rt::log("lumo1: " + std::string(line)); }

}  // namespace registers
