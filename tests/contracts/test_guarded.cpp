// The guarded writes of editions, advertising kinds and contracts: a row
// changed or deleted by another station, and the kinds' file kept in another
// station's transaction.
#include <chrono>

#include "contracts/guarded.h"
#include "runtime/core/text.h"
#include "tests/contracts/support.h"

namespace {

class Guarded : public ctrtest::Fixture {
protected:
    // Gives a default box when nothing was recorded, so a message that never appeared fails the
    // caption check instead of calling back() on an empty list.
    static rt::ui::MessageBox lastBox() {
        auto boxes = rt::ui::recordedMessages();
        return boxes.empty() ? rt::ui::MessageBox{} : boxes.back();
    }
};

// One database table as its form sees it: the row read under watch, a text
// field the form changes, and the routines.
struct DatabaseCase {
    const char* label;
    rt::db::Table& table;
    // Null for lumocont: setText and text in the test then go to lumocont.rec.contato directly.
    rt::String<80>* textOf;
    std::string insert, otherChange, otherDelete, stored;
    // The results the test relies on are 0 for written, 1 for failed and 2 for refused because the
    // row changed since it was read.
    rt::Byte (*update)(rt::Byte);
    rt::Byte (*remove)();
};

TEST_F(Guarded, DatabaseRowsChangedOrDeletedByAnotherStation) {
    const DatabaseCase cases[] = {
        {"lumolist", lumolist, &lumolist.rec.descricao,
         "INSERT INTO lumo.lista (id_lista, descricao, ativa) VALUES (7, 'Lista 2026', 1)",
         "UPDATE lumo.lista SET descricao='Outra' WHERE id_lista=7", "DELETE FROM lumo.lista WHERE id_lista=7",
         "SELECT descricao FROM lumo.lista WHERE id_lista=7", RIUpdateLumolist, RIDeleteLumolist},
        {"lumocont", lumocont, nullptr,
         "INSERT INTO lumo.contrato (id, numero, id_lista, contato) VALUES (7, 70, 1, 'Ana')",
         "UPDATE lumo.contrato SET contato='Outra' WHERE id=7", "DELETE FROM lumo.contrato WHERE id=7",
         "SELECT rtrim(contato) FROM lumo.contrato WHERE id=7", RIUpdateLumocont, RIDeleteLumocont},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto setText = [&](const char* v) {
            if (c.textOf) *c.textOf = v;
            else lumocont.rec.contato = v;
        };
        auto text = [&] { return c.textOf ? c.textOf->clipped() : lumocont.rec.contato.clipped(); };
        // Reads row 7 afresh. watch() has to come before get(), because it is this read that the
        // later update or delete is compared with.
        auto load = [&] {
            c.table.open();
            c.table.clear();
            c.table.setFieldText(0, "7");
            c.table.watch();
            ASSERT_EQ(c.table.get(), 0);
        };
        exec(c.insert);

        // Changed meanwhile: warning 38, result 2, the other station's values; a second write goes through.
        load();
        setText("Minha");
        exec(c.otherChange);
        // Cleared before each guarded call, so that lastBox() can only be a message of that call.
        rt::ui::clearRecordedMessages();
        EXPECT_EQ(c.update(1), 2);
        EXPECT_EQ(lastBox().caption, "Registro não pode ser gravado");
        EXPECT_EQ(text(), "Outra");
        // The refused write replaced the field with "Outra", so the user's text has to be set
        // again. No new load() is needed: the refusal also renewed the values the next write is
        // compared with, which is why that one returns 0.
        setText("Minha");
        EXPECT_EQ(c.update(1), 0);
        EXPECT_EQ(one(c.stored), "Minha");

        // Deleted meanwhile: the update and the delete both fail, never succeed.
        load();
        exec(c.otherDelete);
        setText("Minha");
        rt::ui::clearRecordedMessages();
        EXPECT_EQ(c.update(1), 1);
        EXPECT_EQ(lastBox().caption, "Erro ao Gravar Registro");
        EXPECT_NE(lastBox().text.find("Tabela: " + std::string(c.label) + "."), std::string::npos) << lastBox().text;
        rt::ui::clearRecordedMessages();
        EXPECT_EQ(c.remove(), 1);
        EXPECT_EQ(lastBox().caption, "Erro ao Excluir Registro");
        EXPECT_NE(lastBox().text.find("Tabela: " + std::string(c.label) + "."), std::string::npos) << lastBox().text;
        // Still no row 7: the failed update did not insert it again.
        EXPECT_EQ(one(c.stored), "");

        // The same delete on a row nobody touched, to show that the failure above came from the
        // missing row. It also removes the row from the table again.
        exec(c.insert);
        load();
        EXPECT_EQ(c.remove(), 0);
        EXPECT_EQ(one(c.stored), "");
        c.table.close();
    }
}

TEST_F(Guarded, KindsFileKeptByAnotherStationOverTwoSeconds) {
    seedKinds();
    auto load = [] {
        lumopub.open();
        lumopub.clear();
        lumopub.rec.id = 1;
        lumopub.watch();
        ASSERT_EQ(lumopub.get(), 0);
    };
    load();
    {
        // The braces set how long the file is kept: the second function rolls the transaction back
        // when `other` goes out of scope, before the next load().
        ctrtest::Station other([] {
            lumopub.open();
            lumopub.beginTransaction(2);
        }, [] {
            lumopub.rollback();
            lumopub.close();
        });
        // The lambdas give both routines one signature without arguments, so the loop can treat
        // them alike.
        const std::pair<const char*, rt::Byte (*)()> ops[] = {
            {"Update", [] { return RIUpdateLumopub(1); }}, {"Delete", [] { return RIDeleteLumopub(); }}};
        for (auto& [word, op] : ops) {
            SCOPED_TRACE(word);
            lumopub.rec.descricao = "Minha";
            rt::ui::clearRecordedMessages();
            auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(op(), 1);
            // Each routine has to keep trying for about two seconds before it gives up. The limit
            // of 1900 ms leaves 100 ms for timer tolerance, and there is no upper limit.
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
            EXPECT_EQ(lastBox().caption, "Transaction Framing Error");
            // For "Update" the text sought is "frame the update transaction on lumopub.  Update
            // transaction cancelled.", with the word in lower case first and then as given.
            EXPECT_NE(lastBox().text.find("frame the " + rt::lower(word) + " transaction on lumopub.  " + word +
                                          " transaction cancelled."),
                      std::string::npos)
                << lastBox().text;
        }
    }
    // Nothing was written; once the other station let go, the writes go through.
    load();
    // load() cleared the record and read it again, so this value comes from the file and not from
    // the "Minha" the loop left in the buffer.
    EXPECT_EQ(lumopub.rec.descricao, "Anúncio");
    lumopub.rec.descricao = "Minha";
    EXPECT_EQ(RIUpdateLumopub(1), 0);
    load();
    EXPECT_EQ(lumopub.rec.descricao, "Minha");

    // Deleted meanwhile: warning 17, result 1.
    EXPECT_EQ(RIDeleteLumopub(), 0);
    rt::ui::clearRecordedMessages();
    // The buffer still holds kind 1 after the first delete, so repeating the call meets a row that
    // is already gone, with no second station needed.
    EXPECT_EQ(RIDeleteLumopub(), 1);
    EXPECT_EQ(lastBox().caption, "Erro ao Excluir Registro");
    EXPECT_NE(lastBox().text.find("Tabela: lumopub."), std::string::npos) << lastBox().text;
    lumopub.close();
}

}  // namespace
