// The account form: the mask, the code proposal, the save rules, rights on
// fields, audit rows, and the links to the referential chart.
#include "registers/accounting/ctbconta.h"
#include "registers/accounting/mascara.h"
#include "runtime/ui/warning.h"
#include "tests/registers/accounting.h"

using rt::ui::headless::Driver;
using registers::ChangeRecord;
using registers::InsertRecord;
using registers::RequestCompleted;

namespace {

TEST(AplicaMascara, FormatsTheTypedDigitsByTheTemplate) {
    struct Case {
        const char *mask, *typed, *expected;
    } cases[] = {
        {"#.#.##.###", "1101", "1.1.01"},
        {"#.#.##.###", "11011", "1.1.01.100"},
        {"#.#.##.###", "1.1.01.7", "1.1.01.700"},
        {"#.#.##.###   ", "1   ", "1"},
        {"#.#.##.###", "", "0"},
        {"######", "12", "120000"},
        {"######", "a1b2", "120000"},
        {"#-#", "12", "1-2"},
        {"#.#.#.#.#.#.#.#.#.#.#", "12345678901", "1.2.3.4.5.6.7.8.9.0"},   // cut at 19
        {"#.##", "1'%\\", "1.00"},
    };
    // A group that the digits have begun is filled with zeros on the right, so 11011 becomes
    // 1.1.01.100. A group they do not reach is dropped with its separator, so 1101 stops at
    // 1.1.01. Letters are passed over: a1b2 counts as 12.
    for (auto& c : cases) EXPECT_EQ(AplicaMascara(c.mask, c.typed), c.expected) << c.mask << " / " << c.typed;
}

class CtbConta : public ctbtest::Fixture {};

TEST_F(CtbConta, ANewAccountProposesTheNextCodeBelow100000AndLoopsUntilClosed) {
    Driver d;
    rt::Long response = 0;
    startAccount(d, 0, InsertRecord, &response);
    auto w = d.window("Nova");
    EXPECT_EQ(w.shows("Código:"), "000010");          // 100001 takes no part
    EXPECT_EQ(w.shows("Data do Cadastro:"), "01/01/2024");
    EXPECT_TRUE(w.checked("Ativa"));
    EXPECT_FALSE(w.enabled("Inativa a partir de:"));
    w.type("Mascara:", "11013");
    w.enter("Apelido:", "");
    // The digits 1, 1 and 01 fill the first three groups and the 3 begins the last one, which is
    // filled up to 300.
    EXPECT_EQ(w.shows("Mascara:"), "1.1.01.300");
    w.enter("Nome:", "Banco Novo");
    w.enter("Analitica/Sintetica:", "A");
    w.press("&Ok");
    // The text of an unexpected refusal is printed, since the checks below would not say why the
    // account is missing.
    ASSERT_FALSE(d.hasMessage()) << d.message().text;
    // Fields left empty, such as the alternative code and the DRE group, are stored as NULL rather
    // than as empty text or 0.
    EXPECT_EQ(one("SELECT mascara||'|'||nome||'|'||ana_sin||'|'||data_alteracao||'|'||(apelido IS NULL)||'|'||"
                  "(tip_conta IS NULL)||'|'||(grupo_dre IS NULL) FROM calbet.ctbconta WHERE codigo=10"),
              "1.1.01.300|Banco Novo|A|2024-01-01|true|true|true");
    EXPECT_EQ(one("SELECT operacao||'|'||tabela||'|'||descricao||'|'||id_empresa FROM dulvan.log"),
              "INC|ctbconta|TP Conta: 0 Cod. Tipo: 0|5");
    // Saving does not close the form in insert mode. It starts another account, and the proposal
    // moves from 10 to 11 because the one just saved now counts.
    EXPECT_EQ(w.shows("Código:"), "000011");          // primed again
    w.press("&Cancela");
    EXPECT_EQ(response, RequestCompleted);            // an account was added
}

TEST_F(CtbConta, ACompanyWithoutAccountsBelow100000StartsAt1) {
    glo::id_empctb = 2;
    // With no account left there is no highest code to add to, so the proposal has to start by
    // itself at 1.
    db_->exec("DELETE FROM calbet.ctbconta WHERE id_empresa=2");
    rt::Long response = 0;
    Driver d2;
    startAccount(d2, 0, InsertRecord, &response);
    EXPECT_EQ(d2.window("Nova").shows("Código:"), "000001");
    d2.window("Nova").press("&Cancela");
}

TEST_F(CtbConta, ACompanyWithoutMaskEndsTheForm) {
    glo::id_empctb = 4;
    Driver d;
    rt::Long response = 0;
    startAccount(d, 0, InsertRecord, &response);
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, " Mascara de classificação não definida nesta empresa.");
    d.answer(rt::ui::Ok);
    // The account window is not reached: once the message is answered, the caller gets a cancelled
    // request.
    EXPECT_EQ(response, registers::RequestCancelled);
}

