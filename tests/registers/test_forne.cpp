// The supplier form through the headless driver: a new supplier's defaults
// and person tabs, CNPJ/CPF masks and checks, the state tax number, option
// 14010, NULLs for blanks, the insert loop and its duplicate keys, the
// account holder's check and link, the lookups and the pickup address.
#include "registers/suppliers/forne.h"
#include "registers/suppliers/correntista.h"
#include "runtime/core/datetime.h"
#include "runtime/core/picture.h"
#include "tests/registers/suppliers.h"

using rt::ui::headless::Driver;
using rt::ui::headless::Screen;
using namespace registers;

namespace {

// Each test drives the form through the headless driver and then reads the tables back with one(),
// so what the window shows and what was stored are checked separately. The holders called A, B and
// C in the comments below are the correntista rows 1, 2 and 3.
class Forne : public suppliertest::Fixture {
protected:
    // The form on a thread of its own: a new supplier, or supplier `id` for a change.
    static void form(Driver& d, rt::Long request, rt::Long id = 0, rt::Long* response = nullptr) {
        regtest::startForm(
            d, []() -> rt::db::Table& { return forne; },
            [id] {
                // Id 0 is the insert case: the loader returns false because there is no stored row
                // to start from. With an id it sets the key and returns true. The response is read
                // after the form has ended, so the caller's variable has to outlive the form.
                forne.rec.id = id;
                return id != 0;
            },
            request, UpdateFORNE, response);
    }
    static void answer(Driver& d, const std::string& text) {
        // ASSERT_TRUE needs a void function and leaves only this helper, so after a missing
        // message the calling test still runs on. The message has to be answered here before the
        // test can go on working in the form.
        ASSERT_TRUE(d.hasMessage()) << text;
        EXPECT_EQ(d.message().text, text);
        d.answer(rt::ui::Ok);
    }
    static std::string holders() {
        // A dash stands for NULL, which keeps an unlinked holder apart from one that stores 0, as
        // in "2:- 3:0". Without the coalesce the concatenation would be NULL and string_agg would
        // drop that holder from the text.
        return one("SELECT string_agg(id_correntista || ':' || coalesce(cod_erp_for::text, '-'), ' ' "
                   "ORDER BY id_correntista) FROM dulvan.correntista");
    }
};

TEST_F(Forne, NewSupplierStartsAsLegalPersonAndShowsThePersonTabOfItsKind) {
    Driver d;
    form(d, InsertRecord);
    auto w = d.window("Novo Fornecedor");
    EXPECT_TRUE(w.visible(" Pessoa &Jurídica"));
    EXPECT_FALSE(w.visible(" Pessoa &Física"));
    EXPECT_EQ(w.shows("Data:"), rt::Picture("d06").formatDate(rt::today()));
    EXPECT_EQ(w.shows("Enquadrame.:"), "NA - Não se Aplica");
    EXPECT_EQ(w.shows("Cód. Correntista:"), "000000");   // holder C's code is never read for a new one
    EXPECT_FALSE(w.enabled("RNTRC Transportador:"));
    // The button works as a switch: the first press enables the two carrier fields, the second
    // disables them again without clearing what was typed.
    w.press("Transportador");
    EXPECT_TRUE(w.enabled("RNTRC Transportador:"));
    EXPECT_TRUE(w.enabled("Tipo do Transportador:"));
    w.enter("RNTRC Transportador:", "12345678");
    w.press("Transportador");
    EXPECT_FALSE(w.enabled("RNTRC Transportador:"));
    EXPECT_EQ(w.shows("RNTRC Transportador:"), "12345678");   // kept while disabled
    w.choose("Pessoa:", "&Física");
    EXPECT_FALSE(w.visible(" Pessoa &Jurídica"));
    EXPECT_TRUE(w.visible(" Pessoa &Física"));
    w.tab(" Pessoa &Física");
    // The nickname is typed on the natural-person tab and must turn up as the trade name once the
    // kind is switched back.
    w.enter("Apelido:", "Zeca");
    w.tab(" Dados &Cadastrais ");
    w.choose("Pessoa:", "&Jurídica");
    w.tab(" Pessoa &Jurídica");
    EXPECT_EQ(w.shows("Fantasia:"), "Zeca");   // both tabs edit the same fields
    w.press("&Cancelar");
    // Cancelling with changed input may ask first; answering Yes lets the form end.
    if (d.hasMessage()) d.answer(rt::ui::Yes);
}

// A number is masked only when its length fits. For a CNPJ the 14 characters are grouped
// 2.3.3/4-2, so 11222333000181 becomes 11.222.333/0001-81, while 13 or 15 characters stay as typed
// and are refused by the check.
TEST_F(Forne, DocumentsAreMaskedAndCheckedByKind) {
    Driver d;
    form(d, InsertRecord);
    auto w = d.window("Novo Fornecedor");
    struct Case {
        const char* typed;
        const char* shown;
        const char* refusal;   // the CNPJ check's message, if any
    } cnpjs[] = {
        {"11222333000181", "11.222.333/0001-81", nullptr},
        {"12abc34501de35", "12.ABC.345/01DE-35", nullptr},      // alphanumeric, letters in capitals
        {"1122233300018", "1122233300018", "CNPJ inválido!|1122233300018"},       // 13: as typed, to the check
        {"112223330001810", "112223330001810", "CNPJ inválido!|112223330001810"}, // 15
        {"00000000000000", "00.000.000/0000-00", nullptr},        // zero: not checked
    };
    w.tab(" Pessoa &Jurídica");
    for (auto& c : cnpjs) {
        w.enter("CNPJ:", c.typed);
        EXPECT_EQ(w.shows("CNPJ:"), c.shown) << c.typed;
        if (c.refusal) {
            ASSERT_TRUE(d.hasMessage()) << c.typed;
            EXPECT_EQ(d.message().text, c.refusal);
            // The message must be gone before the next case is entered, and the refusal puts the
            // focus back on the field.
            d.answer(rt::ui::Ok);
            EXPECT_EQ(w.focused(), "CNPJ:");
        } else {
            EXPECT_FALSE(d.hasMessage()) << c.typed;
        }
    }
    w.tab(" Dados &Cadastrais ");
    w.choose("Pessoa:", "&Física");
    w.tab(" Pessoa &Física");
    // Eleven digits fit the CPF mask and are grouped 3.3.3-2. Twelve do not fit, so they stay as
    // typed, and since no check follows they even reach the table in that form.
    for (auto [typed, shown] : {std::pair{"11144477735", "111.444.777-35"}, {"123456789012", "123456789012"}}) {
        w.enter("CPF:", typed);
        EXPECT_EQ(w.shows("CPF:"), shown);
        EXPECT_FALSE(d.hasMessage());   // a CPF is never checked
    }
    w.tab(" Dados &Cadastrais ");
    w.enter("Nome:", "Doze Dígitos");
    w.press("&OK");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(one("SELECT cnpj_cpf FROM tov.forne WHERE nome='Doze Dígitos'"), "123456789012");
    // A saved insert leaves the form open for the next supplier, so Cancel is what ends it.
    w.press("&Cancelar");
}

TEST_F(Forne, RefusedCnpjStopsTheSaveButARefusedStateTaxNumberDoesNot) {
    Driver d;
    form(d, InsertRecord);
    auto w = d.window("Novo Fornecedor");
    w.enter("Nome:", "Sem Estado Ltda");
    w.enter("Município:", "30");                  // a municipality without a state
    w.tab(" Pessoa &Jurídica");
    // Thirteen digits are refused twice, once on accepting the field and again at OK, and each
    // message is answered in turn. The second one is what keeps the row out of the table.
    w.enter("CNPJ:", "1122233300018");
    answer(d, "CNPJ inválido!|1122233300018");
    w.press("&OK");
    answer(d, "CNPJ inválido!|1122233300018");
    EXPECT_EQ(one("SELECT count(*) FROM tov.forne WHERE nome='Sem Estado Ltda'"), "0");
    w.enter("CNPJ:", "11444777000161");
    w.enter("Inscrição estadual:", "123");
    ASSERT_TRUE(d.hasMessage());                 // VALIDAIE's own message
    d.answer(rt::ui::Ok);
    EXPECT_EQ(w.focused(), "Inscrição estadual:");
    // The state tax number is checked only when its field is accepted. OK does not raise the
    // message again, so the refused 123 is stored as it was typed.
    w.press("&OK");
    EXPECT_FALSE(d.hasMessage());
    // The document column holds the masked text, 11.444.777/0001-61, not the bare digits. The
    // rtrim keeps any padding of inscr out of the comparison.
    EXPECT_EQ(one("SELECT rtrim(inscr) || ' ' || cnpj_cpf FROM tov.forne WHERE nome='Sem Estado Ltda'"),
              "123 11.444.777/0001-61");
    w.press("&Cancelar");
}

TEST_F(Forne, OptionRequiresTheDocumentsAndBlanksAreStoredAsNull) {
    option(14010, 1);
    Driver d;
    form(d, InsertRecord);
    auto w = d.window("Novo Fornecedor");
    w.enter("Nome:", "Sem Documento");
    w.choose("Enquadrame.:", "NA - Não se Aplica");
    // Both documents are missing, but OK reports one at a time: first the CNPJ, then, once that is
    // filled in, the state tax number. Each refusal moves the focus to the field it asks for, even
    // on another tab.
    w.press("&OK");
    answer(d, "Informe o CNPJ do fornecedor.");
    EXPECT_EQ(w.focused(), "CNPJ:");
    w.tab(" Pessoa &Jurídica");
    w.enter("CNPJ:", "11444777000161");
    w.press("&OK");
    answer(d, "Informe a inscrição estadual do fornecedor.");
    EXPECT_EQ(w.focused(), "Inscrição estadual:");
    EXPECT_EQ(one("SELECT count(*) FROM tov.forne WHERE nome='Sem Documento'"), "0");
    w.press("&Cancelar");
    if (d.hasMessage()) d.answer(rt::ui::Yes);

    // With the option off, the same supplier without documents is saved without a message.
    option(14010, 0);
    form(d, InsertRecord);
    auto w2 = d.window("Novo Fornecedor");
    w2.enter("Nome:", "Sem Documento");
    w2.press("&OK");
    EXPECT_FALSE(d.hasMessage());
    // The coalesce calls make each NULL visible; a single bare NULL would turn the whole
    // concatenated text into NULL. The framework code is the one value present, as NA.
    EXPECT_EQ(one("SELECT coalesce(cnpj_cpf, 'NULL') || ' ' || coalesce(col_id_municipio::text, 'NULL') || ' ' || "
                  "coalesce(id_empresa::text, 'NULL') || ' ' || enquadramento FROM tov.forne WHERE nome='Sem Documento'"),
              "NULL NULL NULL NA");
    w2.press("&Cancelar");
}

TEST_F(Forne, InsertLoopAddsSeveralAndNamesTheDuplicateKeys) {
    // Suppliers now carry the current company, so both inserts below must store 9001, where the
    // test above finds NULL.
    perCompany(true);
    glo::id_empresa = 9001;
    Driver d;
    rt::Long response = 0;
    form(d, InsertRecord, 0, &response);
    auto w = d.window("Novo Fornecedor");
    w.enter("Nome:", "Primeiro");
    // The category is typed, not picked. The saved text has to appear in the list offered for the
    // next supplier, which proves the list is read again between two inserts.
    w.type("Categoria:", "Papelaria");
    w.press("&OK");
    EXPECT_FALSE(d.hasMessage());
    ASSERT_TRUE(w.open());                          // ready for the next one
    EXPECT_EQ(w.shows("Nome:"), "");
    EXPECT_EQ(w.items("Categoria:"), std::vector<std::string>{"Papelaria"});   // read again
    w.enter("Nome:", "Segundo");
    w.tab(" Pessoa &Jurídica");
    w.enter("CNPJ:", "11222333000181");             // supplier 1's
    w.press("&OK");
    answer(d, "Impossivel gravar registro, chave duplicada ao gravar: FOR:KEYCGCPF");
    EXPECT_EQ(w.focused(), "Nome:");               // its tab brought forward
    w.tab(" Pessoa &Jurídica");
    w.enter("CNPJ:", "11444777000161");
    // After setval to 1 the sequence hands out 2, an id already in use, so the failure is on the
    // primary key and the message names that key instead of the CNPJ's.
    db_->exec("SELECT setval('tov.forne_id_forne_seq', 1)");   // the next id is supplier 2's
    w.press("&OK");
    answer(d, "Impossivel gravar registro, chave duplicada ao gravar: ID Forne");
    // Moving the sequence to the highest id makes the next one free, and the same input, still in
    // the window, is saved by simply pressing OK again.
    db_->exec("SELECT setval('tov.forne_id_forne_seq', (SELECT max(id_forne) FROM tov.forne))");
    w.press("&OK");
    EXPECT_FALSE(d.hasMessage());
    w.press("&Cancelar");
    EXPECT_FALSE(w.open());
    // The loop is left through Cancel, yet the caller gets RequestCompleted, since suppliers were
    // saved before that.
    EXPECT_EQ(response, RequestCompleted);
    // Ids up to 6 were there before the test. Primeiro's category is the typed one; Segundo's ends
    // in nothing instead of a dash, so it is stored as a blank and not as NULL.
    EXPECT_EQ(one("SELECT string_agg(rtrim(nome) || ':' || id_empresa || ':' || coalesce(rtrim(categoria), '-'), ' '"
                  " ORDER BY id_forne) FROM tov.forne WHERE id_forne > 6"),
              "Primeiro:9001:Papelaria Segundo:9001:");
    // There is one audit row for each saved supplier and none for the two refused attempts. The
    // description is the name, followed by the masked document when there is one.
    EXPECT_EQ(one("SELECT string_agg(operacao || ' ' || tabela || ' ' || descricao || ' ' || id_empresa, '|'"
                  " ORDER BY id) FROM dulvan.log"),
              "INC forne Primeiro 9001|INC forne Segundo 11.444.777/0001-61 9001");
}

TEST_F(Forne, AccountCodeMatchesTheOneHolderShowingItAndLinksItAfterEverySave) {
    Driver d;
    form(d, InsertRecord);
    auto w = d.window("Novo Fornecedor");
    w.enter("Nome:", "Sem Conta");
    w.press("&OK");                                 // code 0: no holder, C above all
    EXPECT_FALSE(d.hasMessage());
    // Holder 3 stores 0 and the others NULL, exactly as before the save: a supplier with code 0
    // must not be linked to any holder.
    EXPECT_EQ(holders(), "1:- 2:- 3:0 4:- 5:- 6:-");
    w.enter("Nome:", "Conta Cinco");
    w.enter("Cód. Correntista:", "8");              // D and E both show 8
    answer(d, "Há mais de um correntista com o código 8 nesta empresa.|"
              "Corrija o cadastro de correntistas ou informe outro código.");
    EXPECT_EQ(w.focused(), "Cód. Correntista:");
    w.press("&OK");                                 // also refused at OK
    ASSERT_TRUE(d.hasMessage());
    // This message is only answered, not compared; what counts is that OK repeats the refusal and
    // no row is written.
    d.answer(rt::ui::Ok);
    EXPECT_EQ(one("SELECT count(*) FROM tov.forne WHERE nome='Conta Cinco'"), "0");
    w.enter("Cód. Correntista:", "5");              // B's cod_erp_cli, not A's codigo
    w.press("&OK");
    EXPECT_FALSE(d.hasMessage());
    // The id is kept as text because it is spliced into the expected link lists and the SQL below,
    // and turned into a number only to open the form.
    const std::string five = idNamed("Conta Cinco");
    EXPECT_EQ(holders(), "1:- 2:" + five + " 3:0 4:- 5:- 6:-");
    w.press("&Cancelar");

    // A change to A's code links A and leaves B linked; the form shows a linked code.
    db_->exec("UPDATE dulvan.correntista SET cnpj_cpf='11.444.777/0001-61' WHERE id_correntista=1");
    form(d, ChangeRecord, std::stol(five));
    auto w2 = d.window("Edita Fornecedor");
    // The code is not typed here: the form finds it through the holder whose cod_erp_for is this
    // supplier's id, which is B, showing 5.
    EXPECT_EQ(w2.shows("Cód. Correntista:"), "000005");
    // Holder A, who shows 7, was just given a CNPJ while this supplier has none, so the two differ
    // and the code is refused.
    w2.enter("Cód. Correntista:", "7");
    answer(d, "CNPJ/CPF do correntista não confere com fornecedor!");
    EXPECT_EQ(w2.focused(), "Cód. Correntista:");
    w2.tab(" Pessoa &Jurídica");
    w2.enter("CNPJ:", "11444777000161");
    w2.tab(" Dados &Cadastrais ");
    // The check compares with the CNPJ now in the form, not the stored one. The supplier's row has
    // not been saved yet, but entering 7 again passes.
    w2.enter("Cód. Correntista:", "7");
    EXPECT_FALSE(d.hasMessage());
    w2.press("&OK");
    EXPECT_FALSE(w2.open());
    // Linking A does not clear B's older link, so two holders now point at the same supplier.
    EXPECT_EQ(holders(), "1:" + five + " 2:" + five + " 3:0 4:- 5:- 6:-");

    // Unchanged: "ALT" all the same, and the link written again.
    db_->exec("UPDATE dulvan.correntista SET cod_erp_for=NULL WHERE id_correntista=2");
    // With A's link removed and B's set again, B is the only holder of this supplier, so the form
    // can only show code 5.
    db_->exec("UPDATE dulvan.correntista SET cod_erp_for=NULL WHERE id_correntista=1");
    db_->exec("UPDATE dulvan.correntista SET cod_erp_for=" + five + " WHERE id_correntista=2");
    form(d, ChangeRecord, std::stol(five));
    auto w4 = d.window("Edita Fornecedor");
    EXPECT_EQ(w4.shows("Cód. Correntista:"), "000005");
    // The link is wiped while the form is open. If it is back after OK, the save itself must have
    // written it, although no field was changed.
    db_->exec("UPDATE dulvan.correntista SET cod_erp_for=NULL WHERE id_correntista=2");
    w4.press("&OK");
    EXPECT_FALSE(w4.open());
    EXPECT_EQ(holders(), "1:- 2:" + five + " 3:0 4:- 5:- 6:-");
    // The two rows are the change to code 7 and this save without changes. The insert is audited
    // as INC, so it does not count here.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log WHERE operacao='ALT' AND tabela='forne' AND id='" + five + "'"),
              "2");
}

