// The highlight form through the headless driver, run as the subscriber form
// runs it: its own phones renumbered at every opening, listed with the
// subscriber's listed phones ("*"), moved up and down in one transaction,
// changed through the phone form in every mode; the highlight saved with
// its own address or NULLs, and deleted with its own phones or not at all.
#include "directory/lumodest.h"
#include "tests/directory/support.h"

using rt::ui::headless::Driver;
using namespace registers;

namespace {

constexpr const char* Up = "▲";
constexpr const char* Down = "▼";

class Destaques : public dirtest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        if (IsSkipped()) return;
        if (!HasFatalFailure()) seedSubscriber();
    }
    void TearDown() override {
        if (IsSkipped()) return;
        exec("DROP TRIGGER IF EXISTS falha ON lumo.telefones; DROP TRIGGER IF EXISTS falha ON lumo.destaques;"
             "DROP FUNCTION IF EXISTS lumo.falha()");
    }
    static void open(Driver& d, rt::Long id, rt::Long request, Outcome* out) {
        runChild(d, UPDATELUMODEST, 1, [id] { loadRow(lumodest, lumodest.rec.id_destaque, id); }, request, out);
    }
    // Highlight 2 of subscriber 1 with own phones 30..34 holding the orders given.
    static void highlightWithOrders(const std::string& orders) {
        exec("INSERT INTO lumo.destaques (id_destaque, id_assinante, nome, tipo, id_municipio) VALUES "
             "(2, 1, 'Ana Dois', 'I', 1);"
             "INSERT INTO lumo.telefones (id_telefone, id_destaque, ddd, telefone, listar, ordem) "
             "SELECT 29 + i, 2, 48, (33330000 + i)::text, 'D', o FROM unnest(ARRAY[" + orders +
             "]::smallint[]) WITH ORDINALITY AS u(o, i)");
    }
    // Ids of highlight 2's own phones in printing order, with their orders.
    static std::vector<std::string> orders(rt::Long highlight = 2) {
        return column("SELECT id_telefone || ':' || coalesce(ordem::text, '-') FROM lumo.telefones WHERE id_destaque=" +
                      std::to_string(highlight) + " ORDER BY ordem, id_telefone");
    }
    // A trigger that refuses updates (or deletes) of `table` rows matching `when`.
    static void failing(const std::string& table, const std::string& event, const std::string& when) {
        exec("CREATE FUNCTION lumo.falha() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
             "RAISE EXCEPTION 'falha de teste'; END $$;"
             "CREATE TRIGGER falha BEFORE " + event + " ON " + table + " FOR EACH ROW WHEN (" + when +
             ") EXECUTE FUNCTION lumo.falha()");
    }
};

TEST_F(Destaques, OwnPhonesRenumberedAtEveryOpeningAndListedWithTheSubscribers) {
    highlightWithOrders("1, 3, 3, 7, NULL");
    exec("UPDATE lumo.telefones SET telefone='08001234567' WHERE id_telefone=31");
    Outcome out;
    Driver d;
    open(d, 2, ViewRecord, &out);   // view mode renumbers too
    auto w = d.window("View Record");
    EXPECT_EQ(orders(), (std::vector<std::string>{"30:1", "31:2", "32:3", "33:4", "34:5"}));
    // The subscriber's phone listed in both listings follows, marked; the
    // one of the own listing only is not there.
    auto rows = w.rows("list");
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"48", "  3333-0001", "T", "", "D"}));
    EXPECT_EQ(rows[1][1], "0800-123-4567");
    EXPECT_EQ(rows[5], (std::vector<std::string>{"48", "  3222-1234", "T", "", "A*"}));
    // The step locator: a digit moves to the first phone of that order or after.
    w.focus("list");
    w.typeHere("4");
    EXPECT_EQ(w.highlighted("list"), 3);
    w.press("&Fechar");
    EXPECT_EQ(out.response, RequestCancelled);

    // Another station's half-done move (two phones share a number) is mended
    // at the next opening, by id.
    exec("UPDATE lumo.telefones SET ordem=2 WHERE id_telefone=32");
    open(d, 2, ChangeRecord, &out);
    EXPECT_EQ(orders(), (std::vector<std::string>{"30:1", "31:2", "32:3", "33:4", "34:5"}));
    d.window("Editar").press("&Fechar");
}

