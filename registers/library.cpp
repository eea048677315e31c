// Procedures of this library register themselves by name at load, so that
// the main program and the other libraries call them without linking them.
#include "registers/accounting/ccusto.h"
#include "registers/accounting/ccustoxctb.h"
#include "registers/accounting/contas.h"
#include "registers/accounting/contas_lista.h"
#include "registers/accounting/ctbconta.h"
#include "registers/accounting/ctbconta_lista.h"
#include "registers/accounting/ctbconta_relatorio.h"
#include "registers/accounting/ctbhisto.h"
#include "registers/common/shared.h"
#include "registers/customers/autxml.h"
#include "registers/customers/clientes.h"
#include "registers/customers/clientes_lista.h"
#include "registers/customers/enderecos.h"
#include "registers/customers/municipio.h"
#include "registers/customers/pais.h"
#include "registers/customers/regiao.h"
#include "registers/customers/socios.h"
#include "registers/customers/tipocor.h"
#include "registers/fiscal/ajustast.h"
#include "registers/fiscal/aliqicmsaprov.h"
#include "registers/fiscal/fatconversao.h"
#include "registers/fiscal/infcomp.h"
#include "registers/fiscal/relatorios.h"
#include "registers/fiscal/st.h"
#include "registers/fiscal/tes.h"
#include "registers/fiscal/transp.h"
#include "registers/payments/portador.h"
#include "registers/products/cstpadrao.h"
#include "registers/products/estlocal.h"
#include "registers/products/grupos.h"
#include "registers/products/marca.h"
#include "registers/products/pesomed.h"
#include "registers/products/produto.h"
#include "registers/products/produtos_lista.h"
#include "registers/products/prox.h"
#include "registers/products/uen.h"
#include "registers/reference/estados.h"
#include "registers/reference/indicador.h"
#include "registers/reference/moeind.h"
#include "registers/sales/comissao.h"
#include "registers/sales/formapag.h"
#include "registers/sales/relcomissao.h"
#include "registers/sales/vendedor.h"
#include "registers/suppliers/consprodforne.h"
#include "registers/suppliers/corxpro.h"
#include "registers/suppliers/forne.h"
#include "registers/suppliers/fornecedores_lista.h"
#include "runtime/proc/registry.h"

