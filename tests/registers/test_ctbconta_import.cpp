// The chart import: the three layouts, one transaction per file, the first
// failure leaving nothing, blank lines, both encodings, the list's button.
#include "registers/accounting/ctbconta_import.h"
#include "registers/accounting/ctbconta_lista.h"
#include "runtime/core/text.h"
#include "runtime/ui/filedialog.h"
#include "tests/registers/costcentres.h"

using accounting::ChartLayout;
using cctest::Driver;

namespace {

// Padded to `n` characters (not bytes).
std::string pad(std::string s, std::size_t n) {
    // The columns are counted in characters. AÇÃO has 4 characters but 6 bytes in UTF-8, so
    // padding by bytes would add two blanks too few and shift every column after the name.
    std::size_t chars = rt::charCount(s);
    // The test also guards the subtraction, which is unsigned and would wrap to a huge count for a
    // longer text. Such a text is returned uncut.
    if (chars < n) s.append(n - chars, ' ');
    return s;
}

// Lines of each layout with exact columns.
std::string projedata(const std::string& digits, const std::string& name, const std::string& level,
                      const std::string& code) {
    return std::string(15, ' ') + pad(digits, 15) + pad(name, 40) + std::string(63, ' ') + level + pad(code, 144);
}
std::string dominio(const std::string& code, const std::string& digits, const std::string& name,
                    const std::string& kind) {
    // The code is not padded, so callers must pass all 7 digits. The digits then start at column
    // 8, the name at 28, and the kind is column 68.
    return code + pad(digits, 20) + pad(name, 40) + kind;
}

class ChartImport : public cctest::Fixture {
protected:
    void SetUp() override {
        cctest::Fixture::SetUp();
        if (IsSkipped() || !db_) return;
        // The accounts that come with the base fixture are removed, so accounts() lists what the
        // import wrote and nothing else.
        db_->exec("DELETE FROM calbet.ctbconta");
    }
    // Runs the import on a procedure thread; the messages it shows are
    // answered with Ok and returned.
    static bool run(ChartLayout layout, const std::string& path, std::vector<std::string>* shown = nullptr) {
        Driver d;
        bool ok = false;
        // The block refers to local variables here, so run() must not return before the import has
        // ended. Each message holds the import until the loop below answers it.
        d.start([&] { ok = accounting::importChartFile(layout, path); }, "import");
        while (d.hasMessage()) {
            auto m = d.message();
            if (shown) shown->push_back(m.caption + ": " + m.text);
            d.answer(rt::ui::Ok);
        }
        // The result is read after this wait, once the procedure has finished.
        d.idle();
        return ok;
    }
    static std::string accounts() {
        // For example, 7:3:1.1.01:CAIXA E BANCOS:S:3:1:- is company 7, code 3, the mask, the name,
        // kind S, level 3, active, and no alternative code. Ordering by code makes the text
        // independent of the order of the lines.
        return rows("SELECT id_empresa||':'||codigo||':'||rtrim(mascara)||':'||rtrim(nome)||':'||ana_sin||':'||"
                    "nivel||':'||ativa||':'||coalesce(apelido,'-') FROM calbet.ctbconta ORDER BY codigo");
    }
};

TEST_F(ChartImport, ProjedataAddsThenUpdatesTheSameAccounts) {
    // The first line runs past the 360 characters read: the rest is left out.
    std::string path = file("projedata.txt", projedata("1", "ATIVO", "01", "1") + std::string(100, 'X') + "\r\n" +
                                                 projedata("1101", "CAIXA E BANCOS", "03", "3") + "\r\n\r\n" +
                                                 projedata("1101001", "CAIXA", "04", "101"));
    ASSERT_TRUE(run(ChartLayout::Projedata, path));
    // The mask comes from the digits, 1101001 giving 1.1.01.001. The lines carry no kind: here
    // levels 01 and 03 come out as S and level 04 as A. The empty line between them is skipped.
    EXPECT_EQ(accounts(), "7:1:1:ATIVO:S:1:1:-,7:3:1.1.01:CAIXA E BANCOS:S:3:1:-,7:101:1.1.01.001:CAIXA:A:4:1:-");
    // Both columns are changed so that the second run shows the difference: the name is taken from
    // the file again, while the account stays inactive.
    db_->exec("UPDATE calbet.ctbconta SET ativa=0, nome='VELHO' WHERE codigo=101");
    std::vector<std::string> shown;
    ASSERT_TRUE(run(ChartLayout::Projedata, path, &shown));
    EXPECT_EQ(shown, (std::vector<std::string>{"Aviso: Fim do processamento!"}));
    // Updated, its own situation kept.
    EXPECT_EQ(accounts(), "7:1:1:ATIVO:S:1:1:-,7:3:1.1.01:CAIXA E BANCOS:S:3:1:-,7:101:1.1.01.001:CAIXA:A:4:0:-");
}

TEST_F(ChartImport, DominioStopsAtItsMarkerAndMakesActiveLevelledAccounts) {
    std::string path = file("dominio.txt", dominio("0000001", "1", "ATIVO", "S") + "\n" +
                                               dominio("0000101", "1101001", "CAIXA", "A") + "\n\n" +
                                               "9999999\n" + dominio("0000102", "1101002", "DEPOIS", "A"));
    ASSERT_TRUE(run(ChartLayout::Dominio, path));
    EXPECT_EQ(accounts(), "7:1:1:ATIVO:S:1:1:1,7:101:1.1.01.001:CAIXA:A:4:1:101");
}

TEST_F(ChartImport, DominioCsvTakesItsFieldsAfterTheSeparatorsAndTheLevelFromTheEnd) {
    std::string path = file("dominio.csv", "101; A; 1.1.01.001;     CAIXA GERAL;4;\n"
                                           "1;  ; 1;  ATIVO;1;");
    ASSERT_TRUE(run(ChartLayout::DominioCsv, path));
    // The blank kind of account 1 is stored as A. Its line has no line end and is still imported,
    // and the blanks after the separators are not kept in the names.
    EXPECT_EQ(accounts(), "7:1:1:ATIVO:A:1:1:-,7:101:1.1.01.001:CAIXA GERAL:A:4:1:-");
}

TEST_F(ChartImport, TheFirstFailureLeavesNothingOfTheFile) {
    // An account that was there before the import must survive it, which shows that the undoing
    // reaches the file's own rows and no others.
    db_->exec("INSERT INTO calbet.ctbconta (id_empresa, codigo, mascara, nome, ana_sin, nivel, ativa) VALUES (7, 50, '9', 'OLD', 'S', 0, 0)");
    // Line 3 repeats line 1's code; line 4 would be fine.
    std::string path = file("dup.txt", dominio("0000001", "1", "ATIVO", "S") + "\n" +
                                           dominio("0000002", "11", "CIRCULANTE", "S") + "\n" +
                                           dominio("0000001", "12", "REPETIDA", "S") + "\n" +
                                           dominio("0000004", "13", "DEPOIS", "S") + "\n");
    std::vector<std::string> shown;
    EXPECT_FALSE(run(ChartLayout::Dominio, path, &shown));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].substr(0, shown[0].find(':')), "Erro (40)/ctbconta.");
    EXPECT_EQ(accounts(), "7:50:9:OLD:S:0:0:-");
    // A code that is no whole number stops the file too, naming the line.
    for (auto [layout, bad] :
         {std::pair{ChartLayout::Projedata, projedata("1", "ATIVO", "01", "1") + "\n" + projedata("2", "X", "01", "abc")},
          std::pair{ChartLayout::DominioCsv, std::string("1; S; 1; ATIVO;1;\n99999999999; A; 2; X;1;")}}) {
        shown.clear();
        EXPECT_FALSE(run(layout, file("bad.txt", bad), &shown));
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].substr(0, shown[0].find('|')), std::string("Erro: Código de conta inválido na linha 2: \"") +
                                                              (layout == ChartLayout::Projedata ? "abc" : "99999999999") +
                                                              "\".");
        EXPECT_EQ(accounts(), "7:50:9:OLD:S:0:0:-");
    }
    // A Projedata failure names the code.
    shown.clear();
    // In this layout a known code is updated, so a repeated code cannot cause a failure. A unique
    // name does: the new account 3 wants the name OLD, which account 50 holds.
    db_->exec("CREATE UNIQUE INDEX test_nome ON calbet.ctbconta (nome)");
    EXPECT_FALSE(run(ChartLayout::Projedata, file("p.txt", projedata("9", "OLD", "01", "3")), &shown));
    // Dropped before the checks, since a failed ASSERT would leave the index behind for the tests
    // that follow.
    db_->exec("DROP INDEX calbet.test_nome");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(" Código: 3Erro (40)/ctbconta"), std::string::npos) << shown[0];
    EXPECT_EQ(accounts(), "7:50:9:OLD:S:0:0:-");
}

