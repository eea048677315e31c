// Product groups and sub-groups through the headless driver: the kinds the
// list and the form force, the fields each kind allows, the EAN range, the
// account and cost-centre checks, the code checks, and the two pushes of a
// sub-group's settings down to its products.
#include "registers/products/grupos.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/registers/product_registers.h"

using namespace registers;
using namespace registertest;

namespace {

// Helpers shared by the tests: openForm and openList start a screen under the driver, and row
// reads the stored group back, so a test can compare what the form shows with what the database
// holds. Rows 1 (a group) and 2 (a sub-group) are the ones most tests open.
class Grupos : public registertest::Fixture {
protected:
    // The form as the list calls it, with the kind the list forces (glo::escolha).
    static void openForm(Driver& d, int id, rt::Long action, rt::Long escolha = 1, rt::Long* response = nullptr) {
        // The default kind value 1 leaves the kind to the user, which the tests that switch
        // "Tipo:" need. A value of 3 makes an insert a sub-group, stored as tipo 2: the forced
        // value and the stored one are different numberings.
        regtest::startForm(
            d,
            [escolha]() -> rt::db::Table& {
                glo::escolha = escolha;
                return grupo;
            },
            [id] {
                // Id 0 answers false, which is what the insert tests pass; any other id goes into
                // the buffer as the row to open.
                grupo.rec.id = id;
                return id != 0;
            },
            action, UpdateGRUPO, response);
    }
    // Filled only once the list has returned, so a test must close the list before reading it. The
    // -1 shows that nothing came back yet.
    struct Picked {
        rt::Long response = -1, grupo = 0, subgr = 0;
    };
    static void openList(Driver& d, rt::Long request, Picked* out = nullptr, rt::Long escolha = 0) {
        d.start(
            [=] {
                // Both buffers are emptied first, so an id left by an earlier screen cannot pass
                // for the row this list chose.
                grupo.clear();
                subgr.clear();
                glo::escolha = escolha;
                GlobalRequest = request;
                BrowseGrupos();
                // Copied inside the started procedure, right after the list returns, before
                // another screen can change the globals.
                if (out) *out = {GlobalResponse, grupo.rec.id, subgr.rec.id};
            },
            "BrowseGrupos");
    }
    // concat_ws skips nulls instead of leaving a gap, so two rows with different null columns can
    // give the same text. Callers that must see a null in its place wrap the column in
    // coalesce(..., -1).
    static std::string row(int id, const std::string& columns) {
        return one("SELECT concat_ws(' ', " + columns + ") FROM dulvan.grupo WHERE id_grupo=" + std::to_string(id));
    }
};

TEST_F(Grupos, FieldsFollowTheKind) {
    // One flag can stand for several controls: taxa also covers the variation button, dias four
    // fields and contas six.
    struct Case {
        std::string kind;
        bool gerar, resultado, natEstoque, taxa, desconto, dias, contas;
    };
    const Case cases[] = {
        {" Grupo", true, true, true, false, false, false, false},
        {" Subgrupo", false, false, false, true, true, true, true},
    };
    Driver d;
    openForm(d, 0, InsertRecord);
    auto w = d.window("Novo");
    // Both kinds are chosen in the same open window, so the second pass also proves that the
    // fields the group enabled are switched off again, not just that they start disabled.
    for (auto& c : cases) {
        SCOPED_TRACE(c.kind);
        w.choose("Tipo:", c.kind);
        EXPECT_EQ(w.enabled("Gerar Código EAN:"), c.gerar);
        EXPECT_EQ(w.enabled("Resultado:"), c.resultado);
        EXPECT_EQ(w.enabled("Natureza Estoque:"), c.natEstoque);
        EXPECT_EQ(w.enabled("Taxa Contribuição:"), c.taxa);
        EXPECT_EQ(w.enabled("Desconto Máximo:"), c.desconto);
        EXPECT_EQ(w.enabled("Produtos deste SubGrupo com Variação"), c.taxa);
        for (auto* days : {"Mínimo:", "Pedido:", "Máximo:", "Ordem Pauta:"}) EXPECT_EQ(w.enabled(days), c.dias);
        for (auto* f : {"Conta Estoque:", "Conta Despesa:", "Estoque em Poder de Terceiros:",
                        "Estoque de Terceiros em seu Poder:", "Centro de Custo:", "Natureza:"})
            EXPECT_EQ(w.enabled(f), c.contas) << f;
        // Buttons of the accounts tab are off on insert whatever the kind.
        EXPECT_FALSE(w.enabled("&Atualizar Código Contábil nos Produtos"));
        EXPECT_FALSE(w.enabled("Centro de Custos x Conta Contábil"));
    }
    // answered closes the box that is up and gives its text, or an empty string when there is
    // none, so it can follow a cancel whether or not the form asks something.
    w.press("&Cancela");
    answered(d);
}

// Each direction is checked twice: on screen as soon as the kind changes, and in the stored row
// after Ok. The block around each driver ends the first form before the second one opens.
TEST_F(Grupos, KindChangesClearWhatTheNewKindDoesNotKeep) {
    // The group with an EAN range becomes a sub-group: no EAN generation, no range.
    db_->exec("UPDATE dulvan.grupo SET gerar_cod_ean=1, cod_ean1='000000000100', cod_ean2='000000000200' "
              "WHERE id_grupo=1");
    {
        Driver d;
        openForm(d, 1, ChangeRecord);
        auto w = d.window("Editar");
        EXPECT_TRUE(w.enabled("Código EAN Inicial:"));
        w.choose("Tipo:", " Subgrupo");
        EXPECT_EQ(w.shows("Gerar Código EAN:"), "Não");
        EXPECT_EQ(rt::clip(w.shows("Código EAN Inicial:")), "");
        EXPECT_FALSE(w.enabled("Código EAN Final:"));
        w.press("&Ok");
        EXPECT_FALSE(d.hasWindow("Editar"));
    }
    // The two range ends are null now, so concat_ws adds nothing after "2 0"; the values 100 and
    // 200 set above would show here if the save had kept them.
    EXPECT_EQ(row(1, "tipo, gerar_cod_ean, trim(cod_ean1), trim(cod_ean2)"), "2 0");
    // The sub-group becomes a group: no maximum discount, no account links.
    {
        Driver d;
        openForm(d, 2, ChangeRecord);
        auto w = d.window("Editar");
        EXPECT_EQ(w.shows("Desconto Máximo:"), "12,50");
        w.choose("Tipo:", " Grupo");
        EXPECT_EQ(w.shows("Desconto Máximo:"), "0,00");
        w.press("&Ok");
        EXPECT_FALSE(d.hasWindow("Editar"));
    }
    // Here the nulls matter one by one, hence the coalesce: tipo 1, discount 0, then four times -1
    // for the four account links that were removed.
    EXPECT_EQ(row(2, "tipo, desc_max, coalesce(id_ctbconta, -1), coalesce(id_ctbconta_desp, -1), "
                     "coalesce(id_ctbconta_ept, -1), coalesce(id_ctbconta_dtp, -1)"),
              "1 0 -1 -1 -1 -1");
    // Two saves, two change entries: clearing the dependent fields is part of the same save and
    // logs nothing of its own.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log WHERE tabela='grupo' AND operacao='ALT'"), "2");
}

// A refused value is seen by the focus staying on the field. The start must be above zero and the
// end must not fall below the start; accepted values are padded to twelve digits, both on screen
// and in the row.
TEST_F(Grupos, EanRangeIsReformattedAndOrdered) {
    Driver d;
    openForm(d, 1, ChangeRecord);
    auto w = d.window("Editar");
    EXPECT_FALSE(w.enabled("Código EAN Inicial:"));   // not generated: no range
    w.choose("Gerar Código EAN:", "No cadastro produto");
    EXPECT_TRUE(w.enabled("Código EAN Inicial:"));
    w.enter("Código EAN Inicial:", "0");
    EXPECT_EQ(w.focused(), "Código EAN Inicial:");
    w.enter("Código EAN Inicial:", "123");
    EXPECT_EQ(w.shows("Código EAN Inicial:"), "000000000123");
    // 99 is below the start of 123, so the focus stays; 5000 is above it and is accepted as
    // 000000005000.
    w.enter("Código EAN Final:", "99");
    EXPECT_EQ(w.focused(), "Código EAN Final:");
    w.enter("Código EAN Final:", "5000");
    EXPECT_EQ(w.shows("Código EAN Final:"), "000000005000");
    w.press("&Ok");
    EXPECT_FALSE(d.hasWindow("Editar"));
    EXPECT_EQ(row(1, "gerar_cod_ean, cod_ean1, cod_ean2"), "1 000000000123 000000005000");
}

TEST_F(Grupos, AccountsAndCostCentresAreChecked) {
    struct Case {
        const char* field;
        std::string value, message;
    };
    // An empty message means the save must succeed. That case stands last because it really
    // changes sub-group 2, while the refused ones leave the row as they found it.
    const Case cases[] = {
        {"Conta Estoque:", "1000", "Conta contábil inválida!"},                     // synthetic
        {"Conta Despesa:", "4101", "Conta contábil despesa inválida!"},             // another company's chart
        {"Estoque em Poder de Terceiros:", "1000", "Conta contábil estoque em poder de tereceiros inválida!"},
        {"Estoque de Terceiros em seu Poder:", "1000",
         "Conta contábil estoque de terceiros em seu poder de tereceiros inválida!"},
        {"Centro de Custo:", "20", "Centro de Custo Inválido!"},                  // synthetic
        {"Centro de Custo:", "30", ""},                                           // inactive: kept on a change
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value);
        // Read again for each case, so the comparison after a refusal is with the row as it was
        // just before this form opened.
        std::string before = row(2, "id_ctbconta, id_ctbconta_desp, id_ctbconta_ept, id_ctbconta_dtp, cod_ccusto");
        Driver d;
        openForm(d, 2, ChangeRecord);
        auto w = d.window("Editar");
        w.tab("Contas Contábeis");
        // The picker answers with a code that is not there either: a typed
        // code is refused only when saved.
        choose = false;
        w.enter(c.field, c.value);
        w.press("&Ok");
        EXPECT_EQ(answered(d), c.message);
        // On a change the inactive cost centre 30 is accepted, so the form closes and there is
        // nothing to cancel. The insert further down refuses the same code.
        if (c.message.empty()) {
            EXPECT_FALSE(d.hasWindow("Editar"));
            EXPECT_EQ(row(2, "cod_ccusto"), "30");
            continue;
        }
        // A refusal must leave the form open for correction, with the focus on the field at fault,
        // and store none of the typed values.
        EXPECT_TRUE(d.hasWindow("Editar"));
        EXPECT_EQ(w.focused(), c.field);
        EXPECT_EQ(row(2, "id_ctbconta, id_ctbconta_desp, id_ctbconta_ept, id_ctbconta_dtp, cod_ccusto"), before);
        w.press("&Cancela");
        answered(d);
    }
    // A new sub-group with the inactive cost centre is refused; the active one is taken.
    Driver d;
    openForm(d, 0, InsertRecord, 3);
    auto w = d.window("Novo");
    w.type("Nome:", "Agendas");
    w.tab("Contas Contábeis");
    choose = false;
    w.enter("Centro de Custo:", "30");
    w.press("&Ok");
    EXPECT_EQ(answered(d), "Centro de Custo Inativo!");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.grupo WHERE nome='Agendas'"), "0");
    // The refused form is still open with its name filled in, so correcting the one field is
    // enough. The row gets code 4, tipo 2 and cost centre 10, and -1 shows that the account left
    // empty is stored as null.
    w.enter("Centro de Custo:", "10");
    w.press("&Ok");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(one("SELECT concat_ws(' ', codigo, tipo, cod_ccusto, coalesce(id_ctbconta, -1)) FROM dulvan.grupo "
                  "WHERE nome='Agendas'"),
              "4 2 10 -1");
    w.press("&Cancela");
    answered(d);
}

