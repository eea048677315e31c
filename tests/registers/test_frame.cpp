// Options of the frame that the regions and countries do not use, on small
// registers declared here: the automatic numbering insert, record navigation
// back to the list, the lookup of another register, save checks, the view
// action, the full popup with extra actions, Ctrl+A, the thumb's stops and a
// view that cannot be opened.
#include <filesystem>
#include <fstream>

#include "data/tables/all.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "registers/common/search.h"
#include "registers/customers/regiao.h"
#include "tests/registers/support.h"

using namespace registers;
using rt::ui::headless::Driver;

namespace {

// ---- registers of this test ----------------------------------------------------

rt::Long fixedNumber = 0;   // when not 0, the numbering always proposes it
bool keepOpenUnreserved = false;
int numberingFailures = 0;

void SetorForm() {
    Form f(setor, "TestSetorForm", "Setor");
    f.routines(RIUpdateSetor, RIDeleteSetor).autoNumber([](Form&) {
        rt::Long id = fixedNumber;
        int rc = fixedNumber ? 0 : nextNumber(setor, "KEYID", 0, "", id);
        setor.rec.id = id;
        return rc;
    });
    if (keepOpenUnreserved)
        f.keepOpenUnreserved().onNumberingFailures([](Form&) { ++numberingFailures; });
    f.entry("Código:", setor.rec.id, "n06").readOnly();
    f.entry("Descrição:", setor.rec.descr, "s40");
    f.run();
}

void MunicForm() {
    Form f(municipio, "TestMunicForm", "Município");
    f.routines(RIUpdateMunicipio, RIDeleteMunicipio, RIUpdateMunicipioBegin).titles("Novo", "Edita", "View Record");
    f.saveCheck([](Form& form) {
        if (!municipio.rec.nome.blank()) return true;
        rt::ui::message("Informe o nome.", "Aviso");
        form.focusFirst();
        return false;
    });
    f.entry("Nome:", municipio.rec.nome, "s30");
    f.entry("Região:", municipio.rec.id_regiao, "n06").lookup(regiao, regiao.rec.id_regiao, BrwRegiao);
    f.run();
}

// Ok runs every field's rules, except those left to the typist.
int typedChecks = 0;
void OkPassForm() {
    Form f(municipio, "TestOkPassForm", "Município");
    f.routines(RIUpdateMunicipio, RIDeleteMunicipio, RIUpdateMunicipioBegin).okRunsChecks();
    f.entry("Nome:", municipio.rec.nome, "s30").notOnOk().check([](Form&) {
        ++typedChecks;
        return true;
    });
    f.entry("Região:", municipio.rec.id_regiao, "n06").lookup(regiao, regiao.rec.id_regiao, BrwRegiao);
    f.run();
}

void NavForm() {
    Form f(regiao, "TestNavForm", "Região");
    f.routines(RIUpdateRegiao, RIDeleteRegiao).navigation();
    f.entry("Descrição:", regiao.rec.descricao, "s60");
    f.run();
}

// A form that names none of its unique keys.
void PaisSemChaves() {
    Form f(pais, "TestPaisForm", "País");
    f.routines(RIUpdatePais, RIDeletePais);
    f.entry("Código:", pais.rec.cod_pais, "n05");
    f.entry("Código do país (SISCOMEX):", pais.rec.cod_pais_siscomex, "n03");
    f.run();
}

std::string badFilter;   // a condition the database refuses, when set

void NavList() {
    List l(regiao, "TestNavList", "Regiões (teste)");
    l.form(NavForm).viewButton().thumbStops().selectCaption("&Seleciona");
    l.action("&Marcar", "", [](List&) { rt::ui::message("marcado", "Aviso"); });
    l.action("Importar", "", [](List&) { rt::ui::message("importado", "Aviso"); }, true).actionTip("Layout:\nA;B;");
    l.column("Id", regiao.rec.id_regiao, "n06").column("Descrição", regiao.rec.descricao, "s60");
    l.tab("Id", "PK_REGIAO").entryLocator("Id:", "n06");
    l.filter([] { return badFilter; });
    l.run();
}

// A list whose right-click menu is of the kind asked for, with a view button.
Popup popupKind = Popup::Full;
void PopupList() {
    List l(regiao, "TestPopupList", "Regiões (menu)");
    l.form(NavForm).viewButton("&Consulta", popupKind == Popup::Full).popup(popupKind);
    l.column("Id", regiao.rec.id_regiao, "n06").column("Descrição", regiao.rec.descricao, "s60");
    l.tab("Id", "PK_REGIAO");
    l.run();
}

// A form whose fields stand on two tabs, with buttons in words of its own.
void TabbedForm() {
    Form f(regiao, "TestTabbedForm", "Região");
    f.routines(RIUpdateRegiao, RIDeleteRegiao).buttons("&Gravar", "&Desistir").confirmCancel(false);
    f.tab("Cadastro");
    f.entry("Descrição:", regiao.rec.descricao, "s60");
    auto other = f.tab("Outros");
    other.prompt("Situação da região");
    f.entry("Ativa:", regiao.rec.ativa, "n1");
    f.run();
}

// A list with the view item in its full menu, greyed on an empty list when asked.
void GreyedViewList(bool greyed) {
    List l(regiao, "TestPopupList", "Regiões (menu)");
    l.form(NavForm).viewButton("&Consulta", true).viewGreyedWhenEmpty(greyed);
    l.column("Id", regiao.rec.id_regiao, "n06").column("Descrição", regiao.rec.descricao, "s60");
    l.tab("Id", "PK_REGIAO");
    l.run();
}

// Names filtered by the tab's entry; typing in the list seeks a prefix.
void PrefixList() {
    List l(regiao, "TestPrefixList", "Regiões (prefixo)");
    l.column("Id", regiao.rec.id_regiao, "n06").column("Descrição", regiao.rec.descricao, "s60");
    l.tab("Nome", "KEYNOME")
        .filterEntry("Nome:", "s60",
                     [](const std::string& v) { return search::like("descricao", v, search::Like::Begins).condition; })
        .prefixInList();
    l.run();
}

// A list of the select-only menu with a view button, or with no menu.
void PopupList(Popup p) {
    List l(regiao, "TestPopupList", "Regiões (menu)");
    l.form(NavForm).popup(p).viewButton("C&onsulta").selectAlwaysShown(p == Popup::SelectOnly);
    l.column("Id", regiao.rec.id_regiao, "n06").column("Descrição", regiao.rec.descricao, "s60");
    l.tab("Id", "PK_REGIAO");
    l.run();
}

// Names in both cases, stepped through as typed or in capitals.
void StepList(bool asTyped) {
    List l(regiao, "TestStepList", "Regiões (passo)");
    l.column("Id", regiao.rec.id_regiao, "n06").column("Descrição", regiao.rec.descricao, "s60");
    l.tab("Nome", "KEYNOME").stepLocator(asTyped);
    l.run();
}

// Ids sought as typed plus ten, starting on region 20 with the focus on the entry.
void SoughtList() {
    List l(regiao, "TestSoughtList", "Regiões (busca)");
    l.column("Id", regiao.rec.id_regiao, "n06").column("Descrição", regiao.rec.descricao, "s60");
    l.tab("Id", "PK_REGIAO").entryLocator("Id:", "n06").locatorValue([](const std::string& typed) {
        return std::to_string(std::stol(typed) + 10);
    });
    l.opened([](List& list) {
        regiao.rec.id_regiao = 20;
        list.locateRecord();
        list.window().select(list.tabEntry(0));
    });
    l.run();
}

class Frame : public regtest::Fixture {
protected:
    static void SetUpTestSuite() {
        makeDatabase({{"tov0001.sql", "tov.regiao"}, {"dulvan01.sql", "dulvan.municipio"},
                      {"dulvan01.sql", "dulvan.pais"}});
    }
    void SetUp() override {
        regtest::Fixture::SetUp();
        if (IsSkipped()) return;
        if (!db_) return;
        db_->exec("TRUNCATE tov.regiao CASCADE; TRUNCATE dulvan.municipio; "
                  "INSERT INTO tov.regiao (id_regiao, descricao, ativa) "
                  "SELECT n, 'R' || lpad(n::text, 2, '0'), 1 FROM generate_series(1, 30) n");
        loginWith("Regiões", 1 | 2 | 4 | 8);
        badFilter.clear();
        fixedNumber = 0;
        keepOpenUnreserved = false;
        numberingFailures = 0;
        std::filesystem::create_directories("../dados");
        std::filesystem::remove("../dados/setor.tps");
    }
    static std::string highlighted(rt::ui::headless::Screen& w, int column = 1) {
        int h = w.highlighted("list");
        return h < 0 ? std::string() : w.rows("list")[static_cast<std::size_t>(h)][static_cast<std::size_t>(column)];
    }
};

TEST_F(Frame, AutomaticNumberingHoldsAPlaceholderAndDeletesItOnTheWayOut) {
    Driver d;
    rt::Long response = -1;
    std::string last;
    d.start(
        [&] {
            setor.clear();
            GlobalRequest = InsertRecord;
            SetorForm();
            response = GlobalResponse;
            last = std::string(setor.rec.descr.clipped());
        },
        "setor");
    auto f = d.window("Novo");
    EXPECT_EQ(f.shows("Código:"), "000001");
    f.enter("Descrição:", "Vendas");
    f.press("&Ok");
    EXPECT_EQ(f.shows("Código:"), "000002");   // the next placeholder, at once
    EXPECT_EQ(f.shows("Descrição:"), "");
    f.press("&Cancela");
    EXPECT_FALSE(d.hasWindow("Novo"));
    EXPECT_EQ(response, RequestCompleted);
    EXPECT_EQ(last, "Vendas");
    setor.open();
    setor.clear();
    setor.rec.id = 2;
    EXPECT_EQ(setor.get(), rt::db::RecordNotFound);   // the placeholder went
    setor.rec.id = 1;
    EXPECT_EQ(setor.get(), 0);
    EXPECT_EQ(setor.rec.descr, "Vendas");
    setor.close();

    // A number that keeps failing: warning 25 after three tries; Retry gives three more.
    fixedNumber = 1;
    d.start(
        [&] {
            setor.clear();
            GlobalRequest = InsertRecord;
            SetorForm();
            response = GlobalResponse;
        },
        "setor");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "Auto Increment Error");
    d.answer(rt::ui::Retry);
    EXPECT_EQ(d.message().caption, "Auto Increment Error");
    d.answer(rt::ui::Cancel);
    EXPECT_FALSE(d.hasWindow("Novo"));
    EXPECT_EQ(response, RequestCancelled);
}

