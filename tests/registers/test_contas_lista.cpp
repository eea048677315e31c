// The financial chart's list through the headless driver: "Listar:", the
// database copies (whole or not at all, quotes, Null, code 0), "Ajuste", the
// import from a text file and the printed list.
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/printer/printer.h"
#include "registers/accounting/contas_copias.h"
#include "registers/accounting/contas_import.h"
#include "registers/accounting/contas_lista.h"
#include "runtime/ui/filedialog.h"
#include "tests/registers/financial.h"

using rt::ui::headless::Driver;

namespace {

// The tests drive the list window, or call the import and print functions directly, and then
// compare the chart, the database copies or the report text with exact strings. The helpers keep
// those comparisons short: copy() flattens the database table, file() prepares an input file, and
// import() runs a whole import and collects its boxes.
class ContasLista : public fintest::Chart {
protected:
    // The dialog handler is set through a free function and outlives the test that set it. It may
    // hold references to that test's local variables, so it is cleared here.
    void TearDown() override {
        rt::ui::setFileDialogHandler({});
        fintest::Chart::TearDown();
    }
    static void startList(Driver& d, rt::Long* response = nullptr) {
        regtest::startWith(d, BROWSECONTAS, 0, {}, {}, response);
    }
    // The argument is an SQL expression evaluated per row, not a whole query. The results are
    // joined in code order, and coalesce turns the Null that string_agg gives for an empty table
    // into an empty string.
    static std::string copy(const char* query) {
        return one("SELECT coalesce(string_agg(" + std::string(query) + ", ',' ORDER BY id_natureza), '') FROM dulvan.natureza");
    }
    static std::string file(const std::string& name, const std::string& text) {
        std::string path = "../dados/" + name;
        // Binary mode keeps the line ends exactly as the test wrote them. The temporary stream
        // closes at the end of this statement, so the text is on disk before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Runs the import of `text` and answers every box with Ok; their texts.
    static std::vector<std::string> import(const std::string& text) {
        std::string path = file("plano.csv", text);
        Driver d;
        d.start([path] { chart::importFile(path); }, "importa");
        std::vector<std::string> boxes;
        // An import can show several boxes in a row, so this goes on until none is left. The order
        // of the result is the order in which they appeared.
        while (d.hasMessage()) {
            boxes.push_back(d.message().caption + ": " + d.message().text);
            d.answer(rt::ui::Ok);
        }
        return boxes;
    }
};

// The list opens on active accounts, so the inactive 02.001 is missing until the filter changes. A
// level 2 description is indented by three spaces, and code 0 shows as blank instead of 000000.
TEST_F(ContasLista, ListsByTheChosenFilterWithLevelsIndented) {
    chart();
    Driver d;
    startList(d);
    auto w = d.window("Natureza");
    EXPECT_EQ(regtest::columnOf(w, "list", 0), (std::vector<std::string>{"01", "01.001", "02"}));
    EXPECT_EQ(regtest::columnOf(w, "list", 1), (std::vector<std::string>{"RECEITAS", "   VENDAS", "DESPESAS"}));
    EXPECT_EQ(regtest::columnOf(w, "list", 4), (std::vector<std::string>{"", "000057", ""}));
    // The hidden actions show after Ctrl+A.
    EXPECT_FALSE(w.visible("Ajuste"));
    w.key("list", rt::ui::Key::Ctrl | 'A');
    EXPECT_TRUE(w.visible("Ajuste"));
    EXPECT_TRUE(w.enabled("Importar"));
    w.choose("Listar:", "Inativos");
    EXPECT_EQ(regtest::columnOf(w, "list", 0), (std::vector<std::string>{"02.001"}));
    w.press("&Fechar");
}

// The copy is keyed by reduced code, so of the synthetic accounts 01, 02 and 03, which share code
// 0, only 01 is kept. Row 99 has no account and disappears.
TEST_F(ContasLista, TheDatabaseCopyIsRewrittenWholeOrNotAtAll) {
    chart();
    account("03", "D'AGUA", "S", 0);
    account("03.001", "", "A", 60);
    db_->exec("INSERT INTO dulvan.natureza VALUES (99, 'VELHA')");
    Driver d;
    startList(d);
    auto w = d.window("Natureza");
    w.key("list", rt::ui::Key::Ctrl | 'A');
    w.press("SQL...");
    EXPECT_FALSE(d.hasMessage());
    // The first synthetic account keeps code 0; a quote goes doubled, a blank description as Null.
    EXPECT_EQ(copy("id_natureza || '=' || coalesce(descricao, 'NULL')"), "0=RECEITAS,12=ANTIGA,57=VENDAS,60=NULL");
    // D'AGUA belongs to account 03, whose code 0 is already taken by 01, so it must not be in the
    // table.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.natureza WHERE descricao = 'D''AGUA'"), "0");

    // A refused row takes the whole copy back: the previous one stays.
    db_->exec("ALTER TABLE dulvan.natureza ADD CONSTRAINT sem_antiga CHECK (descricao <> 'ANTIGA') NOT VALID");
    account("04", "NOVA", "S", 0);
    // NOT VALID lets the constraint be added although an ANTIGA row exists, but PostgreSQL still
    // applies it to new rows. The rewrite therefore fails when it inserts account 02.001 again.
    w.press("SQL...");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_NE(d.message().text.find("a cópia anterior continua"), std::string::npos) << d.message().text;
    d.answer(rt::ui::Ok);
    db_->exec("ALTER TABLE dulvan.natureza DROP CONSTRAINT sem_antiga");
    EXPECT_EQ(copy("id_natureza || '=' || coalesce(descricao, 'NULL')"), "0=RECEITAS,12=ANTIGA,57=VENDAS,60=NULL");
    // The connection is usable afterwards: the next copy runs.
    w.press("SQL...");
    EXPECT_FALSE(d.hasMessage());
    w.press("&Fechar");
}

// Opening and closing the list alone leaves this table untouched. Once a form was called, even one
// that was cancelled, the table is rewritten by the time the list has closed.
TEST_F(ContasLista, OtherSoftwaresCopyFollowsTheChartOnceAFormWasCalled) {
    chart();
    db_->exec("INSERT INTO public.natureza VALUES (99, '99', 'VELHA')");
    Driver d;
    startList(d);
    d.window("Natureza").press("&Fechar");
    EXPECT_EQ(one("SELECT string_agg(descricao, ',') FROM public.natureza"), "VELHA");

    startList(d);
    auto w = d.window("Natureza");
    w.highlight("list", 1);
    w.press("&Editar");
    d.window("Editar").press("&Cancela");
    w.press("&Fechar");
    // The inactive 02.001 is copied too, while 02 is left out because 01 already has code 0.
    EXPECT_EQ(one("SELECT string_agg(id || '/' || trim(numero) || '/' || descricao, ',' ORDER BY numero) "
                  "FROM public.natureza"),
              "0/01/RECEITAS,57/01.001/VENDAS,12/02.001/ANTIGA");

    // Without the table only the check runs: no error.
    db_->exec("DROP TABLE public.natureza");
    startList(d);
    w = d.window("Natureza");
    w.highlight("list", 1);
    w.press("&Editar");
    d.window("Editar").press("&Cancela");
    w.press("&Fechar");
    EXPECT_FALSE(d.hasMessage());
}

// An X is put before the number and the account becomes inactive; code and level are kept. Renamed
// numbers sort after those starting with a digit, so a walk in number order could meet them again,
// and the single X shows that none was marked twice.
TEST_F(ContasLista, AjusteMarksEveryAccountOnceAndInactive) {
    account("01", "A", "S", 0);
    account("01.001", "B", "A", 1);
    // This number already has 15 characters, so the added X pushes out its last digit:
    // X12345678901234.
    account("123456789012345", "C", "A", 2);
    Driver d;
    startList(d);
    auto w = d.window("Natureza");
    w.key("list", rt::ui::Key::Ctrl | 'A');
    w.press("Ajuste");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "Confirme");
    d.answer(rt::ui::Yes);
    EXPECT_FALSE(d.hasMessage());
    w.choose("Listar:", "Inativos");
    EXPECT_EQ(regtest::columnOf(w, "list", 0), (std::vector<std::string>{"X01", "X01.001", "X12345678901234"}));
    w.press("&Fechar");
    EXPECT_EQ(accounts(), "X01/S/0//0/1,X01.001/A/1//0/2,X12345678901234/A/2//0/1");
}

// The fields of a line are number, description, level and type. The level is taken from the file,
// so x gives 0, and the type is stored as written: the small a gets no reduced code, while the
// capital A gets the next one.
TEST_F(ContasLista, ImportAddsLinesInTurnAndStopsAtTheFirstRefused) {
    auto boxes = import("mascara;descr;grau;tipo\r\n01;RECEITAS;1;S\r\n\r\n01.001;VENDAS;2;A\r\n"
                        "01.002;OUTRAS;x;a\r\n");
    ASSERT_EQ(boxes.size(), 1u);
    // The heading and the blank line count among the 5 lines read but add no account.
    EXPECT_EQ(boxes[0], "Aviso: Fim do Processamento!|Contas incluídas: 3|Arquivo lido até o fim (5 linhas).");
    EXPECT_EQ(accounts(), "01/S/0//1/1,01.001/A/1//1/2,01.002/a/0//1/0");

    // 20 fields: no warning; 21: the warning, then the first 20.
    std::string twenty = "02;DESPESAS;1;S", more = "02.001;LUZ;2;A";
    // Both lines start with four fields; the loops add 16 and 17 more, which makes 20 and 21.
    for (int i = 4; i < 20; ++i) twenty += ";c";
    for (int i = 4; i < 21; ++i) more += ";c";
    boxes = import(twenty + "\n" + more + ";\n01.001;REPETIDA;2;A\n03;DEPOIS;1;S\n");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0], "Aviso: Mais de 20 campos! Limite de campos excedido!|Linha: " + more + ";");
    // The values are shown at full column width: the number padded to 15 characters and the
    // description to 40.
    EXPECT_EQ(boxes[1], "Erro (40)/contas: Número: 01.001         |Descrição: REPETIDA" + std::string(32, ' '));
    EXPECT_EQ(boxes[2], "Aviso: Fim do Processamento!|Contas incluídas: 2|Importação interrompida: erro 40 na linha 3.");
    EXPECT_EQ(accounts(), "01/S/0//1/1,01.001/A/1//1/2,01.002/a/0//1/0,02/S/0//1/1,02.001/A/2//1/2");

    bool more21 = false;
    // An empty field in the middle is kept, since dropping it would shift the later ones, but a
    // final separator adds none. Trailing blanks are removed and a field is cut at 200 characters.
    EXPECT_EQ(chart::splitFields("a;b;", &more21), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(chart::splitFields("a;;b  ", &more21), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(chart::splitFields(std::string(250, 'x'))[0].size(), 200u);
}

TEST_F(ContasLista, ImportAsksForTheFileAndReadsAReadOnlyOne) {
    std::string path = file("somente.csv", "01;RECEITAS;1;S\n");
    // permissions() replaces the whole set by default, so no write permission remains and opening
    // the file for writing would normally fail.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    std::string asked;
    rt::ui::setFileDialogHandler([&](const rt::ui::FileDialog& dlg) {
        asked = dlg.title + " " + dlg.filters;
        return path;
    });
    Driver d;
    startList(d);
    auto w = d.window("Natureza");
    w.key("list", rt::ui::Key::Ctrl | 'A');
    w.press("Importar");
    EXPECT_EQ(asked, "Seleciona Arquivo para Importação CSV|*.csv|Texto|*.txt|Todos|*.*");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Fim do Processamento!|Contas incluídas: 1|Arquivo lido até o fim (1 linhas).");
    d.answer(rt::ui::Ok);
    // The list shows the imported account without being reopened.
    EXPECT_EQ(regtest::columnOf(w, "list", 0), (std::vector<std::string>{"01"}));
    w.press("&Fechar");
}

// The argument selects the accounts: 3 prints active and inactive ones, 2 only the inactive.
TEST_F(ContasLista, ThePrintedListFollowsListarAndPrintsEachSectorOnItsLine) {
    chart();
    sector(3, "UM SETOR DE NOME MUITO LONGO DEMAIS");
    rate(12, 3, "100");
    chart::printChart(3);
    std::string text = regtest::reportText(printer::reportPath());
    auto at = [&](const std::string& s) { return text.find(s); };
    ASSERT_NE(at("  ID       MASCARA       DESCRIÇÃO DA CONTA"), std::string::npos) << text;
    std::string vendas = "000057  01.001             VENDAS";
    ASSERT_NE(at(vendas), std::string::npos) << text;
    // Cuts out one report line, from the account's code up to the line end, so that its columns
    // can be compared exactly.
    std::string line = text.substr(at(vendas), text.find('\n', at(vendas)) - at(vendas));
    EXPECT_EQ(line, vendas + std::string(50, ' ') + "2 A Aquisição " + "001 ADMINISTRACAO" + std::string(12, ' ') +
                        " 60,00");
    std::string next = text.substr(at(vendas) + line.size() + 1, 132);
    next = next.substr(0, next.find('\n'));
    // The second sector stands below the first: 33 characters up to VENDAS, 50 blanks and 14 for
    // level, type and role make 97.
    EXPECT_EQ(next, std::string(97, ' ') + "002 PRODUCAO" + std::string(17, ' ') + " 40,00");
    EXPECT_NE(at("\n\n        01              RECEITAS"), std::string::npos) << text;
    // Sector names are cut to 24 characters, which keeps the rate in its column.
    EXPECT_NE(at("UM SETOR DE NOME MUITO L 100,00"), std::string::npos) << text;

    chart::printChart(2);
    text = regtest::reportText(printer::reportPath());
    EXPECT_EQ(text.find("VENDAS"), std::string::npos);
    EXPECT_NE(text.find("ANTIGA"), std::string::npos);
}

}  // namespace