TEST_F(Grupos, AnUnknownAccountIsPickedFromTheChartOfTheAccountingCompany) {
    // The chart searched is that of glo::id_empctb, so it must be set before the form opens.
    // Account 1104 is added to company 7 to give the picker something valid to return.
    glo::id_empctb = 7;
    db_->exec("INSERT INTO calbet.ctbconta (id_ctbconta, id_empresa, codigo, nome, ana_sin) VALUES (9, 7, 1104, 'Sete', 'A')");
    Driver d;
    openForm(d, 2, ChangeRecord);
    auto w = d.window("Editar");
    w.tab("Contas Contábeis");
    accountToPick = 1104;
    w.enter("Conta Estoque:", "1101");   // of company 1's chart only
    // The picker is opened for company 7, which shows that 1101 was looked up there and not found;
    // the code picked then replaces the typed one, padded to six digits.
    EXPECT_EQ(picked, "conta(7)");
    EXPECT_EQ(w.shows("Conta Estoque:"), "001104");
    // The global outlives this test, so it is put back for those that follow.
    glo::id_empctb = 1;
}

TEST_F(Grupos, CodesAreProposedPerHeadOfficeAndCheckedAgainstTheDatabase) {
    Driver d;
    openForm(d, 0, InsertRecord, 2);
    auto w = d.window("Novo");
    EXPECT_EQ(w.shows("Código:"), "000004");   // groups and sub-groups counted together; head office 5 apart
    // The check runs on leaving the field, before any save, and puts the focus back on the code.
    w.enter("Código:", "2");
    EXPECT_EQ(answered(d), "Código já cadastrado!");
    EXPECT_EQ(w.focused(), "Código:");
    w.enter("Código:", "9");   // head office 5's code is free here
    EXPECT_FALSE(d.hasMessage());
    // Another station takes the code meanwhile: the duplicate warning names the key.
    w.type("Nome:", "Canetas");
    // Code 9 passed the check when it was typed. Ok runs the check again, so the row added in
    // between is found before the insert is tried.
    db_->exec("INSERT INTO dulvan.grupo (id_empresa, codigo, nome, tipo, ativo) VALUES (1, 9, 'Outra estação', 1, 1)");
    w.press("&Ok");
    std::string text = answered(d);
    EXPECT_EQ(text, "Código já cadastrado!");
    // A code past 9999 is stored whole.
    w.enter("Código:", "123456");
    w.press("&Ok");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(one("SELECT codigo FROM dulvan.grupo WHERE nome='Canetas'"), "123456");
    w.press("&Cancela");
    answered(d);

    // The first row of a head office is code 1.
    glo::id_empmatriz = 8;
    // The head office is changed before the form opens because the proposal is made on opening.
    // With no rows for office 8 the numbering starts at 1, whatever codes the other offices use.
    openForm(d, 0, InsertRecord, 2);
    EXPECT_EQ(d.window("Novo").shows("Código:"), "000001");
    d.window("Novo").press("&Cancela");
    answered(d);
    glo::id_empmatriz = 1;
}

