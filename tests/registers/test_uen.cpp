// Business units through the headless driver: the folded company, code
// proposals, the duplicate code, the expense-set look-up and the list.
#include "registers/products/uen.h"

#include "tests/registers/product_registers.h"

using namespace registers;
using namespace registertest;

namespace {

// The rows inserted here before each test fix the unit codes and list positions that the tests
// rely on: in company 1's list, sorted by code, position 2 is unit 7, the one with no expense set.
class Uen : public registertest::Fixture {
protected:
    // Company 1: units 1, 2 and 7; company 5: unit 3. Expense set 1 of company 1.
    void SetUp() override {
        // The base set-up goes first because the statements below need db_. A skip raised inside
        // it returns from that function alone, so it has to be asked about here before the
        // database is touched.
        registertest::Fixture::SetUp();
        if (IsSkipped() || !db_) return;
        db_->exec("INSERT INTO dulvan.uen (id_empresa, codigo, nome, apelido, ativa, id_tabdesp) VALUES "
                  "(1, 1, 'Listas', 'LT', 1, 1), (1, 2, 'Gráfica', 'GR', 0, 0), (1, 7, 'Eventos', 'EV', 1, 0), "
                  "(5, 3, 'Outra', 'OU', 1, 0)");
        db_->exec("DELETE FROM tov.empresas; INSERT INTO tov.empresas (id_empresa, nome, estado, cnpj, ie, serie_nf, "
                  "num_nf, arq_mod_nf) VALUES (1, 'Matriz', 'SC', '', '', '', 0, '')");
        // Set 2 is dated one day before set 1, which puts it at position 0 of a list sorted by
        // date. It is also inactive, so choosing it shows that the look-up offers inactive sets
        // too.
        db_->exec("INSERT INTO tov.tabdesp (id_tabdesp, id_empresa, data, descricao, taxa_pis_cofins, taxa_imprevisto, "
                  "taxa_cpmf, taxa_adm, taxa_fin, taxa_perdas, fc_lucro, fc_frete, cap_padrao_transp, creditar_icms, "
                  "creditar_ipi, ativa, tab_padrao) VALUES "
                  "(1, 1, current_date, 'Tabela padrão', 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1), "
                  "(2, 1, current_date - 1, 'Tabela antiga', 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0)");
    }
    // The lambda copies its captures, so `response` is a copied pointer and the caller's variable
    // must outlive the list. It is written after BrowseUEN returns, which means a test has to end
    // the list before reading it.
    static void openList(Driver& d, rt::Long request = 0, rt::Long* response = nullptr) {
        d.start(
            [=] {
                // The record buffer is shared, so it is emptied before the request is set and the
                // list starts from no earlier unit.
                uen.clear();
                GlobalRequest = request;
                BrowseUEN();
                if (response) *response = GlobalResponse;
            },
            "BrowseUEN");
    }
    static std::vector<std::string> codes(Screen& l) { return regtest::columnOf(l, "list", 0); }
    static constexpr const char* Caption = "Unidade Estratégica de Negócio";
};

// A session company above 9000 works on the company left after taking 9000 off: 9001 lists and
// stores under 1, 9005 under 5. 9000 itself is not folded to 0; its new unit is stored under 9000.
TEST_F(Uen, UnitsBelongToTheFoldedCompanyAndAreNumberedWithinIt) {
    struct Case {
        rt::Long company;
        std::vector<std::string> listed;
        std::string proposed, stored;
    };
    // The proposal is the highest code plus one, not the first gap: units 1, 2 and 7 give 8
    // although 3 is free. A company without units starts at 1.
    const Case cases[] = {
        {1, {"000001", "000002", "000007"}, "000008", "1 8"},
        {9001, {"000001", "000002", "000007"}, "000008", "1 8"},
        {9005, {"000003"}, "000004", "5 4"},
        {9000, {}, "000001", "9000 1"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.company);
        glo::id_empresa = c.company;
        Driver d;
        openList(d);
        auto l = d.window(Caption);
        EXPECT_EQ(codes(l), c.listed);
        EXPECT_EQ(l.enabled("&Editar"), !c.listed.empty());
        EXPECT_TRUE(l.visible("&Selecionar"));
        // With request 0 the list was not opened to pick a unit, so the button is shown but cannot
        // be pressed.
        EXPECT_FALSE(l.enabled("&Selecionar"));
        l.press("&Novo");
        auto w = d.window("Novo");
        EXPECT_EQ(w.shows("Código:"), c.proposed);
        EXPECT_TRUE(w.checked("Ativa"));
        w.type("Nome:", "Nova " + std::to_string(c.company));
        w.press("&Ok");
        EXPECT_FALSE(d.hasMessage());
        EXPECT_EQ(one("SELECT concat_ws(' ', id_empresa, codigo) FROM dulvan.uen WHERE nome='Nova " +
                      std::to_string(c.company) + "'"),
                  c.stored);
        l.press("&Fechar");
        // Companies 1 and 9001 share their units, so the new one must go before the next case;
        // otherwise the second case would be proposed 9 instead of 8.
        db_->exec("DELETE FROM dulvan.uen WHERE nome LIKE 'Nova%'");
    }
}

// Uniqueness covers company and code together. Code 7 clashes within company 1, while code 3
// exists just in company 5 and is accepted as "1 3".
TEST_F(Uen, ACodeTheCompanyUsesIsRefusedAndAnotherCompanysIsNot) {
    Driver d;
    openList(d);
    auto l = d.window(Caption);
    l.press("&Novo");
    auto w = d.window("Novo");
    w.type("Nome:", "Repetida");
    w.enter("Código:", "7");   // Enter is not Tab here: it confirms
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "AVISO! - Chave duplicada");
    EXPECT_NE(d.message().text.find("Código + Empresa"), std::string::npos) << d.message().text;
    d.answer(rt::ui::Ok);
    // The refusal leaves the form open with its name still typed, so correcting the code is enough
    // to save.
    EXPECT_TRUE(d.hasWindow("Novo"));
    w.enter("Código:", "3");   // company 5's
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(one("SELECT concat_ws(' ', id_empresa, codigo) FROM dulvan.uen WHERE nome='Repetida'"), "1 3");
    // The list stands on the new unit; the code is not typed in a change.
    EXPECT_EQ(rt::clip(l.rows("list")[static_cast<std::size_t>(l.highlighted("list"))][2]), "Repetida");
    l.press("&Editar");
    w = d.window("Editar");
    EXPECT_TRUE(w.readOnly("Código:"));
    w.press("&Cancela");
    EXPECT_FALSE(d.hasMessage());   // nothing typed: closes at once
    l.press("&Fechar");
}

