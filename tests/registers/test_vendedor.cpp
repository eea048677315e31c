// Representatives through the headless driver: code proposals per kind and
// head office, the field rules, which commission fields apply, the checks of
// "&OK", unshown fields carried through a change, the list's joined columns,
// and the "Ficha" ledger with its balance and its entries' form.
#include "registers/sales/comissao.h"
#include "registers/sales/ledger.h"
#include "registers/sales/vendedor.h"
#include "runtime/core/log.h"
#include "runtime/proc/registry.h"
#include "tests/registers/sales.h"

using rt::ui::headless::Driver;
using rt::ui::headless::Screen;
using namespace registers;

namespace {

class Vendedor : public salestest::Fixture {
protected:
    // The representative form on a thread of its own, after loading `code` for a change.
    static void form(Driver& d, rt::Long request, int code = 0, rt::Long* response = nullptr) {
        // The lambda runs before UpdateVENDEDOR and fills the shared `vendedor` record, from which
        // a change takes its representative. Code 0 leaves the record empty, as an insertion
        // needs.
        regtest::startWith(
            d, UpdateVENDEDOR, request,
            [code] {
                vendedor.clear();
                if (code) load(code);
            },
            {}, response);
    }
    // A stand-in of the municipality list: chooses municipality 100, or cancels.
    static inline bool chooseMunicipio = true;
    // The flag is read at each call, not at registration, so a test can switch between choosing
    // and cancelling while its form is open. It is static and this class does not reset it: a test
    // that sets it to false has to set it back.
    static void standInMunic() {
        rt::proc::registerProcedure("BROWSEMUNIC", [] {
            if (chooseMunicipio) {
                // A choice is handed back through the shared `municipio` record, fetched by its
                // key, together with GlobalResponse. The form needs both: the response to know
                // that something was chosen, and the record for the id and the state.
                municipio.open();
                municipio.rec.id = 100;
                municipio.get("KEYID");
                GlobalResponse = RequestCompleted;
            } else {
                GlobalResponse = RequestCancelled;
            }
        });
    }
};

// Each kind is numbered in a range of its own, kind 2 from 1001. If the stored 1001 counted for
// kind 1 as well, its proposal would be 1002 instead of 4.
TEST_F(Vendedor, CodesFollowTheKindAndTheHeadOffice) {
    EXPECT_EQ(sales::proposedCode(1), 4);      // code 1 of head office 2 does not count
    EXPECT_EQ(sales::proposedCode(2), 1002);
    glo::id_empmatriz = 7;                     // a head office without representatives
    EXPECT_EQ(sales::proposedCode(1), 1);
    EXPECT_EQ(sales::proposedCode(2), 1001);
}

// Follows one insertion from the proposed values through the field rules to the stored row, its
// audit line and the blank form for the next representative. The steps build on each other: what a
// field holds last is what the query further down expects.
TEST_F(Vendedor, NewRepresentativeTakesDefaultsMasksAndStaysOpenForTheNext) {
    standInMunic();
    Driver d;
    rt::Long response = 0;
    form(d, InsertRecord, 0, &response);
    auto w = d.window("Novo");
    EXPECT_EQ(w.shows("Código:"), "000004");
    EXPECT_TRUE(w.checked("Ativo"));
    EXPECT_EQ(w.shows("Taxa IRRF:"), "1,50");
    // Code 2 is taken in this head office. The check runs on leaving the field rather than on
    // "&OK", and the focus returns to the code.
    w.enter("Código:", "2");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Código já cadastrado!");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(w.focused(), "Código:");
    w.enter("Código:", "4");
    w.enter("Nome:", "Eva Lima");
    w.enter("CEP:", "80000123");
    EXPECT_EQ(w.shows("CEP:"), "80000-123");
    // Length alone cannot choose the mask: the bare CNPJ "11222333000181" and the formatted CPF
    // "123.456.789-01" both have 14 characters. The punctuation has to be taken off first, which
    // leaves 14 characters for one and 11 for the other.
    struct Case {
        const char* typed;
        const char* shown;
    } documents[] = {
        {"11222333000181", "11.222.333/0001-81"},   // CNPJ digits
        {"12abc345000199", "12.ABC.345/0001-99"},   // alphanumeric CNPJ
        {"12345678901", "123.456.789-01"},          // CPF digits
        {"123.456.789-01", "123.456.789-01"},       // CPF typed formatted
        {"12345", "12345"},                         // any other length as typed
    };
    // Each document overwrites the one before it in the same field, so the last, "12345", is the
    // one saved and found again in the stored row.
    for (auto& c : documents) {
        w.enter("CNPJ/CPF:", c.typed);
        EXPECT_EQ(w.shows("CNPJ/CPF:"), c.shown) << c.typed;
    }
    w.enter("e-mail:", "Eva.Lima@Exemplo.COM");
    EXPECT_EQ(w.shows("e-mail:"), "eva.lima@exemplo.com");
    // An unknown municipality opens the list; its choice replaces the id.
    w.enter("Municipio:", "555");
    EXPECT_EQ(w.shows("Municipio:"), "000100");
    EXPECT_EQ(w.shows("Estado:"), "PR");
    w.press("&OK");
    EXPECT_FALSE(d.hasMessage());
    // Stored with a NULL supervisor, audited, and the form starts the next one.
    EXPECT_EQ(one("SELECT codigo || ' ' || tipo || ' ' || cep || ' ' || cnpj_cpf || ' ' || "
                  "coalesce(nome_supervisor, 'NULL') FROM dulvan.vendedor WHERE nome='Eva Lima'"),
              "4 1 80000-123 12345 NULL");
    // The audit holds the row's id, which idOf looks up from the code; the code itself, 4, is not
    // what is written there.
    EXPECT_EQ(one("SELECT operacao || ' ' || id || ' ' || descricao FROM dulvan.log WHERE tabela='vendedor'"),
              "INC " + idOf(4) + " Eva Lima");
    ASSERT_TRUE(w.open());
    // The next proposal is worked out after the row was stored: 4 is now the highest code of kind
    // 1, so 5 follows.
    EXPECT_EQ(w.shows("Código:"), "000005");
    EXPECT_EQ(w.shows("Nome:"), "");
    w.press("&Cancelar");
    EXPECT_FALSE(w.open());
    // Closed after representatives were added: the caller hears 2.
    EXPECT_EQ(response, RequestCancelled);
}

// A cancelled look-up must not let the user leave with an unknown municipality. A valid id typed
// afterwards is accepted and brings its state along.
TEST_F(Vendedor, CancelledMunicipalityListKeepsTheFocus) {
    standInMunic();
    chooseMunicipio = false;
    Driver d;
    form(d, ChangeRecord, 2);
    auto w = d.window("Editar");
    w.enter("Municipio:", "555");
    EXPECT_EQ(w.focused(), "Municipio:");
    // Puts the shared flag back for the tests that follow, and 100 is a known id in any case.
    chooseMunicipio = true;
    w.enter("Municipio:", "100");
    EXPECT_EQ(w.shows("Estado:"), "PR");
    w.close();
    // The form was typed in, so closing it may ask first; Yes gives the input up and lets the form
    // end before its driver goes away.
    if (d.hasMessage()) d.answer(rt::ui::Yes);
}

// Three fields depend on two choices. With the representative as origin, the due point decides
// between the sale and the receipt percentage; with the product as origin both percentages are off
// and the calculation base applies instead.
TEST_F(Vendedor, CommissionFieldsFollowOriginAndDuePoint) {
    Driver d;
    form(d, ChangeRecord, 1);
    auto w = d.window("Editar");
    w.tab("Comissão");
    // Origin 1, on billing: the sale percentage only.
    EXPECT_TRUE(w.enabled("Comissão Venda (%):"));
    EXPECT_FALSE(w.enabled("Comissão Recbto (%):"));
    EXPECT_FALSE(w.enabled("Base Cálculo:"));
    w.choose("Pagamento", "Recebimento");
    EXPECT_FALSE(w.enabled("Comissão Venda (%):"));
    EXPECT_EQ(w.shows("Comissão Venda (%):"), "5,00");   // disabled keeps its value
    EXPECT_TRUE(w.enabled("Comissão Recbto (%):"));
    w.choose("Origem:", "Produto");
    EXPECT_FALSE(w.enabled("Comissão Venda (%):"));
    EXPECT_FALSE(w.enabled("Comissão Recbto (%):"));
    EXPECT_TRUE(w.enabled("Base Cálculo:"));
    // GRUPO B is inactive and therefore not offered, though it can still be typed into the field.
    EXPECT_EQ(w.items("Base Cálculo:"), std::vector<std::string>{"GRUPO A"});
    w.choose("Base Cálculo:", "GRUPO A");
    w.choose("Origem:", "Representante/Vendedor");
    // Going back to the representative empties the base, whereas a disabled percentage keeps its
    // value, as seen above.
    EXPECT_EQ(w.shows("Base Cálculo:"), "");
    w.close();
    if (d.hasMessage()) d.answer(rt::ui::Yes);
}

// "&OK" checks the price list and the calculation base, and each failure keeps the form open with
// the focus on the field at fault. The test corrects one field at a time to reach the next check.
TEST_F(Vendedor, OkStopsOnForeignPriceListsAndInactiveGroups) {
    Driver d;
    form(d, ChangeRecord, 1);
    auto w = d.window("Editar");
    w.tab("QUB/Pauta");
    w.enter("Pauta de Preços:", "12");            // a list of head office 2
    w.press("&OK");
    // A foreign price list is refused without a message; the focus is the one sign the user gets.
    EXPECT_FALSE(d.hasMessage());
    EXPECT_TRUE(w.open());
    EXPECT_EQ(w.focused(), "Pauta de Preços:");
    w.enter("Pauta de Preços:", "10");            // company 0: every head office
    w.tab("Comissão");
    w.choose("Origem:", "Produto");
    // Typing gets past the drop-down, which does not offer this group, and so reaches the check
    // made on "&OK".
    w.type("Base Cálculo:", "GRUPO B");           // made inactive
    w.press("&OK");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Base de Cálculo da Comissão inválida!");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(w.focused(), "Base Cálculo:");
    w.type("Base Cálculo:", "GRUPO A");
    w.press("&OK");
    EXPECT_FALSE(w.open());
    // Code 1 exists in head office 2 as well, so the query needs the company to find the row that
    // was changed.
    EXPECT_EQ(one("SELECT cod_pauta1 || ' ' || rtrim(bc_comissao) FROM dulvan.vendedor WHERE codigo=1 AND "
                  "id_empresa=1"),
              "10 GRUPO A");
}

// The form writes back a whole representative while showing part of the fields, so the rest must
// travel through the record untouched. Two changes check this: one of kind 2 with nothing typed,
// and one of kind 1 with a new name.
TEST_F(Vendedor, ChangeCarriesUnshownFieldsAndAuditsEvenWhenUnchanged) {
    Driver d;
    rt::Long response = 0;
    form(d, ChangeRecord, 1001, &response);
    auto w = d.window("Editar");
    EXPECT_TRUE(w.readOnly("Código:"));
    w.press("&OK");
    EXPECT_FALSE(w.open());
    // "&OK" writes an audit row even though no field differs.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log WHERE operacao='ALT' AND tabela='vendedor'"), "1");

    // The same driver starts a second form, which works because the first has closed by now.
    form(d, ChangeRecord, 1, &response);
    auto w2 = d.window("Editar");
    w2.enter("Nome:", "BRUNO A. ALVES");
    w2.press("&OK");
    EXPECT_FALSE(w2.open());
    EXPECT_EQ(response, RequestCompleted);
    // Kind, login, rates of the other software and the password stay as stored.
    EXPECT_EQ(one("SELECT rtrim(nome) || ' ' || tipo || ' ' || rtrim(login) || ' ' || taxa_com || ' ' || rtrim(senha) "
                  "FROM dulvan.vendedor WHERE codigo=1 AND id_empresa=1"),
              "BRUNO A. ALVES 1 bruno 3.50 ab12");
    // The form of 1001 was saved without showing its kind. Falling back to a default kind of 1
    // would have moved this representative into the other range of codes.
    EXPECT_EQ(one("SELECT tipo || ' ' || codigo FROM dulvan.vendedor WHERE nome='DORA TIPO DOIS'"), "2 1001");
    // The password never reaches the audit.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log WHERE descricao LIKE '%ab12%'"), "0");
}

// A change the database refuses is logged with its statement, the
// representative's password masked.
TEST_F(Vendedor, RefusedChangeIsLoggedWithoutThePassword) {
    // The function outlives the test, as just the trigger is dropped below; OR REPLACE lets a
    // second run on the same database create it again.
    db_->exec("CREATE OR REPLACE FUNCTION public.recusa_vendedor() RETURNS trigger LANGUAGE plpgsql AS "
              "$$BEGIN RAISE EXCEPTION 'alteração recusada'; END$$");
    // An exception raised before the update makes the database refuse the row, so the form meets a
    // real error from the server.
    db_->exec("CREATE TRIGGER recusa BEFORE UPDATE ON dulvan.vendedor FOR EACH ROW "
              "EXECUTE FUNCTION public.recusa_vendedor()");
    Driver d;
    rt::Long response = 0;
    form(d, ChangeRecord, 1, &response);
    auto w = d.window("Editar");
    w.enter("Nome:", "BRUNO RECUSADO");
    w.press("&OK");
    ASSERT_TRUE(d.hasMessage());
    while (d.hasMessage()) d.answer(d.message().buttons & rt::ui::Ok ? rt::ui::Ok : rt::ui::No);
    db_->exec("DROP TRIGGER recusa ON dulvan.vendedor");
    // Without this flag the test would also pass when nothing was logged, since the password check
    // looks just at lines holding the new name.
    bool logged = false;
    for (const auto& line : rt::loggedLines()) {
        if (line.find("BRUNO RECUSADO") == std::string::npos) continue;
        logged = true;
        // The statement carries every stored field, the unshown password "ab12" among them, so it
        // would show up here if it were not masked.
        EXPECT_EQ(line.find("ab12"), std::string::npos) << line;
    }
    EXPECT_TRUE(logged);
    if (w.open()) w.press("&Cancelar");
    while (d.hasMessage()) d.answer(d.message().buttons & rt::ui::Yes ? rt::ui::Yes : rt::ui::Ok);
}

// Enter moves on in the representative form, the ledger entry and the
// commission window; the keypad's point types a comma in the ledger entry's
// amount but stays a point in the representative's rates.
TEST_F(Vendedor, EnterMovesOnAndTheKeypadCommaOnlyWhereTheFormTakesIt) {
    // Both cases send the same three keystrokes: "2", the keypad's decimal key and "5". The
    // representative's rate ends as "2.5" and the ledger's amount as "2,5".
    struct Case {
        const char* window;
        const char* field;
        const char* shown;   // after "2", the keypad's point, "5"
    } cases[] = {{"Editar", "Taxa IRRF:", "2.5"}, {"Novo", "Valor:", "2,5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        Driver d;
        if (std::string(c.window) == "Editar") {
            form(d, ChangeRecord, 1);
        } else {
            // A new entry takes its company and representative from the shared record, so both are
            // set after the clear, which would wipe them.
            regtest::startWith(d, UpdComissao, InsertRecord, [] {
                comissao.open();
                comissao.clear();
                comissao.rec.id_empresa = 1;
                comissao.rec.id_vendedor = 1;
            });
        }
        auto w = d.window(c.window);
        if (std::string(c.window) == "Editar") w.tab("Comissão");
        w.type(c.field, "2");
        w.key(rt::ui::Key::KeypadDecimal);
        w.typeHere("5");
        EXPECT_EQ(w.shows(c.field), c.shown);
        // Enter works like Tab in these forms, unlike in the business unit form, where it
        // confirms.
        w.key(rt::ui::Key::Enter);
        EXPECT_NE(w.focused(), c.field);
        w.close();
        // No answers the first question; if the window is still open and asks again, Yes lets it
        // close.
        if (d.hasMessage()) d.answer(rt::ui::No);
        if (w.open() && d.hasMessage()) d.answer(rt::ui::Yes);
    }
}

TEST_F(Vendedor, ListShowsTheHeadOfficeWithItsMunicipalities) {
    loginWith("Vendedor", 1 | 2 | 4 | 8);
    Driver d;
    regtest::startWith(d, BROWSEVENDEDOR, 0);
    auto w = d.window("Representantes");
    auto rows = w.rows("list");
    ASSERT_EQ(rows.size(), 3u);   // active ones of head office 1
    EXPECT_EQ(rows[0][0], "000001");
    EXPECT_EQ(rows[0][2], "CURITIBA");
    EXPECT_EQ(rows[0][3], "PR");
    EXPECT_EQ(rows[2][0], "001001");
    // The two rates stand under one group head.
    std::vector<std::string> heads, groups;
    // Heading and group are collected side by side, so the same index in both vectors means the
    // same column.
    for (const auto& c : w.columns("list")) {
        heads.push_back(c.heading);
        groups.push_back(c.group);
    }
    EXPECT_EQ(heads, (std::vector<std::string>{"Código", "Nome", "Municipio", "UF", "% Venda", "% Recbto"}));
    EXPECT_EQ(groups, (std::vector<std::string>{"", "", "", "", "Comissão", "Comissão"}));
    // The leading blank belongs to the item's text and must be given for the choice to match.
    w.choose("Listar:", " Inativos");
    rows = w.rows("list");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1], "CARLOS INATIVO");
    w.choose("Listar:", " Todos");
    EXPECT_EQ(w.rows("list").size(), 4u);
    w.press("&Fechar");
    EXPECT_FALSE(w.open());