// The code check can't see a row that another transaction has not committed, so only the unique
// key stops the second insert. The test holds such a row open while the form saves, to reach the
// duplicate key warning instead of the code check's message.
TEST_F(Grupos, TwoStationsWithTheSameProposalGetTheDuplicateKeyWarning) {
    Driver d;
    openForm(d, 0, InsertRecord, 2);
    auto w = d.window("Novo");
    w.type("Nome:", "Canetas");
    // The other station stores code 4 while this one saves: its row is not
    // yet there for the code check, and is there when the insert meets it.
    std::mutex m;
    std::condition_variable cv;
    bool inserted = false;
    // The race needs these statements on a connection of their own. After the insert the
    // transaction stays open, so the form's insert of the same code has to wait for its outcome.
    std::thread other([&] {
        QUERYSQL("BEGIN");
        QUERYSQL("INSERT INTO dulvan.grupo (id_empresa, codigo, nome, tipo, ativo) VALUES (1, 4, 'Outra estação', 1, 1)");
        {
            std::lock_guard g(m);
            inserted = true;
        }
        cv.notify_one();
        // The pause must outlast the form's code check. If the commit came sooner, the check would
        // find code 4 and the box would carry the other message.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        QUERYSQL("COMMIT");
        rt::db::disconnect();
    });
    {
        std::unique_lock g(m);
        // Ok may be pressed only once the rival row is in place. The condition covers both a
        // wake-up without cause and a notify that came before this wait began.
        cv.wait(g, [&] { return inserted; });
    }
    w.press("&Ok");
    other.join();
    // An empty box stands in when no message came up, so the checks below fail with a plain
    // difference.
    auto box = d.hasMessage() ? d.message() : rt::ui::MessageBox{};
    EXPECT_EQ(box.caption, "AVISO! - Chave duplicada");
    EXPECT_NE(box.text.find("Código + Empresa"), std::string::npos) << box.text;
    answered(d);
    EXPECT_TRUE(d.hasWindow("Novo"));
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.grupo WHERE nome='Canetas'"), "0");
    // Ok again: now the code check tells.
    w.press("&Ok");
    EXPECT_EQ(answered(d), "Código já cadastrado!");
    w.press("&Cancela");
    answered(d);
}