TEST_F(Frame, NumberingAfterASaveCanFailAndKeepTheFormOpenWithoutAReservedRow) {
    keepOpenUnreserved = true;
    Driver d;
    rt::Long response = -1;
    d.start(
        [&] {
            setor.clear();
            GlobalRequest = InsertRecord;
            SetorForm();
            response = GlobalResponse;
        },
        "setor");
    auto f = d.window("Novo");
    EXPECT_EQ(f.shows("Código:"), "000001");
    f.enter("Descrição:", "Vendas");
    fixedNumber = 1;   // the next reservation collides with the row just saved
    f.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "Auto Increment Error");
    EXPECT_EQ(numberingFailures, 1);   // the register's step ran before the warning
    d.answer(rt::ui::Cancel);
    ASSERT_TRUE(d.hasWindow("Novo"));  // still open, nothing reserved
    setor.open();
    EXPECT_EQ(setor.records(), 1);
    setor.close();
    f.press("&Cancela");
    EXPECT_FALSE(d.hasWindow("Novo"));
    EXPECT_EQ(response, RequestCompleted);   // a row was saved

    // Without the choice the form closes, as before.
    keepOpenUnreserved = false;
    fixedNumber = 0;
    d.start(
        [&] {
            setor.clear();
            GlobalRequest = InsertRecord;
            SetorForm();
            response = GlobalResponse;
        },
        "setor");
    auto g = d.window("Novo");
    g.enter("Descrição:", "Compras");
    fixedNumber = 2;
    g.press("&Ok");
    d.answer(rt::ui::Cancel);
    EXPECT_FALSE(d.hasWindow("Novo"));
    EXPECT_EQ(response, RequestCompleted);
}

