// The commission window's reports and write-off on the real database: the
// statement in date order with its opening balance, the balances report in
// one and two columns, amounts too wide for their column, and a write-off
// that posts each balance once whatever the reruns, dates or stations.
#include <filesystem>
#include <thread>

#include "platform/printer/printer.h"
#include "runtime/core/picture.h"
#include "registers/sales/ledger.h"
#include "registers/sales/relcomissao.h"
#include "registers/sales/vendedor.h"
#include "tests/registers/sales.h"

namespace fs = std::filesystem;
using rt::ui::headless::Driver;
using namespace registers;

namespace {

// Takes day, month, year and passes them on as month, day, year, the order rt::date expects. So
// day(1, 2, 2024) is 1 February.
rt::Long day(int d, int m, int y) { return rt::date(m, d, y); }

// Starts each test with an empty report folder, so a report file found later was printed by that
// test.
class Reports : public salestest::Fixture {
protected:
    void SetUp() override {
        salestest::Fixture::SetUp();
        if (IsSkipped()) return;
        if (!db_) return;
        // The path is relative to the working directory. remove_all also takes away a plain file
        // of that name, which one of the tests puts there.
        fs::remove_all("../rel");
        fs::create_directories("../rel");
    }
    static std::string statementFile() { return "../rel/Ficha de Comissão do Representante.rel"; }
    static std::string balancesFile() { return "../rel/Comissão do Representante.rel"; }
    // The report against its golden file (tests/registers/golden/NAME).
    static void matchesGolden(const std::string& report, const std::string& name) {
        std::string got = regtest::reportText(report);
        std::string path = regtest::goldenDir() + "/" + name;
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        std::stringstream want;
        want << in.rdbuf();
        EXPECT_EQ(got, want.str()) << name;
    }
    // Lists the debits posted by the write-off as "code date amount; ", by representative and then
    // date, and gives an empty text when there are none. The fixed description tells them from
    // debits a test entered itself.
    static std::string writeOffDebits() {
        std::string out;
        // The query call already delivers the first row, so the loop uses it before asking for the
        // next one.
        if (QUERYSQL("SELECT v.codigo || ' ' || c.data || ' ' || c.valor FROM dulvan.comissao c JOIN dulvan.vendedor v "
                     "ON v.id_vendedor=c.id_vendedor WHERE rtrim(c.descr)='Baixa Processada p/Sistema' "
                     "ORDER BY v.codigo, c.data",
                     &sql) == "1")
            do out += std::string(rt::clip(sql.rec.c1.clipped())) + "; ";
            while (sql.next() == 0);
        return out;
    }
};

TEST_F(Reports, AmountsTakeTwelvePositionsAndWidenRatherThanCut) {
    // Zero and negative amounts get D, positive ones C. Signs, points and comma count towards the
    // twelve positions: 9.999.999,99 fills them exactly, 10.000.000,00 needs thirteen and pushes
    // the letter to the right.
    struct Case {
        const char* value;
        const char* shown;
    } cases[] = {
        {"0", "        0,00 D"},
        {"1234.5", "    1.234,50 C"},
        {"-30", "      -30,00 D"},
        {"9999999.99", "9.999.999,99 C"},
        {"10000000.00", "10.000.000,00 C"},
        {"-9999999999999.99", "-9.999.999.999.999,99 D"},
    };
    for (auto& c : cases) {
        rt::Decimal d(17, 2);
        ASSERT_TRUE(d.setFromText(c.value));
        EXPECT_EQ(sales::reportAmount(d), c.shown) << c.value;
    }
}

TEST_F(Reports, StatementRunsInDateOrderFromTheOpeningBalance) {
    // Before the period: the opening balance; inserted out of date order.
    entry(1, 1, "2024-02-20", "C", "100.00", "COMISSAO FEV B");
    // The two January entries lie before the period. A credit of 200.00 less a debit of 50.00
    // brings 150.00 forward.
    entry(1, 1, "2024-01-20", "D", "50.00", "ADIANTAMENTO");
    // This amount is wider than its column, and the debit of 30.00 below falls on the same day.
    // The golden file thus also fixes the widening and the order within one date.
    entry(1, 1, "2024-02-10", "C", "10000000.00", "GRANDE VENDA");
    entry(1, 1, "2024-01-05", "C", "200.00", "COMISSAO JAN");
    entry(1, 1, "2024-02-10", "D", "30.00", "ESTORNO");
    entry(1, 1, "2024-02-15", "A", "7.00", "ABATER");
    entry(1, 1, "2024-02-16", "S", "9.00", "SOMAR");
    entry(1, 1, "2024-03-01", "C", "5.00", "DEPOIS DO FIM");
    // The same representative code under another company, whose entries belong to a separate
    // statement.
    entry(9001, 1, "2024-02-11", "C", "55.00", "OUTRA EMPRESA");
    ASSERT_TRUE(sales::printStatement(1, 1, day(1, 2, 2024), day(29, 2, 2024), "Lista Telefonica Ltda"));
    matchesGolden(statementFile(), "ficha-bruno.rel");

    // Only entries before the period: the page says the period has none,
    // and carries the balance brought forward.
    entry(1, 2, "2023-12-01", "C", "10.00");
    // A period without entries still counts as printed, so the call returns true.
    ASSERT_TRUE(sales::printStatement(1, 2, day(1, 2, 2024), day(29, 2, 2024), "Lista Telefonica Ltda"));
    const std::string empty = regtest::reportText(statementFile());
    EXPECT_NE(empty.find("\n\nNenhum registro para os filtros informados.\n"
                         "Representante: 000002 ANA COSTA   Período de 01/02/2024 a 29/02/2024\n\n"
                         "           Saldo período anterior"),
              std::string::npos)
        << empty;
    EXPECT_NE(empty.find("10,00 C"), std::string::npos) << empty;
    // No such representative in the head office: nothing printed.
    fs::remove(statementFile());
    EXPECT_FALSE(sales::printStatement(1, 77, day(1, 2, 2024), day(29, 2, 2024), "X"));
    EXPECT_FALSE(fs::exists(statementFile()));
}

TEST_F(Reports, BalancesInOneAndTwoColumns) {
    entry(1, 1, "2024-01-05", "C", "200.00");
    entry(1, 1, "2024-01-31", "D", "50.00");                // on the balance date: counts
    entry(1, 1, "2024-02-01", "C", "999.00");               // after it
    entry(1, 1, "2024-01-10", "A", "7.00");
    entry(1, 2, "2024-01-10", "D", "20.00");
    entry(9001, 1, "2024-01-10", "C", "40.00");
    entry(5, 1, "2024-01-10", "C", "3.00");
    entry(1, 1001, "2024-01-10", "C", "10000000.00");
    // The balance date is included here: company 1 gives representative 1 a balance of 200.00 less
    // 50.00, and the 999.00 of 1 February stays out.
    sales::printBalances(day(31, 1, 2024), "Lista Telefonica Ltda", false);
    std::string today = rt::format(std::to_string(rt::today()), "d06b");
    // Replaces the current date in the heading by a fixed word, so the golden files do not depend
    // on the day of the run. The 20 characters are "Saldos em " plus a date such as 31/01/2024;
    // the new text no longer matches the search, so the loop ends.
    auto normal = [&](const std::string& path) {
        std::string t = regtest::reportText(path);
        for (std::size_t at; (at = t.find("Saldos em " + today)) != std::string::npos;)
            t.replace(at, 20, "Saldos em HOJE");
        return t;
    };
    auto golden = [&](const std::string& name) {
        // The normalised copy is written beside the report and compared in its place. The
        // temporary stream closes at the end of this statement, so the file is complete before it
        // is read.
        std::ofstream(balancesFile() + ".n", std::ios::binary) << normal(balancesFile());
        matchesGolden(balancesFile() + ".n", name);
    };
    golden("saldos.rel");
    glo::id_empresa = 9001;    // linked: A is company 1, B is 9001
    sales::printBalances(day(31, 1, 2024), "Lista Telefonica Ltda", true);
    golden("saldos-9001.rel");
    glo::id_empresa = 5;       // linked, but no company to pair: A and B are the same
    sales::printBalances(day(31, 1, 2024), "Lista Telefonica Ltda", true);
    golden("saldos-5.rel");
}

TEST_F(Reports, AMissingReportFolderIsToldAndNothingIsDone) {
    fs::remove_all("../rel");
    // A plain file takes the name of the folder, so no report file can be created below it.
    std::ofstream("../rel") << "not a folder";
    sales::printBalances(day(31, 1, 2024), "X", false);
    auto shown = rt::ui::recordedMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find("Não foi possível criar o arquivo do relatório"), std::string::npos);
    fs::remove("../rel");
}

