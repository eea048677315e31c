/*
 * Resolves the accounting links of the group being edited and copies them to the products of its
 * sub-group. The record holds account ids while the user works with codes: readCodes translates
 * ids to codes when the form opens, and linksValid translates them back before a save. The typed
 * checks offer a picker for unknown codes. Accounts reach the products through SQL in a single
 * transaction, cost centre and nature through a record loop. The routines work on the shared
 * grupo, ctbconta, ccusto and contas buffers, and the caller keeps the lookup tables open.
 */
#include "registers/products/grupos_contas.h"

#include <string>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/calbet.h"
#include "registers/accounting/ctbconta.h"
#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "registers/common/errors.h"
#include "registers/common/picker.h"
#include "registers/common/transaction.h"
#include "runtime/ui/message.h"

using namespace registers;

namespace grupos {

namespace {

void notice(const std::string& text) { rt::ui::message(text, "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok); }

// Pointers into the live grupo record. LinkColumns, InvalidAccount and AccountCodes use the same
// order, so a new link must take the same position in all of them.
std::array<rt::Long*, Accounts> links() {
    auto& r = grupo.rec;
    return {&r.id_ctbconta, &r.id_ctbconta_desp, &r.id_ctbconta_ept, &r.id_ctbconta_dtp};
}
constexpr const char* LinkColumns[Accounts] = {"id_ctbconta", "id_ctbconta_desp", "id_ctbconta_ept", "id_ctbconta_dtp"};
constexpr const char* InvalidAccount[Accounts] = {
    "Conta contábil inválida!", "Conta contábil despesa inválida!",
    "Conta contábil estoque em poder de tereceiros inválida!",
    "Conta contábil estoque de terceiros em seu poder de tereceiros inválida!"};

// A link with no account is NULL.
void setLink(int i, rt::Long id) {
    *links()[i] = id;
    // The null mark is kept apart from the value, so both are set; otherwise a link chosen after
    // an empty one would still be marked NULL.
    int field = fieldIndexOf(grupo, links()[i]);
    if (id == 0) grupo.setNull(field);
    else grupo.clearNull(field);
}

// A miss empties the buffer, so a caller cannot pick up the cost centre read before it.
bool readCcusto(rt::Long code) {
    ccusto.clear();
    ccusto.rec.codigo = code;
    ccusto.rec.id_empresa = glo::id_empresa;
    if (ccusto.get("KEYCODIGO") == 0) return true;
    ccusto.clear();
    return false;
}

bool readContas(rt::Long id) {
    if (!contas.isOpen()) return false;
    contas.clear();
    contas.rec.id = id;
    if (contas.get("KEYID") == 0) return true;
    contas.clear();
    return false;
}

// Rows marked "S" are refused as links by linksValid and costCentreValid.
bool synthetic(const rt::Text& kind) { return std::string(kind.clipped()) == "S"; }

std::string text(rt::Long n) { return std::to_string(n); }

// Tells that nothing changed after a failed statement (the transaction is
// gone with it: nothing more is sent).
void nothingChanged(const std::string& why) {
    rt::ui::message("Não foi possível atualizar os produtos: " + why + "|Nenhum produto foi alterado.", "Erro",
                    rt::ui::Icon::Stop, rt::ui::Ok);
}

// No is the default button, so a stray Enter does not start a mass update.
bool confirmed(const char* question) {
    return rt::ui::message(question, "Confirme???", rt::ui::Icon::Question, rt::ui::Yes | rt::ui::No, rt::ui::No) ==
           rt::ui::Yes;
}

}  // namespace

// An empty link, or one whose account cannot be read, gives code 0, which the form shows as no
// account.
void readCodes(AccountCodes& a) {
    for (int i = 0; i < Accounts; ++i) {
        a.code[i] = 0;
        rt::Long id = *links()[i];
        if (id == 0) continue;
        ctbconta.clear();
        ctbconta.rec.id_ctbconta = id;
        if (ctbconta.get("PK_CTBCONTA") == 0) a.code[i] = ctbconta.rec.codigo;
    }
}

bool accountTyped(Form& form, rt::Long& code) {
    // While the form validates as a whole no picker opens; linksValid then judges the accounts.
    // Code 0 means no account and is accepted.
    if (form.validating() || code == 0) return true;
    bool ok = foundOrPicked(
        code, accounting::readAccount,
        [] { return pickWith<void(std::string)>("BrowseCtbConta", std::to_string(glo::id_empctb)); },
        [] { return ctbconta.rec.codigo; });
    // The picker may have replaced the typed code, so the field is redrawn.
    form.display();
    return ok;
}

bool costCentreTyped(Form& form) {
    if (form.validating() || grupo.rec.cod_ccusto == 0) return true;
    bool ok = foundOrPicked(grupo.rec.cod_ccusto, readCcusto, [] { return pickWith("BROWSECCUSTO"); },
                            [] { return ccusto.rec.codigo; });
    form.display();
    return ok;
}

// Takes the id by reference because it serves both the stock nature and the sub-group's nature.
bool natureTyped(Form& form, rt::Long& id) {
    if (form.validating() || id == 0) return true;
    bool ok = foundOrPicked(id, readContas, [] { return pickWith("BROWSECONTAS"); }, [] { return contas.rec.id; });
    form.display();
    return ok;
}

bool linksValid(Form& form, AccountCodes& a) {
    for (int i = 0; i < Accounts; ++i) {
        // A group carries no accounts, so codes left over from a change of type are stored as
        // NULL, just like blank ones.
        if (grupo.rec.tipo == 1 || a.code[i] == 0) {
            setLink(i, 0);
            continue;
        }
        // A successful readAccount leaves the account in ctbconta, and the test of its kind and
        // the id stored below both rely on that.
        if (!accounting::readAccount(a.code[i]) || synthetic(ctbconta.rec.ana_sin)) {
            notice(InvalidAccount[i]);
            form.focus(a.field[i]);
            return false;
        }
        setLink(i, ctbconta.rec.id_ctbconta);
    }
    return true;
}

bool costCentreValid(Form& form, Field costCentre) {
    rt::Long code = grupo.rec.cod_ccusto;
    if (code == 0) return true;
    const char* refusal = nullptr;
    if (!readCcusto(code) || synthetic(ccusto.rec.tipo)) refusal = "Centro de Custo Inválido!";
    else if (form.inserting() && ccusto.rec.ativo != 1) refusal = "Centro de Custo Inativo!";
    if (!refusal) return true;
    notice(refusal);
    form.focus(costCentre);
    return false;
}

// One statement for each account given; an empty one leaves the products' link untouched. With ids
// {10, 0, 0, 7} only id_ctbconta=10 and id_ctbconta_dtp=7 are sent.
std::vector<std::string> accountUpdates(const Push& p) {
    std::vector<std::string> out;
    for (int i = 0; i < Accounts; ++i)
        if (p.ids[i] != 0)
            out.push_back("UPDATE dulvan.produto SET " + std::string(LinkColumns[i]) + "=" + text(p.ids[i]) +
                          " WHERE cod_subgrupo=" + text(p.subgroupCode) + " AND id_empresa=" + text(p.headOffice) +
                          ";");
    return out;
}

// The links belong to the current company, while the products are selected by head office, which
// is why Push carries both.
std::string linkCount(const Push& p) {
    return "select count(*) from dulvan.ccustoxctb A where a.origem='subgr#" + text(p.subgroupId) +
           "' AND a.id_empresa=" + text(p.company) + ";";
}

// Replaces the products' links with copies of the sub-group's. The DELETE must go first, or it
// would remove the new rows. The cross join pairs every product with every link: 3 products and 2
// links give 6 rows. Products without id_erp are left out, since their origin would be NULL.
std::vector<std::string> linkRebuild(const Push& p) {
    const std::string products = "p.cod_subgrupo=" + text(p.subgroupCode) + " AND p.id_empresa=" +
                                 text(p.headOffice) + " AND p.id_erp IS NOT NULL";
    return {"DELETE FROM dulvan.ccustoxctb WHERE id_empresa=" + text(p.company) +
                " AND origem IN (SELECT 'prod#' || p.id_erp FROM dulvan.produto p WHERE " + products + ");",
            "INSERT INTO dulvan.ccustoxctb (id_empresa, origem, cod_ccusto, cod_ctbconta)"
            " SELECT s.id_empresa, 'prod#' || p.id_erp, s.cod_ccusto, s.cod_ctbconta"
            " FROM dulvan.produto p CROSS JOIN dulvan.ccustoxctb s WHERE s.origem='subgr#" +
                text(p.subgroupId) + "' AND s.id_empresa=" + text(p.company) + " AND " + products + ";"};
}

// Returns an empty text on success and otherwise the reason, never empty, because the caller tells
// the two apart by that alone.
std::string pushToProducts(const Push& p) {
    // Every statement or none: a failed one has taken the transaction with
    // it, and nothing is sent after it.
    SaveTransaction tx(grupo);
    auto failed = [&tx] {
        // The error text is taken before the rollback, which is itself a database call and could
        // replace it.
        std::string why = errorText(lastError());
        tx.rollback();
        return why.empty() ? std::string("erro do banco de dados") : why;
    };
    if (!tx.ok()) return failed();
    for (const auto& s : accountUpdates(p))
        if (sendOwn(s.c_str()) != 0) return failed();
    std::string count = QUERYSQL(linkCount(p));
    // An empty answer is a failed query, not zero links, so the account updates already sent are
    // rolled back as well.
    if (count.empty()) return failed();
    // When the sub-group has no links of its own, those of the products stay as they are.
    if (count != "0")
        for (const auto& s : linkRebuild(p))
            if (sendOwn(s.c_str()) != 0) return failed();
    if (tx.commit() != 0) return failed();
    return {};
}

// Resolves every code before touching anything, so an unreadable account stops the push with the
// focus on its field.
void pushAccounts(Form& form, AccountCodes& a) {
    Push p;
    for (int i = 0; i < Accounts; ++i) {
        if (a.code[i] == 0) continue;
        if (!accounting::readAccount(a.code[i])) {
            form.focus(a.field[i]);
            return;
        }
        p.ids[i] = ctbconta.rec.id_ctbconta;
    }
    // Updates only the record in memory, before the question is asked; the row itself is written
    // by the form's save.
    for (int i = 0; i < Accounts; ++i) setLink(i, p.ids[i]);
    if (!confirmed("Confirme atualizar código contábil no cadastro de produtos?")) return;
    p.subgroupId = grupo.rec.id;
    p.subgroupCode = grupo.rec.codigo;
    p.headOffice = glo::id_empmatriz;
    p.company = glo::id_empresa;
    rt::ui::setCursor(rt::ui::Cursor::Wait);
    std::string why = pushToProducts(p);
    rt::ui::setCursor(rt::ui::Cursor::Normal);
    if (!why.empty()) return nothingChanged(why);
    std::string n = QUERYSQL("SELECT count(*) FROM dulvan.produto WHERE cod_subgrupo=" + text(p.subgroupCode) +
                             " AND id_empresa=" + text(p.headOffice) + ";");
    // The push is already committed here, so a failed count merely drops the closing message.
    if (n.empty()) return;
    notice(n + " Produto(s) atualizados!");
}

void pushCostCentre(Form& form) {
    (void)form;
    if (grupo.rec.cod_ccusto == 0) grupo.setNull(fieldIndexOf(grupo, &grupo.rec.cod_ccusto));
    if (grupo.rec.id_natureza == 0) grupo.setNull(fieldIndexOf(grupo, &grupo.rec.id_natureza));
    if (!confirmed("Confirme atualizar centro de custo e natureza no cadastro de produtos?")) return;
    rt::ui::setCursor(rt::ui::Cursor::Wait);
    long visited = 0;
    if (produto.open() == 0) {
        produto.clear();
        produto.rec.subgr = grupo.rec.codigo;
        produto.setFrom("KEYSUBGR");
        // The key order keeps the products of a sub-group together, so the first one with another
        // code ends the walk.
        while (produto.next() == 0 && produto.rec.subgr == grupo.rec.codigo) {
            // Both values are copied, even when only one is filled in, so a zero replaces what the
            // product had.
            produto.rec.cod_ccusto = grupo.rec.cod_ccusto;
            produto.rec.id_natureza = grupo.rec.id_natureza;
            if (int rc = produto.put())
                rt::ui::message("Erro (" + std::to_string(rc) + ") ao gravar produto!", "Erro", rt::ui::Icon::Stop,
                                rt::ui::Ok);
            ++visited;
        }
        produto.close();
    } else {
        warning(35, produto.label());
    }
    rt::ui::setCursor(rt::ui::Cursor::Normal);
    notice(std::to_string(visited) + " Produto(s) atualizados!");
}

}  // namespace grupos
