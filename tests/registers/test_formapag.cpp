// Payment forms through the headless driver on the real database: the list
// of the head office, the delete guard over orders and invoices, the
// instalments generated from the count and kept in a copy until Ok, the Ok
// checks, the average term and the one-transaction saves.
#include <algorithm>

#include "data/tables/all.h"
#include "registers/common/frame.h"
#include "registers/sales/formapag.h"
#include "runtime/core/text.h"
#include "runtime/ini/ini.h"
#include "tests/registers/support.h"

using namespace registers;
using rt::ui::headless::Driver;
using rt::ui::headless::Screen;

namespace {

// The texts below are compared whole with what the program shows, so a change of wording there has
// to be made here too.
constexpr const char* OrdersText = "Forma de pagamento já vinculada nos pedidos!";
constexpr const char* InvoicesText = "Forma de pagamento já vinculada nas Notas Fiscais!";
constexpr const char* TotalText = "Total do % das parcelas e diferente de 100%";

// Runs inside the procedure the driver starts, before the tables are first used there, so both
// point at the dulvan schema.
void names() {
    formapag.setName("dulvan.formapag");
    prazopag.setName("dulvan.prazopag");
}

// Tests open the form or the list on a Driver, act on its windows, and then read the database
// apart from the program through one() and stored(). stored() and shown() write instalments in the
// same notation, so screen and tables can be compared as plain strings.
class Formapag : public regtest::Fixture {
protected:
    // The tables are made once for the whole suite, and SetUp renews their rows before each test.
    // A change to the schema itself therefore lasts into later tests unless something undoes it,
    // as SetUp does for the trigger falha.
    static void SetUpTestSuite() {
        makeDatabase({{"dulvan01.sql", "dulvan.formapag"},
                      {"dulvan01.sql", "dulvan.prazopag"},
                      {"dulvan01.sql", "dulvan.empresa"},
                      {"dulvan01.sql", "dulvan.nf"},
                      {"tov0001.sql", "tov.pedidos"},
                      {"dulvanfn01.sql", "dulvan.log"}});
    }
    // Head office 1 with its branch 2; head office 5 apart, with a form of
    // the same code as one of 1. Forms of 1: code 1 thirds, 2 halves at 30
    // and 60 days, 3 none (0), 4 set per order (99), 5 named by a branch's
    // order in its second column, 6 named by an invoice, 7 quarters; a stray
    // instalment without a form.
    void SetUp() override {
        // A skip in the base SetUp returns from that function alone, so it has to be asked for
        // here before db_ is used.
        regtest::Fixture::SetUp();
        if (IsSkipped()) return;
        if (!db_) return;
        glo::id_empmatriz = 1;
        // The identity is set to 20 after the fixed ids, so the first form a test stores gets id
        // 21. Tests below rely on that number. The replica role turns off the foreign key's
        // triggers, which would refuse an instalment of form 0.
        db_->exec(
            "DROP TRIGGER IF EXISTS falha ON dulvan.prazopag; "
            "TRUNCATE dulvan.formapag, dulvan.prazopag RESTART IDENTITY; TRUNCATE dulvan.log; "
            "TRUNCATE dulvan.empresa; TRUNCATE dulvan.nf; TRUNCATE tov.pedidos; "
            "INSERT INTO dulvan.empresa (id_empresa, razao_social, id_matriz) VALUES "
            "(1, 'Matriz', 1), (2, 'Filial', 1), (5, 'Outra', 5); "
            "INSERT INTO dulvan.formapag (id_formapag, id_empresa, codigo, descr, numparc, arred, prazo_medio) VALUES "
            "(1, 1, 1, 'Tres vezes', 3, 0.01, 7), (2, 1, 2, 'Duas vezes', 2, 0.01, 0), "
            "(3, 1, 3, 'A vista', 0, 0.01, 12), (4, 1, 4, 'No pedido', 99, 0.01, 0), "
            "(5, 1, 5, 'Pedido filial', 1, 0.01, 0), (6, 1, 6, 'Nota', 1, 0.01, 0), "
            "(7, 1, 7, 'Quatro vezes', 4, 0.01, 0), (8, 5, 1, 'Outra matriz', 1, 0.01, 0); "
            "SELECT setval('dulvan.formapag_id_formapag_seq', 20); "
            "INSERT INTO dulvan.prazopag (id_formapag, numparc, prazo, porpag) VALUES "
            "(1, 1, 0, 33.33), (1, 2, 30, 33.33), (1, 3, 60, 33.34), (2, 1, 30, 50), (2, 2, 60, 50), "
            "(7, 1, 30, 25), (7, 2, 60, 25), (7, 3, 90, 25), (7, 4, 120, 25); "
            // A stray instalment of form 0, left by another program before the
            // foreign key existed.
            "SET session_replication_role = replica; "
            "INSERT INTO dulvan.prazopag (id_formapag, numparc, prazo, porpag) VALUES (0, 1, 999, 100); "
            "SET session_replication_role = DEFAULT; "
            "INSERT INTO tov.pedidos (id_empresa, cod_formapag, cod_formapag2) VALUES (2, 1, 5), (5, 2, 2); "
            "INSERT INTO dulvan.nf (id_empresa, cod_condpagto) VALUES (1, 6)");
        registers::forgetLastSaved();
        // Bits 1, 2, 4 and 8 are access, insert, change and delete, the order in which the rights
        // names are declared.
        loginWith("Froma Pag", 1 | 2 | 4 | 8);
    }

