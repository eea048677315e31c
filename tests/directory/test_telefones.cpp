// The phone form through the headless driver, run as the subscriber and
// highlight forms run it: priming for either owner, the number stored as
// letters and digits, the duplicate check on leaving the number, the DDD
// rule, the change description told only for a written change, and the
// database's own refusal of a number another station saved meanwhile.
#include "directory/lumotel.h"
#include "tests/directory/support.h"

using rt::ui::headless::Driver;
using namespace registers;

namespace {

constexpr const char* Number = "Telefone";   // the number entry (no prompt of its own)

class Telefones : public dirtest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        if (IsSkipped()) return;
        if (!HasFatalFailure()) seedSubscriber();
    }
    // The form on a stored phone.
    static void open(Driver& d, rt::Long id, rt::Long request, Outcome* out, std::string description = {}) {
        runChild(d, UPDATELUMOTEL, 1, [id] { loadRow(lumotel, lumotel.rec.id_telefone, id); }, request, out,
                 std::move(description));
    }
    // The form on a new phone of the subscriber (highlight 0) or of a highlight.
    static void openNew(Driver& d, rt::Long highlight, Outcome* out, std::string description = {}) {
        runChild(
            d, UPDATELUMOTEL, 1,
            [highlight] {
                lumotel.clear();
                if (highlight) lumotel.rec.id_destaque = highlight;
                else lumotel.rec.id_assinante = 1;
            },
            InsertRecord, out, std::move(description));
    }
    static std::string row(rt::Long id) {
        return one("SELECT coalesce(id_assinante::text,'-') || '|' || coalesce(id_destaque::text,'-') || '|' || ddd "
                   "|| '|' || rtrim(telefone) || '|' || tipo || '|' || coalesce(ramal::text,'-') || '|' || listar || "
                   "'|' || coalesce(ordem::text,'-') FROM lumo.telefones WHERE id_telefone=" + std::to_string(id));
    }
    static std::string newest() { return row(std::stol(one("SELECT max(id_telefone) FROM lumo.telefones"))); }
};

