// The financial account form. Other registers and other software keep an
// account by its reduced code (ID), so a code must never come to mean
// another account: an account is not deleted while rates or cost-centre
// links still name its code, and rates can be added only once the account
// has its code.
#include "registers/accounting/contas.h"

#include <algorithm>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/local.h"
#include "registers/accounting/natxset.h"
#include "registers/common/errors.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "runtime/proc/registry.h"
#include "runtime/ui/message.h"

using namespace registers;
using rt::ui::Align;

namespace chart {

// Takes the mask from the first row of tolvamip. When the table does not open or has no row the
// mask is empty, and layoutNumber then leaves numbers as typed.
std::string accountMask() {
    std::string mask;
    if (tolvamip.open() != 0) return mask;
    tolvamip.set();
    if (tolvamip.next() == 0) mask = std::string(tolvamip.rec.masc_conta.clipped());
    tolvamip.close();
    return mask;
}

// Puts the typed digits into the # places of the mask and copies its other characters. With the
// mask "#.##.###", "1234" becomes "1.23.400" and "123" becomes "1.23". Points typed between digits
// are skipped, so a number already laid out comes back unchanged.
std::string layoutNumber(std::string_view typed, std::string_view mask) {
    typed = rt::clip(typed);
    mask = rt::clip(mask);
    if (mask.empty()) return std::string(typed);
    std::string out;
    std::size_t at = 0;
    for (char m : mask) {
        // A point with nothing typed left ends the number, so that no group of zeros is added for
        // a level that was not entered.
        if (m == '.' && at >= typed.size()) break;
        if (m != '#') {
            out += m;
            continue;
        }
        while (at < typed.size() && (typed[at] < '0' || typed[at] > '9')) ++at;
        // A group once begun is filled up with zeros, which is how the 4 of "1234" becomes "400".
        // An empty number likewise gets zeros for its first group.
        out += at < typed.size() ? typed[at++] : '0';
    }
    return std::string(rt::charPrefix(out, 15));
}

// Counts the points and adds one, so "1.23.400" is level 3. The number must already be laid out by
// the mask.
rt::Byte levelOf(std::string_view number) {
    return static_cast<rt::Byte>(1 + std::count(number.begin(), number.end(), '.'));
}

// Uses its own table object instead of natxset, so the reading does not move the rates list open
// in the form. The result is zero without rates, and also when the table does not open.
rt::Decimal rateTotal(rt::Long id) {
    rt::Decimal total(9, 2);
    rt::db::TableOf<NatxsetRecord> rates;
    if (rates.open() != 0) return total;
    rates.rec.id_natureza = id;
    // In this key's order the rates of one account lie together, so the reading starts at the
    // account and stops at the first row of another.
    rates.setFrom("KEYID_NATUREZA");
    while (rates.next() == 0 && rates.rec.id_natureza == id) total = total + rates.rec.taxa_rateio;
    rates.close();
    return total;
}

}  // namespace chart

