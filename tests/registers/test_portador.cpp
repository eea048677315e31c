// Bearers through the headless driver: the posting list (entries at their
// boundaries, names alike in 20 characters, more than 50 refused), priming
// and the id proposal, the form's rights read again on focus, and the
// registry values with their audit rows (cleared with the bearer).
#include <filesystem>

#include "data/tables/local.h"
#include "data/tables/tov.h"
#include "platform/utils.h"
#include "registers/common/frame.h"
#include "registers/payments/portador.h"
#include "registers/payments/postingusers.h"
#include "tests/registers/support.h"

using rt::ui::headless::Driver;
using namespace registers;

namespace {

// Shortens the call for the expected values below. An entry is the type letter followed by the
// name, cut or padded to 20 characters: 21 in all.
std::string code(char type, const std::string& name) { return payments::postingCode(type, name); }

TEST(PostingEntries, AreReadAtTheirBoundariesAndCutInCharacters) {
    EXPECT_EQ(code('T', "Todos"), "TTodos" + std::string(15, ' '));
    // Accented names are cut and padded in characters, not bytes.
    EXPECT_EQ(code('U', "JOSÉ CONCEIÇÃO DE ASSUNÇÃO"), "UJOSÉ CONCEIÇÃO DE AS");
    // Açaí has four characters but six bytes in UTF-8; padding by bytes would leave the entry two
    // characters short.
    EXPECT_EQ(rt::charCount(code('G', "Açaí")), payments::PostingEntryWidth);
    struct Case {
        std::string stored;
        std::vector<std::string> entries;
    } cases[] = {
        {"", {}},
        {std::string(1050, ' '), {}},
        {code('T', "Todos") + code('U', "ana"), {code('T', "Todos"), code('U', "ana")}},
        // Trailing blanks trimmed: the last entry read as if padded.
        {code('G', "VENDAS") + "UANA", {code('G', "VENDAS"), code('U', "ANA")}},
        // A text of 30 characters from another program: an entry and a tail
        // that does not start at a boundary.
        {code('U', "ANA") + "XXUBRUNO", {code('U', "ANA"), "XXUBRUNO" + std::string(13, ' ')}},
        {std::string(21, ' ') + code('U', "ANA"), {code('U', "ANA")}},
    };
    // Reading goes in steps of 21 characters from the start and never searches for a type letter.
    // So the U inside "XXUBRUNO" begins no entry, the tail is kept as one padded piece, and a
    // blank stretch of 21 is skipped.
    for (auto& c : cases) EXPECT_EQ(payments::postingEntries(c.stored), c.entries) << c.stored;
    EXPECT_EQ(payments::postingText({code('U', "A"), code('U', "B")}), code('U', "A") + code('U', "B"));
    std::vector<std::string> many(51, code('U', "X"));
    // 50 entries of 21 characters make 1050, the width of the column; the 51st is cut off here,
    // and it is the form that must refuse it.
    EXPECT_EQ(rt::charCount(payments::postingText(many)), 1050u);
}

// Besides the tables, these tests use a private user directory for the registry values and a fixed
// set of users and groups. Both are made once for the suite, so SetUp takes back what single tests
// change in them.
class Portador : public regtest::Fixture {
protected:
    static void SetUpTestSuite() {
        makeDatabase({{"tov0001.sql", "tov.portador"}, {"dulvanfn01.sql", "dulvan.log"}});
        if (!db_) return;
        // The process id in the name keeps test processes running at the same time out of each
        // other's registry file.
        userDir() = std::filesystem::temp_directory_path() / ("lumo-portador-" + std::to_string(::getpid()));
        std::filesystem::create_directories(userDir());
        ::setenv("LUMO_USER_DIR", userDir().c_str(), 1);
        // Groups and users of the access library: a user named like a group,
        // two groups alike in their first 20 characters, an accented name.
        db_->exec("INSERT INTO acesso.usuario (login, login_chave, nome, grupo, senha) VALUES"
                  " ('vendas', 'vendas', 'Vendas', 'VENDAS', 'x'),"
                  " ('ana', 'ana', 'Ana', 'FINANCEIRO REGIONAL SUL', 'x'),"
                  " ('bia', 'bia', 'Bia', 'FINANCEIRO REGIONAL SUDESTE', 'x'),"
                  " ('joão', 'joão', 'João', '', 'x')");
    }
    static void TearDownTestSuite() {
        std::filesystem::remove_all(userDir());
        ::unsetenv("LUMO_USER_DIR");
        regtest::Fixture::TearDownTestSuite();
    }
    // A static inside the function is created on first use, so the suite's setup and the tests
    // share one path without depending on the order in which globals are built.
    static std::filesystem::path& userDir() {
        static std::filesystem::path p;
        return p;
    }
    void SetUp() override {
        regtest::Fixture::SetUp();
        if (IsSkipped()) return;
        if (!db_) return;
        diret.rec.portador = "tov.portador";
        db_->exec("TRUNCATE tov.portador, dulvan.log");
        // The test of the limit adds 51 users to a table that is not emptied between tests. They
        // must go, because another test compares the complete list of users and groups.
        db_->exec("DELETE FROM acesso.usuario WHERE login LIKE 'massa%'");
        // Without its file the registry starts empty, so a value written for bearer 1 or 3 in one
        // test is not found by the next.
        std::filesystem::remove(userDir() / "registro.ini");
        forgetLastSaved();
        // The mask sets the lowest 28 bits, which include the highest right used in these tests,
        // 1048576 or bit 20.
        loginWith("Portador", 0xFFFFFFF);
    }
    void TearDown() override {
        // A test may end with the form still open after a failed check, so the shared table is
        // closed by force before the base class cleans up.
        portador.forceClose();
        regtest::Fixture::TearDown();
    }
    // The second lambda puts the id into the record and tells whether there is a row to fetch. An
    // id of 0, as in an insert, means none. The response pointer may be left out; otherwise its
    // variable must outlive the form.
    static void form(Driver& d, rt::Long request, rt::Long id = 0, rt::Long* response = nullptr) {
        regtest::startForm(
            d, []() -> rt::db::Table& { return portador; },
            [id] {
                portador.rec.id = id;
                return id != 0;
            },
            request, UpdatePORTADOR, response);
    }
    static std::string registry(const std::string& name) {
        // "<nada>" comes back when the value was never written. It lets the tests tell that apart
        // from a value that was written as blank.
        return utils::LEREGISTRO("dulvan", "ImpBloqGrafico", name, "<nada>");
    }
    static std::string stored(rt::Long id) {
        // Trailing blanks are trimmed, so the last entry comes back without its padding while the
        // ones before it keep theirs.
        return one("SELECT rtrim(usuarios_lanctos) FROM tov.portador WHERE id=" + std::to_string(id));
    }
    // The posting list's lines "type name mark".
    static std::vector<std::string> lines(rt::ui::headless::Screen& w) {
        std::vector<std::string> out;
        // The third column is the mark; any text in it becomes " *", so a marked line differs from
        // an unmarked one only at its end.
        for (auto& r : w.rows("Tipo")) out.push_back(r.at(0) + " " + r.at(1) + (r.at(2).empty() ? "" : " *"));
        return out;
    }
    // The line on the page, paging down from the top until it shows.
    static int lineOf(rt::ui::headless::Screen& w, const std::string& type, const std::string& name) {
        // The index counts within the page on show, not within the whole list, and holds only
        // until the list is scrolled again.
        w.scroll("Tipo", rt::ui::Key::Home);
        for (int page = 0; page < 20; ++page) {
            auto rows = w.rows("Tipo");
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (rows[i].at(0) == type && rows[i].at(1) == name) return static_cast<int>(i);
            w.scroll("Tipo", rt::ui::Key::PgDn);
        }
        ADD_FAILURE() << "no line " << type << " " << name;
        return 0;
    }
    static void toggle(rt::ui::headless::Screen& w, const std::string& type, const std::string& name) {
        // The line is looked up anew for each toggle and highlighted at once, since the search
        // itself scrolls the list.
        w.highlight("Tipo", lineOf(w, type, name));
        w.press("&Marcar/Desmarcar");
    }
};

// The insert runs as a loop: Ok saves the bearer and primes the next, and Cancel ends it. As one
// bearer was saved, the answer after Cancel is RequestCompleted.
TEST_F(Portador, NewBearerIsPrimedNumberedAndTheFormStaysOpenForTheNext) {
    Driver d;
    rt::Long response = 0;
    form(d, InsertRecord, 0, &response);
    auto w = d.window("Novo");
    EXPECT_EQ(w.shows("Id:"), "000001");   // empty table
    EXPECT_TRUE(w.checked("Imprimir Bloqueto/Duplicata"));
    EXPECT_EQ(w.shows("Status:"), "001");
    EXPECT_EQ(w.shows("Lib. Cobrança:"), "001");
    w.tab("Usuários");
    // "Todos" first, then groups and users by name; a user named like a group is its own line.
    EXPECT_EQ(lines(w), (std::vector<std::string>{"Todos Todos *", "Usuário admin", "Usuário ana", "Usuário bia",
                                                  "Grupo FINANCEIRO REGIONAL SUDESTE",
                                                  "Grupo FINANCEIRO REGIONAL SUL", "Usuário joao", "Usuário joão",
                                                  "Grupo VENDAS",
                                                  "Usuário vendas"}));
    w.tab("Dados");
    w.enter("Descrição:", "Banco Azul");
    w.tab("Endereço");
    w.enter("CEP:", "80000123");
    EXPECT_EQ(w.shows("CEP:"), "80000-123");
    w.press("&Ok");
    EXPECT_FALSE(d.hasMessage());
    ASSERT_TRUE(w.open());
    // The four digits 1111 are the print flag, the status, the active flag and the days until
    // release, all as primed. The municipality was not filled in and is stored as NULL, not 0.
    EXPECT_EQ(one("SELECT id || ' ' || rtrim(nome) || ' ' || cep || ' ' || imp_bloq_dup || status || ativo || "
                  "dias_lib_cobranca || ' ' || coalesce(id_municipio::text, 'NULL') FROM tov.portador"),
              "1 Banco Azul 80000-123 1111 NULL");
    EXPECT_EQ(stored(1), "TTodos");
    EXPECT_EQ(one("SELECT operacao || ' ' || id || ' ' || descricao FROM dulvan.log WHERE tabela='portador'"),
              "INC 1 Banco Azul");
    // The next bearer: defaults again and the next id.
    w.tab("Dados");
    EXPECT_EQ(w.shows("Id:"), "000002");
    EXPECT_EQ(w.shows("Descrição:"), "");
    w.press("&Cancela");
    EXPECT_FALSE(w.open());
    EXPECT_EQ(response, RequestCompleted);

    // With ids 1 and 7 the proposal is 8: the highest plus one, not the first gap and not the
    // number of rows plus one.
    db_->exec("DELETE FROM tov.portador; INSERT INTO tov.portador (id, nome) VALUES (1, 'A'), (7, 'B')");
    form(d, InsertRecord);
    auto w2 = d.window("Novo");
    EXPECT_EQ(w2.shows("Id:"), "000008");
    w2.enter("Id:", "7");   // taken: warning 24 naming the key, input kept
    w2.enter("Descrição:", "Repetido");
    w2.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_NE(d.message().text.find("Id"), std::string::npos);
    d.answer(rt::ui::Ok);
    EXPECT_EQ(w2.shows("Descrição:"), "Repetido");
    // The rejected bearer is still in the form, so Cancel may ask before dropping it.
    w2.press("&Cancela");
    if (d.hasMessage()) d.answer(rt::ui::Yes);
}

// Each case is saved through the form and then viewed in a second form, so both writing and
// reading of the stored text are checked. Groups and users are told apart by their letter: VENDAS
// as G and vendas as U are two entries.
TEST_F(Portador, PostingListStoresTheMarkedEntries) {
    db_->exec("INSERT INTO tov.portador (id, nome, usuarios_lanctos) VALUES (1, 'Caixa', " +
              TXTSQL(code('T', "Todos")) + ")");
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> toggles;
        std::string text;
    } cases[] = {
        {"none marked", {{"Todos", "Todos"}}, ""},
        {"user and group of one name",
         {{"Todos", "Todos"}, {"Grupo", "VENDAS"}, {"Usuário", "vendas"}},
         code('G', "VENDAS") + code('U', "vendas")},
        {"accented user", {{"Usuário", "joão"}}, code('T', "Todos") + code('U', "joão")},
    };
    for (auto& c : cases) {
        db_->exec("UPDATE tov.portador SET usuarios_lanctos=" + TXTSQL(code('T', "Todos")));
        Driver d;
        form(d, ChangeRecord, 1);
        auto w = d.window("Editar");
        w.tab("Usuários");
        for (auto& [type, name] : c.toggles) toggle(w, type, name);
        EXPECT_FALSE(d.hasMessage()) << c.what;
        w.press("&Ok");
        EXPECT_FALSE(w.open()) << c.what;
        EXPECT_EQ(stored(1), std::string(rt::clip(c.text))) << c.what;
        // Round trip: the stored entries come back marked.
        form(d, ViewRecord, 1);
        auto v = d.window("Consultar");
        v.tab("Usuários");
        EXPECT_FALSE(v.enabled("&Marcar/Desmarcar"));
        // The expected marks are worked out from the text of the case and not from the database,
        // so a wrong save can't confirm itself.
        auto held = payments::postingEntries(c.text);
        for (auto& l : lines(v)) {
            // The line is taken apart again: "Usuário joão *" gives the type up to the first
            // blank, the name up to the last two characters, and the mark. The size check keeps
            // substr from starting before the text.
            bool marked = l.size() > 2 && l.substr(l.size() - 2) == " *";
            std::string type = l.substr(0, l.find(' '));
            std::string name = l.substr(l.find(' ') + 1, l.size() - l.find(' ') - 1 - (marked ? 2 : 0));
            char letter = type == "Todos" ? 'T' : type == "Grupo" ? 'G' : 'U';
            // The name is turned into an entry before it is compared, because stored names are
            // padded and may be cut to 20 characters.
            bool expected = std::find(held.begin(), held.end(), code(letter, name)) != held.end();
            EXPECT_EQ(marked, expected) << c.what << ": " << l;
        }
        v.close();
    }
}

