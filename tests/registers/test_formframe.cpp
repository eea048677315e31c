// The form side of the frame on the payment forms and their instalments:
// inner lists over a child table, saves in one transaction, rights on a
// form's controls, view mode, drop combos, computed audit text, row and cell
// styles and the toolbar's list navigation.
#include <filesystem>

#include "data/tables/all.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "tests/registers/formframe.h"
#include "tests/registers/support.h"

using namespace registers;
using namespace formframe;
using rt::ui::headless::Driver;

namespace {

class FormFrame : public regtest::Fixture {
protected:
    static void SetUpTestSuite() {
        makeDatabase({{"dulvan01.sql", "dulvan.formapag"},
                      {"dulvan01.sql", "dulvan.prazopag"},
                      {"dulvanfn01.sql", "dulvan.log"}});
    }
    void SetUp() override {
        regtest::Fixture::SetUp();
        if (IsSkipped()) return;
        if (!db_) return;
        db_->exec("TRUNCATE dulvan.formapag, dulvan.prazopag RESTART IDENTITY; TRUNCATE dulvan.log; "
                  "INSERT INTO dulvan.formapag (id_formapag, codigo, descr, numparc) VALUES "
                  "(1, 1, 'A vista', 1), (2, 2, 'Parcelado', 5), (3, 3, 'Boleto', 0); "
                  "SELECT setval('dulvan.formapag_id_formapag_seq', 10); "
                  "INSERT INTO dulvan.prazopag (id_formapag, numparc, prazo, porpag) "
                  "SELECT 2, n, n * 15, 20 FROM generate_series(1, 5) n; "
                  "INSERT INTO dulvan.prazopag (id_formapag, numparc, prazo, porpag) VALUES (1, 1, 0, 100)");
        loginWith("TestForma", 1 | 2);
        failStep = false;
        writeParentFirst = false;
        temporaryChild.clear();
        childTable = "dulvan.prazopag";
    }
    // The form on a procedure thread, for the row `id` and `action`;
    // `response` gets its answer.
    static void open(Driver& d, int id, rt::Long action, rt::Long* response = nullptr) {
        regtest::startForm(
            d,
            []() -> rt::db::Table& {
                names();
                return formapag;
            },
            [id] {
                formapag.rec.id = id;
                return id != 0;
            },
            action, FormaForm, response);
    }
    static std::vector<std::string> column(rt::ui::headless::Screen& w, std::size_t c) {
        std::vector<std::string> out;
        for (auto& r : w.rows("Nº")) out.push_back(r[c]);
        return out;
    }
    static std::string instalments(int id) {
        return one("SELECT string_agg(numparc || ':' || prazo, ' ' ORDER BY numparc) FROM dulvan.prazopag "
                   "WHERE id_formapag=" + std::to_string(id));
    }
};

TEST_F(FormFrame, InnerListPagesTheParentsRowsAndCallsTheChildForm) {
    setRights("TestForma", 1 | 2 | 4);
    Driver d;
    open(d, 2, ChangeRecord);
    auto w = d.window("Editar");
    EXPECT_EQ(column(w, 0), (std::vector<std::string>{"01", "02", "03"}));
    EXPECT_EQ(w.tabOf("Nº"), "");
    // Bold rows and a red day count from 45 days on.
    auto styles = w.rowStyles("Nº");
    ASSERT_EQ(styles.size(), 3u);
    EXPECT_FALSE(styles[1].bold);
    EXPECT_TRUE(styles[2].bold);
    EXPECT_EQ(styles[2].cell(1).text, 0xFF0000);
    EXPECT_EQ(styles[2].cell(0).text, -1);
    EXPECT_TRUE(styles[2].cell(0).bold);

    // Keyset paging down to the parent's last row, never beyond it.
    w.scroll("Nº", rt::ui::Key::End);
    EXPECT_EQ(column(w, 0), (std::vector<std::string>{"03", "04", "05"}));
    w.scroll("Nº", rt::ui::Key::Home);

    // Change through the child's form; the list shows the saved row.
    w.highlight("Nº", 1);
    w.press("&Editar");
    auto c = d.window("Editar");
    ASSERT_NE(c.id(), w.id());
    c.enter("Prazo:", "40");
    c.press("&Ok");
    EXPECT_EQ(instalments(2), "1:15 2:40 3:45 4:60 5:75");
    EXPECT_EQ(w.rows("Nº")[static_cast<std::size_t>(w.highlighted("Nº"))][1], "040");

    // Insert: the child's link field carries the parent's key.
    w.press("&Novo");
    auto n = d.window("Novo");
    n.enter("Nº:", "6");
    n.enter("Prazo:", "90");
    n.press("&Ok");
    EXPECT_EQ(instalments(2), "1:15 2:40 3:45 4:60 5:75 6:90");
    EXPECT_EQ(w.rows("Nº")[static_cast<std::size_t>(w.highlighted("Nº"))][0], "06");

    // A register's own button: up.
    w.press("&Subir");
    EXPECT_EQ(instalments(2), "1:15 2:40 3:45 4:60 5:90 6:75");

    // Delete through the child's form, without its window.
    w.press("E&xcluir");
    ASSERT_TRUE(d.hasMessage());
    d.answer(rt::ui::Ok);
    EXPECT_EQ(instalments(2), "1:15 2:40 3:45 4:60 5:90");

    // A row another station deleted: the warning, the list read again.
    w.scroll("Nº", rt::ui::Key::Home);
    db_->exec("DELETE FROM dulvan.prazopag WHERE id_formapag=2 AND numparc=1");
    w.press("&Editar");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "Record Retrieval Error");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(column(w, 0).front(), "02");