namespace {

// Each text is followed by the value kept in carac. The blank first value is also what the refresh
// sets on a synthetic account.
const char* const Roles =
    "Outras contas|# |Receita com c/Vendas|#A10|Receita Serviços (OS)|#A15|Receita com Fretes|#A18|"
    "Devoluções de Vendas|#A20|Transferências Matriz/Filial|#A30|Juros Recebidos|#A90|"
    "Custo do Produto Vendido|#B10|Juros Pagos|#B90|Recebimentos de Clientes|#E10|"
    "Recbtos de Clientes (Tít. Reemb.)|#E15|Recbtos não Identificados|#E20|Recbtos de Cheques|#E30|"
    "Adiantamento Fornecedor|#R10|Adiantamento Viagem|#R20|ICMS sobre Vendas|#T10|IPI sobre Vendas|#T20|"
    "PIS sobre Vendas|#T24|COFINS sobre Vendas|#T28|ICMS - Crédito Compras|#T30|IPI - Crédito Compras|#T40|"
    "Comissão Sobre Vendas|#T90|Transferencia Remessa|#U20|Troco|#V20|Títulos Descontados|#V30|"
    "Cheques Descontados|#V35|Títulos Reembolsados|#V50|Juros de Desconto|#X30|Encargos Prorrogação|#X40|"
    "Juros de Reembolso|#X50|Encargos de Desconto|#Z20|Despesas de Cartório|#Z30|Tarifas de Cobrança|#Z50|"
    "Tarifas Diversas|#Z90";

const char* const StatementLines =
    "Nenhuma|#0|Receita Operacional Bruta|#10|(-) Deduções e Abatimentos|#20|(-) Custo dos Produtos Vendidos|#30|"
    "(-) Despesas Operacionais|#40|(+) Receitas Operacionais|#50|(+/-) Resultado Não Operacional|#60";

// Reads the form's live buffer, so the answer changes as soon as another kind is chosen, before
// anything is saved.
bool analytic() { return contas.rec.ana_sin.clipped() == "A"; }

// Counts both origins that openLinks can give an account: for code 57 these are "nat#57" and
// "jurpas#57". A prefix added there must be added here too, or its links would not hold back a
// deletion.
int countLinks(rt::Long id) {
    std::string n = QUERYSQL("SELECT count(*) FROM dulvan.ccustoxctb WHERE id_empresa=" +
                             std::to_string(glo::id_empctb) + " AND origem IN (" + TXTSQL("nat#" + std::to_string(id)) +
                             "," + TXTSQL("jurpas#" + std::to_string(id)) + ")");
    return std::atoi(n.c_str());
}

// Counts rows instead of using rateTotal, so a rate of 0% also holds back the deletion.
int countRates(rt::Long id) {
    rt::db::TableOf<NatxsetRecord> rates;
    if (rates.open() != 0) return 0;
    rates.rec.id_natureza = id;
    rates.setFrom("KEYID_NATUREZA");
    int n = 0;
    while (rates.next() == 0 && rates.rec.id_natureza == id) ++n;
    rates.close();
    return n;
}

// A deleted account's code goes to the next new account, which would inherit
// its rates and links: they must go first.
bool deletable() {
    rt::Long id = contas.rec.id;
    // An account without a code, such as a saved synthetic one, has no code that a rate or link
    // could name.
    if (id == 0) return true;
    int rates = countRates(id), links = countLinks(id);
    if (rates == 0 && links == 0) return true;
    std::string why;
    if (rates) why += "|Taxas de rateio: " + std::to_string(rates);
    if (links) why += "|Vínculos com centros de custo: " + std::to_string(links);
    rt::ui::message("Esta conta não pode ser excluída: o código reduzido " + std::to_string(id) +
                        " ainda é usado." + why,
                    "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok);
    return false;
}

// The cost-centre links of the account, by their origin key.
void openLinks(const char* prefix) {
    // Without a code the key would be "nat#0", shared by every account that has none.
    if (contas.rec.id == 0) return;
    // The request is a global shared by the registers, so the one left from this form is reset
    // before the list starts.
    GlobalRequest = 0;
    rt::proc::call<void(std::string)>("BROWSECCUSTOXCTB", prefix + std::to_string(contas.rec.id));
}

// A new account starts active, with cost assigned on purchase, accounting entries generated, all
// three sources counted in the statement, and the fleet type set to revenue.
void primeNew(Form&) {
    contas.rec.ativo = 1;
    contas.rec.atribuir_custo = 1;
    contas.rec.gera_contabil = 1;
    contas.rec.ap_res_ctr = 1;
    contas.rec.ap_res_ctp = 1;
    contas.rec.ap_res_caixa = 1;
    contas.rec.fro_tipo = 1;
}

}  // namespace

void UpdateCONTAS() {
    // Runs before the form is built, so a refused request never shows it. The links and rates are
    // counted only for a deletion, and the caller is told the request was cancelled.
    if (!chart::ratesUsable() || (GlobalRequest == DeleteRecord && !deletable())) {
        GlobalRequest = 0;
        GlobalResponse = RequestCancelled;
        return;
    }
    const std::string mask = chart::accountMask();
    // Belongs to this one opening of the form: once unlocked, the code stays editable until the
    // form closes.
    bool idUnlocked = false;

    Form f(contas, "UpdateCONTAS", "Contas", 600, 430);
    f.ini("vrk05.INI")
        .titles("Novo", "Editar", "View Record")
        .routines(RIUpdateContas, RIDeleteContas, RIUpdateContasBegin)
        .insertMode(InsertMode::StayOpen)
        .confirmCancel(false)
        .okRunsChecks()
        .prime(primeNew)
        .unique("KEYNUMERO", "Número")
        .unique("KEYID", "Código Reduzido (ID)")
        .unique("KEYCARAC", "Caracteristica")
        .audit("contas", contas.rec.id, contas.rec.descr)
        .historyKey(rt::ui::Key::Ctrl | rt::ui::Key::Apostrophe);

    f.tab("Conta");
    Field number = f.entry("Número:", contas.rec.numero, "s15");
    // Accepts every number and only rewrites it by the mask, then redraws so that the user sees
    // the form that will be saved.
    number.check([&mask](Form& form) {
        contas.rec.numero = chart::layoutNumber(contas.rec.numero.str(), mask);
        form.display();
        return true;
    });
    f.check("Ativo", contas.rec.ativo).control().beside();
    f.entry("Descrição:", contas.rec.descr, "s40");
    // A blank kind is refused too, since the code, the role and two of the tabs depend on it.
    f.dropList("Analítica/Sintética:", contas.rec.ana_sin, "Analítica|#A|Sintética|#S").check([](Form&) {
        auto v = contas.rec.ana_sin.clipped();
        return v == "A" || v == "S";
    });
    // A code may be typed on insert. Left at 0, it is given by the save check for an analytic
    // account.
    Field id = f.entry("ID:", contas.rec.id, "n06");
    Field role = f.dropList("Caracteristica:", contas.rec.carac, Roles);
    role.noHistory();
    f.check("Conta de custo", contas.rec.conta_custo);
    f.check("Conta financeira", contas.rec.conta_financeira);
    f.check("Transferencia entre contas", contas.rec.transf_conta);

    f.tab("DRE");
    f.dropList("Classificação:", contas.rec.dr_classe, StatementLines).noHistory();
    Field position = f.entry("Mascara:", contas.rec.dr_mascara, "p##.###p");
    f.check("Considerar Contas a Receber", contas.rec.ap_res_ctr);
    f.check("Considerar Contas a Pagar", contas.rec.ap_res_ctp);
    f.check("Considerar Lançtos Caixa/Bancos", contas.rec.ap_res_caixa);

    rt::ui::Container cost = f.tab("Custo/Rateio");
    f.options("Forma atribuir o custo:", contas.rec.atribuir_custo,
              " Pela aquisição/entrada|#1| Pelo consumo/requisição|#2| Não Lançar|#99");
    InnerList& rates = f.innerList(natxset, "Rateio");
    // The rates hang on the account's code, not on its number, so renumbering an account leaves
    // them attached.
    rates.link(natxset.rec.id_natureza, contas.rec.id)
        .order("KEYID_NATUREZA")
        .column(
            "Setor",
            [](const RowView& r) { return chart::sectorName(std::atol(r.text(natxset.rec.id_setor).c_str())); },
            "s40")
        .column("% Rateio", natxset.rec.taxa_rateio, "n6.2", Align::Right)
        .rows(4)
        .form(UpdateNatxSet)
        // Rates entered before the account has its code would belong to every new account.
        .allowWhen(Action::Insert, [] { return contas.rec.id != 0; });

    f.tab("Frota");
    f.options("Tipo:", contas.rec.fro_tipo, " Receita|#1| Despesa|#2| Adiantamento|#3");
    f.check("Despesa manutençao", contas.rec.fro_desp_manut);
    f.check("Depesas com combustíveis", contas.rec.fro_desp_comb);
    f.check("Despesa com alimentação", contas.rec.fro_desp_alimen);

    rt::ui::Container books = f.tab("Contabilidade");
    f.check("Gera Lançamento Contábil", contas.rec.gera_contabil);
    f.entry("Conta:", contas.rec.cod_ctbconta, "n06");
    f.entry("Histórico:", contas.rec.cod_ctbhisto, "n06");
    // Both buttons open the same list, and only the prefix keeps the account's own links apart
    // from those of its interest account.
    f.button("Centro de Custos x Conta Contábil", [](Form&) { openLinks("nat#"); });
    f.button("Conta Contábil Juros Passivos", [](Form&) { openLinks("jurpas#"); });

    // Settles the code by kind: a synthetic account loses it, an analytic one with a code has its
    // rates checked, and one without gets the next number. The last case needs no rate check, as
    // rates cannot be inserted while the code is 0.
    f.saveCheck([&rates](Form& form) {
        if (!analytic()) {
            contas.rec.id = 0;
        } else if (contas.rec.id != 0) {
            rt::Decimal total = chart::rateTotal(contas.rec.id), hundred(9, 2);
            hundred = 100;
            // No rates at all is allowed, but once there are some they must make exactly 100:
            // 60.00 and 40.00 pass, 60.00 and 30.00 are refused and the user is taken to the rates
            // list.
            if (!total.isZero() && total != hundred) {
                form.window().select(rates.listBox());
                rt::ui::message("Total da taxa de rateio tem que ser 100%.", "Aviso", rt::ui::Icon::Exclamation,
                                rt::ui::Ok);
                return false;
            }
        } else {
            rt::Long next = 0;
            // The number is fetched only at Ok, so a cancelled form uses none up. If fetching
            // fails, the account is not saved.
            if (nextNumber(contas, "KEYID", contas.fieldIndex("ID"), "", next) != 0) {
                warning(35, contas.label());
                return false;
            }
            contas.rec.id = next;
        }
        // Derived again at each save, so the level follows a changed number.
        contas.rec.grau = chart::levelOf(contas.rec.numero.str());
        return true;
    });

    // The window must be alerted to the key for the handler below to receive it. The handler only
    // sets the flag, and the refresh then enables the code entry.
    f.window().alert({rt::ui::Key::Ctrl | 'A'});
    f.onEvent([&idUnlocked](Form&, const rt::ui::Event& e) {
        if (e.keyed(rt::ui::Key::Ctrl | 'A')) {
            idUnlocked = true;
            return true;
        }
        return false;
    });
    // The form follows the account's kind: a synthetic account has no code,
    // role, rates or accounting links.
    f.onRefresh([&, cost, books](Form& form) mutable {
        bool a = analytic();
        // The code is only hidden here and set to 0 at Ok, so going back to analytic before saving
        // still finds it.
        id.control().hide(!a);
        id.control().enable(form.inserting() || idUnlocked);
        cost.handle().enable(a);
        books.handle().enable(a);
        role.control().enable(a);
        // Clears only when something is left to clear. Once the fields are empty the condition is
        // false, so later refreshes do not redraw the form. Unlike the code, these values are lost
        // if the kind is switched back.
        if (!a && (!contas.rec.carac.clipped().empty() || contas.rec.cod_ctbconta || contas.rec.cod_ctbhisto)) {
            contas.rec.carac = "";
            contas.rec.cod_ctbconta = 0;
            contas.rec.cod_ctbhisto = 0;
            form.display();
        }
        position.control().enable(contas.rec.dr_classe != 999);
    });
    f.run();
}