// "Ubia" stands two characters into the second entry, so bia must not appear marked. A search for
// the text anywhere in the column would mark her and give her rights she was never given.
TEST_F(Portador, MalformedTextFromOtherProgramsIsReadAtBoundaries) {
    // 30 characters: Ana's entry, then a tail holding "Ubia" off its boundary.
    db_->exec("INSERT INTO tov.portador (id, nome, usuarios_lanctos) VALUES (1, 'Caixa', " +
              TXTSQL(code('U', "ana") + "XXUbia   ") + ")");
    Driver d;
    form(d, ChangeRecord, 1);
    auto w = d.window("Editar");
    w.tab("Usuários");
    auto l = lines(w);
    EXPECT_NE(std::find(l.begin(), l.end(), "Usuário ana *"), l.end());
    EXPECT_NE(std::find(l.begin(), l.end(), "Usuário bia"), l.end());
    w.press("&Ok");
    EXPECT_FALSE(w.open());
    EXPECT_EQ(stored(1), "Uana");   // rebuilt from the marks: the tail is gone
}

// "FINANCEIRO REGIONAL " with its final blank is exactly 20 characters, so SUL and SUDESTE differ
// only beyond the cut and share one stored entry. Marking one therefore marks the other, and the
// message names it.
TEST_F(Portador, NamesAlikeInTwentyCharactersAreMarkedTogetherWithAWarning) {
    db_->exec("INSERT INTO tov.portador (id, nome, usuarios_lanctos) VALUES (1, 'Caixa', NULL)");
    Driver d;
    form(d, ChangeRecord, 1);
    auto w = d.window("Editar");
    w.tab("Usuários");
    toggle(w, "Grupo", "FINANCEIRO REGIONAL SUL");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_NE(d.message().text.find("FINANCEIRO REGIONAL SUDESTE"), std::string::npos);
    d.answer(rt::ui::Ok);
    auto l = lines(w);
    EXPECT_NE(std::find(l.begin(), l.end(), "Grupo FINANCEIRO REGIONAL SUDESTE *"), l.end());
    w.press("&Ok");
    // Two lines are marked but the entry is stored once.
    EXPECT_EQ(stored(1), std::string(rt::clip(code('G', "FINANCEIRO REGIONAL SUL"))));
}

