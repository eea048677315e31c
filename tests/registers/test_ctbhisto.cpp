// The accounting histories: the company's list, the next code, the fact
// pairing rule and the fact description carried to the fact's histories.
#include "registers/accounting/ctbhisto.h"
#include "tests/registers/accounting.h"

using rt::ui::headless::Driver;
using registers::RequestCompleted;

namespace {

// Opens the histories list through the driver, as the other register tests do, with the company
// passed as text.
class CtbHisto : public ctbtest::Fixture {
protected:
    static void startList(Driver& d, std::string company, rt::Long request, rt::Long* response,
                          std::string* chosen = nullptr) {
        regtest::startWith(
            d, [company] { BrowseCtbHisto(company); }, request, [] { ctbhisto.clear(); },
            [chosen] {
                // The text is copied without its trailing padding, so it can be compared with a
                // plain string.
                if (chosen) *chosen = std::string(ctbhisto.rec.histo.clipped());
            },
            response);
    }
};

TEST_F(CtbHisto, TheListShowsOneCompanyBySituationAndHandsBackTheChoice) {
    Driver d;
    rt::Long response = 0;
    std::string chosen;
    // Blanks around the company number are accepted.
    startList(d, " 1 ", registers::SelectRecord, &response, &chosen);
    auto w = d.window("Históricos Contábeis - Editora Um");
    EXPECT_EQ(regtest::columnOf(w, "list", 0), (std::vector<std::string>{"001", "002"}));
    w.choose("Situação:", " Todos");
    EXPECT_EQ(regtest::columnOf(w, "list", 0), (std::vector<std::string>{"001", "002", "003"}));
    w.choose("Situação:", " Inativo");
    // Just one history is inactive, so &Selecionar needs no search before it to pick that row.
    EXPECT_EQ(regtest::columnOf(w, "list", 1), (std::vector<std::string>{"Transferencia"}));
    w.press("&Selecionar");
    EXPECT_EQ(response, RequestCompleted);
    EXPECT_EQ(chosen, "Transferencia");
}

TEST_F(CtbHisto, ACompanyArgumentThatIsNoNumberListsNothing) {
    Driver d;
    rt::Long response = 0;
    startList(d, "1 OR 1=1", 0, &response);
    auto w = d.window("Históricos Contábeis - ");
    w.choose("Situação:", " Todos");
    // Even with every situation allowed nothing shows: the argument is not run as SQL, where "OR
    // 1=1" would list all companies. The title has no company name for the same reason.
    EXPECT_TRUE(w.rows("list").empty());
    w.press("&Fechar");
}

TEST_F(CtbHisto, AFactsDescriptionIsCarriedToItsHistoriesOfTheCompanyAndTheFormLoops) {
    Driver d;
    rt::Long response = 0;
    startList(d, "1", 0, &response);
    auto l = d.window("Históricos Contábeis - Editora Um");
    l.press("&Novo");
    auto w = d.window("Novo");
    // The next code follows the company's highest, 003, even though that history is inactive and
    // hidden in the list.
    EXPECT_EQ(w.shows("Código:"), "000004");
    w.enter("Histórico:", "Pagamento de aluguel");
    // A description needs a code, and a code a description.
    w.enter("tip:Descrição Fato Contábil", "Sem código");
    w.press("&Ok");
    // &Ok stores nothing while the pair is incomplete, and moves the focus to the missing half.
    EXPECT_EQ(w.focused(), "Código Fato:");
    w.enter("tip:Código Fato Contábil", "9");
    w.enter("tip:Descrição Fato Contábil", "");
    EXPECT_EQ(w.focused(), "Descrição:");
    // A known fact brings its description; a new one typed replaces it for all.
    w.choose("tip:Código Fato Contábil", "007 Pagamentos");
    w.enter("tip:Código Fato Contábil", "7");
    EXPECT_EQ(w.shows("tip:Descrição Fato Contábil"), "Pagamentos");
    w.enter("tip:Descrição Fato Contábil", "Pagamentos gerais");
    w.enter("Apelido:", "AL");
    w.press("&Ok");
    ASSERT_FALSE(d.hasMessage()) << d.message().text;
    EXPECT_EQ(w.shows("Código:"), "000005");
    // The new description reaches codes 1, 2 and 4 of company 1, which share fact 7. Company 2
    // uses the same fact number but keeps its own text, so the update must filter by company.
    EXPECT_EQ(one("SELECT string_agg(id_empresa||':'||codigo||':'||descr_fato, ',' ORDER BY id_empresa, codigo)"
                  " FROM calbet.ctbhisto WHERE cod_fato=7"),
              "1:1:Pagamentos gerais,1:2:Pagamentos gerais,1:4:Pagamentos gerais,2:1:Pagamentos antigos");
    // Another without a fact: its code is stored as NULL; the same nickname is refused.
    w.enter("Histórico:", "Sem fato");
    w.enter("Apelido:", "AL");
    // The refused insert leaves the form filled in, so correcting the nickname is enough to store
    // the history below.
    w.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Impossivel gravar registro, chave duplicada ao gravar: Apelido + Empresa");
    d.answer(rt::ui::Ok);
    w.enter("Apelido:", "SF");
    w.press("&Ok");
    // An absent fact must be NULL and not 0, or histories without a fact would seem to share one.
    EXPECT_EQ(one("SELECT (cod_fato IS NULL)::text FROM calbet.ctbhisto WHERE codigo=5 AND id_empresa=1"), "true");
    // The history key (Ctrl with the quote key) brings back the last history's text.
    w.focus("Histórico:");
    w.key(rt::ui::Key::Ctrl | rt::ui::Key::Apostrophe);
    EXPECT_EQ(w.shows("Histórico:"), "Sem fato");
    w.press("&Cancela");
    // The list stands on the last history added.
    auto rows = l.rows("list");
    ASSERT_GE(l.highlighted("list"), 0);
    EXPECT_EQ(rows[static_cast<std::size_t>(l.highlighted("list"))][0], "005");
    l.press("&Fechar");
}

TEST_F(CtbHisto, TwoStationsAddingTheSameCodeGetWarning24) {
    Driver d;
    rt::Long response = 0;
    startList(d, "1", 0, &response);
    d.window("Históricos Contábeis - Editora Um").press("&Novo");
    auto w = d.window("Novo");
    // Inserted after the form has opened with code 4 proposed; done earlier, the form would have
    // proposed 5 and there would be no clash. This row has no nickname, so only the code key can
    // collide.
    db_->exec("INSERT INTO calbet.ctbhisto (id_empresa, codigo, histo, ativo) VALUES (1, 4, 'Outra estação', 1)");
    w.enter("Histórico:", "Minha");
    w.enter("Apelido:", "MI");
    w.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Impossivel gravar registro, chave duplicada ao gravar: Código + Empresa");
    d.answer(rt::ui::Ok);
    w.press("&Cancela");
}

}  // namespace