// Request 102 forces sub-groups both in the list and in the form it opens. The form stays open
// after each Ok for the next insert, so the kind has to be forced again for every new row.
TEST_F(Grupos, AForcedKindHoldsForEveryRowInsertedAndTheListPositionsOnTheLast) {
    Driver d;
    Picked out;
    openList(d, 102, &out);
    auto l = d.window(" Grupo/Sub-grupo");
    EXPECT_EQ(l.shows("Tipo:"), "Sub-Grupo");
    EXPECT_FALSE(l.enabled("Tipo:"));
    EXPECT_EQ(regtest::columnOf(l, "list", 2), (std::vector<std::string>{"Cadernos"}));
    l.press("&Novo");
    auto w = d.window("Novo");
    EXPECT_EQ(w.shows("Tipo:"), " Subgrupo");
    EXPECT_FALSE(w.enabled("Tipo:"));
    for (auto* name : {"Agendas", "Blocos"}) {
        w.type("Nome:", name);
        w.press("&Ok");
        EXPECT_FALSE(d.hasMessage()) << (d.hasMessage() ? d.message().text : "");
        EXPECT_EQ(w.shows("Tipo:"), " Subgrupo");
        EXPECT_FALSE(w.enabled("Tipo:"));
    }
    w.press("&Cancela");
    answered(d);
    // The two inserts get codes 4 and 5, one after the other, and both are stored with tipo 2.
    EXPECT_EQ(one("SELECT string_agg(codigo || ':' || tipo, ' ' ORDER BY codigo) FROM dulvan.grupo "
                  "WHERE nome IN ('Agendas', 'Blocos')"),
              "4:2 5:2");
    EXPECT_EQ(one("SELECT string_agg(operacao || ':' || id, ' ' ORDER BY id) FROM dulvan.log WHERE tabela='grupo'"),
              "INC:11 INC:12");
    int h = l.highlighted("list");
    // Checked before the cast below: a negative row number turned into size_t would index far
    // outside the list.
    ASSERT_GE(h, 0);
    EXPECT_EQ(rt::clip(l.rows("list")[static_cast<std::size_t>(h)][2]), "Blocos");
    l.press("&Selecionar");
    EXPECT_EQ(out.response, RequestCompleted);
    EXPECT_EQ(out.grupo, 12);
    EXPECT_EQ(out.subgr, 12);   // the chosen row in both buffers
}

