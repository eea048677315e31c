// The neighbourhoods register and the reassignment through the headless
// driver: one municipality at a time (remembered), the name search, the
// duplicate rule within a municipality, the municipality lookup, the refusal
// to delete a neighbourhood in use, and the reassignment moving every
// subscriber in one transaction or nothing when it fails part-way.
#include <algorithm>
#include <tuple>

#include "data/tables/lumo.h"
#include "directory/lumobair.h"
#include "directory/remanejo.h"
#include "runtime/ini/ini.h"
#include "runtime/proc/registry.h"
#include "tests/directory/support.h"

using rt::ui::headless::Driver;

namespace {

// The list's entries, named with their colons apart from their tabs.
constexpr const char* NomeEntry = "Nome:";
constexpr const char* IdEntry = "Id:";

// The window tests seed two municipalities and open the list, with the municipality usually
// written to the ini file beforehand because the list reads it on opening. Two other tests call
// the reassignment directly, without a driver, and check its progress calls, the recorded messages
// and the tables. The last one goes through the reassignment window instead, reached from the
// list.
class Bairros : public dirtest::Fixture {
protected:
    // The lumobair record is shared with the list: it is cleared before the run, and its id
    // afterwards is what a picker chose.
    static void startList(Driver& d, rt::Long request = 0, rt::Long* response = nullptr, rt::Long* chosen = nullptr) {
        runList(d, "BROWSELUMOBAIR", BROWSELUMOBAIR, [] { lumobair.clear(); },
                [] { return lumobair.rec.id_bairro; }, request, response, chosen);
    }
    // The ids are written out so that tests can name them. Explicit ids do not advance the
    // sequence, so setval moves it to 8 and the next new row gets 9; without that, an insert from
    // the form would draw an id already taken.
    static void seed() {
        exec("INSERT INTO lumo.municipios (id_municipio, nome, estado) VALUES (1, 'Alpha', 'SC'), (2, 'Beta', 'PR');"
             "INSERT INTO lumo.bairros (id_bairro, id_municipio, nome) VALUES "
             "(1, 1, 'Centro'), (2, 1, 'São Cristóvão'), (3, 1, 'Sao Luiz'), (4, 1, 'Jardim América'), "
             "(5, 1, 'Parque Jardim'), (6, 1, 'Santa Mônica'), (7, 2, 'São Pedro'), (8, 2, 'Jardim Beta');"
             "SELECT setval('lumo.bairros_id_bairro_seq', 8)");
    }
    // The ids run from firstId without gaps, so (2, 3, 3001) gives 3001 to 3003. Ranges used in
    // one test must not overlap. The municipality is looked up from the neighbourhood, which keeps
    // the two columns in agreement.
    static void subscribers(int bairro, int count, int firstId) {
        exec("INSERT INTO lumo.assinantes (id_assinante, nome, id_bairro, id_municipio) SELECT n, 'Assinante ' || n, " +
             std::to_string(bairro) + ", (SELECT id_municipio FROM lumo.bairros WHERE id_bairro=" +
             std::to_string(bairro) + ") FROM generate_series(" + std::to_string(firstId) + ", " +
             std::to_string(firstId + count - 1) + ") n");
    }
};

TEST_F(Bairros, OneMunicipalityAtATimeRememberedForTheListAndTheForm) {
    seed();
    Driver d;
    startList(d);
    auto w = d.window("Bairros");
    // No municipality chosen yet: nothing, whatever the search.
    w.enter(NomeEntry, "%");
    EXPECT_TRUE(w.rows("list").empty());
    EXPECT_EQ(w.items("Município"), (std::vector<std::string>{"Alpha", "Beta"}));
    // The "%" entered earlier is still in the field, so choosing a municipality lists its rows at
    // once.
    w.choose("Município", "Beta");
    EXPECT_EQ(shown(w), (std::vector<std::string>{"Jardim Beta", "São Pedro"}));
    EXPECT_EQ(rt::ini::get("vrklumo.ini", "Bairros", "Município"), "2");
    w.press("&Fechar");

    startList(d);
    w = d.window("Bairros");
    EXPECT_EQ(w.shows("Município"), "Beta");
    EXPECT_TRUE(w.rows("list").empty());   // the name tab waits for a search
    // On this list an empty entry shows all rows of the municipality, here the two of Beta.
    w.enter(NomeEntry, "");
    EXPECT_EQ(shown(w).size(), 2u);
    // A new neighbourhood starts in that municipality, as a "Bairro".
    w.press("&Novo");
    auto form = d.window("Novo");
    EXPECT_EQ(form.shows("Município:"), "000002");
    form.enter("Nome:", "Vila Nova");
    form.press("&OK");
    EXPECT_FALSE(form.open());
    // The two columns are joined into one value: municipality 2 and type "B", neither of them
    // typed by the user.
    EXPECT_EQ(one("SELECT id_municipio || tipo FROM lumo.bairros WHERE nome='Vila Nova'"), "2B");
    w.press("&Fechar");
}

TEST_F(Bairros, NameSearchInCapitalsWithoutAccents) {
    seed();
    rt::ini::put("vrklumo.ini", "Bairros", "Município", "1");
    Driver d;
    startList(d);
    auto w = d.window("Bairros");
    EXPECT_TRUE(w.rows("list").empty());
    // Going into the search field and back to the window searches nothing yet.
    w.focus(NomeEntry);
    // Leaving the field without entering a text must not count as an empty search, which would
    // list everything and put "%" in the field.
    w.activate();
    EXPECT_TRUE(w.rows("list").empty());
    EXPECT_EQ(w.shows(NomeEntry), "");
    // "SAO" finds both spellings, with and without the tilde. "%JARDIM" gets no "%" added, so the
    // name must end there and "Jardim América" is left out. "s" finds three names here; "São
    // Pedro" also begins with it but belongs to municipality 2.
    const std::vector<std::tuple<std::string, std::string, std::vector<std::string>>> cases = {
        {"SAO", "SAO%", {"Sao Luiz", "São Cristóvão"}},
        {"%JARDIM", "%JARDIM", {"Parque Jardim"}},  // a text holding "%" is the whole pattern
        {"s", "s%", {"Santa Mônica", "Sao Luiz", "São Cristóvão"}},
        {"Z", "Z%", {}},
    };
    for (const auto& [text, field, names] : cases) {
        SCOPED_TRACE(text);
        w.enter(NomeEntry, text);
        EXPECT_EQ(w.shows(NomeEntry), field);
        auto got = shown(w);
        // The order is not under test here, so both lists are sorted the same way before
        // comparing.
        std::sort(got.begin(), got.end());
        auto want = names;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
    // The Id tab positions by id within the municipality.
    w.tab("Id");
    w.enter(IdEntry, "4");
    int h = w.highlighted("list");
    // A negative line would turn into a huge index in the cast below, so the test stops here if no
    // row is highlighted.
    ASSERT_GE(h, 0);
    EXPECT_EQ(w.rows("list")[static_cast<std::size_t>(h)][1], "Jardim América");
}

TEST_F(Bairros, NameIsUniqueWithinItsMunicipality) {
    seed();
    rt::ini::put("vrklumo.ini", "Bairros", "Município", "1");
    Driver d;
    startList(d);
    auto w = d.window("Bairros");
    struct Case {
        const char* nome;
        const char* municipio;
        bool refused;
    };
    // The same name is judged by municipality: "centro" is refused in 1, where "Centro" exists,
    // and accepted in 2. "São Pedro" is the reverse, already present in 2 and new in 1. "Centro
    // Histórico" shows that a shared beginning is no duplicate.
    const Case cases[] = {
        {"centro", "1", true},
        {"SAO CRISTOVAO", "1", true},
        {"Centro Histórico", "1", false},
        {"centro", "2", false},     // another municipality
        {"São Pedro", "1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nome + std::string(" in ") + c.municipio);
        w.press("&Novo");
        auto form = d.window("Novo");
        // The municipality is entered first because the duplicate check runs when the name is
        // entered and needs to know where to look.
        form.enter("Município:", c.municipio);
        form.enter("Nome:", c.nome);
        if (c.refused) {
            ASSERT_TRUE(d.hasMessage());
            EXPECT_EQ(d.message().caption, "Aviso");
            EXPECT_EQ(answer(d), "Bairro já cadastrado!");
            EXPECT_EQ(form.focused(), "Nome:");
            form.press("&Cancelar");
            answer(d, rt::ui::Yes);
        } else {
            EXPECT_FALSE(d.hasMessage());
            form.press("&OK");
            EXPECT_FALSE(d.hasMessage());
        }
        EXPECT_FALSE(form.open());
    }
    // Eight seeded rows plus the three accepted ones.
    EXPECT_EQ(one("SELECT count(*) FROM lumo.bairros"), "11");

    // A change that keeps the name does not find itself.
    w.tab("Id");
    w.highlight("list", 0);
    w.press("&Editar");
    auto form = d.window("Editar");
    EXPECT_EQ(form.shows("Nome:"), "Centro");
    form.enter("Nome:", "Centro");
    EXPECT_FALSE(d.hasMessage());
    // The leading blank belongs to the text of the entry, so it has to be given here as well.
    form.choose("Tipo:", " Localidade");
    form.press("&OK");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(one("SELECT tipo FROM lumo.bairros WHERE id_bairro=1"), "L");
    // A blank name is never saved: Ok says so.
    w.highlight("list", 0);
    w.press("&Editar");
    form = d.window("Editar");
    form.enter("Nome:", "");
    // Entering the blank name raises no message; it is OK that refuses it, keeps the form open and
    // returns to the field.
    form.press("&OK");
    EXPECT_EQ(answer(d), "Preencha o campo \"Nome\".");
    EXPECT_TRUE(form.open());
    EXPECT_EQ(form.focused(), "Nome:");
    form.press("&Cancelar");
    answer(d, rt::ui::Yes);
    // The stored name is untouched after the cancelled change.
    EXPECT_EQ(one("SELECT nome FROM lumo.bairros WHERE id_bairro=1"), "Centro");
}

TEST_F(Bairros, AnUnknownMunicipalityOpensThePicker) {
    seed();
    rt::ini::put("vrklumo.ini", "Bairros", "Município", "1");
    Driver d;
    startList(d);
    auto w = d.window("Bairros");
    w.press("&Novo");
    auto form = d.window("Novo");
    // No municipality has id 99, so leaving the field opens the municipalities list for a choice
    // instead of giving an error message.
    form.enter("Município:", "99");
    ASSERT_TRUE(d.hasWindow("Municípios"));
    auto picker = d.window("Municípios");
    EXPECT_TRUE(picker.visible("&Selecionar"));
    // "Bet" leaves Beta as the one match, and its id 2 replaces the 99 in the form.
    picker.enter("Nome:", "Bet");
    picker.press("&Selecionar");
    EXPECT_EQ(form.shows("Município:"), "000002");
    form.press("&Cancelar");
    answer(d, rt::ui::Yes);
}

TEST_F(Bairros, InUseIsNotDeleted) {
    seed();
    // Neighbourhood 1 gets two subscribers; the others in the list stay free.
    subscribers(1, 2, 1);
    rt::ini::put("vrklumo.ini", "Bairros", "Município", "1");
    Driver d;
    startList(d);
    auto w = d.window("Bairros");
    w.tab("Id");
    w.highlight("list", 0);
    w.press("E&xcluir");
    EXPECT_EQ(answer(d),
              "Este bairro não pode ser excluído: está em uso por assinantes.|"
              "Use \"Remanejar\" para mover os assinantes para outro bairro.");
    // The refusal is the end of it: no delete question follows.
    EXPECT_FALSE(d.hasMessage());
    w.highlight("list", 1);
    w.press("E&xcluir");
    EXPECT_EQ(answer(d, rt::ui::Ok), "Você deseja excluir o registro marcado.  Pressione Ok para confirmar.");
    // The ids are joined into one text, so a single comparison shows that 2 is gone and that 1 is
    // still there.
    EXPECT_EQ(one("SELECT string_agg(id_bairro::text, ',' ORDER BY id_bairro) FROM lumo.bairros WHERE id_municipio=1"),
              "1,3,4,5,6");
}

TEST_F(Bairros, ReassignmentMovesEverySubscriberAndDeletesTheOrigin) {
    seed();
    subscribers(1, 2500, 1);
    // Subscribers of a neighbourhood that takes no part, to show that the move leaves them where
    // they are.
    subscribers(2, 3, 3001);
    std::vector<rt::Long> steps;
    EXPECT_TRUE(lumo3::reassignNeighbourhood(1, 3, [&](rt::Long moved) { steps.push_back(moved); }));
    // The callback receives the running total after each batch of up to 1000: two full batches,
    // then the remaining 500 bring it to 2500.
    EXPECT_EQ(steps, (std::vector<rt::Long>{1000, 2000, 2500}));
    EXPECT_EQ(one("SELECT count(*) FROM lumo.assinantes WHERE id_bairro=3"), "2500");
    EXPECT_EQ(one("SELECT count(*) FROM lumo.assinantes WHERE id_bairro=2"), "3");
    EXPECT_EQ(one("SELECT count(*) FROM lumo.bairros WHERE id_bairro=1"), "0");
    // With no driver running, boxes are recorded instead of shown. A successful move records none.
    EXPECT_TRUE(rt::ui::recordedMessages().empty());
}

TEST_F(Bairros, ReassignmentThatFailsPartWayChangesNothing) {
    seed();
    subscribers(1, 2500, 1);
    // The trigger fails on the update of subscriber 2200. Two batches, 2000 rows, are already
    // moved by then, so the test reaches the case where earlier work has to be undone.
    exec("CREATE FUNCTION lumo.t_falha() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
         "RAISE EXCEPTION 'falha simulada'; END $$;"
         "CREATE TRIGGER t_falha BEFORE UPDATE ON lumo.assinantes FOR EACH ROW "
         "WHEN (NEW.id_assinante = 2200) EXECUTE FUNCTION lumo.t_falha()");
    std::vector<rt::Long> steps;
    EXPECT_FALSE(lumo3::reassignNeighbourhood(1, 3, [&](rt::Long moved) { steps.push_back(moved); }));
    // The failing batch reports no progress, so the total stops at 2000.
    EXPECT_EQ(steps, (std::vector<rt::Long>{1000, 2000}));
    auto shownBoxes = rt::ui::recordedMessages();
    ASSERT_EQ(shownBoxes.size(), 1u);
    // The text of the database error must reach the user's message.
    EXPECT_NE(shownBoxes[0].text.find("falha simulada"), std::string::npos);
    // Removed before the second attempt, which would otherwise fail on the same row.
    exec("DROP TRIGGER t_falha ON lumo.assinantes; DROP FUNCTION lumo.t_falha()");
    // All 2500 are back, including the 2000 already reported as moved, so the batches share one
    // transaction and are not committed one by one.
    EXPECT_EQ(one("SELECT count(*) FROM lumo.assinantes WHERE id_bairro=1"), "2500");
    EXPECT_EQ(one("SELECT count(*) FROM lumo.bairros WHERE id_bairro=1"), "1");
    // The thread's connection is usable again, outside any transaction.
    EXPECT_TRUE(lumo3::reassignNeighbourhood(1, 3));
    EXPECT_EQ(one("SELECT count(*) FROM lumo.assinantes WHERE id_bairro=3"), "2500");
}

TEST_F(Bairros, ReassignmentWindow) {
    seed();
    // Neighbourhood 2 has something to move, 7 lies in the other municipality, and 3 has no
    // subscribers. Each part below relies on one of these.
    subscribers(2, 3, 1);
    subscribers(7, 1, 10);
    // The registered name is spelled this way, and the lookup has to use the same spelling.
    EXPECT_TRUE(rt::proc::exists("REMANEJOBAIIRO"));
    rt::ini::put("vrklumo.ini", "Bairros", "Município", "1");
    Driver d;
    startList(d);
    auto list = d.window("Bairros");
    list.press("&Remanejar");
    ASSERT_TRUE(d.hasWindow("Remanejar Bairros"));
    EXPECT_TRUE(list.open());
    auto w = d.window("Remanejar Bairros");

    // An origin without subscribers: only the message, nothing deleted.
    w.enter("Bairro origem:", "3");
    // Destination 1 stays in the field for the steps that follow; they change just the origin.
    w.enter("Bairro Destino:", "1");
    w.press("&Converter");
    EXPECT_EQ(answer(d), "Este bairro nao está vinculado a nenhum assinate!");
    EXPECT_EQ(one("SELECT count(*) FROM lumo.bairros WHERE id_bairro=3"), "1");

    // The same neighbourhood twice, or neighbourhoods of two municipalities: refused.
    w.enter("Bairro origem:", "1");
    w.press("&Converter");
    // Neighbourhood 1 has no subscribers yet either, but the answer is about the equal ids, so
    // that check comes before the count.
    EXPECT_EQ(answer(d), "O bairro de destino deve ser diferente do bairro de origem.");
    w.enter("Bairro origem:", "7");
    w.press("&Converter");
    // Origin 7 belongs to municipality 2 and destination 1 to municipality 1. Its one subscriber
    // must stay where it was.
    EXPECT_EQ(answer(d), "Os bairros de origem e de destino são de municípios diferentes.");
    EXPECT_EQ(one("SELECT count(*) FROM lumo.assinantes WHERE id_bairro=7"), "1");

    // Three subscribers: the question shows the count; No changes nothing.
    w.enter("Bairro origem:", "2");
    w.press("&Converter");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "A quantidade de bairros encontrados com este endereço foi 3!|"
                                "Você deseja substituí-los e excluir o cadastro deste bairro?");
    d.answer(rt::ui::No);
    EXPECT_EQ(one("SELECT count(*) FROM lumo.assinantes WHERE id_bairro=2"), "3");
    // After No, both fields still hold their values, so pressing the button again asks the same
    // question.
    w.press("&Converter");
    d.answer(rt::ui::Yes);
    EXPECT_FALSE(d.hasMessage());
    // The three subscribers are now in the destination, and the emptied origin is deleted with the
    // move.
    EXPECT_EQ(one("SELECT count(*) FROM lumo.assinantes WHERE id_bairro=1"), "3");
    EXPECT_EQ(one("SELECT count(*) FROM lumo.bairros WHERE id_bairro=2"), "0");
    EXPECT_TRUE(w.open());

    // An unknown id opens the neighbourhoods list to pick one.
    w.enter("Bairro origem:", "999");
    // The list that opened the reassignment has the same caption, so the picker is taken as the
    // active window rather than looked up by name.
    ASSERT_EQ(d.active().caption(), "Bairros");
    auto picker = d.active();
    // Within municipality 1 just "Jardim América", id 4, begins with this text. "Jardim Beta"
    // belongs to the other municipality.
    picker.enter(NomeEntry, "Jardim");
    picker.press("&Selecionar");
    EXPECT_EQ(w.shows("Bairro origem:"), "000004");

    // A missing destination whose picker is closed without a choice: refused,
    // and both ids stay as typed for the user to mend.
    w.enter("Bairro Destino:", "998");
    ASSERT_EQ(d.active().caption(), "Bairros");
    d.active().press("&Fechar");
    EXPECT_EQ(w.shows("Bairro origem:"), "000004");
    EXPECT_EQ(w.shows("Bairro Destino:"), "000998");
    // The focus returns to the field that could not be resolved.
    EXPECT_EQ(w.focused(), "Bairro Destino:");
    w.press("&Converter");
    // The unknown destination is reported without asking to move anything, and the ids in both
    // fields survive this second refusal too.
    EXPECT_EQ(answer(d), "Informe o bairro de destino.");
    EXPECT_EQ(w.shows("Bairro origem:"), "000004");
    EXPECT_EQ(w.shows("Bairro Destino:"), "000998");
    w.press("&Fechar");
    EXPECT_FALSE(w.open());
}

}  // namespace
