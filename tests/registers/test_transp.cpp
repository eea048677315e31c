// Carriers through the headless driver: the CNPJ/CPF layout and check, the
// state tax number rule, the plate check, the form that stays open after an
// insert, rights, audit rows and the "Situação:" filter.
#include "registers/fiscal/transp.h"
#include "tests/registers/fiscal.h"

using namespace registers;
using rt::ui::headless::Driver;

namespace {

// The tests count on carriers 1 to 3 from the base fixture: number 3 has the plate ABC1234 and the
// other two have none.
class Transp : public fiscaltest::Fixture {
protected:
    void SetUp() override {
        fiscaltest::Fixture::SetUp();
        if (IsSkipped() || !db_) return;
        loginWith("Transportador", 1 | 2 | 4 | 8);
    }
    // The procedure runs under the driver and the call returns while the form is open. The two
    // pointers may be null; otherwise their targets must outlive the form, since they are written
    // when it returns.
    static void openForm(Driver& d, rt::Long id, rt::Long action, rt::Long* response = nullptr,
                         rt::Long* buffer = nullptr) {
        d.start(
            [id, action, response, buffer] {
                transp.open();
                transp.clear();
                // An id of 0 leaves the cleared record as it is, for an insert; any other id is
                // loaded by key first.
                if (id) {
                    transp.rec.id = id;
                    transp.watch();
                    transp.get("KEYID");
                }
                GlobalRequest = action;
                UpdateTRANSP();
                if (response) *response = GlobalResponse;
                if (buffer) *buffer = transp.rec.id;
                transp.close();
            },
            "UpdateTRANSP");
    }
    static void openList(Driver& d, rt::Long request = 0, rt::Long* response = nullptr) {
        regtest::startWith(d, BROWSETRANSP, request, [] { transp.clear(); }, {}, response);
    }
    // One carrier as "name|document|state number|plate". In SQL, joining text with NULL gives
    // NULL, so the nullable columns are turned into the word NULL. The condition goes in as
    // written, so callers quote their own values.
    static std::string carrier(const std::string& where) {
        return one("SELECT rtrim(nome) || '|' || coalesce(rtrim(cgcpf), 'NULL') || '|' || coalesce(rtrim(ie), 'NULL') "
                   "|| '|' || coalesce(placa, 'NULL') FROM tov.transp WHERE " + where);
    }
};

TEST_F(Transp, DocumentsAreLaidOutCheckedAndDecideWhetherTheStateNumberIsRequired) {
    struct Case {
        std::string typed, shown;
        bool checkRefuses;   // the utility library's CNPJ check says no
        std::string ie;      // typed state number
        bool saved;
    };
    // Fourteen characters are laid out as 2.3.3/4-2 and eleven as 3.3.3-2. Typed punctuation does
    // not count, so the formatted CPF comes out unchanged. The pairs ending in 81/82 and 35/36
    // differ only in the last check digit.
    const Case cases[] = {
        {"11222333000181", "11.222.333/0001-81", false, "ISENTO", true},
        {"11222333000182", "11.222.333/0001-82", true, "ISENTO", false},
        {"11144477735", "111.444.777-35", false, "", true},              // a CPF: no check, no state number
        {"111.444.777-35", "111.444.777-35", false, "", true},           // re-confirmed as it stands
        {"12ABC34501DE35", "12.ABC.345/01DE-35", false, "123", true},    // alphanumeric CNPJ
        {"12abc34501de35", "12.ABC.345/01DE-35", false, "123", true},    // lower case read as capitals
        {"12ABC34501DE36", "12.ABC.345/01DE-36", true, "123", false},
        {"11222333000181", "11.222.333/0001-81", false, "", false},      // a CNPJ needs the state number
        {"", "", false, "", false},                                     // so does a carrier without document
    };
    int n = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.typed + " ie " + c.ie);
        // A name of its own for each case lets the count below find just that case's row, since
        // saved carriers stay in the table during the loop.
        std::string name = "Carrier " + std::to_string(++n);
        Driver d;
        rt::Long response = 0;
        openForm(d, 0, InsertRecord, &response);
        auto w = d.window("Novo Transportador");
        w.type("Nome:", name);
        w.enter("CNPJ/CPF:", c.typed);
        std::string refusal = answer(d, rt::ui::Ok);
        // rfind with position 0 tests only how the text starts, so anything after these words does
        // not matter.
        EXPECT_EQ(refusal.rfind("CNPJ inválido!", 0) == 0, c.checkRefuses) << refusal;
        // The layout is applied even when the check refuses the number: 11222333000182 still shows
        // as 11.222.333/0001-82.
        EXPECT_EQ(w.shows("CNPJ/CPF:"), c.shown);
        if (c.checkRefuses) {
            EXPECT_EQ(w.focused(), "CNPJ/CPF:");
        }
        if (!c.ie.empty()) w.type("Inscr. Estadual:", c.ie);
        w.press("&Ok");
        if (c.checkRefuses) {
            // The check runs again at Ok, so moving on to another field after the first refusal
            // does not get the number saved.
            EXPECT_EQ(answer(d, rt::ui::Ok).rfind("CNPJ inválido!", 0), 0u);
        } else if (!c.saved) {
            // A missing state number gives no message; the form just puts the focus on the field
            // and does not save.
            EXPECT_EQ(w.focused(), "Inscr. Estadual:");
        }
        EXPECT_FALSE(d.hasMessage());
        EXPECT_EQ(one("SELECT count(*) FROM tov.transp WHERE nome=" + TXTSQL(name)), c.saved ? "1" : "0");
        if (c.saved) {
            // A blank state number is stored as empty text, not NULL, while a blank plate is NULL:
            // the third case reads "Carrier 3|111.444.777-35||NULL".
            EXPECT_EQ(carrier("nome=" + TXTSQL(name)), name + "|" + c.shown + "|" + c.ie + "|NULL");
        }
        w.press("&Cancelar");
        answer(d, rt::ui::Yes);
        // Cancel ends the form in both cases; the answer depends on whether a carrier was saved
        // before it.
        EXPECT_EQ(response, c.saved ? RequestCompleted : RequestCancelled);
    }
}