    // Id 0 makes the second function return false, which says there is no stored row to start
    // from; that goes with InsertRecord. Any other id is put in the record for the form to open.
    static void openForm(Driver& d, int id, rt::Long action, rt::Long* response = nullptr) {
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
            action, UpdateFORMAPAG, response);
    }
    // What follows BROWSEFORMAPAG runs when the list has closed, so response and chosen hold
    // nothing new until then. They are plain pointers kept by the started procedure, so their
    // targets must live until the list ends.
    static void openList(Driver& d, rt::Long request = 0, rt::Long* response = nullptr, rt::Long* chosen = nullptr) {
        d.start(
            [request, response, chosen] {
                names();
                formapag.clear();
                GlobalRequest = request;
                BROWSEFORMAPAG();
                if (response) *response = GlobalResponse;
                if (chosen) *chosen = formapag.rec.id;
            },
            "BROWSEFORMAPAG");
    }
    // "n:days:share" of each stored instalment of a form.
    static std::string stored(int id) {
        // string_agg gives null when there are no rows, and coalesce turns that into "". The cast
        // to numeric(9,2) fixes two decimals, so 50 reads "50.00" as it does in shown().
        return one("SELECT coalesce(string_agg(numparc || ':' || prazo || ':' || porpag::numeric(9,2), ' ' "
                   "ORDER BY numparc), '') FROM dulvan.prazopag WHERE id_formapag=" + std::to_string(id));
    }
    // The same of the rows the form shows.
    static std::string shown(Screen& w) {
        // Undoes the display format to match stored(): the thousands point goes before the decimal
        // comma becomes a point, so "1.500" gives 1500 and "33,34" gives 33.34. In the other
        // order, nothing would tell the two points apart if a share were treated the same way.
        std::string out;
        for (auto& r : w.rows("Nº")) {
            std::string days(rt::clip(r[1])), share(rt::clip(r[2]));
            std::erase(days, '.');   // thousands
            std::replace(share.begin(), share.end(), ',', '.');
            if (!out.empty()) out += " ";
            out += std::to_string(std::stoi(r[0])) + ":" + days + ":" + share;
        }
        return out;
    }
    // Sets one instalment's days and share through its form.
    static void edit(Driver& d, Screen& w, int row, const std::string& days, const std::string& share) {
        // The row is a position counted from 0, not the instalment's number: row 2 is instalment
        // 3. The change reaches the form's copy, and the table waits for the form's own Ok.
        w.highlight("Nº", row);
        w.press("&Editar");
        auto p = d.window("Prazo Parcela");
        p.enter("Prazo:", days);
        p.enter("% do Pagamento:", share);
        p.press("&Ok");
    }
    // Takes the text before answering, because the answer closes the message. It says Yes where
    // that is offered and Ok otherwise, and returns "" when nothing is shown. That makes it usable
    // after Cancelar whether or not a question comes up.
    static std::string messageText(Driver& d) {
        if (!d.hasMessage()) return {};
        std::string t = d.message().text;
        d.answer(d.message().buttons & rt::ui::Yes ? rt::ui::Yes : rt::ui::Ok);
        return t;
    }
};

