// The municipalities register through the headless driver: the codes'
// checks, NULL codes, the tabs by code, rights and the two imports.
#include <string>

#include "data/tables/dulvan.h"
#include "registers/common/frame.h"
#include "registers/customers/municipio.h"
#include "registers/customers/municipio_import.h"
#include "runtime/ui/filedialog.h"
#include "tests/registers/support.h"

using rt::ui::headless::Driver;

namespace {

// Builds the path from the SQL directory, so the files are found whatever the working directory
// is.
std::string fixture(const std::string& name) { return regtest::sqlDir() + "/../tests/registers/fixtures/municipios/" + name; }

// The first two digits of the IBGE code name the state: 4205407 gives 42, hence SC. A prefix
// without a state, such as 30, and the code 0 give an empty text and not an error.
TEST(MunicipioCodes, StateFromTheIbgeCodeAndTheStateCodesCheckDigit) {
    struct { rt::Long ibge; const char* uf; } states[] = {
        {4205407, "SC"}, {9900001, "EX"}, {3000001, ""}, {5300108, "DF"}, {1100015, "RO"}, {0, ""}};
    for (auto& s : states) EXPECT_EQ(municipios::ufOfIbge(s.ibge), s.uf) << s.ibge;
    // 1234: weights 5,4,3,2 -> 30, remainder 8, digit 3.
    struct { rt::Long code; bool valid; } codes[] = {{12343, true}, {12344, false}, {0, true}, {19, true}, {11, false}};
    // A short code uses the weights from the right: 19 has the single digit 1, times 2 is 2, and
    // 11 - 2 = 9, which matches its last digit. 11 would need the same 9 and fails. 0 stands for
    // no code and passes.
    for (auto& c : codes) EXPECT_EQ(municipios::stateCodeValid(c.code), c.valid) << c.code;
}

// What a list or form left behind when it returned. The response starts at -1, so a test can tell
// a procedure that has not returned yet from one that answered.
struct Outcome {
    rt::Long response = -1;
    rt::Long id = 0;
    std::string nome;
};

// Tests of the windows use a Driver and answer the messages themselves; tests of the imports call
// them directly and read the recorded messages. Both work on tables emptied before each test.
class Municipio : public regtest::Fixture {
protected:
    static void SetUpTestSuite() {
        makeDatabase({{"dulvan01.sql", "dulvan.municipio"}, {"tov0001.sql", "tov.regiao"},
                      {"dulvanfn01.sql", "dulvan.log"}});
    }
    void SetUp() override {
        regtest::Fixture::SetUp();
        if (IsSkipped()) return;
        if (!db_) return;
        // Restarting the identities and emptying the log lets tests count log rows exactly, with
        // nothing left from the test before.
        db_->exec("TRUNCATE dulvan.municipio RESTART IDENTITY; TRUNCATE tov.regiao RESTART IDENTITY CASCADE; "
                  "TRUNCATE dulvan.log");
        registers::forgetLastSaved();
        loginWith("Municipio", 1 | 2 | 4 | 8);
        // A handler set by an earlier test may hold a reference to one of its local variables.
        // Resetting it here keeps it from being called after that test has ended, even when a
        // failed ASSERT left the test early.
        rt::ui::setFileDialogHandler({});
    }
    // Copies the response and the current record right after BROWSEMUNIC returns, before other
    // code can move the shared municipio record. The outcome is held by reference and must outlive
    // the window.
    static void startList(Driver& d, Outcome& out, rt::Long request = 0) {
        d.start(
            [&out, request] {
                municipio.clear();
                GlobalRequest = request;
                BROWSEMUNIC();
                out.response = GlobalResponse;
                out.id = municipio.rec.id;
                out.nome = std::string(municipio.rec.nome.clipped());
            },
            "BROWSEMUNIC");
    }
    // Joins column 1 of the rows with commas, so that one comparison checks both which rows are
    // listed and their order.
    static std::string names(rt::ui::headless::Screen w) {
        std::string s;
        for (auto& r : w.rows("list")) s += (s.empty() ? "" : ",") + r[1];
        return s;
    }
};

// One insert form is used throughout, because a successful Ok leaves it open and blank for the
// next municipality. Codes left at zero go to the table as NULL, so several rows without codes
// don't collide on the unique keys.
TEST_F(Municipio, InsertChecksTheCodesWritesZeroCodesAsNullAndStaysOpen) {
    db_->exec("INSERT INTO tov.regiao (id_regiao, descricao, ativa) VALUES (3, 'Sul', 1)");
    Driver d;
    Outcome out;
    startList(d, out);
    auto w = d.window("Municípios");
    w.press("&Novo");
    auto f = d.window("Novo Município");
    // Two municipalities without codes: both saved.
    f.enter("Nome:", "Sem Codigo Um");
    f.press("&Ok");
    f.enter("Nome:", "Sem Codigo Dois");
    f.press("&Ok");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.municipio WHERE codigo_ibge IS NULL AND codigo_estadual IS NULL"), "2");

    // The IBGE code gives the state, which is then not typed.
    EXPECT_TRUE(f.enabled("Estado:"));
    f.enter("Nome:", "Florianópolis");
    f.enter("Código IBGE/RAIS:", "4205407");
    EXPECT_EQ(f.shows("Estado:"), "SC");
    EXPECT_FALSE(f.enabled("Estado:"));
    // A wrong check digit keeps the focus on the field and stops Ok.
    f.enter("Código SRF:", "12344");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Digito verificador inválido!!! Verifique");
    EXPECT_EQ(d.message().caption, "Mensagem");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(f.focused(), "Código SRF:");
    // Pressing Ok with the wrong digit still in the field must check it again; the count of 2
    // after the message shows that nothing was written.
    f.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    d.answer(rt::ui::Ok);
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.municipio"), "2");
    f.enter("Código SRF:", "12343");
    f.enter("Região:", "3");
    f.press("&Ok");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(one("SELECT estado || codigo_estadual || '/' || id_regiao FROM dulvan.municipio WHERE codigo_ibge=4205407"),
              "SC12343/3");
    // The audit row must carry the id that the database gave the new municipality, so the log can
    // be traced back to the row.
    EXPECT_EQ(one("SELECT id FROM dulvan.log WHERE operacao='INC' AND descricao='Florianópolis'"),
              one("SELECT id_municipio FROM dulvan.municipio WHERE codigo_ibge=4205407"));
    // A duplicate IBGE code is named.
    EXPECT_TRUE(f.enabled("Estado:"));
    // The form is blank again after the save: the IBGE code is back to zero, and so the state can
    // be typed once more.
    f.enter("Nome:", "Outra");
    f.enter("Código IBGE/RAIS:", "4205407");
    f.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_NE(d.message().text.find("Código Rais"), std::string::npos) << d.message().text;
    d.answer(rt::ui::Ok);
    // The refused entries are emptied before cancelling. The form may still ask whether to discard
    // them, so the question is answered only if it appears.
    f.enter("Código IBGE/RAIS:", "0");
    f.enter("Nome:", "");
    f.press("&Cancelar");
    if (d.hasMessage()) d.answer(rt::ui::Yes);
    EXPECT_FALSE(d.hasWindow("Novo Município"));
    w.press("&Fechar");
    // Municipalities were inserted, but closing the list without selecting one still counts as
    // cancelled for its caller.
    EXPECT_EQ(out.response, registers::RequestCancelled);
}

// Cancel ends the series of inserts and does not undo it. Since rows were saved, the caller gets
// RequestCompleted, and the shared record holds the last saved row, not the blank one the form was
// showing.
TEST_F(Municipio, InsertFormClosedAfterTwoInsertsAnswersTheSecond) {
    Driver d;
    Outcome out;
    d.start(
        [&out] {
            municipio.clear();
            GlobalRequest = registers::InsertRecord;
            UpdateMunic();
            out.response = GlobalResponse;
            out.id = municipio.rec.id;
            out.nome = std::string(municipio.rec.nome.clipped());
        },
        "insert");
    auto f = d.window("Novo Município");
    f.enter("Nome:", "Um");
    f.press("&Ok");
    f.enter("Nome:", "Dois");
    f.press("&Ok");
    f.press("&Cancelar");
    EXPECT_EQ(out.response, registers::RequestCompleted);
    EXPECT_EQ(out.nome, "Dois");
    EXPECT_EQ(std::to_string(out.id), one("SELECT id_municipio FROM dulvan.municipio WHERE nome='Dois'"));
}

// Each row has at most one of the two codes, so each code tab must show exactly one, while the tab
// by name shows all three. GAMA has neither and appears only there.
TEST_F(Municipio, CodeTabsListOnlyRowsWithACodeAndChangeAuditsEvenUnchanged) {
    db_->exec("INSERT INTO dulvan.municipio (nome, estado, codigo_ibge, codigo_estadual) VALUES "
              "('BETA', 'SC', 4205407, NULL), ('ALFA', 'SP', NULL, 12343), ('GAMA', '', NULL, NULL)");
    Driver d;
    Outcome out;
    startList(d, out);
    auto w = d.window("Municípios");
    EXPECT_EQ(names(w), "ALFA,BETA,GAMA");
    w.tab("Código IBGE/RAIS");
    EXPECT_EQ(names(w), "BETA");
    // The codes are stored as plain numbers and only shown with a hyphen: 4205407 as 42-05407,
    // 12343 as 1234-3.
    EXPECT_EQ(w.rows("list")[0][3], "42-05407");
    w.tab("Código SRF");
    EXPECT_EQ(names(w), "ALFA");
    EXPECT_EQ(w.rows("list")[0][4], "1234-3");
    w.tab("Município");
    w.press("&Editar");
    auto f = d.window("Editar Município");
    EXPECT_EQ(f.shows("Nome:"), "ALFA");
    f.press("&Ok");
    EXPECT_FALSE(d.hasWindow("Editar Município"));
    // Nothing was edited, yet Ok writes one change row to the log. The seeded rows came in by SQL
    // and left none, so the count is exactly 1.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log WHERE operacao='ALT' AND tabela='municipio'"), "1");
    // Ctrl+F8 declares the rights' names.
    w.key(rt::ui::CtrlF8);
    auto declared = useraccess::declaredNames("Municipio");
    ASSERT_EQ(declared.size(), 32u);
    EXPECT_EQ(declared[0], "Access");
    EXPECT_EQ(declared[3], "Excluir");
    w.press("&Fechar");
}

TEST_F(Municipio, ImportIsHiddenUntilCtrlAAndNeedsTheRightsOfWhatItWrites) {
    std::string asked;
    // The handler stands in for the file dialog and keeps the title and filters it was given,
    // which are compared further down.
    rt::ui::setFileDialogHandler([&asked](const rt::ui::FileDialog& dlg) {
        asked = dlg.title + " " + dlg.filters;
        return fixture("ibge_ok.txt");
    });
    // Bit 1 is the access itself, 2 is "Novo" and 4 is "Editar", so this user may change
    // municipalities but not add them.
    loginWith("Municipio", 1 | 4);   // no "Novo"
    Driver d;
    Outcome out;
    startList(d, out);
    auto w = d.window("Municípios");
    EXPECT_FALSE(w.visible("Importar"));
    w.key(rt::ui::Key::Ctrl | 'A');
    EXPECT_TRUE(w.visible("Importar"));
    w.press("Importar");
    // The dialog was shown although the import is then refused: the file must be chosen first,
    // because its name decides which import runs and so which right is needed.
    EXPECT_EQ(asked, "Selecione Arquivo Texto|*.txt|Todos|*.*");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, useraccess::AccessRefusedText);
    d.answer(rt::ui::Ok);
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.municipio"), "0");

