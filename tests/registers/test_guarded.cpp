// The guarded delete and update routines: the mechanism through one table,
// then once per kind (database, local table, payment-form cascade).
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "data/tables/all.h"
#include "registers/common/guarded.h"
#include "tests/registers/support.h"

namespace {

// Statements sent through db_ go around the global table records, which is how the tests play
// another station: a row changes in the database while regiao or formapag still holds what was
// read before.
class Guarded : public regtest::Fixture {
protected:
    static void SetUpTestSuite() {
        makeDatabase({{"tov0001.sql", "tov.regiao"},
                      {"dulvan01.sql", "dulvan.formapag"},
                      {"dulvan01.sql", "dulvan.prazopag"}});
    }
    void SetUp() override {
        regtest::Fixture::SetUp();
        // A skip raised in the base SetUp ends only that function, so it has to be asked for again
        // here before the database is touched.
        if (IsSkipped()) return;
        if (!db_) return;
        // Region 5 is the single row the watching tests change or delete. The truncation is what
        // lets them expect a plain count of "0" afterwards.
        db_->exec("TRUNCATE tov.regiao CASCADE; TRUNCATE dulvan.formapag, dulvan.prazopag; "
                  "INSERT INTO tov.regiao (id_regiao, descricao, ativa) VALUES (5, 'Norte', 1)");
        formapag.setName("dulvan.formapag");
        prazopag.setName("dulvan.prazopag");
    }
    void TearDown() override {
        // The table objects are globals that outlive a test, and readWatched and load open them
        // without closing. Closing them here keeps a test that stopped halfway from handing an
        // open table to the next one.
        regiao.forceClose();
        formapag.forceClose();
        prazopag.forceClose();
        regtest::Fixture::TearDown();
    }
    // The row as a form gets it from its list: read with change watching armed.
    static void readWatched(rt::Long id) {
        // clear comes before the key so that no field of an earlier row stays in the record, and
        // watch comes before get because the values read by that get are what a later write is
        // checked against. A failing ASSERT_EQ leaves just this helper; the calling test goes on.
        regiao.open();
        regiao.clear();
        regiao.rec.id_regiao = id;
        regiao.watch();
        ASSERT_EQ(regiao.get(), 0);
    }
    // With nothing recorded an empty box comes back, so a missing message shows up as a wrong
    // caption instead of a read past an empty list.
    static rt::ui::MessageBox lastBox() {
        auto boxes = rt::ui::recordedMessages();
        return boxes.empty() ? rt::ui::MessageBox{} : boxes.back();
    }
};

TEST_F(Guarded, ChangeByAnotherStationGivesItsRowWithWarning38Or15) {
    struct Case {
        // Passed on to RIUpdateRegiao, where it selects which of the two warnings appears. A null
        // text means that the caption alone is compared.
        rt::Byte flag;
        const char *caption, *text;
    };
    const Case cases[] = {
        {1, "Registro não pode ser gravado", nullptr},
        {0, "Erro ao gravar alteração", "Este registro foi alterado por outra estação."},
    };
    for (auto& c : cases) {
        rt::ui::clearRecordedMessages();
        readWatched(5);
        regiao.rec.descricao = "Minha";
        // The flag becomes part of the other station's text, "Outra 1" and then "Outra 0", so the
        // second pass can't be satisfied by a value left over from the first.
        db_->exec("UPDATE tov.regiao SET descricao='Outra " + std::to_string(c.flag) + "' WHERE id_regiao=5");
        // 2 stands for a conflict, apart from the 1 of a failure: "Minha" is not written, and the
        // record now holds the other station's text.
        EXPECT_EQ(RIUpdateRegiao(c.flag), 2);
        EXPECT_EQ(lastBox().caption, c.caption);
        if (c.text) {
            EXPECT_EQ(lastBox().text, c.text);
        }
        EXPECT_EQ(regiao.rec.descricao, "Outra " + std::to_string(c.flag));
        // Watched again: a second write goes through.
        regiao.rec.descricao = "Minha";
        // No readWatched comes between the two writes, so the refused one must have renewed both
        // the record and the values it is compared with.
        EXPECT_EQ(RIUpdateRegiao(c.flag), 0);
        EXPECT_EQ(one("SELECT descricao FROM tov.regiao WHERE id_regiao=5"), "Minha");
    }
}

TEST_F(Guarded, ARowDeletedMeanwhileIsAFailureNeverASuccess) {
    readWatched(5);
    db_->exec("DELETE FROM tov.regiao WHERE id_regiao=5");
    rt::ui::clearRecordedMessages();
    // A DELETE or UPDATE that matches no row is not an error in SQL, so the 1 shows that the
    // routine itself notices the missing row.
    EXPECT_EQ(RIDeleteRegiao(), 1);
    EXPECT_EQ(lastBox().caption, "Erro ao Excluir Registro");
    EXPECT_NE(lastBox().text.find("|Tabela: regiao."), std::string::npos);

    db_->exec("INSERT INTO tov.regiao (id_regiao, descricao, ativa) VALUES (5, 'Norte', 1)");
    readWatched(5);
    db_->exec("DELETE FROM tov.regiao WHERE id_regiao=5");
    regiao.rec.descricao = "Minha";
    rt::ui::clearRecordedMessages();
    EXPECT_EQ(RIUpdateRegiao(1), 1);
    EXPECT_EQ(lastBox().caption, "Erro ao Gravar Registro");
    // The error's words, never the statement.
    EXPECT_EQ(lastBox().text.find("UPDATE"), std::string::npos) << lastBox().text;
    EXPECT_NE(lastBox().text.find("Tabela: regiao."), std::string::npos);
    // The refused update has not put the deleted row back either.
    EXPECT_EQ(one("SELECT count(*) FROM tov.regiao"), "0");
}

TEST_F(Guarded, LocalTablesWriteInATransactionWithATwoSecondWait) {
    std::filesystem::create_directories("../dados");
    setor.open();
    setor.clear();
    setor.rec.id = 1;
    setor.rec.descr = "Vendas";
    ASSERT_EQ(setor.add(), 0);
    ASSERT_EQ(setor.get(), 0);

    // stage passes the turn between the threads: 0 at the start, 1 once the other thread has its
    // transaction open, 2 when it may roll back. The thread holds references to these locals, so
    // it must be joined before they go out of scope.
    std::mutex m;
    std::condition_variable cv;
    int stage = 0;
    std::thread other([&] {
        setor.open();
        setor.beginTransaction(2);
        {
            // The inner block gives the mutex back before it is locked again below; a std::mutex
            // must not be locked twice by the same thread.
            std::lock_guard g(m);
            stage = 1;
        }
        cv.notify_all();
        std::unique_lock l(m);
        cv.wait(l, [&] { return stage == 2; });
        setor.rollback();
        setor.close();
    });
    {
        // Without this wait the update could run before the other transaction begins and simply
        // succeed. The predicate also covers a notification sent before the wait started.
        std::unique_lock l(m);
        cv.wait(l, [&] { return stage == 1; });
    }
    rt::ui::clearRecordedMessages();
    setor.rec.descr = "Compras";
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RIUpdateSetor(1), 1);
    // The limit is 1900 ms rather than 2000, which leaves 100 ms of tolerance for the timers.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
    EXPECT_EQ(lastBox().caption, "Transaction Framing Error");
    EXPECT_NE(lastBox().text.find("attempting to frame the update transaction on setor.  Update transaction cancelled."),
              std::string::npos)
        << lastBox().text;
    {
        std::lock_guard g(m);
        stage = 2;
    }
    cv.notify_all();
    // The join guarantees that the rollback is done; otherwise the retry below could still meet
    // the open transaction.
    other.join();