TEST_F(Formapag, CountGeneratesInstalmentsThatStayInTheFormUntilOk) {
    struct Case {
        int form;
        std::string count, shows;
    };
    // Rows already there keep their days and share; new ones get 100 divided by the count, and the
    // last takes what the new ones leave. From 2 to 4, instalment 3 gets 25 and 4 gets 100 - 25 =
    // 75, so with the kept halves the total is 200. From 4 to 2, the rows above the count go and
    // 50 is left. Both 0 and 99 leave no instalments.
    const Case cases[] = {
        {2, "4", "1:30:50.00 2:60:50.00 3:0:25.00 4:0:75.00"},
        {7, "2", "1:30:25.00 2:60:25.00"},
        {1, "0", ""},
        {1, "99", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE("form " + std::to_string(c.form) + " to " + c.count);
        std::string before = stored(c.form);
        Driver d;
        rt::Long response = 0;
        openForm(d, c.form, ChangeRecord, &response);
        auto w = d.window("Editar");
        w.enter("Nº Parcelas:", c.count);
        EXPECT_EQ(shown(w), c.shows);
        // The new rows are on the screen while the table still holds the old ones, and Cancelar
        // leaves it so.
        EXPECT_EQ(stored(c.form), before);
        w.press("&Cancelar");
        messageText(d);
        EXPECT_FALSE(d.hasWindow("Editar"));
        EXPECT_EQ(stored(c.form), before);

        // Again, to Ok: the rows shown are the rows stored.
        openForm(d, c.form, ChangeRecord, &response);
        w = d.window("Editar");
        w.enter("Nº Parcelas:", c.count);
        w.press("&Ok");
        // Totals of 200 and 50 are refused until edited: 0 + 0 + 25 + 75 and 50 + 50 both make
        // 100. Counts 0 and 99 have no instalments to add up and are saved at the first Ok.
        if (c.count == "4" || c.count == "2") {
            EXPECT_EQ(messageText(d), TotalText);
            EXPECT_EQ(stored(c.form), before);
            edit(d, w, 0, "30", c.count == "4" ? "0" : "50");
            edit(d, w, 1, "60", c.count == "4" ? "0" : "50");
            w.press("&Ok");
        }
        EXPECT_FALSE(d.hasMessage());
        EXPECT_FALSE(d.hasWindow("Editar"));
        EXPECT_EQ(response, RequestCompleted);
        std::string expect = c.count == "4" ? "1:30:0.00 2:60:0.00 3:0:25.00 4:0:75.00"
                           : c.count == "2" ? "1:30:50.00 2:60:50.00" : "";
        EXPECT_EQ(stored(c.form), expect);
        EXPECT_EQ(one("SELECT numparc FROM dulvan.formapag WHERE id_formapag=" + std::to_string(c.form)), c.count);
        // One audit line for the whole save, however many instalments went with it. The table is
        // then emptied so that the next case counts from zero.
        EXPECT_EQ(one("SELECT count(*) FROM dulvan.log WHERE operacao='ALT'"), "1");
        db_->exec("TRUNCATE dulvan.log");
    }
    // Rows of other forms and the stray one were never touched.
    EXPECT_EQ(stored(0), "1:999:100.00");
}

TEST_F(Formapag, ANewFormIsPrimedAndSavedWithItsInstalmentsAndStaysOpen) {
    Driver d;
    rt::Long response = 0;
    openForm(d, 0, InsertRecord, &response);
    auto w = d.window("Novo");
    // Codes of head office 1 run from 1 to 7, so 8 is proposed.
    EXPECT_EQ(w.shows("Código:"), "000008");   // the head office's highest code plus one
    EXPECT_TRUE(w.enabled("Código:"));
    w.type("Descrição:", "Tres de novo");
    w.enter("Nº Parcelas:", "3");
    // 100 / 3 is rounded to 33.33, and the last instalment takes the rest, 33.34, so the total is
    // exactly 100.
    EXPECT_EQ(shown(w), "1:0:33.33 2:0:33.33 3:0:33.34");
    EXPECT_FALSE(w.enabled("Código:"));
    // The nine instalments set up for forms 1, 2 and 7 and the stray one: nothing has been written
    // yet.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.prazopag"), "10");

    // Instalment 2 cannot fall due on the sale date; instalment 1 can.
    w.highlight("Nº", 1);
    w.press("&Editar");
    auto p = d.window("Prazo Parcela");
    // Passes when the number is either disabled or read-only; what fails is a field the user could
    // write in.
    EXPECT_FALSE(p.enabled("Nº parcela:") && !p.readOnly("Nº parcela:"));
    p.press("&Ok");
    EXPECT_EQ(messageText(d), "Prazo da parcela não pode ser zero.");
    EXPECT_EQ(p.focused(), "Prazo:");
    p.enter("Prazo:", "30");
    p.press("&Ok");
    edit(d, w, 2, "60", "33,34");
    edit(d, w, 0, "0", "33,33");
    w.press("&Ok");
    EXPECT_FALSE(d.hasMessage());
    // The window stays for the next form, primed again with the next code.
    EXPECT_TRUE(d.hasWindow("Novo"));
    EXPECT_EQ(w.shows("Código:"), "000009");
    EXPECT_TRUE(w.enabled("Código:"));
    EXPECT_EQ(shown(w), "");
    EXPECT_EQ(stored(21), "1:0:33.33 2:30:33.33 3:60:33.34");
    // Checks the values the form was primed with and the average worked out at Ok: 0, 30 and 60
    // days give 30.00. A null in any column would make the whole joined text null, so it cannot
    // slip through.
    EXPECT_EQ(one("SELECT codigo || ' ' || id_empresa || ' ' || forma_pagto_normal || ' ' || ind_formapag || ' ' || "
                  "arred || ' ' || prazo_medio FROM dulvan.formapag WHERE id_formapag=21"),
              "8 1 1 1 0.01 30.00");
    EXPECT_EQ(one("SELECT operacao || ' ' || tabela || ' ' || id || ' ' || descricao FROM dulvan.log"),
              "INC formapag 21 Tres de novo");

    // A code the head office has: "Código + Empresa", the input kept.
    w.enter("Código:", "2");
    w.type("Descrição:", "Repetida");
    w.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_NE(d.message().text.find("Código + Empresa"), std::string::npos) << d.message().text;
    d.answer(rt::ui::Ok);
    EXPECT_EQ(w.shows("Descrição:"), "Repetida");
    w.press("&Cancelar");
    messageText(d);
    EXPECT_FALSE(d.hasWindow("Novo"));
    // Closed after a form was stored: the caller hears 2.
    EXPECT_EQ(response, RequestCancelled);
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.formapag"), "9");
    // pg_class also lists the temporary tables of other sessions, so zero means no connection
    // still holds a prazopag_form after the form has closed.
    EXPECT_EQ(one("SELECT count(*) FROM pg_class WHERE relname='prazopag_form'"), "0");
}

TEST_F(Formapag, OkChecksTheTotalTheRoundingStepAndKeepsTheAverageTerm) {
    struct Case {
        int form;
        std::string share3, arred;
        std::string message;   // "" saved
        std::string average;
    };
    // The third instalment decides the total: 33.33 + 33.33 + 33.33 is 99.99 and is refused
    // without tolerance. The rounding step accepts both ends of its range, 0.01 and 1.00.
    const Case cases[] = {
        {1, "33,33", "0,01", TotalText, "7.00"},                       // 99.99
        {1, "33,34", "0,01", "", "30.00"},                             // 100.00
        {1, "33,34", "1,00", "", "30.00"},
        {1, "33,34", "0,00", "The value of Arredondamento must be between 0.01 and 1.", "7.00"},
        {1, "33,34", "1,01", "The value of Arredondamento must be between 0.01 and 1.", "7.00"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.share3 + " " + c.arred);
        // A saved case leaves the average at 30.00, so it goes back to 7 each time. A refused case
        // then shows 7.00 because nothing was written, not because of an earlier run.
        db_->exec("UPDATE dulvan.formapag SET prazo_medio=7, arred=0.01 WHERE id_formapag=1");
        Driver d;
        openForm(d, 1, ChangeRecord);
        auto w = d.window("Editar");
        edit(d, w, 2, "60", c.share3);
        w.enter("Arredondamento:", c.arred);
        messageText(d);   // the field's own check when out of range
        // The field's own check was answered above and did not correct the value, so Ok has to
        // check it again and keep the window open.
        w.press("&Ok");
        EXPECT_EQ(messageText(d), c.message);
        EXPECT_EQ(d.hasWindow("Editar"), !c.message.empty());
        if (d.hasWindow("Editar")) {
            w.press("&Cancelar");
            messageText(d);
        }
        EXPECT_EQ(one("SELECT prazo_medio FROM dulvan.formapag WHERE id_formapag=1"), c.average);
    }
    // Halves at 30 and 60 days: 45; no instalment (0, 99) keeps the value;
    // the stray row without a form is never counted.
    const std::pair<int, std::string> averages[] = {{2, "45.00"}, {3, "12.00"}, {4, "0.00"}};
    for (auto& [form, average] : averages) {
        Driver d;
        openForm(d, form, ChangeRecord);
        d.window("Editar").press("&Ok");
        EXPECT_FALSE(d.hasMessage());
        EXPECT_EQ(one("SELECT prazo_medio FROM dulvan.formapag WHERE id_formapag=" + std::to_string(form)), average);
    }
}

TEST_F(Formapag, AFailedInstalmentWriteTakesTheFormRowAndAuditBack) {
    // The trigger refuses writes to the real instalment table alone. Generating and editing
    // instalments before Ok still works, as those go to the copy. SetUp drops the trigger but not
    // the function, so OR REPLACE lets the function be made again.
    db_->exec("CREATE OR REPLACE FUNCTION dulvan.falha() RETURNS trigger LANGUAGE plpgsql AS "
              "$$ BEGIN RAISE EXCEPTION 'parcela recusada'; END $$; "
              "CREATE TRIGGER falha BEFORE INSERT OR UPDATE OR DELETE ON dulvan.prazopag "
              "FOR EACH ROW EXECUTE FUNCTION dulvan.falha()");
    Driver d;
    openForm(d, 0, InsertRecord);
    auto w = d.window("Novo");
    w.type("Descrição:", "Falha");
    w.enter("Nº Parcelas:", "1");
    w.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "Erro ao Incluir");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(w.shows("Descrição:"), "Falha");
    // The refused write was an instalment's, yet neither the form row nor its audit line may
    // remain, since all of them belong to one transaction.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.formapag WHERE descr='Falha'"), "0");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log"), "0");
    // The generated instalment is still in the form after the rollback, so the user can try again
    // without typing it anew.
    EXPECT_EQ(shown(w), "1:0:100.00");
    w.press("&Cancelar");
    messageText(d);

    openForm(d, 2, ChangeRecord);
    auto c = d.window("Editar");
    c.type("Descrição:", "Mudou");
    edit(d, c, 0, "15", "50");
    c.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "Erro ao Gravar Registro");   // a change, not an insert
    d.answer(rt::ui::Ok);
    EXPECT_TRUE(d.hasWindow("Editar"));
    // The rollback on a change must bring back the old description as well as the old days of
    // instalment 1.
    EXPECT_EQ(one("SELECT descr FROM dulvan.formapag WHERE id_formapag=2"), "Duas vezes");
    EXPECT_EQ(stored(2), "1:30:50.00 2:60:50.00");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log"), "0");
    c.press("&Cancelar");
    messageText(d);
}

