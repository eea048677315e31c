#include "registers/accounting/contas_copias.h"

#include <functional>
#include <optional>
#include <string>

#include "data/sql.h"
#include "data/tables/local.h"
#include "registers/common/transaction.h"
#include "runtime/ui/message.h"
#include "runtime/ui/window.h"

namespace chart {
namespace {

// The VALUES rows of every account, in number order; nothing when the
// chart cannot be read (reported), so that no copy is emptied by mistake.
std::optional<std::string> rowsOf(const std::function<std::string(const ContasRecord&)>& row) {
    std::string values;
    rt::db::TableOf<ContasRecord> all;
    if (all.open() != 0) {
        rt::ui::message("Erro (" + std::to_string(rt::db::errorcode()) + ") ao abrir o plano de contas " + all.name() +
                            ":|" + rt::db::fileerror(),
                        "Erro", rt::ui::Icon::Stop, rt::ui::Ok);
        return std::nullopt;
    }
    all.set("KEYNUMERO");
    while (all.next() == 0) values += (values.empty() ? "(" : ",(") + row(all.rec) + ")";
    all.close();
    return values;
}

// Every statement is checked: after a failure the driver has already rolled
// the transaction back, and a statement sent after it would run outside it.
bool rewrite(const std::string& table, const std::string& columns, const std::string& values) {
    rt::ui::setCursor(rt::ui::Cursor::Wait);
    std::string statements[] = {
        "BEGIN;",
        "SELECT pg_advisory_xact_lock(hashtext(" + TXTSQL(table) + "));",
        "DELETE FROM " + table + ";",
        values.empty() ? std::string() : "INSERT INTO " + table + " (" + columns + ") VALUES " + values +
                                             " ON CONFLICT DO NOTHING;",
        "COMMIT;",
    };
    std::string failed;
    for (const std::string& s : statements) {
        if (s.empty()) continue;
        if (registers::sendOwn(s.c_str()) != 0) {
            failed = rt::db::fileerror().empty() ? rt::db::error() : rt::db::fileerror();
            rt::db::rollbackThread();
            break;
        }
    }
    rt::ui::setCursor(rt::ui::Cursor::Normal);
    if (failed.empty()) return true;
    rt::ui::message("A cópia do plano de contas em " + table + " não foi feita; a cópia anterior continua.|" + failed,
                    "Erro", rt::ui::Icon::Stop, rt::ui::Ok);
    return false;
}

}  // namespace

bool copyToDatabase() {
    auto values = rowsOf([](const ContasRecord& r) { return std::to_string(r.id) + "," + TXTSQL(r.descr.str()); });
    return values && rewrite("dulvan.natureza", "id_natureza,descricao", *values);
}

bool copyToOtherSoftware() {
    if (QUERYSQL("select relid from pg_stat_user_tables WHERE relname='natureza' AND schemaname='public';").empty())
        return true;
    auto values = rowsOf([](const ContasRecord& r) {
        return std::to_string(r.id) + "," + TXTSQL(r.numero.str(), 1) + "," + TXTSQL(r.descr.str());
    });
    return values && rewrite("public.natureza", "id,numero,descricao", *values);
}

}  // namespace chart