TEST_F(Destaques, MovesSwapNeighboursInOneTransaction) {
    highlightWithOrders("1, 2, 3");
    Outcome out;
    Driver d;
    open(d, 2, ChangeRecord, &out);
    auto w = d.window("Editar");
    const std::vector<std::string> start = {"30:1", "31:2", "32:3"};
    // Up on the first and down on the last change nothing and say nothing.
    w.highlight("list", 0);
    w.press(Up);
    w.highlight("list", 2);
    w.press(Down);
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(orders(), start);
    // Down on the first swaps it with the second; the list follows.
    w.highlight("list", 0);
    w.press(Down);
    EXPECT_EQ(orders(), (std::vector<std::string>{"31:1", "30:2", "32:3"}));
    EXPECT_EQ(w.rows("list")[0][1], "  3333-0002");
    // The subscriber's phone has no order here: moves, changes and deletes are refused.
    struct Refusal {
        const char* button;
        const char* message;
    };
    for (const Refusal& r : {Refusal{Up, "Só permitido definir ordem em telefones registrados no destaque!"},
                             Refusal{Down, "Só permitido definir ordem em telefones registrados no destaque!"},
                             Refusal{"&Editar", "Operação não permitida!"},
                             Refusal{"E&xcluir", "Operação não permitida!"}}) {
        SCOPED_TRACE(r.button);
        w.highlight("list", 3);
        w.press(r.button);
        EXPECT_EQ(answer(d), r.message);
        EXPECT_FALSE(d.hasWindow("Editar") && d.window("Editar").id() != w.id());
    }
    EXPECT_EQ(one("SELECT count(*) FROM lumo.telefones WHERE id_telefone=10"), "1");

    // A move whose second statement fails changes nothing.
    failing("lumo.telefones", "UPDATE", "NEW.id_telefone = 32");
    w.highlight("list", 2);
    w.press(Up);
    ASSERT_TRUE(d.hasMessage());
    EXPECT_NE(answer(d).find("falha de teste"), std::string::npos);
    EXPECT_EQ(orders(), (std::vector<std::string>{"31:1", "30:2", "32:3"}));
    w.press("&Fechar");
}

TEST_F(Destaques, PhonesThroughThePhoneFormInEveryMode) {
    Outcome out;
    Driver d;
    open(d, 1, ViewRecord, &out);
    auto w = d.window("View Record");
    EXPECT_FALSE(w.visible("&Ok"));
    EXPECT_TRUE(w.readOnly("Nome:"));
    // A new phone of the highlight: listed under it, the next order.
    ASSERT_TRUE(w.enabled("&Novo"));
    w.press("&Novo");
    auto phone = d.window("Novo");
    EXPECT_EQ(phone.shows("Listar:"), "Destaque");
    phone.enter("Telefone", "3222-1234");   // the subscriber's number: accepted
    phone.press("&Ok");
    EXPECT_FALSE(d.hasMessage()) << answer(d);
    EXPECT_EQ(orders(1), (std::vector<std::string>{"20:1", "21:2", "101:3"}));
    EXPECT_EQ(w.rows("list").size(), 4u);
    // Twice in one highlight is refused by the database.
    w.press("&Novo");
    phone = d.window("Novo");
    phone.enter("Telefone", "32221234");
    phone.press("&Ok");
    EXPECT_EQ(answer(d), "Impossivel gravar registro, chave duplicada ao gravar: DDD + Telefone + Ramal");
    phone.press("&Cancela");
    // An own phone is deleted through the phone form.
    w.highlight("list", 0);
    w.press("E&xcluir");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(orders(1), (std::vector<std::string>{"21:2", "101:3"}));
    w.press("&Fechar");

    // The same number in another highlight is accepted.
    exec("INSERT INTO lumo.destaques (id_destaque, id_assinante, nome, tipo, id_municipio) VALUES (3, 1, 'Web', 'W', 1)");
    open(d, 3, ChangeRecord, &out);
    w = d.window("Editar");
    w.press("&Novo");
    phone = d.window("Novo");
    phone.enter("Telefone", "32221234");
    phone.press("&Ok");
    EXPECT_FALSE(d.hasMessage()) << answer(d);
    EXPECT_EQ(orders(3), (std::vector<std::string>{"103:1"}));   // 102 went to the refused insert
    w.press("&Fechar");
}