    // The federal codes need "Editar" only; a lower-case "dominio" names them.
    rt::ui::setFileDialogHandler([](const rt::ui::FileDialog&) { return fixture("dominio.txt"); });
    // The table is still empty, so the federal import finds no municipality to update and reports
    // 0. What matters here is that it runs at all without "Novo".
    w.press("Importar");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Rotina somente fara atualização do codigo federal!");
    d.answer(rt::ui::Ok);
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "Aviso");
    EXPECT_NE(d.message().text.find("Municípios atualizados: 0"), std::string::npos) << d.message().text;
    d.answer(rt::ui::Ok);

    setRights("Municipio", 1 | 2 | 4);
    // The new rights take effect when the window is activated again; without this step the list
    // would still work with the old ones.
    w.activate();
    rt::ui::setFileDialogHandler([](const rt::ui::FileDialog&) { return fixture("ibge_ok.txt"); });
    w.press("Importar");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_NE(d.message().text.find("Incluídos: 3"), std::string::npos) << d.message().text;
    d.answer(rt::ui::Ok);
    // The list shows the imported rows without being reopened, by name and already in capitals
    // without accents.
    EXPECT_EQ(names(w), "FLORIANOPOLIS,PORTO ALEGRE,SAO PAULO");
    // Cancelling the dialog does nothing.
    rt::ui::setFileDialogHandler({});
    w.press("Importar");
    EXPECT_FALSE(d.hasMessage());
    w.press("&Fechar");
}