TEST_F(CtbConta, TheSaveRules) {
    // An account with entries cannot be synthetic; 3 is one.
    {
        // The account must be stored as analytic first, so that choosing S is a real change and
        // meets the rule about entries.
        db_->exec("UPDATE calbet.ctbconta SET ana_sin='A' WHERE id_ctbconta=3");
        Driver d;
        rt::Long response = 0;
        startAccount(d, 3, ChangeRecord, &response);
        auto w = d.window("Editar");
        w.enter("Analitica/Sintetica:", "S");
        w.press("&Ok");
        ASSERT_TRUE(d.hasMessage());
        EXPECT_EQ(d.message().text, "Conta com movimento vinculado não pode ser sintética!");
        d.answer(rt::ui::Ok);
        EXPECT_EQ(w.focused(), "Analitica/Sintetica:");
        // The refused save left the form open, and going back to A lets the same form save.
        w.enter("Analitica/Sintetica:", "A");
        w.press("&Ok");
        EXPECT_EQ(response, RequestCompleted);
    }
    // Type 910 takes the next free code of the company and scope; a DRE
    // total line stops the save without a message; an inactive account
    // loses its alternative code.
    db_->exec("UPDATE calbet.ctbconta SET tip_conta=910, codigo_tipo=1, cod_matriz_filial=0 WHERE id_ctbconta=4;"
              "UPDATE calbet.ctbconta SET tip_conta=910, codigo_tipo=2, cod_matriz_filial=0 WHERE id_ctbconta=11;"
              "UPDATE calbet.ctbconta SET apelido='REC', cod_natureza=4, tip_conta=520, codigo_tipo=1,"
              " cod_matriz_filial=0 WHERE id_ctbconta=8");
    Driver d;
    rt::Long response = 0;
    startAccount(d, 8, ChangeRecord, &response);
    auto w = d.window("Editar");
    w.tab("+ Informações");
    w.choose("Tipo da conta: ", "Despesas");
    EXPECT_EQ(w.shows("Código do Tipo:"), "000001");   // kept for type 910
    w.tab("Conta");
    w.enter("Histórico p/débito:", "1");
    w.enter("Histórico p/crédito:", "2");
    w.tab("Grupo Conta");
    EXPECT_TRUE(w.enabled("Grupo DRE:"));            // analytic, nature 4
    // These three codes are total lines. The one sign of the refusal is that the focus returns to
    // the field, so the loop checks the focus as well as the absence of a message.
    for (const char* total : {"3.99", "3.98", "3.02"}) {
        w.enter("Grupo DRE:", total);
        w.press("&Ok");
        EXPECT_FALSE(d.hasMessage());
        EXPECT_EQ(w.focused(), "Grupo DRE:") << total;
    }
    w.enter("Grupo DRE:", "3.01");
    w.tab("Conta");
    // Clears the check box, which makes the account inactive; the save then drops its alternative
    // code REC.
    w.press("Ativa");
    w.press("&Ok");
    EXPECT_EQ(response, RequestCompleted);
    // The field showed code 1, but account 4 already holds 1 for type 910, so the save moves this
    // one to 2. The 2 on account 11 does not count here, or the result would be 3.
    EXPECT_EQ(one("SELECT tip_conta||'|'||codigo_tipo||'|'||(apelido IS NULL)||'|'||grupo_dre||'|'||"
                  "(data_alteracao=current_date) FROM calbet.ctbconta WHERE id_ctbconta=8"),
              "910|2|true|3.01|true");
    // The audit text carries the code as saved, 2, not the 1 that the form showed.
    EXPECT_EQ(one("SELECT descricao FROM dulvan.log WHERE operacao='ALT' AND id='8'"), "TP Conta: 910 Cod. Tipo: 2");
}