// A statement the server refuses at any step of a new form's save (the
// form, its audit line, each instalment) stores nothing and says why; past
// the last step the save goes through.
TEST_F(Formapag, ARefusedStepAnywhereInTheSaveStoresNothing) {
    db_->exec("CREATE SEQUENCE IF NOT EXISTS public.passo; CREATE TABLE IF NOT EXISTS public.recusar (n int)");
    // Every row written to the three tables draws the next number, and the write whose number
    // equals n is refused. Sequence numbers are not given back on rollback, so no later write in
    // the same save can hit n again. On a delete NEW is null, and returning null would silently
    // skip the row, hence the coalesce with OLD.
    db_->exec("CREATE OR REPLACE FUNCTION public.recusa_passo() RETURNS trigger LANGUAGE plpgsql AS "
              "$$BEGIN IF nextval('public.passo') = (SELECT n FROM public.recusar) THEN "
              "RAISE EXCEPTION 'passo % recusado', (SELECT n FROM public.recusar); END IF; "
              "RETURN coalesce(NEW, OLD); END$$");
    for (const char* t : {"dulvan.formapag", "dulvan.prazopag", "dulvan.log"})
        db_->exec(std::string("CREATE TRIGGER recusa BEFORE INSERT OR UPDATE OR DELETE ON ") + t +
                  " FOR EACH ROW EXECUTE FUNCTION public.recusa_passo()");
    // Removes the triggers however the test ends, a failed assertion included. SetUp does not drop
    // them, so they would go on refusing writes in later tests.
    struct Drop {
        ~Drop() {
            for (const char* t : {"dulvan.formapag", "dulvan.prazopag", "dulvan.log"})
                db_->exec(std::string("DROP TRIGGER recusa ON ") + t);
        }
    } drop;
    const std::string forms = one("SELECT count(*) FROM dulvan.formapag"),
                      rows = one("SELECT count(*) FROM dulvan.prazopag");
    // Declared outside the loop because its final value is the result: the first n no write
    // reached. The limit of 20 ends the loop if saves keep being refused.
    int n = 1;
    for (; n < 20; ++n) {
        SCOPED_TRACE("refused step " + std::to_string(n));
        // With false as its last argument, setval makes the next nextval return 1 itself, so the
        // first write of this save is step 1. The reset is needed in each round, as the numbers
        // drawn by the last refused save stay used.
        db_->exec("TRUNCATE public.recusar; INSERT INTO public.recusar VALUES (" + std::to_string(n) +
                  "); SELECT setval('public.passo', 1, false)");
        Driver d;
        openForm(d, 0, InsertRecord);
        auto w = d.window("Novo");
        w.type("Descrição:", "Passos");
        w.enter("Nº Parcelas:", "3");
        w.press("&Ok");
        // No message means the save had fewer writes than n and went through, so the loop stops
        // with n one past the last step.
        if (!d.hasMessage()) {
            w.press("&Cancelar");
            messageText(d);
            break;
        }
        // The server's text may be in any of several messages, so all are collected before looking
        // for the step number.
        std::string said;
        while (d.hasMessage()) said += messageText(d) + "\n";
        EXPECT_NE(said.find("passo " + std::to_string(n) + " recusado"), std::string::npos) << said;
        EXPECT_EQ(one("SELECT count(*) FROM dulvan.formapag"), forms);
        EXPECT_EQ(one("SELECT count(*) FROM dulvan.prazopag"), rows);
        EXPECT_EQ(one("SELECT count(*) FROM dulvan.log"), "0");
        EXPECT_EQ(w.shows("Descrição:"), "Passos");
        EXPECT_EQ(shown(w), "1:0:33.33 2:0:33.33 3:0:33.34");
        w.press("&Cancelar");
        messageText(d);
    }
    // The form, its audit line and three instalments.
    EXPECT_EQ(n, 6);
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.prazopag p JOIN dulvan.formapag f USING (id_formapag) "
                  "WHERE f.descr='Passos'"), "3");
}

