// The product form: nine tabs over the local record and its database row,
// three lists of the product's supplier codes, replacement costs and
// weights, and its save into both stores.
#include "registers/products/produto.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "data/tables/tov.h"
#include "platform/access/access.h"
#include "registers/common/consultalog.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "registers/common/shared.h"
#include "registers/products/cstpadrao.h"
#include "registers/products/fiscalcodes.h"
#include "registers/products/matching.h"
#include "registers/products/newproduct.h"
#include "registers/products/numbering.h"
#include "registers/products/pesomed.h"
#include "registers/products/produto_campos.h"
#include "registers/products/prox.h"
#include "registers/products/removal.h"
#include "registers/products/settings.h"
#include "runtime/core/datetime.h"
#include "runtime/core/text.h"
#include "runtime/ini/ini.h"
#include "runtime/proc/registry.h"
#include "runtime/ui/message.h"

using namespace registers;
using products::form::Screen;

namespace {

// These six names must match, letter for letter, the ones given to right() on the cost and weight
// lists below, including the differing spellings "Editar Custo" and "Edita Peso".
constexpr const char* Rights = "Novo Custo|Editar Custo|Excluir Custo|Novo Peso|Edita Peso|Excluir Peso";
constexpr rt::Long DuplicateRequest = 991;
// This is the value pesomed.h documents for working on the product in produto, so the two must
// change together.
constexpr rt::Long WeightsOfThisProduct = 1001;

// Numbers go into SQL text and captions through this as plain decimal digits, so they need no
// quoting.
std::string n(rt::Long v) { return std::to_string(v); }

// Pairs the text shown with the decimal code stored, for lists whose rows have a text and a
// numeric code.
template <class T>
std::vector<rt::ui::Choice::Item> itemsOf(const std::vector<T>& rows) {
    std::vector<rt::ui::Choice::Item> items;
    for (auto& r : rows) items.push_back({r.text, std::to_string(r.code)});
    return items;
}

// The fixed fiscal lists into their drop lists.
void fillFixedLists(Form& f, const std::array<rt::ui::Control, 5>& lists) {
    // The drop list is found again by its control id in the form's window, so the controls in
    // lists must already have been declared on this form.
    auto set = [&f](rt::ui::Control c, std::vector<rt::ui::Choice::Item> items) {
        rt::ui::Choice(&f.window(), c.id()).items(std::move(items));
    };
    // The gênero codes stay text as they are, because the display step compares the stored value
    // with "00" and a number would lose its leading zero.
    std::vector<rt::ui::Choice::Item> generos;
    for (auto& g : products::generoList()) generos.push_back({g.text, g.code});
    set(lists[0], std::move(generos));
    // The stored value goes through serviceStored, the same conversion normaliseService applies to
    // the record, so that the record's code finds its row in the list.
    std::vector<rt::ui::Choice::Item> services;
    for (auto& r : products::serviceList()) services.push_back({r.text, products::serviceStored(r.code)});
    set(lists[1], std::move(services));
    set(lists[2], itemsOf(products::itemClassList()));
    set(lists[3], itemsOf(products::originList()));
    // The leading blank row stores 0, which lets a product without a DNF code show an empty
    // choice. The others show the code, a dash and the description.
    std::vector<rt::ui::Choice::Item> dnf{{"", "0"}};
    for (auto& d : products::dnfList()) dnf.push_back({std::to_string(d.code) + " - " + d.description, std::to_string(d.code)});
    set(lists[4], std::move(dnf));
}

// The stored service code as its row stores it ("0101" selects and stores 101).
void normaliseService() {
    // A negative row means the code is not in the list. The record then keeps what it has.
    int row = products::serviceRow(sisprod.rec.cod_class_servico.clipped());
    if (row >= 0) sisprod.rec.cod_class_servico = products::serviceStored(products::serviceList()[static_cast<std::size_t>(row)].code);
}

// A field and its prompt on the row of the control before them.
void nextTo(const Field& f) {
    // The prompt is taken to be the control created just before the entry, hence the id minus one.
    // Fields declared with an empty caption call beside() on themselves instead, since here the
    // control before them could be another field's.
    auto c = f.control();
    rt::ui::Control(&c.window(), c.id() - 1).beside();
}

// The company's default payment terms replace the product's.
void defaultTerms() {
    // A blank company term leaves the product's own one in place, so the three are replaced
    // independently. The company record must have been read by readSettings before this runs.
    auto& p = produto.rec;
    if (!tolvamip.rec.prazo1.clipped().empty()) p.prazo = tolvamip.rec.prazo1.clipped();
    if (!tolvamip.rec.prazo2.clipped().empty()) p.praz2 = tolvamip.rec.prazo2.clipped();
    if (!tolvamip.rec.prazo3.clipped().empty()) p.praz3 = tolvamip.rec.prazo3.clipped();
}

// Shared between the prime step and the step after saving: a saved new product is put here, and
// the next new one in the same form starts from it.
struct Source {
    ProdutoFields product;
    bool duplicate = false;
    bool saved = false;   // a product saved in this form carries its values over
};

// Declares the tabs in the order they appear. One control per tab goes into s.tabStarts in that
// same order, because hopFromOk picks its target by position and the CEST rule knows the tax tab
// by its number. A tab added or moved here must be followed there. The five lists are left without
// choices and get them when the window opens.
void declare(Form& f, Screen& s, std::array<rt::ui::Control, 5>& lists) {
    auto& p = produto.rec;
    auto& r = sisprod.rec;
    using namespace products::form;
    // Adapts a rule that takes the screen to the check the form expects. It copies the function
    // pointer but refers to the screen, which must outlive the form.
    auto rule = [&s](bool (*fn)(Screen&)) { return [&s, fn](Form&) { return fn(s); }; };
    // The read-only name that stands beside a code. It shows a text of the screen that the display
    // step fills.
    auto named = [](rt::ui::Container tab, std::string& text, const char* picture) {
        tab.entry("", text, picture).readOnly(true).beside();
    };
    auto tab = [&f, &s](const char* caption) {
        auto t = f.tab(caption);
        t.handle().packed();
        return t;
    };

    // Geral
    auto t = tab("Geral");
    // Kept as the place the cursor returns to when a number typed over this one is refused at
    // saving.
    s.first = f.entry("Id:", p.id, "n_10").locked();
    s.tabStarts.push_back(s.first.control());
    f.check("Ativo", p.ativo).control().beside();
    s.code = f.entry("Código:", p.codigo, "s10");
    nextTo(f.entry("Referência:", p.refer, "s20"));
    auto descr = f.entry("Descrição:", p.descr_det, "s150").check(rule(descriptionAccepted));
    s.description = descr.control();
    f.entry("Cód. Barra:", r.cod_barra, "s14").check(rule(barcodeAccepted));
    nextTo(f.dropList("Categoria:", p.categ, products::categoryChoices()).check(rule(categoryAccepted)));
    auto unit = f.dropCombo("Unidade:", p.unida).check(rule(unitAccepted));
    nextTo(unit);
    s.unit = unit.control();
    f.entry("Grupo:", p.grupo, "n5").check(rule(groupAccepted));
    named(t, s.grupo, "s30");
    f.entry("Sub-grupo:", p.subgr, "n5").check(rule(subgroupAccepted));
    named(t, s.subgrupo, "s30");
    f.entry("Marca:", p.marca, "n06").check(rule(brandAccepted));
    named(t, s.marca, "s25");
    // The two weight controls are kept because the display step locks them while the latest weight
    // entry supplies a positive value.
    s.gross = f.entry("Peso Bruto:", p.pesob, "n-13.3").control();
    auto net = f.entry("Peso Líq.:", p.pesol, "n-13.3");
    nextTo(net);
    s.net = net.control();
    f.entry("Local:", r.cod_estlocal, "n06").check(rule(locationAccepted));
    named(t, s.local, "s30");
    f.dropList("Tipo Cálculo do Frete:", p.tp_calc_frete, products::FreightChoices);
    nextTo(f.entry("Comissão:", p.comis, "n-6.2"));
    f.check("Integrar com QUB", p.integrar_qub).control().beside();
    f.entry("Data:", p.data, "d06b");
    nextTo(f.dropCombo("Família:", r.familia)
               .choicesFrom("select distinct(familia) from dulvan.produto where id_empresa=" + n(glo::id_empmatriz) +
                            " order by familia;"));

    // SPED
    t = tab("SPED");
    // The choices are empty here and come from fillFixedLists. The check does no more than
    // redisplay, which opens or closes the service code for the gênero just chosen.
    lists[0] = f.dropList("Código do Gênero:", r.cod_genero, "").check(rule(generoChosen)).control();
    s.tabStarts.push_back(lists[0]);
    lists[1] = s.services = f.dropList("Código do Serviço:", r.cod_class_servico, "").check(rule(generoChosen)).control();
    s.tipo = f.dropList("Tipo:", r.tipo, products::itemTypeChoices());
    lists[2] = f.dropList("Cód. de Classificação:", r.cod_classificacao, "").control();
    t.prompt("Conta Contábil do Estoque");
    // The entry edits the account code held in the screen, while the row stores account ids. Of
    // the four accounts this one passes true, which makes it mandatory when the product's stock is
    // controlled.
    s.own = f.entry("Em seu poder:", s.accounts.own, "n_10").check([&s](Form&) {
        return accountAccepted(s, s.accounts.own, true);
    });
    nextTo(f.entry("Em poder de terceiros:", s.accounts.heldByOthers, "n_10").check([&s](Form&) {
        return accountAccepted(s, s.accounts.heldByOthers, false);
    }));
    f.entry("De terceiros em seu poder:", s.accounts.othersHeld, "n_10").check([&s](Form&) {
        return accountAccepted(s, s.accounts.othersHeld, false);
    });
    nextTo(f.entry("Conta Contábil Despesa:", s.accounts.expense, "n_10").check([&s](Form&) {
        return accountAccepted(s, s.accounts.expense, false);
    }));
    f.entry("Código de Base de Cálculo do Crédito:", p.cod_base_cred_pis_cofins, "s2");
    // The called browse receives the product as text, so product 57 is passed as "prod#57".
    f.button("Centro de Custos x Conta Contábil", [](Form&) {
        rt::proc::call<void(std::string)>("BROWSECCUSTOXCTB", "prod#" + n(produto.rec.id));
    });

    // Tributação
    t = tab("Tributação");
    s.tributacaoTab = t.handle();
    s.st_ = f.entry("S.Tributária:", r.cod_st, "n06").check(rule(taxRuleAccepted));
    s.tabStarts.push_back(s.st_.control());
    named(t, s.st, "s40");
    lists[3] = f.dropList("Origem:", p.origem, "").control();
    s.ncm = f.entry("Código NCM:", p.cod_ncm, "p####.##.##p").check(rule(ncmAccepted));
    nextTo(f.entry("EX TIPI:", p.ex_tipi, "s3"));
    t.entry("Alíq. IPI:", s.ipi, "s8").readOnly(true).beside();
    // This and the service code beside it are read-only because the display step overwrites both
    // from the database row's fields chosen on the SPED tab.
    f.entry("Gênero:", p.genero, "n2").readOnly();
    nextTo(f.entry("Cód. Classif. Serviço:", p.cod_class_servico, "s5").readOnly());
    f.entry("CNPJ Produtor:", p.cnpj_produtor, "p##.###.###/####-##p").check(rule(producerAccepted));
    nextTo(f.entry("Cód. selo controle:", p.codigo_selo, "s7"));
    nextTo(f.entry("Qtd. Selo p/Unid.:", p.qtd_selo_und, "n06"));
    f.dropList("Prod. Específico:", p.produto_especifico, products::SpecificChoices);
    nextTo(f.entry("Preço Máx. Consumidor:", p.preco_max_cons, "n-15.2"));
    s.cest = f.entry("CEST:", r.cest, "p##.###.##p").check(rule(cestAccepted));
    nextTo(s.cest);
    t.prompt("Qtdade Tributável Und. / Valor por Unid. Tributável");
    // Each row pairs a quantity with its value per unit and must stay in the order of
    // perUnitNames, because the loop below joins the two arrays by index.
    rt::Decimal* perUnit[5][2] = {{&p.qtd_trib_ipi_und, &p.vl_unid_trib_ipi},
                                  {&p.qtd_trib_pis_und, &p.vl_unid_trib_pis},
                                  {&p.qtd_trib_pisst_und, &p.vl_unid_trib_pisst},
                                  {&p.qtd_trib_cofins_und, &p.vl_unid_trib_cofins},
                                  {&p.qtd_trib_cofinsst_und, &p.vl_unid_trib_cofinsst}};
    const char* perUnitNames[5] = {"IPI p/ Unidade:", "PIS p/ Unidade:", "PIS ST p/ Unidade:", "COFINS p/ Unidade:",
                                   "COFINS ST p/ Unidade:"};
    for (int i = 0; i < 5; ++i) {
        f.entry(perUnitNames[i], *perUnit[i][0], "n-17.4");
        // This entry has an empty caption, so it is placed by its own control and not through
        // nextTo.
        f.entry("", *perUnit[i][1], "n-15.4").control().beside();
    }

    // Complemento
    t = tab("Complemento");
    // Strips the leading blanks, so "  Areia" becomes "Areia". For a blank text the search finds
    // nothing, and the min turns that into the length of the text, which gives an empty name where
    // the bare search result would throw.
    auto shortName = f.entry("Descrição Resumida:", p.nome, "s40").check([](Form& form) {
        std::string v(rt::clip(produto.rec.nome.str()));
        produto.rec.nome = v.substr(std::min(v.find_first_not_of(' '), v.size()));
        form.display();
        return true;
    });
    s.tabStarts.push_back(shortName.control());
    f.entry("Descrição NF:", r.descr_nf, "s120");
    f.entry("Localização Estoque:", p.local_estoque, "s30");
    nextTo(f.entry("Perda no Processo de Industrialização:", r.tx_perda_proc, "n-7.2"));
    s.qtdVolume = f.entry("Qt. p/Volume:", r.qtd_volume, "n-13.3").tip("Quantidade por volume");
    // The prompt is kept as well as the field, because the display step rewrites it with the
    // product's unit, as in "Qt. KG p/Volume:".
    s.qtdVolumePrompt = rt::ui::Control(&f.window(), s.qtdVolume.control().id() - 1);
    nextTo(f.entry("Qtd p/Embalagem:", p.qtd_embalagem, "n-13.4"));

    f.check("Controlar Vasilhame em Posse do Cliente", p.controlar_vasilhame);
    f.check("Faturar NF por Milheiro", p.fat_nf_mil).control().beside();
    f.entry("Código UEN:", r.cod_uen, "n06").check(rule(businessUnitAccepted));
    named(t, s.uen, "s30");
    t.prompt("Preço de Venda");
    s.term = f.entry("Prazo", p.prazo, "s15").control();
    // The number of price decimals comes from the settings, so they are read before the price
    // entry is declared.
    products::readSettings();
    // The price shows at most 4 decimals. A setting of 2 gives the picture "n-13.2", a setting of
    // 6 gives "n-13.4", and 0 gives "n-13" with no decimal part.
    const int decimals = std::min<int>(tolvamip.rec.cd_preco, 4);
    nextTo(f.entry("Preço Venda", p.preco, decimals > 0 ? "n-13." + std::to_string(decimals) : std::string("n-13"))
               .check(rule(priceAccepted)));
    f.entry("Data", p.datap, "d06b");
    f.check("Preço promocional", p.promoc).control().beside();
    t.prompt("ICMS ST (Crédito saídas fora \"SC\")");
    f.entry("Base Cálculo (Unitário):", r.bc_icmsst_cobrant, "n-13.2");
    nextTo(f.entry("Alíquota de ICMS:", r.aliq_icms, "n-7.2"));
    f.check("Produto relacionado nos Arts. 7º e 8º da Lei 12.546/2011", r.prod_lei12546)
        .check(rule(generoChosen));
    s.activity = f.entry("Código de Atividade:", r.cod_ativ_lei12546, "s8").control();

    // Fornecedor
    t = tab("Fornecedor");
    s.fornecedorTab = t.handle();
    auto note = f.entry("Anotação Preço Compra:", p.anot_preco_compra, "s30");
    s.tabStarts.push_back(note.control());
    // The supplier table can be named by the configuration record. A blank name falls back to
    // tov.forne. The name becomes part of the SQL text below.
    std::string forneTable(rt::clip(diret.rec.forne.str()));
    if (forneTable.empty()) forneTable = "tov.forne";
    // The left join keeps a supplier code in the list when its supplier is not in that table, with
    // an empty name.
    s.suppliers = &f.innerList(corxpro, "Fornecedores");
    s.suppliers->source("SELECT c.*, f.nome AS fornecedor FROM dulvan.corxpro c LEFT JOIN " + forneTable +
                " f ON f.id_forne = c.id_erp_forne")
        .filter([] {
            // Uses the product id of the database row and not the local number that links the cost
            // and weight lists. It is built when the filter is called, so it follows a row that
            // gains its id after the form has opened. Rows with no supplier are left out.
            return "id_erp_forne IS NOT NULL AND id_produto=" + n(sisprod.rec.id_produto) +
                   " AND id_empresa=" + n(products::rowCompany());
        })
        .joined("Fornecedor", "fornecedor", "s30")
        .column("Custo", corxpro.rec.preco_compra, "n-13.4", rt::ui::Align::Right)
        .column("Margem",
                [](const RowView& row) {
                    // The margin of the sale price over this supplier's cost: a price of 100 and a
                    // cost of 80 give (100 / 80 - 1) * 100, shown as 25.00. It uses the price now
                    // in the record, saved or not.
                    rt::Dec<13, 4> cost;
                    cost.setFromText(row.text(corxpro.rec.preco_compra));
                    // A blank or zero cost shows 0.00 and keeps the division below from dividing
                    // by zero.
                    if (cost.isZero()) return std::string("0.00");
                    // The constructor arguments are digits and decimals, not values. The values
                    // follow in the two assignments.
                    rt::Decimal one(1, 0), hundred(3, 0);
                    one = 1;
                    hundred = 100;
                    rt::Dec<13, 2> margin;
                    margin = (produto.rec.preco * rt::Dec<13, 4>(one) / cost - one) * hundred;
                    return margin.str();
                },
                "n-9.2", rt::ui::Align::Right)
        .column("Data", corxpro.rec.data, "d06b")
        .column("Unidade", corxpro.rec.und_prod_forne, "s6")
        .rows(5)
        .buttonsBeside()
        .form(UpdatePROx)
        .allowWhen(Action::Insert, [] { return sisprod.rec.id_produto != 0; },
                   "Grave o produto antes de incluir os seus fornecedores.");

    // Custo
    t = tab("Custo");
    // The costs are linked by the local product number and narrowed to the company that
    // EmpresaTabComp gives for this table.
    s.costs = &f.innerList(cstpadrao, "Custos");
    s.costs->link(cstpadrao.rec.id_produto, p.id)
        .order("KEYID_PRODUTO")
        .filter([] { return "id_empresa=" + n(EmpresaTabComp("cstpadrao")); })
        .column("Data", cstpadrao.rec.data, "d06b")
        .column("Historico", cstpadrao.rec.historico, "s30")
        .column("Valor", cstpadrao.rec.valor, "n-17.6", rt::ui::Align::Right)
        .rows(5)
        .buttonsBeside()
        .form(Updcstpadrao)
        .right(Action::Insert, "Novo Custo")
        .right(Action::Change, "Editar Custo")
        .right(Action::Delete, "Excluir Custo");
    // The tab starts at this check box and not at the cost list declared before it.
    s.tabStarts.push_back(f.check("Não atualizar custo pelas entradas", r.nao_custo_entrada).control());
    // Kept so that the save check can send the user back here when the centre is refused.
    s.ccustoField = f.entry("Centro de Custo:", p.cod_ccusto, "n06").check(rule(costCentreAccepted));
    named(t, s.ccusto, "s40");
    f.entry("Natureza:", p.id_natureza, "n06").check(rule(natureAccepted));
    named(t, s.natureza, "s40");

    // Pesos e Medidas
    t = tab("Pesos e Medidas");
    s.weights = &f.innerList(pesomed, "Pesos");
    s.weights->link(pesomed.rec.id_produto, p.id)
        .order("KEYPRODUTO")
        .column("Data", pesomed.rec.data, "d06b")
        .column("Tamanho (m3)", pesomed.rec.tam_m3, "n-11.5", rt::ui::Align::Right)
        .column("Embalagem (kg)", pesomed.rec.peso_emb, "n-9.3", rt::ui::Align::Right)
        .column("Líquido (kg)", pesomed.rec.peso_liq, "n-9.3", rt::ui::Align::Right)
        .column("Bruto (kg)", pesomed.rec.peso_bruto, "n-9.3", rt::ui::Align::Right)
        .rows(3)
        .buttonsBeside()
        .form([] {
            // The flag is raised just for the call and put back to 0 afterwards, so that a later
            // procedure that reads glo::escolha does not take it for its own request.
            glo::escolha = WeightsOfThisProduct;
            UpdPesoMed();
            glo::escolha = 0;
        })
        .right(Action::Insert, "Novo Peso")
        .right(Action::Change, "Edita Peso")
        .right(Action::Delete, "Excluir Peso");
    auto stock = f.dropList("Controle Estoque:", p.controlar_estoque, products::StockControlChoices);
    s.tabStarts.push_back(stock.control());
    t.prompt("Mínimo");
    // Despite its name, the rule here simply runs the display step, which works out the weight
    // limit again from the new percentage. The maximum below does the same.
    f.entry("Percentual:", p.perc_peso_min, "n-6.2").check(rule(generoChosen));
    auto pesoMin = f.entry("Peso:", p.peso_min, "n-9.3");
    nextTo(pesoMin);
    s.pesoMin = pesoMin.control();
    t.prompt("Máximo");
    f.entry("Percentual:", p.perc_peso_max, "n-8.2").check(rule(generoChosen));
    auto pesoMax = f.entry("Peso:", p.peso_max, "n-9.3");
    nextTo(pesoMax);
    s.pesoMax = pesoMax.control();
    f.entry("Id p/movimento estoque:", p.id_est, "n06");
    nextTo(f.entry("Taxa de Quebra:", p.taxa_quebra, "n-7.2"));
    f.entry("Estoque Mínimo:", p.estoque_minimo, "n-13.3");
    // Kept because the display step locks the volume while the latest weight entry has a positive
    // one.
    auto volume = f.entry("Tamanho em M3:", p.tam_m3_frete, "n-11.5");
    nextTo(volume);
    s.volume = volume.control();

    // Escrita Fiscal / DNF
    t = tab("Escrita Fiscal / DNF");
    t.prompt("Demonstrativo de Notas Fiscais (Arquivo)");
    // The same control is kept twice: in lists to receive its choices, and in the screen so that
    // the display step can enable it when "Gerar" is ticked.
    lists[4] = s.dnfList =
        f.dropList("Código:", p.dnf_cod_produto, "").tip("Produto do DNF").check(rule(dnfChosen)).control();
    s.tabStarts.push_back(lists[4]);
    f.check("Gerar", p.dnf_gera).check(rule(generoChosen)).control().beside();
    // The description and unit are looked up from the chosen DNF code by the display step and are
    // not stored in the product.
    t.entry("", s.dnf, "s40").readOnly(true);
    t.entry("", s.dnfUnit, "s6").readOnly(true).beside();
    s.dnfFactor = f.entry("Fator de Conversão:", p.dnf_fator_conv, "n-11.3").control();
    nextTo(f.entry("Cap. Volumétrica (ml):", p.dnf_cap_volumetrica, "n06"));
    f.entry("Tipo do Produto cfe TIPI:", p.tipo_produto_tipi, "n06");

    // FCI
    t = tab("FCI");
    auto fci = f.entry("Valor da Parcela Importada:", r.vl_parc_imp, "n-15.2");
    s.tabStarts.push_back(fci.control());
    f.entry("Número da FCI:", r.num_fci, "s36");
    f.entry("Conteúdo de Importação (%):", r.tx_cont_imp, "n-7.2");
    f.entry("Valor da Importação:", r.vl_imp, "n-15.2");
}

// Tests the lowest bit of the operator's access mask and shows the refusal itself, so the caller
// just returns. The deletion path needs it because it ends before the form, with its own rights,
// exists.
bool allowedToOpen() {
    rt::Long mask = useraccess::ds_Allowed(useraccess::Operator(AppNumQueue.appnum()), "UpdProduto");
    if (mask & 1) return true;
    useraccess::ds_AccessMessage("AccessRestricted");
    return false;
}

// Serves every request. A deletion is carried out without a form. The others load the records,
// declare the form and run it. duplicateOf is the product to copy, or 0, and counts for an
// insertion alone.
void run(rt::Long duplicateOf) {
    // Copied at once because lists and buttons opened from the form overwrite GlobalRequest while
    // it runs. The event handler below needs the original request.
    const rt::Long request = GlobalRequest;
    if (request == DeleteRecord) {
        GlobalRequest = 0;
        // Set before the access test, so that a refusal reaches the caller as a cancelled request.
        // deleteProduct then replaces it with its own response.
        GlobalResponse = RequestCancelled;
        if (!allowedToOpen()) return;
        // The file is closed again here just when it was opened here, so a caller that already had
        // it open keeps it open.
        bool opened = !sisprod.isOpen() && sisprod.open() == 0;
        GlobalResponse = products::deleteProduct();
        if (opened) sisprod.close();
        return;
    }
    Screen s;
    // Held by a shared pointer because both the prime step and the step after saving capture it by
    // value and must see the same object.
    auto source = std::make_shared<Source>();
    const bool sisprodOpened = !sisprod.isOpen() && sisprod.open() == 0;
    // Closes the row's file on leaving, if it was opened here. It is declared before the form, so
    // the form is destroyed first and still finds the file open.
    struct Close {
        bool on;
        ~Close() {
            if (on) sisprod.close();
        }
    } closeRow{sisprodOpened};
    if (request == InsertRecord) {
        if (duplicateOf != 0) {
            glo::escolha = 0;
            // Reading the product to copy goes through produto.rec, so the caller's record is set
            // aside and put back once the copy is in source. If the product is not found, source
            // stays empty but the form still counts as a duplicate.
            const ProdutoRecord keep = produto.rec;
            bool opened = !produto.isOpen() && produto.open() == 0;
            if (products::readLocal(duplicateOf)) source->product = produto.rec;
            if (opened) produto.close();
            produto.rec = keep;
            source->duplicate = true;
        } else {
            source->product = products::newProductSource(source->duplicate);
        }
        s.duplicate = source->duplicate;
    } else if (request == ChangeRecord || request == ViewRecord) {
        // The row must be read first: readAccountCodes turns the account ids it leaves in
        // sisprod.rec into the codes shown on the screen.
        products::readRow(produto.rec.id);
        products::form::readAccountCodes(s);
    }
    // Runs after the row is read and before the form shows it, so that the service list finds the
    // stored code.
    normaliseService();
    products::readSettings();
    {
        // The call returns the first column and leaves the second in sql.rec, which must be read
        // before another query replaces it. The state is compared with that of the tax rule, and
        // the IPI flag makes the NCM mandatory at saving. A blank flag counts as 0.
        std::string a = QUERYSQL("SELECT estado, contribuinte_ipi FROM dulvan.empresa WHERE id_empresa=" +
                                 n(glo::id_empresa));
        s.companyState = a;
        s.ipiTaxpayer = std::strtol(std::string(sql.rec.c2.clipped()).c_str(), nullptr, 10) != 0;
    }

    Form f(produto, "UpdatePRODUTO", "Produtos", 780, 540);
    // The rules reach the form through this pointer, so it is set before the form can call one of
    // them.
    s.form = &f;
    f.ini("vrktov.ini")
        .titles("Novo Produto", "Edita Produto", "View Record")
        .rights("UpdProduto", Rights)
        .buttons("&OK", "&Cancelar")
        .routines(RIUpdateProduto, RIDeleteProduto, RIUpdateProdutoBegin)
        .historyKey(rt::ui::Key::F12)
        .confirmCancel(false)
        .okRunsChecks()
        .unique("KEYID", "Id")
        .unique("KEYCODIGO", "Código")
        .unique("KEYID_PRODMOD", "Id Produto Modelo")
        .autoNumber([](Form&) { return products::numberNewProduct(); })
        .onNumberHeld([&s](Form&) {
            // The number has just been reserved, so the code can be derived from it. heldId
            // remembers it, which lets the save check notice a different number typed over it.
            products::codeFromNumber();
            s.heldId = produto.rec.id;
        })
        .onNumberingFailures([](Form&) { products::sayModelKeyTaken(); })
        .keepOpenUnreserved();
    f.prime([&s, source](Form&) {
        // A new product is filled from source before the company terms are applied, so the
        // company's terms win over those of a copied product.
        products::prepareNewProduct(source->product, source->duplicate, s.accounts);
        normaliseService();
        defaultTerms();
    });
    f.beforeConfirm([](Form&) {
        produto.rec.da = rt::today();
        produto.rec.ha = rt::clock();
    });
    f.saveCheck([&s](Form&) { return products::form::readyToSave(s); });
    // The database row follows the local record once that is written.
    f.afterSaved([&s, source](Form& form) {
        // The form's state is read first and handed to saveProduct, which must know whether the
        // row is new. After an insertion the saved record becomes the source of the next one,
        // except for a duplicate, which closes the window.
        bool inserted = form.inserting();
        products::saveProduct(inserted, s.accounts);
        if (!inserted) return;
        source->product = produto.rec;
        if (source->duplicate) {
            form.window().close();
            return;
        }
    });
    // Captured by reference in the event handler, so it has to stay alive until f.run() returns.
    std::array<rt::ui::Control, 5> lists;
    declare(f, s, lists);
    // An insertion gets the default terms in the prime step instead, after its record has been
    // filled.
    if (request != InsertRecord) defaultTerms();
    // Below the tabs, beside Ok and Cancel.
    rt::ui::Container below = f.window();
    s.fator = f.button(below, "&Fator Conversão", [&s](Form&) {
        // The request is cleared so that the browse does not start with the one left by this form.
        // Both globals are cleared again afterwards, so that its result is not taken for this
        // form's.
        GlobalRequest = 0;
        rt::proc::call("BROWSEFATCONVERSAO");
        GlobalRequest = 0;
        GlobalResponse = 0;
        products::form::display(s);
    });
    f.button(below, "Log", [](Form&) { CONSULTALOG("", "produto", n(produto.rec.id)); });
    // Fills the lists when the window opens and runs the display step again when the window
    // regains focus, the tab changes or a field is accepted.
    f.onEvent([&s, &lists, request](Form& form, const rt::ui::Event& e) {
        using namespace products::form;
        if (e.open()) {
            fillFixedLists(form, lists);
            s.suppliers->listBox().tip("Códigos do produto nos fornecedores");
            s.costs->listBox().tip("Custos de reposição");
            s.weights->listBox().tip("Pesos e medidas");
            // The units are read before the drop list is filled, and the unit rule later accepts
            // just what this read found.
            readUnits(s);
            std::vector<rt::ui::Choice::Item> units;
            for (auto& u : s.units) units.push_back({u, u});
            rt::ui::Choice(&form.window(), s.unit.id()).items(std::move(units));
            // With a first default term set for the company, the field would be overwritten at the
            // next opening, so it is closed to typing. It is closed for viewing too.
            s.term.enable(tolvamip.rec.prazo1.clipped().empty() && form.action() != ViewRecord);
            if (request != InsertRecord) {
                // An existing product holds its own number from the start, so a changed number is
                // noticed at saving.
                s.heldId = produto.rec.id;
                // A product whose model is itself is the main one. Product 120 with model 100 gets
                // the message; product 100 with model 100, or with no model, does not.
                if (produto.rec.id_prodmod != 0 && produto.rec.id_prodmod != produto.rec.id)
                    rt::ui::message("Este produto é uma variação do produto principal " + n(produto.rec.id_prodmod) +
                                        "! As alterações devem ser feitas no produto principal, pois refletiram "
                                        "neste cadastro!",
                                    "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok);
            }
            // The description rule compares the short name with this text to decide whether the
            // short name still follows the description.
            s.descrEntered = std::string(rt::clip(produto.rec.descr_det.str()));
            display(s);
            return true;
        }
        if (e.gainedFocus()) {
            // The unit register may have been changed in another window meanwhile, so the units
            // and their drop list are built again before the display.
            readUnits(s);
            std::vector<rt::ui::Choice::Item> units;
            for (auto& u : s.units) units.push_back({u, u});
            rt::ui::Choice(&form.window(), s.unit.id()).items(std::move(units));
            display(s);
            return true;
        }
        if (e.is(rt::ui::EventKind::Selected)) {
            // Reaching Ok from one of the first five tabs moves on to another tab's first control,
            // so Enter leads through the form. Without a sheet the tab is 0, which hopFromOk
            // ignores.
            auto c = form.window().control(e.control);
            if (c.kind() == rt::ui::ControlKind::Button && c.text() == "&OK") {
                int tab = form.sheet() ? form.sheet().selection() : 0;
                hopFromOk(s, tab);
            } else if (c == s.description) {
                // Remembers the description as it stands before the user edits it, for the
                // comparison in its rule.
                s.descrEntered = std::string(rt::clip(produto.rec.descr_det.str()));
            }
            return true;
        }
        if (e.is(rt::ui::EventKind::NewSelection) || e.is(rt::ui::EventKind::Accepted)) {
            display(s);
            return true;
        }
        return false;
    });
    // The handlers above hold references to locals of this function, which is sound because they
    // are used while this call runs.
    f.run();
}

}  // namespace

// The request is the one the caller left in GlobalRequest, and 0 means there is no product to
// copy.
void UpdatePRODUTO() { run(0); }
void UpdatePRODUTO(rt::Long duplicateOf) {
    // Still written for the other programs that read it; this form takes the argument.
    rt::ini::put("vrktov.ini", "Produto", "Código a Duplicar", n(duplicateOf));
    // The request is forced to an insertion, whatever the caller had set. run clears glo::escolha
    // again when it takes up a non-zero product.
    GlobalRequest = InsertRecord;
    glo::escolha = DuplicateRequest;
    run(duplicateOf);
}