// These functions are called directly, without a form. The company number is reduced before
// holders are looked up: 9005 becomes 5, while 9000 stays 9000.
TEST_F(Forne, HoldersOfTheReducedCompanyOnly) {
    glo::id_empresa = 9005;
    EXPECT_EQ(suppliers::holderCompany(), 5);
    EXPECT_EQ(suppliers::holderShowing(4).id, 6);
    EXPECT_EQ(suppliers::holderShowing(5).count, 0);   // company 1's B is not company 5's
    suppliers::link(4, 77);
    // No holder of company 5 shows code 5, so this call changes nothing; in particular it must not
    // link company 1's B. Only the call for code 4 leaves a mark, on holder 6.
    suppliers::link(5, 77);
    EXPECT_EQ(holders(), "1:- 2:- 3:0 4:- 5:- 6:77");
    // The reverse lookup: from the supplier's id back to the code its linked holder shows.
    EXPECT_EQ(suppliers::linkedCode(77), 4);
    glo::id_empresa = 9000;
    EXPECT_EQ(suppliers::holderCompany(), 9000);
}

TEST_F(Forne, LookupsAndThePickupAddress) {
    Driver d;
    form(d, ChangeRecord, 3);
    auto w = d.window("Edita Fornecedor");
    EXPECT_EQ(w.shows("tip:Estado"), "SC");
    w.enter("Município:", "99");                    // unknown: the list chooses 20
    EXPECT_EQ(w.shows("Município:"), "000020");
    // With choose off, the lookup list returns without a selection, so the unknown code is not
    // accepted and the focus stays in the field.
    choose = false;
    w.enter("Município:", "98");
    EXPECT_EQ(w.focused(), "Município:");
    // Switched back on before going on, so that later lookups get a choice again.
    choose = true;
    w.enter("Município:", "10");
    // An unknown account opens a real chart window, which the test operates itself; the selected
    // account replaces the 999.
    w.enter("Cód. Contábil:", "999");              // unknown: the chart of glo:id_empctb
    auto chart = d.window("Contas Contábeis - ");
    chart.tab("Código");
    EXPECT_EQ(regtest::columnOf(chart, "list", 0), (std::vector<std::string>{"002110"}));
    chart.press("&Selecionar");
    EXPECT_EQ(w.shows("Cód. Contábil:"), "002110");
    w.press("&Ender. Coleta");
    auto p = d.window("Endereço de Coleta");
    EXPECT_EQ(p.shows("CEP:"), "");                 // 0 shows blank
    p.enter("Endereço:", "Rua da Coleta");
    // Only keystrokes are sent here, without accepting the field, so the picture's filtering shows
    // by itself: of 88abc just 88 remains.
    p.type("CEP:", "88abc");
    EXPECT_EQ(p.shows("CEP:"), "88");               // letters refused by the picture
    p.enter("CEP:", "88101250");
    EXPECT_EQ(p.shows("CEP:"), "88.101-250");
    // Municipality 30 has no state, so the state beside it is blank.
    p.enter("Município:", "30");
    EXPECT_EQ(p.shows("Estado:"), "");
    p.press("&Fechar");
    EXPECT_FALSE(p.open());
    // Closing the pickup window writes nothing. Its fields live in the supplier's record and reach
    // the table only with the OK of the main form.
    EXPECT_EQ(one("SELECT coalesce(col_ender, '-') FROM tov.forne WHERE id_forne=3"), "-");   // the buffer only
    w.press("&OK");
    EXPECT_FALSE(w.open());
    // The two municipalities are kept apart, 30 for the pickup and 10 for the supplier itself. The
    // postal code is stored as bare digits, and the account shown as 002110 is stored as 2110.
    EXPECT_EQ(one("SELECT rtrim(col_ender) || ' ' || col_cep || ' ' || col_id_municipio || ' ' || id_municipio || ' ' "
                  "|| codigo_contabil FROM tov.forne WHERE id_forne=3"),
              "Rua da Coleta 88101250 30 10 2110");
}