// ---- the imports themselves (messages recorded, not shown) ----------------------

std::string lastText() {
    // Returns an empty text when nothing was recorded, so a test whose message never came fails on
    // the comparison instead of reading past an empty list.
    auto boxes = rt::ui::recordedMessages();
    return boxes.empty() ? std::string() : boxes.back().text;
}

// The capitals are applied to the whole table and not just to the imported rows: "Antiga Ação",
// which has no code and is not in the file, becomes "ANTIGA ACAO" too.
TEST_F(Municipio, IbgeListAddsNewCodesUpperCasesEveryNameAndASecondRunAddsNothing) {
    db_->exec("INSERT INTO dulvan.municipio (nome, codigo_ibge) VALUES ('Antiga Ação', NULL)");
    auto c = municipios::importIbge(fixture("ibge_ok.txt"));
    EXPECT_EQ(c.added, 3);
    EXPECT_EQ(c.existing + c.malformed + c.failed, 0);
    // The three -1 values at the end of each row stand for NULL: the import fills in code, name
    // and state and leaves the state code, the federal code and the region empty.
    EXPECT_EQ(one("SELECT string_agg(codigo_ibge || ':' || trim(nome) || ':' || estado || ':' ||"
                  " coalesce(codigo_estadual, -1) || coalesce(codigo_federal, -1) || coalesce(id_regiao, -1),"
                  " ',' ORDER BY codigo_ibge) FROM dulvan.municipio WHERE codigo_ibge IS NOT NULL"),
              "3550308:SAO PAULO:SP:-1-1-1,4205407:FLORIANOPOLIS:SC:-1-1-1,4314902:PORTO ALEGRE:RS:-1-1-1");
    EXPECT_EQ(one("SELECT trim(nome) FROM dulvan.municipio WHERE codigo_ibge IS NULL"), "ANTIGA ACAO");
    EXPECT_EQ(lastText(), "Importação de municípios concluída.|Incluídos: 3|Já cadastrados (ignorados): 0"
                          "|Linhas inválidas (ignoradas): 0|Linhas com erro: 0");
    c = municipios::importIbge(fixture("ibge_ok.txt"));
    EXPECT_EQ(c.added, 0);
    // Rows are recognised by their IBGE code, so the second run counts all three as existing and
    // the total stays at 4 with the older row.
    EXPECT_EQ(c.existing, 3);
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.municipio"), "4");
}