// The connection is lost while the form is open (its session killed): Ok
// makes the instalments' copy again on the new connection, with the rows the
// user typed, says so once, and saves them.
TEST_F(Formapag, TypedInstalmentsOutliveALostConnection) {
    // The copy is made again by whatever reads it first after the loss: Ok,
    // or an instalment's form called from the list.
    for (bool editFirst : {false, true}) {
        SCOPED_TRACE(editFirst ? "an instalment edited, then Ok" : "Ok");
        // The second round finds the form saved by the first and must remove it, or the lookup by
        // description below would match two rows. Instalments go before their form because of the
        // foreign key.
        db_->exec("DELETE FROM dulvan.prazopag WHERE id_formapag IN (SELECT id_formapag FROM dulvan.formapag "
                  "WHERE descr='Reconexao'); DELETE FROM dulvan.formapag WHERE descr='Reconexao'");
        Driver d;
        openForm(d, 0, InsertRecord);
        auto w = d.window("Novo");
        w.type("Descrição:", "Reconexao");
        w.enter("Nº Parcelas:", "3");
        edit(d, w, 1, "30", "33,33");
        // The session one() uses is spared along with the one db_ runs on, so the checks still
        // work after the others are ended. The 5000 makes the server wait up to five seconds for
        // each session to end, so the loss is real before the next key press.
        const std::string mine = one("SELECT pg_backend_pid()");
        db_->exec("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE datname = current_database() "
                  "AND pid <> pg_backend_pid() AND pid <> " + mine);
        if (editFirst) {
            w.highlight("Nº", 2);
            w.press("&Editar");
            // Opening the instalment is the first read after the loss, so the notice comes here
            // and the instalment's form opens once it is answered.
            ASSERT_TRUE(d.hasMessage());
            EXPECT_NE(d.message().text.find("perdida e restabelecida"), std::string::npos) << d.message().text;
            d.answer(rt::ui::Ok);
            EXPECT_FALSE(d.hasMessage()) << d.message().text;
            auto p = d.window("Prazo Parcela");
            p.enter("Prazo:", "60");
            p.press("&Ok");
            EXPECT_FALSE(d.hasMessage()) << d.message().text;
        }
        w.press("&Ok");
        // When an instalment was edited first, the copy has already been made again and the notice
        // given, so Ok must save without repeating it.
        if (!editFirst) {
            ASSERT_TRUE(d.hasMessage());
            EXPECT_NE(d.message().text.find("perdida e restabelecida"), std::string::npos) << d.message().text;
            d.answer(rt::ui::Ok);
        }
        EXPECT_FALSE(d.hasMessage()) << d.message().text;
        // The 30 days typed before the loss are there in both rounds. Instalment 3 has 60 days
        // only where it was edited after the loss; in the other round its generated 0 days are
        // saved, as the check for zero belongs to the instalment's own form.
        EXPECT_EQ(stored(std::stoi(one("SELECT id_formapag FROM dulvan.formapag WHERE descr='Reconexao'"))),
                  editFirst ? "1:0:33.33 2:30:33.33 3:60:33.34" : "1:0:33.33 2:30:33.33 3:0:33.34");
        w.press("&Cancelar");
        messageText(d);
    }
}