TEST_F(Uen, AnUnknownExpenseSetIsChosenFromItsList) {
    Driver d;
    openList(d);
    auto l = d.window(Caption);
    // Positions count from 0, so this is unit 7, whose set id is 0.
    l.highlight("list", 2);
    l.press("&Editar");
    auto w = d.window("Editar");
    EXPECT_EQ(rt::clip(w.shows("tip:Id Tabela de Despesas")), "000000");
    // 0, or a set no row has, opens the list; cancelling it keeps the focus.
    w.enter("Tab Despesas:", "99");
    auto sets = d.window("Despesas (Taxas Cálculo Preço Venda)");
    sets.press("&Fechar");
    EXPECT_EQ(w.focused(), "Tab Despesas:");
    w.enter("Tab Despesas:", "0");
    sets = d.window("Despesas (Taxas Cálculo Preço Venda)");
    sets.doubleClick("list", 0);   // by date: the older set first
    // The double click returned set 2 to the form, replacing the 0 that had opened the list.
    EXPECT_EQ(w.shows("Tab Despesas:"), "000002");
    EXPECT_EQ(rt::clip(w.shows("")), "Tabela antiga");   // the set's description beside it
    // Typing a change asks before cancelling.
    w.press("&Cancela");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "Cancelar Alteração");
    // Answering No goes back to the form with the chosen set still in it, which is why the &Ok
    // below stores 2.
    d.answer(rt::ui::No);
    EXPECT_TRUE(d.hasWindow("Editar"));
    w.press("&Ok");
    EXPECT_EQ(one("SELECT id_tabdesp FROM dulvan.uen WHERE codigo=7"), "2");
    l.press("&Fechar");
}

TEST_F(Uen, SelectModeReturnsTheUnitAndTheFormIsCalledByName) {
    Driver d;
    rt::Long response = 0;
    openList(d, SelectRecord, &response);
    auto l = d.window(Caption);
    // In select mode the list serves for picking, so deleting is switched off and the context menu
    // is down to consulting and selecting.
    EXPECT_FALSE(l.enabled("E&xcluir"));
    l.rightClick("list");
    EXPECT_EQ(d.popup(), "C&onsulta|-|&Selecionar");
    d.choosePopup("");
    // A double click picks the unit and ends the list, which is what lets `response` be filled
    // before the next line reads it.
    l.doubleClick("list", 1);
    EXPECT_EQ(response, RequestCompleted);
    EXPECT_TRUE(rt::proc::exists("UPDATEUEN"));
    EXPECT_TRUE(rt::proc::exists("BrowseUEN"));
}

}  // namespace
