// Expense-rate sets through the headless driver: the company's sets, the
// default mark settled with the row in one transaction, the required choices,
// duplicates of a set, the date key and the rights.
#include "registers/products/tabdesp.h"

#include "runtime/core/picture.h"
#include "tests/registers/product_registers.h"

using namespace registers;
using namespace registertest;

namespace {

class Tabdesp : public registertest::Fixture {
protected:
    // Company 1: A (default, dated yesterday) and B (today); company 9001: C (default).
    void SetUp() override {
        // The base set-up has to run first because db_ is used right after it. A skipped test or a
        // null db_ returns before the first exec.
        registertest::Fixture::SetUp();
        if (IsSkipped() || !db_) return;
        db_->exec("DELETE FROM tov.empresas; INSERT INTO tov.empresas (id_empresa, nome, estado, cnpj, ie, serie_nf, "
                  "num_nf, arq_mod_nf) VALUES (1, 'Matriz', 'SC', '', '', '', 0, ''), (9001, 'Matriz', 'SC', '', '', '', 0, '')");
        // Dates are relative to current_date, so A is one day before B whatever day the tests run.
        // The explicit ids do not advance the sequence, hence the setval: the next generated id is
        // 11 and cannot collide with 1 to 3.
        db_->exec("INSERT INTO tov.tabdesp (id_tabdesp, id_empresa, data, descricao, taxa_imprevisto, base_calc_impr, "
                  "base_calc_adm, fc_frete, fc_lucro, ativa, tab_padrao, taxa_pis_cofins, creditar_icms, taxa_cpmf, "
                  "taxa_adm, taxa_fin, taxa_perdas, cap_padrao_transp, creditar_ipi) VALUES "
                  "(1, 1, current_date - 1, 'Tabela A', 2.5, 'C', 'D', 1, 1, 1, 1, 1.65, 1, 0, 0, 0, 0, 0, 0), "
                  "(2, 1, current_date, 'Tabela B', 3, 'C', 'C', 2, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0), "
                  "(3, 9001, current_date - 1, 'Tabela C', 0, 'D', 'D', 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0); "
                  "SELECT setval('tov.tabdesp_id_tabdesp_seq', 10)");
    }
    // The results are copied out only after BrwTabDesp returns, so response and chosen hold
    // nothing new until the list has closed. The lambda copies the pointers, so the variables
    // behind them must outlive the running list.
    static void openList(Driver& d, rt::Long request = 0, rt::Long* response = nullptr, rt::Long* chosen = nullptr) {
        d.start(
            [=] {
                // Clearing the record first keeps an id left by an earlier run from being reported
                // as the chosen one.
                tabdesp.clear();
                GlobalRequest = request;
                BrwTabDesp();
                if (response) *response = GlobalResponse;
                if (chosen) *chosen = tabdesp.rec.id_tabdesp;
            },
            "BrwTabDesp");
    }
    static void openForm(Driver& d, int id, rt::Long action, rt::Long* response = nullptr) {
        regtest::startForm(
            d, []() -> rt::db::Table& { return tabdesp; },
            [id] {
                // Id 0 makes the lambda return false, meaning there is no row to position on; the
                // insert tests pass it. Any other id is set as the key of the row to open.
                tabdesp.rec.id_tabdesp = id;
                return id != 0;
            },
            action, Updatetabdesp, response);
    }
    // Covers both companies on purpose: the fixture gives "1 3", and the 3 must survive whatever
    // is done to company 1's mark.
    static std::string defaults() {
        return one("SELECT string_agg(id_tabdesp::text, ' ' ORDER BY id_tabdesp) FROM tov.tabdesp WHERE tab_padrao=1");
    }
    // A new set's required choices.
    static void choices(Screen& w) {
        // Both base choices carry the prompt "Base:", so the prompt cannot tell them apart and
        // they are addressed by their tip instead.
        w.choose("tip:Base Taxa Imprevisto", "Custo Reposição");
        w.choose("tip:Base Taxa Administração", "Divisor/Preço Final");
        w.choose("Fórmula Cálculo do Frete", "Munícipio");
        w.choose("Fórmula de Cálculo do Lucro:", "Taxa s/Custo");
    }
    static constexpr const char* Caption = "Despesas (Taxas Cálculo Preço Venda)";
};

TEST_F(Tabdesp, TheListShowsTheCompanysSetsUnfoldedWithTheDefaultNamed) {
    // The company is set before the list opens. Company 1 must show its two sets by date, A before
    // B, and company 9001 only C, with the suffix added to the default's description.
    for (rt::Long company : {rt::Long(1), rt::Long(9001)}) {
        glo::id_empresa = company;
        Driver d;
        openList(d);
        auto l = d.window(Caption);
        std::vector<std::string> shown;
        for (auto& r : l.rows("list")) shown.emplace_back(rt::clip(r[2]));
        std::vector<std::string> expected{"Tabela C (padrão)"};
        if (company == 1) expected = {"Tabela A (padrão)", "Tabela B"};
        EXPECT_EQ(shown, expected);
        l.press("&Fechar");
    }
}

TEST_F(Tabdesp, MarkingADefaultTakesTheMarkFromTheCompanysOtherSetsOnly) {
    Driver d;
    rt::Long response = 0;
    openForm(d, 2, ChangeRecord, &response);
    auto w = d.window("Editar");
    EXPECT_EQ(w.shows(""), "Editora Matriz");   // the company's name beside its id
    // Set 2 takes the mark from set 1, so the defaults go from "1 3" to "2 3". The audit has one
    // row, for set 2 alone, although set 1 was changed too.
    w.key("Tabela Padrão", rt::ui::Key::Space);
    w.press("&Ok");
    EXPECT_FALSE(d.hasWindow("Editar"));
    EXPECT_EQ(response, RequestCompleted);
    EXPECT_EQ(defaults(), "2 3");
    EXPECT_EQ(one("SELECT string_agg(operacao || ':' || id, ' ') FROM dulvan.log WHERE tabela='tabdesp'"), "ALT:2");

    // Clearing "Ativa" clears the mark: the company has no default then.
    openForm(d, 2, ChangeRecord);
    w = d.window("Editar");
    EXPECT_TRUE(w.enabled("Tabela Padrão"));
    // The form reacts at once, before Ok: the mark is cleared and its control disabled. After
    // saving, set 1 does not get the mark back, which leaves only company 9001's set 3.
    w.key("Ativa", rt::ui::Key::Space);
    EXPECT_FALSE(w.checked("Tabela Padrão"));
    EXPECT_FALSE(w.enabled("Tabela Padrão"));
    w.press("&Ok");
    EXPECT_EQ(defaults(), "3");
}

TEST_F(Tabdesp, AFailedMarkLeavesTheSetUnwritten) {
    // The trigger raises only when a row's mark goes from 1 to 0. That is the step which unmarks
    // set 1 when another set of company 1 is marked, so other updates pass.
    db_->exec("CREATE OR REPLACE FUNCTION tov.falha() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
              "IF OLD.tab_padrao = 1 AND NEW.tab_padrao = 0 THEN RAISE EXCEPTION 'falha de teste'; END IF; "
              "RETURN NEW; END $$");
    db_->exec("CREATE TRIGGER falha BEFORE UPDATE ON tov.tabdesp FOR EACH ROW EXECUTE FUNCTION tov.falha()");
    // A change.
    Driver d;
    openForm(d, 2, ChangeRecord);
    auto w = d.window("Editar");
    // The new description is the witness for the rollback: had set 2 been saved apart from the
    // unmarking of set 1, the new text would remain in the table.
    w.type("Descrição:", "Tabela B nova");
    w.key("Tabela Padrão", rt::ui::Key::Space);
    w.press("&Ok");
    std::string text = answered(d);
    EXPECT_NE(text.find("falha de teste"), std::string::npos) << text;
    answered(d);
    EXPECT_TRUE(d.hasWindow("Editar"));
    EXPECT_EQ(one("SELECT trim(descricao) FROM tov.tabdesp WHERE id_tabdesp=2"), "Tabela B");
    EXPECT_EQ(defaults(), "1 3");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log"), "0");
    w.press("&Cancela");
    answered(d);
    // An insert.
    openForm(d, 0, InsertRecord);
    w = d.window("Novo");
    // A free date and the four choices leave nothing else to refuse the insert, so the failure
    // comes from unmarking set 1. The count staying at 3 shows the new row was rolled back.
    w.enter("Data:", "01/01/2030");
    w.type("Descrição:", "Nova padrão");
    choices(w);
    w.key("Tabela Padrão", rt::ui::Key::Space);
    w.press("&Ok");
    answered(d);
    answered(d);
    EXPECT_TRUE(d.hasWindow("Novo"));
    EXPECT_EQ(one("SELECT count(*) FROM tov.tabdesp"), "3");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log"), "0");
    w.press("&Cancela");
    answered(d);
}

TEST_F(Tabdesp, ANewSetNeedsItsChoicesAndADateOfItsOwn) {
    Driver d;
    rt::Long response = 0;
    openForm(d, 0, InsertRecord, &response);
    auto w = d.window("Novo");
    EXPECT_TRUE(w.checked("Ativa"));
    EXPECT_EQ(w.shows("Empresa:"), "000001");
    w.type("Descrição:", "Tabela D");
    // Each required choice stops Ok on itself, in the order of the form, and
    // Ok says which.
    const char* required[] = {"tip:Base Taxa Imprevisto", "tip:Base Taxa Administração", "Fórmula Cálculo do Frete",
                              "Fórmula de Cálculo do Lucro:"};
    const char* items[] = {"Custo Reposição", "Divisor/Preço Final", "Região M3/KG", "Taxa s/Preço de Venda"};
    // The message uses the prompt without its colon, so the first two choices are both named
    // "Base".
    const char* named[] = {"Base", "Base", "Fórmula Cálculo do Frete", "Fórmula de Cálculo do Lucro"};
    // Pass i presses Ok with the first i choices made, so the message and the focus must both
    // point at choice i. Making that choice lets the next pass reach the following one.
    for (int i = 0; i < 4; ++i) {
        w.press("&Ok");
        ASSERT_TRUE(d.hasMessage()) << i;
        EXPECT_EQ(d.message().text, "Preencha o campo \"" + std::string(named[i]) + "\".") << i;
        d.answer(rt::ui::Ok);
        EXPECT_EQ(w.focused(), i < 2 ? std::string("Base:") : std::string(required[i])) << i;
        w.choose(required[i], items[i]);
    }
    // No date: the database refuses it (warning 14), nothing is lost.
    w.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "Erro ao Incluir");
    d.answer(rt::ui::Ok);
    // Only the first eight characters are compared, the length of "Tabela D", so padding after it
    // does not matter.
    EXPECT_EQ(w.shows("Descrição:").substr(0, 8), "Tabela D");
    // A date the company already has: warning 24 naming the key.
    w.enter("Data:", rt::format(std::to_string(rt::today()), "d06"));
    // Set 2 already holds today's date for company 1, so this insert breaks the key of date and
    // company.
    w.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_NE(d.message().text.find("Data + Empresa"), std::string::npos) << d.message().text;
    d.answer(rt::ui::Ok);
    w.enter("Data:", "15/03/2031");
    w.enter("Taxa Imprevisto:", "12,5");
    EXPECT_EQ(w.shows("Taxa Imprevisto:"), "12,50");
    w.press("&Ok");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(response, RequestCompleted);
    // The stored values are codes for the items chosen: "Custo Reposição" is C, "Divisor/Preço
    // Final" is D, "Região M3/KG" is 3 and "Taxa s/Preço de Venda" is 2. The typed 12,5 is stored
    // as 12.50, and the set is active but not the default.
    EXPECT_EQ(one("SELECT concat_ws(' ', id_empresa, data, base_calc_impr, base_calc_adm, fc_frete, "
                  "fc_lucro, taxa_imprevisto, ativa, tab_padrao) FROM tov.tabdesp WHERE descricao='Tabela D'"),
              "1 2031-03-15 C D 3 2 12.50 1 0");
    // The audit row names the id the database gave the set.
    EXPECT_EQ(one("SELECT concat_ws(' ', l.operacao, trim(t.descricao)) FROM dulvan.log l JOIN tov.tabdesp t "
                  "ON t.id_tabdesp::text = trim(l.id)"),
              "INC Tabela D");
}

