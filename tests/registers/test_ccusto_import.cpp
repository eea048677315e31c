// The cost centres' import (headings, blank and over-long lines, numbering,
// parents by mask, the stop at a refused line) and their printed list.
#include "platform/printer/printer.h"
#include "registers/accounting/ccusto_import.h"
#include "runtime/ui/filedialog.h"
#include "tests/registers/costcentres.h"

using cctest::Driver;

namespace {

// Each test writes a CSV file, runs it through the list's own button, and then compares the
// messages with the stored rows. The current company decides where the centres go: company 3
// starts empty, so its numbering begins at 1.
class CcustoImport : public cctest::Fixture {
protected:
    // Presses "Importar" in the list with the dialog answering `path`; the
    // messages shown, answered with Ok.
    std::vector<std::string> import(const std::string& path) {
        // The dialog is answered without showing one. The path is captured by value, so the
        // handler does not depend on the argument's lifetime.
        rt::ui::setFileDialogHandler([path](const rt::ui::FileDialog& f) {
            EXPECT_EQ(f.title + " " + f.filters, "Seleciona Arquivo para Importação CSV|*.csv|Texto|*.txt|Todos|*.*");
            return path;
        });
        Driver d;
        startList(d);
        auto l = d.window(" Centro de Custo");
        l.press("Importar");
        std::vector<std::string> shown;
        // Messages come one after another and the import goes on when the current one is answered,
        // so the loop runs until none is left. Their order is kept: a line's own message comes
        // before the final summary.
        while (d.hasMessage()) {
            shown.push_back(d.message().text);
            d.answer(rt::ui::Ok);
        }
        // Includes inactive centres, so `listed` does not depend on the list's default filter.
        l.choose("Situação:", " Todos");
        listed = regtest::columnOf(l, "list", 1);
        l.press("&Fechar");
        // The handler is global; left in place, it would answer a later test's dialog with this
        // file.
        rt::ui::setFileDialogHandler({});
        return shown;
    }
    // rtrim removes the padding of the fixed-width columns and coalesce shows a missing parent as
    // "-". A top-level centre reads "2:03:1:S:COMERCIAL:AD:1:-".
    static std::string centres(int company) {
        return rows("SELECT codigo||':'||rtrim(mascara)||':'||nivel||':'||tipo||':'||rtrim(descricao)||':'||"
                    "classificacao||':'||ativo||':'||coalesce(cod_nivel_ant::text,'-') FROM dulvan.ccusto"
                    " WHERE id_empresa=" + std::to_string(company) + " ORDER BY codigo");
    }
    // The masks in list order after the last import, read before the list closes.
    std::vector<std::string> listed;
};

TEST_F(CcustoImport, ANewCompanysCentresAreNumberedInFileOrderWithParentsFoundByMask) {
    glo::id_empresa = 3;
    std::string fields31;
    // Thirty-one fields, one more than the limit: mask, level, type and description first, then
    // filler.
    for (int i = 0; i < 31; ++i) fields31 += (i == 0 ? "03.002" : i == 1 ? "2" : i == 2 ? "A" : i == 3 ? "LOJA 2" : "x") + std::string(";");
    // Six lines: a heading with a byte order mark and mixed case, a child placed before its
    // parent, a blank line, the parent, the over-long line, and a last line without a line end
    // whose level is not a number.
    std::string path = file("ccusto.csv", "\xEF\xBB\xBFmAsCaRa;Nivel;A/S;Descriçao;\r\n"
                                          "03.001;2;A;VENDAS LOJA;\r\n"
                                          "\r\n"
                                          "03;1;S;COMERCIAL;\r\n" +
                                              fields31 + "\r\n04;x;S;SEM NIVEL");
    auto shown = import(path);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "Mais de 30 campos! Limite de campos excedido!|Linha: " + fields31);
    // Heading and blank line count as read but not as included, giving 4 out of 6. The over-long
    // line is reported and still imported from its first fields.
    EXPECT_EQ(shown[1], "Fim do Processamento!|Centros de custo incluídos: 4|Arquivo lido até o fim (6 linhas).");
    // Codes follow file order, so 03.001 gets 1 and its parent 03 gets 2. The child still points
    // to 2, so a parent may come later in the file. The level "x" is stored as 0.
    EXPECT_EQ(centres(3), "1:03.001:2:A:VENDAS LOJA:AD:1:2,2:03:1:S:COMERCIAL:AD:1:-,3:03.002:2:A:LOJA 2:AD:1:2,"
                          "4:04:0:S:SEM NIVEL:AD:1:-");
    EXPECT_EQ(listed, (std::vector<std::string>{"03.001", "03", "03.002", "04"}));
}

