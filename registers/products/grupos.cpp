// Products are classified in groups and sub-groups, kept in one table and
// numbered together per head office. Groups carry the EAN range and the stock
// result; sub-groups the commercial settings and the accounting links they
// can push down to their products.
#include "registers/products/grupos.h"

#include <string>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/calbet.h"
#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "registers/accounting/ctbconta.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "registers/products/grupos_contas.h"
#include "registers/products/proposal.h"
#include "runtime/core/datetime.h"
#include "runtime/proc/registry.h"
#include "runtime/ui/message.h"

using namespace registers;
using rt::ui::Align;

namespace {

// The product form asks for a group or a sub-group with these requests. BrowseGrupos turns either
// into SelectRecord before the list runs and keeps the difference in its own kind.
constexpr rt::Long PickGroup = 101;
constexpr rt::Long PickSubgroup = 102;

// Group rows belong to the head office, so their filters and counts use this id; cost centres are
// read with glo::id_empresa instead.
std::string headOffice() { return std::to_string(glo::id_empmatriz); }

// The kind a caller asks for: 1 groups, 2 sub-groups, 0 either; what
// glo::escolha says of it is 2, 3 and 1.
rt::Long kindOfChoice(rt::Long escolha) { return escolha == 2 ? 1 : escolha == 3 ? 2 : 0; }
// Inverse of kindOfChoice, so a kind survives the trip through the global: 1 goes out as 2 and
// comes back as 1, and 0 goes out as 1 and comes back as 0.
rt::Long choiceOfKind(rt::Long kind) { return kind == 1 ? 2 : kind == 2 ? 3 : 1; }

std::string kindFilter(const std::string& value) { return value == "3" ? std::string() : "tipo=" + value; }
std::string activeFilter(const std::string& value) { return value == "2" ? std::string() : "ativo=" + value; }

// A tipo other than 1 or 2 shows as blank.
std::string kindText(const RowView& r) {
    std::string t = r.text(grupo.rec.tipo);
    return t == "1" ? "Grupo" : t == "2" ? "Sub-Grupo" : "";
}

// Another row of the head office with the code. A failed count stops too
// (its error was shown): the code is never taken as free.
bool codeFree(Form&) {
    if (!products::codeGiven(grupo.rec.codigo)) return false;
    // Groups and sub-groups share one numbering, so tipo is not part of the condition. The row's
    // own id is left out, otherwise a saved row would collide with itself when it is edited.
    std::string n = QUERYSQL("SELECT count(*) FROM dulvan.grupo WHERE id_empresa=" + headOffice() +
                             " AND codigo=" + std::to_string(grupo.rec.codigo) +
                             " AND id_grupo<>" + std::to_string(grupo.rec.id));
    if (n.empty()) return false;
    if (n == "0") return true;
    rt::ui::message("Código já cadastrado!", "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok);
    return false;
}

// An EAN code of the range as 12 digits with leading zeros (an EAN-13 code
// without its check digit); -1 when it is not a number of at most 12 digits.
long long eanValue(rt::String<12>& code) {
    // The padded digits are written back into the field, so the caller has to redisplay it: "123"
    // becomes "000000000123" and 123 is returned. On -1 the field stays as typed. An all-blank
    // field ends up empty here and also gives -1.
    std::string digits(code.clipped());
    digits.erase(0, digits.find_first_not_of(' '));
    // The limit of 12 digits also keeps the value within long long, so stoll below cannot
    // overflow.
    if (digits.empty() || digits.size() > 12 || digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    code = std::string(12 - digits.size(), '0') + digits;
    return std::stoll(digits);
}

// The range counts only while EAN generation is on; with 0 any content passes. A first code of
// zero is refused, as are blanks and non-digits.
bool eanFirstValid(Form& form) {
    if (grupo.rec.gerar_cod_ean == 0) return true;
    long long v = eanValue(grupo.rec.cod_ean1);
    form.display();
    return v > 0;
}

bool eanLastValid(Form& form) {
    if (grupo.rec.gerar_cod_ean == 0) return true;
    long long last = eanValue(grupo.rec.cod_ean2);
    // The comparison works on a copy, because eanValue rewrites its argument and the first code is
    // not this check's field to change.
    rt::String<12> first = grupo.rec.cod_ean1;
    form.display();
    // The range may hold a single code: with a first code of 100, a last one of 100 passes and 99
    // fails. An unreadable first code counts as -1 and does not block the last one here; its own
    // check refuses it.
    return last >= 0 && last >= eanValue(first);
}

// A name shown beside an id, read again only when the id changes.
struct Beside {
    // Starts at an id no row is expected to have, so the first follow always fills the text, even
    // for id 0.
    rt::Long read = -1;
    std::string text;
    template <class Read>
    bool follow(rt::Long id, Read name) {
        // The refresh runs after every event, and this test keeps it from reading the table each
        // time. The result tells the caller whether the form must be redrawn.
        if (id == read) return false;
        read = id;
        text = id == 0 ? std::string() : name(id);
        return true;
    }
};

// Leaves the account in the ctbconta buffer, so code that needs a particular account there must
// read it again, as grupos::linksValid does.
std::string accountName(rt::Long code) {
    return accounting::readAccount(code) ? std::string(ctbconta.rec.nome.clipped()) : std::string();
}
// A cost centre code is looked up within the current company, not the head office that owns the
// group row.
std::string costCentreName(rt::Long code) {
    ccusto.clear();
    ccusto.rec.codigo = code;
    ccusto.rec.id_empresa = glo::id_empresa;
    return ccusto.get("KEYCODIGO") == 0 ? std::string(ccusto.rec.descricao.clipped()) : std::string();
}
std::string natureName(rt::Long id) {
    // If contas could not be opened, the name just stays blank and the form goes on working.
    if (!contas.isOpen()) return {};
    contas.clear();
    contas.rec.id = id;
    return contas.get("KEYID") == 0 ? std::string(contas.rec.descr.clipped()) : std::string();
}

// The tables the form reads beside its own, open while it runs.
struct Lookups {
    Lookups() {
        ctbconta.open();
        ccusto.open();
        contas.open();
    }
    // Being a destructor, it closes the tables however UpdateGRUPO is left, in the reverse order
    // of opening.
    ~Lookups() {
        contas.close();
        ccusto.close();
        ctbconta.close();
    }
};

}  // namespace

void BrowseGrupos() {
    rt::Long request = GlobalRequest, kind = 0;
    if (request == PickGroup || request == PickSubgroup) {
        kind = request == PickGroup ? 1 : 2;
        // From here on the list sees an ordinary selection; the kind is applied by the filter
        // further down.
        GlobalRequest = SelectRecord;
    } else if (request == SelectRecord) {
        kind = kindOfChoice(glo::escolha);
        // Cleared once read, so that a later call does not take this caller's choice for its own.
        glo::escolha = 0;
    }
    List l(grupo, "BrowseGrupos", " Grupo/Sub-grupo", 600, 360);
    l.ini("vrktov.ini").rights("Grupo SubGrupo").form(UpdateGRUPO).thumbStops();
    l.column("Código", grupo.rec.codigo, "n04", Align::Right)
        .column("Tipo", kindText, "s10")
        .column("Descrição", grupo.rec.nome, "s40")
        .column("Mínimo", grupo.rec.estmi, "n3", Align::Right)
        .column("Pedido", grupo.rec.estpe, "n3", Align::Right)
        .column("Máximo", grupo.rec.estma, "n3", Align::Right)
        .groupHead("Estoque", 3);
    l.tab("Código", "KEYCODIGO").entryLocator("Código:", "n04");
    l.tab("Descrição", "KEYNOME").entryLocator("Descrição:", "s25");
    l.tab("Id", "KEYID").entryLocator("Id:", "n06");
    l.filter([] { return "id_empresa=" + headOffice(); });
    // A caller's kind is fixed: the Tipo filter shows it and cannot change.
    std::string fixedKind = kind == 1 ? "1" : "2";
    // With a caller's kind the condition is part of the list itself, and the disabled drop list
    // only displays it. Without one the user filters freely, starting from "3", both kinds.
    if (kind != 0) {
        l.filter([kind] { return "tipo=" + std::to_string(kind); });
        l.header([&fixedKind, kind](rt::ui::Container& c) {
            c.dropList("Tipo:", fixedKind, kind == 1 ? "Grupo|#1" : "Sub-Grupo|#2").disable();
        });
    } else {
        l.dropFilter("Tipo:", " Grupo|#1| Sub-Grupo|#2| Todos|#3", "3", kindFilter);
    }
    // Starts on active rows, for pickers too; inactive ones appear only when the user changes the
    // filter.
    l.dropFilter("Situação:", " Ativo|#1| Inativo|#0| Todos|#2", "1", activeFilter);
    // The form takes no arguments, so the kind travels in glo::escolha: a list fixed on sub-groups
    // sends 3, which UpdateGRUPO reads back as kind 2 and uses to lock the type.
    l.beforeForm([kind](List&, rt::Long action) {
        if (action == InsertRecord || action == ChangeRecord) glo::escolha = choiceOfKind(kind);
        return true;
    });
    l.run();
    // The chosen row in both buffers.
    rt::Long response = GlobalResponse;
    subgr.open();
    subgr.clear();
    subgr.rec.id = grupo.rec.id;
    // With no row chosen, or one that can no longer be read, subgr is left empty rather than
    // holding an earlier record.
    if (grupo.rec.id == 0 || subgr.get("KEYID") != 0) subgr.clear();
    subgr.close();
    // Restores the list's answer, so the caller gets the user's choice whatever the reads of subgr
    // did to the global.
    GlobalResponse = response;
}

void UpdateGRUPO() {
    const rt::Long kind = kindOfChoice(glo::escolha);
    glo::escolha = 0;
    // Has to come before readCodes, which looks the accounts up in ctbconta.
    Lookups lookups;
    grupos::AccountCodes accounts;
    // The record keeps account ids while the form edits account codes, so an existing row is
    // translated before the form is built. A new one gets zeros from prime.
    if (GlobalRequest != InsertRecord) grupos::readCodes(accounts);
    // The form's entries and the refresh refer to these texts and to accounts directly, so they
    // are declared before the form and must outlive its run.
    Beside natEstoque, natureza, costCentre, accountNames[grupos::Accounts];

    Form f(grupo, "UpdateGRUPO", "Atualização de Registros", 640, 420);
    f.ini("vrktov.ini")
        .titles("Novo", "Editar", "View Record")
        .routines(RIUpdateGrupo, RIDeleteGrupo, RIUpdateGrupoBegin)
        .conflictFlag(0)
        .serial("dulvan.grupo_id_grupo_seq", grupo.rec.id)
        .insertMode(InsertMode::StayOpen)
        .unique("KEYID", "Id")
        .unique("KEYCODIGO", "Código + Empresa")
        .audit("grupo", grupo.rec.id, grupo.rec.nome)
        .okRunsChecks()
        .prime([&accounts, kind](Form&) {
            auto& r = grupo.rec;
            r.resultado = 1;
            r.subgrupo_acessorios = "N";
            r.id_empresa = glo::id_empmatriz;
            r.ativo = 1;
            r.da = rt::today();
            r.ha = rt::clock();
            // The typed codes live outside the record buffer, so clearing the record would not
            // reset them; without this a new row could inherit the accounts of the one before.
            accounts.code.fill(0);
            r.codigo = products::proposedCode(grupo, "KEYCODIGO", fieldIndexOf(grupo, &r.codigo),
                                              "id_empresa=" + headOffice());
            // Only a fixed kind presets the type; otherwise the user has to choose one, and the
            // check on Tipo accepts nothing but 1 or 2.
            if (kind) r.tipo = static_cast<rt::Byte>(kind);
        })
        .beforeConfirm([](Form&) {
            // Replaces the date and time set by prime, so the row carries the moment it was
            // confirmed.
            grupo.rec.da = rt::today();
            grupo.rec.ha = rt::clock();
        });

    auto& r = grupo.rec;
    // Rows packed, several fields each, so that the form fits the frame.
    f.tab("Grupo/Sub-Grupo").handle().packed();
    f.entry("Código:", r.codigo, "n06").check(codeFree);
    Field tipo = f.dropList("Tipo:", r.tipo, " Grupo|#1| Subgrupo|#2").check([](Form&) {
        return grupo.rec.tipo == 1 || grupo.rec.tipo == 2;
    });
    tipo.beside();
    f.entry("Nome:", r.nome, "s40");
    Field gerar = f.dropList("Gerar Código EAN:", r.gerar_cod_ean,
                             "Não|#0|No cadastro produto|#1|No cadastro da variação|#2|Ao emitir NFe|#3");
    Field resultado = f.dropList("Resultado:", r.resultado, "Custo de Estoque|#1|Custo Padrão|#2|Não Lançar|#3");
    resultado.beside();
    Field ean1 = f.entry("Código EAN Inicial:", r.cod_ean1, "s12").check(eanFirstValid);
    Field ean2 = f.entry("Código EAN Final:", r.cod_ean2, "s12").check(eanLastValid);
    ean2.beside();
    Field natEst = f.entry("Natureza Estoque:", r.id_nat_estoque, "n06").check([](Form& form) {
        return grupos::natureTyped(form, grupo.rec.id_nat_estoque);
    });
    f.entry("", natEstoque.text, "s40").readOnly().beside();
    Field taxa = f.entry("Taxa Contribuição:", r.taxa_contrib, "n6.2");
    Field desconto = f.entry("Desconto Máximo:", r.desc_max, "n6.2");
    desconto.beside();
    Field ordem = f.entry("Ordem Pauta:", r.ordem_pauta, "n03");
    ordem.beside();
    Field minimo = f.entry("Mínimo:", r.estmi, "n3");
    Field pedido = f.entry("Pedido:", r.estpe, "n3");
    pedido.beside();
    Field maximo = f.entry("Máximo:", r.estma, "n3");
    maximo.beside();
    f.note("Estoque (em dias)");
    Field variacao = f.check("Produtos deste SubGrupo com Variação", r.produto_variacao);
    f.check("Integrar com QUB", r.int_qub);
    f.check("Ativo", r.ativo).control().beside();
    f.entry("Id:", r.id, "n06").readOnly().beside();

    f.tab("Contas Contábeis").handle().packed();
    const char* prompts[grupos::Accounts] = {"Conta Estoque:", "Conta Despesa:", "Estoque em Poder de Terceiros:",
                                            "Estoque de Terceiros em seu Poder:"};
    // The index ties prompt, code, field and name together and must follow the order of links() in
    // grupos_contas.cpp: stock, expense, own stock held by others, others' stock held here. It is
    // captured by value because the checks run after the loop has ended.
    for (int i = 0; i < grupos::Accounts; ++i) {
        accounts.field[i] = f.entry(prompts[i], accounts.code[i], "n06").check([&accounts, i](Form& form) {
            return grupos::accountTyped(form, accounts.code[i]);
        });
        f.entry("", accountNames[i].text, "s60").readOnly().beside();
    }
    Field ccustoField = f.entry("Centro de Custo:", r.cod_ccusto, "n06").check(grupos::costCentreTyped);
    f.entry("", costCentre.text, "s40").readOnly().beside();
    Field natField = f.entry("Natureza:", r.id_natureza, "n06").check([](Form& form) {
        return grupos::natureTyped(form, grupo.rec.id_natureza);
    });
    f.entry("", natureza.text, "s40").readOnly().beside();
    auto pushAccounts = f.button("&Atualizar Código Contábil nos Produtos",
                                 [&accounts](Form& form) { grupos::pushAccounts(form, accounts); });
    auto pushCost = f.button("&Atualizar C. Custo e Natureza nos Produtos", grupos::pushCostCentre);
    // Opens the links stored under the origin "subgr#" plus the id, for instance "subgr#12", the
    // same key that the push to the products copies from.
    auto links = f.button("Centro de Custos x Conta Contábil", [](Form&) {
        rt::proc::call<void(std::string)>("BROWSECCUSTOXCTB", "subgr#" + std::to_string(grupo.rec.id));
    });

    // Besides checking, linksValid turns the typed codes into the ids of the record, so it must
    // run before the row is written.
    f.saveCheck([&accounts](Form& form) { return grupos::linksValid(form, accounts); });
    f.saveCheck([ccustoField](Form& form) { return grupos::costCentreValid(form, ccustoField); });

    // What the kind allows, after every event; the names beside the ids.
    f.onRefresh([&, kind](Form& form) {
        const bool viewing = form.action() == ViewRecord;
        const bool group = grupo.rec.tipo == 1;
        auto on = [viewing](Field fld, bool b) { fld.control().enable(b && !viewing); };
        bool shown = false;
        // Order matters here: the generation mode is reset before ean is worked out. Changing a
        // group with mode 1 to a sub-group sets the mode to 0, makes ean false and blanks both
        // range codes in one pass.
        if (!group && grupo.rec.gerar_cod_ean != 0) grupo.rec.gerar_cod_ean = 0, shown = true;
        const bool ean = group && grupo.rec.gerar_cod_ean != 0;
        if (!ean && !(grupo.rec.cod_ean1.blank() && grupo.rec.cod_ean2.blank())) {
            grupo.rec.cod_ean1 = "";
            grupo.rec.cod_ean2 = "";
            shown = true;
        }
        // A maximum discount belongs to sub-groups, so it is dropped when the row becomes a group.
        if (group && grupo.rec.desc_max != 0) grupo.rec.desc_max = 0, shown = true;
        on(tipo, kind == 0);
        on(gerar, group);
        on(ean1, ean);
        on(ean2, ean);
        on(resultado, group);
        on(natEst, group);
        // Any type but 1 counts as a sub-group here, including a new row whose type is not chosen
        // yet.
        for (Field fld : {taxa, variacao, minimo, pedido, maximo, ordem, desconto}) on(fld, !group);
        for (Field fld : accounts.field) on(fld, !group);
        on(ccustoField, !group);
        on(natField, !group);
        // The products are found through the saved sub-group, so a row being inserted cannot push.
        // A stock account is required too; the other three accounts alone do not enable the
        // button.
        pushAccounts.enable(!group && !viewing && !form.inserting() && accounts.code[0] != 0);
        pushCost.enable(!group && !viewing && !form.inserting() &&
                        (grupo.rec.cod_ccusto != 0 || grupo.rec.id_natureza != 0));
        links.enable(!group && !form.inserting());
        // The |= form runs every follow, where || would stop at the first change and leave the
        // other names stale.
        shown |= natEstoque.follow(grupo.rec.id_nat_estoque, natureName);
        shown |= natureza.follow(grupo.rec.id_natureza, natureName);
        shown |= costCentre.follow(grupo.rec.cod_ccusto, costCentreName);
        for (int i = 0; i < grupos::Accounts; ++i) shown |= accountNames[i].follow(accounts.code[i], accountName);
        // One redraw covers all the changes above, and none happens when nothing changed.
        if (shown) form.display();
    });
    f.run();
}