// The limit is checked on Ok and not while marking, so all 51 toggles go through without a
// message. Taking one mark away is then enough to save.
TEST_F(Portador, MoreThanFiftyEntriesAreRefused) {
    // From 10 to 60 there are 51 users. All numbers have two digits, so the names sort as the
    // numbers do and entry i belongs to user i + 10.
    db_->exec("INSERT INTO acesso.usuario (login, login_chave, senha) SELECT 'massa' || i, 'massa' || i, 'x' "
              "FROM generate_series(10, 60) i");
    db_->exec("INSERT INTO tov.portador (id, nome, usuarios_lanctos) VALUES (1, 'Caixa', NULL)");
    Driver d;
    form(d, ChangeRecord, 1);
    auto w = d.window("Editar");
    w.tab("Usuários");
    for (int i = 10; i <= 60; ++i) toggle(w, "Usuário", "massa" + std::to_string(i));
    w.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_NE(d.message().text.find("51"), std::string::npos);
    d.answer(rt::ui::Ok);
    EXPECT_TRUE(w.open());
    // The refused save left the column as it was, NULL, which is read here as an empty text.
    EXPECT_EQ(stored(1), "");
    toggle(w, "Usuário", "massa60");
    w.press("&Ok");
    EXPECT_FALSE(w.open());
    // Fifty entries, each at its boundary: the whole column.
    EXPECT_EQ(one("SELECT count(*) FROM tov.portador, generate_series(0, 49) i WHERE id=1 AND "
                  "rtrim(substr(usuarios_lanctos, i * 21 + 1, 21)) = 'Umassa' || (i + 10)"),
              "50");
    // 49 full entries of 21 characters and the last one trimmed to "Umassa59", 8 characters, give
    // 1037.
    EXPECT_EQ(one("SELECT char_length(rtrim(usuarios_lanctos)) FROM tov.portador"), std::to_string(49 * 21 + 8));
}