TEST_F(CcustoImport, ARefusedLineStopsTheImportAndTheLinesBeforeItStay) {
    auto shown = import(file("dup.csv", "05;1;S;NOVO;\n01;1;S;REPETIDO;\n06;1;S;DEPOIS;\n"));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], "Fim do Processamento!|Centros de custo incluídos: 1|"
                        "Importação interrompida: erro 40 na linha 2 (mascara 01).");
    // Codes up to 5 are the supplied ones, so this shows just what the import added: 05, and no
    // 06.
    EXPECT_EQ(one("SELECT string_agg(rtrim(mascara), ',' ORDER BY codigo) FROM dulvan.ccusto WHERE codigo>5"), "05");
    shown = import("/nao/existe.csv");
    // A file that cannot be opened gives its error alone, without the summary.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(") ao abrir o arquivo \"/nao/existe.csv\"!"), std::string::npos) << shown[0];
}

TEST_F(CcustoImport, ARefusedLinePastTheFirstBatchKeepsEveryLineBeforeIt) {
    // Line 560 repeats line 1's mask; the 559 lines before it stay, numbered and with their parent.
    glo::id_empresa = 3;
    std::string csv = "07;1;S;PAI;\n";
    for (int i = 2; i <= 600; ++i)
        csv += (i == 560 ? std::string("07") : "07." + std::to_string(1000 + i)) + ";2;A;FILHO;\n";
    auto shown = import(file("long.csv", csv));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], "Fim do Processamento!|Centros de custo incluídos: 559|"
                        "Importação interrompida: erro 40 na linha 560 (mascara 07).");
    // 559 rows numbered 1 to 559 without a gap. 558 of them have a parent, since the first line is
    // the parent itself, and the last line before the refusal, 07.1559, is present once.
    EXPECT_EQ(one("SELECT count(*)||':'||min(codigo)||':'||max(codigo)||':'||count(cod_nivel_ant)||':'||"
                  "count(*) FILTER (WHERE rtrim(mascara)='07.1559') FROM dulvan.ccusto WHERE id_empresa=3"),
              "559:1:559:558:1");
}

// A line of the printed list: items at their columns.
std::string at(std::initializer_list<std::pair<int, std::string>> items) {
    // Columns count from 1, so an item at column 8 starts after seven characters. {1, "000001"},
    // {8, "X"} gives "000001 X".
    std::string line;
    for (auto& [col, text] : items) {
        if (line.size() < static_cast<std::size_t>(col - 1)) line.resize(static_cast<std::size_t>(col - 1), ' ');
        // Cuts whatever ran past the item's column, so a long text is overwritten by the next
        // column instead of pushing it right.
        line = line.substr(0, static_cast<std::size_t>(col - 1)) + text;
    }
    return line;
}

TEST_F(CcustoImport, ThePrintedListIndentsByLevelAndSeparatesSyntheticRows) {
    // Makes the mask 15 characters long, one more than the report prints, so the expected line
    // below ends in .001 and not .0019.
    db_->exec("UPDATE dulvan.ccusto SET mascara='01.001.001.0019' WHERE codigo=3 AND id_empresa=1");
    costcentre::printList();
    std::string text = regtest::reportText(printer::reportPath());
    // The column positions used below come from this heading: description at 8, mask at 58, type
    // at 73.
    EXPECT_NE(text.find("CODIGO  DESCRICAO                                         MASCARA        TIPO       "
                        "CLASSIFICACAO  NIVEL COD NIVEL ANT\n------ ---"),
              std::string::npos)
        << text;
    // The description moves two columns per level: 8, 10 and 12. The parent's code stands at 106
    // and is left out at level 1.
    const std::string level1 = at({{1, "000001"}, {8, "ADMINISTRACAO"}, {58, "01"}, {73, "Sintetico"},
                                   {84, "Administrativo"}, {102, "1"}});
    const std::string level2 = at({{1, "000002"}, {10, "FINANCEIRO"}, {58, "01.001"}, {73, "Sintetico"},
                                   {84, "Administrativo"}, {102, "2"}, {106, "000001"}});
    const std::string level3 = at({{1, "000003"}, {12, "TESOURARIA"}, {58, "01.001.001.001"}, {73, "Analitico"},
                                   {84, "Administrativo"}, {102, "3"}, {106, "000002"}});
    // The blank line before each of the first two rows marks them as synthetic; the analytic third
    // follows its parent directly.
    EXPECT_NE(text.find("\n\n" + level1 + "\n\n" + level2 + "\n" + level3 + "\n"), std::string::npos) << text;
    // Code 5 is inactive and is printed all the same, so the report does not share the list's
    // default filter.
    EXPECT_NE(text.find("\n\n" + at({{1, "000005"}, {8, "PRODUCAO"}, {58, "02"}, {73, "Sintetico"}, {84, "Produtivo"},
                                     {102, "1"}}) + "\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("OUTRA EMPRESA"), std::string::npos);
    EXPECT_NE(printer::reportPath().find("Centro_Custo.rel"), std::string::npos);
}

}  // namespace