    // Picking: "&Seleciona" chooses the marked representative.
    rt::Long response = 0;
    regtest::startWith(d, BROWSEVENDEDOR, SelectRecord, {}, {}, &response);
    auto pick = d.window("Representantes");
    EXPECT_TRUE(pick.visible("&Seleciona"));
    // No row was highlighted first: the list opens with one marked, and that one is returned.
    pick.press("&Seleciona");
    EXPECT_EQ(response, RequestCompleted);
}

// Credits add and debits subtract; types A and S are listed without counting. For company 1 that
// gives 100.00 - 30.00 = 70.00, leaving out the 7.00, the 9.00 and the 1000.00 dated 2100. The
// entry of representative 2 also amounts to 70.00 but belongs to another ledger.
TEST_F(Vendedor, LedgerListsAndCountsOnlyItsCompanyBefore2100) {
    entry(1, 1, "2024-01-10", "C", "100.00");
    entry(1, 1, "2024-02-10", "D", "30.00");
    entry(1, 1, "2024-03-10", "A", "7.00");
    entry(1, 1, "2024-03-11", "S", "9.00");
    entry(1, 1, "2100-01-01", "C", "1000.00");
    entry(9001, 1, "2024-01-10", "C", "50.00");
    entry(1, 2, "2024-01-10", "C", "70.00");
    // The balance is asked for by the representative's row id, not by the code, since codes repeat
    // between head offices.
    EXPECT_EQ(sales::formBalance(std::stol(idOf(1)), 1).str(), "70.00");
    EXPECT_EQ(sales::formBalance(std::stol(idOf(1)), 9001).str(), "50.00");

    // The session stands in company 9001, yet the tab opens on company 1, the first of its list.
    // The ledger's company is thus chosen on the tab and does not follow the session.
    glo::id_empresa = 9001;
    Driver d;
    form(d, ChangeRecord, 1);
    auto w = d.window("Editar");
    w.tab("Ficha");
    EXPECT_EQ(w.items("Empresa:"), (std::vector<std::string>{"1", "9001"}));
    EXPECT_EQ(w.shows("Empresa:"), "1");
    EXPECT_EQ(w.shows("Saldo:"), "70,00");
    auto rows = w.rows("Data");
    ASSERT_EQ(rows.size(), 4u);   // A and S listed, 2100 not
    // Rows come in date order, so the January credit is first and the S entry of 11 March is last.
    EXPECT_EQ(rows[0][0], "10/01/2024");
    EXPECT_EQ(rows[3][4], "S");
    w.choose("Empresa:", "9001");
    // Changing the company replaces both the balance and the rows.
    EXPECT_EQ(w.shows("Saldo:"), "50,00");
    EXPECT_EQ(w.rows("Data").size(), 1u);

    // A new entry goes to the company shown, and the balance follows it.
    w.press("&Novo");
    auto e = d.window("Novo");
    e.enter("Data:", "05/05/2024");
    e.enter("Descrição:", "Bonus");
    e.enter("Valor:", "25,5");
    e.choose("Tipo:", "Débito");
    e.press("&Ok");
    EXPECT_FALSE(e.open());
    // The debit is taken off at once: 50.00 - 25.50 = 24.50. The 25.50 was typed as "25,5".
    EXPECT_EQ(w.shows("Saldo:"), "24,50");
    EXPECT_EQ(one("SELECT id_empresa || ' ' || id_vendedor FROM dulvan.comissao WHERE descr='Bonus'"),
              "9001 " + idOf(1));
    // A ledger entry is audited under its representative's id, with the date and the text joined
    // as the description.
    EXPECT_EQ(one("SELECT id || ' ' || descricao FROM dulvan.log WHERE tabela='comissao'"),
              idOf(1) + " 05/05/2024 - Bonus");
    w.close();
    if (d.hasMessage()) d.answer(rt::ui::Yes);
}

