// The customer form through the headless driver: documents and the duplicate
// search, tabs by person kind, lookups through pickers called by name, field
// checks before saving, field rights, the postal-code suggestion and the
// delivery and billing address windows.
#include <map>
#include <string>
#include <vector>

#include "data/tables/calbet.h"
#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "data/tables/tov.h"
#include "platform/utils.h"
#include "registers/common/frame.h"
#include "registers/customers/clientes.h"
#include "registers/customers/clientes_campos.h"
#include "runtime/proc/registry.h"
#include "tests/registers/support.h"

using rt::ui::headless::Driver;

namespace {

// Select lists of other registers stand in under their names: a window with
// "&Selecionar" (the test's row goes into the buffer) and "&Cancelar".
std::map<std::string, std::function<void()>>& chosen() {
    // A function-local static, built on first use. It maps a window's name to the action that puts
    // the chosen row in the table buffer.
    static std::map<std::string, std::function<void()>> c;
    return c;
}

// Follows the calling convention of the select lists: the result goes through GlobalResponse and
// the row through the table buffer. The response starts as cancelled, so any way out other than
// "&Selecionar" counts as a cancel.
void standInBody(const std::string& name) {
    GlobalRequest = 0;
    GlobalResponse = registers::RequestCancelled;
    rt::ui::Window w(name, 240, 80);
    auto select = w.button("&Selecionar");
    auto cancel = w.button("&Cancelar");
    w.open();
    while (auto e = w.next()) {
        if (e.pressed(select)) {
            // Looking up a name without an action creates an empty function in the map; the test
            // before the call keeps it from being called. Selecting then completes without
            // changing the buffer.
            if (chosen()[name]) chosen()[name]();
            GlobalResponse = registers::RequestCompleted;
            w.close();
        } else if (e.pressed(cancel)) {
            w.close();
        }
    }
}

void registerStandIns() {
    // The carrier, fiscal-remark, currency and operation-type lists are the real ones.
    for (const char* name : {"BROWSEMUNIC", "BrwTipoCor", "BROWSEVENDEDOR", "BROWSEFORMAPAG", "BrwRegiao", "BrowsePais"})
        rt::proc::registerProcedure(name, [n = std::string(name)] { standInBody(n); });
}

// What the form left behind, copied out when it returns. The -1 values are there to be told apart
// from a form that ended with 0.
struct Outcome {
    rt::Long response = -1;
    rt::Long vendedor2 = -1;
    std::string cgcpf;
};

// The database is made once for the suite, while settings, rights and picker actions are reset for
// each test. Tests that replace rows have to leave behind what later ones rely on.
class Clientes : public regtest::Fixture {
protected:
    static void SetUpTestSuite() {
        makeDatabase(regtest::customerFormTables());
        if (!db_) return;
        registerStandIns();
        // The customers cover the document forms: 1 is punctuated, 2 has the same number bare with
        // suffix 001, 3 is a natural person, 4 has no document, 5 has letters, and 6 belongs to
        // company 2. The id 1234567 is wider than the usual six digits.
        db_->exec(
            "INSERT INTO tov.corrent (id_corrent, pesso, cgcpf, suf_cgcpf, razao, cep, id_municipio, id_empresa, "
            "e_ender) VALUES"
            " (1, 1, '11.222.333/0001-81', '', 'Primeira Ltda', '88010-000', 2, NULL, 'Rua Um'),"
            " (2, 1, '11222333000181', '001', 'Filial Ltda', NULL, NULL, NULL, NULL),"
            " (3, 2, '111.444.777-35', '', 'Fulano', NULL, NULL, NULL, NULL),"
            " (4, 3, NULL, '', 'Foreign Inc', NULL, NULL, NULL, NULL),"
            " (5, 1, '12.ABC.345/01DE-35', '', 'Letras SA', NULL, NULL, NULL, NULL),"
            " (6, 1, '45.723.174/0001-10', '', 'Outra Empresa', NULL, NULL, 2, NULL),"
            " (1234567, 3, NULL, '1', 'Grande', NULL, NULL, NULL, NULL)");
        db_->exec("UPDATE tov.corrent SET id_redesp = 12345 WHERE id_corrent = 1234567");
        // Two customers share 'Alfa' and one has 'Beta', so the group list, expected to hold two
        // entries, must remove the repeat.
        db_->exec("UPDATE tov.corrent SET grupo_eco = CASE WHEN id_corrent IN (3, 5) THEN 'Alfa' ELSE 'Beta' END "
                  "WHERE id_corrent IN (2, 3, 5)");
        db_->exec("INSERT INTO dulvan.municipio (id_municipio, nome, estado) VALUES"
                  " (1, 'Montevideo', 'EX'), (2, 'Florianópolis', 'SC')");
        db_->exec("INSERT INTO dulvan.pais (cod_pais, nome_pais) VALUES (1058, 'Brasil'), (8451, 'Uruguai')");
        // Regions, operation types and price lists come as one active and one inactive row, and
        // bearers as one that collects and one that does not, so each filter has a row to let
        // through and one to hold back.
        db_->exec("INSERT INTO tov.regiao (id_regiao, descricao, ativa) VALUES (1, 'Litoral', 1), (2, 'Antiga', 0)");
        db_->exec("INSERT INTO calbet.tes (id_tes, id_empresa, codigo, ativo, descr) VALUES"
                  " (1, 1, 10, 1, 'Venda'), (2, 1, 20, 0, 'Velha')");
        db_->exec("INSERT INTO dulvan.tpcobr (id, descr) VALUES (1, 'Boleto')");
        db_->exec("INSERT INTO dulvan.pauta (id_empresa, codigo, descricao, ativo) VALUES"
                  " (1, 3, 'Atacado', 1), (1, 4, 'Antiga', 0)");
        db_->exec("INSERT INTO tov.portador (id, nome, cobra) VALUES (1, 'Caixa', 0), (2, 'Banco Azul', 1)");
        db_->exec("INSERT INTO dulvan.vendedor (id_empresa, codigo, nome) VALUES (1, 7, 'Vendedor Sete')");
    }
    void SetUp() override {
        regtest::Fixture::SetUp();
        if (IsSkipped()) return;
        if (!db_) return;
        // Settings and rights are global and are changed by single tests, so they are put back
        // before each one.
        regtest::customerFormSettings();
        // The map is static and outlives a test; without this an action from an earlier test would
        // still fill the buffer.
        chosen().clear();
        registers::forgetLastSaved();
        // The six rights from 1 to 32, so a field is disabled only where a test takes a right
        // away.
        loginWith("Clientes", 1 | 2 | 4 | 8 | 16 | 32);
    }
    // The form on its own thread, for a new customer or customer `id`.
    static void startForm(Driver& d, Outcome& out, rt::Long request, rt::Long id = 0) {
        // `out` is captured by reference and written from the form's thread, so it must outlive
        // the form. Tests read it after the form has closed.
        d.start(
            [&out, request, id] {
                // The buffer is cleared before a customer is loaded, so an insert starts empty and
                // nothing from an earlier form shows through.
                corrent.open();
                corrent.clear();
                if (id) {
                    corrent.rec.id = id;
                    corrent.get("KEYID");
                }
                GlobalRequest = request;
                UpdateCLIENTES();
                // Copied before the table is closed, while the buffer still holds what the form
                // left in it.
                out.response = GlobalResponse;
                out.vendedor2 = corrent.rec.cod_vendedor2;
                out.cgcpf = std::string(corrent.rec.cgcpf.clipped());
                corrent.close();
            },
            "UpdateCLIENTES");
    }
};

// Punctuation goes in when the length and the characters fit the person kind: 14 positions for
// kind 1, where the first twelve may be letters, and 11 digits for kind 2. Anything else stays as
// typed apart from capitals, so "111a4447773" becomes "111A4447773". A number of the other kind's
// length is not formatted either.
TEST_F(Clientes, DocumentsAreFormattedByKindOrLeftAsTyped) {
    struct Case {
        const char* typed;
        int kind;
        const char* stored;
    } cases[] = {
        {"11222333000181", 1, "11.222.333/0001-81"},
        {"11.222.333/0001-81", 1, "11.222.333/0001-81"},
        {"12abc34501de35", 1, "12.ABC.345/01DE-35"},
        {"112223330001", 1, "112223330001"},
        {"1122233300018", 1, "1122233300018"},
        {"11144477735", 2, "111.444.777-35"},
        {"1114447773", 2, "1114447773"},
        {"111a4447773", 2, "111A4447773"},
        {"11222333000181", 2, "11222333000181"},
        {"11144477735", 1, "11144477735"},
    };
    for (auto& c : cases) EXPECT_EQ(clientes::document(c.typed, c.kind), c.stored) << c.typed << " kind " << c.kind;
    EXPECT_EQ(clientes::postalCode("88010000"), "88010-000");
    // The fifth character is the letter O, not a zero, so the code is not eight digits and stays
    // as it is.
    EXPECT_EQ(clientes::postalCode("8801O000"), "8801O000");
    EXPECT_EQ(clientes::postalCode("88010-000"), "88010-000");
    EXPECT_EQ(clientes::documentPrompt(1), "CNPJ:");
    EXPECT_EQ(clientes::documentPrompt(2), "CPF:");
    // Kinds other than 1 and 2 fall back to "Inscrição:", including 0, when no kind has been
    // chosen.
    EXPECT_EQ(clientes::documentPrompt(3), "Inscrição:");
    EXPECT_EQ(clientes::documentPrompt(0), "Inscrição:");
    EXPECT_TRUE(utils::isValidCnpj("12.ABC.345/01DE-35"));
}

// The generated SQL is run against the supplied customers. A match needs the same letters and
// digits and the same suffix. The customer's own id is excluded, and a company other than 0
// narrows the search, which is how company 1 misses customer 6 and company 2 finds it.
TEST_F(Clientes, DuplicateSearchComparesLettersAndDigitsPerSuffixAndCompany) {
    struct Case {
        rt::Long id, empresa;
        const char* document;
        const char* suffix;
        const char* found;   // id, "" none
    } cases[] = {
        {0, 0, "11222333000181", "", "1"},              // bare against punctuated
        {0, 0, "11.222.333/0001-81", "001", "2"},       // punctuated against bare, same suffix
        {0, 0, "11222333000181", "002", ""},            // another suffix
        {1, 0, "11.222.333/0001-81", "", ""},           // its own row
        {0, 0, "12.abc.345/01de-35", "", "5"},          // letters compared in capitals
        {0, 0, "12.ABD.345/01DE-35", "", ""},           // same digits, other letters
        {0, 1, "45.723.174/0001-10", "", ""},           // another company's customer
        {0, 0, "45723174000110", "", "6"},              // without company: every customer
        {0, 2, "45723174000110", "", "6"},
        {0, 0, "", "", ""},                             // no document
        {0, 0, "11222333000181", "0'1", ""},            // a quote in the suffix
        {0, 0, "11222333000181'--", "", "1"},           // quotes and dashes are not letters
    };
    // one() gives "" when no row comes back, so an empty expected value means no duplicate.
    for (auto& c : cases)
        EXPECT_EQ(one(clientes::duplicateQuery(c.id, c.empresa, c.document, c.suffix)), c.found)
            << c.document << " / " << c.suffix;
    EXPECT_TRUE(rt::ui::recordedMessages().empty());   // no statement failed
    // Customer 1 is the one with this postal code, and its municipality is 2. Asking for customer
    // 1 itself finds nothing, since its own row is left out.
    EXPECT_EQ(one(clientes::suggestionQuery(0, "88010-000")), "2");
    EXPECT_EQ(one(clientes::suggestionQuery(1, "88010-000")), "");
    EXPECT_EQ(one(clientes::suggestionQuery(0, "88'10")), "");
    EXPECT_EQ(one(clientes::suggestionQuery(0, "")), "");
}

TEST_F(Clientes, TabsFollowThePersonKindAndTheCountryTheMunicipality) {
    Driver d;
    Outcome out;
    startForm(d, out, registers::InsertRecord);
    auto f = d.window("Novo");
    EXPECT_TRUE(f.enabled("Id:"));
    EXPECT_FALSE(f.visible("Pessoa Física"));
    EXPECT_TRUE(f.visible(" Pessoa Jurídica (1)"));
    EXPECT_TRUE(f.visible("Pessoa Jurídica (2)"));
    // The leading blank in the choices and tab names belongs to the text on the window and must be
    // kept for the driver to find them.
    f.choose("Pessoa:", " Física");
    EXPECT_TRUE(f.visible("Pessoa Física"));
    EXPECT_FALSE(f.visible(" Pessoa Jurídica (1)"));
    EXPECT_FALSE(f.visible("Pessoa Jurídica (2)"));
    // An export customer has no natural-person tab, but shares the company tab with kind 1.
    f.choose("Pessoa:", " Exportação");
    EXPECT_FALSE(f.visible("Pessoa Física"));
    EXPECT_TRUE(f.visible(" Pessoa Jurídica (1)"));

    // Abroad the country stays the user's; a Brazilian state makes it 1058.
    f.enter("Município:", "1");
    EXPECT_TRUE(f.enabled("País:"));
    f.enter("País:", "8451");
    EXPECT_EQ(f.shows("País:"), "08451");
    // Municipality 2 is in SC: the country typed just before is overwritten and the field is
    // locked.
    f.enter("Município:", "2");
    EXPECT_EQ(f.shows("País:"), "01058");
    EXPECT_FALSE(f.enabled("País:"));

    // The drop lists: active price lists after "Sem pauta", collecting bearers after a blank.
    EXPECT_EQ(f.items("Pauta de preço:"), (std::vector<std::string>{"000000 - Sem pauta", "000003 - Atacado"}));
    EXPECT_EQ(f.items("Banco 1:"), (std::vector<std::string>{"", "Banco Azul"}));
    EXPECT_EQ(f.items("Grupo:"), (std::vector<std::string>{"Alfa", "Beta"}));
    f.press("&Cancelar");
    EXPECT_EQ(out.response, registers::RequestCancelled);
}

TEST_F(Clientes, CompanyContactsRunInTypingOrderAndOkHopsToTheNextTab) {
    Driver d;
    Outcome out;
    startForm(d, out, registers::InsertRecord);
    auto f = d.window("Novo");
    f.tab(" Pessoa Jurídica (1)");
    f.focus("Contato financeiro:");
    // Starting from the contact, Tab must run along the same person's birthday and telephone
    // before it reaches the first bank.
    for (const char* next : {"Dt. aniver:", "Fone/Ramal:", "Banco 1:"}) {
        f.key(rt::ui::Key::Tab);
        EXPECT_EQ(f.focused(), next);
    }
    // Past the tab's last field the focus goes on to the company data.
    f.focus("Nome Agência 3:");
    f.key(rt::ui::Key::Tab);
    EXPECT_EQ(f.focused(), "Data Constiuição:");
    // Past the second company tab's last field: the partners list.
    f.focus("tip:% s/vendas do produto 3");
    f.key(rt::ui::Key::Tab);
    EXPECT_EQ(f.focused(), "Nome");   // the list, shown by its first heading
    f.press("&Cancelar");
}

TEST_F(Clientes, LookupsOpenTheirPickersByNameAndCancelKeepsTheField) {
    Driver d;
    Outcome out;
    startForm(d, out, registers::InsertRecord);
    auto f = d.window("Novo");
    // An empty second representative opens the representative list.
    f.focus("Repres. 1/2:");
    f.key(rt::ui::Key::Tab);
    f.typeHere("0");
    f.key(rt::ui::Key::Enter);
    ASSERT_TRUE(d.hasWindow("BROWSEVENDEDOR"));
    d.window("BROWSEVENDEDOR").press("&Cancelar");
    EXPECT_EQ(f.focused(), "");   // back on the second representative (no prompt of its own)

    // A chosen row gives its code.
    chosen()["BROWSEVENDEDOR"] = [] {
        vendedor.rec.codigo = 7;
        vendedor.rec.id_empresa = 1;
    };
    // 99 matches no representative, so the list opens, and the chosen 7 replaces it in the field.
    f.enter("Repres. 1/2:", "99");
    d.window("BROWSEVENDEDOR").press("&Selecionar");
    EXPECT_EQ(f.shows("Repres. 1/2:"), "000007");

    // A picker no library registered yet is not available: cancelled.
    rt::proc::registerProcedure("BROWSEFORMAPAG", [] { rt::proc::notAvailable("BROWSEFORMAPAG"); });
    f.tab("+ Informações (1)");
    f.enter("Forma de Pagto:", "5");
    ASSERT_TRUE(d.hasMessage());
    d.answer(rt::ui::Ok);
    EXPECT_EQ(f.focused(), "Forma de Pagto:");
    // The registry is shared by the whole run, so the substitute window goes back in for the tests
    // that follow.
    rt::proc::registerProcedure("BROWSEFORMAPAG", [] { standInBody("BROWSEFORMAPAG"); });

    // Inactive region, inactive operation type, unknown collection type.
    f.tab("Cadastro");
    // Region 2 exists but is inactive, so the form answers with a message and does not open the
    // region list.
    f.enter("Região:", "2");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Região selecionada não esta ativa!");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(f.focused(), "Região:");
    f.tab("+ Informações (2)");
    f.enter("TES:", "20");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Tipo E/S inativo!");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(f.focused(), "TES:");
    f.tab("+ Informações (1)");
    f.enter("Tipo de Cobrança:", "9");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Tipo de Cobrança inválido!");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(f.focused(), "Tipo de Cobrança:");

    // A share of sales above 100 is refused, the byte kept.
    f.tab("Pessoa Jurídica (2)");
    // 150 would fit in a byte, so the refusal comes from the 100 percent limit and the former 0
    // stays.
    f.enter("tip:% s/vendas do produto 1", "150");
    ASSERT_TRUE(d.hasMessage());
    d.answer(rt::ui::Ok);
    EXPECT_EQ(f.shows("tip:% s/vendas do produto 1"), "0");
    f.press("&Cancelar");
    // The chosen 7 went to the first representative; the second, whose list was cancelled, is
    // still 0.
    EXPECT_EQ(out.vendedor2, 0);
}

TEST_F(Clientes, PromptsThatReadAlikeStandApartByTabAndPlace) {
    Driver d;
    Outcome out;
    // Customer 3 is a natural person, which makes the tab with the identity and work cards
    // available.
    startForm(d, out, registers::ChangeRecord, 3);
    auto f = d.window("Editar");
    // The work card's number after the identity card's, both "Número:".
    f.tab("Pessoa Física");
    EXPECT_EQ(f.tabOf("Número:"), "Pessoa Física");
    // The tooltip identifies the field, since the prompt "Número:" would match the identity card
    // as well.
    f.enter("tip:Número da Carteira de Trabalho", "123456");
    EXPECT_EQ(f.shows("tip:Número da Carteira de Trabalho"), "123456");
    f.press("&Cancelar");

    // Customer 1 is a company, so the same driver now opens the form with the company tabs.
    startForm(d, out, registers::ChangeRecord, 1);
    f = d.window("Editar");
    f.tab("Pessoa Jurídica (2)");
    for (const char* prompt : {"%", "% s/vendas"}) EXPECT_EQ(f.tabOf(prompt), "Pessoa Jurídica (2)") << prompt;
    f.enter("tip:Percentual exportado", "20");
    f.enter("tip:Produto 2", "Tijolos");
    EXPECT_EQ(f.shows("tip:Percentual exportado"), "20");
    EXPECT_EQ(f.shows("tip:Produto 2"), "Tijolos");
    f.press("&Cancelar");
}

TEST_F(Clientes, TheCarrierIsChosenInTheCarrierList) {
    // RESTART IDENTITY makes the two carriers ids 1 and 2, which the padded "000002" below depends
    // on.
    db_->exec("TRUNCATE tov.transp RESTART IDENTITY; INSERT INTO tov.transp (nome, ativo) VALUES "
              "('Primeira Cargas', 1), ('Segunda Cargas', 1)");
    setRights("Transportador", 1 | 2 | 4 | 8);
    Driver d;
    Outcome out;
    startForm(d, out, registers::InsertRecord);
    auto f = d.window("Novo");
    f.tab("+ Informações (2)");
    f.enter("Transportadora:", "99");
    ASSERT_TRUE(d.hasWindow("Transportador"));
    auto l = d.window("Transportador");
    EXPECT_TRUE(l.visible("&Seleciona"));
    // Index 1 is the second carrier. A double click selects as the button does, closes the list
    // and hands the id back to the field.
    l.doubleClick("list", 1);
    EXPECT_FALSE(d.hasWindow("Transportador"));
    EXPECT_EQ(f.shows("Transportadora:"), "000002");
    f.press("&Cancelar");
    if (d.hasMessage()) d.answer(rt::ui::Yes);
}

TEST_F(Clientes, TheOperationTypeIsChosenInTheOperationTypeList) {
    setRights("TES", 1);
    Driver d;
    Outcome out;
    startForm(d, out, registers::InsertRecord);
    auto f = d.window("Novo");
    f.tab("+ Informações (2)");
    // 99 is not a known operation type, so the list opens; the inactive 20 would bring a message
    // instead.
    f.enter("TES:", "99");
    ASSERT_TRUE(d.hasWindow("Tipo Entrada/Saída"));
    auto l = d.window("Tipo Entrada/Saída");
    EXPECT_TRUE(l.visible("&Selecionar"));
    l.tab("Descrição");
    EXPECT_EQ(regtest::columnOf(l, "list", 2), (std::vector<std::string>{"Venda"}));   // the active one
    // Column 2 held a single row, so index 0 is type 10, shown padded to five digits.
    l.doubleClick("list", 0);
    EXPECT_FALSE(d.hasWindow("Tipo Entrada/Saída"));
    EXPECT_EQ(f.shows("TES:"), "00010");
    f.press("&Cancelar");
    if (d.hasMessage()) d.answer(rt::ui::Yes);
}

TEST_F(Clientes, TheAccountIsChosenFromTheChartOfTheAccountingCompany) {
    // The accounting company (2) is not the current one (1).
    glo::id_empctb = 2;
    // Both companies use the mask 1.1 with different codes, so the code alone shows whose chart
    // was opened.
    db_->exec("DELETE FROM calbet.ctbconta; INSERT INTO calbet.ctbconta (id_empresa, codigo, mascara, nome, ana_sin,"
              " nivel, ativa) VALUES (1, 2110, '1.1', 'Clientes Um', 'A', 2, 1), (2, 3110, '1.1', 'Clientes Dois',"
              " 'A', 2, 1)");
    Driver d;
    Outcome out;
    startForm(d, out, registers::InsertRecord);
    auto f = d.window("Novo");
    f.tab("Cadastro");
    f.enter("Conta Contábil:", "2110");               // company 1's: not in this chart
    auto chart = d.window("Contas Contábeis - ");
    chart.tab("Código");
    EXPECT_EQ(regtest::columnOf(chart, "list", 0), (std::vector<std::string>{"003110"}));
    chart.press("&Selecionar");
    EXPECT_EQ(f.shows("Conta Contábil:"), "003110");
    f.press("&Cancelar");
    // The accounts live in the shared database, so they are removed again for the tests that
    // follow.
    db_->exec("DELETE FROM calbet.ctbconta");
}

// The checks come in two stages. On leaving the document field it is formatted, searched for
// duplicates and checked for its digits. On Ok the fields are checked in window order, and the
// save's own rules run once the fields pass. Each step below repairs one field, so the next
// refusal names the next one.
TEST_F(Clientes, DocumentChecksThenOkValidatesInWindowOrderAndStops) {
    Driver d;
    Outcome out;
    startForm(d, out, registers::InsertRecord);
    auto f = d.window("Novo");
    // The same letters and digits as customer 5, in small letters and without punctuation: the
    // duplicate is found after formatting.
    f.enter("CNPJ:", "12abc34501de35");
    EXPECT_EQ(f.shows("CNPJ:"), "12.ABC.345/01DE-35");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Correntista já cadastrado!|Id: 000005|Nome/Razão: Letras SA");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(f.focused(), "CNPJ:");
    // The right check digits for this number are 61; 62 is wrong in the last one, and the number
    // is no duplicate.
    f.enter("CNPJ:", "11.444.777/0001-62");
    ASSERT_TRUE(d.hasMessage());   // the utility's own message
    d.answer(rt::ui::Ok);
    EXPECT_EQ(f.focused(), "CNPJ:");
    f.enter("CNPJ:", "11444777000161");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(f.shows("CNPJ:"), "11.444.777/0001-61");

    // Ok stops at the first field whose check fails, in window order, and
    // says so where the check itself does not.
    f.press("&OK");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Preencha o campo \"Telefone\".");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(f.focused(), "Telefone:");
    // The area code and the number are separate fields: entering 48 moves the focus on, and
    // typeHere fills the field that follows.
    f.enter("Telefone:", "48");
    f.typeHere("32220000");
    f.key(rt::ui::Key::Enter);
    f.press("&OK");
    ASSERT_TRUE(d.hasMessage());   // no region: none active
    EXPECT_EQ(d.message().text, "Região selecionada não esta ativa!");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(f.focused(), "Região:");
    f.tab("Cadastro");
    // Region 1 is the active one; with it set, Ok gets past the region and stops at the next field
    // without a value.
    f.enter("Região:", "1");
    f.press("&OK");
    EXPECT_EQ(d.message().text, "Preencha o campo \"Indicador IE\".");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(f.focused(), "Indicador IE:");
    f.choose("Indicador IE:", "1-Contribuinte ICMS");
    f.press("&OK");
    EXPECT_EQ(d.message().text, "Preencha o campo \"e-mail principal\".");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(f.focused(), "e-mail principal:");
    EXPECT_EQ(f.tabOf("e-mail principal:"), "+ Informações (2)");
    f.tab("+ Informações (2)");
    // The address is put in small letters on acceptance, whatever was typed.
    f.enter("e-mail principal:", "Vendas@Exemplo.COM");
    EXPECT_EQ(f.shows("e-mail principal:"), "vendas@exemplo.com");
    f.press("&OK");
    ASSERT_TRUE(d.hasMessage());   // the fields are valid: the save's own checks follow
    EXPECT_EQ(d.message().text, "Cep inválido!");
    d.answer(rt::ui::Ok);
    EXPECT_TRUE(d.hasWindow("Novo"));
    // Still the seven supplied customers: none of the refusals above let a row through.
    EXPECT_EQ(one("SELECT count(*) FROM tov.corrent"), "7");

