// The chart report: its order with and without the alphabetical option, the
// status by inactivation date, the book pages, the CSV file, the graphic
// pages and the window's defaults.
#include <filesystem>

#include "platform/printer/printer.h"
#include "registers/accounting/ctbconta_relatorio.h"
#include "tests/registers/accounting.h"

using rt::ui::headless::Driver;

namespace {

// Adds to the shared accounts the values that the reports treat specially, and keeps the company's
// record, which the report functions take as an argument.
class ChartReport : public ctbtest::Fixture {
protected:
    void SetUp() override {
        ctbtest::Fixture::SetUp();
        // A skip in the base SetUp ends only that function, so it has to be tested here before db_
        // is used.
        if (IsSkipped() || !db_) return;
        // The name with a semicolon and quotes exercises the CSV quoting. Account 4 gets three
        // referential links, inserted out of order, so a report for one plan kind has to choose
        // among them.
        db_->exec("UPDATE calbet.ctbconta SET grupo_dre='3.01' WHERE codigo=9;"
                  "UPDATE calbet.ctbconta SET nome='Caixa; \"Geral\"' WHERE codigo=4 AND id_empresa=1;"
                  "INSERT INTO calbet.ctbcontaxpcr (id_ctbconta, id_planorefsped) VALUES (4, 2), (4, 1), (4, 3);");
        sisemp.open();
        sisemp.rec.id_empresa = 1;
        ASSERT_EQ(sisemp.get("KEYID"), 0);
        // Copied while the table is open, so the tests don't depend on what the shared sisemp
        // record holds later.
        company = sisemp.rec;
        sisemp.close();
    }
    // Collects each line as "mask name" in the order the callback receives it. The walk must
    // return true even when no account matches, as in the last check of the first test.
    std::vector<std::string> order(accounting::ChartReportOptions o) {
        std::vector<std::string> out;
        EXPECT_TRUE(accounting::forEachChartLine(o, "#.#.##.###", [&](const accounting::ChartLine& l) {
            out.push_back(l.mask + " " + l.name);
        }));
        return out;
    }
    // The widest selection: the range runs from the first to the last mask, and status 9 takes
    // both active (1) and inactive (0) accounts. Tests narrow it from here.
    static accounting::ChartReportOptions all() {
        accounting::ChartReportOptions o;
        o.from = "1";
        o.to = "9.9.99.999";
        o.status = 9;
        return o;
    }
    // Returns the whole line around the first occurrence of `part`, without its line break, or an
    // empty string when absent. In "ab\ncd\nef", looking for "d" finds position 4, the break
    // before it at 2, and returns "cd". On a last line without a break the length becomes huge,
    // and substr cuts it at the end of the text.
    static std::string lineWith(const std::string& text, const std::string& part) {
        std::size_t at = text.find(part);
        if (at == std::string::npos) return {};
        std::size_t start = text.rfind('\n', at);
        start = start == std::string::npos ? 0 : start + 1;
        return text.substr(start, text.find('\n', at) - start);
    }
    SisempRecord company;
};

TEST_F(ChartReport, AccountsComeByMaskOrByNameUnderTheirSyntheticAccount) {
    auto o = all();
    EXPECT_EQ(order(o), (std::vector<std::string>{"1 ATIVO", "1.1 ATIVO CIRCULANTE", "1.1.01 CAIXA E BANCOS",
                                                  "1.1.01.001 Caixa; \"Geral\"", "1.1.01.002 Banco Itaú",
                                                  "1.1.01.003 Banco Antigo", "4 RECEITAS",
                                                  "4.1.01.001 Receita de Serviços", "9.9.99.999 Conta Especial"}));
    // Only the accounts under 1.1.01 change places: Antigo, Itaú, Caixa instead of 001, 002, 003.
    // Synthetic accounts keep their mask order, so each group still follows its heading.
    o.alphabetical = true;
    EXPECT_EQ(order(o), (std::vector<std::string>{"1 ATIVO", "1.1 ATIVO CIRCULANTE", "1.1.01 CAIXA E BANCOS",
                                                  "1.1.01.003 Banco Antigo", "1.1.01.002 Banco Itaú",
                                                  "1.1.01.001 Caixa; \"Geral\"", "4 RECEITAS",
                                                  "4.1.01.001 Receita de Serviços", "9.9.99.999 Conta Especial"}));
    // "Ativo" is the accounts without an inactivation date, whatever "ativa" says.
    db_->exec("UPDATE calbet.ctbconta SET data_inativa='2024-06-01' WHERE codigo=5 AND id_empresa=1");
    // Starting again from all() also switches the alphabetical option off.
    o = all();
    o.status = 1;
    o.from = "1.1.01";
    o.to = "1.1.01.999";
    EXPECT_EQ(order(o), (std::vector<std::string>{"1.1.01 CAIXA E BANCOS", "1.1.01.001 Caixa; \"Geral\"",
                                                  "1.1.01.003 Banco Antigo"}));
    o.status = 0;
    EXPECT_EQ(order(o), (std::vector<std::string>{"1.1.01.002 Banco Itaú"}));
    // A hostile mask range finds nothing and breaks nothing.
    o.from = "1' OR '1'='1";
    o.status = 9;
    // The quotes must reach the query as plain text: the OR would otherwise bring every account.
    // order() also checks that the walk itself succeeded.
    EXPECT_EQ(order(o).size(), 0u);
}

TEST_F(ChartReport, TheTextReportNumbersItsPagesFromFolhaAndBreaksByGroup) {
    auto o = all();
    // Both numbers print with three digits, and the folio rises by one a page from firstPage: 012,
    // then 013.
    o.book = 7;
    o.firstPage = 12;
    accounting::printChartText(o, company);
    std::string text = regtest::reportText(printer::reportPath());
    EXPECT_NE(lineWith(text, "Razão Social: Editora Um").find(" Livro: 007 - Folha: 012"), std::string::npos) << text;
    EXPECT_NE(text.find(" Livro: 007 - Folha: 013"), std::string::npos) << text;
    EXPECT_NE(lineWith(text, "Plano de Contas").find("Exercício 2024"), std::string::npos);
    // The second page begins with group 4.
    std::string second = text.substr(text.find("Folha: 013"));
    EXPECT_EQ(second.find("ATIVO CIRCULANTE"), std::string::npos);
    EXPECT_NE(second.find("RECEITAS"), std::string::npos);
    // The 20 taken from the 60 columns is six blanks of indentation plus the 14 characters of the
    // name. Without a plan kind the line has a left margin of 16 blanks and years of four digits.
    EXPECT_EQ(lineWith(text, "Caixa;"), std::string(16, ' ') + "1.1.01.001          000004       Caixa; \"Geral\"" +
                                            std::string(60 - 20, ' ') + " A 01/01/2024");
    // A synthetic account follows an empty line.
    EXPECT_NE(text.find("\n\n" + lineWith(text, "CAIXA E BANCOS") + "\n"), std::string::npos);
    // With a plan kind: the referential account of that kind, its first link.
    o.kind = 1;
    accounting::printChartText(o, company);
    text = regtest::reportText(printer::reportPath());
    // With a plan kind the margin disappears, the name column shrinks from 60 to 56 and years take
    // two digits, and the referential mask and its two dates follow on the same line.
    EXPECT_EQ(lineWith(text, "Caixa;"), "1.1.01.001          000004       Caixa; \"Geral\"" + std::string(56 - 20, ' ') +
                                            " A 01/01/24 1.01.01             01/01/23 31/12/23");
    // An account without a link ends after its own date. Here 16 is six blanks plus the ten
    // characters of "Banco Itaú".
    EXPECT_EQ(lineWith(text, "Banco Itaú"), "1.1.01.002          000005       Banco Itaú" + std::string(56 - 16, ' ') +
                                                " A 01/01/24");
}

TEST_F(ChartReport, TheCsvQuotesItemsWithSeparatorsAndKindZeroHasNoReference) {
    auto o = all();
    o.kind = 2;
    accounting::writeChartCsv(o, company);
    std::string path = printer::reportPath();
    EXPECT_NE(path.find("planocontas.csv"), std::string::npos);
    std::string text = regtest::reportText(path);
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "mascara;codigo;descricao;a/s;data;grupo DRE;mascara_ref;data1;data2;descricao_ref");
    std::string caixa = lineWith(text, "1.1.01.001 ");
    // The name is padded to 40 characters before it is quoted, so the 26 blanks stand inside the
    // quotes, and each inner quote is doubled. The cut adds 5, the length of "2024;", to keep the
    // line up to the end of its date.
    EXPECT_EQ(caixa.substr(0, caixa.find("2024;") + 5),
              "1.1.01.001         ;000004;\"Caixa; \"\"Geral\"\"" + std::string(40 - 14, ' ') + "\";A;01/01/2024;");
    EXPECT_NE(caixa.find(";1.01.01            ;02/01/2024;31/12/2024;Caixa Presumido"), std::string::npos) << caixa;
    // The DRE group set in SetUp, padded to 20 characters. This account has no referential link.
    EXPECT_NE(lineWith(text, "Receita de Serviços").find(";A;01/01/2024;3.01                ;"), std::string::npos);
    o.kind = 0;
    accounting::writeChartCsv(o, company);
    text = regtest::reportText(printer::reportPath());
    caixa = lineWith(text, "1.1.01.001 ");
    // Kind 0 keeps the columns and fills them with blanks: 20 for the empty DRE group, 19 for the
    // referential mask and 10 for each date. Readers of the file can count on the same columns for
    // every kind.
    EXPECT_NE(caixa.find("01/01/2024;" + std::string(20, ' ') + ";" + std::string(19, ' ') + ";" +
                         std::string(10, ' ') + ";" + std::string(10, ' ') + ";"),
              std::string::npos)
        << caixa;
    // One header and nine accounts, each ending in a line break.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10);
}