TEST_F(Frame, ReservationRunsOutsideAForm) {
    Driver d;
    Reservation got = Reservation::GaveUp;
    std::string pos;
    int tries = 0;
    d.start(
        [&] {
            setor.open();
            got = reserveRow(
                setor,
                [&] {
                    setor.clear();
                    setor.rec.id = ++tries < 3 ? 7 : 8;   // 7 taken after the first add
                    return 0;
                },
                pos);
            setor.close();
        },
        "reserve");
    d.idle();
    EXPECT_EQ(got, Reservation::Held);
    EXPECT_EQ(tries, 1);
    EXPECT_FALSE(pos.empty());
    d.start(
        [&] {
            setor.open();
            tries = 0;
            got = reserveRow(
                setor,
                [&] {
                    setor.clear();
                    setor.rec.id = ++tries < 3 ? 7 : 8;
                    return 0;
                },
                pos);
            setor.close();
        },
        "reserve2");
    d.idle();
    EXPECT_EQ(got, Reservation::Held);   // two collisions, the third try holds 8
    EXPECT_EQ(tries, 3);
    setor.open();
    EXPECT_EQ(setor.records(), 2);
    setor.close();
}

TEST_F(Frame, LookupCallsTheOtherListInSelectModeAndSaveChecksStopTheSave) {
    Driver d;
    d.start(
        [] {
            municipio.clear();
            GlobalRequest = InsertRecord;
            MunicForm();
        },
        "munic");
    auto f = d.window("Novo");
    f.enter("Região:", "99");
    ASSERT_TRUE(d.hasWindow("Regiões"));
    auto list = d.window("Regiões");
    EXPECT_TRUE(list.visible("&Selecionar"));
    list.tab("Id");
    list.enter("Id da Região:", "7");
    list.press("&Selecionar");
    EXPECT_EQ(f.shows("Região:"), "000007");

    f.enter("Região:", "98");
    d.window("Regiões").press("&Fechar");
    EXPECT_EQ(f.focused(), "Região:");
    f.enter("Região:", "12");    // a region that exists: no list
    EXPECT_FALSE(d.hasWindow("Regiões"));

    f.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Informe o nome.");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.municipio"), "0");
    f.enter("Nome:", "Curitiba");
    f.press("&Ok");
    EXPECT_FALSE(d.hasWindow("Novo"));
    EXPECT_EQ(one("SELECT id_regiao FROM dulvan.municipio WHERE nome='Curitiba'"), "12");
}