TEST_F(Transp, PlatesAreUniqueExceptBlankOnesAndTheCarriersOwn) {
    Driver d;
    rt::Long response = 0;
    // Its own plate kept: no message; nothing changed still writes "ALT".
    openForm(d, 3, ChangeRecord, &response);
    auto w = d.window("Editar Transportador");
    // The plate is already in the table, on this very carrier, so the search for duplicates has to
    // leave out the row being edited.
    w.enter("Placa/UF:", "ABC1234");
    EXPECT_FALSE(d.hasMessage());
    w.press("&Ok");
    EXPECT_FALSE(d.hasMessage());
    // Unlike an insert, a change closes the form at Ok, so the response is already set here.
    EXPECT_EQ(response, RequestCompleted);
    EXPECT_EQ(one("SELECT operacao || ' ' || tabela || ' ' || id || ' ' || rtrim(descricao) FROM dulvan.log"),
              "ALT transportador 3 João Carreteiro");

    // Another carrier's plate: refused when typed and again at Ok.
    openForm(d, 0, InsertRecord, &response);
    w = d.window("Novo Transportador");
    w.enter("Placa/UF:", "ABC1234");
    EXPECT_EQ(answer(d, rt::ui::Ok), "Placa \"ABC1234\" já cadastrada no transpordador # 3!");
    EXPECT_EQ(w.focused(), "Placa/UF:");
    w.type("Nome:", "Repetida");
    // Name and state number are filled in so that only the plate can stop the Ok below.
    w.type("Inscr. Estadual:", "1");
    w.press("&Ok");
    EXPECT_EQ(answer(d, rt::ui::Ok), "Placa \"ABC1234\" já cadastrada no transpordador # 3!");
    EXPECT_EQ(one("SELECT count(*) FROM tov.transp WHERE nome='Repetida'"), "0");

    // Blank plates are NULL, as many as there are; a quote and long notes stay as typed.
    w.type("Placa/UF:", "");
    w.tab("Observação");
    // Notes as long as the field holds them (CSTRING(1024): 1,023 characters);
    // one more is refused whole with the reason, nothing cut or saved.
    w.type("tip:Notas", std::string(1024, 'n'));
    w.press("&Ok");
    EXPECT_EQ(answer(d, rt::ui::Ok), "O texto tem 1024 caracteres; este campo comporta no máximo 1023.");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(one("SELECT count(*) FROM tov.transp WHERE nome='Repetida'"), "0");
    w.type("tip:Notas", std::string(1023, 'n'));
    w.press("&Ok");
    EXPECT_FALSE(d.hasMessage());
    // The save above left the form open and primed, so these values belong to a new carrier.
    w.type("Nome:", "D'Ávila Cargas");
    // The quote has to survive both the search for duplicates and the insert.
    w.type("Placa/UF:", "AB'1234");
    w.type("Inscr. Estadual:", "2");
    w.press("&Ok");
    EXPECT_FALSE(d.hasMessage());
    w.press("&Cancelar");
    // Two carriers from the fixture plus "Repetida"; the last one saved has a plate.
    EXPECT_EQ(one("SELECT count(*) FROM tov.transp WHERE placa IS NULL"), "3");
    EXPECT_EQ(one("SELECT length(obs) FROM tov.transp WHERE nome='Repetida'"), "1023");
    // The document left blank is stored as empty text, so nothing stands between the first two
    // bars.
    EXPECT_EQ(carrier("placa='AB''1234'"), "D'Ávila Cargas||2|AB'1234");
}