// A form another station deleted is said to be deleted, not changed.
TEST_F(Formapag, AFormAnotherStationDeletedIsSaidToBeDeleted) {
    Driver d;
    openForm(d, 2, ChangeRecord);
    auto w = d.window("Editar");
    w.type("Descrição:", "Mudou");
    // The form has already read its row, so the loss of it is noticed at Ok. Instalments go first
    // because of the foreign key.
    db_->exec("DELETE FROM dulvan.prazopag WHERE id_formapag=2; DELETE FROM dulvan.formapag WHERE id_formapag=2");
    w.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_NE(d.message().text.find("excluída por outra estação"), std::string::npos) << d.message().text;
    while (d.hasMessage()) d.answer(rt::ui::Ok);
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.formapag WHERE id_formapag=2"), "0");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log"), "0");
    // Either outcome is accepted here, the form closed after the messages or still open.
    if (w.open()) w.press("&Cancelar");
    messageText(d);
}

// The user changes instalment 1 while another station changes instalment 2. Although the two rows
// differ, the save is refused as a conflict over the form's instalments as a whole.
TEST_F(Formapag, AnotherStationsInstalmentsAreShownAtOk) {
    Driver d;
    openForm(d, 2, ChangeRecord);
    auto w = d.window("Editar");
    edit(d, w, 0, "15", "50");
    db_->exec("UPDATE dulvan.prazopag SET prazo=45 WHERE id_formapag=2 AND numparc=2");
    w.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "Registro não pode ser gravado");
    d.answer(rt::ui::Ok);
    // The stored rows replace the user's: the 15 days typed are gone and the other station's 45
    // are shown. The second Ok then compares with these rows and goes through.
    EXPECT_EQ(shown(w), "1:30:50.00 2:45:50.00");
    w.press("&Ok");
    EXPECT_FALSE(d.hasWindow("Editar"));
    EXPECT_EQ(stored(2), "1:30:50.00 2:45:50.00");
}

// After a conflict the form shows the stored row at once, so the user redoes
// the change over it and the next Ok stores it.
TEST_F(Formapag, AConflictShowsTheStoredRowAtOnce) {
    Driver d;
    openForm(d, 2, ChangeRecord);
    auto w = d.window("Editar");
    w.type("Descrição:", "Minha");
    db_->exec("UPDATE dulvan.formapag SET descr='Da outra' WHERE id_formapag=2");
    w.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "Registro não pode ser gravado");
    d.answer(rt::ui::Ok);
    // The field comes back padded with blanks, so it is clipped before the comparison.
    EXPECT_EQ(rt::clip(w.shows("Descrição:")), "Da outra");
    w.type("Descrição:", "Minha de novo");
    w.press("&Ok");
    // The streamed part is evaluated only when the check fails, so messageText answers nothing on
    // the normal path.
    EXPECT_FALSE(d.hasMessage()) << messageText(d);
    EXPECT_FALSE(d.hasWindow("Editar"));
    EXPECT_EQ(one("SELECT trim(descr) FROM dulvan.formapag WHERE id_formapag=2"), "Minha de novo");
}

// Instalments come and go through the count alone; the list's own insert and delete buttons answer
// with a refusal and leave both the copy and the table as they were.
TEST_F(Formapag, InstalmentsAreNeitherAddedNorDeletedOneByOne) {
    Driver d;
    openForm(d, 2, ChangeRecord);
    auto w = d.window("Editar");
    w.press("&Novo");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Inserts are not allowed for this procedure.");
    d.answer(rt::ui::Ok);
    w.highlight("Nº", 0);
    w.press("E&xcluir");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Deletes are not allowed for this procedure.");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(shown(w), "1:30:50.00 2:60:50.00");
    w.press("&Cancelar");
    messageText(d);
    EXPECT_EQ(stored(2), "1:30:50.00 2:60:50.00");
}