// Each right is tried alone on top of bit 1, the access itself, and then all together, so a field
// tied to the wrong bit shows up in at least one case.
TEST_F(Portador, FormRightsGovernTabsAndFieldsAndAreReadAgainOnFocus) {
    db_->exec("INSERT INTO tov.portador (id, nome) VALUES (1, 'Caixa')");
    struct Case {
        rt::Long mask;
        bool users, prefix, cnab, lock;
    } cases[] = {
        {1, false, false, false, false},
        {1 | 2, true, false, false, false},
        {1 | 4, false, true, false, false},
        {1 | 32768, false, false, true, false},
        {1 | 1048576, false, false, false, true},
        {1 | 2 | 4 | 32768 | 1048576, true, true, true, true},
    };
    for (auto& c : cases) {
        setRights("Portador", c.mask);
        Driver d;
        form(d, ChangeRecord, 1);
        auto w = d.window("Editar");
        EXPECT_EQ(w.enabled("Usuários"), c.users) << c.mask;
        EXPECT_EQ(w.enabled("Arquivo CNAB"), c.cnab) << c.mask;
        w.tab("Boleto");
        EXPECT_EQ(w.enabled("Nosso Número - Prefixo:"), c.prefix) << c.mask;
        w.tab("Contabilidade");
        EXPECT_EQ(w.enabled("Data Bloqueio Lançamento:"), c.lock) << c.mask;
        // Ctrl+A opens the accounting start date.
        EXPECT_FALSE(w.enabled("Data Inicial Contabilização:"));
        // The start date opens by the key and not by a right: it is closed at first and opens
        // under each of the masks.
        w.key(rt::ui::Key::Ctrl | 'A');
        EXPECT_TRUE(w.enabled("Data Inicial Contabilização:"));
        // Rights changed meanwhile apply when the window comes back to the front.
        setRights("Portador", 1 | 2 | 32768);
        w.activate();
        // The second mask is the same for all cases, so some gain the tabs while others lose the
        // blocking date. Rights must be able to go both ways in an open form.
        EXPECT_TRUE(w.enabled("Usuários"));
        EXPECT_TRUE(w.enabled("Arquivo CNAB"));
        EXPECT_FALSE(w.enabled("Data Bloqueio Lançamento:"));
        w.close();
    }
    // Bit 2 without bit 1 gives a right inside the form but no access to it, so it refuses with a
    // message and the caller gets RequestCancelled.
    setRights("Portador", 2);
    Driver d;
    rt::Long response = 0;
    form(d, ChangeRecord, 1, &response);
    ASSERT_TRUE(d.hasMessage());   // no access
    d.answer(rt::ui::Ok);
    // Lets the refused form run to its end; the response is only written then.
    d.idle();
    EXPECT_EQ(response, RequestCancelled);
}

