// Sales representatives: contact and bank data, the commission settings the
// billing software applies, the sales-force application's settings, and the
// representative's commission ledger ("Ficha").
#include "registers/sales/vendedor.h"

#include <string>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/dulvan.h"
#include "platform/utils.h"
#include "registers/common/frame.h"
#include "registers/common/picker.h"
#include "registers/common/guarded.h"
#include "registers/sales/comissao.h"
#include "registers/sales/ledger.h"
#include "registers/sales/relcomissao.h"
#include "runtime/core/datetime.h"
#include "runtime/core/text.h"
#include "runtime/proc/registry.h"
#include "runtime/ui/message.h"

using namespace registers;
using rt::ui::Align;

namespace sales {

// Kinds are numbered apart: the highest code of the kind plus one, so 1007 on kind 2 proposes
// 1008. With no row yet, kind 2 starts at 1001 and the others at 1. It is only a proposal;
// codeFree looks at the codes of both ranges together.
rt::Long proposedCode(rt::Long kind) {
    std::string top = QUERYSQL("select max(codigo) from dulvan.vendedor where id_empresa=" +
                               std::to_string(glo::id_empmatriz) + " and tipo=" + std::to_string(kind));
    if (top.empty()) return kind == 2 ? 1001 : 1;
    return std::strtol(top.c_str(), nullptr, 10) + 1;
}

}  // namespace sales

namespace {

// An owned, clipped copy, so that a blank field compares equal to an empty string in the checks
// below.
std::string text(const rt::Text& t) { return std::string(rt::clip(t.str())); }

std::string activeFilter(const std::string& value) {
    return value == "1" || value == "0" ? "ativo=" + value : std::string();
}

// The municipality beside its id: read into the thread's buffer (blank when none).
void showMunicipio() {
    // Cleared before the early return, so that the name and state of the record shown earlier do
    // not stay beside an id of 0.
    municipio.clear();
    if (vendedor.rec.id_municipio == 0) return;
    if (!municipio.isOpen()) municipio.open();
    municipio.rec.id = vendedor.rec.id_municipio;
    // A failed read leaves the buffer blank again; municipioRule takes an id of 0 here as not
    // found.
    if (municipio.get("KEYID") != 0) municipio.clear();
}

// A municipality id not found opens the municipality list to choose one;
// none (0) is allowed.
bool municipioRule(Form& f) {
    // The lookup ignores its argument and reads the id from the vendedor record, so the value
    // being checked must already be there. The last function hands over the id of the row chosen
    // in the list.
    const bool ok = idOrPicked(
        vendedor.rec.id_municipio,
        [](rt::Long) {
            showMunicipio();
            return municipio.rec.id != 0;
        },
        "BROWSEMUNIC", [] { return municipio.rec.id; });
    // Read once more, so that the name and state shown belong to the id the record holds now,
    // whether it was typed or picked.
    showMunicipio();
    f.display();
    return ok;
}

bool codeFree(Form& f) {
    // The record's own id is left out, or a stored representative would collide with itself. The
    // kind is not part of the condition: a code is unique across the whole head office.
    std::string found = QUERYSQL("select codigo from dulvan.vendedor where id_empresa =" +
                                 std::to_string(glo::id_empmatriz) + " and codigo=" +
                                 std::to_string(vendedor.rec.codigo) + " and id_vendedor<>" +
                                 std::to_string(vendedor.rec.id));
    if (found.empty()) return true;
    rt::ui::message("Código já cadastrado!", "Aviso", rt::ui::Icon::Exclamation);
    (void)f;
    return false;
}

// Eight typed characters are a CEP without its dash.
bool cepRule(Form& f) {
    std::string cep = text(vendedor.rec.cep);
    // 01310100 becomes 01310-100. Any other length stays as typed, so a CEP that already has its
    // dash (nine characters) is not split again.
    if (cep.size() == 8) vendedor.rec.cep = cep.substr(0, 5) + "-" + cep.substr(5);
    f.display();
    return true;
}

bool cnpjCpfRule(Form& f) {
    // Only rewrites the number in the form CNPJCPF returns; the entry is never refused here.
    vendedor.rec.cgcpf = utils::CNPJCPF(text(vendedor.rec.cgcpf));
    f.display();
    return true;
}

bool emailRule(Form& f) {
    vendedor.rec.e_mail = rt::lower(text(vendedor.rec.e_mail));
    f.display();
    return true;
}

// A price list of every company (0) or of the head office.
bool priceListExists(rt::Long code) {
    // Code 0 means no list in that slot and passes without a query; any other code needs a row in
    // dulvan.pauta.
    return code == 0 || !QUERYSQL("SELECT codigo FROM dulvan.pauta WHERE codigo=" + std::to_string(code) +
                                  " AND id_empresa IN (0," + std::to_string(glo::id_empmatriz) + ")")
                             .empty();
}

std::string groupsQuery() {
    // A record that has no company yet falls back to the head office, the same company the form's
    // prime step gives to a new one.
    rt::Long company = vendedor.rec.id_empresa ? vendedor.rec.id_empresa : glo::id_empmatriz;
    return "SELECT DISTINCT grupo FROM dulvan.bccomissao WHERE id_empresa=" + std::to_string(company) +
           " AND ativo=1;";
}

bool groupActive(const std::string& group) {
    // The same company rule as in groupsQuery, so that a group offered by the drop-down is looked
    // for where it came from.
    rt::Long company = vendedor.rec.id_empresa ? vendedor.rec.id_empresa : glo::id_empmatriz;
    // The column is trimmed because the caller passes the group already clipped; padding in the
    // table must not make them differ.
    return !QUERYSQL("SELECT grupo FROM dulvan.bccomissao WHERE id_empresa=" + std::to_string(company) +
                     " AND ativo=1 AND rtrim(grupo)=" + TXTSQL(group))
                .empty();
}

// The form's state beside the record: the ledger company and its balance.
struct Ledger {
    // The company chosen on the Ficha tab. It is separate from the record's own id_empresa and
    // decides both the balance and the rows listed.
    rt::Long company = 0;
    rt::Dec<15, 2> balance;
    // Stays null until the Ficha tab is built, hence the test in refreshLedger.
    InnerList* list = nullptr;
    Field origin, due, group, sale, receipt;
};

// Which commission fields apply follows the origin and the due point.
void applyCommission(Ledger& g) {
    // Exactly one of the three fields is open. Origin 2 opens the group; otherwise due point "R"
    // opens the receipt percentage and any other value the sale percentage. Origin 1 with "F", the
    // defaults of a new record, opens the sale percentage.
    bool byProduct = vendedor.rec.origem_com == 2;
    bool onBilling = text(vendedor.rec.forma_pag) != "R";
    // A group left over from origin 2 is dropped, so the save check on the group does not stop a
    // record that no longer uses one.
    if (!byProduct) vendedor.rec.bc_comissao = "";
    g.group.control().enable(byProduct);
    g.sale.control().enable(!byProduct && onBilling);
    g.receipt.control().enable(!byProduct && !onBilling);
}

// Balance and rows are renewed together, so that the total shown always matches the company and
// entries listed under it.
void refreshLedger(Form& f, Ledger& g) {
    g.balance = sales::formBalance(vendedor.rec.id, g.company);
    if (g.list) g.list->refresh();
    f.display();
}

void setSupervisorNull(Form&) {
    // Runs on the stored row after an insert or a change, and only touches it when the supervisor
    // is blank; NULL then stands for no supervisor.
    QUERYSQL("UPDATE dulvan.vendedor SET nome_supervisor=NULL WHERE id_vendedor=" +
             std::to_string(vendedor.rec.id) + " AND btrim(nome_supervisor)=''");
}

}  // namespace