TEST_F(ChartReport, TheGraphicReportStartsAPageForEachGroup) {
    rt::report::Report r("Plano de Contas");
    accounting::buildChartGraphic(r, all(), company);
    // The last page has to be ended by the caller before the pages are counted.
    r.endPage();
    // One page for each first digit of the masks: 1, 4 and 9.
    ASSERT_EQ(r.pageCount(), 3u);
    EXPECT_TRUE(r.page(1).contains("Editora Um"));
    EXPECT_TRUE(r.page(1).contains(std::string(12, ' ') + "Caixa; \"Geral\""));  // 3 blanks a level
    EXPECT_TRUE(r.page(2).contains("RECEITAS"));
    EXPECT_FALSE(r.page(2).contains("ATIVO"));
    EXPECT_TRUE(r.page(3).contains(" - Página: 003"));
}

TEST_F(ChartReport, NoAccountInTheRangeSaysSoOnBothReports) {
    auto o = all();
    // The range falls between groups 4 and 9, so it is valid but empty.
    o.from = "7";
    o.to = "7.9";
    o.status = 0;
    const std::string filters = "Status: Inativo   Máscaras: 7 a 7.9";
    accounting::printChartText(o, company);
    std::string text = regtest::reportText(printer::reportPath());
    EXPECT_NE(text.find("Razão Social: Editora Um"), std::string::npos) << text;
    EXPECT_NE(text.find("\n\nNenhum registro para os filtros informados.\n" + filters + "\n"), std::string::npos) << text;
    rt::report::Report r("Plano de Contas");
    accounting::buildChartGraphic(r, o, company);
    r.endPage();
    // An empty report still has one page with its heading and number, and repeats the filters so
    // the reader can see why it is empty.
    ASSERT_EQ(r.pageCount(), 1u);
    EXPECT_TRUE(r.page(1).contains("Nenhum registro para os filtros informados."));
    EXPECT_TRUE(r.page(1).contains(filters));
    EXPECT_TRUE(r.page(1).contains(" - Página: 001"));
}