TEST_F(Formapag, AnotherStationsCodeIsADuplicateAndTheInputStays) {
    Driver d;
    openForm(d, 0, InsertRecord);
    auto w = d.window("Novo");
    EXPECT_EQ(w.shows("Código:"), "000008");
    w.type("Descrição:", "Minha");
    w.enter("Nº Parcelas:", "2");
    // Another station saves the same proposal first.
    db_->exec("INSERT INTO dulvan.formapag (id_empresa, codigo, descr, numparc) VALUES (1, 8, 'Da outra', 0)");
    w.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Impossivel gravar registro, chave duplicada ao gravar: Código + Empresa");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(w.shows("Descrição:"), "Minha");
    EXPECT_EQ(shown(w), "1:0:50.00 2:0:50.00");
    // Ids above 20 are made during the test, so this shows that the refused save left no
    // instalments behind.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.prazopag WHERE id_formapag > 20"), "0");
    // The code, off while the form has instalments, can be typed again.
    EXPECT_TRUE(w.enabled("Código:"));
    EXPECT_EQ(w.focused(), "Código:");
    w.enter("Código:", "9");
    edit(d, w, 1, "30", "50");
    w.press("&Ok");
    EXPECT_FALSE(d.hasMessage());
    // The other station's row took 21 from the sequence, so this form is 22.
    EXPECT_EQ(stored(22), "1:0:50.00 2:30:50.00");
    EXPECT_EQ(one("SELECT codigo FROM dulvan.formapag WHERE id_formapag=22"), "9");
    w.press("&Cancelar");
    messageText(d);
}

TEST_F(Formapag, RowsFromOtherProgramsShowInFullAndRowsAboveTheCountGo) {
    db_->exec("UPDATE dulvan.prazopag SET prazo=1500, porpag=-10 WHERE id_formapag=2 AND numparc=2; "
              "INSERT INTO dulvan.prazopag (id_formapag, numparc, prazo, porpag) VALUES (2, 5, 90, 60)");
    Driver d;
    openForm(d, 2, ChangeRecord);
    auto w = d.window("Editar");
    // A count of 2 does not hide row 5, and neither the four-digit days nor the negative share is
    // cut or changed for display.
    EXPECT_EQ(shown(w), "1:30:50.00 2:1500:-10.00 5:90:60.00");
    // Row 5 is not counted: 50 - 10 is not 100.
    w.press("&Ok");
    EXPECT_EQ(messageText(d), TotalText);
    edit(d, w, 1, "60", "50");
    // Entering the count again, even with the same value, drops the rows above it. At Ok, row 5
    // leaves the table too.
    w.enter("Nº Parcelas:", "2");
    EXPECT_EQ(shown(w), "1:30:50.00 2:60:50.00");
    w.press("&Ok");
    EXPECT_FALSE(d.hasWindow("Editar"));
    EXPECT_EQ(stored(2), "1:30:50.00 2:60:50.00");
}

TEST_F(Formapag, DeleteGuardLooksAtOrdersThenInvoicesOfTheHeadOffice) {
    struct Case {
        int code;
        std::string message;   // "" deleted after the confirmation
    };
    db_->exec("INSERT INTO dulvan.nf (id_empresa, cod_condpagto) VALUES (2, 5)");   // 5: orders first
    // Orders are matched through the company's head office: the order of branch 2 names codes 1
    // and 5 and protects them for head office 1. The order of company 5 names code 2, which there
    // is another form, so code 2 can be deleted here.
    const Case cases[] = {
        {5, OrdersText},     // a branch's order, second column only
        {1, OrdersText},     // first column
        {6, InvoicesText},
        {2, ""},             // named only by another head office's order
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.code);
        Driver d;
        openList(d);
        auto w = d.window("Formas de Pagamento");
        w.tab("Código");
        w.enter("Código:", std::to_string(c.code));
        w.press("E&xcluir");
        ASSERT_TRUE(d.hasMessage());
        if (c.message.empty()) {
            EXPECT_EQ(d.message().caption, "Confirma Excluir");   // warning 32
            d.answer(rt::ui::Ok);
        } else {
            EXPECT_EQ(messageText(d), c.message);
        }
        EXPECT_FALSE(d.hasMessage());
        // The company is part of the condition because head office 5 also has a form with code 1,
        // which would spoil the count.
        std::string left = one("SELECT count(*) FROM dulvan.formapag WHERE id_empresa=1 AND codigo=" +
                               std::to_string(c.code));
        EXPECT_EQ(left, c.message.empty() ? "0" : "1");
        w.press("&Fechar");
    }
    // The form's instalments were deleted with it, and the three refused deletes left no audit
    // line.
    EXPECT_EQ(stored(2), "");
    EXPECT_EQ(one("SELECT operacao || ' ' || id FROM dulvan.log"), "EXC 2");

    // A guard query that fails stops the delete, its error shown.
    db_->exec("ALTER TABLE tov.pedidos RENAME COLUMN cod_formapag2 TO cod_outra");
    Driver d;
    openList(d);
    auto w = d.window("Formas de Pagamento");
    w.tab("Código");
    w.enter("Código:", "3");
    w.press("E&xcluir");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption.rfind("Erro SQL", 0), 0u);
    d.answer(rt::ui::Ok);
    // No confirmation follows the error: a guard that could not be asked counts as a refusal, not
    // as "not in use".
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.formapag WHERE id_formapag=3"), "1");
    w.press("&Fechar");
    // The schema is shared by the whole suite, so the column needs its old name back for the tests
    // that follow.
    db_->exec("ALTER TABLE tov.pedidos RENAME COLUMN cod_outra TO cod_formapag2");
}