    // A natural person who pays no ICMS becomes an end consumer on Ok.
    f.tab("Cadastro");
    f.choose("Pessoa:", " Física");
    f.choose("Indicador IE:", "9-Não Contribuinte");
    // Unchecked before Ok and checked after it, so the change comes from Ok and not from choosing
    // the kind or the indicator.
    EXPECT_FALSE(f.checked("Consumidor Final"));
    f.press("&OK");
    EXPECT_TRUE(f.checked("Consumidor Final"));
    while (d.hasMessage()) d.answer(rt::ui::Ok);
    f.press("&Cancelar");
}

TEST_F(Clientes, PostalCodeSuggestsTheMunicipalityOfAnotherCustomer) {
    Driver d;
    Outcome out;
    startForm(d, out, registers::InsertRecord);
    auto f = d.window("Novo");
    // The municipality is filled in beforehand to show that the suggestion replaces an existing
    // value.
    f.enter("Município:", "1");
    f.enter("CEP:", "88010000");
    EXPECT_EQ(f.shows("CEP:"), "88010-000");
    // Customer 1 has this postal code with municipality 2. The country follows, as it does when
    // the municipality is typed.
    EXPECT_EQ(f.shows("Município:"), "000002");
    EXPECT_EQ(f.shows("País:"), "01058");
    f.enter("CEP:", "8801'000");   // a quote and a letter-free odd code: as typed, no suggestion
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(f.shows("CEP:"), "8801'000");
    EXPECT_EQ(f.shows("Município:"), "000002");
    f.press("&Cancelar");
}