TEST_F(Reports, WriteOffPostsEachBalanceOnce) {
    entry(1, 1, "2024-01-05", "C", "200.00");
    entry(1, 1, "2024-01-20", "D", "50.00");
    entry(1, 1, "2024-01-31", "C", "1000.00");               // on the date: left for later
    entry(1, 2, "2024-01-10", "D", "20.00");                 // negative: left alone
    entry(1, 3, "2024-01-10", "C", "20.00");                 // inactive: left alone
    entry(1, 1001, "2024-01-10", "C", "10.00");
    entry(1, 1001, "2024-01-11", "S", "10.00");
    entry(9001, 1001, "2024-01-11", "C", "80.00");           // another company
    // Only entries before the given date count, unlike in the balances report. Representative 1
    // has 200.00 - 50.00 = 150.00, and 1001 has 10.00, because its S entry adds nothing.
    auto r = sales::writeOff(day(31, 1, 2024));
    EXPECT_EQ(r.written, 2);
    EXPECT_EQ(r.skipped, 0);
    EXPECT_TRUE(r.failed.empty());
    EXPECT_EQ(writeOffDebits(), "1 2024-01-31 150.00; 1001 2024-01-31 10.00; ");
    // What remains is 200.00 - 50.00 + 1000.00 - 150.00 = 1000.00, the credit dated on the
    // write-off day. The function takes the record's id, not the code.
    EXPECT_EQ(sales::formBalance(std::stol(idOf(1)), 1).str(), "1000.00");

    // The same date again, or an earlier one: nothing more.
    for (rt::Long again : {day(31, 1, 2024), day(15, 1, 2024)}) {
        r = sales::writeOff(again);
        EXPECT_EQ(r.written, 0);
        EXPECT_EQ(r.skipped, 2);
    }
    EXPECT_EQ(writeOffDebits(), "1 2024-01-31 150.00; 1001 2024-01-31 10.00; ");
    // A later date writes off what came since.
    r = sales::writeOff(day(1, 2, 2024));
    // Before 1 February representative 1 is back at 1000.00, while 1001 has 10.00 - 10.00 = 0 and
    // gets no debit.
    EXPECT_EQ(r.written, 1);
    EXPECT_EQ(writeOffDebits(), "1 2024-01-31 150.00; 1 2024-02-01 1000.00; 1001 2024-01-31 10.00; ");
}

