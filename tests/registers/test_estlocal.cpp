// Stock locations through the headless driver: ids given by the database and
// read back, the stay-open insert, the company of movements kept as NULL, the
// logo path, audit rows, select mode and rights.
#include "registers/products/estlocal.h"

#include "runtime/ui/filedialog.h"
#include "tests/registers/product_registers.h"

using namespace registers;
using namespace registertest;

namespace {

// Runs the list and the form on the Driver against dulvan.estlocal, with a handler in place of the
// file dialog. openList() and openForm() pass the request in GlobalRequest and copy the answer and
// the record's id into an Outcome once the procedure returns; the tests then query the table and
// the log.
class Estlocal : public registertest::Fixture {
protected:
    void SetUp() override {
        registertest::Fixture::SetUp();
        if (IsSkipped() || !db_) return;
        // Row 2 carries a company, a status and a prefix so that a change can be seen to keep
        // them. The seeded ids bypass the sequence, which is set to 40, so the next location gets
        // 41.
        db_->exec("INSERT INTO dulvan.estlocal (id_estlocal, nome, sit_estoque, id_empmovto, status, pref_cod_inv) VALUES "
                  "(1, 'Depósito', 1, NULL, 0, ''), (2, 'Loja', 2, 7, 3, 'LJ'); "
                  "SELECT setval('dulvan.estlocal_id_estlocal_seq', 40)");
        // logo is static and would otherwise carry a path over from the test before.
        logo.clear();
        // Stands in for the dialog: it notes the title and filters it was asked with and returns
        // logo as the chosen path. An empty logo acts as a cancelled dialog.
        rt::ui::setFileDialogHandler([](const rt::ui::FileDialog& dlg) {
            asked = dlg.title + " " + dlg.filters;
            return logo;
        });
    }
    void TearDown() override {
        // The handler is not tied to the fixture object, so it is taken out here to keep it from
        // answering later tests.
        rt::ui::setFileDialogHandler({});
        registertest::Fixture::TearDown();
    }
    // The -1 tells a procedure that has not returned yet from one that answered.
    struct Outcome {
        rt::Long response = -1, id = 0;
    };
    // The lambda copies the pointer, not the Outcome, so the caller's Outcome must live until the
    // list closes. With no pointer the answer is dropped.
    static void openList(Driver& d, rt::Long request, Outcome* out = nullptr) {
        d.start(
            [=] {
                // Clears the record first, so that the id copied out below is not one left by
                // earlier work.
                estlocal.clear();
                GlobalRequest = request;
                BrwEstLocal();
                if (out) *out = {GlobalResponse, estlocal.rec.id};
            },
            "BrwEstLocal");
    }
    // An id of 0 stands for no existing row: the record stays cleared, as an insert needs. With
    // another id the row is read first, and the form then works on the loaded record.
    static void openForm(Driver& d, int id, rt::Long action, Outcome* out) {
        d.start(
            [=] {
                estlocal.open();
                estlocal.clear();
                if (id) {
                    // get() looks the row up by the id in the record, so the id has to be set
                    // after clear() and before the read.
                    estlocal.rec.id = id;
                    estlocal.watch();
                    estlocal.get();
                }
                GlobalRequest = action;
                Updateestlocal();
                *out = {GlobalResponse, estlocal.rec.id};
                // Closed only after the Outcome has been copied out of the record.
                estlocal.close();
            },
            "Updateestlocal");
    }
    // Static so that the dialog handler, which captures nothing, can reach them.
    static inline std::string logo, asked;
};

TEST_F(Estlocal, InsertsStayOpenAndTheDatabasesIdsAreReadBack) {
    Driver d;
    Outcome out;
    openForm(d, 0, InsertRecord, &out);
    auto w = d.window("Novo");
    EXPECT_TRUE(w.readOnly("Id:"));   // the database numbers it
    EXPECT_EQ(w.shows("Situação Estoque:"), "Estoque próprio em poder da empresa");
    for (auto* name : {"Galpão", "Galpão"}) {   // alike names are both accepted
        w.type("Nome:", name);
        w.press("&Ok");
        EXPECT_FALSE(d.hasMessage());
        EXPECT_EQ(w.caption(), "Novo");
        // The form stays open under the same caption but with an empty name, which shows that it
        // has moved on to a new record.
        EXPECT_EQ(rt::clip(w.shows("Nome:")), "");
    }
    w.press("&Cancela");
    EXPECT_FALSE(d.hasMessage());   // Cancel asks nothing
    // Cancel ends the form, but the two saves before it make the answer completed.
    EXPECT_EQ(out.response, RequestCompleted);
    EXPECT_EQ(out.id, 42);   // the second location, read back
    // The seeded rows 1 and 2 are left out. The coalesce matters: joining a NULL with || gives
    // NULL, and string_agg skips it, so the whole location would vanish from the result.
    EXPECT_EQ(one("SELECT string_agg(id_estlocal || ':' || trim(nome) || ':' || coalesce(id_empmovto::text, 'null'), ' ' "
                  "ORDER BY id_estlocal) FROM dulvan.estlocal WHERE id_estlocal > 2"),
              "41:Galpão:null 42:Galpão:null");
    EXPECT_EQ(one("SELECT string_agg(operacao || ':' || trim(id), ' ' ORDER BY id_log) FROM dulvan.log "
                  "WHERE tabela='estlocal'"),
              "INC:41 INC:42");
}

TEST_F(Estlocal, AChangeKeepsWhatTheFormDoesNotShowAndIsAuditedEvenUntouched) {
    Driver d;
    Outcome out;
    openForm(d, 2, ChangeRecord, &out);
    auto w = d.window("Editar");
    // Accepts an Id field that is either disabled or read-only; it fails only when the field could
    // be typed in.
    EXPECT_FALSE(w.enabled("Id:") && !w.readOnly("Id:"));
    w.press("&Ok");
    EXPECT_EQ(out.response, RequestCompleted);
    // concat_ws leaves out NULLs, so a company lost in the save would shorten the result to "3
    // LJ".
    EXPECT_EQ(one("SELECT concat_ws(' ', id_empmovto, status, trim(pref_cod_inv)) FROM dulvan.estlocal WHERE id_estlocal=2"),
              "7 3 LJ");
    EXPECT_EQ(one("SELECT operacao || ':' || trim(id) FROM dulvan.log"), "ALT:2");
}

TEST_F(Estlocal, TheLogoIsAPathChosenInTheDialogAndNeverCut) {
    Driver d;
    Outcome out;
    openForm(d, 1, ChangeRecord, &out);
    auto w = d.window("Editar");
    // 13 characters of folder, 120 of name and 4 of extension make 137, over the limit of 99 that
    // the message gives.
    logo = "/dados/logos/" + std::string(120, 'x') + ".bmp";
    w.press("...");
    EXPECT_EQ(asked, "Selecione arquivo do logotipo bmp|*.bmp|wmf|*.wmf|jpeg|*.jpg|Todos|*.*");
    std::string text = answered(d);
    EXPECT_NE(text.find("99 caracteres"), std::string::npos) << text;
    // The long path is refused whole, so the field is still empty and not filled with its first 99
    // characters.
    EXPECT_EQ(rt::clip(w.shows("Imagem Cabeçalho:")), "");
    logo = "C:\\Logos\\Depósito.bmp";
    w.press("...");
    // 21 characters, well within the limit, and taken over with its accent and backslashes.
    EXPECT_EQ(rt::clip(w.shows("Imagem Cabeçalho:")), logo);
    logo.clear();   // cancelled: nothing changes
    w.press("...");
    EXPECT_EQ(rt::clip(w.shows("Imagem Cabeçalho:")), "C:\\Logos\\Depósito.bmp");
    w.press("&Ok");
    EXPECT_EQ(one("SELECT imagem_logo FROM dulvan.estlocal WHERE id_estlocal=1"), "C:\\Logos\\Depósito.bmp");
}

TEST_F(Estlocal, SelectModeChoosesAndNeverDeletes) {
    Driver d;
    Outcome out;
    openList(d, SelectRecord, &out);
    auto l = d.window("Localização");
    EXPECT_EQ(regtest::columnOf(l, "list", 1), (std::vector<std::string>{"Depósito", "Loja"}));
    // Rows count from 0, so this is Loja, the location with id 2.
    l.highlight("list", 1);
    l.key("list", rt::ui::Key::Delete);
    // A delete would have to ask first; no box means that the key did nothing in select mode.
    EXPECT_FALSE(d.hasMessage());
    l.doubleClick("list", 1);
    EXPECT_EQ(out.response, RequestCompleted);
    EXPECT_EQ(out.id, 2);
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.estlocal"), "2");
}

TEST_F(Estlocal, RightsGovernTheButtons) {
    // Bits 1 and 4 leave Editar enabled, while Novo and Excluir are greyed.
    setRights("Localizacao", 1 | 4);
    Driver d;
    openList(d, 0);
    auto l = d.window("Localização");
    EXPECT_FALSE(l.enabled("&Novo"));
    EXPECT_TRUE(l.enabled("&Editar"));
    EXPECT_FALSE(l.enabled("E&xcluir"));
    l.press("&Fechar");
}

}  // namespace