// The registry names end in the id of the bearer, such as Dia_protesto_3. Only a value changed in
// the form is written there, each with its own audit row after that of the bearer.
TEST_F(Portador, ProtestDaysAndInstructionGoToTheRegistryWithAuditRows) {
    db_->exec("INSERT INTO tov.portador (id, nome, dias_protesto) VALUES (3, 'Banco', 5)");
    Driver d;
    form(d, ChangeRecord, 3);
    auto w = d.window("Editar");
    w.tab("Boleto");
    w.enter("Dias para Protesto:", "10");
    w.press("&Ok");
    EXPECT_FALSE(w.open());
    EXPECT_EQ(registry("Dia_protesto_3"), "10");
    // The instruction was not touched, so it must not be written at all, not even as blank.
    EXPECT_EQ(registry("Instrucao_3"), "<nada>");
    EXPECT_EQ(one("SELECT string_agg(operacao || ' ' || descricao, ',' ORDER BY id_log) FROM dulvan.log"),
              "ALT Banco,ALT Dia protesto:10");
    EXPECT_EQ(one("SELECT dias_protesto FROM tov.portador WHERE id=3"), "10");

    // The instruction alone: the row is unchanged, the registry and the audit are not.
    db_->exec("TRUNCATE dulvan.log");
    std::string text(300, 'x');
    // Seven characters replace eight, so the text is 299 long: still above 255, and with a start
    // that shows whether the beginning was kept.
    text.replace(0, 8, "Cobrar ");
    form(d, ChangeRecord, 3);
    auto w2 = d.window("Editar");
    w2.tab("Boleto");
    w2.type("Instrução Boleto:", text);
    w2.press("&Ok");
    ASSERT_TRUE(d.hasMessage());   // cut to 255 with a warning
    EXPECT_NE(d.message().text.find("255"), std::string::npos);
    d.answer(rt::ui::Ok);
    EXPECT_FALSE(w2.open());
    EXPECT_EQ(registry("Instrucao_3"), text.substr(0, 255));
    // The registry holds the first 255 characters, but the audit row only the first 100. "ALT
    // Banco" is logged although no column of the bearer changed.
    EXPECT_EQ(one("SELECT string_agg(operacao || ' ' || descricao, ',' ORDER BY id_log) FROM dulvan.log"),
              "ALT Banco,ALT Instrução:" + text.substr(0, 100));

    // Deleting the bearer clears both; a new bearer given its id starts blank.
    form(d, DeleteRecord, 3);
    // The delete form asks first; Ok confirms it and the row goes.
    ASSERT_TRUE(d.hasMessage());
    d.answer(rt::ui::Ok);
    d.idle();
    EXPECT_EQ(one("SELECT count(*) FROM tov.portador"), "0");
    // The values are blanked and not removed, hence "" here and not "<nada>". Ids are given again:
    // with 2 as the highest, the next bearer is 3 and would otherwise take over the old
    // instruction.
    EXPECT_EQ(registry("Instrucao_3"), "");
    EXPECT_EQ(registry("Dia_protesto_3"), "");
    db_->exec("INSERT INTO tov.portador (id, nome) VALUES (2, 'Outro')");
    form(d, InsertRecord);
    auto w3 = d.window("Novo");
    EXPECT_EQ(w3.shows("Id:"), "000003");
    w3.tab("Boleto");
    EXPECT_EQ(w3.shows("Instrução Boleto:"), "");
    w3.close();
}

