// The activities and street types registers through the headless driver:
// the description search, the duplicate rules without regard to case and
// accents, the key that does not change, and the refusal to delete a row
// that subscribers or highlights still use.
#include <algorithm>
#include <tuple>

#include "data/tables/lumo.h"
#include "directory/lumoativ.h"
#include "directory/lumologr.h"
#include "runtime/proc/registry.h"
#include "tests/directory/support.h"

using rt::ui::headless::Driver;

namespace {

// The tests seed activities by SQL, work the list and its form through the driver, and check both
// the window and the table. Many of them pick rows by position on the Id tab, so they depend on
// the ids following the order of insertion in an empty table.
class Atividades : public dirtest::Fixture {
protected:
    // Works on the shared lumoativ record: cleared before the list runs, and read afterwards for
    // the id the picker chose.
    static void startList(Driver& d, rt::Long request = 0, rt::Long* response = nullptr, rt::Long* chosen = nullptr) {
        runList(d, "BROWSELUMOATIV", BROWSELUMOATIV, [] { lumoativ.clear(); },
                [] { return lumoativ.rec.id_atividade; }, request, response, chosen);
    }
    // The ids are generated, so the order of the values counts: Padaria is 1, Açougue 4 and
    // Farmácia 6, and later tests use those numbers.
    static void seed() {
        exec("INSERT INTO lumo.atividades (descricao) VALUES ('Padaria'), ('PADARIA E CONFEITARIA'), "
             "('Pádaria Artesanal'), ('Açougue'), ('Loja de Pães e Padaria'), ('Farmácia')");
    }
};

TEST_F(Atividades, TheListOpensEmptyAndSearchesDescriptions) {
    seed();
    Driver d;
    startList(d);
    auto w = d.window("Atividades");
    EXPECT_TRUE(w.rows("list").empty());
    // Each case holds the text typed, the text the field then shows, and the descriptions found.
    // "%padaria" also finds "PADARIA E CONFEITARIA", so more text may follow the word although the
    // field shows no closing "%". An empty entry becomes "%" and lists all six.
    const std::vector<std::tuple<std::string, std::string, std::vector<std::string>>> cases = {
        {"padaria", "padaria%", {"PADARIA E CONFEITARIA", "Padaria", "Pádaria Artesanal"}},
        {"%padaria", "%padaria", {"Loja de Pães e Padaria", "PADARIA E CONFEITARIA", "Padaria", "Pádaria Artesanal"}},
        {"acou", "acou%", {"Açougue"}},
        {"", "%", {"Açougue", "Farmácia", "Loja de Pães e Padaria", "PADARIA E CONFEITARIA", "Padaria", "Pádaria Artesanal"}},
    };
    for (const auto& [text, field, names] : cases) {
        SCOPED_TRACE(text);
        w.enter("Descrição:", text);
        EXPECT_EQ(w.shows("Descrição:"), field);
        auto got = shown(w);
        // Both sides are sorted because these cases check which rows are found, not their order.
        // The byte order of std::sort puts accented letters apart from plain ones, which does no
        // harm when both lists get the same treatment.
        std::sort(got.begin(), got.end());
        auto want = names;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
    w.tab("Id");
    EXPECT_EQ(shown(w, 0).front(), "000001");
    // On this tab the entry moves the highlight instead of filtering, so the row is read at the
    // highlighted line.
    w.enter("Id:", "4");
    EXPECT_EQ(w.rows("list")[static_cast<std::size_t>(w.highlighted("list"))][1], "Açougue");
}

TEST_F(Atividades, DescriptionsAreUniqueWithoutRegardToCaseAndAccents) {
    seed();
    Driver d;
    startList(d);
    auto w = d.window("Atividades");
    // The flag says whether the text is refused. "PÁDARIA" with two trailing blanks still equals
    // "Padaria", while "Padaria Fina" just begins like it and is accepted. The last one carries a
    // quote through to the table.
    const std::pair<const char*, bool> cases[] = {
        {"padaria", true}, {"PÁDARIA  ", true}, {"acougue", true}, {"Padaria Fina", false}, {"Olho d'Água", false}};
    for (const auto& [text, refused] : cases) {
        SCOPED_TRACE(text);
        w.press("&Novo");
        auto form = d.window("Novo");
        // The duplicate check answers as soon as the field is entered, before OK is pressed.
        form.enter("Descrição:", text);
        if (refused) {
            ASSERT_TRUE(d.hasMessage());
            EXPECT_EQ(d.message().caption, "Aviso");
            EXPECT_EQ(answer(d), "Atividade já cadastrada!");
            form.press("&Cancelar");
            // Cancelling a form with typed text asks first, and Yes drops the entry. Further down,
            // a form with nothing typed is cancelled without a question.
            answer(d, rt::ui::Yes);
        } else {
            EXPECT_FALSE(d.hasMessage());
            form.press("&OK");
            EXPECT_FALSE(d.hasMessage());
        }
        EXPECT_FALSE(form.open());
    }
    // Six seeded rows plus the two accepted ones.
    EXPECT_EQ(one("SELECT count(*) FROM lumo.atividades"), "8");
    // Id 8 follows directly after 7 for "Padaria Fina", so the refused entries used up no ids.
    EXPECT_EQ(one("SELECT id_atividade FROM lumo.atividades WHERE descricao='Olho d''Água'"), "8");

    // Changing to another's description is refused; keeping its own is not.
    w.tab("Id");
    // The first row by id is 1, "Padaria".
    w.highlight("list", 0);
    w.press("&Editar");
    auto form = d.window("Editar");
    form.enter("Descrição:", "FARMACIA");
    EXPECT_EQ(answer(d), "Atividade já cadastrada!");
    // The row being changed must be left out of the duplicate check, or no form could be saved
    // with its description unchanged.
    form.enter("Descrição:", "Padaria");
    EXPECT_FALSE(d.hasMessage());
    form.press("&OK");
    EXPECT_FALSE(form.open());
    EXPECT_FALSE(d.hasMessage());
    // An empty description is never saved: Ok says so.
    w.press("&Novo");
    form = d.window("Novo");
    form.press("&OK");
    EXPECT_EQ(answer(d), "Preencha o campo \"Descrição\".");
    EXPECT_TRUE(form.open());
    EXPECT_EQ(form.focused(), "Descrição:");
    form.press("&Cancelar");
    EXPECT_EQ(one("SELECT count(*) FROM lumo.atividades"), "8");
}

TEST_F(Atividades, TheListIsRebuiltAroundTheRowAfterInsertAndDelete) {
    std::string values;
    // The numbers are padded to two digits so that alphabetical order is also numeric order: "09"
    // comes before "10". The comma goes before each value but the first.
    for (int i = 1; i <= 40; ++i) values += std::string(i > 1 ? "," : "") + "('Atividade " + (i < 10 ? "0" : "") + std::to_string(i) + "')";
    exec("INSERT INTO lumo.atividades (descricao) VALUES " + values);
    Driver d;
    startList(d);
    auto w = d.window("Atividades");
    w.enter("Descrição:", "");
    const std::size_t page = w.rows("list").size();
    ASSERT_GE(page, 5u);
    w.scroll("list", rt::ui::Key::PgDn);
    w.highlight("list", 3);
    const int line = w.highlighted("list");

    // The new row stands on the highlighted line, with its neighbours above and below.
    w.press("&Novo");
    auto form = d.window("Novo");
    // "20a" sorts between 20 and 21, so both neighbours are known whichever page the highlight was
    // on.
    form.enter("Descrição:", "Atividade 20a");
    form.press("&OK");
    auto names = shown(w);
    // The list must be full again, with the new row on the saved line rather than at the top or
    // bottom.
    ASSERT_EQ(names.size(), page);
    EXPECT_EQ(w.highlighted("list"), line);
    EXPECT_EQ(names[static_cast<std::size_t>(line)], "Atividade 20a");
    EXPECT_EQ(names[static_cast<std::size_t>(line) - 1], "Atividade 20");
    EXPECT_EQ(names[static_cast<std::size_t>(line) + 1], "Atividade 21");

    // A deleted row leaves the page at once; the page stays full.
    w.press("E&xcluir");
    answer(d, rt::ui::Ok);
    names = shown(w);
    // Checked over the whole page, since the rebuilt list may have shifted the rows around the
    // deleted one.
    EXPECT_EQ(std::count(names.begin(), names.end(), "Atividade 20a"), 0);
    EXPECT_EQ(names.size(), page);

    // At the end of the list the page is filled from above.
    w.key("list", rt::ui::Key::Ctrl | rt::ui::Key::End);   // the table's last row
    EXPECT_EQ(shown(w).back(), "Atividade 40");
    w.press("E&xcluir");
    answer(d, rt::ui::Ok);
    names = shown(w);
    EXPECT_EQ(names.size(), page);
    // With no row below to move up, 39 becomes the last line and an earlier row fills the top.
    EXPECT_EQ(names.back(), "Atividade 39");
    w.press("&Fechar");
}

TEST_F(Atividades, InUseIsNotDeletedAndThePickerChooses) {
    seed();
    // Ties activity 1 to a subscriber; the other five stay unused.
    exec("INSERT INTO lumo.assinantes (nome, id_atividade) VALUES ('Ana', 1)");
    EXPECT_TRUE(rt::proc::exists("BROWSELUMOATIV"));
    Driver d;
    startList(d);
    auto w = d.window("Atividades");
    w.tab("Id");
    w.highlight("list", 0);
    w.press("E&xcluir");
    // The refusal is the first message to appear, so the delete question is not asked for a row in
    // use.
    EXPECT_EQ(answer(d), "Esta atividade não pode ser excluída: está em uso por assinantes.");
    w.highlight("list", 1);
    w.press("E&xcluir");
    answer(d, rt::ui::Ok);
    // Activity 2 went and activity 1 stayed, which leaves five of the six.
    EXPECT_EQ(one("SELECT count(*) FROM lumo.atividades"), "5");
    w.press("&Fechar");

    rt::Long response = 0, chosen = 0;
    // The same list opened as a picker. The two pointers receive its answer when the window
    // closes, so both variables must outlive the call.
    startList(d, registers::SelectRecord, &response, &chosen);
    w = d.window("Atividades");
    w.enter("Descrição:", "farm");
    w.press("&Selecionar");
    EXPECT_EQ(response, registers::RequestCompleted);
    // "farm" matches one row, Farmácia, the sixth one seeded.
    EXPECT_EQ(chosen, 6);
}

// The key here is the abbreviation itself, a text, so there is no number to hand back and
// startList returns a constant 0. These tests open the list for editing and do not use it as a
// picker.
class Logradouros : public dirtest::Fixture {
protected:
    static void startList(Driver& d) {
        runList(d, "BROWSELUMOLOGR", BROWSELUMOLOGR, [] { lumologr.clear(); }, [] { return rt::Long(0); });
    }
};

TEST_F(Logradouros, AbbreviationsAreUniqueAndNeverChange) {
    // The abbreviation "0" is an ordinary key like the others and must be refused when entered a
    // second time.
    exec("INSERT INTO lumo.tipologr (abrev, descricao) VALUES ('Rua', 'Rua'), ('Av.', 'Avenida'), ('Pça', 'Praça'),"
         " ('0', 'Sem tipo')");
    EXPECT_TRUE(rt::proc::exists("BROWSELUMOLOGR"));
    Driver d;
    startList(d);
    auto w = d.window("Tipos de Logradouros");
    // Every row, in abbreviation order, without a search.
    EXPECT_EQ(shown(w, 0).size(), 4u);
    // "Pca" meets "Pça" and "AV." meets "Av.", so case and accents are ignored for the key too.
    // "Tv." is the one new abbreviation.
    const std::pair<const char*, bool> cases[] = {
        {"rua", true}, {"AV.", true}, {"Pca", true}, {"0", true}, {"Tv.", false}};
    for (const auto& [abrev, refused] : cases) {
        SCOPED_TRACE(abrev);
        w.press("&Novo");
        auto form = d.window("Novo");
        form.enter("Abreviatura:", abrev);
        if (refused) {
            // As with the activities, the refusal comes on leaving the field and puts the focus
            // back on it.
            EXPECT_EQ(answer(d), "Abreviatura já cadastrada!");
            EXPECT_EQ(form.focused(), "Abreviatura:");
            form.press("&Cancelar");
            answer(d, rt::ui::Yes);
        } else {
            EXPECT_FALSE(d.hasMessage());
            // No description: not saved, and Ok says so.
            form.press("&OK");
            EXPECT_EQ(answer(d), "Preencha o campo \"Descrição\".");
            EXPECT_TRUE(form.open());
            EXPECT_EQ(form.focused(), "Descrição:");
            // The form that was refused for its missing description can be completed and saved
            // without starting again.
            form.enter("Descrição:", "Travessa");
            form.press("&OK");
            EXPECT_FALSE(d.hasMessage());
        }
        EXPECT_FALSE(form.open());
    }
    EXPECT_EQ(one("SELECT descricao FROM lumo.tipologr WHERE abrev='Tv.'"), "Travessa");

    // A change lets only the description change.
    w.highlight("list", 0);
    // Read from the list before the edit, so the final query finds the same row whichever one
    // sorts first.
    std::string abrev = w.rows("list")[0][0];
    w.press("&Editar");
    auto form = d.window("Editar");
    EXPECT_TRUE(form.readOnly("Abreviatura:"));
    form.enter("Descrição:", "Nova");
    form.press("&OK");
    EXPECT_FALSE(form.open());
    EXPECT_EQ(one("SELECT descricao FROM lumo.tipologr WHERE abrev=" + std::string("'") + abrev + "'"), "Nova");
}

TEST_F(Logradouros, InUseIsNotDeleted) {
    // The highlight refers to the street type by its abbreviation, so "Rua" is the row that cannot
    // go.
    exec("INSERT INTO lumo.tipologr (abrev, descricao) VALUES ('Av.', 'Avenida'), ('Rua', 'Rua'), ('Tv.', 'Travessa');"
         "INSERT INTO lumo.destaques (nome, tipologr) VALUES ('Ana', 'Rua')");
    Driver d;
    startList(d);
    auto w = d.window("Tipos de Logradouros");
    ASSERT_EQ(shown(w, 0), (std::vector<std::string>{"Av.", "Rua", "Tv."}));
    w.highlight("list", 1);
    w.press("E&xcluir");
    EXPECT_EQ(answer(d), "Este tipo de logradouro não pode ser excluído: está em uso por destaques.");
    w.highlight("list", 2);
    w.press("E&xcluir");
    answer(d, rt::ui::Ok);
    // rtrim drops trailing blanks from the stored abbreviations so that the joined text compares
    // exactly.
    EXPECT_EQ(one("SELECT string_agg(rtrim(abrev), ',' ORDER BY abrev) FROM lumo.tipologr"), "Av.,Rua");
}

}  // namespace
