// The directory municipalities register through the headless driver: the
// name-and-state duplicate rule, the name search, the statistics tab, the
// refusal to delete a municipality in use and the picker.
#include "data/tables/lumo.h"
#include "directory/lumomun.h"
#include "runtime/proc/registry.h"
#include "tests/directory/support.h"

using rt::ui::headless::Driver;
using rt::ui::headless::Screen;

namespace {

// The list's entries, named with their colons apart from their tabs.
constexpr const char* NomeEntry = "Nome:";
constexpr const char* IdEntry = "Id:";

// There is no SetUp here: each test that needs rows calls seed itself, before the list opens. The
// list and its form share the global lumomun record.
class Municipios : public dirtest::Fixture {
protected:
    // The first lambda clears the shared record before the list runs; the second reads the id left
    // in it, which becomes the chosen row. With no request the list simply browses, and callers
    // that don't need the answer leave both pointers null.
    static void startList(Driver& d, rt::Long request = 0, rt::Long* response = nullptr, rt::Long* chosen = nullptr) {
        runList(d, "BROWSELUMOMUN", BROWSELUMOMUN, [] { lumomun.clear(); },
                [] { return lumomun.rec.id_municipio; }, request, response, chosen);
    }
    // No ids are given, so the rows are numbered in the order written: São José 1, Olho d'Água 2,
    // São Paulo 3, José Bonifácio 4, Curitiba 5. The tests below rely on these numbers and on the
    // matching positions in the Id tab, so a new row belongs at the end.
    static void seed() {
        exec("INSERT INTO lumo.municipios (nome, estado, cep, ddd) VALUES "
             "('São José', 'SC', 88100000, 48), ('Olho d''Água', 'MG', 0, 38), ('São Paulo', 'SP', 1000000, 11), "
             "('José Bonifácio', 'SP', 0, 17), ('Curitiba', 'PR', 80000000, 41)");
    }
};

TEST_F(Municipios, NameAndStateAreUniqueWithoutRegardToCaseAndAccents) {
    seed();
    Driver d;
    startList(d);
    auto list = d.window("Municípios");
    struct Case {
        const char* nome;
        const char* uf;
        bool refused;
    };
    // The cases share one table and run in order, so an accepted row stays for those after it. The
    // second case also carries trailing blanks, which must not make the name a different one.
    const Case cases[] = {
        {"SAO JOSE", "SC", true},
        {"são josé  ", "sc", true},       // the state typed in lower case is the same state
        {"OLHO D'AGUA", "MG", true},
        {"São José", "SP", false},        // the same name in another state
        {"Olho d'Água", "BA", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nome + std::string("/") + c.uf);
        list.press("&Novo");
        auto form = d.window("Novo");
        // The state goes in first because leaving the name runs the duplicate test on the pair;
        // with the name first, it would be tested against a state not yet typed.
        form.enter("UF:", c.uf);
        form.enter("Nome:", c.nome);
        if (c.refused) {
            ASSERT_TRUE(d.hasMessage());
            EXPECT_EQ(d.message().caption, "Aviso");
            EXPECT_EQ(answer(d), "Município já cadastrado!");
            EXPECT_EQ(form.focused(), "Nome:");
            // Ok tests the name again and writes nothing.
            form.press("&OK");
            EXPECT_EQ(answer(d), "Município já cadastrado!");
            // The form holds typed text, so cancelling asks first, and the Yes closes it before
            // the next case opens another.
            form.press("&Cancelar");
            answer(d, rt::ui::Yes);
            EXPECT_FALSE(form.open());
        } else {
            EXPECT_FALSE(d.hasMessage());
            form.press("&OK");
            EXPECT_FALSE(form.open());
        }
    }
    // Five seeded rows plus the two accepted cases; a refused name that was written anyway would
    // raise the count.
    EXPECT_EQ(one("SELECT count(*) FROM lumo.municipios"), "7");
    // States are stored in capitals.
    EXPECT_EQ(one("SELECT count(*) FROM lumo.municipios WHERE estado <> upper(estado)"), "0");
    EXPECT_EQ(one("SELECT estado FROM lumo.municipios WHERE nome='Olho d''Água' AND estado<>'MG'"), "BA");
    list.press("&Fechar");
}

TEST_F(Municipios, ChangingKeepsItsOwnNameButNotAnother) {
    seed();
    Driver d;
    startList(d);
    auto list = d.window("Municípios");
    // The Id tab is filled without a search and runs in id order, so position 0 is municipality 1.
    // The name tab would still be empty here.
    list.tab("Id");
    ASSERT_EQ(dirtest::Fixture::shown(list, 1).front(), "São José");
    list.highlight("list", 0);
    list.press("&Editar");
    auto form = d.window("Editar");
    EXPECT_EQ(form.shows("Nome:"), "São José");
    // The same name is entered again on purpose: the duplicate test runs on leaving the field and
    // must leave out the row being edited, or no municipality could be saved under its own name.
    form.enter("Nome:", "São José");
    EXPECT_FALSE(d.hasMessage());
    form.enter("DDD:", "49");
    form.press("&OK");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_FALSE(form.open());
    EXPECT_EQ(one("SELECT ddd FROM lumo.municipios WHERE id_municipio=1"), "49");

    // Another municipality's name in its state is refused.
    list.enter(IdEntry, "3");
    // Typing an id moves the highlight to that row. The name is checked before editing, so a wrong
    // position stops the test instead of changing another municipality.
    ASSERT_EQ(list.rows("list")[static_cast<std::size_t>(list.highlighted("list"))][1], "São Paulo");
    list.press("&Editar");
    form = d.window("Editar");
    // Row 3 is São Paulo in SP. Moving it to SC and naming it "sao jose" makes it collide with row
    // 1, and cancelling must leave SP in the table.
    form.enter("UF:", "SC");
    form.enter("Nome:", "sao jose");
    EXPECT_EQ(answer(d), "Município já cadastrado!");
    form.press("&Cancelar");
    answer(d, rt::ui::Yes);
    EXPECT_EQ(one("SELECT estado FROM lumo.municipios WHERE id_municipio=3"), "SP");
}

TEST_F(Municipios, TheNameTabListsNothingUntilASearch) {
    seed();
    Driver d;
    startList(d);
    auto w = d.window("Municípios");
    EXPECT_TRUE(w.rows("list").empty());
    struct Case {
        const char* text;
        const char* field;
        std::vector<std::string> names;
    };
    // A percent sign is added at the end, so plain text matches the start of a name: "SAO" finds
    // São José and São Paulo. One typed in front matches anywhere, so "%JOSE" also finds José
    // Bonifácio. The apostrophe in "olho d'" must reach the search as plain text, and an empty
    // entry lists everything, sorted by name.
    const std::vector<Case> cases = {
        {"SAO", "SAO%", {"São José", "São Paulo"}},
        {"%JOSE", "%JOSE", {"José Bonifácio", "São José"}},
        {"olho d'", "olho d'%", {"Olho d'Água"}},
        {"", "%", {"Curitiba", "José Bonifácio", "Olho d'Água", "São José", "São Paulo"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        w.enter(NomeEntry, c.text);
        EXPECT_FALSE(d.hasMessage());
        EXPECT_EQ(w.shows(NomeEntry), c.field);
        EXPECT_EQ(shown(w, 1), c.names);
    }
    // The columns as shown.
    w.enter(NomeEntry, "Curitiba");
    ASSERT_EQ(w.rows("list").size(), 1u);
    // The postal code is stored as the number 80000000 and gets its dash only for display.
    EXPECT_EQ(w.rows("list")[0][2], "80000-000");
    EXPECT_EQ(w.rows("list")[0][3], "PR");
}

TEST_F(Municipios, StatisticsTabShowsTheViewOfTheMunicipality) {
    seed();
    // Municipality 1 owns seven numbers: six through its subscribers and number 8 through the
    // highlight entry. Type T has 1, 6 and 8, while C, P and R have one each. Number 5, of type X,
    // is in no line and not in the total, which is therefore 6. Only Ana is a customer, and Duda's
    // number belongs to municipality 2.
    exec("INSERT INTO lumo.assinantes (id_assinante, nome, id_municipio, cliente_lista, cliente_web) VALUES "
         "(1, 'Ana', 1, 'S', 'N'), (2, 'Bia', 1, 'N', 'N'), (3, 'Caio', 1, 'N', 'N'), (4, 'Duda', 2, 'S', 'S');"
         "INSERT INTO lumo.telefones (id_assinante, ddd, telefone, tipo) VALUES "
         "(1, 48, '1', 'T'), (1, 48, '2', 'C'), (2, 48, '3', 'P'), (2, 48, '4', 'R'), (3, 48, '5', 'X'), (3, 48, '6', 'T'),"
         "(4, 38, '7', 'T');"
         "INSERT INTO lumo.destaques (id_destaque, id_assinante, nome, id_municipio) VALUES (1, 1, 'Ana', 1);"
         "INSERT INTO lumo.telefones (id_destaque, ddd, telefone, tipo) VALUES (1, 48, '8', 'T')");
    Driver d;
    startList(d);
    auto list = d.window("Municípios");
    list.tab("Id");
    list.highlight("list", 0);
    list.press("&Editar");
    auto form = d.window("Editar");
    form.tab("Estatísticas Assinantes");
    const std::vector<std::vector<std::string>> expected = {
        {"Telefones", "3"}, {"Celulares", "1"}, {"PABX", "1"}, {"Ramais", "1"},
        {"Total", "6"},     {"Clientes", "1"},  {"Relação Fones/Clientes", "600,00%"}};  // six phones to one customer
    EXPECT_EQ(form.rows("Descrição"), expected);
    // The total and the rate stand out, bold on grey; the fields stay on "Cadastro".
    const rt::ui::RowStyle plain, marked{true, rt::ui::Gray};
    // Styles come back in row order, so the marked positions are the fifth, "Total", and the
    // seventh, the rate.
    EXPECT_EQ(form.rowStyles("Descrição"),
              (std::vector<rt::ui::RowStyle>{plain, plain, plain, plain, marked, plain, marked}));
    EXPECT_EQ(form.tabOf("Descrição"), "Estatísticas Assinantes");
    for (const char* field : {"Id", "Nome:", "UF:", "Cep:", "DDD:"}) EXPECT_EQ(form.tabOf(field), "Cadastro") << field;
    form.press("&Cancelar");

    // A new municipality has no statistics.
    list.press("&Novo");
    auto fresh = d.window("Novo");
    EXPECT_TRUE(fresh.rows("Descrição").empty());
    fresh.press("&Cancelar");
}

// Thousands take a dot and decimals a comma. Rates are rounded to two places, so 1234.567 ends in
// 57 and 0.004 becomes 0,00%. Empty text stays empty and isn't turned into a zero.
TEST(MunicipiosFormatting, CountsAndRates) {
    EXPECT_EQ(lumo3::countText("1234"), "1.234");
    EXPECT_EQ(lumo3::countText("1234567"), "1.234.567");
    EXPECT_EQ(lumo3::countText("0"), "0");
    EXPECT_EQ(lumo3::countText(""), "");
    EXPECT_EQ(lumo3::rateText("12.5"), "12,50%");
    EXPECT_EQ(lumo3::rateText("1234.567"), "1.234,57%");
    EXPECT_EQ(lumo3::rateText("0.004"), "0,00%");
    EXPECT_EQ(lumo3::rateText(""), "");
}

// The refused rows are tried before the one that goes, so list positions 0, 2 and 1 still stand
// for ids 1, 3 and 2 when they are highlighted.
TEST_F(Municipios, InUseIsNotDeletedAndTheRestIs) {
    seed();
    exec("INSERT INTO lumo.bairros (nome, id_municipio) VALUES ('Centro', 1);"
         "INSERT INTO lumo.assinantes (nome, id_municipio) VALUES ('Ana', 3);"
         "INSERT INTO lumo.destaques (nome, id_municipio) VALUES ('Ana', 3)");
    Driver d;
    startList(d);
    auto w = d.window("Municípios");
    w.tab("Id");
    w.highlight("list", 0);
    w.press("E&xcluir");
    EXPECT_EQ(answer(d), "Este município não pode ser excluído: está em uso por bairros.");
    // The refusal takes the place of the confirmation: once it is answered, no question about
    // deleting may follow.
    EXPECT_FALSE(d.hasMessage());
    w.highlight("list", 2);
    w.press("E&xcluir");
    // Municipality 3 is used by two tables, and the message must name both, joined by "e".
    EXPECT_EQ(answer(d), "Este município não pode ser excluído: está em uso por assinantes e destaques.");
    w.highlight("list", 1);
    w.press("E&xcluir");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "Confirma Excluir");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(one("SELECT string_agg(id_municipio::text, ',' ORDER BY id_municipio) FROM lumo.municipios"), "1,3,4,5");

}

TEST_F(Municipios, PickerReturnsTheChosenRowAndTheMenuFindsIt) {
    seed();
    // Both procedures must be registered under these names, since the menu looks them up by text.
    EXPECT_TRUE(rt::proc::exists("BROWSELUMOMUN"));
    EXPECT_TRUE(rt::proc::exists("UPDATELUMOMUN"));
    Driver d;
    rt::Long response = 0, chosen = 0;
    startList(d, registers::SelectRecord, &response, &chosen);
    auto w = d.window("Municípios");
    EXPECT_TRUE(w.visible("&Selecionar"));
    // The search leaves Curitiba as the only row, so it can be selected without being highlighted
    // first; it was the fifth row seeded, hence the id 5.
    w.enter(NomeEntry, "Curi");
    w.press("&Selecionar");
    EXPECT_FALSE(w.open());
    EXPECT_EQ(response, registers::RequestCompleted);
    EXPECT_EQ(chosen, 5);
}

}  // namespace