TEST_F(Frame, OkPassSkipsAnEmptyOptionalIdAndTheTypistsChecks) {
    Driver d;
    auto open = [&d] {
        d.start(
            [] {
                municipio.clear();
                GlobalRequest = InsertRecord;
                OkPassForm();
            },
            "okpass");
        return d.window("Novo");
    };
    typedChecks = 0;
    auto f = open();
    f.enter("Nome:", "Sem Região");
    EXPECT_EQ(typedChecks, 1);
    f.press("&Ok");   // region 0: nothing looked up, the name's check not run again
    EXPECT_FALSE(d.hasWindow("Regiões"));
    EXPECT_FALSE(d.hasWindow("Novo"));
    EXPECT_EQ(typedChecks, 1);
    EXPECT_EQ(one("SELECT coalesce(id_regiao, 0) FROM dulvan.municipio WHERE nome='Sem Região'"), "0");
}

TEST_F(Frame, NavigationFromTheFormStepsTheListAndCallsTheFormAgain) {
    Driver d;
    d.start([] { NavList(); }, "nav");
    auto w = d.window("Regiões (teste)");
    EXPECT_FALSE(w.visible("&Seleciona"));
    w.press("&Editar");
    auto f = d.window("Editar");
    EXPECT_EQ(f.shows("Descrição:"), "R01");
    f.enter("Descrição:", "X01");
    f.key(rt::ui::Key::Ctrl | rt::ui::Key::Down);
    EXPECT_EQ(one("SELECT descricao FROM tov.regiao WHERE id_regiao=1"), "X01");
    auto g = d.window("Editar");
    EXPECT_EQ(g.shows("Descrição:"), "R02");
    g.key(rt::ui::Key::Ctrl | rt::ui::Key::End);
    EXPECT_EQ(d.window("Editar").shows("Descrição:"), "R30");
    d.window("Editar").key(rt::ui::Key::Ctrl | rt::ui::Key::PgUp);
    EXPECT_EQ(d.window("Editar").shows("Descrição:"), "R18");
    d.window("Editar").press("&Cancela");
    EXPECT_FALSE(d.hasWindow("Editar"));
    EXPECT_EQ(highlighted(w), "R18");
}