// Request 101 settles the kind by itself. Request 4 leaves it to glo::escolha, where 3 gives
// sub-groups, 2 gives groups and 0 leaves the choice open, as request 0 does.
TEST_F(Grupos, TheListsRequestsSettleTheKind) {
    struct Case {
        rt::Long request, escolha;
        std::vector<std::string> names;
        bool kindFree;
    };
    const Case cases[] = {
        {101, 0, {"Papelaria"}, false},
        {4, 3, {"Cadernos"}, false},
        {4, 2, {"Papelaria"}, false},
        {4, 0, {"Papelaria", "Cadernos"}, true},
        {0, 0, {"Papelaria", "Cadernos"}, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.request) + "/" + std::to_string(c.escolha));
        Driver d;
        Picked out;
        openList(d, c.request, &out, c.escolha);
        auto l = d.window(" Grupo/Sub-grupo");
        EXPECT_EQ(regtest::columnOf(l, "list", 2), c.names);
        EXPECT_EQ(l.enabled("Tipo:"), c.kindFree);
        if (c.kindFree) {
            // The list starts with active rows only: two names at first, three once every status
            // is shown.
            l.choose("Situação:", " Todos");
            EXPECT_EQ(regtest::columnOf(l, "list", 2).size(), 3u);   // the inactive group too
        }
        l.press("&Fechar");
        EXPECT_EQ(out.response, RequestCancelled);
        EXPECT_EQ(out.subgr, out.grupo);   // the row the list ended on, in both buffers
    }
}

