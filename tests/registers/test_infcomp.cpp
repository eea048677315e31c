// Fiscal remarks through the headless driver: numbering under the head
// office, the nickname check, duplicate codes of another station, the list
// of a branch station, the head office set when missing, view and select.
#include "registers/fiscal/infcomp.h"
#include "tests/registers/fiscal.h"

using namespace registers;
using rt::ui::headless::Driver;
using rt::ui::headless::Screen;

namespace {

// The list's title goes on with the head office's name, or with "Sem Matriz" when none is found.
const std::string Title = "Tabela de Informação Complementar do Documento Fiscal - ";

// The tests lean on the rows that fiscaltest::Fixture lays down: five remarks, of which the list
// of company 1 shows codes 1, 2 and 5. Another row there would shift the proposed codes and the
// counts expected below.
class InfComp : public fiscaltest::Fixture {
protected:
    // An id of 0 stands for a new remark: the callback then answers false instead of pointing
    // startForm to a stored row.
    static void openForm(Driver& d, rt::Long id, rt::Long action, rt::Long* response = nullptr) {
        regtest::startForm(
            d, []() -> rt::db::Table& { return tabobsfiscal; },
            [id] {
                tabobsfiscal.rec.id_tabobsfiscal = id;
                return id != 0;
            },
            action, UpdInfComp, response);
    }
    // The code is copied in the closing callback, where the record holds the row the list handed
    // back. Callers that don't ask for it pass no pointer.
    static void openList(Driver& d, rt::Long request = 0, rt::Long* response = nullptr, rt::Long* code = nullptr) {
        regtest::startWith(d, BrowseInfComp, request, [] { tabobsfiscal.clear(); },
                           [code] {
                               if (code) *code = tabobsfiscal.rec.codigo;
                           },
                           response);
    }
    // Puts company, kind, code, nickname, addressee and description length into one text. The
    // coalesce tells a nickname stored as NULL from an empty one, and without it a single NULL
    // would turn the whole text into NULL.
    static std::string row(const std::string& where) {
        return one("SELECT id_empresa || ' ' || tipo || ' ' || codigo || ' ' || coalesce(apelido, 'NULL') || ' ' || "
                   "interesse || ' ' || length(rtrim(descricao)) FROM dulvan.tabobsfiscal WHERE " + where);
    }
};

TEST_F(InfComp, NewRemarksAreNumberedUnderTheHeadOfficeAndBlankNicknamesStoredNull) {
    Driver d;
    rt::Long response = 0;
    openForm(d, 0, InsertRecord, &response);
    auto w = d.window("Novo");
    // The highest code of the head office's "I" rows plus one (4 and 3 are free; 9 is another kind).
    EXPECT_EQ(w.shows("Código:"), "000006");
    EXPECT_TRUE(w.enabled("Código:"));
    w.type("Des. resumida:", "Nova");
    w.type("Descrição:", std::string(500, 'x'));
    // Without an addressee Ok only moves to it.
    w.press("&Ok");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(w.focused(), "Interesse:");
    // Still the five rows of the fixture: the first Ok has saved nothing.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.tabobsfiscal"), "5");
    w.choose("Interesse:", "Contribuinte");
    w.press("&Ok");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_FALSE(d.hasWindow("Novo"));
    EXPECT_EQ(response, RequestCompleted);
    // "Contribuinte" is stored as C, and all 500 characters of the description were kept.
    EXPECT_EQ(row("codigo=6"), "1 I 6 NULL C 500");

    // A second station saved the proposed code meanwhile: warning 24 names the key.
    openForm(d, 0, InsertRecord, &response);
    w = d.window("Novo");
    EXPECT_EQ(w.shows("Código:"), "000007");
    // The row has to go in after the form has proposed 7 and before Ok; inserted earlier, it would
    // just make the form propose 8.
    db_->exec("INSERT INTO dulvan.tabobsfiscal (id_empresa, tipo, codigo, interesse, descr_resumida) "
              "VALUES (1, 'I', 7, 'F', 'De outra estação')");
    w.type("Des. resumida:", "Minha");
    w.choose("Interesse:", "Fisco");
    w.press("&Ok");
    EXPECT_EQ(answer(d, rt::ui::Ok), "Impossivel gravar registro, chave duplicada ao gravar: Código + Tipo + Empresa");
    EXPECT_TRUE(d.hasWindow("Novo"));
    // The refused form keeps what was typed, so a free code is all it needs to be saved.
    w.enter("Código:", "8");
    w.press("&Ok");
    EXPECT_FALSE(d.hasWindow("Novo"));
    EXPECT_EQ(row("codigo=8"), "1 I 8 NULL F 0");

    // A head office without remarks starts at 1.
    glo::id_empmatriz = 7;
    // Company 7 has no remarks, so there is no highest code to add one to.
    openForm(d, 0, InsertRecord);
    EXPECT_EQ(d.window("Novo").shows("Código:"), "000001");
    d.window("Novo").press("&Cancela");
}

TEST_F(InfComp, NicknamesAreUniqueWithinTheCompanyApartFromTheRowItself) {
    struct Case {
        rt::Long id;          // 0: a new remark
        std::string nickname;
        bool refused;
    };
    // Rows saved by one case stay for the following ones, so a nickname may be accepted for a new
    // remark in one case at most.
    const Case cases[] = {
        {0, "PADRAO", true},        // another remark's
        {0, "D'Ávila", true},       // with an apostrophe, found all the same
        {3, "D'Ávila", false},      // the remark's own
        {2, "PADRAO", true},
        {0, "FILIAL", false},       // the branch's own remark is another company's
        {0, "Quote ' \\ \"", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.nickname);
        Driver d;
        rt::Long response = 0;
        openForm(d, c.id, c.id ? ChangeRecord : InsertRecord, &response);
        auto w = d.window(c.id ? "Editar" : "Novo");
        w.enter("Apelido:", c.nickname);
        // Leaving the entry already runs the check. answer gives back the message's text, or an
        // empty string when no message is open.
        EXPECT_EQ(answer(d, rt::ui::Ok), c.refused ? "Apelido ja Existe!" : "");
        if (!c.id) {
            // The position in the table gives each new remark its own short description. This
            // works because c refers to the element itself; with a copy the subtraction would have
            // no meaning.
            w.type("Des. resumida:", "Apelido " + std::to_string(&c - cases));
            w.choose("Interesse:", "Fisco");
        }
        w.press("&Ok");
        // The check runs again at Ok: nothing is saved while it stands.
        EXPECT_EQ(answer(d, rt::ui::Ok), c.refused ? "Apelido ja Existe!" : "");
        EXPECT_EQ(d.hasWindow(c.id ? "Editar" : "Novo"), c.refused);
        if (c.refused) {
            d.window(c.id ? "Editar" : "Novo").press("&Cancela");
            // Cancelling an edited form may ask for confirmation; Yes closes it, so that the
            // request ends as cancelled.
            answer(d, rt::ui::Yes);
        } else {
            // TXTSQL turns the nickname into an SQL literal, which the apostrophes in some cases
            // require. The count is limited to company 1: "FILIAL" gives 1 although the branch has
            // a remark with that nickname too.
            EXPECT_EQ(one("SELECT count(*) FROM dulvan.tabobsfiscal WHERE id_empresa=1 AND apelido=" +
                          TXTSQL(c.nickname)),
                      "1");
        }
        EXPECT_EQ(response, c.refused ? RequestCancelled : RequestCompleted);
    }
    // Two remarks without nickname: both NULL.
    Driver d;
    openForm(d, 0, InsertRecord);
    auto w = d.window("Novo");
    w.type("Des. resumida:", "Outra sem apelido");
    w.choose("Interesse:", "Fisco");
    w.press("&Ok");
    EXPECT_FALSE(d.hasMessage());
    // One is the fixture's and one is new; every remark saved in the loop has a nickname. In
    // PostgreSQL NULLs don't count as equal, unlike two empty strings.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.tabobsfiscal WHERE apelido IS NULL"), "2");
}

TEST_F(InfComp, ABranchStationListsTheHeadOfficesRemarks) {
    // Only the station's own company changes; the head office stays 1, and the list and the new
    // remark below go by that one.
    glo::id_empresa = 2;
    Driver d;
    openList(d);
    auto w = d.window(Title + "Matriz Lista");
    EXPECT_EQ(regtest::columnOf(w, "list", 0), (std::vector<std::string>{"000001", "000002", "000005"}));
    EXPECT_EQ(regtest::columnOf(w, "list", 2), (std::vector<std::string>{"Fisco", "Contribuinte", "Contribuinte"}));
    w.tab("Apelido");
    w.enter("Apelido:", "D");
    // Typing "D" moves the highlight to the nickname beginning with it; column 1 of the
    // highlighted row is the nickname.
    EXPECT_EQ(w.rows("list")[static_cast<std::size_t>(w.highlighted("list"))][1], "D'Ávila");
    // A new remark of the branch station belongs to the head office.
    w.press("&Novo");
    auto f = d.window("Novo");
    EXPECT_EQ(f.shows("Código:"), "000006");
    f.type("Des. resumida:", "Da filial para a matriz");
    f.choose("Interesse:", "Fisco");
    f.press("&Ok");
    EXPECT_EQ(one("SELECT id_empresa FROM dulvan.tabobsfiscal WHERE codigo=6"), "1");
    // The three rows from before and the new one: the list reads its rows again after the form
    // closes.
    EXPECT_EQ(w.rows("list").size(), 4u);
    w.press("&Fechar");
}

TEST_F(InfComp, AStationWithoutHeadOfficeTakesItsOwnCompany) {
    glo::id_empresa = 7;
    glo::id_empmatriz = 0;
    Driver d;
    openList(d);
    // Opening the list changes the global itself, so what runs afterwards in this station sees 7
    // as its head office too.
    EXPECT_EQ(glo::id_empmatriz, 7);
    auto w = d.window(Title + "Sem Matriz");
    EXPECT_TRUE(w.rows("list").empty());
    EXPECT_FALSE(w.enabled("&Consulta"));
    EXPECT_FALSE(w.enabled("&Editar"));
    w.rightClick("list");
    // In the popup's text a bar parts the entries, a tilde marks a disabled one and a lone dash is
    // a separator. With no row to act on, just "&Novo" stays enabled and "&Consulta" is left out.
    EXPECT_EQ(d.popup(), "&Novo|~&Editar|~E&xcluir|-|~&Selecionar");
    d.choosePopup("");
    w.press("&Fechar");
}

TEST_F(InfComp, ViewShowsEveryFieldReadOnlyWithoutOk) {
    Driver d;
    rt::Long response = 0;
    openForm(d, 3, ViewRecord, &response);
    auto w = d.window("Consultar");
    for (const char* field : {"Código:", "Código Exportação:", "Des. resumida:", "Apelido:", "Descrição:"})
        EXPECT_TRUE(w.readOnly(field)) << field;
    // The addressee is a choice and not a text entry, so it is checked as disabled instead of
    // read-only.
    EXPECT_FALSE(w.enabled("Interesse:"));
    EXPECT_FALSE(w.visible("&Ok"));
    EXPECT_EQ(w.shows("Apelido:"), "D'Ávila");
    w.press("&Cancela");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(response, RequestCancelled);
}

TEST_F(InfComp, SelectModeReturnsTheRemarkAndNeverDeletes) {
    Driver d;
    rt::Long response = 0, code = 0;
    openList(d, SelectRecord, &response, &code);
    auto w = d.window(Title + "Matriz Lista");
    EXPECT_FALSE(w.enabled("E&xcluir"));
    w.rightClick("list");
    EXPECT_EQ(d.popup(), "&Novo|&Editar|~E&xcluir|-|&Consulta|-|&Selecionar");
    d.choosePopup("");
    // The key must be as dead as the disabled button: not even a question about deleting may
    // appear.
    w.key("list", rt::ui::Key::Delete);
    EXPECT_FALSE(d.hasMessage());
    // Rows count from 0, so 2 is the third of codes 1, 2 and 5, which explains the 5 expected
    // below.
    w.doubleClick("list", 2);
    EXPECT_FALSE(d.hasWindow(Title + "Matriz Lista"));
    EXPECT_EQ(response, RequestCompleted);
    EXPECT_EQ(code, 5);
}

}  // namespace