TEST_F(Frame, ViewSavesNothingPopupCarriesExtraActionsCtrlAUnlocks) {
    Driver d;
    d.start([] { NavList(); }, "nav");
    auto w = d.window("Regiões (teste)");
    w.press("&Consultar");
    auto f = d.window("Consultar");
    EXPECT_TRUE(f.readOnly("Descrição:"));
    EXPECT_FALSE(f.visible("&Ok"));
    f.close();
    EXPECT_FALSE(d.hasMessage());
    EXPECT_FALSE(d.hasWindow("Consultar"));
    EXPECT_EQ(one("SELECT descricao FROM tov.regiao WHERE id_regiao=1"), "R01");

    EXPECT_FALSE(w.enabled("Importar"));
    w.rightClick("list");
    EXPECT_EQ(d.popup(), "&Novo|&Editar|E&xcluir|-|&Marcar|~&Seleciona");   // the locked one is not offered
    d.choosePopup("&Marcar");
    EXPECT_EQ(d.message().text, "marcado");
    d.answer(rt::ui::Ok);
    w.key(rt::ui::Key::Ctrl | 'A');
    EXPECT_TRUE(w.enabled("Importar"));
    w.rightClick("list");
    EXPECT_EQ(d.popup(), "&Novo|&Editar|E&xcluir|-|&Marcar|Importar|~&Seleciona");
    d.choosePopup("&Marcar");
    d.answer(rt::ui::Ok);
    w.press("tip:Layout:\nA;B;");
    EXPECT_EQ(d.message().text, "importado");
    d.answer(rt::ui::Ok);

    // The thumb's stops spread between the first and the last id.
    w.thumb("list", 50);
    int id = std::stoi(highlighted(w, 0));
    EXPECT_GE(id, 14);
    EXPECT_LE(id, 17);
}

TEST_F(Frame, AViewThatCannotBeOpenedShowsWarning36) {
    badFilter = "coluna_que_nao_existe = 1";
    Driver d;
    d.start([] { NavList(); }, "nav");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "View Open Error");
    d.answer(rt::ui::Ok);
    auto w = d.window("Regiões (teste)");
    EXPECT_TRUE(w.rows("list").empty());
    EXPECT_FALSE(w.enabled("&Editar"));
}

TEST_F(Frame, ADuplicateOfAnUnnamedKeyNamesTheConstraint) {
    db_->exec("TRUNCATE dulvan.pais; INSERT INTO dulvan.pais VALUES (1058, 'BRASIL', 'BR', 105)");
    Driver d;
    d.start(
        [] {
            pais.clear();
            GlobalRequest = InsertRecord;
            PaisSemChaves();
        },
        "pais");
    auto f = d.window("Novo");
    f.enter("Código:", "1058");
    f.enter("Código do país (SISCOMEX):", "1");
    f.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Impossivel gravar registro, chave duplicada ao gravar: pais_key_codigo");
    d.answer(rt::ui::Ok);
    EXPECT_TRUE(d.hasWindow("Novo"));
    f.close();
}

TEST_F(Frame, ALostConnectionIsReadAgainOnceOnANewOne) {
    Driver d;
    d.start([] { NavList(); }, "nav");
    auto w = d.window("Regiões (teste)");
    db_->exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
              "WHERE datname = current_database() AND pid <> pg_backend_pid()");
    w.scroll("list", rt::ui::Key::End);
    EXPECT_FALSE(d.hasMessage()) << d.message().text;
    EXPECT_EQ(highlighted(w), "R30");
    rt::db::disconnect();   // this thread's connection went too
}

TEST_F(Frame, ARememberedPositionIsKeptOnTheScreen) {
    std::filesystem::remove("vrk01.INI");
    {
        std::ofstream ini("vrk01.INI");
        ini << "[BrwRegiao]\nXPosit=5000\nYPosit=4000\nWidth=700\nHeight=500\nMaximize=No\n";
    }
    Driver d;
    d.screenSize(1024, 768);
    d.start([] { BrwRegiao(); }, "BrwRegiao");
    auto g = d.window("Regiões").geometry();
    EXPECT_LE(g.x + g.width, 1024);
    EXPECT_LE(g.y + g.height, 768);
    EXPECT_EQ(g.width, 700);
    d.window("Regiões").press("&Fechar");
    std::filesystem::remove("vrk01.INI");
}

TEST_F(Frame, PopupListsTheViewItemOnlyOrNothingAsAsked) {
    struct Case {
        Popup kind;
        std::string items;   // "" no menu
    };
    const Case cases[] = {
        {Popup::Full, "&Novo|&Editar|E&xcluir|-|&Consulta|-|~&Selecionar"},
        {Popup::ViewOnly, "&Consulta"},
        {Popup::None, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.items);
        popupKind = c.kind;
        Driver d;
        d.start([] { PopupList(); }, "popup");
        auto w = d.window("Regiões (menu)");
        w.rightClick("list");
        EXPECT_EQ(d.hasPopup(), !c.items.empty());
        if (c.items.empty()) continue;
        EXPECT_EQ(d.popup(), c.items);
        d.choosePopup("&Consulta");
        ASSERT_TRUE(d.hasWindow("Consultar"));
        d.window("Consultar").press("&Cancela");
        w.press("&Fechar");
    }
    popupKind = Popup::Full;
}

}  // namespace