TEST_F(ChartImport, ARefusedAccountPastTheFirstBatchIsNamedAndARepeatedCodeTakesItsLastLine) {
    // Line 650 repeats line 10's code: it is told with its code and mask, and nothing of the file stays.
    std::string csv;
    for (int i = 1; i <= 700; ++i) {
        const int c = i == 650 ? 10 : i;
        csv += std::to_string(c) + "; A; " + std::to_string(i) + ";  CONTA " + std::to_string(i) + ";1;\n";
    }
    std::vector<std::string> shown;
    EXPECT_FALSE(run(ChartLayout::DominioCsv, file("long.csv", csv), &shown));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].substr(0, shown[0].find(':')), "Erro (40)/ctbconta.");
    EXPECT_NE(shown[0].find("|Código: 10|Mascara: 650"), std::string::npos) << shown[0];
    EXPECT_EQ(accounts(), "");
    // Projedata: a code given twice is added once and then updated by its second line.
    ASSERT_TRUE(run(ChartLayout::Projedata, file("twice.txt", projedata("1", "PRIMEIRA", "01", "5") + "\n" +
                                                                   projedata("2", "SEGUNDA", "01", "5") + "\n")));
    // One account remains with the mask and name of the second line, so the import has to notice
    // codes that it added itself earlier in the same file.
    EXPECT_EQ(accounts(), "7:5:2:SEGUNDA:S:1:1:-");
}