// The push covers the products of the sub-group (101 to 103) and has two parts: account ids
// written to the products, and the sub-group's cost-centre links copied to each product.
TEST_F(Grupos, AccountPushWritesTheLinkedAccountsAndRebuildsTheProductsCostCentreLinks) {
    Driver d;
    openForm(d, 2, ChangeRecord);
    auto w = d.window("Editar");
    w.tab("Contas Contábeis");
    EXPECT_TRUE(w.enabled("&Atualizar Código Contábil nos Produtos"));
    // Stock and expense set, the other two emptied: two updates only.
    w.enter("Conta Estoque:", "1104");
    w.enter("Conta Despesa:", "3102");
    w.enter("Estoque em Poder de Terceiros:", "0");
    w.enter("Estoque de Terceiros em seu Poder:", "0");
    w.press("&Atualizar Código Contábil nos Produtos");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "Confirme???");
    d.answer(rt::ui::Yes);
    EXPECT_EQ(answered(d), "3 Produto(s) atualizados!");
    // Accounts 1104 and 3102 are stored as ids 7 and 8. The two accounts emptied on the form leave
    // the products' 90 and 91 alone instead of clearing them. Products 104 and 105 have no
    // accounts, so concat_ws prints only their number.
    EXPECT_EQ(one("SELECT string_agg(concat_ws(':', id_erp, id_ctbconta, id_ctbconta_desp, id_ctbconta_ept, "
                  "id_ctbconta_dtp), ' ' ORDER BY id_erp) FROM dulvan.produto"),
              "101:7:8:90:91 102:7:8:90:91 103:7:8:90:91 104 105");
    // Each of the three products ends with the same two links as subgr#2, 10:1101 and 30:3101. The
    // links of product 104 and those kept under company 2 stay as they are.
    EXPECT_EQ(one("SELECT string_agg(concat_ws(':', id_empresa, trim(origem), cod_ccusto, cod_ctbconta), ' ' "
                  "ORDER BY id_empresa, origem, cod_ccusto) FROM dulvan.ccustoxctb"),
              "1:prod#101:10:1101 1:prod#101:30:3101 1:prod#102:10:1101 1:prod#102:30:3101 "
              "1:prod#103:10:1101 1:prod#103:30:3101 1:prod#104:10:1101 1:subgr#2:10:1101 1:subgr#2:30:3101 "
              "2:prod#102:10:1101");
    // The sub-group row is written by Ok, not by the button.
    EXPECT_EQ(row(2, "id_ctbconta"), "1");
    w.press("&Ok");
    // Now the typed accounts reach the sub-group too; the -1 shows that an account entered as 0 is
    // stored as null.
    EXPECT_EQ(row(2, "id_ctbconta, id_ctbconta_desp, coalesce(id_ctbconta_ept, -1)"), "7 8 -1");
}