void BROWSEVENDEDOR() {
    List l(vendedor, "BrowseVendedor", "Representantes", 760);
    l.ini("vrk01.INI").rights("Vendedor").selectCaption("&Seleciona").form(UpdateVENDEDOR);
    // A left join, so that representatives without a municipality stay in the list with an empty
    // name and state.
    l.source("SELECT v.*, m.nome AS municipio, m.estado AS uf FROM dulvan.vendedor v"
             " LEFT JOIN dulvan.municipio m ON m.id_municipio = v.id_municipio");
    l.column("Código", vendedor.rec.codigo, "n06", Align::Right)
        .column("Nome", vendedor.rec.nome, "s30")
        .joined("Municipio", "municipio", "s30")
        .joined("UF", "uf", "s2", Align::Center)
        .column("% Venda", vendedor.rec.com_ven, "n10.2", Align::Right)
        .column("% Recbto", vendedor.rec.com_rec, "n10.2", Align::Right)
        .groupHead("Comissão", 2);
    l.filter([] { return "id_empresa=" + std::to_string(glo::id_empmatriz); });
    l.tab("Código", "KEYCODIGO").entryLocator("Código:", "n06");
    l.tab("Nome", "KEYNOME").incremental("Nome:", "s30");
    l.tab("Id", "KEYID").entryLocator("Id:", "n06");
    l.dropFilter("Listar:", " Ativos|#1| Inativos|#0| Todos|#2", "1", activeFilter);
    l.action("&Relatório", "", [](List& list) {
        // The selected row is read into the record before the report opens, and a failed read
        // cancels it. An empty list still opens the report.
        if (list.hasRow() && list.readCurrent(false) != 0) return;
        RelComissao();
        list.refresh();
    });
    l.run();
}

