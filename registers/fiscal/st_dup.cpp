#include "registers/fiscal/st_dup.h"

#include <cstdlib>
#include <string>

#include "data/sql.h"
#include "data/tables/all.h"
#include "registers/common/errors.h"
#include "registers/common/transaction.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"

namespace st_dup {

namespace {

void failed(const std::string& what) {
    registers::SavedError e = registers::lastError();
    std::string words = e.fileText.empty() ? registers::errorText(e) : e.fileText;
    rt::ui::message("Erro (" + words + ")/ ao gravar " + what + "!", "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok);
}

// The columns of an ICMS row that a copy takes over (all but its id and rule).
std::string copiedColumns() {
    std::string out;
    const auto& d = sticms.decl();
    for (const auto& f : d.fields) {
        if (f.name == "ID_STICMS" || f.name == "ID_ST") continue;
        if (!out.empty()) out += ", ";
        out += f.column.empty() ? rt::lower(f.name) : f.column;
    }
    return out;
}

}  // namespace

bool copyRule() {
    const std::string source = std::to_string(st.rec.id_st);
    // Every statement is checked: once one fails the server has rolled the
    // transaction back, and a later one would run outside it.
    registers::SaveTransaction tx(st);
    if (!tx.ok()) {
        failed("ST");
        return false;
    }
    std::string max = QUERYSQL("SELECT max(codigo) FROM dulvan.st WHERE id_empresa=" +
                               std::to_string(st.rec.id_empresa) + ";");
    st.rec.codigo = static_cast<rt::Long>(std::strtol(max.c_str(), nullptr, 10) + 1);
    if (st.add() != 0) {
        failed("ST");
        return false;
    }
    std::string id = QUERYSQL("select currval('dulvan.st_id_st_seq')");
    if (id.empty()) return false;
    const std::string columns = copiedColumns();
    if (registers::sendOwn(("INSERT INTO dulvan.sticms (id_st, " + columns + ") SELECT " + id + ", " + columns +
                            " FROM dulvan.sticms WHERE id_st=" + source + " ORDER BY id_sticms")
                               .c_str()) != 0) {
        failed("ST-ICMS");
        return false;
    }
    if (tx.commit() != 0) {
        failed("ST");
        return false;
    }
    st.rec.id_st = static_cast<rt::Long>(std::strtol(id.c_str(), nullptr, 10));
    return true;
}

}  // namespace st_dup