    // Rows written meanwhile show when the form regains the focus.
    db_->exec("UPDATE dulvan.prazopag SET prazo=99 WHERE id_formapag=2 AND numparc=2");
    w.activate();
    EXPECT_EQ(column(w, 1).front(), "099");

    // The toolbar's navigation on the focused inner list.
    EXPECT_TRUE(acceptsListNavigation(w.id()));
    rt::ui::Window::post(w.id(), VCRLast);
    d.idle();
    EXPECT_EQ(w.rows("Nº")[static_cast<std::size_t>(w.highlighted("Nº"))][0], "05");
    rt::ui::Window::post(w.id(), VCRBackward);
    d.idle();
    EXPECT_EQ(w.rows("Nº")[static_cast<std::size_t>(w.highlighted("Nº"))][0], "04");
    w.press("&Cancela");
    EXPECT_FALSE(acceptsListNavigation(w.id()));
}

TEST_F(FormFrame, ASaveIsOneTransactionWithItsSteps) {
    // A change whose after-change step fails: nothing of the save remains,
    // the form stays with the input.
    failStep = true;
    Driver d;
    open(d, 3, ChangeRecord);
    auto w = d.window("Editar");
    w.type("Descrição:", "Cartão");
    w.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Parcelas inválidas.");
    d.answer(rt::ui::Ok);
    EXPECT_TRUE(d.hasWindow("Editar"));
    EXPECT_EQ(w.shows("Descrição:"), "Cartão");
    EXPECT_EQ(one("SELECT descr FROM dulvan.formapag WHERE id_formapag=3"), "Boleto");
    EXPECT_EQ(instalments(3), "");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log"), "0");

    // The step passes: the write, its rows and the audit row (computed text) together.
    failStep = false;
    w.press("&Ok");
    EXPECT_FALSE(d.hasWindow("Editar"));
    EXPECT_EQ(one("SELECT descr FROM dulvan.formapag WHERE id_formapag=3"), "Cartão");
    EXPECT_EQ(instalments(3), "9:90");
    EXPECT_EQ(one("SELECT id || '|' || descricao FROM dulvan.log WHERE operacao='ALT'"), "F3|Cartão em 0");

    // An insert whose step fails leaves no row; the input stays.
    failStep = true;
    open(d, 0, InsertRecord);
    auto n = d.window("Novo");
    n.enter("Código:", "7");
    n.type("Descrição:", "Novo prazo");
    n.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    d.answer(rt::ui::Ok);
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.formapag WHERE codigo=7"), "0");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.prazopag WHERE numparc=9 AND id_formapag<>3"), "0");
    EXPECT_EQ(n.shows("Código:"), "000007");
    EXPECT_EQ(n.shows("Descrição:"), "Novo prazo");
    failStep = false;
    n.press("&Ok");
    EXPECT_FALSE(d.hasWindow("Novo"));
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.formapag WHERE codigo=7"), "1");

    // Another station changed the row: warning 38 inside the transaction, its values shown.
    open(d, 1, ChangeRecord);
    auto c = d.window("Editar");
    db_->exec("UPDATE dulvan.formapag SET descr='Outra' WHERE id_formapag=1");
    c.type("Descrição:", "Minha");
    c.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "Registro não pode ser gravado");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(c.shows("Descrição:"), "Outra");
    EXPECT_EQ(instalments(1), "1:0");
    c.press("&Cancela");
    if (d.hasMessage()) d.answer(rt::ui::Yes);
}