TEST_F(Transp, TheFormStaysOpenAfterInsertsAndCancelAnswersTheLastOne) {
    Driver d;
    rt::Long response = 0, buffer = 0;
    openForm(d, 0, InsertRecord, &response, &buffer);
    auto w = d.window("Novo Transportador");
    EXPECT_EQ(w.selection("Tipo:"), 1);
    EXPECT_TRUE(w.checked("Ativo"));
    for (const char* name : {"Primeira", "Segunda"}) {
        w.type("Nome:", name);
        w.type("Inscr. Estadual:", "ISENTO");
        w.choose("Tipo:", " Outros");
        w.press("&Ok");
        EXPECT_FALSE(d.hasMessage());
        ASSERT_TRUE(d.hasWindow("Novo Transportador"));
        // Primed again for the next carrier.
        EXPECT_EQ(w.shows("Nome:"), "");
        // Each round chose another type, so 1 shows that the default was set again and not carried
        // over.
        EXPECT_EQ(w.selection("Tipo:"), 1);
    }
    // The history key brings back the last carrier's name.
    w.focus("Nome:");
    w.key(rt::ui::Key::Ctrl | rt::ui::Key::Grave);
    EXPECT_EQ(w.shows("Nome:"), "Segunda");
    // With the recalled name removed the form is as primed again, and Cancel closes it without a
    // question.
    w.type("Nome:", "");
    w.press("&Cancelar");
    EXPECT_FALSE(d.hasWindow("Novo Transportador"));
    EXPECT_EQ(response, RequestCompleted);
    // The record left to the caller is the last carrier saved, not the blank one primed after it.
    EXPECT_EQ(buffer, 6);
    // The order is stated inside string_agg because SQL promises none by itself.
    EXPECT_EQ(one("SELECT string_agg(operacao || ' ' || id || ' ' || rtrim(descricao), ',' ORDER BY id) FROM dulvan.log"),
              "INC 5 Primeira,INC 6 Segunda");
    EXPECT_EQ(one("SELECT tipo || ' ' || ativo FROM tov.transp WHERE id_transp=6"), "4 1");
}

TEST_F(Transp, ListRightsFilterAndSelectMode) {
    // Leaves out 8, the right to delete, which the other tests have from SetUp.
    setRights("Transportador", 1 | 2 | 4);
    Driver d;
    rt::Long response = 0;
    openList(d, 0, &response);
    auto w = d.window("Transportador");
    EXPECT_EQ(regtest::columnOf(w, "list", 0), (std::vector<std::string>{"000001", "000002", "000003"}));
    EXPECT_FALSE(w.enabled("E&xcluir"));
    EXPECT_FALSE(w.visible("&Seleciona"));
    // The key must respect the missing right as the button does: not even a confirmation appears.
    w.key("list", rt::ui::Key::Delete);
    EXPECT_FALSE(d.hasMessage());
    w.choose("Situação:", "Inativo");
    EXPECT_EQ(regtest::columnOf(w, "list", 2), (std::vector<std::string>{"Antiga Transportes"}));
    w.choose("Situação:", "Todos");
    w.tab("Nome");
    EXPECT_EQ(regtest::columnOf(w, "list", 2).front(), "Antiga Transportes");
    w.key(rt::ui::CtrlF8);
    auto names = useraccess::declaredNames("Transportador");
    ASSERT_EQ(names.size(), 32u);
    // Names follow the bits of the rights value: index 3 is 1 << 3 = 8, the bit left out above.
    EXPECT_EQ(names[3], "Excluir");
    w.press("&Fechar");

    // Select mode: no delete anywhere; a double click returns the carrier.
    setRights("Transportador", 1 | 2 | 4 | 8);
    rt::Long chosen = 0;
    regtest::startWith(d, BROWSETRANSP, SelectRecord, [] { transp.clear(); }, [&chosen] { chosen = transp.rec.id; },
                       &response);
    w = d.window("Transportador");
    EXPECT_FALSE(w.enabled("E&xcluir"));
    w.rightClick("list");
    // The "~" marks the entry as disabled, so the menu agrees with the button.
    EXPECT_EQ(d.popup(), "&Novo|&Editar|~E&xcluir|-|&Seleciona");
    d.choosePopup("");
    w.doubleClick("list", 1);
    EXPECT_EQ(response, RequestCompleted);
    // Rows count from 0, so row 1 of the list in code order is carrier 2.
    EXPECT_EQ(chosen, 2);
}

}  // namespace
