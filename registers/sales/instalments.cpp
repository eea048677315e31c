/*
 * Keeps the instalments being edited in a temporary table and moves them between it and
 * dulvan.prazopag. load() fills the table, generate() fits its rows to the typed count, and
 * writeNew() or writeChanges() stores them before drop() removes the table. Loading a stored form
 * and generating both end with remember(), which gives restore() the rows to rebuild from. Loaded
 * rows keep their stored ids, and writeChanges() relies on these to tell kept rows from new ones.
 */
#include "registers/sales/instalments.h"

#include "data/sql.h"
#include "registers/common/transaction.h"
#include "registers/common/workingcopy.h"
#include "runtime/ui/message.h"

namespace instalments {

namespace {

const std::string copy = "pg_temp.prazopag_form";

registers::WorkingCopy& working() {
    thread_local registers::WorkingCopy w("prazopag_form", "dulvan.prazopag", "INCLUDING DEFAULTS");
    return w;
}

std::string num(long long v) { return std::to_string(v); }

// Rows 1 to count of the copy.
std::string counted(int count) { return " FROM " + copy + " WHERE numparc BETWEEN 1 AND " + num(count); }

int send(const std::string& statement) { return registers::sendOwn(statement.c_str()); }

void failed(int code, const char* what) {
    rt::ui::message("Erro (" + num(code) + ") ao " + what + " prazo de pagamento!", "Erro", rt::ui::Icon::Stop,
                    rt::ui::Ok);
}

}  // namespace

std::string workingName() { return copy; }

bool load(rt::Long formId) {
    working().forget();
    // The form loads again while the table still exists, when another station changed the stored
    // rows; without the TRUNCATE the old rows would stay beside the new ones.
    if (send(working().createStatement()) != 0 || send("TRUNCATE " + copy) != 0) return false;
    if (formId == 0) return true;
    bool ok = send("INSERT INTO " + copy + " (id_prazopag, id_formapag, numparc, prazo, porpag) "
                   "SELECT id_prazopag, id_formapag, numparc, prazo, porpag FROM dulvan.prazopag WHERE id_formapag=" +
                   num(formId)) == 0;
    remember();
    return ok;
}

void drop() {
    working().forget();
    // IF EXISTS covers a table that was never made or went with its connection.
    send("DROP TABLE IF EXISTS " + copy);
}

void remember() { working().remember(); }
bool restore() { return working().restore(); }

std::string storedSignature(rt::Long formId) {
    return QUERYSQL("SELECT md5(coalesce(string_agg(id_prazopag || ':' || numparc || ':' || prazo || ':' || porpag, "
                    "',' ORDER BY id_prazopag), '')) FROM dulvan.prazopag WHERE id_formapag=" + num(formId));
}

bool generate(int count, rt::Long formId) {
    bool ok = true;
    if (count >= 1 && count <= 98) {
        // A missing row gets ROUND(100/n, 0.01); the last one, when missing,
        // what the rows added before it leave of 100.
        std::string n = num(count), share = "round(100.0/" + n + ", 2)";
        // The NOT EXISTS tests see the copy as it was before this statement, so rows being added
        // don't count as present. Three instalments from an empty copy get 33.33, 33.33 and 100 -
        // 33.33 * 2 = 33.34.
        int rc = send("INSERT INTO " + copy + " (id_formapag, numparc, prazo, porpag) "
                      "SELECT " + num(formId) + ", i, 0, CASE WHEN i = " + n + " THEN 100 - " + share +
                      " * (SELECT count(*) FROM generate_series(1, " + n + " - 1) j WHERE NOT EXISTS "
                      "(SELECT 1 FROM " + copy + " WHERE numparc = j)) ELSE " + share + " END "
                      "FROM generate_series(1, " + n + ") i WHERE NOT EXISTS "
                      "(SELECT 1 FROM " + copy + " WHERE numparc = i)");
        if (rc != 0) {
            failed(rc, "gravar");
            ok = false;
        }
    }
    // With 0 or 99 there is no WHERE, so the delete below empties the copy.
    std::string surplus = count >= 1 && count <= 98 ? " WHERE numparc > " + num(count) : std::string();
    int rc = send("DELETE FROM " + copy + surplus);
    if (rc != 0) {
        failed(rc, "excluir");
        ok = false;
    }
    remember();
    return ok;
}

bool totalIsHundred(int count) {
    // Three shares of 33.33 make 99.99 and are refused; no rows count as 0.
    return QUERYSQL("SELECT CASE WHEN round(coalesce(sum(porpag), 0), 2) = 100 THEN 1 ELSE 0 END" +
                    counted(count)) == "1";
}

std::string averageTerm(int count) {
    // Equal shares of 50 at 30 and 60 days give 4500 / 100 = 45.00. HAVING removes the result
    // before the division when the shares add up to 0.
    return QUERYSQL("SELECT round(sum(prazo * porpag) / sum(porpag), 2)" + counted(count) +
                    " HAVING sum(porpag) <> 0");
}

int writeNew(rt::Long formId) {
    int rc = send("INSERT INTO dulvan.prazopag (id_formapag, numparc, prazo, porpag) SELECT " + num(formId) +
                  ", numparc, prazo, porpag FROM " + copy + " ORDER BY numparc");
    return rc ? rc : send("DELETE FROM " + copy);
}

int writeChanges(rt::Long formId) {
    std::string f = num(formId);
    // Rows are matched by id_prazopag: stored rows gone from the copy are deleted, changed ones
    // updated, the rest inserted. Each step runs only if the one before it succeeded.
    int rc = send("DELETE FROM dulvan.prazopag p WHERE p.id_formapag=" + f + " AND NOT EXISTS (SELECT 1 FROM " +
                  copy + " t WHERE t.id_prazopag = p.id_prazopag)");
    if (rc == 0)
        rc = send("UPDATE dulvan.prazopag p SET numparc = t.numparc, prazo = t.prazo, porpag = t.porpag FROM " + copy +
                  " t WHERE p.id_prazopag = t.id_prazopag AND p.id_formapag=" + f +
                  " AND (p.numparc, p.prazo, p.porpag) IS DISTINCT FROM (t.numparc, t.prazo, t.porpag)");
    if (rc == 0)
        rc = send("INSERT INTO dulvan.prazopag (id_formapag, numparc, prazo, porpag) SELECT " + f +
                  ", t.numparc, t.prazo, t.porpag FROM " + copy + " t WHERE NOT EXISTS "
                  "(SELECT 1 FROM dulvan.prazopag p WHERE p.id_prazopag = t.id_prazopag) ORDER BY t.numparc");
    return rc;
}

}  // namespace instalments