TEST_F(Clientes, RightsGovernTheirFieldsAndAreReadAgainOnFocus) {
    // Bit 1 opens the form and nothing more, so the nine fields below, each tied to a further
    // right, must be disabled.
    loginWith("Clientes", 1);
    Driver d;
    Outcome out;
    startForm(d, out, registers::InsertRecord);
    auto f = d.window("Novo");
    for (const char* c : {"Limite Crédito:", "Dias Vencimento Crédito:", "Vencto:", "Classe:", "Atraso Tolerado:",
                          "ST Específica:", "TES:", "Sufixo:", "Pauta de preço:"})
        EXPECT_FALSE(f.enabled(c)) << c;
    // The right is granted while the form is open; it takes effect when the window is activated
    // again, without reopening.
    setRights("Clientes", 1 | 2);
    f.activate();
    EXPECT_TRUE(f.enabled("Limite Crédito:"));
    EXPECT_TRUE(f.enabled("Dias Vencimento Crédito:"));
    EXPECT_FALSE(f.enabled("TES:"));
    // This key makes the form declare its rights. The list has a fixed 32 places for the bits, and
    // those without a name are empty: index 1 is the credit right granted above and index 6 has
    // none.
    f.key(rt::ui::CtrlF8);
    auto names = useraccess::declaredNames("Clientes");
    ASSERT_EQ(names.size(), 32u);
    EXPECT_EQ(names[0], "Access");
    EXPECT_EQ(names[1], "Controle do Crédito");
    EXPECT_EQ(names[5], "Pauta de Preço");
    EXPECT_EQ(names[6], "");
    f.press("&Cancelar");

    // Without bit 1 nothing opens, not even a delete.
    for (rt::Long request : {registers::InsertRecord, registers::DeleteRecord}) {
        loginWith("Clientes", 0);
        Outcome refused;
        startForm(d, refused, request, 1);
        ASSERT_TRUE(d.hasMessage());
        EXPECT_EQ(d.message().text, useraccess::AccessRefusedText);
        d.answer(rt::ui::Ok);
        EXPECT_EQ(refused.response, registers::RequestCancelled);
    }
    EXPECT_EQ(one("SELECT count(*) FROM tov.corrent WHERE id_corrent=1"), "1");
}