TEST_F(Municipio, WindowsCodePageAndBadLinesAreCountedNotAdded) {
    auto c = municipios::importIbge(fixture("ibge_cp1252.txt"));
    EXPECT_EQ(c.added, 3);
    EXPECT_EQ(one("SELECT trim(nome) FROM dulvan.municipio WHERE codigo_ibge=3304557"), "NITEROI VELHO");

    // Salvador's row takes over a code that also occurs in the next file. That line must then
    // count as existing, and the row must keep the name SALVADOR.
    db_->exec("UPDATE dulvan.municipio SET codigo_ibge=4205407 WHERE codigo_ibge=2927408");
    c = municipios::importIbge(fixture("ibge_bad.txt"));
    EXPECT_EQ(c.added, 3);       // one "|", the long name, the long line
    EXPECT_EQ(c.existing, 1);    // the existing code keeps its name
    EXPECT_EQ(c.malformed, 5);   // header, no "|", not a number, beyond 32 bits, no name
    EXPECT_EQ(c.failed, 0);
    EXPECT_EQ(one("SELECT trim(nome) FROM dulvan.municipio WHERE codigo_ibge=4205407"), "SALVADOR");
    EXPECT_EQ(one("SELECT trim(nome) FROM dulvan.municipio WHERE codigo_ibge=4106902"), "CURITIBA");
    // The name is cut at 30 characters: the A and 29 of the Bs remain.
    EXPECT_EQ(one("SELECT trim(nome) FROM dulvan.municipio WHERE codigo_ibge=5300108"), "A" + std::string(29, 'B'));
    EXPECT_EQ(one("SELECT trim(nome) FROM dulvan.municipio WHERE codigo_ibge=1200013"), "RIO BRANCO");
    // Lines without a usable code must not leave a row with a NULL or zero code behind.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.municipio WHERE codigo_ibge IS NULL OR codigo_ibge = 0"), "0");
}