TEST_F(ChartReport, TheWindowOffersTheCompanysMaskRangeAndWritesTheCsv) {
    // Removes the file of an earlier run, so the text read below must come from this one.
    std::filesystem::remove("../rel/planocontas.csv");
    Driver d;
    d.start(RelPlanoContas, "report");
    auto w = d.window("Relatório de Plano de Contas");
    // The range offered is the company's own first and last mask.
    EXPECT_EQ(w.shows("Mascara inicial:"), "1");
    EXPECT_EQ(w.shows("Mascara final:"), "9.9.99.999");
    EXPECT_EQ(w.shows("Livro:"), "001");
    EXPECT_EQ(w.shows("Folha:"), "002");
    // Digits alone are enough: the field spreads 4101 over the company's mask as 4.1.01. That also
    // puts "4 RECEITAS" below the range, which the CSV check relies on.
    w.enter("Mascara inicial:", "4101");
    EXPECT_EQ(w.shows("Mascara inicial:"), "4.1.01");
    w.choose("Relatório:", "CSV");
    w.press("&Emitir");
    EXPECT_FALSE(d.hasMessage());
    std::string text = regtest::reportText("../rel/planocontas.csv");
    EXPECT_NE(text.find("4.1.01.001"), std::string::npos) << text;
    EXPECT_EQ(text.find("RECEITAS"), std::string::npos);
    w.press("&Fechar");
    // A company that cannot be read says so and opens nothing.
    glo::id_empctb = 99;
    d.start(RelPlanoContas, "report");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Erro (35) ao ler cadastro da empresa.");
    d.answer(rt::ui::Ok);
}

}  // namespace