TEST_F(Formapag, ListShowsTheHeadOfficeAndRemembersItsTab) {
    // A value that is not a tab number, to show that the list falls back to its first order
    // instead of failing.
    rt::ini::put("vrktov.ini", "Forma Pagto", "Opção Consulta", "x7");
    {
        Driver d;
        openList(d);
        auto w = d.window("Formas de Pagamento");
        // Garbled setting: the description tab; only the head office's forms.
        EXPECT_EQ(regtest::columnOf(w, "list", 1).front(), "A vista");
        auto codes = regtest::columnOf(w, "list", 0);
        // The rows come in the order of the description tab, so the codes are sorted before being
        // compared as a set. The form of head office 5 would show as a second 000001.
        std::sort(codes.begin(), codes.end());
        EXPECT_EQ(codes, (std::vector<std::string>{"000001", "000002", "000003", "000004", "000005", "000006",
                                                   "000007"}));
        w.tab("Id");
        w.press("&Fechar");
    }
    // Closing the list stores the tab in use, and Id is kept as 3. The next list must open on it
    // without a click.
    EXPECT_EQ(rt::ini::get("vrktov.ini", "Forma Pagto", "Opção Consulta"), "3");
    {
        Driver d;
        openList(d);
        auto w = d.window("Formas de Pagamento");
        EXPECT_EQ(regtest::columnOf(w, "list", 1).front(), "Tres vezes");   // id order
        w.press("&Fechar");
    }

    // Select mode: a double click chooses.
    rt::Long response = 0, chosen = 0;
    {
        Driver d;
        openList(d, SelectRecord, &response, &chosen);
        auto w = d.window("Formas de Pagamento");
        EXPECT_TRUE(w.visible("&Seleciona"));
        // Row 1 is the second row, and it is form 2 because the list reopened in id order, the tab
        // remembered above.
        w.doubleClick("list", 1);
        EXPECT_FALSE(d.hasWindow("Formas de Pagamento"));
    }
    EXPECT_EQ(response, RequestCompleted);
    EXPECT_EQ(chosen, 2);

    // Rights: without bit 8 no delete; without bit 1 no list.
    setRights("Froma Pag", 1 | 2 | 4);
    {
        Driver d;
        openList(d);
        auto w = d.window("Formas de Pagamento");
        EXPECT_FALSE(w.enabled("E&xcluir"));
        EXPECT_TRUE(w.enabled("&Novo"));
        w.key(rt::ui::CtrlF8);
        w.press("&Fechar");
    }
    auto names = useraccess::declaredNames("Froma Pag");
    // Must stop the test on failure, as the next check reads five names from the start. The first
    // four follow the order of bits 1, 2, 4 and 8.
    ASSERT_EQ(names.size(), 32u);
    EXPECT_EQ((std::vector<std::string>(names.begin(), names.begin() + 5)),
              (std::vector<std::string>{"Access", "Novo", "Editar", "Excluir", ""}));
    setRights("Froma Pag", 0);
    Driver d;
    // response still holds RequestCompleted from the selection above, so finding RequestCancelled
    // below proves that the refused list set it.
    openList(d, 0, &response);
    ASSERT_TRUE(d.hasMessage());
    d.answer(rt::ui::Ok);
    EXPECT_FALSE(d.hasWindow("Formas de Pagamento"));
    EXPECT_EQ(response, RequestCancelled);
}

// Billing letters each instalment in the document number: a count with more
// instalments than letters is kept, with a warning.
TEST_F(Formapag, ACountPastTheInstalmentLettersIsWarnedOf) {
    // The cases stand on both sides of each limit: 61 fits even with an advance value, 62 fits
    // only without one, and 63 does not fit at all. 98 is the last real count, since 99 means
    // instalments set per order and gets no warning.
    const struct {
        const char* count;
        const char* warning;
    } cases[] = {
        {"61", ""},
        {"62", "Forma de pagamento com 62 parcelas não fatura contratos com valor antecipado: o número do documento "
               "tem letra para até 62 parcelas (61 quando há valor antecipado)."},
        {"63", "Forma de pagamento com 63 parcelas não fatura contratos: o número do documento tem letra para até 62 "
               "parcelas (61 quando há valor antecipado)."},
        {"98", "Forma de pagamento com 98 parcelas não fatura contratos: o número do documento tem letra para até 62 "
               "parcelas (61 quando há valor antecipado)."},
        {"99", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.count);
        Driver d;
        openForm(d, 1, ChangeRecord);
        auto w = d.window("Editar");
        w.enter("Nº Parcelas:", c.count);
        EXPECT_EQ(messageText(d), c.warning);
        // The warning does not refuse the count: the field keeps what was typed.
        EXPECT_EQ(w.shows("Nº Parcelas:"), c.count);
        w.press("&Cancelar");
        messageText(d);
    }
}

}  // namespace