// Entries are stored under the representative's id, which does not exist before the first save, so
// adding entries and issuing the ledger stay disabled.
TEST_F(Vendedor, LedgerOfARepresentativeNotYetStoredIsClosed) {
    Driver d;
    form(d, InsertRecord);
    auto w = d.window("Novo");
    w.tab("Ficha");
    EXPECT_FALSE(w.enabled("&Novo"));
    EXPECT_FALSE(w.enabled("Emitir &Ficha"));
    w.press("&Cancelar");
    if (d.hasMessage()) d.answer(rt::ui::Yes);
}

class Comissao : public salestest::Fixture {
protected:
    // The entry is found by its description and then fetched by primary key into the shared
    // record, so a test must give each entry it opens a description of its own.
    static void entryForm(Driver& d, rt::Long request, const std::string& descr) {
        regtest::startWith(d, UpdComissao, request, [descr] {
            comissao.open();
            comissao.clear();
            comissao.rec.id_comissao = std::stol(one("SELECT id_comissao FROM dulvan.comissao WHERE descr='" + descr + "'"));
            comissao.get("PK_COMISSAO");
        });
    }
};

// A confirmation date locks what the balance rests on, which is date, type and value, and forbids
// deletion; description and document can still change. The second entry, confirmed in 2100, shows
// the same rules when the date does not count.
TEST_F(Comissao, ConfirmedEntriesKeepDateTypeAndValueAndStay) {
    // The last argument goes into the SQL as written, hence the quotes inside the string.
    entry(1, 1, "2024-01-10", "C", "100.00", "CONFIRMADA", "'2024-02-01'");
    entry(1, 1, "2024-01-11", "C", "10.00", "CONFIRMA 2100", "'2100-01-01'");
    Driver d;
    entryForm(d, ChangeRecord, "CONFIRMADA");
    auto w = d.window("Editar");
    EXPECT_TRUE(w.readOnly("Data:"));
    EXPECT_TRUE(w.readOnly("Valor:"));
    EXPECT_FALSE(w.enabled("Tipo:"));
    EXPECT_FALSE(w.readOnly("Descrição:"));
    w.enter("Documento:", "NF 1");
    w.press("&Ok");
    EXPECT_FALSE(w.open());
    EXPECT_EQ(one("SELECT rtrim(docto) FROM dulvan.comissao WHERE descr='CONFIRMADA'"), "NF 1");

    // Deleting asks first and checks the confirmation after the Ok, so two messages come one after
    // the other and the row stays.
    entryForm(d, DeleteRecord, "CONFIRMADA");
    ASSERT_TRUE(d.hasMessage());
    d.answer(rt::ui::Ok);   // warning 32
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Exclusão não permitida, já consta data de confirmação!");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.comissao WHERE descr='CONFIRMADA'"), "1");

    // A confirmation in 2100 does not count.
    entryForm(d, ChangeRecord, "CONFIRMA 2100");
    auto w2 = d.window("Editar");
    EXPECT_FALSE(w2.readOnly("Valor:"));
    w2.press("&Cancelar");
    entryForm(d, DeleteRecord, "CONFIRMA 2100");
    d.answer(rt::ui::Ok);
    // This time the question is the one message: after its Ok the entry is gone.
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.comissao WHERE descr='CONFIRMA 2100'"), "0");
    // The id in the audit is the representative's, not the entry's own.
    EXPECT_EQ(one("SELECT operacao || ' ' || id FROM dulvan.log WHERE tabela='comissao' ORDER BY 1"),
              "ALT " + idOf(1));
}

// The type starts blank and must be chosen before anything is written. The refusal keeps the date
// and the amount, so choosing the type is enough for the second "&Ok" to save.
TEST_F(Comissao, BlankTypeIsNotSaved) {
    Driver d;
    regtest::startWith(d, UpdComissao, InsertRecord, [] {
        comissao.open();
        comissao.clear();
        comissao.rec.id_empresa = 1;
        comissao.rec.id_vendedor = 1;
    });
    auto w = d.window("Novo");
    w.enter("Data:", "01/02/2024");
    w.enter("Valor:", "10");
    w.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Preencha o campo \"Tipo\".");
    d.answer(rt::ui::Ok);
    EXPECT_TRUE(w.open());
    EXPECT_EQ(w.focused(), "Tipo:");
    // Checked before the retry, this proves that the refused attempt stored nothing, and it lets
    // the last query do without a condition.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.comissao"), "0");
    w.choose("Tipo:", "Crédito");
    w.press("&Ok");
    EXPECT_FALSE(w.open());
    EXPECT_EQ(one("SELECT tipo || ' ' || valor FROM dulvan.comissao"), "C 10.00");
}

}  // namespace