// Unlike the other fields, the instruction is not cleared between two inserts. It is typed once,
// for bearer 1, and must be stored under the id of bearer 2 as well, while the untouched protest
// days are written for neither.
TEST_F(Portador, TheInsertLoopCarriesTheInstructionToTheNextBearer) {
    Driver d;
    form(d, InsertRecord);
    auto w = d.window("Novo");
    w.enter("Descrição:", "Primeiro");
    w.tab("Boleto");
    w.type("Instrução Boleto:", "Nao receber apos o vencimento");
    w.press("&Ok");
    w.tab("Dados");
    w.enter("Descrição:", "Segundo");
    w.press("&Ok");
    w.press("&Cancela");
    EXPECT_EQ(registry("Instrucao_1"), "Nao receber apos o vencimento");
    EXPECT_EQ(registry("Instrucao_2"), "Nao receber apos o vencimento");
    EXPECT_EQ(registry("Dia_protesto_1"), "<nada>");
}

// The position of a name is its bit in the rights mask: slot 1 is 2, slot 2 is 4, slot 15 is 32768
// and slot 20 is 1048576. Moving a name would tie it to a right already given for something else.
TEST_F(Portador, CtrlF8DeclaresTheFormsRightsInTheirSlots) {
    db_->exec("INSERT INTO tov.portador (id, nome) VALUES (1, 'Caixa')");
    Driver d;
    form(d, ChangeRecord, 1);
    auto w = d.window("Editar");
    w.key(rt::ui::CtrlF8);
    w.close();
    std::string names = one("SELECT nomes FROM acesso.declaracao WHERE chave='Portador'");
    std::vector<std::string> slots;
    // Splits on "|" and keeps empty parts, also one after the last separator, since i may equal
    // the length once more. Dropping them would shift the later names and spoil the count of 32.
    for (std::size_t i = 0, j; i <= names.size(); i = j + 1) {
        j = names.find('|', i);
        if (j == std::string::npos) j = names.size();
        slots.push_back(names.substr(i, j - i));
    }
    ASSERT_EQ(slots.size(), 32u);
    EXPECT_EQ(slots[0], "Access");
    EXPECT_EQ(slots[1], "Usuários Lançtos");
    EXPECT_EQ(slots[2], "Prefixo Nr");
    EXPECT_EQ(slots[15], "CNAB");
    EXPECT_EQ(slots[20], "Bloq. Lançto");
    // Joined together, the unused slots are empty only if each of them is.
    EXPECT_EQ(slots[3] + slots[14] + slots[16] + slots[19] + slots[21], "");
}

