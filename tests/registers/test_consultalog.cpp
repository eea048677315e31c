// A record's audit history window.
#include "registers/common/consultalog.h"
#include "tests/registers/support.h"

using rt::ui::headless::Driver;

namespace {

class ConsultaLog : public regtest::Fixture {
protected:
    static void SetUpTestSuite() { makeDatabase({{"dulvanfn01.sql", "dulvan.log"}}); }
    void SetUp() override {
        regtest::Fixture::SetUp();
        if (IsSkipped()) return;
        if (!db_) return;
        db_->exec("TRUNCATE dulvan.log");
        // 600 rows of "vendedor" id 7, a minute apart, and one of another table.
        db_->exec("INSERT INTO dulvan.log (data, nome_cpd, nome_usuario, operacao, tabela, id, descricao) "
                  "SELECT timestamp '2024-01-01 00:00' + n * interval '1 minute', 'PC1', 'joao', 'ALT', 'vendedor', "
                  "'7', 'linha ' || n || repeat('x', 120) FROM generate_series(1, 600) n; "
                  "INSERT INTO dulvan.log (data, operacao, tabela, id, descricao) "
                  "VALUES ('2024-02-01', 'INC', 'regiao', '7', 'Norte')");
    }
};

TEST_F(ConsultaLog, ShowsTheNewest500OldestFirstWithTheNewestSelected) {
    Driver d;
    d.start([] { CONSULTALOG("", "vendedor", "7   "); }, "log");
    auto w = d.window("Consulta LOG Operações");
    EXPECT_EQ(w.shows("Tabela:"), "vendedor");
    w.scroll("list", rt::ui::Key::Home);
    auto first = w.rows("list").front();
    EXPECT_EQ(first[0], "01/01/2024 01:41");          // row 101: the oldest of the newest 500
    EXPECT_EQ(first[6].substr(0, 9), "linha 101");
    EXPECT_EQ(rt::charCount(first[6]), 100u);        // cut to the column
    w.scroll("list", rt::ui::Key::End);
    auto rows = w.rows("list");
    EXPECT_EQ(rows[w.highlighted("list")][6].substr(0, 9), "linha 600");

    // Only the operation filter: both tables; with "INC" only the other one.
    w.enter("Tabela:", "");
    w.enter("Id:", "");
    w.enter("Operação:", "INC");
    w.press("&Consultar");
    rows = w.rows("list");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][4], "regiao");
    w.close();
}

}  // namespace