TEST_F(Tabdesp, DuplicatesAreDatedAfterTheSourceAndNeverTheDefault) {
    Driver d;
    openList(d);
    auto l = d.window(Caption);
    // Answers the confirmation and stops there, so a refusal stays on screen for the caller to
    // check.
    auto duplicate = [&](int row) {
        l.highlight("list", row);
        l.press("&Duplicar");
        EXPECT_EQ(d.message().text, "Confirme duplicar tabela de despesas?");
        EXPECT_EQ(d.message().caption, "Confirme?");
        d.answer(rt::ui::Yes);
    };
    duplicate(0);   // A, yesterday: today's date is B's, so the copy is refused
    ASSERT_TRUE(d.hasMessage());
    // 23505 is PostgreSQL's code for a unique violation, here on date and company.
    EXPECT_EQ(d.message().caption, "Erro (23505)");
    EXPECT_EQ(d.message().icon, rt::ui::Icon::Stop);
    d.answer(rt::ui::Ok);
    EXPECT_EQ(one("SELECT count(*) FROM tov.tabdesp"), "3");
    // Moving B five days back frees today's date and also puts B ahead of A in the date order,
    // which is why A is row 1 in the next call.
    db_->exec("UPDATE tov.tabdesp SET data = current_date - 5 WHERE id_tabdesp = 2");
    l.activate();
    duplicate(1);   // A, yesterday: a copy dated today
    EXPECT_FALSE(d.hasMessage());
    // Ids only grow, so the highest is the newest copy. The rates 1.65 and 1 come from A, while
    // the mark is 0 although A is the default.
    EXPECT_EQ(one("SELECT concat_ws(' ', data = current_date, tab_padrao, taxa_pis_cofins, creditar_icms, "
                  "trim(descricao)) FROM tov.tabdesp WHERE id_tabdesp=(SELECT max(id_tabdesp) FROM tov.tabdesp)"),
              "t 0 1.65 1 Tabela A");
    EXPECT_EQ(defaults(), "1 3");
    l.activate();
    // The order is now B, A, copy, so row 2 is the copy dated today. Subtracting dates in
    // PostgreSQL gives whole days, hence 1 for tomorrow.
    duplicate(2);   // the copy, today: tomorrow
    EXPECT_EQ(one("SELECT data - current_date FROM tov.tabdesp WHERE id_tabdesp=(SELECT max(id_tabdesp) FROM tov.tabdesp)"),
              "1");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log"), "0");   // duplicates write no audit row
    l.press("&Fechar");
}