// The first tab's fields in their order; the keypad's point types a point.
TEST_F(Forne, FirstTabOrderAndTheKeypadPoint) {
    Driver d;
    form(d, InsertRecord);
    auto w = d.window("Novo Fornecedor");
    // Returns the title of the starting field and of each field reached by Tab, so 5 steps give 6
    // titles.
    auto walk = [&](const char* from, int steps) {
        w.focus(from);
        std::vector<std::string> order{w.focused()};
        for (int i = 0; i < steps; ++i) {
            w.key(rt::ui::Key::Tab);
            order.push_back(w.focused());
        }
        return order;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(walk("Pessoa:", 5), (V{"Pessoa:", "Nome:", "Endereço:", "Nº:", "Bairro:", "CEP:"}));
    EXPECT_EQ(walk("Fax:", 5), (V{"Fax:", "e-mail:", "Data:", "Cód. Contábil:", "Categoria:", "Cód. Correntista:"}));
    w.focus("Endereço:");
    w.typeHere("Rua 1");
    // The caret is still behind the typed text, so the key has to append its character there: Rua
    // 1 becomes "Rua 1.".
    w.key(rt::ui::Key::KeypadDecimal);
    EXPECT_EQ(w.shows("Endereço:"), "Rua 1.");
    w.press("&Cancelar");
    if (d.hasMessage()) d.answer(rt::ui::Yes);
}

TEST_F(Forne, FocusGoesOnToTheNextTabAndFromTheContactToTheRepresentative) {
    Driver d;
    form(d, InsertRecord);
    auto w = d.window("Novo Fornecedor");
    w.focus("&Ender. Coleta");
    // Which tab comes next depends on the kind of person: the legal-person tab opens on the trade
    // name here, and after the switch below the natural-person tab opens on the nickname.
    w.key(rt::ui::Key::Tab);                       // reaching OK: the legal-person tab instead
    EXPECT_EQ(w.focused(), "Fantasia:");
    w.tab(" Dados &Cadastrais ");
    w.enter("Nome:", "Saltos");
    w.choose("Pessoa:", "&Física");
    w.focus("&Ender. Coleta");
    w.key(rt::ui::Key::Tab);
    EXPECT_EQ(w.focused(), "Apelido:");
    w.enter("Pessoa contato:", "Rui");
    EXPECT_EQ(w.focused(), "Nome:");               // the representative's
    // Typed into whatever has the focus, because the title Nome: belongs both to the supplier's
    // name and to the representative's.
    w.typeHere("Joana");
    // Tab accepts the representative's name before OK is pressed.
    w.key(rt::ui::Key::Tab);
    w.press("&OK");
    EXPECT_FALSE(d.hasMessage());
    // The contact is stored in conta and the representative in repre, so "Rui Joana" also proves
    // that the jump did not mix up the two fields.
    EXPECT_EQ(one("SELECT rtrim(conta) || ' ' || rtrim(repre) FROM tov.forne WHERE nome='Saltos'"), "Rui Joana");
    w.press("&Cancelar");
}

TEST_F(Forne, ViewShowsAndDeleteAsksThenAudits) {
    Driver d;
    rt::Long response = 0;
    form(d, ViewRecord, 1, &response);
    auto w = d.window("View Record");
    EXPECT_EQ(w.shows("Nome:"), "Papelaria São José");
    EXPECT_TRUE(w.readOnly("Nome:"));
    EXPECT_FALSE(w.visible("&OK"));
    w.press("&Cancelar");
    EXPECT_FALSE(w.open());

    form(d, DeleteRecord, 1, &response);
    // A delete asks at once and opens no form to fill in; Ok confirms it.
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "Confirma Excluir");
    d.answer(rt::ui::Ok);
    // Lets the form's thread run to its end, so that the response and the tables are read after
    // the delete is done.
    d.idle();
    EXPECT_EQ(response, RequestCompleted);
    EXPECT_EQ(one("SELECT count(*) FROM tov.forne WHERE id_forne=1"), "0");
    // The supplier's row is gone by now, so the audit row has to carry its name and document
    // itself.
    EXPECT_EQ(one("SELECT operacao || ' ' || tabela || ' ' || id || ' ' || descricao FROM dulvan.log"),
              "EXC forne 1 Papelaria São José 11.222.333/0001-81");
}

}  // namespace