// The trigger makes every insert of a cost-centre link fail, so the push breaks off partway.
// Whatever it had already done to links or products must be undone with it.
TEST_F(Grupos, AFailedStatementOfTheAccountPushChangesNothing) {
    db_->exec("CREATE OR REPLACE FUNCTION dulvan.falha() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
              "RAISE EXCEPTION 'falha de teste'; END $$");
    db_->exec("CREATE TRIGGER falha BEFORE INSERT ON dulvan.ccustoxctb FOR EACH ROW EXECUTE FUNCTION dulvan.falha()");
    // Taken before the push, so links deleted ahead of the failing insert would show as missing
    // afterwards.
    std::string links = one("SELECT string_agg(trim(origem) || cod_ccusto, ' ' ORDER BY id_ccustoxctb) FROM dulvan.ccustoxctb");
    Driver d;
    openForm(d, 2, ChangeRecord);
    auto w = d.window("Editar");
    w.tab("Contas Contábeis");
    w.enter("Conta Estoque:", "1104");
    w.press("&Atualizar Código Contábil nos Produtos");
    d.answer(rt::ui::Yes);
    std::string text = answered(d);
    EXPECT_NE(text.find("falha de teste"), std::string::npos) << text;
    EXPECT_NE(text.find("Nenhum produto foi alterado."), std::string::npos) << text;
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(one("SELECT string_agg(trim(origem) || cod_ccusto, ' ' ORDER BY id_ccustoxctb) FROM dulvan.ccustoxctb"),
              links);
    // No product had a stock account before, so a single one found here would be an update that
    // survived the failure.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.produto WHERE id_ctbconta IS NOT NULL"), "0");
    // Nothing was left open on the form's connection: its save still works.
    w.press("&Ok");
    EXPECT_FALSE(d.hasWindow("Editar"));
    EXPECT_EQ(row(2, "id_ctbconta"), "7");
}

TEST_F(Grupos, CostCentrePushWritesEveryLocalRecordOfTheSubgroup) {
    // The sub-group gets its cost centre and nature before the form opens, since the push sends
    // the values the form has loaded.
    db_->exec("UPDATE dulvan.grupo SET cod_ccusto=10, id_natureza=6 WHERE id_grupo=2");
    // The hash covers the text of whole rows, so a change in any column of any product would alter
    // it, not only in the two the button deals with.
    const std::string stored = "SELECT md5(string_agg(p::text, ',' ORDER BY id_produto)) FROM dulvan.produto p";
    std::string before = one(stored);
    Driver d;
    openForm(d, 2, ChangeRecord);
    auto w = d.window("Editar");
    w.tab("Contas Contábeis");
    EXPECT_EQ(rt::clip(w.shows("Natureza:")), "000006");
    w.press("&Atualizar C. Custo e Natureza nos Produtos");
    d.answer(rt::ui::Yes);
    EXPECT_EQ(answered(d), "3 Produto(s) atualizados!");
    w.press("&Cancela");
    answered(d);
    rt::db::TableOf<ProdutoRecord> p;
    ASSERT_EQ(p.open(), 0);
    std::string seen;
    // Reads the local product records in id order until next gives a nonzero result, which ends
    // the loop.
    p.set("KEYID");
    while (p.next() == 0)
        seen += std::to_string(p.rec.id) + ":" + std::to_string(p.rec.cod_ccusto) + ":" +
                std::to_string(p.rec.id_natureza) + " ";
    p.close();
    // The three products of the sub-group carry cost centre 10 and nature 6; 104 keeps its zeros,
    // so the push did not reach beyond the sub-group.
    EXPECT_EQ(seen, "101:10:6 102:10:6 103:10:6 104:0:0 ");
    // The database's products are not touched by this button.
    EXPECT_EQ(one(stored), before);
}