TEST_F(Reports, TwoStationsAtOnceWriteOffOnce) {
    entry(1, 1, "2024-01-05", "C", "200.00");
    entry(1, 2, "2024-01-05", "C", "30.00");
    sales::WriteOffResult results[2];
    std::string conn = rt::db::connectionString();
    {
        // Each thread fills its own result and closes its own connection. Both are joined at the
        // end of the block, so the results are complete when they are added up.
        std::jthread a([&] { results[0] = sales::writeOff(day(31, 1, 2024)); rt::db::disconnect(); });
        std::jthread b([&] { results[1] = sales::writeOff(day(31, 1, 2024)); rt::db::disconnect(); });
    }
    // Which station posts which balance is not fixed, so only the sums are checked: 2 and 0 are as
    // good as 1 and 1.
    EXPECT_EQ(results[0].written + results[1].written, 2);
    EXPECT_EQ(results[0].skipped + results[1].skipped, 2);
    EXPECT_EQ(writeOffDebits(), "1 2024-01-31 200.00; 2 2024-01-31 30.00; ");
}

TEST_F(Reports, AFailingDebitIsReportedAndTheRunGoesOn) {
    entry(1, 1, "2024-01-05", "C", "200.00");
    entry(1, 2, "2024-01-05", "C", "30.00");
    entry(1, 1001, "2024-01-05", "C", "40.00");
    // The trigger refuses the debit of representative 2 only, which lies between the two that must
    // succeed.
    db_->exec("CREATE OR REPLACE FUNCTION public.recusa_comissao() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
              "IF NEW.id_vendedor = " + idOf(2) + " THEN RAISE EXCEPTION 'recusado'; END IF; RETURN NEW; END $$; "
              "CREATE TRIGGER recusa BEFORE INSERT ON dulvan.comissao FOR EACH ROW "
              "EXECUTE FUNCTION public.recusa_comissao()");
    auto r = sales::writeOff(day(31, 1, 2024));
    // The trigger would go on refusing inserts in later tests, so it goes as soon as the run is
    // over.
    db_->exec("DROP TRIGGER recusa ON dulvan.comissao");
    EXPECT_EQ(r.written, 2);
    EXPECT_EQ(r.failed, std::vector<rt::Long>{2});
    auto shown = rt::ui::recordedMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Erro");
    // A result of 0 from rfind with position 0 means that the text begins with these characters.
    EXPECT_EQ(shown[0].text.rfind("Erro (", 0), 0u);
    EXPECT_NE(shown[0].text.find(")/comissao"), std::string::npos);
    // The refused debit undoes neither the one posted before it nor the one after it.
    EXPECT_EQ(writeOffDebits(), "1 2024-01-31 200.00; 1001 2024-01-31 40.00; ");
}