// New phones of either owner: what the form primes, what it stores and what
// it tells in the change description.
TEST_F(Telefones, NewPhonesArePrimedForTheirOwnerAndStoredReduced) {
    struct Case {
        const char* label;
        rt::Long highlight;
        const char* typed;
        const char* listar;     // shown after priming
        const char* stored;
        const char* told;
    };
    const Case cases[] = {
        {"subscriber, dash typed", 0, "3222-9999", "Ambos (Principal+Destaque)", "1|-|48|32229999|T|0|A|0",
         "Telefone de:48 " "             " " Para:48 32229999     \r\n"},
        {"highlight, blanks typed", 1, "3222 7777", "Destaque", "-|1|48|32227777|T|0|D|3",
         "Telefone de:48 " "             " " Para:48 32227777     \r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Outcome out;   // written by the form's thread: outlives the driver
        Driver d;
        openNew(d, c.highlight, &out, "Nome: Ana\r\n");
        auto w = d.window("Novo");
        EXPECT_EQ(w.shows("DDD"), "48");
        EXPECT_EQ(w.shows("Tipo:"), " Telefone");
        EXPECT_EQ(w.shows("Listar:"), c.listar);
        EXPECT_EQ(w.enabled("Listar:"), c.highlight == 0);
        EXPECT_FALSE(w.enabled("Ramal:"));
        w.enter(Number, c.typed);
        w.press("&Ok");
        EXPECT_FALSE(d.hasMessage());
        ASSERT_FALSE(w.open());
        EXPECT_EQ(out.response, RequestCompleted);
        EXPECT_EQ(newest(), c.stored);
        EXPECT_EQ(out.description, std::string("Nome: Ana\r\n") + c.told);
        EXPECT_EQ(out.flag, 1);
    }
}

// The example of a changed number, byte for byte; an unchanged save writes
// and tells nothing; a cancelled change tells nothing either.
TEST_F(Telefones, ChangeDescriptionTellsOnlyWrittenChanges) {
    exec("DELETE FROM lumo.telefones WHERE id_telefone=11");
    Outcome out;   // written by the form's thread: outlives the driver
    Driver d;
    open(d, 10, ChangeRecord, &out);
    auto w = d.window("Editar");
    EXPECT_EQ(w.shows(Number), "3222-1234");
    w.enter(Number, "32221235");
    w.press("&Ok");
    ASSERT_FALSE(w.open());
    EXPECT_EQ(out.description, std::string("Telefone de:48 32221234      Para:48 32221235     \r\n"));
    EXPECT_EQ(out.flag, 1);

    const std::string xmin = one("SELECT xmin FROM lumo.telefones WHERE id_telefone=10");
    open(d, 10, ChangeRecord, &out, "x");
    w = d.window("Editar");
    w.press("&Ok");
    ASSERT_FALSE(w.open());
    EXPECT_EQ(out.response, RequestCompleted);
    EXPECT_EQ(out.description, "x");
    EXPECT_EQ(out.flag, 0);
    EXPECT_EQ(one("SELECT xmin FROM lumo.telefones WHERE id_telefone=10"), xmin);

    open(d, 10, ChangeRecord, &out, "x");
    w = d.window("Editar");
    w.enter(Number, "32229999");
    w.press("&Cancela");
    EXPECT_FALSE(d.hasMessage());   // cancelled without asking
    ASSERT_FALSE(w.open());
    EXPECT_EQ(out.response, RequestCancelled);
    EXPECT_EQ(out.description, "x");
    EXPECT_EQ(row(10), "1|-|48|32221235|T|0|A|-");
}

// Leaving the number of a stored phone looks for the same number, as it
// would be stored, among the phones of the same owner's kind.
TEST_F(Telefones, DuplicateNumberFoundOnLeavingIt) {
    exec("INSERT INTO lumo.telefones (id_telefone, id_assinante, ddd, telefone, tipo, ramal, listar) VALUES "
         "(12, 1, 48, '32221236', 'R', 13, 'A')");
    struct Case {
        const char* label;
        rt::Long phone;
        const char* typed;
        const char* message;   // "" accepted
    };
    const Case cases[] = {
        {"a dash typed, an extension's number", 10, "3222-1235", "Telefone já cadastrado!"},
        {"its own number", 10, "32221234", ""},
        {"an extension, another extension number", 11, "32221236", ""},
        {"a highlight's number", 10, "32230001", ""},
        {"another DDD", 10, "32221235", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Outcome out;   // written by the form's thread: outlives the driver
        Driver d;
        open(d, c.phone, ChangeRecord, &out);
        auto w = d.window("Editar");
        if (std::string(c.label) == "another DDD") w.enter("DDD", "47");
        w.enter(Number, c.typed);
        if (*c.message) {
            ASSERT_TRUE(d.hasMessage());
            EXPECT_EQ(d.message().caption, "Aviso");
            EXPECT_EQ(answer(d), c.message);
            EXPECT_EQ(w.focused(), "");   // back on the number
        } else {
            EXPECT_FALSE(d.hasMessage()) << answer(d);
        }
        w.press("&Cancela");
    }
    // An extension with the same extension number.
    Outcome out;   // written by the form's thread: outlives the driver
    Driver d;
    exec("UPDATE lumo.telefones SET ramal=12 WHERE id_telefone=12");
    open(d, 11, ChangeRecord, &out);
    auto w = d.window("Editar");
    w.enter(Number, "3222-1236");
    EXPECT_EQ(answer(d), "Telefone/Ramal já cadastrado!");
    w.press("&Cancela");
    EXPECT_EQ(row(11), "1|-|48|32221235|R|12|P|-");
}

// DDD 0 is refused for an ordinary number only; a type other than an
// extension has no extension; a number too long for its picture shows raw.
TEST_F(Telefones, DddExtensionAndPictureRules) {
    Outcome out;   // written by the form's thread: outlives the driver
    Driver d;
    open(d, 10, ChangeRecord, &out);
    auto w = d.window("Editar");
    w.enter("DDD", "0");
    w.press("&Ok");
    EXPECT_EQ(answer(d), "Informe o DDD do telefone.");
    EXPECT_TRUE(w.open());
    EXPECT_EQ(w.focused(), "Telefone:");   // the DDD
    EXPECT_EQ(row(10), "1|-|48|32221234|T|0|A|-");
    w.press("&Cancela");

    // The toll-free highlight phone keeps DDD 0.
    open(d, 21, ChangeRecord, &out);
    w = d.window("Editar");
    EXPECT_EQ(w.shows(Number), "0800-123-4567");
    w.enter("DDD", "0");
    w.press("&Ok");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_FALSE(w.open());
    EXPECT_EQ(row(21), "-|1|0|08001234567|T|0|D|2");

    // An extension made an ordinary line loses its extension.
    open(d, 11, ChangeRecord, &out);
    w = d.window("Editar");
    EXPECT_TRUE(w.enabled("Ramal:"));
    EXPECT_EQ(w.shows("Ramal:"), "12");
    w.choose("Tipo:", " Telefone");
    EXPECT_FALSE(w.enabled("Ramal:"));
    EXPECT_EQ(w.shows("Ramal:"), "");
    w.press("&Ok");
    EXPECT_FALSE(w.open());
    EXPECT_EQ(row(11), "1|-|48|32221235|T|0|P|-");

    // Too long for the ordinary picture: stored reduced, shown as stored.
    openNew(d, 0, &out);
    w = d.window("Novo");
    w.enter(Number, "3222 12345678");
    EXPECT_EQ(w.shows(Number), "322212345678");
    w.press("&Ok");
    EXPECT_FALSE(w.open());
    EXPECT_EQ(newest(), "1|-|48|322212345678|T|0|A|0");
}

// Another station saves the same number between the check and the save:
// the database refuses it, warning 24 names the key, nothing is told and
// the form keeps the input. Both unique indexes give the same description.
TEST_F(Telefones, NumberSavedMeanwhileIsRefusedByTheDatabase) {
    struct Case {
        rt::Long highlight;
        const char* other;
    };
    const Case cases[] = {
        {0, "INSERT INTO lumo.telefones (id_assinante, ddd, telefone) VALUES (1, 48, '32225555')"},
        {1, "INSERT INTO lumo.telefones (id_destaque, ddd, telefone, listar, ordem) VALUES (1, 48, '32225555', 'D', 9)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.highlight);
        exec("DELETE FROM lumo.telefones WHERE telefone='32225555'");
        Outcome out;   // written by the form's thread: outlives the driver
        Driver d;
        openNew(d, c.highlight, &out, "x");
        auto w = d.window("Novo");
        w.enter(Number, "3222-5555");
        exec(c.other);
        w.press("&Ok");
        ASSERT_TRUE(d.hasMessage());
        EXPECT_EQ(answer(d), "Impossivel gravar registro, chave duplicada ao gravar: DDD + Telefone + Ramal");
        EXPECT_TRUE(w.open());
        EXPECT_EQ(w.shows(Number), "3222-5555");
        w.press("&Cancela");
        EXPECT_EQ(out.description, "x");
        EXPECT_EQ(out.flag, 0);
        EXPECT_EQ(one("SELECT count(*) FROM lumo.telefones WHERE telefone='32225555'"), "1");
    }
}

// A phone another station changed since the form read it: warning 38, the
// other station's row shown, nothing written and nothing told.
TEST_F(Telefones, ChangedByAnotherStationWritesAndTellsNothing) {
    Outcome out;
    Driver d;
    open(d, 10, ChangeRecord, &out, "x");
    auto w = d.window("Editar");
    w.enter(Number, "32229999");
    exec("UPDATE lumo.telefones SET descricao='Loja' WHERE id_telefone=10");
    w.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_NE(answer(d).find("alterado por outra estação"), std::string::npos);
    EXPECT_TRUE(w.open());
    EXPECT_EQ(w.shows("Descrição:"), "Loja");
    w.press("&Cancela");
    EXPECT_EQ(out.description, "x");
    EXPECT_EQ(out.flag, 0);
    EXPECT_EQ(row(10), "1|-|48|32221234|T|0|A|-");
}

// Delete without a window, telling nothing; view mode; a full highlight.
TEST_F(Telefones, DeleteViewAndTheOrderLimit) {
    Outcome out;   // written by the form's thread: outlives the driver
    Driver d;
    open(d, 10, DeleteRecord, &out, "x");
    ASSERT_TRUE(d.hasMessage());
    d.answer(rt::ui::Ok);
    EXPECT_EQ(out.response, RequestCompleted);
    EXPECT_EQ(out.description, "x");
    EXPECT_EQ(one("SELECT count(*) FROM lumo.telefones WHERE id_telefone=10"), "0");

    open(d, 11, ViewRecord, &out);
    auto w = d.window("View Record");
    EXPECT_FALSE(w.visible("&Ok"));
    EXPECT_TRUE(w.readOnly(Number));
    w.press("&Cancela");
    EXPECT_EQ(out.response, RequestCancelled);

    exec("INSERT INTO lumo.telefones (id_destaque, ddd, telefone, listar, ordem) "
         "SELECT 1, 11, n::text, 'D', n FROM generate_series(3, 255) n");
    openNew(d, 1, &out);
    EXPECT_EQ(answer(d), "Limite de 255 telefones por destaque atingido!");
    EXPECT_FALSE(d.hasWindow("Novo"));
    EXPECT_EQ(out.response, RequestCancelled);
}

}  // namespace