TEST_F(ChartImport, BothEncodingsGiveTheSameAccounts) {
    const std::string utf8 = dominio("0000101", "1101001", "AÇÃO", "A") + "\r\n";
    std::string cp1252 = rt::toCp1252(utf8);
    // The three bytes in front are the UTF-8 mark. They must not count as columns, or the 7-digit
    // code would be read from the wrong place.
    ASSERT_TRUE(run(ChartLayout::Dominio, file("utf8.txt", "\xEF\xBB\xBF" + utf8)));
    const std::string first = accounts();
    EXPECT_EQ(first, "7:101:1.1.01.001:AÇÃO:A:4:1:101");
    db_->exec("DELETE FROM calbet.ctbconta");
    // This file has no mark and holds Ç and Ã as one byte each, so the encoding has to be
    // recognised from the text. The kind sits after the name and is found only if the columns are
    // counted in characters.
    ASSERT_TRUE(run(ChartLayout::Dominio, file("cp1252.txt", cp1252)));
    EXPECT_EQ(accounts(), first);
    // A file that cannot be opened.
    std::vector<std::string> shown;
    EXPECT_FALSE(run(ChartLayout::Dominio, "/nao/existe.txt", &shown));
    ASSERT_EQ(shown.size(), 1u);
    // The text between this start and the closing bracket depends on the system's error, so it is
    // left unchecked.
    EXPECT_EQ(shown[0].substr(0, 11), "Erro: Erro ");
    EXPECT_NE(shown[0].find(") ao abrir o arquivo /nao/existe.txt"), std::string::npos);
}

TEST_F(ChartImport, TheListsButtonAsksTheLayoutTheFileAndAConfirmation) {
    std::string path = file("lista.csv", "101; A; 1.1.01.001;     CAIXA GERAL;4;\n");
    std::string asked;
    // Stands in for the file dialog: it notes the title and filters it was asked with and returns
    // the path at once, so the test has no dialog to answer.
    rt::ui::setFileDialogHandler([&](const rt::ui::FileDialog& f) {
        asked = f.title + " " + f.filters;
        return path;
    });
    Driver d;
    d.start([] { BrowseCtbConta("7"); }, "chart");
    auto l = d.window("Contas Contábeis - Contabil Sete");
    l.press("Importar &TXT");
    ASSERT_TRUE(d.hasPopup());
    EXPECT_EQ(d.popup(), "Projedata|Domínio|Domínio (csv)|-|Cancelar");
    d.choosePopup("Domínio (csv)");
    EXPECT_EQ(asked, "Escolha a arquivo Texto|*.txt|Todos|*.*");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Confirma importar contas?");
    d.answer(rt::ui::Yes);
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Fim do processamento!");
    d.answer(rt::ui::Ok);
    l.choose("Situação:", " Todos");
    EXPECT_EQ(regtest::columnOf(l, "list", 0), (std::vector<std::string>{"000101"}));
    // No at the confirmation imports nothing.
    db_->exec("DELETE FROM calbet.ctbconta");
    // The handler is still set and returns the same valid file, so it is the No below, and nothing
    // else, that keeps the table empty.
    l.press("Importar &TXT");
    d.choosePopup("Domínio (csv)");
    d.answer(rt::ui::No);
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(one("SELECT count(*) FROM calbet.ctbconta"), "0");
    l.press("&Fechar");
    // The handler refers to path and asked, which end with this test, so it must be removed before
    // a later test opens a file dialog.
    rt::ui::setFileDialogHandler({});
}

}  // namespace