TEST_F(Clientes, ViewModeIsReadOnly) {
    Driver d;
    Outcome out;
    startForm(d, out, registers::ViewRecord, 1);
    auto f = d.window("Consultar");
    EXPECT_EQ(f.shows("Nome/Razão:"), "Primeira Ltda");
    EXPECT_TRUE(f.readOnly("Nome/Razão:"));
    // Without an OK button the one way out is to cancel, so viewing ends with the cancelled
    // response.
    EXPECT_FALSE(f.visible("&OK"));
    EXPECT_FALSE(f.enabled("End. &Entrega"));
    EXPECT_FALSE(f.enabled("End. Co&brança"));
    EXPECT_FALSE(f.enabled("Id:"));
    EXPECT_TRUE(f.enabled("Log"));
    // Its authorised persons are written through their list: no way in.
    f.tab("+ Informações (2)");
    EXPECT_FALSE(f.enabled("Autoriza Acesso ao XML"));
    f.press("&Cancelar");
    EXPECT_EQ(out.response, registers::RequestCancelled);

    // Ids beyond the usual digits are shown whole.
    startForm(d, out, registers::ViewRecord, 1234567);
    auto big = d.window("Consultar");
    EXPECT_EQ(big.shows("Id:"), "1234567");
    EXPECT_EQ(big.shows("Redes:"), "12345");
    big.press("&Cancelar");
}