// The list has its own key, "Lista Portadores", apart from the one of the form. With bit 1 alone
// both bearers are shown, but "&Novo" is disabled.
TEST_F(Portador, ListShowsEveryBearerWithRights) {
    db_->exec("INSERT INTO tov.portador (id, nome, banco_num, banco, agencia_num, agenc, cc_num, cc_dv) VALUES"
              " (1, 'Zeta', 1, 'Banco Um', 123, 'Centro', 45678, '9'), (2, 'Alfa', 0, '', 0, '', 0, '')");
    loginWith("Lista Portadores", 1);
    Driver d;
    regtest::startWith(d, BROWSEPORTADOR, 0);
    auto w = d.window("Portadores");
    // The first tab goes by id, so Zeta comes before Alfa; the tab by name turns them round.
    EXPECT_EQ(regtest::columnOf(w, "list", 1), (std::vector<std::string>{"Zeta", "Alfa"}));
    auto rows = w.rows("list");
    // Numbers are filled with zeros to the width of their column: 123 becomes 0123 for the branch
    // and 45678 becomes 000045678 for the account.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"001", "Zeta", "001", "Banco Um", "0123", "Centro", "000045678", "9"}));
    EXPECT_EQ(rows[1][2], "");   // blank when 0
    // Bank, branch and account each under their group head.
    std::vector<std::string> groups;
    for (const auto& c : w.columns("list")) groups.push_back(c.group);
    EXPECT_EQ(groups, (std::vector<std::string>{"", "", "Banco", "Banco", "Agência", "Agência", "Conta Corrente",
                                                "Conta Corrente"}));
    EXPECT_FALSE(w.enabled("&Novo"));
    w.tab("Nome");
    EXPECT_EQ(regtest::columnOf(w, "list", 1), (std::vector<std::string>{"Alfa", "Zeta"}));
    w.close();
}

}  // namespace