TEST_F(Frame, FormFieldsStandOnTheirTabsAndTheButtonsTakeTheFormsWords) {
    db_->exec("SELECT setval(pg_get_serial_sequence('tov.regiao', 'id_regiao'), 100)");
    Driver d;
    rt::Long response = 0;
    auto runForm = [&response] {
        regiao.clear();
        GlobalRequest = registers::InsertRecord;
        TabbedForm();
        response = GlobalResponse;
    };
    d.start(runForm, "tabbed");
    auto f = d.window("Novo");
    EXPECT_EQ(f.tabOf("Descrição:"), "Cadastro");
    EXPECT_EQ(f.tabOf("Ativa:"), "Outros");
    EXPECT_EQ(f.tabOf("&Gravar"), "");   // the buttons stay below the tabs
    EXPECT_EQ(f.tabOf("&Desistir"), "");
    f.enter("Descrição:", "Serra");
    f.tab("Outros");
    f.enter("Ativa:", "1");
    f.press("&Gravar");
    if (d.hasMessage()) ADD_FAILURE() << d.message().text;
    EXPECT_FALSE(d.hasWindow("Novo"));
    EXPECT_EQ(response, registers::RequestCompleted);
    EXPECT_EQ(one("SELECT ativa FROM tov.regiao WHERE descricao='Serra'"), "1");

    d.start(runForm, "tabbed");
    d.window("Novo").enter("Descrição:", "Vale");
    d.window("Novo").press("&Desistir");
    EXPECT_EQ(response, registers::RequestCancelled);
    EXPECT_EQ(one("SELECT count(*) FROM tov.regiao WHERE descricao='Vale'"), "0");
}