namespace {
// Each object exists for its constructor, which puts the name and the function into the registry
// while the library loads; the variables themselves are not used again. The string is what callers
// pass, so changing one breaks them at run time with nothing said at compile time, whereas the C++
// function may be renamed freely if its line here follows.
const rt::proc::Registrar regions("BRWREGIAO", BrwRegiao);
// Registered procedures take no arguments. What a form should do travels in globals instead, as
// the operation-type list shows when it sets GlobalRequest before its form and reads
// GlobalResponse after it.
const rt::proc::Registrar regionForm("UPDATEREGIAO", Updateregiao);
const rt::proc::Registrar countries("BROWSEPAIS", BrowsePais);
const rt::proc::Registrar countryForm("UPDATEPAIS", Updatepais);
// List and form have separate names, so another library can open the form directly without passing
// through the list.
const rt::proc::Registrar customers("BROWSECLIENTES", BROWSECLIENTES);
const rt::proc::Registrar customerForm("UPDATECLIENTES", UpdateCLIENTES);
const rt::proc::Registrar deliveryAddress("UPDENDENTREGA", UpdEndEntrega);
const rt::proc::Registrar billingAddress("UPDENDCOBRANCA", UpdEndCobranca);
const rt::proc::Registrar partnerForm("UPDSOCIOS", UpdSOCIOS);
// The & changes nothing: a function name turns into the same pointer without it.
const rt::proc::Registrar authorisedList("BROWSEAUTXML", &BrowseAutXML);
const rt::proc::Registrar authorisedForm("UPDATEAUTXML", UpdateAutXML);
const rt::proc::Registrar tabComp("EMPRESATABCOMP", EmpresaTabComp);
const rt::proc::Registrar paymentForms("BROWSEFORMAPAG", BROWSEFORMAPAG);
const rt::proc::Registrar paymentForm("UPDATEFORMAPAG", UpdateFORMAPAG);
// Only the form of this pair of words is registered; no instalment list has a name here.
const rt::proc::Registrar instalmentForm("UPDATEPRAZOPAG", UpdatePRAZOPAG);
const rt::proc::Registrar representatives("BROWSEVENDEDOR", BROWSEVENDEDOR);
const rt::proc::Registrar representativeForm("UPDATEVENDEDOR", UpdateVENDEDOR);
const rt::proc::Registrar commissionEntry("UPDCOMISSAO", UpdComissao);
const rt::proc::Registrar commissionWindow("RELCOMISSAO", RelComissao);
const rt::proc::Registrar municipalities("BROWSEMUNIC", BROWSEMUNIC);
const rt::proc::Registrar municipalityForm("UPDATEMUNIC", UpdateMunic);
// Prefixes vary between BRW and BROWSE, and between UPD and UPDATE, so a name cannot be worked out
// from its neighbours; take it from its line.
const rt::proc::Registrar customerTypes("BRWTIPOCOR", BrwTipoCor);
const rt::proc::Registrar customerTypeForm("UPDATETIPOCOR", UpdateTipoCor);
const rt::proc::Registrar bearers("BROWSEPORTADOR", BROWSEPORTADOR);
const rt::proc::Registrar bearerForm("UPDATEPORTADOR", UpdatePORTADOR);
const rt::proc::Registrar supplierProducts("CONSPRODUTOSFORNECEDOR", ConsProdutosFornecedor);
const rt::proc::Registrar supplierProductForm("UPDATECORXPRO", UpdateCorxPro);
const rt::proc::Registrar suppliers("BROWSEFORNECEDORES", BROWSEFORNECEDORES);
const rt::proc::Registrar supplierForm("UPDATEFORNE", UpdateFORNE);
const rt::proc::Registrar pickupAddress("UPDENDCOLETA", UpdEndColeta);
const rt::proc::Registrar fiscalRemarks("BROWSEINFCOMP", BrowseInfComp);
const rt::proc::Registrar fiscalRemarkForm("UPDINFCOMP", UpdInfComp);
const rt::proc::Registrar creditRates("BROWSEALIQICMSAPROV", BrowseAliqIcmsAprov);
const rt::proc::Registrar creditRateForm("UPDATEALIQICMSAPROV", Updatealiqicmsaprov);
// The name by which a caller outside this library can open the carrier list, for instance to pick
// a carrier.
const rt::proc::Registrar carriers("BROWSETRANSP", BROWSETRANSP);
// The carrier list does not need this name: it is given UpdateTRANSP directly. The entry serves
// callers that want the form alone.
const rt::proc::Registrar carrierForm("UPDATETRANSP", UpdateTRANSP);
const rt::proc::Registrar conversionFactors("BROWSEFATCONVERSAO", BrowseFatConversao);
const rt::proc::Registrar conversionFactorForm("UPDATEFATCONVERSAO", UpdateFatconversao);
const rt::proc::Registrar accounts("BROWSECTBCONTA", BrowseCtbConta);
const rt::proc::Registrar accountForm("UPDATECTBCONTA", UpdateCtbConta);
const rt::proc::Registrar histories("BROWSECTBHISTO", BrowseCtbHisto);
const rt::proc::Registrar historyForm("UPDATECTBHISTO", UpdateCtbHisto);
const rt::proc::Registrar financialChart("BROWSECONTAS", BROWSECONTAS);
const rt::proc::Registrar financialAccountForm("UPDATECONTAS", UpdateCONTAS);
// Only the list is registered; its form has no name of its own here.
const rt::proc::Registrar taxRules("BROWSEST", BrowseST);
// Groups, brands and stock locations likewise register a list and no form.
const rt::proc::Registrar productGroups("BROWSEGRUPOS", BrowseGrupos);
const rt::proc::Registrar brands("BROWSEMARCA", BrowseMARCA);
const rt::proc::Registrar stockLocations("BRWESTLOCAL", BrwEstLocal);
const rt::proc::Registrar businessUnits("BROWSEUEN", BrowseUEN);
const rt::proc::Registrar businessUnitForm("UPDATEUEN", UPDATEUEN);
const rt::proc::Registrar states("BRWESTADO", BRWESTADO);
const rt::proc::Registrar stateForm("UPDATEESTADOS", Updateestados);
// The one name here in mixed case; its form, on the next line, is in capitals. Keep both
// spellings, since callers pass them as text.
const rt::proc::Registrar currencies("BrowseMoeInd", BrowseMoeInd);
const rt::proc::Registrar currencyForm("UPDATEMOEIND", UpdateMoeInd);
const rt::proc::Registrar indexValues("BROWSEINDICADOR", BrowseIndicador);
const rt::proc::Registrar indexValueForm("UPDATEINDICADOR", UpdateIndicador);
const rt::proc::Registrar rateImport("IMPINDICADOR", ImpIndicador);
// The forms updTES and UpdateTESxCFOP have no name here. The second takes company, code and id
// from the type already loaded in tes.rec, so it makes sense only when opened from within that
// type.
const rt::proc::Registrar operationTypes("BRWTES", BRWTES);
const rt::proc::Registrar taxRuleUpdate("AJUSTAST", AjustaST);
const rt::proc::Registrar taxRuleReport("RELST", RELST);
// Started by this name from the "&Relatório" button of the operation-type list, through
// rt::proc::start; a result of 0 there leads to the "not available" notice. The list holds no
// direct link to the report, so the two must agree on the string.
const rt::proc::Registrar operationTypeReport("RELTES", RELTES);
// The cast names the exact signature wanted, the one without arguments. The registry accepts that
// form, and the cast is what picks it if the header declares the name with other parameters too.
const rt::proc::Registrar productForm("UPDATEPRODUTO", static_cast<void (*)()>(UpdatePRODUTO));
const rt::proc::Registrar replacementCostForm("UPDCSTPADRAO", Updcstpadrao);
const rt::proc::Registrar weightsForm("UPDPESOMED", UpdPesoMed);
const rt::proc::Registrar productSupplierForm("UPDATEPROX", UpdatePROx);
// Cost centres and their ledger accounts are two separate pairs, each with a list and a form.
const rt::proc::Registrar costCentres("BROWSECCUSTO", BROWSECCUSTO);
const rt::proc::Registrar costCentreForm("UPDATECCUSTO", UPDATECCUSTO);
const rt::proc::Registrar costCentreAccounts("BROWSECCUSTOXCTB", BROWSECCUSTOXCTB);
const rt::proc::Registrar costCentreAccountForm("UPDATECCUSTOXCTB", UPDATECCUSTOXCTB);
const rt::proc::Registrar chartReport("RELPLANOCONTAS", RelPlanoContas);
// The product list stands apart from the product form above; their order does not matter, as each
// line registers its own name.
const rt::proc::Registrar productList("BROWSEPRODUTOS", BrowseProdutos);
}  // namespace