TEST_F(FormFrame, AParentWrittenBeforeItsFirstChildIsRewrittenOnOk) {
    writeParentFirst = true;
    Driver d;
    open(d, 0, InsertRecord);
    auto n = d.window("Novo");
    n.enter("Código:", "8");
    n.type("Descrição:", "Primeiro");
    n.press("&Novo");
    auto child = d.active();   // the instalment's form, also titled "Novo"
    ASSERT_NE(child.id(), n.id());
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.formapag WHERE codigo=8"), "1");
    child.press("&Cancela");
    n.type("Descrição:", "Segundo");
    n.press("&Ok");
    ASSERT_FALSE(d.hasMessage()) << d.message().text;
    // One row, rewritten; its save audited as a change, with its after-insert step.
    EXPECT_EQ(one("SELECT count(*) || ' ' || max(descr) FROM dulvan.formapag WHERE codigo=8"), "1 Segundo");
    EXPECT_EQ(one("SELECT string_agg(operacao, ',') FROM dulvan.log"), "ALT");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.prazopag WHERE numparc=9 AND id_formapag=11"), "1");
    EXPECT_FALSE(d.hasWindow("Novo"));
}

TEST_F(FormFrame, RightsGovernControlsAndAreReadAgainOnFocus) {
    Driver d;
    open(d, 2, ChangeRecord);
    auto w = d.window("Editar");
    EXPECT_TRUE(w.enabled("Código:"));
    EXPECT_FALSE(w.enabled("Especial"));
    EXPECT_FALSE(w.enabled("&Subir"));
    setRights("TestForma", 1 | 4);
    w.activate();
    EXPECT_FALSE(w.enabled("Código:"));
    EXPECT_TRUE(w.enabled("Especial"));
    EXPECT_TRUE(w.enabled("&Subir"));
    w.press("Especial");
    ASSERT_TRUE(d.hasMessage());
    d.answer(rt::ui::Ok);
    w.press("&Cancela");

    // Without the right to open, no window: the library's refusal.
    setRights("TestForma", 2);
    rt::Long response = 0;
    open(d, 2, ChangeRecord, &response);
    EXPECT_FALSE(d.hasWindow("Editar"));
    if (d.hasMessage()) d.answer(rt::ui::Ok);
    EXPECT_EQ(response, RequestCancelled);
}

TEST_F(FormFrame, ViewModeReadsOnlyAndTheComboOffersStoredTexts) {
    // Every right: view mode alone keeps the writing buttons off.
    setRights("TestForma", 1 | 2 | 4);
    Driver d;
    open(d, 2, ViewRecord);
    auto w = d.window("Consultar");
    EXPECT_TRUE(w.readOnly("Código:"));
    EXPECT_FALSE(w.enabled("Descrição:"));
    EXPECT_FALSE(w.visible("&Ok"));
    EXPECT_EQ(w.shows("&Fechar"), "&Fechar");
    EXPECT_FALSE(w.enabled("&Novo"));
    EXPECT_FALSE(w.enabled("&Editar"));
    EXPECT_FALSE(w.enabled("&Subir"));
    // The form's own button is off, also after a focus gain reads the
    // rights again; one marked view-safe works.
    EXPECT_FALSE(w.enabled("Especial"));
    w.activate();
    EXPECT_FALSE(w.enabled("Especial"));
    ASSERT_TRUE(w.enabled("Resumo"));
    w.press("Resumo");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "resumo");
    d.answer(rt::ui::Ok);
    EXPECT_FALSE(acceptsListNavigation(w.id()));
    w.press("&Fechar");
    EXPECT_FALSE(d.hasWindow("Consultar"));

    open(d, 3, ChangeRecord);
    auto c = d.window("Editar");
    EXPECT_EQ(c.items("Descrição:"), (std::vector<std::string>{"A vista", "Boleto", "Parcelado"}));
    c.choose("Descrição:", "A vista");
    c.press("&Ok");
    EXPECT_EQ(one("SELECT descr FROM dulvan.formapag WHERE id_formapag=3"), "A vista");
}

TEST_F(FormFrame, AnInnerListCanReadATemporaryTableOfItsThread) {
    db_->exec("CREATE TABLE IF NOT EXISTS dulvan.prazopag_copia (LIKE dulvan.prazopag INCLUDING ALL); "
              "TRUNCATE dulvan.prazopag_copia; "
              "INSERT INTO dulvan.prazopag_copia (id_formapag, numparc, prazo, porpag) VALUES (2, 7, 70, 100)");
    temporaryChild = "dulvan.prazopag_copia";
    Driver d;
    open(d, 2, ChangeRecord);
    auto w = d.window("Editar");
    EXPECT_EQ(column(w, 0), (std::vector<std::string>{"07"}));
    w.press("&Editar");
    d.window("Editar").enter("Prazo:", "71");
    d.window("Editar").press("&Ok");
    EXPECT_EQ(one("SELECT prazo FROM dulvan.prazopag_copia WHERE numparc=7"), "71");
    EXPECT_EQ(instalments(2), "1:15 2:30 3:45 4:60 5:75");
    w.press("&Cancela");
}