TEST_F(Tabdesp, NovoWithoutEditarAddsAndDuplicatesButDoesNotChange) {
    // Bit 1 is present in both settings of this test. With 2 added the user can add and duplicate;
    // with 4 instead, edit but not duplicate.
    setRights("Tab Despesas", 1 | 2);
    Driver d;
    openList(d);
    auto l = d.window(Caption);
    EXPECT_TRUE(l.enabled("&Novo"));
    EXPECT_TRUE(l.enabled("&Duplicar"));
    EXPECT_FALSE(l.enabled("&Editar"));
    EXPECT_FALSE(l.enabled("E&xcluir"));
    setRights("Tab Despesas", 1 | 4);
    // The rights changed while the list was open, and activating it must bring the buttons up to
    // date.
    l.activate();
    EXPECT_FALSE(l.enabled("&Duplicar"));
    EXPECT_TRUE(l.enabled("&Editar"));
    l.press("&Fechar");
}

TEST_F(Tabdesp, SelectModeReturnsTheChosenSet) {
    Driver d;
    rt::Long response = 0, chosen = 0;
    openList(d, SelectRecord, &response, &chosen);
    auto l = d.window(Caption);
    l.rightClick("list");
    EXPECT_FALSE(d.hasPopup());   // the list has no right-click menu
    // Row 1 is B, so the id handed back is 2. The double click ends the list, which lets openList
    // copy out the response and the id.
    l.doubleClick("list", 1);
    EXPECT_EQ(response, RequestCompleted);
    EXPECT_EQ(chosen, 2);
}

}  // namespace
