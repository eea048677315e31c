// Operation types through the headless driver on the real database: the id
// proposal, the CFOP check and lookups, the save of the type with its
// accounting row and pairs in one transaction, the delete, the CFOP rows
// with their shared credit accounts, and the list as browser and picker.
#include <string>
#include <vector>

#include "registers/fiscal/tes_sets.h"
#include "runtime/ini/ini.h"
#include "tests/registers/operation_types.h"

using namespace registers;
using namespace testest;

namespace {

// These two lists are addressed by their tip, and the constants keep that text in one place for
// all the tests.
constexpr const char* Pairs = "tip:Pares de ST Exclusiva";
constexpr const char* CfopRows = "tip:Linhas CFOP do tipo";

// The tests work on the real form and list and then compare the stored rows. The helpers reduce a
// type's accounting row and its tax-rule pairs to one line of text each, so a whole set is
// compared at once, including the difference between NULL, zero and blank.
class Tes : public testest::Fixture {
protected:
    // The type's own accounting row is the one with cfop 0; rows for a particular CFOP live in the
    // same table. A NULL account or history reads "-" and a NULL code "N", so a NULL can be told
    // from a blank. Type 1 starts as "1101 10 2101 20 N N N N".
    static std::string ownRow(rt::Long company, rt::Long id) {
        return one("SELECT coalesce(conta_deb_ctb,'-') || ' ' || coalesce(hist_deb_ctb,'-') || ' ' ||"
                   " coalesce(conta_cre_ctb,'-') || ' ' || coalesce(hist_cre_ctb,'-') || ' ' ||"
                   " coalesce(cod_conta_icms_deb::text,'N') || ' ' || coalesce(cod_conta_pis_deb::text,'N') || ' ' ||"
                   " coalesce(cod_conta_cofins_deb::text,'N') || ' ' || coalesce(cod_acum_av::text,'N')"
                   " FROM calbet.tesxctb WHERE cfop=0 AND id_empresa=" + std::to_string(company) +
                   " AND id_tes=" + std::to_string(id));
    }
    // Lists company 1's pairs in order of the product rule as rule>exclusive. Type 1 starts as
    // "10>20,11>N", where N is NULL; a stored zero reads 0 instead, a difference several tests
    // rely on.
    static std::string pairs(rt::Long code) {
        return one("SELECT string_agg(cod_st || '>' || coalesce(cod_st_exclusivo::text, 'N'), ',' ORDER BY cod_st)"
                   " FROM dulvan.stxtes WHERE id_empresa=1 AND cod_tes=" + std::to_string(code));
    }
};

TEST(TesSets, ACompanyAbove9000KeepsItsAccountingRowsUnderTheOne9000Below) {
    // The boundary matters: 9000 itself is not mapped, while 9001 becomes 1 and 9012 becomes 12.
    struct Case {
        rt::Long company, accounting;
    } cases[] = {{1, 1}, {9000, 9000}, {9001, 1}, {9012, 12}};
    for (auto& c : cases) EXPECT_EQ(tes_sets::accountingCompany(c.company), c.accounting) << c.company;
}

TEST_F(Tes, TheIdProposedIsAboveTheHighestTypeAndTheRowsItLeftBehind) {
    struct Case {
        const char* setup;
        rt::Long proposed;
    } cases[] = {
        {"", 58},                                                          // 57 is the highest, 3..56 free
        {"DELETE FROM calbet.tes; DELETE FROM dulvan.tesxcfop; DELETE FROM dulvan.stxtes", 1},   // empty: 1
        {"INSERT INTO dulvan.tesxcfop (id_empresa, cod_tes, cfop, origem_destino, contribuinte_icms, tipo_produto,"
         " cst_icms) VALUES (1, 60, 5102, 'D', 1, 'R', '00')", 61},         // a deleted type's CFOP rows
        {"INSERT INTO dulvan.stxtes (id_empresa, cod_st, cod_tes) VALUES (1, 10, 70)", 71},   // and its pairs
        {"INSERT INTO dulvan.stxtes (id_empresa, cod_st, cod_tes) VALUES (2, 10, 90)", 71},   // another company's
    };
    // The cases build on one another without a reset, so their order matters. After the second one
    // empties the tables, the leftover CFOP row for 60 gives 61 and the pair for 70 gives 71.
    // Company 2's pair for 90 is then present too but must not raise company 1's proposal.
    for (auto& c : cases) {
        SCOPED_TRACE(c.setup);
        if (*c.setup) db_->exec(c.setup);
        EXPECT_EQ(tes_sets::proposedId(1), c.proposed);
    }
    // The form proposes it, with the new type's defaults.
    Driver d;
    // The form sees the rows left by the last case, so it proposes 71 as well. The id stays open
    // to change, and cancelling the untouched form asks nothing.
    openForm(d, 0, InsertRecord);
    auto w = d.window("Novo");
    EXPECT_EQ(w.shows("Id:"), "000071");
    EXPECT_TRUE(w.enabled("Id:"));
    w.press("&Cancela");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_FALSE(d.hasWindow("Novo"));
}

TEST_F(Tes, CfopsAreCheckedInTheComplementThenByTheirFourDigits) {
    struct Case {
        // 510201 and 510299 both pass, and an empty entry is allowed because the field is
        // optional. 999901 and 120201 are refused.
        const char* typed;
        bool refused;
    } cases[] = {{"510201", false}, {"510299", false}, {"", false}, {"999901", true}, {"120201", true}};
    Driver d;
    openForm(d, 1, ChangeRecord);
    auto w = d.window("Editar");
    for (auto& c : cases) {
        SCOPED_TRACE(c.typed);
        w.enter("CFOP Fora:", c.typed);
        EXPECT_EQ(answer(d), c.refused ? "CFOP inválido!!!" : "");
        // A refused code keeps the focus in the field and an accepted one lets it move on, so the
        // comparison must equal the refused flag in both directions.
        EXPECT_EQ(w.focused() == "CFOP Fora:", c.refused);
    }
    // Letters are not a number.
    w.enter("CFOP Fora:", "61A2");
    // A malformed number is held in the field; only the focus is checked here, not a message.
    EXPECT_EQ(w.focused(), "CFOP Fora:");
    w.press("&Cancela");
}

TEST_F(Tes, LookupsTakeTheFoundCodeOrTheOneChosenAndCancelKeepsTheFocus) {
    Driver d;
    openForm(d, 1, ChangeRecord);
    auto w = d.window("Editar");
    // The three entries cover the three ways out of a lookup: a known code is accepted directly,
    // an unknown one takes the row selected in the list, here 7 in place of the typed 6, and a
    // cancelled list returns to the field.
    w.enter("Centro de Custo:", "5");          // found: no list
    EXPECT_FALSE(d.hasWindow("BROWSECCUSTO"));
    EXPECT_EQ(w.shows("Centro de Custo:"), "000005");
    w.enter("Centro de Custo:", "6");          // absent: the list, chosen
    ASSERT_TRUE(d.hasWindow("BROWSECCUSTO"));
    d.window("BROWSECCUSTO").press("&Selecionar");
    EXPECT_EQ(w.shows("Centro de Custo:"), "000007");
    w.enter("Centro de Custo:", "8");          // cancelled: the focus stays
    d.window("BROWSECCUSTO").press("&Cancelar");
    EXPECT_EQ(w.focused(), "Centro de Custo:");

    // The tax rule of a pair through the real list.
    w.tab("ST Exclusiva");
    // Rule 99 does not exist, so leaving the field opens the list of rules.
    w.enter("ST Produto:", "99");
    ASSERT_TRUE(d.hasWindow(" Situação Tributária"));
    auto rules = d.window(" Situação Tributária");
    // This tab orders the rules by code, which makes row 3 code 30.
    rules.tab("Código");
    rules.doubleClick("list", 3);               // codes 10, 11, 20, 30
    EXPECT_EQ(w.shows("ST Produto:"), "000030");
    w.press("&Cancela");
}

TEST_F(Tes, PairsAreCheckedAndKeptInOrderAndALinkWithoutExclusiveRuleIsWrittenBack) {
    Driver d;
    rt::Long response = 0;
    openForm(d, 1, ChangeRecord, &response);
    auto w = d.window("Editar");
    w.tab("ST Exclusiva");
    // Each pair takes two lines, so rows 0 and 1 belong to rule 10 and rows 2 and 3 to rule 11.
    // Row 3 reads just "Para:" because rule 11 has no exclusive rule.
    EXPECT_EQ(w.rows(Pairs).size(), 4u);   // two pairs, "De" and "Para" each
    EXPECT_EQ(w.rows(Pairs)[3][1], "Para:");
    // A code typed is looked up on leaving it; a rule removed meanwhile by
    // another station is refused by the check of &Gravar.
    struct Case {
        const char *rule, *exclusive, *removed, *message;
    } cases[] = {
        {"30", "20", "30", "ST Produto Inválida!"},
        {"30", "20", "20", "ST Exclusiva Inválida!"},
        {"10", "30", "", "ST Produto já informado!"},
        {"30", "20", "", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Both codes still exist while they are typed, so the lookups accept them. In the first
        // two cases the rule is then moved to company 2, which only the check on saving the pair
        // can notice, and it is moved back before the next case. The third fails because rule 10
        // already has a pair; the last adds 30>20.
        w.enter("ST Produto:", c.rule);
        w.enter("ST Exclusiva:", c.exclusive);
        if (*c.removed) db_->exec(std::string("UPDATE dulvan.st SET id_empresa=2 WHERE codigo=") + c.removed);
        w.press("&Gravar");
        EXPECT_EQ(answer(d), c.message);
        if (*c.removed) db_->exec(std::string("UPDATE dulvan.st SET id_empresa=1 WHERE codigo=") + c.removed);
    }
    EXPECT_EQ(w.rows(Pairs).size(), 6u);
    EXPECT_EQ(w.rows(Pairs)[4][0], "000030");
    EXPECT_EQ(w.rows(Pairs)[4][1], "De: Outra regra");
    // Either line of a pair removes it.
    w.highlight(Pairs, 1);
    // The highlighted row 1 is the second line of rule 10's pair. Removing it takes both lines, so
    // six rows become four.
    w.press("E&xcluir");
    EXPECT_EQ(w.rows(Pairs).size(), 4u);
    w.press("&Ok");
    EXPECT_EQ(answer(d), "");
    EXPECT_EQ(response, RequestCompleted);
    // The pair for rule 11 was not touched, yet its NULL comes back as 0: saving writes the
    // remaining pairs again, and a missing exclusive rule is written as zero.
    EXPECT_EQ(pairs(1), "11>0,30>20");
}

TEST_F(Tes, APairOnlyChangeAuditsAndRewritesTheSetsButNotTheTypesRow) {
    // xmin is PostgreSQL's record of the transaction that wrote this version of the row. If it is
    // the same after the save, no update touched the type's row, even one writing equal values.
    std::string before = one("SELECT xmin FROM calbet.tes WHERE id_tes=1");
    Driver d;
    openForm(d, 1, ChangeRecord);
    auto w = d.window("Editar");
    w.tab("ST Exclusiva");
    // Row 2 is the first line of rule 11's pair, so only 10>20 remains.
    w.highlight(Pairs, 2);
    w.press("E&xcluir");
    w.press("&Ok");
    EXPECT_FALSE(d.hasWindow("Editar"));
    EXPECT_EQ(one("SELECT xmin FROM calbet.tes WHERE id_tes=1"), before);
    EXPECT_EQ(pairs(1), "10>20");
    // The change is audited under the type although its own row was not written.
    EXPECT_EQ(one("SELECT operacao || ' ' || tabela || ' ' || id || ' ' || descricao FROM dulvan.log"),
              "ALT tes 1 Venda de mercadoria/CTR: 0/Baixa CTR: 0/ST.Exc: 0");
    EXPECT_EQ(ownRow(1, 1), "1101 10 2101 20 N N N N");
}

TEST_F(Tes, AFailedAccountingWriteKeepsTheOldRowsAndTheFormOpen) {
    // The accounting row of type 1 cannot be inserted now.
    db_->exec("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
              " RAISE EXCEPTION 'conta recusada'; END $$;"
              "CREATE TRIGGER refuse BEFORE INSERT ON calbet.tesxctb FOR EACH ROW EXECUTE FUNCTION refuse()");
    Driver d;
    rt::Long response = 0;
    openForm(d, 1, ChangeRecord, &response);
    auto w = d.window("Editar");
    // The save now changes the description and a pair as well as writing the accounting row. Each
    // can be checked separately after the failure, so a partial commit would show.
    w.enter("Descrição:", "Venda alterada");
    w.tab("ST Exclusiva");
    w.highlight(Pairs, 0);
    w.press("E&xcluir");
    w.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_NE(d.message().text.find("conta recusada"), std::string::npos);
    d.answer(rt::ui::Ok);
    while (d.hasMessage()) d.answer(rt::ui::Ok);
    EXPECT_TRUE(d.hasWindow("Editar"));
    EXPECT_EQ(one("SELECT rtrim(descr) FROM calbet.tes WHERE id_tes=1"), "Venda de mercadoria");
    EXPECT_EQ(ownRow(1, 1), "1101 10 2101 20 N N N N");
    // Rule 11 still reads N, not 0, so even the rewriting of the untouched pair was undone.
    EXPECT_EQ(pairs(1), "10>20,11>N");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log"), "0");
    // With the trigger gone the same input saves.
    db_->exec("DROP TRIGGER refuse ON calbet.tesxctb; DROP FUNCTION refuse()");
    // The form kept the typed description and the removed pair, so pressing Ok again is enough.
    // This time the result is "11>0", with the NULL written as zero.
    w.press("&Ok");
    EXPECT_FALSE(d.hasWindow("Editar"));
    EXPECT_EQ(response, RequestCompleted);
    EXPECT_EQ(one("SELECT rtrim(descr) FROM calbet.tes WHERE id_tes=1"), "Venda alterada");
    EXPECT_EQ(pairs(1), "11>0");
}

TEST_F(Tes, AnEntryOfNatureNormalSavesNoPisOrCofinsAccountAndReliefNeedsReasonAndRemark) {
    Driver d;
    openForm(d, 2, ChangeRecord);
    auto w = d.window("Editar");
    w.tab("Contabilidade");
    // The PIS account is disabled for this type, and the saved row must end with N for both PIS
    // and COFINS.
    EXPECT_FALSE(w.enabled("Conta Contábil do PIS:"));
    EXPECT_EQ(w.shows("Conta Contábil do ICMS:"), "0000003101");
    // Extended codes are numbers: letters are refused.
    w.enter("Código Exportação Fiscal:", "12A");
    EXPECT_EQ(w.focused(), "Código Exportação Fiscal:");
    w.enter("Código Exportação Fiscal:", "123");
    w.tab("SUFRAMA / ALC");
    w.enter("Desconto ICMS:", "1,5");
    w.enter("Desconto PIS:", "0,65");
    w.enter("Desconto COFINS:", "3");
    // The discounts make two further fields required, and Ok stops on one at a time: first the
    // reason, then the remark. The form closes only after both are filled.
    w.press("&Ok");
    EXPECT_EQ(w.focused(), "Motivo da Desoneração:");
    w.choose("Motivo da Desoneração:", "07-SUFRAMA");
    w.press("&Ok");
    EXPECT_EQ(w.focused(), "Inf. Complementar NF:");
    w.enter("Inf. Complementar NF:", "1");
    w.press("&Ok");
    EXPECT_FALSE(d.hasWindow("Editar"));
    // The ICMS account 3101 and the export code 123 are stored, with the PIS and COFINS accounts
    // between them left NULL.
    EXPECT_EQ(ownRow(1, 2), "1101 10 2101 20 3101 N N 123");
    // The PIS discount goes into desc_pis_cofins and the COFINS one into desc_cofins. The distinct
    // values 0.65 and 3.00 would reveal a swap, and "07-SUFRAMA" is stored as the number 7.
    EXPECT_EQ(one("SELECT desc_icms || ' ' || desc_pis_cofins || ' ' || desc_cofins || ' ' || cod_mot_deson"
                  " FROM calbet.tes WHERE id_tes=2"),
              "1.50 0.65 3.00 7");
    // Read back as saved.
    openForm(d, 2, ViewRecord);
    auto v = d.window("View Record");
    v.tab("SUFRAMA / ALC");
    EXPECT_EQ(v.shows("Desconto PIS:"), "0,65");
    EXPECT_EQ(v.shows("Desconto COFINS:"), "3,00");
    v.press("&Cancela");
}

TEST_F(Tes, ADuplicateStartsAsANewExitWithTheSourcesOtherFieldsAndWithoutItsCfopTab) {
    Driver d;
    rt::Long response = 0;
    // The first lambda reads type 57 into the shared record before the form starts in insert mode.
    // The filled record is what makes this insert a duplicate rather than an empty new type.
    regtest::startWith(d, updTES, InsertRecord,
                       [] {
                           tes.open();
                           tes.clear();
                           tes.rec.id_tes = 57;
                           tes.get("KEYID");
                       },
                       {}, &response);
    auto w = d.window("Novo");
    // The copy gets the next free id, 58, in place of the source's 57, and becomes an exit
    // although 57 is an entry. The description is kept, and its apostrophe must get through the
    // SQL of the save.
    EXPECT_EQ(w.shows("Id:"), "000058");
    EXPECT_EQ(w.shows("Tipo:"), " Saída");
    EXPECT_EQ(w.shows("Descrição:"), "D'Água 50% devolução");
    w.tab("CFOP");
    EXPECT_FALSE(w.enabled("&Novo"));
    // The source's CFOP rows are not taken over, and none can be added while the copy is unsaved.
    EXPECT_TRUE(w.rows(CfopRows).empty());
    w.press("&Ok");
    EXPECT_EQ(answer(d), "");
    EXPECT_FALSE(d.hasWindow("Novo"));
    EXPECT_EQ(one("SELECT codigo || ' ' || tipo || ' ' || ativo || ' ' || calc_icms || ' ' || atual_estoque ||"
                  " ' ' || natureza FROM calbet.tes WHERE id_tes=58"),
              "58 S 1 1 1 N");
    // The eight spaces are the four separators and the blank texts between them. NULLs would have
    // shown as "-".
    EXPECT_EQ(ownRow(1, 58), "        N N N N");   // blank codes, written quoted
}

TEST_F(Tes, ControlsFollowTheTypeAndAFinalConsumerTypeAsksAboutTheIpiBase) {
    Driver d;
    rt::Long response = 0;
    openForm(d, 1, ChangeRecord, &response);
    auto w = d.window("Editar");
    EXPECT_FALSE(w.enabled("Local Transferência:"));
    // Choosing a transfer opens the transfer location, and the press on the SPED tab does the same
    // for the adjustment code. The stock choice is set back to 1 before saving.
    w.choose("Atualiza Estoque:", "2-Transferência");
    EXPECT_TRUE(w.enabled("Local Transferência:"));
    w.tab("SPED");
    EXPECT_FALSE(w.enabled("Código de Ajuste:"));
    w.press("Gera Débito Especial SPED");
    EXPECT_TRUE(w.enabled("Código de Ajuste:"));
    w.tab("TES");
    w.choose("Atualiza Estoque:", "1-Sim");
    w.press("Consumidor Final");
    w.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "Atenção");
    // Answering No cancels the save and leads to the IPI field. The second Ok asks again, and Yes
    // saves the type with the IPI still outside the base, hence "1 0" below.
    EXPECT_EQ(answer(d, rt::ui::No),
              "Se TES válido p/ consumidor final o valor do IPI deve compor a Base do ICMS!|Confirma mesmo assim?");
    EXPECT_EQ(w.focused(), "Soma IPI na Base do ICMS");
    w.press("&Ok");
    answer(d, rt::ui::Yes);
    EXPECT_FALSE(d.hasWindow("Editar"));
    EXPECT_EQ(one("SELECT tes_valida_cons_final || ' ' || coalesce(soma_ipi, 0) FROM calbet.tes WHERE id_tes=1"), "1 0");
}

TEST_F(Tes, AnotherStationsSameIdIsADuplicate) {
    Driver d;
    openForm(d, 0, InsertRecord);
    auto w = d.window("Novo");
    // The form proposed 58 when it opened, and another station takes it before the save. The
    // database's key therefore decides, not the proposal.
    db_->exec("INSERT INTO calbet.tes (id_tes, id_empresa, codigo, descr) VALUES (58, 1, 58, 'Outra estação')");
    w.enter("Descrição:", "Minha");
    w.press("&Ok");
    EXPECT_EQ(answer(d), "Impossivel gravar registro, chave duplicada ao gravar: Id");
    EXPECT_TRUE(d.hasWindow("Novo"));
    // The refused type must not leave an accounting row behind.
    EXPECT_EQ(one("SELECT count(*) FROM calbet.tesxctb WHERE id_tes=58"), "0");
    w.press("&Cancela");
}

TEST_F(Tes, DeleteRemovesEveryCompanysAccountingRowsAndKeepsPairsAndCfopRows) {
    Driver d;
    rt::Long response = 0;
    openForm(d, 1, DeleteRecord, &response);
    ASSERT_TRUE(d.hasMessage());
    // Ok confirms the deletion; nothing is typed in a delete form.
    d.answer(rt::ui::Ok);
    EXPECT_EQ(response, RequestCompleted);
    EXPECT_EQ(one("SELECT count(*) FROM calbet.tes WHERE id_tes=1"), "0");
    EXPECT_EQ(one("SELECT count(*) FROM calbet.tesxctb WHERE id_tes=1"), "0");
    // The one row left belongs to type 2. Type 1's rows are counted above without a company
    // filter, so they must be gone for every company.
    EXPECT_EQ(one("SELECT count(*) FROM calbet.tesxctb"), "1");
    // These leftovers are why the id proposal also looks at the pairs and the CFOP rows: reusing
    // the id would attach them to a new type.
    EXPECT_EQ(pairs(1), "10>20,11>N");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.tesxcfop WHERE cod_tes=1"), "3");
    EXPECT_EQ(one("SELECT operacao || ' ' || descricao FROM dulvan.log"), "EXC Venda de mercadoria");

    // A delete that fails offers to try again, with no transaction left
    // open while it asks; No ends it.
    db_->exec("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
              " RAISE EXCEPTION 'apagar recusado'; END $$;"
              "CREATE TRIGGER refuse BEFORE DELETE ON calbet.tes FOR EACH ROW EXECUTE FUNCTION refuse()");
    openForm(d, 2, DeleteRecord, &response);
    d.answer(rt::ui::Ok);
    bool asked = false;
    // The failure may raise more than one message, so the loop accepts each until the retry
    // question, which gets No.
    while (d.hasMessage()) {
        bool retry = d.message().text.find("Deseja tentar excluir novamente") != std::string::npos;
        if (retry) {
            asked = true;
            // Counts the sessions of this database that hold an open transaction without working,
            // including failed ones, since the pattern matches both states. Zero while the
            // question is up shows that no locks wait for the user's answer.
            EXPECT_EQ(one("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND state LIKE 'idle in transaction%'"), "0");
        }
        d.answer(retry ? rt::ui::No : rt::ui::Ok);
    }
    EXPECT_TRUE(asked);
    EXPECT_EQ(response, RequestCancelled);
    EXPECT_EQ(one("SELECT count(*) FROM calbet.tes WHERE id_tes=2"), "1");
    // The accounting row is still there beside the type, so the two are deleted together or not at
    // all.
    EXPECT_EQ(one("SELECT count(*) FROM calbet.tesxctb WHERE id_tes=2"), "1");
    db_->exec("DROP TRIGGER refuse ON calbet.tes; DROP FUNCTION refuse()");
}

// ---- CFOP rows ----------------------------------------------------------------

TEST_F(Tes, CfopRowsListTheTypesRowsByTheirFilterAndShowTheirCodes) {
    Driver d;
    openForm(d, 1, ChangeRecord);
    auto w = d.window("Editar");
    w.tab("CFOP");
    EXPECT_EQ(regtest::columnOf(w, CfopRows, 4), (std::vector<std::string>{"00", "10"}));
    EXPECT_EQ(regtest::columnOf(w, CfopRows, 0), (std::vector<std::string>{"5.102", "5.102"}));
    w.choose("Listar:", "Todos");
    EXPECT_EQ(regtest::columnOf(w, CfopRows, 4), (std::vector<std::string>{"00", "10", "101"}));
    // The trailing blank is part of the item's text.
    w.choose("Listar:", "Inativos ");
    EXPECT_EQ(regtest::columnOf(w, CfopRows, 3), (std::vector<std::string>{"Produto Acabado"}));
    w.press("&Cancela");
}

TEST_F(Tes, ACfopRowsCreditAccountIsSharedByItsCfopAndProductType) {
    // By the mapping of companies above 9000, the accounting row of this test must appear under
    // company 1.
    glo::id_empresa = 9001;   // writes under company 1
    Driver d;
    openForm(d, 1, ChangeRecord);
    auto w = d.window("Editar");
    w.tab("CFOP");
    // A copy of the first row: the same combination is a duplicate.
    w.highlight(CfopRows, 0);
    w.press("Duplica");
    auto r = d.window("Novo");
    EXPECT_EQ(r.shows("CFOP:"), "5.102");
    r.tab("Contábil");
    EXPECT_EQ(r.shows("Conta Crédito:"), "0000000000");
    r.press("&Ok");
    // The unchanged copy matches the first row in every field of the key. Changing the CST alone
    // then makes it a new combination.
    EXPECT_EQ(answer(d),
              "Impossivel gravar registro, chave duplicada ao gravar: "
              "Empresa + TES + ST + Origem/Destino + Contr. ICMS + Tipo Produto + CST ICMS");
    r.tab("TES x CFOP");
    r.choose("CST:", "101 - Com permissão de crédito");
    EXPECT_EQ(r.items("CST:").size(), 14u);   // 11 codes, the two valid Simples codes and NA
    r.tab("Contábil");
    r.enter("Conta Crédito:", "4102");
    r.press("&Ok");
    EXPECT_EQ(answer(d), "");
    EXPECT_FALSE(d.hasWindow("Novo"));
    // The aggregate would list a second row, so "1:4102" proves there is a single account for the
    // CFOP and that it is stored under company 1.
    EXPECT_EQ(one("SELECT string_agg(id_empresa || ':' || conta_cre_ctb, ',') FROM calbet.tesxctb WHERE cfop=5102"),
              "1:4102");
    EXPECT_EQ(one("SELECT operacao || ' ' || descricao FROM dulvan.log"), "INC 1 - 5102 - D - 1 - R - 101");
    EXPECT_EQ(w.rows(CfopRows).size(), 3u);

    // Deleting one of the rows sharing CFOP and product type keeps the account.
    w.highlight(CfopRows, 0);
    w.key(CfopRows, rt::ui::Key::Delete);
    d.answer(rt::ui::Ok);
    // Two rows for the CFOP remain after the deletion, and the account must stay for them.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.tesxcfop WHERE cod_tes=1 AND cfop=5102"), "2");
    EXPECT_EQ(one("SELECT conta_cre_ctb FROM calbet.tesxctb WHERE cfop=5102"), "4102");
    // The last one takes it along.
    for (int i = 0; i < 2; ++i) {
        // The list moves up after each deletion, so row 0 is the next one to go.
        w.highlight(CfopRows, 0);
        w.key(CfopRows, rt::ui::Key::Delete);
        d.answer(rt::ui::Ok);
    }
    EXPECT_EQ(one("SELECT count(*) FROM calbet.tesxctb WHERE cfop=5102"), "0");
    w.press("&Cancela");
}

// ---- the list ------------------------------------------------------------------

TEST_F(Tes, TheListFiltersByKindStateDescriptionAndCfop) {
    rt::ini::put("vrktov.ini", "TES", "Ordem", "9");   // not a tab: the CFOP tab
    Driver d;
    openList(d);
    auto w = d.window("Tipo Entrada/Saída");
    // The CFOP tab searches 0 at first: the types without a CFOP.
    EXPECT_EQ(regtest::columnOf(w, "list", 0), (std::vector<std::string>{"000002"}));   // 57 is inactive
    // The description search matches from the start and ignores case: "ven" finds type 1, while
    // "NORMAL" does not find "Entrada Normal". A CFOP is found with or without its dot, and an
    // empty one finds the types that have none. The apostrophe and percent sign are taken
    // literally.
    struct Case {
        const char *tab, *kind, *state, *entry, *text;
        std::vector<std::string> codes;
    } cases[] = {
        {"CFOP", "Todos", "Todos", "CFOP:", "", {"000057", "000002"}},
        {"CFOP", "Todos", "Todos", "CFOP:", "5.102", {"000001"}},
        {"CFOP", "Todos", "Todos", "CFOP:", "1102", {"000002"}},
        {"Descrição", "Todos", "Todos", "Descrição:", "", {"000057", "000002", "000001"}},
        {"Descrição", "Todos", "Ativos", "Descrição:", "", {"000002", "000001"}},
        {"Descrição", "Entrada", "Todos", "Descrição:", "", {"000057", "000002"}},
        {"Descrição", "Saída", "Inativos", "Descrição:", "", {}},
        {"Descrição", "Todos", "Todos", "Descrição:", "ven", {"000001"}},
        {"Descrição", "Todos", "Todos", "Descrição:", "NORMAL", {}},
        {"Descrição", "Todos", "Todos", "Descrição:", "d'á", {"000057"}},
        {"Descrição", "Todos", "Todos", "Descrição:", "D'Água 50%", {"000057"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.tab) + "/" + c.kind + "/" + c.state + "/" + c.text);
        // Each case sets the tab, both filters and the entry, so nothing is carried over from the
        // case before.
        w.tab(c.tab);
        w.choose("Tipo:", c.kind);
        w.choose("Situação:", c.state);
        w.enter(c.entry, c.text);
        EXPECT_EQ(regtest::columnOf(w, "list", 0), c.codes);
    }
    w.tab("Id");
    w.press("&Fechar");
    // Closing stores the tab in use, replacing the unusable 9. The next list opens on the id tab,
    // again showing only active types, so 57 is missing.
    EXPECT_EQ(rt::ini::get("vrktov.ini", "TES", "Ordem"), "4");
    openList(d);
    auto again = d.window("Tipo Entrada/Saída");
    EXPECT_EQ(regtest::columnOf(again, "list", 0), (std::vector<std::string>{"000001", "000002"}));   // id order
    // The report's window opens on a thread of its own.
    setRights("Relatorio de Cheques", 1);
    again.press("&Relatório");
    auto report = d.window("Relatório Tipo de Entrada e Saída");
    report.close();
    again.press("&Fechar");
}

TEST_F(Tes, TheListsMenuOffersViewThenItsOwnButtonsThenSelect) {
    Driver d;
    openList(d);
    auto w = d.window("Tipo Entrada/Saída");
    w.tab("Id");
    w.rightClick("list");
    // The text joins the items with a bar and shows a separator as a dash.
    EXPECT_EQ(d.popup(), "&Novo|&Editar|&Excluir|-|&Consulta|-|&Relatório|&Duplicar|~&Selecionar");
    d.choosePopup("&Consulta");
    EXPECT_TRUE(d.hasWindow("View Record"));
    d.window("View Record").press("&Cancela");
    w.press("&Fechar");
}

TEST_F(Tes, AUserWithViewRightOnlyCanViewButNotChangeAnything) {
    // Compared with full rights, this leaves viewing as the only action on a type: the four
    // buttons that write are disabled, and the form opened for viewing hides Ok.
    setRights("TES", 1 | 16);
    Driver d;
    openList(d);
    auto w = d.window("Tipo Entrada/Saída");
    w.tab("Id");
    for (const char* b : {"&Novo", "&Editar", "&Excluir", "&Duplicar"}) EXPECT_FALSE(w.enabled(b)) << b;
    EXPECT_TRUE(w.enabled("&Consulta"));
    w.press("&Consulta");
    auto v = d.window("View Record");
    EXPECT_FALSE(v.visible("&Ok"));
    v.press("&Cancela");
    w.press("&Fechar");
}

TEST_F(Tes, DuplicarOpensTheCopyAsANewTypeAndTheListFindsIt) {
    Driver d;
    openList(d);
    auto w = d.window("Tipo Entrada/Saída");
    w.tab("Id");
    // Type 57 is inactive and not listed, so row 1 in id order is type 2. It still counts for the
    // proposal, which is why the copy gets 58.
    w.highlight("list", 1);   // type 2
    w.press("&Duplicar");
    auto f = d.window("Novo");
    EXPECT_EQ(f.shows("Descrição:"), "Entrada Normal");
    EXPECT_EQ(f.shows("Id:"), "000058");
    f.press("&Ok");
    EXPECT_FALSE(d.hasWindow("Novo"));
    EXPECT_EQ(regtest::columnOf(w, "list", 0), (std::vector<std::string>{"000001", "000002", "000058"}));
    // After the save the open list must include the new type and stand on it. The highlighted
    // index is looked up in the rows because the position itself is not the point.
    EXPECT_EQ(w.rows("list")[static_cast<std::size_t>(w.highlighted("list"))][0], "000058");
    w.press("&Fechar");
}

}  // namespace