TEST_F(Grupos, CostCentreLinksOpenWithTheSubgroupsOrigin) {
    Driver d;
    openForm(d, 2, ChangeRecord);
    auto w = d.window("Editar");
    w.tab("Contas Contábeis");
    w.press("Centro de Custos x Conta Contábil");
    // The links are kept under an origin made of "subgr#" and the row's id, the same text the
    // account push reads them by, so this screen must open with exactly that key.
    EXPECT_EQ(picked, "links(subgr#2)");
    w.press("&Cancela");
    answered(d);
}

}  // namespace

// The code check's own query refused by the server (only that statement
// fails): its words are shown, the code is not taken as free and
// nothing is stored.
TEST_F(Grupos, AFailedCodeCheckKeepsTheCodeAndStoresNothing) {
    // A count(*) of the schema the database searches before pg_catalog: it
    // counts as the built-in one, and fails for the code check's statement.
    db_->exec("CREATE FUNCTION compat.contagem_final(bigint) RETURNS bigint LANGUAGE plpgsql AS $$ BEGIN "
              "IF current_query() LIKE '%count(*) FROM dulvan.grupo WHERE%' THEN "
              "RAISE EXCEPTION 'contagem recusada'; END IF; RETURN $1; END $$; "
              "CREATE AGGREGATE compat.count(*) (SFUNC = int8inc, STYPE = bigint, INITCOND = '0', "
              "FINALFUNC = compat.contagem_final)");
    // The destructor also runs when an ASSERT leaves the test early, so the replaced count cannot
    // reach later tests. It is declared before the driver and so runs after the driver is gone.
    // The aggregate goes first because it depends on the function.
    struct Drop {
        lumo::test::Database* db;
        ~Drop() { db->exec("DROP AGGREGATE compat.count(*); DROP FUNCTION compat.contagem_final(bigint)"); }
    } drop{db_};
    // This count also goes through the replaced aggregate but succeeds: its text has no WHERE
    // after the table name, so the pattern does not match. The same holds for the count at the
    // end.
    const std::string before = one("SELECT count(*) FROM dulvan.grupo");
    Driver d;
    openForm(d, 0, InsertRecord, 2);
    auto w = d.window("Novo");
    w.type("Nome:", "Canetas");
    // The check has two ways in, leaving the code field and pressing Ok, and both must report the
    // failure and return to the code.
    for (bool byOk : {false, true}) {
        SCOPED_TRACE(byOk ? "Ok" : "typed");
        if (byOk) {
            w.press("&Ok");
        } else {
            w.enter("Código:", "2");   // taken: the count reads its row
        }
        ASSERT_TRUE(d.hasMessage());
        EXPECT_NE(d.message().text.find("contagem recusada"), std::string::npos) << d.message().text;
        d.answer(rt::ui::Ok);
        EXPECT_FALSE(d.hasMessage());   // one answer: the failure, not a second box
        EXPECT_EQ(w.focused(), "Código:");
    }
    w.press("&Cancela");
    answered(d);
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.grupo"), before);
}
