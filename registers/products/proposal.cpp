/*
 * Turns a failed read of the next number into code 0 after a warning that names the table, and
 * refuses 0 before a save, so 0 stands for "no code" in both.
 */
#include "registers/products/proposal.h"

#include "registers/common/errors.h"
#include "registers/common/frame.h"
#include "runtime/ui/message.h"

namespace products {

rt::Long proposedCode(rt::db::Table& t, std::string_view key, int field, const std::string& scope) {
    rt::Long next = 0;
    if (registers::nextNumber(t, key, field, scope, next) != 0) {
        registers::warning(35, t.label());
        return 0;
    }
    return next;
}

bool codeGiven(rt::Long code) {
    if (code != 0) return true;
    rt::ui::message("Informe o código.", "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok);
    return false;
}

}  // namespace products