TEST_F(Municipio, AFailedAddStopsKeepsTheRowsBeforeAndStillUpperCases) {
    // The constraint forbids the lower-case spelling only. It therefore stops the insert just
    // because names are first stored as read and turned into capitals at the end of the import.
    db_->exec("ALTER TABLE dulvan.municipio ADD CONSTRAINT teste_falha CHECK (nome <> 'são paulo')");
    auto c = municipios::importIbge(fixture("ibge_ok.txt"));
    // Dropped before the first check, so a failed assertion can't leave the constraint in the
    // table that later tests share.
    db_->exec("ALTER TABLE dulvan.municipio DROP CONSTRAINT teste_falha");
    EXPECT_EQ(c.added, 1);
    EXPECT_EQ(c.failed, 1);
    auto boxes = rt::ui::recordedMessages();
    // One box for the failed row, naming its state and code, and one more after it. The run stops
    // at São Paulo, so Porto Alegre, the third city in the file, is never added.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption.rfind("Erro: ", 0), 0u);
    EXPECT_NE(boxes[0].text.find("|Estado: SP|Código IBGE: 3550308"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(one("SELECT string_agg(trim(nome), ',') FROM dulvan.municipio"), "FLORIANOPOLIS");
}

TEST_F(Municipio, FederalCodesSplitOnAnyBlanksAndCountEachLine) {
    // The two lists together give six municipalities with known codes, which the federal import
    // can only update and never adds to.
    municipios::importIbge(fixture("ibge_ok.txt"));
    municipios::importIbge(fixture("ibge_cp1252.txt"));
    rt::ui::clearRecordedMessages();
    auto c = municipios::importFederal(fixture("dominio.txt"));
    // In this import "added" counts the updated rows and "existing" the lines whose IBGE code is
    // not registered. With the two malformed lines that makes 3 + 1 + 2 = 6 lines, each counted
    // once.
    EXPECT_EQ(c.added, 3);
    EXPECT_EQ(c.existing, 1);    // 9999999: no such municipality
    EXPECT_EQ(c.malformed, 2);   // zero, missing column
    // A zero here stands for a federal code still empty; the three filled ones match the count of
    // updates.
    EXPECT_EQ(one("SELECT string_agg(codigo_ibge || '=' || coalesce(codigo_federal, 0), ',' ORDER BY codigo_ibge)"
                  " FROM dulvan.municipio"),
              "2304400=1389,2927408=3849,3304557=0,3550308=0,4205407=8105,4314902=0");
    EXPECT_EQ(lastText(), "Atualização do código federal concluída.|Municípios atualizados: 3"
                          "|Código IBGE não cadastrado: 1|Linhas inválidas (ignoradas): 2|Linhas com erro: 0");
    // A file that cannot be opened.
    rt::ui::clearRecordedMessages();
    // opened tells a file that could not be read from one that was read but held nothing useful.
    c = municipios::importFederal("/nao/existe/DOMINIO.txt");
    EXPECT_FALSE(c.opened);
    EXPECT_EQ(lastText(), "Erro (2) ao abrir o arquivo /nao/existe/DOMINIO.txt!");
}

}  // namespace
