// The tax rule and operation type reports on the real database, against
// golden files: both kinds in order with their group titles, long texts cut,
// regimes, CFOPs, the filters, no rows, and the windows' rights, printer
// choice and second run.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/globals.h"
#include "data/tables/all.h"
#include "platform/printer/printer.h"
#include "registers/fiscal/relatorios.h"
#include "runtime/report/report.h"
#include "tests/registers/support.h"

namespace fs = std::filesystem;
using rt::ui::headless::Driver;

namespace {

// Relative to the test's working folder, and inside the folder that SetUp empties, so a file found
// here was written by the running test.
constexpr const char* RulesFile = "../Rel/ST.Rel";
constexpr const char* TypesFile = "../Rel/TES.Rel";

// SetUp fills both tables with the same small set of rows for each test. The tests print through
// printRules and printTypes or through the windows, and then read the report file back with
// text(), either whole against a golden file or for single strings.
class FiscalReports : public regtest::Fixture {
protected:
    static void SetUpTestSuite() { makeDatabase({{"dulvan01.sql", "dulvan.st"}, {"tov0001.sql", "calbet.tes"}}); }
    // Head office 1: rules 1 and 3 (exits), 2 and 10 (entries; 10 inactive),
    // 4 inactive exit; types 1 and 4 (exits), 2 and 3 (entries, 3 inactive),
    // 5 of kind "X". Head office 2 has one of each.
    void SetUp() override {
        regtest::Fixture::SetUp();
        if (IsSkipped() || !db_) return;
        // Set again for each test because one of them moves to head office 9 to get a report
        // without rows.
        glo::id_empmatriz = 1;
        glo::pasta_config = "..\\dados\\config.tps";
        // The command "true" does nothing and succeeds, so printing cannot reach a real spooler.
        printer::setSpoolerCommands({"true"}, {"true"});
        // Removes earlier reports, so that a test whose report is not written cannot pass on an
        // old file.
        fs::remove_all("../Rel");
        fs::create_directories("../Rel");
        fs::create_directories("../dados");
        fs::remove("../dados/config.tps");
        ASSERT_EQ(tolvamip.open(), 0) << rt::db::fileerror();
        tolvamip.clear();
        tolvamip.rec.usuario = "Lista Telefonica Ltda";
        ASSERT_EQ(tolvamip.add(), 0) << rt::db::fileerror();
        tolvamip.close();
        // Rows go in out of code order, 3 before 1 and type 4 before type 1, so a report in the
        // right order has sorted them itself. They also cover NULL and empty groups, NULL rates
        // and a NULL CFOP, and descriptions too long for their column.
        db_->exec(
            "TRUNCATE dulvan.st, calbet.tes; "
            "INSERT INTO dulvan.st (id_empresa, codigo, descricao, tp_operacao, ativa, uf_emitente, aliq_ipi, "
            "calc_pis, aliq_pis, calc_cofins, aliq_cofins, agrupamento) VALUES "
            "(1, 3, 'Venda com substituição', 'S', 1, 'SP', 0, 0, 0, 0, 0, NULL), "
            "(1, 1, 'Venda tributada', 'S', 1, 'SP', 12.5, 1, 1.65, 1, 7.6, 'AGRUPAMENTO DE TRINTA LETRAS X'), "
            "(1, 2, 'Compra de mercadorias para revenda com crédito de ICMS e IPI', 'E', 1, 'RJ', 99.99, 2, "
            "0.65, 2, 3, 'COMPRAS'), "
            "(1, 10, 'Entrada inativa', 'E', 0, 'SP', 5, NULL, NULL, 3, 1, 'ÁGUA'), "
            "(1, 4, 'Saída inativa', 'S', 0, 'MG', 0, 1, 0, 1, 0, ''), "
            "(2, 1, 'De outra matriz', 'S', 1, 'SP', 0, 0, 0, 0, 0, NULL); "
            "INSERT INTO calbet.tes (id_tes, id_empresa, codigo, ativo, tipo, natureza, descr, cfop_dentro, "
            "cfop_fora) VALUES "
            "(4, 1, 4, 1, 'S', 'N', 'Remessa para conserto', 591501, 691501), "
            "(1, 1, 1, 1, 'S', 'N', 'Venda de mercadoria adquirida de terceiros com saída própria', 510201, "
            "610201), "
            "(2, 1, 2, 1, 'E', 'D', 'Devolução de venda', 120201, 220201), "
            "(3, 1, 3, 0, 'E', 'N', 'Compra para industrialização', 110101, NULL), "
            "(5, 1, 5, 1, 'X', NULL, 'Outro tipo', 0, 0), "
            "(6, 2, 6, 1, 'S', 'N', 'De outra matriz', 510201, 610201)");
    }
    void TearDown() override {
        // TearDown also runs when an ASSERT has cut SetUp short between open() and close(), which
        // would leave the table open.
        tolvamip.forceClose();
        regtest::Fixture::TearDown();
    }
    static std::string text(const char* file) { return regtest::reportText(file); }
    // With LUMO_WRITE_GOLDEN set, whatever its value, the report is first written as the new
    // golden file and then compared with itself, so such a run proves nothing and the file must be
    // read by eye. Binary mode on both sides keeps line ends and accents byte for byte.
    static void matchesGolden(const char* report, const std::string& name) {
        std::string path = regtest::goldenDir() + "/" + name;
        std::string got = text(report);
        if (std::getenv("LUMO_WRITE_GOLDEN")) std::ofstream(path, std::ios::binary) << got;
        std::ifstream in(path, std::ios::binary);
        // A missing golden file fails here by its path, before an empty text is compared with the
        // report.
        ASSERT_TRUE(in) << path;
        std::stringstream want;
        want << in.rdbuf();
        EXPECT_EQ(got, want.str()) << name;
    }
    static std::size_t count(const std::string& t, const std::string& what) {
        std::size_t n = 0;
        // Moves on by one character after a hit, so overlapping matches count as well.
        for (auto at = t.find(what); at != std::string::npos; at = t.find(what, at + 1)) ++n;
        return n;
    }
};

TEST_F(FiscalReports, RulesOfBothKindsAgainstTheGoldenFile) {
    // A situation of 2 and kind "T" put no limit on the rows: active and inactive, entries and
    // exits.
    fiscal_report::printRules({2, "T"});
    matchesGolden(RulesFile, "ST.Rel");
    // The file's own encoding: the accents as UTF-8 bytes.
    std::string t = text(RulesFile);
    // The literal is split after \xAD because a hex escape takes in the hex digits that follow it,
    // and "da" would be read as part of it.
    EXPECT_NE(t.find("Sa\xC3\xAD" "das"), std::string::npos);
    // find() gives the largest value for a missing text, so this comparison means something only
    // because the exit title was found just above.
    EXPECT_LT(t.find("Entradas"), t.find("Saídas"));
    EXPECT_EQ(t.find("De outra matriz"), std::string::npos);
}

TEST_F(FiscalReports, TypesOfBothKindsAgainstTheGoldenFile) {
    fiscal_report::printTypes({2, "T"});
    matchesGolden(TypesFile, "TES.Rel");
    std::string t = text(TypesFile);
    // Kind "X" is printed under an exit title of its own.
    EXPECT_EQ(count(t, "    Saídas\n"), 2u) << t;
    EXPECT_EQ(t.find("De outra matriz"), std::string::npos);
}

TEST_F(FiscalReports, FiltersAndNoRows) {
    // The strings in `in` must appear in the report and those in `out` must not, which catches
    // rows wrongly let through as well as rows lost.
    struct Case {
        void (*print)(const fiscal_report::Choice&);
        const char* file;
        rt::Byte situation;
        const char* kind;
        std::vector<const char*> in, out;
    };
    // Situation 0 keeps the inactive rows and 1 the active ones. For rules with 0 and "E" only
    // code 10 is left, printed as 000010; for types with 1 and "T" just the inactive type 3 drops
    // out, and kind "X" stays.
    const std::vector<Case> cases = {
        {fiscal_report::printRules, RulesFile, 0, "E", {"000010 Entrada inativa"}, {"000002", "000004", "Saídas"}},
        {fiscal_report::printRules, RulesFile, 1, "S", {"000001", "000003"}, {"000004", "Entradas"}},
        {fiscal_report::printTypes, TypesFile, 0, "E", {"000003 Normal    Compra para"}, {"000002", "Saídas"}},
        {fiscal_report::printTypes, TypesFile, 1, "T", {"000001", "000002", "000004", "000005"}, {"000003"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.situation) + c.kind);
        // Cases of one report write to the same file, so text left over from the case before would
        // show up among the strings that must be absent.
        c.print({c.situation, c.kind});
        std::string t = text(c.file);
        for (const char* s : c.in) EXPECT_NE(t.find(s), std::string::npos) << s << "\n" << t;
        for (const char* s : c.out) EXPECT_EQ(t.find(s), std::string::npos) << s << "\n" << t;
    }
    // No rows: the heading, and a line saying so with the choices made.
    glo::id_empmatriz = 9;
    fiscal_report::printRules({2, "T"});
    EXPECT_NE(text(RulesFile).find("Relatorio de Situação Tributária"), std::string::npos);
    EXPECT_NE(text(RulesFile).find("\n\nNenhum registro para os filtros informados.\nSituação: Todos   Tipo: Todos\n"),
              std::string::npos)
        << text(RulesFile);
    // Other choices than above, to show that the line names the filters really used: 0 reads as
    // Inativo and "S" as Saída.
    fiscal_report::printTypes({0, "S"});
    EXPECT_NE(text(TypesFile).find("\n\nNenhum registro para os filtros informados.\nSituação: Inativo   Tipo: Saída\n"),
              std::string::npos)
        << text(TypesFile);
}

TEST_F(FiscalReports, WindowsAskTheRightThePrinterAndStayForAnotherRun) {
    // Both windows go through the same steps, so what differs is kept here: the procedure, its
    // caption, the report file and the title recorded for the preview.
    struct Case {
        void (*procedure)();
        const char *caption, *file, *title;
    } cases[] = {
        {RELST, "Relatório de Situação Tributária", RulesFile, "Relatorio de Situação Tributária"},
        {RELTES, "Relatório Tipo de Entrada e Saída", TypesFile, "Relatorio de Tipo de Entrada e Saída"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        // The file must be gone before the cancelled printer choice, or its absence below could
        // not be checked.
        fs::remove(c.file);
        // Without the right: the refusal and no window.
        loginWith("Relatorio de Cheques", 0);
        rt::Long response = 0;
        {
            // The block ends this driver before the next one starts the same procedure again.
            Driver d;
            regtest::startWith(d, c.procedure, 0, {}, {}, &response);
            ASSERT_TRUE(d.hasMessage());
            d.answer(rt::ui::Ok);
            d.idle();
            EXPECT_FALSE(d.hasWindow(c.caption));
            EXPECT_EQ(response, 2);
        }
        // This one name governs both windows, and its first bit is enough to open them.
        setRights("Relatorio de Cheques", 1);
        Driver d;
        regtest::startWith(d, c.procedure, 0, {}, {}, &response);
        auto w = d.window(c.caption);
        EXPECT_EQ(w.selection("Situação:"), 2);   // " Ativo"
        EXPECT_EQ(w.selection("Tipo:"), 3);       // "Todos"
        // Printer choice cancelled: nothing written.
        w.press("&Emitir");
        d.window("Impressão").press("&Cancelar");
        // Cancelling the printer leaves the report's own window open, and the same w is used for
        // the next run.
        EXPECT_FALSE(fs::exists(c.file));
        // To the screen, then once more with other choices.
        w.choose("Situação:", " Inativo");
        w.choose("Tipo:", "Entrada");
        w.press("&Emitir");
        // Cleared while the printer choice is still open, so the count of 1 below belongs to the
        // run that Ok sets off.
        rt::report::clearRecorded();
        d.window("Impressão").press("&Ok");
        ASSERT_EQ(rt::report::recorded().size(), 1u);
        EXPECT_EQ(rt::report::recorded()[0].title, c.title);
        // Inactive entries exist in both tables, rule 10 and type 3, so the entry title must come
        // and the exit title must not.
        std::string t = text(c.file);
        EXPECT_NE(t.find("Entradas"), std::string::npos) << t;
        EXPECT_EQ(t.find("Saídas"), std::string::npos) << t;
        w.choose("Tipo:", "Todos");
        w.choose("Situação:", " Todos");
        w.press("&Emitir");
        d.window("Impressão").press("&Ok");
        // The record was not cleared between the runs, so the second one brings the count to 2.
        EXPECT_EQ(rt::report::recorded().size(), 2u);
        EXPECT_NE(text(c.file).find("Saídas"), std::string::npos);
        w.press("&Cancelar");
        d.idle();
        EXPECT_FALSE(w.open());
        // Closing the window answers 2 even after two reports, the same as when the right was
        // refused.
        EXPECT_EQ(response, 2);
    }
}

}  // namespace