TEST_F(Frame, AStepLocatorComparesInCapitalsOrAsTyped) {
    db_->exec("TRUNCATE tov.regiao CASCADE; INSERT INTO tov.regiao (id_regiao, descricao, ativa) VALUES "
              "(1, 'Rua', 1), (2, 'Rod.', 1), (3, 'rua', 1), (4, 'Travessa', 1), (5, 'Rodovia', 1)");
    // In name order: Rod., Rodovia, rua, Rua, Travessa; the list starts on Rod.
    struct Case {
        bool asTyped;
        std::vector<std::pair<std::string, std::string>> steps;   // typed -> highlighted after it
    };
    const Case cases[] = {
        // In capitals "r" and "R" step through every name with r, then back to the first.
        {false, {{"r", "Rodovia"}, {"r", "rua"}, {"R", "Rua"}, {"r", "Rod."}, {"t", "Travessa"}}},
        // As typed, the next name must begin with the very character: "rua"
        // does not with "R", so the list goes back to the first name from R.
        {true, {{"R", "Rodovia"}, {"R", "Rod."}, {"t", "Travessa"}, {"r", "Rod."}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asTyped ? "as typed" : "in capitals");
        Driver d;
        bool asTyped = c.asTyped;
        d.start([asTyped] { StepList(asTyped); }, "step");
        auto w = d.window("Regiões (passo)");
        w.focus("list");
        for (const auto& [typed, expected] : c.steps) {
            w.typeHere(typed);
            EXPECT_EQ(highlighted(w), expected) << "after " << typed;
        }
        w.close();
    }
}

TEST_F(Frame, TheSelectOnlyMenuOffersTheViewAndAListMayHaveNoMenu) {
    {
        Driver d;
        d.start([] { PopupList(Popup::SelectOnly); }, "popup");
        auto w = d.window("Regiões (menu)");
        // The select button in sight, off outside select mode.
        EXPECT_TRUE(w.visible("&Selecionar"));
        EXPECT_FALSE(w.enabled("&Selecionar"));
        w.rightClick("list");
        EXPECT_EQ(d.popup(), "C&onsulta|-|~&Selecionar");
        d.choosePopup("C&onsulta");
        EXPECT_TRUE(d.hasWindow("Consultar"));
        d.window("Consultar").close();
        db_->exec("TRUNCATE tov.regiao CASCADE");
        w.activate();
        w.rightClick("list");
        EXPECT_EQ(d.popup(), "~&Selecionar");   // no row: nothing to view
        d.choosePopup("");
        w.close();
    }
    Driver d;
    d.start([] { PopupList(Popup::None); }, "popup");
    auto w = d.window("Regiões (menu)");
    EXPECT_FALSE(w.visible("&Selecionar"));
    w.rightClick("list");
    EXPECT_FALSE(d.hasPopup());
    w.close();
}

TEST_F(Frame, AListMayStartOnARowAndSeekAValueMadeFromTheTypedOne) {
    Driver d;
    d.start(SoughtList, "sought");
    auto w = d.window("Regiões (busca)");
    EXPECT_EQ(highlighted(w), "R20");
    EXPECT_EQ(w.focused(), "Id:");
    w.enter("Id:", "3");
    EXPECT_EQ(highlighted(w), "R13");
    w.close();
}

namespace {

// A form on two tabs: the description required on the first, a number its
// check refuses (9) without a word on the second; Ok runs the checks.
// 8 is refused with a box of the check's own; with `silentCheck` the check
// refuses without a word on purpose.
bool silentCheck = false;
void CheckedTabsForm() {
    Form f(regiao, "TestCheckedTabs", "Região");
    f.routines(RIUpdateRegiao, RIDeleteRegiao).confirmCancel(false).okRunsChecks();
    f.tab("Cadastro");
    f.entry("Descrição:", regiao.rec.descricao, "s60").required();
    f.tab("Outros");
    Field ativa = f.entry("Ativa:", regiao.rec.ativa, "n1").check([](Form&) {
        if (regiao.rec.ativa == 8) rt::ui::message("Oito não vale.", "Aviso");
        return regiao.rec.ativa != 9 && regiao.rec.ativa != 8;
    });
    if (silentCheck) ativa.stopsSilently();
    f.run();
}

// A form that stays open for the next row, with a looked-up name beside its
// code and an id the database gives (primed with a placeholder).
void StayOpenLookupForm() {
    Form f(municipio, "TestStayOpenLookup", "Município");
    f.routines(RIUpdateMunicipio, RIDeleteMunicipio, RIUpdateMunicipioBegin)
        .serial("dulvan.municipio_id_municipio_seq", municipio.rec.id)
        .insertMode(InsertMode::StayOpen)
        .confirmCancel(false)
        .prime([](Form&) { municipio.rec.id = -1; });
    f.entry("Id:", municipio.rec.id, "n06").readOnly();
    f.entry("Nome:", municipio.rec.nome, "s30");
    f.entry("Região:", municipio.rec.id_regiao, "n06").lookup(regiao, regiao.rec.id_regiao, BrwRegiao);
    f.entry("", regiao.rec.descricao, "s60").tip("Nome da região").readOnly();
    f.run();
}

}  // namespace

// Ok that stops on a field brings its tab forward, gives it the focus and
// says why: the field named when it is empty, or when its check refused it
// without a word; nothing is stored.
TEST_F(Frame, OkThatStopsOnAFieldBringsItForwardAndSaysWhy) {
    Driver d;
    d.start(
        [] {
            regiao.clear();
            GlobalRequest = InsertRecord;
            CheckedTabsForm();
        },
        "checked");
    auto f = d.window("Novo");
    f.tab("Outros");
    f.enter("Ativa:", "9");   // refused where it is typed, silently
    EXPECT_EQ(f.focused(), "Ativa:");
    f.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Preencha o campo \"Descrição\".");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(f.focused(), "Descrição:");
    EXPECT_EQ(f.selection("#1"), 1);   // the sheet shows "Cadastro"

    f.type("Descrição:", "Serra");
    f.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "O valor do campo \"Ativa\" não foi aceito: corrija-o.");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(f.focused(), "Ativa:");
    EXPECT_EQ(f.selection("#1"), 2);
    EXPECT_EQ(one("SELECT count(*) FROM tov.regiao WHERE descricao='Serra'"), "0");

    f.enter("Ativa:", "1");
    f.press("&Ok");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(one("SELECT ativa FROM tov.regiao WHERE descricao='Serra'"), "1");
}

