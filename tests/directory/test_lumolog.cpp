// The contact-log form through the headless driver, run as the subscriber
// form runs it: a new entry primed with the date, time, user and the
// thread's change description; the CPF formatted and checked on leaving and
// again on saving; view mode.
#include "directory/lumolog.h"
#include "platform/access/access.h"
#include "runtime/core/datetime.h"
#include "runtime/core/picture.h"
#include "tests/directory/support.h"

using rt::ui::headless::Driver;
using namespace registers;

namespace {

// The number queue is a global that outlives a test, so it is emptied both after seeding and in
// TearDown; otherwise the operator queued by one test would still be there for the next. Both
// openers go through runChild and differ only in how the shared lumolog record is primed.
class LumoLog : public dirtest::Fixture {
protected:
    // A skip or a fatal failure inside Fixture::SetUp returns only from that function, so both
    // states are tested here before the seeding touches the database.
    void SetUp() override {
        Fixture::SetUp();
        if (IsSkipped()) return;
        if (HasFatalFailure()) return;
        seedSubscriber();
        AppNumQueue.clear();
    }
    void TearDown() override { AppNumQueue.clear(); }
    // The primer empties the shared record, so a row loaded earlier cannot show through in a new
    // entry. The outcome is read after the window closes, so the caller's Outcome must outlive the
    // form.
    static void openNew(Driver& d, Outcome* out, std::string description = {}) {
        runChild(d, UPDATELUMOLOG, 1, [] { lumolog.clear(); }, InsertRecord, out, std::move(description));
    }
    static void open(Driver& d, rt::Long id, rt::Long request, Outcome* out) {
        runChild(d, UPDATELUMOLOG, 1, [id] { loadRow(lumolog, lumolog.rec.id_lumolog, id); }, request, out);
    }
};

TEST_F(LumoLog, NewEntryIsPrimedWithTheChangeAndTheUser) {
    // A login longer than the column keeps its first 12 characters.
    std::string err;
    // The login has 17 characters, so the 12 kept are "atendente.no", the text expected on the
    // form and in the stored row.
    ASSERT_NE(useraccess::createFirstSupervisor("atendente.noturno", "Atendente", "segredo1", "segredo1", &err), 0)
        << err;
    auto login = useraccess::login("atendente.noturno", "segredo1");
    ASSERT_EQ(login.status, useraccess::LoginResult::Ok) << login.message;
    AppNumQueue.add({login.op.number()});

    // The trailing blanks and the line end are part of the text: they must come through the form,
    // the returned description and the column unchanged. The query further down rebuilds the line
    // end with chr(13) and chr(10).
    const std::string change = "Telefone de:48 32221234      Para:48 32221235     \r\n";
    Outcome out;
    Driver d;
    openNew(d, &out, change);
    auto w = d.window("Novo");
    EXPECT_EQ(w.shows("Data/Hora:"), rt::format(std::to_string(rt::today()), "d06b"));
    EXPECT_EQ(w.shows("Usuário:"), "atendente.no");
    EXPECT_TRUE(w.readOnly("Usuário:"));
    EXPECT_TRUE(w.readOnly("Descrição:"));
    EXPECT_EQ(w.shows("Descrição:"), change);
    // Nothing typed: cancelling asks nothing and answers cancelled.
    w.press("&Cancela");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(out.response, RequestCancelled);

    openNew(d, &out, change);
    w = d.window("Novo");
    w.enter("Solicitante:", "Ana");
    w.press("&Ok");
    EXPECT_FALSE(d.hasMessage());
    ASSERT_FALSE(w.open());
    EXPECT_EQ(out.response, RequestCompleted);
    EXPECT_EQ(out.description, change);   // read, never changed
    // The row is joined into one string so that a single comparison covers it; a null in any part
    // makes the whole result null and fails the match. Booleans join as "true", and rtrim drops
    // padding from the text columns.
    EXPECT_EQ(one("SELECT id_lumoassi || '|' || (data = current_date) || '|' || (hora IS NOT NULL) || '|' || "
                  "rtrim(usuario) || '|' || rtrim(solicitante) || '|' || (descricao = " +
                  std::string("'Telefone de:48 32221234      Para:48 32221235     ' || chr(13) || chr(10)") +
                  ") FROM lumo.lumolog WHERE id_lumolog=101"),
              "1|true|true|atendente.no|Ana|true");
}

TEST_F(LumoLog, CpfFormattedAndChecked) {
    // The two checks word their messages differently, "inválido" on leaving and "Inválido" on
    // saving, so the text also tells which one answered.
    struct Case {
        const char* typed;
        const char* shown;
        const char* onLeaving;   // message when the field is left ("" none)
        const char* onSaving;    // message on Ok ("" saved)
    };
    // 12345678900 has eleven digits, so it is formatted, but its check digits should be 09 and it
    // is refused. An empty CPF passes both checks, while "abc" gets past the first and is stopped
    // only on saving.
    const Case cases[] = {
        {"52998224725", "529.982.247-25", "", ""},
        {"529.982.247-25", "529.982.247-25", "", ""},
        {"", "", "", ""},
        {"12345678900", "123.456.789-00", "CPF inválido!", ""},
        {"123.456.789", "123.456.789", "CPF inválido!", ""},
        {"abc", "abc", "", "CPF Inválido!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Removes what the previous case saved and keeps the seeded row 1, so the query after
        // saving can find only this case's entry.
        exec("DELETE FROM lumo.lumolog WHERE id_lumolog > 1");
        Outcome out;
        Driver d;
        openNew(d, &out);
        auto w = d.window("Novo");
        w.enter("CPF:", c.typed);
        EXPECT_EQ(w.shows("CPF:"), c.shown);
        if (*c.onLeaving) {
            ASSERT_TRUE(d.hasMessage());
            // The caption is read first because answering dismisses the message.
            EXPECT_EQ(d.message().caption, "Erro");
            EXPECT_EQ(answer(d), c.onLeaving);
            EXPECT_EQ(w.focused(), "CPF:");
            // Ok stops at the same check.
            w.press("&Ok");
            EXPECT_EQ(answer(d), c.onLeaving);
            EXPECT_TRUE(w.open());
        } else {
            EXPECT_FALSE(d.hasMessage()) << answer(d);
            w.press("&Ok");
            if (*c.onSaving) {
                ASSERT_TRUE(d.hasMessage());
                EXPECT_EQ(d.message().caption, "Aviso");
                EXPECT_EQ(answer(d), c.onSaving);
                EXPECT_EQ(w.focused(), "CPF:");
                EXPECT_TRUE(w.open());
            } else {
                EXPECT_FALSE(d.hasMessage()) << answer(d);
                EXPECT_FALSE(w.open());
                // The CPF is stored with its punctuation, just as shown; coalesce lets an empty
                // one be stored as null or as blanks.
                EXPECT_EQ(one("SELECT coalesce(rtrim(cpf), '') FROM lumo.lumolog WHERE id_lumolog > 1"), c.shown);
            }
        }
        // A refused entry is still open here and has typed text, so cancelling asks for
        // confirmation, unlike the untouched form in the first test.
        if (w.open()) {
            w.press("&Cancela");
            answer(d, rt::ui::Yes);
        }
        EXPECT_FALSE(w.open());
    }
}

TEST_F(LumoLog, ViewChangeAndDelete) {
    Outcome out;
    Driver d;
    open(d, 1, ViewRecord, &out);
    auto w = d.window("Consultar");
    EXPECT_FALSE(w.visible("&Ok"));
    for (const char* field : {"Solicitante:", "CPF:", "Data Nascimento:", "D. Complementar:"}) {
        SCOPED_TRACE(field);
        EXPECT_TRUE(w.readOnly(field));
    }
    EXPECT_EQ(w.shows("Solicitante:"), "Ana");
    w.press("&Cancela");
    EXPECT_EQ(out.response, RequestCancelled);

    open(d, 1, ChangeRecord, &out);
    w = d.window("Editar");
    w.type("D. Complementar:", "Pediu por telefone");
    w.press("&Ok");
    EXPECT_FALSE(w.open());
    EXPECT_EQ(out.response, RequestCompleted);
    // Nobody is queued in this test, yet the row names maria: saving a change must not overwrite
    // the user of the entry.
    EXPECT_EQ(one("SELECT desc_complementar || '|' || rtrim(usuario) FROM lumo.lumolog WHERE id_lumolog=1"),
              "Pediu por telefone|maria");

    // Deleting asks through a message and needs no form. The seeded row is the only one, since
    // viewing and changing add none, so the count falls to 0.
    open(d, 1, DeleteRecord, &out);
    ASSERT_TRUE(d.hasMessage());
    d.answer(rt::ui::Ok);
    EXPECT_EQ(out.response, RequestCompleted);
    EXPECT_EQ(one("SELECT count(*) FROM lumo.lumolog"), "0");
}

// Trailing blanks, as a padded column returns them, are dropped before the digits are counted.
// "0123456789a" has eleven characters but ten digits, so it comes back untouched, as do nine
// digits with or without dots.
TEST(CpfText, OnlyElevenDigitsAreFormatted) {
    EXPECT_EQ(lumo3::cpfText("01234567890"), "012.345.678-90");
    EXPECT_EQ(lumo3::cpfText("01234567890   "), "012.345.678-90");
    EXPECT_EQ(lumo3::cpfText("0123456789a"), "0123456789a");
    EXPECT_EQ(lumo3::cpfText("123.456.789"), "123.456.789");
    EXPECT_EQ(lumo3::cpfText("123456789"), "123456789");
}

}  // namespace