TEST_F(FormFrame, AnInnerListReadsItsFirstPageOnceOnOpening) {
    // The instalments through a view that counts the statements reading it.
    db_->exec("CREATE SEQUENCE IF NOT EXISTS dulvan.prazopag_leituras; "
              "CREATE OR REPLACE VIEW dulvan.prazopag_contada AS SELECT * FROM dulvan.prazopag "
              "WHERE (SELECT nextval('dulvan.prazopag_leituras')) > 0; "
              "SELECT setval('dulvan.prazopag_leituras', 1, false)");
    auto reads = [] { return one("SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM dulvan.prazopag_leituras"); };
    temporaryChild = "dulvan.prazopag_contada";
    Driver d;
    open(d, 2, ChangeRecord);
    auto w = d.window("Editar");
    EXPECT_EQ(column(w, 0), (std::vector<std::string>{"01", "02", "03"}));
    EXPECT_EQ(reads(), "1");
    w.press("&Cancela");
}

TEST_F(FormFrame, AListStylesItsRowsAndCells) {
    Driver d;
    d.start(
        [] {
            names();
            List l(formapag, "TestFormaList", "Formas");
            l.column("Código", formapag.rec.codigo, "n06").column("Descrição", formapag.rec.descr, "s30");
            l.tab("Id", "KEYID");
            l.rowStyle([](const RowView& r) {
                rt::ui::RowStyle st;
                if (r.text(formapag.rec.numparc) != "0") st.background = 0xFFFFC0;
                if (r.text(formapag.rec.numparc) == "5") st.cells = {{true, -1, 0x0000FF}};
                return st;
            });
            l.run();
        },
        "formas");
    auto w = d.window("Formas");
    auto styles = w.rowStyles("list");
    ASSERT_EQ(styles.size(), 3u);
    EXPECT_EQ(styles[0].cell(1).background, 0xFFFFC0);
    EXPECT_FALSE(styles[0].cell(0).bold);
    EXPECT_TRUE(styles[1].cell(0).bold);
    EXPECT_EQ(styles[1].cell(0).text, 0x0000FF);
    EXPECT_EQ(styles[1].cell(1).text, -1);
    EXPECT_EQ(styles[2], rt::ui::RowStyle{});
    // The toolbar's navigation reaches a list's rows too.
    ASSERT_TRUE(acceptsListNavigation(w.id()));
    rt::ui::Window::post(w.id(), VCRLast);
    d.idle();
    EXPECT_EQ(w.highlighted("list"), 2);
    w.press("&Fechar");
}

// A local table's guarded write joins the form's transaction: a failing
// step undoes it too.
void SetorForm() {
    Form f(setor, "TestSetorTx", "Setor");
    f.routines(RIUpdateSetor, RIDeleteSetor).oneTransaction().afterChange([](Form& form) {
        if (failStep) form.failSave("Recusado.");
    });
    f.entry("Descrição:", setor.rec.descr, "s40");
    f.run();
}

TEST_F(FormFrame, ALocalTablesWriteJoinsTheSaveTransaction) {
    std::filesystem::create_directories("../dados");
    std::filesystem::remove("../dados/setor.tps");
    auto stored = [] {
        setor.open();
        setor.clear();
        setor.rec.id = 1;
        std::string d = setor.get() == 0 ? std::string(setor.rec.descr.clipped()) : "?";
        setor.close();
        return d;
    };
    setor.open();
    setor.clear();
    setor.rec.id = 1;
    setor.rec.descr = "Vendas";
    ASSERT_EQ(setor.add(), 0);
    setor.close();

    failStep = true;
    Driver d;
    d.start(
        [] {
            setor.open();
            setor.clear();
            setor.rec.id = 1;
            setor.watch();
            setor.get();
            GlobalRequest = ChangeRecord;
            SetorForm();
            setor.close();
        },
        "setor");
    auto w = d.window("Editar");
    w.type("Descrição:", "Compras");
    w.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Recusado.");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(stored(), "Vendas");
    EXPECT_EQ(w.shows("Descrição:"), "Compras");
    failStep = false;
    w.press("&Ok");
    if (d.hasMessage()) ADD_FAILURE() << d.message().caption << ": " << d.message().text;
    EXPECT_FALSE(d.hasWindow("Editar"));
    EXPECT_EQ(stored(), "Compras");
}

}  // namespace