TEST_F(Destaques, NewHighlightAndItsOwnAddress) {
    exec("INSERT INTO lumo.tipologr (abrev, descricao) VALUES ('AV', 'Avenida'), ('R', 'Rua')");
    Outcome out;
    Driver d;
    runChild(d, UPDATELUMODEST, 1, [] {
        lumodest.clear();
        lumodest.rec.id_assinante = 1;
    }, InsertRecord, &out);
    auto w = d.window("Novo");
    EXPECT_FALSE(w.enabled("&Novo"));
    EXPECT_EQ(w.shows("Município:"), "000001");
    EXPECT_EQ(w.items("Tipo Logradouro"), (std::vector<std::string>{"AV", "R"}));
    // Only the subscriber's listed phone: no own phone yet.
    EXPECT_EQ(shown(w, 4), (std::vector<std::string>{"A*"}));
    // An unknown municipality opens the picker; cancelled, the focus is back on the field.
    w.enter("Município:", "99");
    auto picker = d.window("Municípios");
    picker.press("&Fechar");
    EXPECT_FALSE(picker.open());
    EXPECT_EQ(w.focused(), "Município:");
    w.enter("Município:", "1");
    EXPECT_EQ(w.shows("Município:"), "000001");
    w.enter("Nome:", "Ana Três");
    w.press("&Ok");
    EXPECT_TRUE(w.open());   // no type yet
    EXPECT_EQ(w.focused(), "Tipo:");
    w.choose("Tipo:", " Impresso");
    w.press("Informar endereço diferente para o destaque");
    EXPECT_TRUE(w.enabled("Endereço"));
    w.choose("Tipo Logradouro", "AV");
    w.enter("Endereço", "Brasil");
    w.enter("Número", "100");
    w.press("Informar endereço diferente para o destaque");   // cleared again
    EXPECT_FALSE(w.enabled("Endereço"));
    w.press("&Ok");
    EXPECT_FALSE(d.hasMessage()) << answer(d);
    EXPECT_FALSE(w.open());
    EXPECT_EQ(out.response, RequestCompleted);
    EXPECT_EQ(one("SELECT id_assinante || '|' || rtrim(nome) || '|' || tipo || '|' || id_municipio || '|' || "
                  "inf_endereco || '|' || (tipologr IS NULL AND endereco IS NULL AND numero IS NULL) "
                  "FROM lumo.destaques WHERE id_destaque=101"),
              "1|Ana Três|I|1|0|true");
}

TEST_F(Destaques, DeletedWithItsOwnPhonesOrNotAtAll) {
    failing("lumo.destaques", "DELETE", "true");
    Outcome out;
    Driver d;
    open(d, 1, DeleteRecord, &out);
    ASSERT_TRUE(d.hasMessage());
    d.answer(rt::ui::Ok);                  // warning 32
    ASSERT_TRUE(d.hasMessage());
    d.answer(rt::ui::Ok);                  // warning 17 of the failed delete
    ASSERT_TRUE(d.hasMessage());
    d.answer(rt::ui::No);                  // warning 18: no retry
    EXPECT_EQ(out.response, RequestCancelled);
    EXPECT_EQ(orders(1), (std::vector<std::string>{"20:1", "21:2"}));
    EXPECT_EQ(one("SELECT count(*) FROM lumo.destaques WHERE id_destaque=1"), "1");

    exec("DROP TRIGGER falha ON lumo.destaques");
    open(d, 1, DeleteRecord, &out);
    d.answer(rt::ui::Ok);
    EXPECT_FALSE(d.hasMessage()) << answer(d);
    EXPECT_EQ(out.response, RequestCompleted);
    EXPECT_TRUE(orders(1).empty());
    EXPECT_EQ(one("SELECT count(*) FROM lumo.destaques"), "0");
    EXPECT_EQ(one("SELECT count(*) FROM lumo.telefones WHERE id_assinante=1"), "2");
}

}  // namespace