// After Ok the form that stays open shows the next row clean: no name of
// the last row's code beside the emptied code, and no placeholder id.
TEST_F(Frame, AFormClearedForTheNextRowShowsNothingOfTheLast) {
    Driver d;
    d.start(
        [] {
            municipio.clear();
            GlobalRequest = InsertRecord;
            StayOpenLookupForm();
        },
        "stay");
    auto f = d.window("Novo");
    EXPECT_EQ(f.shows("Id:"), "");
    f.enter("Nome:", "Curitiba");
    f.enter("Região:", "12");
    EXPECT_EQ(f.shows("tip:Nome da região"), "R12");
    f.press("&Ok");
    ASSERT_FALSE(d.hasMessage()) << d.message().text;
    ASSERT_TRUE(f.open());
    EXPECT_EQ(one("SELECT id_regiao FROM dulvan.municipio WHERE nome='Curitiba'"), "12");
    EXPECT_EQ(f.shows("Nome:"), "");
    EXPECT_EQ(f.shows("Região:"), "000000");
    EXPECT_EQ(f.shows("tip:Nome da região"), "");
    EXPECT_EQ(f.shows("Id:"), "");
}

// A list may keep its view item, greyed, in the menu of an empty list; by
// default the item is left out there.
TEST_F(Frame, AnEmptyListsMenuGreysTheViewItemWhereTheListAsks) {
    db_->exec("TRUNCATE tov.regiao CASCADE");
    struct Case {
        bool greyed;
        std::string items;
    };
    const Case cases[] = {
        {true, "&Novo|~&Editar|~E&xcluir|-|~&Consulta|-|~&Selecionar"},
        {false, "&Novo|~&Editar|~E&xcluir|-|~&Selecionar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        Driver d;
        bool greyed = c.greyed;
        d.start([greyed] { GreyedViewList(greyed); }, "popup");
        auto w = d.window("Regiões (menu)");
        w.rightClick("list");
        EXPECT_EQ(d.popup(), c.items);
        d.choosePopup("");
        w.close();
    }
}

// Typing in the list seeks a prefix among the filtered rows; the filter's
// entry keeps its text, and the filter stays when the rows are read again.
TEST_F(Frame, APrefixTypedInTheListLeavesTheFilterEntryAlone) {
    Driver d;
    d.start(PrefixList, "prefix");
    auto w = d.window("Regiões (prefixo)");
    w.enter("Nome:", "R1");
    EXPECT_EQ(w.rows("list").size(), 10u);   // R10 .. R19
    w.focus("list");
    w.typeHere("R15");
    EXPECT_EQ(highlighted(w), "R15");
    EXPECT_EQ(w.shows("Nome:"), "R1");
    w.key(rt::ui::Key::Backspace);
    w.key(rt::ui::Key::Backspace);
    EXPECT_EQ(highlighted(w), "R10");   // "R": the first name at or after it
    w.typeHere("17");
    EXPECT_EQ(highlighted(w), "R17");
    w.activate();                          // read again: the same filter
    EXPECT_EQ(w.rows("list").size(), 10u);
    EXPECT_EQ(w.shows("Nome:"), "R1");
    w.close();
}

// Ok says why it stopped only where nobody else has: a check's own box is
// not followed by a second, and a check that refuses silently on purpose
// stays silent; either way the field's tab comes forward with the focus.
TEST_F(Frame, OkSaysWhyItStoppedOnlyWhereNothingElseHas) {
    struct Case {
        bool silent;
        std::string typed, said;   // "" nothing said
    };
    const Case cases[] = {
        {false, "9", "O valor do campo \"Ativa\" não foi aceito: corrija-o."},
        {false, "8", "Oito não vale."},
        {true, "9", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed + (c.silent ? " silent" : ""));
        silentCheck = c.silent;
        Driver d;
        d.start(
            [] {
                regiao.clear();
                GlobalRequest = InsertRecord;
                CheckedTabsForm();
            },
            "checked");
        auto f = d.window("Novo");
        f.type("Descrição:", "Serra");
        f.tab("Outros");
        f.enter("Ativa:", c.typed);   // refused where it is typed
        if (c.typed == "8") {
            ASSERT_TRUE(d.hasMessage());
            d.answer(rt::ui::Ok);
        }
        f.tab("Cadastro");
        f.press("&Ok");
        if (c.said.empty()) {
            EXPECT_FALSE(d.hasMessage());
        } else {
            ASSERT_TRUE(d.hasMessage());
            EXPECT_EQ(d.message().text, c.said);
            d.answer(rt::ui::Ok);
            EXPECT_FALSE(d.hasMessage());
        }
        EXPECT_EQ(f.focused(), "Ativa:");
        EXPECT_EQ(f.selection("#1"), 2);
        f.press("&Cancela");
    }
    silentCheck = false;
    EXPECT_EQ(one("SELECT count(*) FROM tov.regiao WHERE descricao='Serra'"), "0");
}
