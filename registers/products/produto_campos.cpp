/*
 * Keeps the product form consistent: a display step derives names, weights, locks and mirrored
 * fields from the two records, and a rule for each checked field accepts or refuses what was
 * typed. Most rules look a code up, offer its list when it is missing, and then run the display
 * step. That step does nothing while the form validates at Ok, so rules that need fresh names then
 * read them themselves. Queries share one result record, sql.rec, so its columns must be used
 * before the next query runs. Ok finally goes through readyToSave, which completes derived fields
 * and runs the checks that involve several fields.
 */
#include "registers/products/produto_campos.h"

#include <algorithm>
#include <cstdlib>

#include "data/globals.h"
#include "data/options.h"
#include "data/sql.h"
#include "data/tables/calbet.h"
#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "platform/utils.h"
#include "registers/common/picker.h"
#include "registers/products/fiscalcodes.h"
#include "registers/products/matching.h"
#include "registers/products/pesomed.h"
#include "registers/products/produto_regras.h"
#include "registers/products/removal.h"
#include "runtime/core/text.h"
#include "runtime/proc/registry.h"
#include "runtime/ui/message.h"

using namespace registers;

namespace products::form {

namespace {

std::string n(rt::Long v) { return std::to_string(v); }
// Blank or non-numeric text gives 0, which the callers treat as no value.
rt::Long number(const rt::Text& t) { return std::strtol(std::string(t.clipped()).c_str(), nullptr, 10); }

void warn(std::string_view text, std::string_view title = "Aviso") {
    rt::ui::message(text, title, rt::ui::Icon::Exclamation, rt::ui::Ok);
}
void error(std::string_view text) { rt::ui::message(text, "Erro", rt::ui::Icon::None, rt::ui::Ok); }

// A count that always comes back: -1 when the query failed (already shown).
long count(const std::string& query) {
    // count(*) returns a row even when nothing matches, so an empty answer can be told apart from
    // a count of 0 and means failure.
    std::string a = QUERYSQL(query);
    return a.empty() ? -1 : std::strtol(a.c_str(), nullptr, 10);
}

// The code of an account id of the chart; 0 when none.
rt::Long accountCode(rt::Long id) {
    // Spares the query for an account that is not set. An id missing from the chart also ends as
    // 0, because its answer is empty.
    if (id == 0) return 0;
    return std::strtol(QUERYSQL("SELECT codigo FROM calbet.ctbconta WHERE id_ctbconta=" + n(id) + ";").c_str(),
                       nullptr, 10);
}

// Leaves the account found in contas.rec, where names() takes its description. A failed read
// clears the record, so no earlier account shows through. The file is closed again just when it
// was opened here.
bool readContas(rt::Long id) {
    bool opened = !contas.isOpen() && contas.open() == 0;
    contas.clear();
    contas.rec.id = id;
    bool found = contas.isOpen() && contas.get("KEYID") == 0;
    if (!found) contas.clear();
    if (opened) contas.close();
    return found;
}

// A code of another register: found, else chosen in its list (even for 0).
// False when the list was cancelled.
bool foundOrChosen(rt::Long& code, const std::function<bool(rt::Long)>& found, const std::function<bool()>& pick,
                   const std::function<rt::Long()>& chosen) {
    // The code is changed after a confirmed choice alone, so cancelling the list leaves what was
    // typed. chosen() reads the record the list leaves behind and must therefore run after pick().
    if (found(code)) return true;
    if (!pick()) return false;
    code = chosen();
    return true;
}

// A failed query counts as not found, so the rules that use this then offer the list.
bool exists(const std::string& query) { return count(query) > 0; }

// Groups, brands and tax rules are kept under this company. Cost centres use glo::id_empresa, and
// units and business units use rowCompany(), so these ids are not interchangeable.
std::string matriz() { return n(glo::id_empmatriz); }

// The group list in its group (101) or sub-group (102) choice.
bool pickGroup(rt::Long request) {
    GlobalRequest = request;
    // Preset to cancelled, so a list that ends without setting a response counts as no choice. The
    // response is tested before both globals are cleared, and the caller then takes the group from
    // grupo.rec.
    GlobalResponse = RequestCancelled;
    bool called = rt::proc::call("BROWSEGRUPOS");
    GlobalRequest = 0;
    bool chosen = called && GlobalResponse == RequestCompleted;
    GlobalResponse = 0;
    return chosen;
}

}  // namespace

void readUnits(Screen& s) {
    // Cleared first, so after a failed query the list is empty and the unit rule refuses whatever
    // is entered.
    s.units.clear();
    if (QUERYSQL("SELECT unidade FROM dulvan.unidade WHERE id_empresa=" + n(rowCompany()) + " ORDER BY unidade;",
                 &sql) == "1")
        do {
            std::string u(rt::clip(sql.rec.c1.str()));
            if (!u.empty()) s.units.push_back(u);
        } while (sql.next() == 0);
}

// The row stores account ids but the user sees and types codes. This needs the row already in
// sisprod.rec.
void readAccountCodes(Screen& s) {
    s.accounts.own = accountCode(sisprod.rec.id_ctbconta);
    s.accounts.heldByOthers = accountCode(sisprod.rec.id_ctbconta_ept);
    s.accounts.othersHeld = accountCode(sisprod.rec.id_ctbconta_dtp);
    s.accounts.expense = accountCode(sisprod.rec.id_ctbconta_desp);
}

// ---- the display step ------------------------------------------------------------

namespace {

// Brings the newest weight entry into the product and locks what it supplies. It runs at each
// display, so an entry added in the weights list shows at once.
void latestWeights(Screen& s) {
    auto& p = produto.rec;
    // The call returns the first column, which is empty when the entry has no size. The packaging
    // weight is therefore tested as well before deciding that there is no entry.
    bool row = QUERYSQL("SELECT tam_m3, peso_emb, peso_bruto, peso_liq FROM tov.pesomed WHERE id_produto=" + n(p.id) +
                        " ORDER BY data DESC LIMIT 1;") != "" ||
               !sql.rec.c2.blank();
    // These stay zero without an entry, which leaves the product's own values in place and open to
    // typing.
    rt::Dec<11, 5> volume;
    rt::Dec<13, 3> gross, net;
    if (row) {
        volume.setFromText(sql.rec.c1.clipped());
        p.tara.setFromText(sql.rec.c2.clipped());
        // The entry's gross weight serves twice: as the mean weight from which the limits are
        // worked out, and as the product's gross weight below.
        p.peso_medio.setFromText(sql.rec.c3.clipped());
        gross.setFromText(sql.rec.c3.clipped());
        net.setFromText(sql.rec.c4.clipped());
    }
    // A positive value of the latest entry is the product's, locked.
    auto follow = [](rt::Decimal& field, const rt::Decimal& v, rt::ui::Control c) {
        // A latest gross weight of 12.500 replaces the product's and locks the field. With 0 the
        // value typed stays and can be edited.
        bool set = v > rt::Decimal(1, 0);
        if (set) field = v;
        c.enable(!set);
    };
    follow(p.tam_m3_frete, volume, s.volume);
    follow(p.pesob, gross, s.gross);
    follow(p.pesol, net, s.net);
    // The limits are worked out on a copy and just the two results are taken back, so nothing else
    // in the product can change through this call.
    ProdutoFields limits = p;
    weightLimits(limits);
    // A limit is computed, and its field locked, when both the mean weight and its percentage are
    // set. Otherwise the user types the limit.
    bool computeMin = !p.peso_medio.isZero() && !p.perc_peso_min.isZero();
    bool computeMax = !p.peso_medio.isZero() && !p.perc_peso_max.isZero();
    p.peso_min = limits.peso_min;
    p.peso_max = limits.peso_max;
    s.pesoMin.enable(!computeMin);
    s.pesoMax.enable(!computeMax);
}

// Every name beside a code in one round trip (its LIMIT spares the cursor a
// query of unknown length gets).
void names(Screen& s) {
    auto& p = produto.rec;
    auto& r = sisprod.rec;
    // The one-row subselect on the left of the join gives a row even when no tax rule matches, and
    // a code that is not found gives a null name. Tax rule code 0 is excluded, so it does not pick
    // up a rule.
    std::string q =
        "SELECT (SELECT nome FROM dulvan.estlocal WHERE id_estlocal=" + n(r.cod_estlocal) +
        "), (SELECT nome FROM dulvan.grupo WHERE id_empresa=" + matriz() + " AND codigo=" + n(p.grupo) +
        "), (SELECT nome FROM dulvan.grupo WHERE id_empresa=" + matriz() + " AND codigo=" + n(p.subgr) +
        "), (SELECT nome FROM dulvan.marca WHERE id_empresa=" + matriz() + " AND codigo=" + n(p.marca) +
        "), s.descricao, s.aliq_ipi, s.id_st, s.uf_emitente"
        ", (SELECT descricao FROM dulvan.ccusto WHERE id_empresa=" + n(glo::id_empresa) + " AND codigo=" +
        n(p.cod_ccusto) + "), (SELECT nome FROM dulvan.uen WHERE id_empresa=" + n(rowCompany()) +
        " AND codigo=" + n(r.cod_uen) + ") FROM (SELECT 1) o LEFT JOIN dulvan.st s ON s.id_empresa=" + matriz() +
        " AND s.codigo=" + n(r.cod_st) + " AND s.codigo<>0 LIMIT 1";
    // Cleared first, so that a failed query leaves the names empty instead of showing columns of
    // an earlier one.
    sql.clear();
    QUERYSQL(q);
    auto t = [](const rt::Text& c) { return std::string(rt::clip(c.str())); };
    // The columns are read by position, so this order must follow the select list. The rule's id
    // and state are not shown: the CEST rule and the tax rule check use them.
    s.local = t(sql.rec.c1);
    s.grupo = t(sql.rec.c2);
    s.subgrupo = t(sql.rec.c3);
    s.marca = t(sql.rec.c4);
    s.st = t(sql.rec.c5);
    s.ipi = t(sql.rec.c6);
    s.stId = number(sql.rec.c7);
    s.stState = t(sql.rec.c8);
    s.ccusto = t(sql.rec.c9);
    s.uen = t(sql.rec.c10);
    // The nature is read from the chart's local file and not by the query above.
    s.natureza = readContas(p.id_natureza) ? std::string(contas.rec.descr.clipped()) : std::string();
}

}  // namespace

// Brings the screen in line with the records. It also changes the records, clearing fields that no
// longer apply, and so must come before a save and not just before drawing. While the form
// validates it returns at once.
void display(Screen& s) {
    auto& f = *s.form;
    if (f.validating()) return;
    auto& p = produto.rec;
    auto& r = sisprod.rec;
    latestWeights(s);
    names(s);
    // Services and resellers' goods: no suppliers; resale and raw material need a tax rule.
    s.fornecedorTab.hide(p.categ == 2);
    rt::ui::Entry(&f.window(), s.st_.control().id()).required(p.categ == 1 || p.categ == 2);
    // DNF
    bool dnf = p.dnf_gera != 0;
    s.dnfList.enable(dnf);
    s.dnfFactor.enable(dnf);
    // Without "Gerar" the DNF code is dropped from the record, so ticking the box again starts
    // with no product chosen.
    if (!dnf) p.dnf_cod_produto = 0;
    // An unknown code has no row and leaves the description and unit empty.
    const DnfRow* row = dnf ? dnfRow(p.dnf_cod_produto) : nullptr;
    s.dnf = row ? row->description : std::string();
    s.dnfUnit = row ? row->unit : std::string();
    // Gênero "00" is a service: its code stays, any other clears it.
    bool service = std::string(r.cod_genero.clipped()) == "00";
    if (!service) {
        // The column is set to null as well as the field cleared, so that the row holds no service
        // code rather than a blank one.
        r.cod_class_servico.clear();
        sisprod.setNull(sisprod.fieldIndex("COD_CLASS_SERVICO"));
    }
    s.services.enable(service);
    // The local record keeps the gênero as a number, so "07" becomes 7, and a copy of the service
    // code. This comes after the clearing above so that both stores agree.
    p.genero = static_cast<rt::Short>(number(r.cod_genero));
    p.cod_class_servico = r.cod_class_servico.clipped();
    // Law 12.546
    if (r.prod_lei12546 == 0) r.cod_ativ_lei12546.clear();
    s.activity.enable(r.prod_lei12546 != 0);
    // Conversion factors belong to a saved row, so the button waits until the row has a product
    // and a company.
    s.fator.enable(r.id_produto != 0 && r.id_empresa != 0);
    s.qtdVolumePrompt.text("Qt. " + std::string(p.unida.clipped()) + " p/Volume:");
    // Drawn last, so that the values changed above are the ones shown.
    f.display();
}

// ---- field rules -------------------------------------------------------------------

bool descriptionAccepted(Screen& s) {
    // Strips leading blanks and lets the short name follow the description while the user has not
    // given it a text of its own. With "Cimento" in both, changing the description to "Cimento CP"
    // changes both. A short name "Cim." stays.
    auto& p = produto.rec;
    std::string d(rt::clip(p.descr_det.str()));
    d.erase(0, std::min(d.find_first_not_of(' '), d.size()));
    p.descr_det = d;
    std::string shortName(rt::clip(p.nome.str()));
    if (shortName.empty() || shortName == rt::clip(s.descrEntered)) p.nome = std::string(rt::charPrefix(d, 40));
    std::string nome(rt::clip(p.nome.str()));
    nome.erase(0, std::min(nome.find_first_not_of(' '), nome.size()));
    p.nome = nome;
    // The accepted text becomes the one the short name is compared with at the next change.
    s.descrEntered = d;
    s.form->display();
    return true;
}

bool barcodeAccepted(Screen& s) {
    auto& f = *s.form;
    // Works on a copy that goes back to the record after the check, so a refused barcode stays as
    // the user typed it.
    std::string code(sisprod.rec.cod_barra.str());
    Barcode b = normaliseBarcode(code);
    if (b == Barcode::WrongDigit || b == Barcode::NotDigits) {
        warn(barcodeMessage(b));
        return false;
    }
    sisprod.rec.cod_barra = code;
    f.display();
    // While validating the question is not asked again, and an empty barcode has nothing to
    // compare. A row without a local id counts as another product in the search below.
    if (f.validating() || rt::clip(code).empty()) return true;
    // Another product of the row company with the barcode.
    long found = count("SELECT count(*) FROM dulvan.produto WHERE id_empresa=" + n(rowCompany()) +
                       " AND cod_barra=" + TXTSQL(rt::clip(code)) + " AND id_erp IS DISTINCT FROM " +
                       n(produto.rec.id));
    // With the query failed it is unknown whether the barcode is taken, so it is refused.
    if (found < 0) return false;
    if (found == 0) return true;
    // A duplicate barcode is allowed, but just on an explicit yes.
    return rt::ui::message("Código de Barras já existe deseja cadastra mesmo!", "Confirme!", rt::ui::Icon::Question,
                           rt::ui::Yes | rt::ui::No) == rt::ui::Yes;
}

bool categoryAccepted(Screen& s) {
    if (produto.rec.categ == 0) return false;
    // The item type follows the category each time this rule runs, replacing the one in the row.
    sisprod.rec.tipo = itemTypeOf(produto.rec.categ);
    display(s);
    return true;
}

bool unitAccepted(Screen& s) {
    display(s);
    // The unit must equal one in the list read by readUnits, including upper and lower case. A
    // blank unit is refused too, because blank ones are left out of that list.
    std::string u(rt::clip(produto.rec.unida.str()));
    if (std::find(s.units.begin(), s.units.end(), u) != s.units.end()) return true;
    warn("Unidade inválida para o produto informado!");
    return false;
}

namespace {

// The group or sub-group of a code: its kind (0 when not found, -1 when the read failed).
int groupKind(rt::Long code, std::string& name) {
    // The constant first column and the left join give a row even for an unknown group. An empty
    // answer therefore means a failed query, and a blank type means the group does not exist.
    std::string a = QUERYSQL("SELECT 'x', g.tipo, g.nome FROM (SELECT 1) o LEFT JOIN dulvan.grupo g ON g.id_empresa=" +
                             matriz() + " AND g.codigo=" + n(code));
    if (a.empty()) return -1;
    name = std::string(rt::clip(sql.rec.c3.str()));
    return sql.rec.c2.blank() ? 0 : static_cast<int>(number(sql.rec.c2));
}

}  // namespace

bool groupAccepted(Screen& s) {
    auto& p = produto.rec;
    // A number outside 0 to 9999 is treated as not given, so 12000 becomes 0 and opens the group
    // list.
    if (p.grupo > 9999 || p.grupo < 0) p.grupo = 0;
    if (p.grupo == 0) {
        if (!pickGroup(101)) {
            display(s);
            return false;
        }
        p.grupo = grupo.rec.codigo;
    }
    int kind = groupKind(p.grupo, s.grupo);
    // Redraws just the form, so that the name found is visible behind a message that may follow.
    s.form->display();
    if (kind < 0) return false;
    if (kind == 0) {
        s.grupo.clear();
        error("Grupo não encontrado!");
        return false;
    }
    // Type 2 marks a sub-group, which cannot stand as the product's group. subgroupAccepted makes
    // the opposite test.
    if (kind == 2) {
        error("Este registro está cadastrado como Subgrupo!");
        return false;
    }
    display(s);
    return true;
}

bool subgroupAccepted(Screen& s) {
    auto& p = produto.rec;
    if (p.subgr > 9999 || p.subgr < 0) p.subgr = 0;
    if (p.subgr == 0) {
        if (!pickGroup(102)) {
            display(s);
            return false;
        }
        p.subgr = grupo.rec.codigo;
    }
    // Reads the type and the name together, as for the group. A failed read is refused here
    // without a further message.
    int kind = groupKind(p.subgr, s.subgrupo);
    if (kind < 0) return false;
    if (kind != 2) {
        s.subgrupo.clear();
        error(kind == 0 ? "Subgrupo não encontrado!" : "Este registro está cadastrado como Grupo!");
        s.form->display();
        return false;
    }
    // The defaults are for a sub-group just entered. Applying them while validating would
    // overwrite accounts the user has changed since.
    if (s.form->validating()) return true;
    // The sub-group's defaults that are set.
    if (!QUERYSQL("SELECT id_ctbconta, id_ctbconta_ept, id_ctbconta_dtp, id_ctbconta_desp, cod_ccusto, id_natureza "
                  "FROM dulvan.grupo WHERE id_empresa=" + matriz() + " AND codigo=" + n(p.subgr))
             .empty() ||
        !sql.rec.c2.blank()) {
        // The six columns are copied first because accountCode runs a query of its own and would
        // replace sql.rec in the middle of the loop.
        rt::Long v[6] = {number(sql.rec.c1), number(sql.rec.c2), number(sql.rec.c3),
                         number(sql.rec.c4), number(sql.rec.c5), number(sql.rec.c6)};
        // The ids go to the database row and the codes to the screen. Both arrays follow the
        // column order of the query, and a default of 0 leaves the product's own account alone.
        rt::Long* ids[4] = {&sisprod.rec.id_ctbconta, &sisprod.rec.id_ctbconta_ept, &sisprod.rec.id_ctbconta_dtp,
                            &sisprod.rec.id_ctbconta_desp};
        rt::Long* codes[4] = {&s.accounts.own, &s.accounts.heldByOthers, &s.accounts.othersHeld, &s.accounts.expense};
        for (int i = 0; i < 4; ++i)
            if (v[i] != 0) {
                *ids[i] = v[i];
                *codes[i] = accountCode(v[i]);
            }
        if (v[4] != 0) p.cod_ccusto = v[4];
        if (v[5] != 0) p.id_natureza = v[5];
    }
    display(s);
    return true;
}

// Checks the brand when it is typed and not again at Ok. Brand 0 is looked up like the others and,
// when not found, opens the list. The location rule below works the same way, but looks its code
// up without a company.
bool brandAccepted(Screen& s) {
    if (s.form->validating()) return true;
    bool ok = foundOrChosen(
        produto.rec.marca,
        [](rt::Long c) { return exists("SELECT count(*) FROM dulvan.marca WHERE id_empresa=" + matriz() + " AND codigo=" + n(c)); },
        [] { return pickWith("BROWSEMARCA"); }, [] { return marca.rec.codigo; });
    display(s);
    return ok;
}

bool locationAccepted(Screen& s) {
    if (s.form->validating()) return true;
    bool ok = foundOrChosen(
        sisprod.rec.cod_estlocal,
        [](rt::Long c) { return exists("SELECT count(*) FROM dulvan.estlocal WHERE id_estlocal=" + n(c)); },
        [] { return pickWith("BRWESTLOCAL"); }, [] { return estlocal.rec.id; });
    display(s);
    return ok;
}

bool taxRuleAccepted(Screen& s) {
    auto& f = *s.form;
    if (!f.validating()) {
        bool ok = foundOrChosen(
            sisprod.rec.cod_st,
            [](rt::Long c) { return exists("SELECT count(*) FROM dulvan.st WHERE id_empresa=" + matriz() + " AND codigo=" + n(c)); },
            [] { return pickWith("BROWSEST"); }, [] { return st.rec.codigo; });
        if (!ok) {
            display(s);
            return false;
        }
    }
    // Called directly because the display step does nothing while the form validates, and the
    // comparison below needs the state of the rule now in the record.
    names(s);
    f.display();
    // A rule with no state is accepted for any company. A rule for PR is refused when the company
    // is in SC.
    if (sisprod.rec.cod_st != 0 && !s.stState.empty() && s.stState != s.companyState) {
        warn("Situação tributária inválida para o estado de " + s.companyState + "!");
        return false;
    }
    if (!f.validating()) display(s);
    return true;
}

bool businessUnitAccepted(Screen& s) {
    auto& f = *s.form;
    // Used twice: to look up the typed code, and for the final test that also runs at Ok.
    auto found = [](rt::Long c) {
        return exists("SELECT count(*) FROM dulvan.uen WHERE id_empresa=" + n(rowCompany()) + " AND codigo=" + n(c));
    };
    if (!f.validating()) {
        bool ok = foundOrChosen(sisprod.rec.cod_uen, found, [] { return pickWith("BROWSEUEN"); },
                                [] { return uen.rec.codigo; });
        display(s);
        if (!ok) return false;
    }
    std::string tipo(sisprod.rec.tipo.clipped());
    // The business unit is mandatory just for item types 00 and 04. Other types pass at Ok without
    // one.
    if ((tipo == "00" || tipo == "04") && !found(sisprod.rec.cod_uen)) {
        warn("UEN Inválida!");
        return false;
    }
    return true;
}

bool costCentreAccepted(Screen& s) {
    auto& f = *s.form;
    auto& p = produto.rec;
    // Besides its answer it leaves the centre's type in c2 and its active flag in c3, which the
    // code below relies on.
    auto read = [](rt::Long c) {
        std::string a = QUERYSQL("SELECT 'x', tipo, ativo FROM (SELECT 1) o LEFT JOIN dulvan.ccusto c ON c.id_empresa=" +
                                 n(glo::id_empresa) + " AND c.codigo=" + n(c));
        return !a.empty() && !sql.rec.c2.blank();
    };
    if (!f.validating()) {
        bool ok = foundOrChosen(p.cod_ccusto, read, [] { return pickWith("BROWSECCUSTO"); },
                                [] { return ccusto.rec.codigo; });
        display(s);
        if (!ok) return false;
    }
    // At Ok a product may have no cost centre. A typed 0 has already gone through the list above.
    if (p.cod_ccusto == 0) return true;
    // Read again because the display step has run other queries since and sql.rec no longer holds
    // the centre.
    bool found = read(p.cod_ccusto);
    if (!found || std::string(rt::clip(sql.rec.c2.str())) != "A") {
        warn("Centro de custo inválido!");
        return false;
    }
    // An inactive centre stops a new product. An existing product keeps it with a warning, which
    // is not repeated at Ok.
    if (number(sql.rec.c3) != 1) {
        if (f.inserting()) {
            warn("Centro de Custo Inativo!");
            return false;
        }
        if (!f.validating()) warn("Centro de Custo Inativo!");
    }
    return true;
}

bool natureAccepted(Screen& s) {
    if (s.form->validating()) return true;
    // readContas serves as the lookup and leaves the account in contas.rec. The list leaves its
    // choice in the same record.
    bool ok = foundOrChosen(produto.rec.id_natureza, readContas, [] { return pickWith("BROWSECONTAS"); },
                            [] { return contas.rec.id; });
    display(s);
    return ok;
}

// code refers to one of the screen's account codes, so a choice in the list is written straight
// into it. The lookup is skipped at Ok, but the last test still runs there and refuses controlled
// stock whose own account is 0.
bool accountAccepted(Screen& s, rt::Long& code, bool own) {
    if (!s.form->validating()) {
        bool ok = foundOrChosen(
            code,
            [](rt::Long c) {
                return exists("SELECT count(*) FROM calbet.ctbconta WHERE id_empresa=" + n(glo::id_empctb) +
                              " AND codigo=" + n(c));
            },
            [] { return pickWith<void(std::string)>("BrowseCtbConta", std::to_string(glo::id_empctb)); },
            [] { return ctbconta.rec.codigo; });
        display(s);
        if (!ok) return false;
    }
    // Stock under control needs the account of the stock in own hands.
    return !(own && produto.rec.controlar_estoque != 0 && code == 0);
}

bool ncmAccepted(Screen&) {
    // The NCM is checked against the DNF product chosen on another tab. An empty text means they
    // agree, and otherwise it is the message to show.
    std::string why = dnfNcmMismatch(produto.rec.cod_ncm, produto.rec.dnf_cod_produto);
    if (why.empty()) return true;
    warn(why);
    return false;
}

bool producerAccepted(Screen&) {
    std::string cnpj(rt::clip(produto.rec.cnpj_produtor.str()));
    // A blank or zero number passes because the producer is optional. A CNPJ has 14 digits, too
    // many for a 32-bit integer, hence the long long conversion.
    if (std::strtoll(cnpj.c_str(), nullptr, 10) <= 0) return true;
    return utils::CNPJ(cnpj) != 0;
}

bool cestAccepted(Screen& s) {
    auto& f = *s.form;
    // A code of at least 100000 counts as filled in, which allows for one leading zero in the
    // seven digits: 01.001.00 is stored as 100100. Below that, the tax rule decides whether to
    // warn.
    if (sisprod.rec.cest >= 100000) return true;
    if (QUERYSQL("select uf,cst_icms,csosn from dulvan.sticms where id_st=" + n(s.stId) +
                 " AND (cst_icms IN ('10','30','60','70') OR csosn IN ('201','202','203','500') OR "
                 "somar_icmsst_nf>0) LIMIT 1;")
            .empty())
        return true;
    std::string uf(rt::clip(sql.rec.c1.str()));
    // Tab 3 is the tax tab, where the field is. From another tab the cursor is taken to it before
    // the warning. The rule warns but does not refuse, so the product can still be saved.
    bool onTaxTab = f.sheet() && f.sheet().selection() == 3;
    if (!onTaxTab) f.focus(s.cest);
    warn("Produto com ICMS-ST ou ICMS Antecipado para a UF de '" + uf + "'!|CEST obrigatório!");
    return true;
}

bool priceAccepted(Screen& s) {
    auto& f = *s.form;
    // The instalment prices are worked out when the price is typed and option 11539 is on. At Ok
    // they stay as they are.
    if (f.validating() || CFGSISTEMA(11539) == 0) return true;
    auto& p = produto.rec;
    // Without a result from the term text the price already in the record is kept, and the same
    // goes for the third.
    if (auto v = instalmentPrice(p.praz2.str(), p.juro2, p.preco)) p.prec2 = *v;
    if (auto v = instalmentPrice(p.praz3.str(), p.juro3, p.preco)) p.prec3 = *v;
    f.display();
    return true;
}

// Shared by fields that accept what is entered but affect others, such as the gênero, the weight
// percentages and the Law 12.546 box.
bool generoChosen(Screen& s) {
    display(s);
    return true;
}

bool dnfChosen(Screen& s) {
    // Tested before the display step. With "Gerar" ticked a DNF product must be chosen, and
    // without it the display step sets the code to 0.
    if (produto.rec.dnf_gera != 0 && produto.rec.dnf_cod_produto == 0) return false;
    display(s);
    return true;
}

// ---- Ok and the save checks ----------------------------------------------------------

void hopFromOk(Screen& s, int tab) {
    // Geral -> Tributação, SPED -> Complemento, Tributação -> Fornecedor,
    // Complemento -> Custo, Fornecedor -> Pesos e Medidas.
    static const int next[] = {2, 3, 4, 5, 6};
    // Tabs count from 1 and positions in tabStarts from 0, and next holds the latter. From tab 1,
    // next[0] is 2, the third tab. From tab 6 on the cursor stays on Ok.
    if (tab < 1 || tab > 5) return;
    std::size_t to = static_cast<std::size_t>(next[tab - 1]);
    if (to < s.tabStarts.size() && s.tabStarts[to]) s.form->window().select(s.tabStarts[to]);
}

namespace {

// A new number typed over the product's (Ctrl+A): free in both stores, and
// the user told what keeps the old one.
bool renumberAllowed(Screen& s) {
    auto& p = produto.rec;
    // Nothing to ask while no number is held or the number is unchanged.
    if (s.heldId == 0 || p.id == s.heldId) return true;
    bool taken = p.id <= 0;
    // The local search goes through varprod, so the product being edited stays untouched in
    // produto.rec. The database is asked just when the number is free there, and a number of 0 or
    // less counts as taken without a search.
    if (!taken && varprod.open() == 0) {
        varprod.clear();
        varprod.rec.id = p.id;
        taken = varprod.get("KEYID") == 0;
        varprod.close();
    }
    if (!taken) taken = databaseId(rowCompany(), p.id) != 0;
    if (taken) {
        warn("O número " + n(p.id) + " já pertence a outro produto.");
        return false;
    }
    // The default answer is No, because records under the old number are not carried over.
    return rt::ui::message("O produto " + n(s.heldId) + " passa a ser o " + n(p.id) +
                               ".|Estoque, custos, pesos e medidas e pedidos continuam com o número antigo.|Confirma?",
                           "Confirme!", rt::ui::Icon::Question, rt::ui::Yes | rt::ui::No, rt::ui::No) == rt::ui::Yes;
}

}  // namespace

// The last gate before the save. It fills in derived fields as it goes, and a refusal can leave
// those already filled. Most refusals put the cursor on the field concerned.
bool readyToSave(Screen& s) {
    auto& f = *s.form;
    auto& p = produto.rec;
    auto& r = sisprod.rec;
    // Billing by the thousand needs the quantity per volume, so the two fields are checked
    // together here and not in a rule of their own.
    if (p.fat_nf_mil != 0 && r.qtd_volume.isZero()) {
        warn("Para faturar NF por milheiro é obrigatório informar a quantidade por volume!");
        f.focus(s.qtdVolume);
        return false;
    }
    // A product with a finish and no model becomes its own model, and one that is its own model
    // gets type 1. Product 50 ends with model 50 and type 1. The order matters, since the second
    // test uses the result of the first.
    if (p.id_acabamento != 0 && p.id_prodmod == 0) p.id_prodmod = p.id;
    if (p.id_prodmod != 0 && p.id_prodmod == p.id) p.tipo = 1;
    if (!stockAllows()) return false;
    if (r.tipo.clipped().empty()) {
        f.focus(s.tipo);
        return false;
    }
    if (p.cod_ccusto != 0) {
        // A missing centre and a failed query can be told apart here: the first gives a row with a
        // blank type and a message, the second an empty answer.
        std::string a = QUERYSQL("SELECT 'x', tipo FROM (SELECT 1) o LEFT JOIN dulvan.ccusto c ON c.id_empresa=" +
                                 n(glo::id_empresa) + " AND c.codigo=" + n(p.cod_ccusto));
        if (a.empty()) return false;
        if (sql.rec.c2.blank() || std::string(rt::clip(sql.rec.c2.str())) == "S") {
            warn("Centro de Custo não é analítico!");
            f.focus(s.ccustoField);
            return false;
        }
    }
    // A code left blank is made from the product number. One typed by the user is kept.
    if (p.codigo.clipped().empty()) p.codigo = codeText(p.id);
    std::string tipo(r.tipo.clipped());
    // A company that pays IPI must give an NCM, except for item types 07, 08, 09, 10 and 99. The
    // cursor goes to the field without a message.
    if (s.ipiTaxpayer && tipo != "07" && tipo != "08" && tipo != "09" && tipo != "10" && tipo != "99" &&
        p.cod_ncm == 0) {
        f.focus(s.ncm);
        return false;
    }
    // Comes after the other checks because it may ask the user to confirm, and the question should
    // not be put for a product that is then refused.
    if (!renumberAllowed(s)) {
        f.focus(s.first);
        return false;
    }
    // The point-of-sale field takes the first 13 characters, so a 14-character barcode loses its
    // last one there.
    p.pdv_codean = std::string(rt::charPrefix(r.cod_barra.clipped(), 13));
    // Runs once the checks have passed and the fields above are final, so that it works from the
    // values about to be saved.
    mirrorToLocal();
    f.display();
    return true;
}

}  // namespace products::form
