/*
 * Builds and runs the SQL that copies tax rule data, taking ids and values from the st and sticms
 * buffers. copyRule sends two INSERT ... SELECT statements in one transaction: the rule goes
 * first, because its new id is written into the statement for the rows, and the buffer changes
 * after the commit. sharingCondition and sharingUpdate send nothing; they return text for the
 * caller to run, so the buffers must already hold the rule and row concerned.
 */
#include "registers/fiscal/st_copy.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string_view>
#include <string>

#include "data/sql.h"
#include "data/tables/all.h"
#include "registers/common/errors.h"
#include "registers/common/transaction.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"

namespace st_copy {

namespace {

void failed(const std::string& what) {
    registers::SavedError e = registers::lastError();
    std::string words = e.fileText.empty() ? registers::errorText(e) : e.fileText;
    rt::ui::message("Erro (" + words + ")/ ao gravar " + what + "!", "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok);
}

// The columns of a table's row that a copy takes over: all but `skipped`.
std::string columnsBut(const rt::db::TableDecl& d, std::initializer_list<std::string_view> skipped) {
    std::string out;
    for (const auto& f : d.fields) {
        if (std::find(skipped.begin(), skipped.end(), f.name) != skipped.end()) continue;
        if (!out.empty()) out += ", ";
        // A field with no column name of its own is stored under its lower-cased name, so UF
        // becomes uf. The same list serves the INSERT and the SELECT, which keeps both in the same
        // order.
        out += f.column.empty() ? rt::lower(f.name) : f.column;
    }
    return out;
}

}  // namespace

std::string sharingCondition() {
    return "NOT id_sticms=" + std::to_string(sticms.rec.id_sticms) +
           " AND contribuinte_icms IN (0,2) AND uf=" + TXTSQL(sticms.rec.uf.clipped(), 1) +
           " AND cst_icms=" + TXTSQL(sticms.rec.cst_icms.clipped(), 1) + " AND aliq_icms=" + sticms.rec.aliq_icms.str() +
           " AND id_st IN (SELECT id_st FROM dulvan.st WHERE id_empresa=" + std::to_string(st.rec.id_empresa) +
           " AND ativa=1 AND uf_emitente=" + TXTSQL(st.rec.uf_emitente.clipped(), 1) + ")";
}

std::string sharingUpdate(const std::string& condition) {
    return "UPDATE dulvan.sticms SET perc_fcp_uf_dest=" + sticms.rec.perc_fcp_uf_dest.str() +
           ", aliq_icms_uf_dest=" + sticms.rec.aliq_icms_uf_dest.str() +
           ", aliq_icms_inter=" + sticms.rec.aliq_icms_inter.str() + " WHERE " + condition;
}

bool copyRule() {
    const std::string source = std::to_string(st.rec.id_st);
    // Every statement is checked: once one fails the server has rolled the
    // transaction back, and a later one would run outside it.
    registers::SaveTransaction tx(st);
    if (!tx.ok()) {
        failed("ST");
        return false;
    }
    // The stored rule under the next code of its head office.
    const std::string ruleColumns = columnsBut(st.decl(), {"ID_ST", "CODIGO"});
    // The database computes the code inside the INSERT: a highest code of 41 gives 42, and a head
    // office without rules starts at 1 through coalesce.
    const std::string rule = "INSERT INTO dulvan.st (codigo, " + ruleColumns +
                             ") SELECT (SELECT coalesce(max(codigo), 0) + 1 FROM dulvan.st WHERE id_empresa=" +
                             std::to_string(st.rec.id_empresa) + "), " + ruleColumns +
                             " FROM dulvan.st WHERE id_st=" + source + " RETURNING id_st, codigo";
    if ((!sql.isOpen() && sql.open() != 0) || sql.sendSQL(rule) != 0 || sql.next() != 0) {
        failed("ST");
        return false;
    }
    // The RETURNING row is copied into strings here, before the next statement is sent.
    const std::string id(rt::clip(sql.rec.c1.clipped())), code(rt::clip(sql.rec.c2.clipped()));
    const std::string rowColumns = columnsBut(sticms.decl(), {"ID_STICMS", "ID_ST"});
    if (registers::sendOwn(("INSERT INTO dulvan.sticms (id_st, " + rowColumns + ") SELECT " + id + ", " +
                            rowColumns + " FROM dulvan.sticms WHERE id_st=" + source + " ORDER BY id_sticms")
                               .c_str()) != 0) {
        failed("ST-ICMS");
        return false;
    }
    if (tx.commit() != 0) {
        failed("ST");
        return false;
    }
    // Only the id and code change, and only after the commit, so a failed copy leaves the buffer
    // on the source rule.
    st.rec.id_st = static_cast<rt::Long>(std::strtol(id.c_str(), nullptr, 10));
    st.rec.codigo = static_cast<rt::Long>(std::strtol(code.c_str(), nullptr, 10));
    return true;
}

}  // namespace st_copy