TEST_F(CtbConta, AnUnknownHistoryIsChosenFromTheCompanysHistories) {
    Driver d;
    rt::Long response = 0;
    startAccount(d, 4, ChangeRecord, &response);
    auto w = d.window("Editar");
    w.enter("Histórico p/débito:", "99");
    auto h = d.window("Históricos Contábeis - Editora Um");
    h.tab("Código");
    // Rows count from 0, so this is the second history in code order, which gives 000002.
    h.highlight("list", 1);
    h.press("&Selecionar");
    EXPECT_EQ(w.shows("Histórico p/débito:"), "000002");
    w.enter("Histórico p/crédito:", "98");
    d.window("Históricos Contábeis - Editora Um").press("&Fechar");
    EXPECT_EQ(w.focused(), "Histórico p/crédito:");   // cancelled: the field keeps the focus
    w.press("&Cancela");
}

TEST_F(CtbConta, RightsLockTheirFieldsAndTypesEnableTheirs) {
    // Type 520 allows both a code and a branch, so in the loop below the rights alone decide which
    // fields are open. The code 3 is there to be cleared at the end.
    db_->exec("UPDATE calbet.ctbconta SET tip_conta=520, codigo_tipo=3 WHERE id_ctbconta=4");
    struct Case {
        rt::Long mask;
        bool type, code, branch, block;
    } cases[] = {
        {1 | 2 | 4 | 8 | 16, true, true, true, true},
        {1, false, false, false, false},
        {1 | 4 | 16, false, true, false, true},
    };
    // The mask is a sum of rights. With 1 alone the four fields are locked. Adding 4 and 16 opens
    // the code and the blocking date, which leaves 2 and 8 for the type and the branch.
    for (auto& c : cases) {
        setRights("Contas", c.mask);
        Driver d;
        rt::Long response = 0;
        startAccount(d, 4, ChangeRecord, &response);
        auto w = d.window("Editar");
        w.tab("+ Informações");
        EXPECT_EQ(w.enabled("Tipo da conta: "), c.type) << c.mask;
        EXPECT_EQ(w.enabled("Código do Tipo:"), c.code) << c.mask;
        EXPECT_EQ(w.enabled("Matriz/Filial:"), c.branch) << c.mask;
        EXPECT_EQ(w.enabled("Data do Bloqueio:"), c.block) << c.mask;
        // The branches are listed even when the field is locked, with the entry for all of them
        // first.
        EXPECT_EQ(w.items("Matriz/Filial:"),
                  (std::vector<std::string>{"Matriz/Filiais (Todas)", "Editora Um (11.222.333/0001-81)",
                                            "Editora Um Filial (11.222.333/0002-62)"}));
        w.press("&Cancela");
    }
    // Caixa: no company scope, no code of the type (set back to 0).
    setRights("Contas", 1 | 2 | 4 | 8 | 16);
    Driver d;
    rt::Long response = 0;
    startAccount(d, 4, ChangeRecord, &response);
    auto w = d.window("Editar");
    w.tab("+ Informações");
    // All rights are granted here, so the locked fields come from the type itself. The stored code
    // 3 is reset to 0 as soon as the type is chosen.
    w.choose("Tipo da conta: ", "Caixa");
    EXPECT_FALSE(w.enabled("Código do Tipo:"));
    EXPECT_FALSE(w.enabled("Matriz/Filial:"));
    EXPECT_EQ(w.shows("Código do Tipo:"), "000000");
    w.press("&Cancela");
}

