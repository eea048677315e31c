/*
 * Checks whether a product may be deleted or taken out of stock control, and performs the
 * deletions. deleteProduct and deleteRowOnly both ask for confirmation and then use deletable,
 * which reads the number from produto, so that buffer must hold the product first. deleteProduct
 * removes the database row and the local record under one transaction, while deleteRowOnly sends a
 * single DELETE for the row in sisprod. The audit row is written only after a deletion went
 * through.
 */
#include "registers/products/removal.h"

#include "data/auditlog.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "data/tables/passthrough.h"
#include "registers/common/errors.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "registers/common/transaction.h"
#include "registers/products/matching.h"
#include "registers/products/statements.h"
#include "runtime/ui/message.h"
#include "runtime/ui/window.h"

namespace products {

namespace {

struct Usage {
    const char* query;   // the product's number follows
    const char* tail;
    const char* message;
};
// With product 77 the first entry becomes SELECT id_propitem FROM dulvan.propitem WHERE 77 IN
// (id_produto,id_varprod) LIMIT 1, so use as a variation counts as well; the stock entry has only
// id_produto to test.
const Usage Usages[] = {
    {"SELECT id_propitem FROM dulvan.propitem WHERE ", " IN (id_produto,id_varprod) LIMIT 1",
     "Produto já registrado no orçamento!"},
    {"SELECT id_peditem FROM tov.peditens WHERE ", " IN (produ,id_varprod) LIMIT 1",
     "Produto já registrado no pedido/entrega!"},
    {"SELECT id_producao FROM dulvan.producao WHERE ", " IN (id_produto,id_varprod) LIMIT 1",
     "Produto já registrado na produção!"},
    {"SELECT id_estmovto FROM dulvan.estmovto WHERE ", " IN (id_produto) LIMIT 1",
     "Produto já registrado no estoque!"},
};

void say(const std::string& text) { rt::ui::message(text, "Aviso", rt::ui::Icon::Exclamation); }

}  // namespace

bool deletable() {
    std::string id = std::to_string(produto.rec.id);
    for (const auto& u : Usages) {
        // A row always comes: "" is a failed query (QUERYSQL showed why).
        std::string found = QUERYSQL("SELECT coalesce((" + std::string(u.query) + id + u.tail + "),0)");
        if (found.empty()) return false;
        if (found != "0") {
            say(u.message);
            return false;
        }
    }
    return true;
}

rt::Long deleteProduct() {
    using registers::RequestCancelled;
    using registers::RequestCompleted;
    if (registers::warning(32) != rt::ui::Ok) return RequestCancelled;
    // Kept apart because the keyed read and the delete work on the produto buffer; each retry and
    // the audit row use this copy.
    const ProdutoRecord product = produto.rec;
    for (;;) {
        rt::ui::setCursor(rt::ui::Cursor::Wait);
        // Its destructor restores the cursor on each way out of the loop body, the early returns
        // included.
        struct Normal {
            ~Normal() { rt::ui::setCursor(rt::ui::Cursor::Normal); }
        } normal;
        produto.rec = product;
        if (!deletable()) return RequestCancelled;
        bool deleted = false;
        {
            // The row and the record go together: the file's transaction
            // commits only once the database's has.
            registers::SaveTransaction tx(produto);
            if (!tx.ok()) {
                rt::ui::message("Produto não excluído.|" + detail::words(), "Erro", rt::ui::Icon::Stop);
                return RequestCancelled;
            }
            if (detail::send("DELETE FROM dulvan.produto WHERE id_erp=" + std::to_string(product.id) +
                             " AND id_empresa=" + std::to_string(rowCompany())) != 0) {
                rt::ui::message("Produto não excluído.|" + detail::words(), "Erro", rt::ui::Icon::Stop);
                return RequestCancelled;
            }
            // The local record goes second; when it is not found or not deleted, deleted stays
            // false, so the block ends without a commit and the retry question follows.
            if (produto.get("KEYID") == 0 && RIDeleteProduto() == 0) {
                // Deferred checks run now, so that a refusal comes with the
                // database's words; the commit itself can still fail.
                if (detail::send("SET CONSTRAINTS ALL IMMEDIATE") != 0 || tx.commit() != 0) {
                    rt::ui::message("O banco de dados não confirmou a exclusão: o produto não foi excluído.|" +
                                        detail::words(),
                                    "Erro", rt::ui::Icon::Stop);
                    produto.rec = product;
                    return RequestCancelled;
                }
                deleted = true;
            }
        }
        if (deleted) {
            GRAVALOG("EXC", "produto", std::to_string(product.id), product.nome.clipped(),
                     std::to_string(glo::id_empresa));
            return RequestCompleted;
        }
        produto.rec = product;
        if (registers::warning(18) != rt::ui::Yes) return RequestCancelled;
    }
}

bool deleteRowOnly() {
    const SisprodRecord row = sisprod.rec;
    if (row.id_produto == 0 || registers::warning(32) != rt::ui::Ok) return false;
    // deletable reads produto, so the number is put there, replacing what the buffer held. A row
    // without a number skips the checks, which search by that number.
    if (row.id_erp > 0) {
        produto.clear();
        produto.rec.id = row.id_erp;
        if (!deletable()) return false;
    }
    if (QUERYSQL("DELETE FROM dulvan.produto WHERE id_produto=" + std::to_string(row.id_produto)).empty())
        return false;
    // The log names the row by its number, or by id_produto when it has none: id_erp 0 with
    // id_produto 5012 logs 5012.
    GRAVALOG("EXC", "produto", std::to_string(row.id_erp > 0 ? row.id_erp : row.id_produto),
             row.descr_det.clipped(), std::to_string(glo::id_empresa));
    return true;
}

bool stockAllows() {
    const auto& p = produto.rec;
    // Only a product saved inactive or without stock control needs the query.
    if (p.controlar_estoque != 0 && p.ativo != 0) return true;
    // The LEFT JOIN on a one-row select returns a row even without stock, so 'x' tells a query
    // that worked from one that failed, and a blank company means no balance. NOT qtdade=0 counts
    // negative balances too.
    std::string found =
        QUERYSQL("SELECT 'x', e.id_empresa, e.id_estlocal, e.qtdade FROM (SELECT 1) o LEFT JOIN "
                 "(SELECT id_empresa,id_estlocal,qtdade FROM dulvan.estsaldo WHERE id_empresa IN "
                 "(SELECT id_empresa FROM dulvan.empresa WHERE id_matriz=" +
                 std::to_string(glo::id_empmatriz) + ") AND id_produto=" + std::to_string(p.id) +
                 " AND NOT qtdade=0 LIMIT 1) e ON true");
    if (found.empty()) return false;   // the check failed: QUERYSQL showed why
    std::string company(sql.rec.c2.clipped());
    if (company.empty()) return true;
    say("Produto com quantidade em estoque!|Para inativar e/ou não controlar estoque, o produto não poderá ter "
        "quantidade em estoque!|Empresa: " +
        company + "|Local Estoque: " + std::string(sql.rec.c3.clipped()) +
        "|Saldo: " + std::string(sql.rec.c4.clipped()));
    return false;
}

}  // namespace products