    // The record was not read again, so "Compras" has survived the refused call and the same call
    // now writes it.
    EXPECT_EQ(RIUpdateSetor(1), 0);
    // Cleared and read back so that the comparison sees the stored text and not what the test put
    // in the record.
    setor.clear();
    setor.rec.id = 1;
    ASSERT_EQ(setor.get(), 0);
    EXPECT_EQ(setor.rec.descr, "Compras");
    EXPECT_EQ(RIDeleteSetor(), 0);
    setor.rec.id = 1;
    EXPECT_EQ(setor.get(), rt::db::RecordNotFound);
    setor.close();
}

TEST_F(Guarded, PaymentFormCascadeRunsInOneTransactionWithItsParent) {
    // Form 1 has one instalment, form 2 has two and form 3 none, so a count per form tells where
    // instalments went or whether they were removed.
    db_->exec("INSERT INTO dulvan.formapag (id_formapag, codigo, descr) VALUES (1, 1, 'A vista'), (2, 2, '30/60'), "
              "(3, 3, 'Nova'); "
              "INSERT INTO dulvan.prazopag (id_formapag, numparc, prazo, porpag) VALUES "
              "(1, 1, 0, 100), (2, 1, 30, 50), (2, 2, 60, 50)");
    auto count = [&](int id) {
        return one("SELECT count(*) FROM dulvan.prazopag WHERE id_formapag=" + std::to_string(id));
    };
    auto load = [&](int id) {
        formapag.open();
        formapag.clear();
        formapag.rec.id = id;
        formapag.watch();
        ASSERT_EQ(formapag.get(), 0);
    };

    // A failure of the parent's delete keeps every instalment.
    db_->exec("CREATE FUNCTION recusa() RETURNS trigger LANGUAGE plpgsql AS "
              "$$ BEGIN RAISE EXCEPTION 'recusado'; END $$; "
              "CREATE TRIGGER recusa BEFORE DELETE ON dulvan.formapag FOR EACH ROW EXECUTE FUNCTION recusa()");
    load(2);
    rt::ui::clearRecordedMessages();
    EXPECT_EQ(RIDeleteFormapag(), 1);
    EXPECT_EQ(lastBox().caption, "Erro ao Excluir Registro");
    EXPECT_EQ(count(2), "2");
    // The test has not opened prazopag so far, so a count above 0 would be a use that the failed
    // delete left behind.
    EXPECT_EQ(prazopag.useCount(), 0);
    db_->exec("DROP TRIGGER recusa ON dulvan.formapag");

    load(2);
    EXPECT_EQ(RIDeleteFormapag(), 0);
    EXPECT_EQ(count(2), "0");
    EXPECT_EQ(count(1), "1");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.formapag WHERE id_formapag=2"), "0");

    // A change of the kept key carries the instalments over; a failing one undoes the parent's write too.
    load(1);
    // Keeps the key of the record as it stands, here 1. Loading form 3 afterwards makes the update
    // see a change of key from 1 to 3, so this call must come before the key changes.
    RIUpdateFormapagBegin();
    load(3);
    formapag.rec.descr = "Nova mudada";
    // Dropping the first trigger left the function recusa in place, so it can now refuse the
    // change of an instalment instead of the parent's delete.
    db_->exec("CREATE TRIGGER recusa BEFORE UPDATE ON dulvan.prazopag FOR EACH ROW EXECUTE FUNCTION recusa()");
    EXPECT_EQ(RIUpdateFormapag(1), 1);
    EXPECT_EQ(one("SELECT descr FROM dulvan.formapag WHERE id_formapag=3"), "Nova");
    EXPECT_EQ(count(1), "1");
    db_->exec("DROP TRIGGER recusa ON dulvan.prazopag");
    load(1);
    RIUpdateFormapagBegin();
    load(3);
    formapag.rec.descr = "Nova mudada";
    EXPECT_EQ(RIUpdateFormapag(1), 0);
    EXPECT_EQ(count(1), "0");
    EXPECT_EQ(count(3), "1");
    EXPECT_EQ(one("SELECT descr FROM dulvan.formapag WHERE id_formapag=3"), "Nova mudada");
    // Without a key change no instalment moves.
    load(3);
    // The kept key and the record's key are both 3 this time, so only the description changes.
    RIUpdateFormapagBegin();
    formapag.rec.descr = "Outra";
    EXPECT_EQ(RIUpdateFormapag(1), 0);
    EXPECT_EQ(count(3), "1");

    // An instalment of a payment form deleted meanwhile (form 2, above) is
    // refused with a warning that says why; one of a live form is added.
    prazopag.open();
    // Form 2 comes last on purpose: the messages are cleared on each pass, and the box checked
    // after the loop must be the one of the refused insert.
    for (int form : {3, 2}) {
        prazopag.clear();
        prazopag.rec.id = form;
        prazopag.rec.numparc = 9;
        prazopag.rec.prazo = 90;
        rt::ui::clearRecordedMessages();
        EXPECT_EQ(RIInsertPrazopag(), form == 3 ? 0 : 1) << form;
    }
    EXPECT_EQ(count(3), "2");
    EXPECT_EQ(count(2), "0");
    EXPECT_EQ(lastBox().caption, "Erro ao Incluir");
    EXPECT_NE(lastBox().text.find("A forma de pagamento 2 foi excluída por outra estação"), std::string::npos)
        << lastBox().text;
    prazopag.close();
}

}  // namespace