TEST_F(Clientes, AddressWindowsKeepWhatIsTypedOnlyInTheBuffer) {
    Driver d;
    Outcome out;
    startForm(d, out, registers::ChangeRecord, 1);
    auto f = d.window("Editar");
    f.press("End. &Entrega");
    auto e = d.window("Endereço de Entrega");
    // The window starts from the customer's stored delivery address, so later edits can be told
    // apart from it.
    EXPECT_EQ(e.shows("Endereço:"), "Rua Um");
    e.enter("Endereço:", "Rua Dois");
    e.enter("CEP:", "88020000");
    EXPECT_EQ(e.shows("CEP:"), "88020-000");
    // Cancelling the picker leaves the unknown 777 in the field with the focus on it, so the entry
    // can be corrected.
    e.enter("Município:", "777");
    ASSERT_TRUE(d.hasWindow("BROWSEMUNIC"));
    d.window("BROWSEMUNIC").press("&Cancelar");
    EXPECT_EQ(e.focused(), "Município:");
    EXPECT_EQ(e.shows("Município:"), "000777");
    // A known municipality brings its state along, which is not typed.
    e.enter("Município:", "2");
    EXPECT_EQ(e.shows("Estado:"), "SC");
    e.press("&Fechar");
    EXPECT_FALSE(d.hasWindow("Endereço de Entrega"));

    f.press("End. Co&brança");
    auto c = d.window("Endereço de Cobrança");
    // Just the id goes into the buffer; the window must still come up with the state EX that
    // belongs to municipality 1.
    chosen()["BROWSEMUNIC"] = [] { municipio.rec.id = 1; };
    c.enter("Município:", "0");
    d.window("BROWSEMUNIC").press("&Selecionar");
    EXPECT_EQ(c.shows("Município:"), "000001");
    EXPECT_EQ(c.shows("Estado:"), "EX");
    c.press("&Fechar");

    f.press("&Cancelar");
    // "&Fechar" in the two windows keeps the values for the form, and the form's cancel discards
    // them. The stored street is unchanged, and the billing municipality reads 0 because coalesce
    // turns its NULL into that.
    EXPECT_EQ(out.response, registers::RequestCancelled);
    EXPECT_EQ(one("SELECT e_ender FROM tov.corrent WHERE id_corrent=1"), "Rua Um");
    EXPECT_EQ(one("SELECT coalesce(id_municipio_cobranca, 0) FROM tov.corrent WHERE id_corrent=1"), "0");
}

}  // namespace
