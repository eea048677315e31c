// Cost centre x accounting account: one origin's rows in the accounting
// company, the pickers on unknown codes, analytic rows only, one account
// per cost centre and origin.
#include "tests/registers/costcentres.h"

using cctest::Driver;

namespace {

// Two companies are at work here: the links and accounts belong to accounting company 7, while the
// cost centres they name belong to company 1. Mixing the two up would show as blank names or wrong
// rows.
class CcustoXCtb : public cctest::Fixture {
protected:
    // The base SetUp has to run first, as it provides db_ and may skip the test. The four rows
    // differ in one respect each: a plain link, another origin, another company, and cost centre
    // 99, which does not exist.
    void SetUp() override {
        cctest::Fixture::SetUp();
        if (IsSkipped() || !db_) return;
        db_->exec("INSERT INTO dulvan.ccustoxctb (id_empresa, origem, cod_ccusto, cod_ctbconta) VALUES"
                  " (7, 'subgr#2', 3, 4), (7, 'prod#9', 3, 5), (8, 'subgr#2', 4, 4), (7, 'subgr#2', 99, 4)");
    }
    // The origin is taken and captured by value, because the list goes on running after this call
    // has returned.
    static void startLinks(Driver& d, std::string origin) {
        d.start([origin] { BROWSECCUSTOXCTB(origin); }, "links");
    }
};

TEST_F(CcustoXCtb, TheListShowsOneOriginOfTheAccountingCompanyWithBlankNamesForMissingRows) {
    Driver d;
    startLinks(d, "subgr#2");
    auto l = d.window("Centro de Custos x Conta Contábil");
    // Two of the four rows remain. The one with cost centre 99 is kept with a blank name, so a
    // missing centre must not drop its link from the list.
    EXPECT_EQ(l.rows("list"), (std::vector<std::vector<std::string>>{{"000003", "TESOURARIA", "000004", "CAIXA GERAL"},
                                                                    {"000099", "", "000004", "CAIXA GERAL"}}));
    l.press("&Fechar");
    // An origin with a quote lists nothing and breaks nothing.
    startLinks(d, "x' OR '1'='1");
    auto q = d.window("Centro de Custos x Conta Contábil");
    EXPECT_TRUE(q.rows("list").empty());
    q.press("&Fechar");
}

TEST_F(CcustoXCtb, UnknownCodesOpenTheirListsAndOnlyAnalyticRowsAreSaved) {
    Driver d;
    startLinks(d, "nat#57");
    auto l = d.window("Centro de Custos x Conta Contábil");
    l.press("&Novo");
    auto w = d.window("Novo");
    EXPECT_EQ(w.shows("Origem:"), "nat#57");
    EXPECT_EQ(w.shows("Empresa:"), "000007");
    // Code 0: the cost-centre list in select mode; cancelled, the focus stays.
    w.enter("tip:Código do Centro de Custos", "0");
    auto pick = d.window(" Centro de Custo");
    pick.press("&Fechar");
    EXPECT_EQ(w.focused(), "Centro de Custos:");
    // An unknown code opens the same list as 0 does. Row 0 is code 1, a synthetic centre: the
    // picker accepts it, and Ok refuses it further down.
    w.enter("tip:Código do Centro de Custos", "77");
    pick = d.window(" Centro de Custo");
    pick.highlight("list", 0);
    pick.press("&Selecionar");
    EXPECT_EQ(w.shows("tip:Código do Centro de Custos"), "000001");
    // A synthetic centre is refused at Ok.
    w.enter("tip:Código da Conta Contábil", "4");
    w.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Centro de Custos Inválido!");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(w.focused(), "Centro de Custos:");
    // Now the other way round: centre 4 is analytic and account 1 is not, so the refusal moves to
    // the account.
    w.enter("tip:Código do Centro de Custos", "4");
    w.enter("tip:Código da Conta Contábil", "1");
    w.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Conta Contábil Inválida!");
    d.answer(rt::ui::Ok);
    // An account code unknown in the accounting company opens the chart.
    w.enter("tip:Código da Conta Contábil", "404");
    auto chart = d.window("Contas Contábeis - Contabil Sete");
    // Index 2 in the chart is account 5, which then replaces the unknown 404 in the field.
    chart.highlight("list", 2);
    chart.press("&Selecionar");
    EXPECT_EQ(w.shows("tip:Código da Conta Contábil"), "000005");
    w.press("&Ok");
    ASSERT_FALSE(d.hasMessage()) << d.message().text;
    // Reads "7:nat#57:4:5": accounting company, origin, centre and account. The company and origin
    // were never typed; the form supplied them.
    EXPECT_EQ(one("SELECT id_empresa||':'||origem||':'||cod_ccusto||':'||cod_ctbconta FROM dulvan.ccustoxctb"
                  " WHERE origem='nat#57'"),
              "7:nat#57:4:5");
    // The same cost centre again under this origin: warning 24.
    l.press("&Novo");
    w = d.window("Novo");
    w.enter("tip:Código do Centro de Custos", "4");
    // A different account from the 5 saved above, so the refusal shows that the account is not
    // part of the key.
    w.enter("tip:Código da Conta Contábil", "4");
    w.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text,
              "Impossivel gravar registro, chave duplicada ao gravar: Empresa + Origem + Centro de Custos");
    d.answer(rt::ui::Ok);
    w.press("&Cancela");
    if (d.hasMessage()) d.answer(rt::ui::Yes);
    l.press("&Fechar");
}

TEST_F(CcustoXCtb, ARowWhoseCostCentreWasDeletedCannotBeSavedAgain) {
    Driver d;
    startLinks(d, "subgr#2");
    auto l = d.window("Centro de Custos x Conta Contábil");
    l.highlight("list", 0);
    l.press("&Editar");
    auto w = d.window("Editar");
    EXPECT_EQ(w.shows("tip:Código do Centro de Custos"), "000003");
    // The centre disappears while the form is already open, so nothing but a fresh look-up at Ok
    // can notice it.
    db_->exec("DELETE FROM dulvan.ccusto WHERE codigo=3 AND id_empresa=1");
    // The account is changed and the centre is not, so the test shows that Ok also checks a field
    // the user left alone.
    w.enter("tip:Código da Conta Contábil", "5");
    w.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Centro de Custos Inválido!");
    d.answer(rt::ui::Ok);
    w.press("&Cancela");
    if (d.hasMessage()) d.answer(rt::ui::Yes);
    // The link keeps account 4: the refused save wrote nothing.
    EXPECT_EQ(one("SELECT cod_ctbconta FROM dulvan.ccustoxctb WHERE origem='subgr#2' AND cod_ccusto=3"), "4");
    l.press("&Fechar");
}

}  // namespace