TEST_F(CtbConta, LinksAreAddedByTheYearsVersionAndAppliedToTheAnalyticSubAccounts) {
    Driver d;
    rt::Long response = 0;
    startAccount(d, 3, ChangeRecord, &response);
    auto w = d.window("Editar");
    w.tab("Plano Referencial SPED");
    w.enter("tip:Código referencial", "9.99");
    w.press("&Incluir");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Código inválido!");
    d.answer(rt::ui::Ok);
    w.enter("tip:Código referencial", "1.01.01");
    w.press("&Incluir");
    EXPECT_FALSE(d.hasMessage());
    // Code 1.01.01 exists in more than one yearly version. The form takes id 2, the one for the
    // company's year, and not id 1, which is the 2023 version.
    EXPECT_EQ(one("SELECT string_agg(id_planorefsped::text, ',') FROM calbet.ctbcontaxpcr WHERE id_ctbconta=3"), "2");
    ASSERT_EQ(w.rows("Plano").size(), 1u);
    EXPECT_EQ(w.rows("Plano")[0][1], "1.01.01");
    EXPECT_EQ(w.rows("Plano")[0][3], "01/01/24");

    // The 2023 version linked by hand: applying it links that very version
    // to the analytic sub-accounts of the company that have no kind-1 link.
    db_->exec("DELETE FROM calbet.ctbcontaxpcr; INSERT INTO calbet.ctbcontaxpcr (id_ctbconta, id_planorefsped)"
              " VALUES (3, 1), (5, 3)");
    // The links were changed by SQL behind the open window, so the window is activated again
    // before the next step uses them.
    w.activate();
    w.press("&Aplicar Analíticas");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Confirme atualizar 3 contas contábeis com o Plano Referencial SPED (1.01.01)?");
    d.answer(rt::ui::Yes);
    EXPECT_EQ(d.message().text, "Contas atualizadas!");
    d.answer(rt::ui::Ok);
    // The first two links are the ones inserted by hand and the last three are new. Account 5 gets
    // version 1 in addition to its link 3, because that one is of another kind and does not count
    // as already linked.
    EXPECT_EQ(one("SELECT string_agg(id_ctbconta||':'||id_planorefsped, ',' ORDER BY id_ctbcontaxpcr)"
                  " FROM calbet.ctbcontaxpcr"),
              "3:1,5:3,4:1,5:1,6:1");
    // Accounts 4, 5 and 6 now have their links, so a second run finds nothing to do and the count
    // stays at 5.
    w.press("&Aplicar Analíticas");
    EXPECT_EQ(d.message().text, "Não há contas a serem atualizadas!");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(count("calbet.ctbcontaxpcr"), 5);

    w.highlight("Plano", 0);
    w.press("E&xcluir");
    EXPECT_EQ(d.message().text, "Confirma exclusão?");
    d.answer(rt::ui::Yes);
    // Deleting removes the link of account 3 alone; the links it had passed on to its sub-accounts
    // are not followed.
    EXPECT_EQ(count("calbet.ctbcontaxpcr WHERE id_ctbconta=3"), 0);
    w.press("&Cancela");
}

TEST_F(CtbConta, AYearOfZeroFindsNoCodeAndAnAnalyticAccountAppliesNothing) {
    // The code typed below is the valid 1.01.01. It is refused because no version of the chart
    // matches year 0.
    db_->exec("UPDATE calbet.empresa SET ctb_exercicio=0 WHERE id_empresa=1");
    Driver d;
    rt::Long response = 0;
    startAccount(d, 4, ChangeRecord, &response);
    auto w = d.window("Editar");
    w.tab("Plano Referencial SPED");
    w.enter("tip:Código referencial", "1.01.01");
    w.press("&Incluir");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Código inválido!");
    EXPECT_EQ(d.message().caption, "Aviso");
    d.answer(rt::ui::Ok);
    // Account 4 is analytic and so has no sub-accounts to pass a link on to.
    w.press("&Aplicar Analíticas");
    EXPECT_EQ(d.message().text, "Conta não é sintetica!");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(count("calbet.ctbcontaxpcr"), 0);
    w.press("&Cancela");
}

TEST_F(CtbConta, GroupingSubAccountsGivesTheMaskWithinTheAccountsCompanyOnly) {
    db_->exec("UPDATE calbet.ctbconta SET mascara='1.1.01''%\\' WHERE id_ctbconta=3");
    Driver d;
    rt::Long response = 0;
    startAccount(d, 3, ChangeRecord, &response);
    auto w = d.window("Editar");
    // The button stays locked until Ctrl+A is pressed in the form.
    EXPECT_FALSE(w.enabled("&Agrupar Sub-Contas"));
    w.key(rt::ui::Key::Ctrl | 'A');
    ASSERT_TRUE(w.enabled("&Agrupar Sub-Contas"));
    w.press("&Agrupar Sub-Contas");
    EXPECT_EQ(d.message().text, "Confirmar agrupar sub-contas analiticas?");
    d.answer(rt::ui::Yes);
    // Sub-accounts 4, 5 and 6 now carry the mask of account 3 exactly, special characters
    // included.
    EXPECT_EQ(one("SELECT string_agg(id_ctbconta::text, ',' ORDER BY id_ctbconta) FROM calbet.ctbconta"
                  " WHERE mascara='1.1.01''%\\'"),
              "3,4,5,6");
    // Account 11 has a mask under the same 1.1.01 but belongs to another company, so it must keep
    // its own.
    EXPECT_EQ(one("SELECT mascara FROM calbet.ctbconta WHERE id_ctbconta=11"), "1.1.01.001");
    w.press("&Cancela");
}

}  // namespace