void UpdateVENDEDOR() {
    // Declared before the form because the form's functions hold references to it until run
    // returns.
    Ledger g;
    g.company = sales::rowCompany(glo::id_empresa);
    Form f(vendedor, "UpdateVENDEDOR", " Vendedores", 620, 460);
    // Enter moves on; the keypad's point stays a point in this form.
    f.window().enterAsTab(true).keypadComma(false);
    f.ini("vrk01.INI")
        .titles("Novo", "Editar", "View Record")
        .buttons("&OK", "&Cancelar")
        .routines(RIUpdateVendedor, RIDeleteVendedor, RIUpdateVendedorBegin)
        .conflictFlag(0)
        .serial("dulvan.vendedor_id_vendedor_seq", vendedor.rec.id)
        .insertMode(InsertMode::StayOpen, RequestCancelled)
        .oneTransaction()
        .unique("KEYID", "ven:KeyId")
        .unique("KEYCODIGO", "Código + Empresa")
        .okRunsChecks()
        .audit("vendedor", vendedor.rec.id, vendedor.rec.nome)
        .prime([&g](Form& form) {
            vendedor.rec.tx_irrf.setFromText("1.5");
            vendedor.rec.ativo = 1;
            vendedor.rec.forma_pag = "F";
            vendedor.rec.origem_com = 1;
            vendedor.rec.data = rt::today();
            vendedor.rec.tipo = 1;
            vendedor.rec.id_empresa = glo::id_empmatriz;
            // Must follow the line that sets tipo, since the proposed code depends on the kind.
            vendedor.rec.codigo = sales::proposedCode(vendedor.rec.tipo);
            showMunicipio();
            // While the window is not open there is nothing to redraw; the open event below
            // refreshes the ledger then.
            if (form.window().isOpen()) refreshLedger(form, g);
        })
        .afterInsert(setSupervisorNull)
        .afterChange(setSupervisorNull);

    // Its rows packed, a few fields each, so that the form fits the frame.
    f.tab("Representante").handle().packed();
    f.entry("Id:", vendedor.rec.id, "n06").readOnly();
    f.check("Ativo", vendedor.rec.ativo).beside();
    f.entry("Código:", vendedor.rec.codigo, "n06").insertOnly().check(codeFree).beside();
    f.entry("Nome:", vendedor.rec.nome, "s40");
    f.entry("Endereço:", vendedor.rec.ender, "s40");
    f.entry("Bairro:", vendedor.rec.bairro, "s25").beside();
    f.entry("CEP:", vendedor.rec.cep, "s9").check(cepRule);
    f.entry("Municipio:", vendedor.rec.id_municipio, "n06").check(municipioRule).beside();
    f.entry("", municipio.rec.nome, "s30").readOnly().noHistory().beside();
    f.entry("Estado:", municipio.rec.estado, "s2").readOnly().noHistory().beside();
    f.entry("e-mail:", vendedor.rec.e_mail, "s40").check(emailRule);
    f.entry("Celular:", vendedor.rec.celular, "s15").beside();
    f.entry("Contato:", vendedor.rec.contato, "s20");
    f.entry("Fone:", vendedor.rec.fone, "s30").beside();
    f.entry("Fax:", vendedor.rec.fax, "s15").beside();
    f.entry("CNPJ/CPF:", vendedor.rec.cgcpf, utils::CnpjCpfPicture).check(cnpjCpfRule);
    f.entry("Inscr. Estadual:", vendedor.rec.ie, "s20").beside();
    f.entry("e-mail NF-e:", vendedor.rec.email_nfe, "s60");
    f.entry("Data:", vendedor.rec.data, "d06b");
    f.dropCombo("Supervisor:", vendedor.rec.nome_supervisor)
        .choicesFrom("select distinct nome_supervisor from dulvan.vendedor;")
        .beside();

    f.tab("Observações");
    f.entry("Banco:", vendedor.rec.banco, "s40");
    f.entry("Nº Conta Corrente:", vendedor.rec.conta_num, "s20");
    f.entry("Agência:", vendedor.rec.agencia, "s40");
    f.entry("Nº Agência:", vendedor.rec.agencia_num, "s5");
    f.text("Observação:", vendedor.rec.obs);

    f.tab("Comissão");
    f.note("Calculo da Comissão");
    // Shared by the origin and the due point, as either one changes which fields apply. It reaches
    // the fields through g, so they may be assigned further down, before the form runs.
    auto commission = [&g](Form& form) {
        applyCommission(g);
        form.display();
        return true;
    };
    g.origin = f.dropList("Origem:", vendedor.rec.origem_com, "Representante/Vendedor|#1|Produto|#2").check(commission);
    g.due = f.options("Pagamento", vendedor.rec.forma_pag, "Faturamento|#F|Recebimento|#R").check(commission);
    // The query text is fixed here, with the company the record holds while the form is being
    // built.
    g.group = f.dropCombo("Base Cálculo:", vendedor.rec.bc_comissao).choicesFrom(groupsQuery());
    f.entry("Taxa IRRF:", vendedor.rec.tx_irrf, "n7.2");
    g.sale = f.entry("Comissão Venda (%):", vendedor.rec.com_ven, "n10.2");
    g.receipt = f.entry("Comissão Recbto (%):", vendedor.rec.com_rec, "n10.2");

    f.tab("QUB/Pauta").handle().packed();
    f.entry("Desconto Máximo:", vendedor.rec.desconto_max, "n7.2");
    f.entry("Desconto Pauta Flex:", vendedor.rec.desc_pauta_flex, "n7.2");
    // Kept as stored (the sales-force application reads it); never shown.
    auto password = f.entry("Senha:", vendedor.rec.senha, "s6").noHistory().control();
    rt::ui::Entry(&password.window(), password.id()).password();
    f.entry("Valor Pedido Mínimo:", vendedor.rec.vl_ped_minimo, "n15.2");
    // Pointers into the record, so that the loop binds the six slots and the save check later
    // reads their current values.
    std::vector<rt::Long*> lists = {&vendedor.rec.cod_pauta1, &vendedor.rec.cod_pauta2, &vendedor.rec.cod_pauta3,
                                    &vendedor.rec.cod_pauta4, &vendedor.rec.cod_pauta5, &vendedor.rec.cod_pauta6};
    std::vector<Field> listFields;
    for (int i = 0; i < 6; ++i) {
        // Only the first slot carries the label; the other five stand beside it on the same row.
        auto field = f.entry(i == 0 ? "Pauta de Preços:" : "", *lists[i], "n06");
        if (i > 0) field.beside();
        listFields.push_back(field);
    }
    f.check("Ativo para o QUB (Desktop/Palm)", vendedor.rec.exp_qub);
    f.check("Permitir uso do Flex", vendedor.rec.permitir_flex);

    f.tab("Ficha");
    f.dropList("Empresa:", g.company, sales::companyChoices(glo::id_empresa)).check([&g](Form& form) {
        refreshLedger(form, g);
        return true;
    });
    f.entry("Saldo:", g.balance, "n-15.2").readOnly().noHistory().beside();
    auto& ledger = f.innerList(comissao, "Lançamentos");
    g.list = &ledger;
    // Shows the representative's entries in the chosen company. The filter is a function because
    // g.company changes with the drop-down, and entries dated on or after LedgerEnd are left out.
    ledger.link(comissao.rec.id_vendedor, vendedor.rec.id)
        .order("KEYDATA")
        .filter([&g] { return "id_empresa=" + std::to_string(g.company) + " AND data<'" + sales::LedgerEnd + "'"; })
        .column("Data", comissao.rec.data, "d06b", Align::Center)
        .column("Descrição", comissao.rec.descr, "s40")
        .column("Documento", comissao.rec.docto, "s10")
        .column("Valor", comissao.rec.valor, "n10.2", Align::Right)
        .column("Tp", comissao.rec.tipo, "s1", Align::Center)
        .rows(6)   // with the tab's other rows, within the frame
        .form([&g, &f] {
            UpdComissao();
            // An entry added, changed or deleted alters the balance, so it is computed again on
            // return.
            refreshLedger(f, g);
        })
        .prepare([&g] { comissao.rec.id_empresa = g.company; })
        // A representative not yet stored has no ledger.
        .activeWhen([] { return vendedor.rec.id != 0; })
        .action("Emitir &Ficha", "", [&g, &f](InnerList&) {
            RelComissao();
            refreshLedger(f, g);
        });

    // Stops at the first price list that does not exist and puts the cursor on its slot; the index
    // pairs each value with its field.
    f.saveCheck([listFields, lists](Form& form) {
        for (std::size_t i = 0; i < lists.size(); ++i)
            if (!priceListExists(*lists[i])) {
                form.focus(listFields[i]);
                return false;
            }
        return true;
    });
    f.saveCheck([&g](Form& form) {
        std::string group = text(vendedor.rec.bc_comissao);
        // An empty group is accepted. A filled one is checked against the active groups again at
        // saving, since the stored value may have been deactivated since.
        if (group.empty() || groupActive(group)) return true;
        form.focus(g.group);
        rt::ui::message("Base de Cálculo da Comissão inválida!", "Aviso", rt::ui::Icon::Exclamation);
        return false;
    });
    f.onEvent([&g](Form& form, const rt::ui::Event& e) {
        if (e.open()) showMunicipio();
        // Also on regaining focus, because the ledger may have changed while another window was in
        // front.
        if (e.open() || e.gainedFocus()) {
            applyCommission(g);
            refreshLedger(form, g);
        }
        return false;
    });
    f.run();
}