TEST_F(Reports, WindowChecksItsInputAndLeavesTheCallersRecord) {
    std::string after;
    Driver d;
    d.start(
        [&] {
            load(1);
            // Changes the caller's record without saving it. The window works with other
            // representatives meanwhile, and must hand back this name and code 1 when it closes.
            vendedor.rec.nome = "EDITADO SEM GRAVAR";
            ::RelComissao();
            after = std::string(rt::clip(vendedor.rec.nome.str())) + " " + std::to_string(vendedor.rec.codigo);
        },
        "RelComissao");
    auto w = d.window("Comissão Representante");
    EXPECT_EQ(w.shows("Representante:"), "000001");
    EXPECT_FALSE(w.enabled("&Baixa Crédito"));
    EXPECT_FALSE(w.enabled("Data Saldo:"));
    // Start date 0, then an end before the start: focus there, nothing printed.
    w.type("Período de:", "");
    w.press("&Emitir");
    EXPECT_EQ(w.focused(), "Período de:");
    w.enter("Período de:", "10/02/2024");
    w.enter("até", "01/02/2024");
    w.press("&Emitir");
    EXPECT_EQ(w.focused(), "até");
    EXPECT_FALSE(d.hasMessage());
    // A code outside the head office: the list opens; cancelled, the focus stays.
    loginWith("Vendedor", 1);
    w.enter("Representante:", "77");
    auto list = d.window("Representantes");
    list.press("&Fechar");
    EXPECT_EQ(w.focused(), "Representante:");
    // Only with a valid period does Emitir get as far as checking the representative, where 77 is
    // still entered.
    w.enter("até", "29/02/2024");
    w.press("&Emitir");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Representante inválido!");
    d.answer(rt::ui::Ok);
    EXPECT_FALSE(fs::exists(statementFile()));
    // Ctrl+A opens the write-off for the rest of the window's life.
    w.key(rt::ui::Key::Ctrl | 'A');
    EXPECT_TRUE(w.enabled("&Baixa Crédito"));
    w.press("&Baixa Crédito");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Confirma baixa saldos das comissões?");
    // The refusal must leave no debit behind, which the empty list at the end confirms.
    d.answer(rt::ui::No);
    w.press("&Fechar");
    EXPECT_FALSE(w.open());
    EXPECT_EQ(after, "EDITADO SEM GRAVAR 1");
    EXPECT_EQ(writeOffDebits(), "");
}

}  // namespace
