// The user-access windows as the user meets them, through the headless driver.
#include <gtest/gtest.h>

#include "platform/access/access.h"
#include "runtime/db/table.h"
#include "runtime/ui/headless/driver.h"
#include "tests/support/testdb.h"

using namespace useraccess;
using rt::ui::headless::Driver;

namespace {

// Fixture for driving the access windows without a screen. Driver::start takes the call that opens
// a window; the test then finds the window by its title and the controls by their labels, and the
// call's result is there once the window has closed.
class AccessWindows : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!lumo::test::Server::available()) return;
        db_ = new lumo::test::Database();
        rt::db::setConnectionString(db_->connectionString());
    }
    static void TearDownTestSuite() {
        delete db_;
        db_ = nullptr;
    }
    void SetUp() override {
        LUMO_REQUIRE_DB();
        LoginPolicy p;
        p.failureDelay = std::chrono::milliseconds(0);
        setLoginPolicy(p);
        ensureSchema();
        db_->exec("DELETE FROM acesso.sessao; DELETE FROM acesso.direito; DELETE FROM acesso.declaracao; "
                  "DELETE FROM acesso.usuario");
    }
    // Returns void because ASSERT needs that; a failure leaves this function but not the calling
    // test. Afterwards the store holds the supervisor admin and joao, an ordinary user without
    // rights.
    static void users() {
        ASSERT_NE(createFirstSupervisor("admin", "Administrador", "segredo1", "segredo1"), 0);
        User u;
        u.login = "joao";
        u.name = "João";
        ASSERT_NE(createUser(u, "senha-joao"), 0);
    }
    static lumo::test::Database* db_;
};
lumo::test::Database* AccessWindows::db_ = nullptr;

}  // namespace

TEST_F(AccessWindows, LoginAsksForTheFirstSupervisorWhenNoUserExists) {
    Driver d;
    Operator op{-1};
    d.start([&] { op = ds_LoginText("VRKPIM | Menu", "", "joaquim"); });
    auto w = d.window("VRKPIM | Menu");
    // The third argument of ds_LoginText fills in the user name beforehand.
    EXPECT_EQ(w.shows("Usuário:"), "joaquim");
    w.type("Nome:", "Joaquim Silva");
    w.type("Senha:", "segredo1");
    w.type("Confirme a senha:", "segredo2");
    w.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "As senhas digitadas não conferem.");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(w.shows("Senha:"), "");   // typed passwords are not kept
    EXPECT_FALSE(anyUser());

    // The name is not typed a second time; the refused attempt must have kept it, as the check on
    // u->name below shows.
    w.type("Senha:", "segredo1");
    w.type("Confirme a senha:", "segredo1");
    w.press("&Ok");
    EXPECT_FALSE(w.open());
    ASSERT_TRUE(op);
    auto u = userOf(op);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->login, "joaquim");
    EXPECT_EQ(u->name, "Joaquim Silva");
    EXPECT_TRUE(u->supervisor);
    EXPECT_EQ(ds_Allowed(op, "Menu VRKLUMO"), AllRights);
    for (auto& m : d.shownMessages()) EXPECT_EQ(m.text.find("segredo"), std::string::npos);
    ds_Logout(op);
}

TEST_F(AccessWindows, LoginRefusesAWrongPasswordAndCanBeCancelled) {
    users();
    Driver d;
    Operator op{-1};
    d.start([&] { op = ds_LoginText("VRKPIM | Menu", "", "joao"); });
    auto w = d.window("VRKPIM | Menu");
    // Focus goes to the first field still to be filled: the password when the login is given, the
    // user name when it is empty, as in the second half.
    EXPECT_EQ(w.focused(), "Senha:");
    w.type("Senha:", "errada!");
    w.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Usuário ou senha inválidos.");
    EXPECT_EQ(d.message().caption, "Aviso");
    d.answer(rt::ui::Ok);
    // A refusal keeps the window open and empties the password, so the next attempt starts from a
    // blank field.
    EXPECT_TRUE(w.open());
    EXPECT_EQ(w.shows("Senha:"), "");
    w.type("Senha:", "senha-joao");
    w.press("&Ok");
    EXPECT_FALSE(w.open());
    ASSERT_TRUE(op);
    EXPECT_EQ(ds_CurrentLogin(op), "joao");
    ds_Logout(op);

    d.start([&] { op = ds_LoginText("VRKPIM | Menu", "", ""); });
    auto again = d.window("VRKPIM | Menu");
    EXPECT_EQ(again.focused(), "Usuário:");
    again.press("&Cancelar");
    // op was set by the first login, so it is false here because the cancelled call returned an
    // empty operator.
    EXPECT_FALSE(op);
}

TEST_F(AccessWindows, MaintenanceIsForSupervisorsAndKeepsUsersAndRights) {
    users();
    auto joao = login("joao", "senha-joao").op;
    auto admin = login("admin", "segredo1").op;
    // Declares the one key that the rights window lists further down; four slots get names and the
    // rest stay blank.
    ds_SetAccess(admin, "Clientes", "Access|Novo|Editar|Excluir||||||||||||||||||||||||||||");
    Driver d;

    d.start([&] { ds_operatorbrowse(joao); });
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, AccessRefusedCaption);
    d.answer(rt::ui::Ok);
    EXPECT_FALSE(d.hasWindow("Manutenção de Usuários"));

    d.start([&] { ds_operatorbrowse(admin); });
    auto w = d.window("Manutenção de Usuários");
    auto rows = w.rows("Usuário");
    // Rows are sorted by login, which the row numbers used below depend on; column 3 is the
    // supervisor mark.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "admin");
    EXPECT_EQ(rows[0][3], "Sim");
    EXPECT_EQ(rows[1][0], "joao");

    // A new user.
    w.press("&Incluir");
    auto f = d.window("Incluir Usuário");
    f.type("Usuário:", "maria");
    f.type("Nome:", "Maria Souza");
    f.type("Grupo:", "Cobrança");
    f.type("Senha:", "senha-maria");
    f.type("Confirme a senha:", "senha-maria");
    f.press("&Ok");
    EXPECT_FALSE(f.open());
    rows = w.rows("Usuário");
    ASSERT_EQ(rows.size(), 3u);
    // The columns are login, name, group, supervisor and active; the empty fourth one shows that a
    // new user is no supervisor.
    EXPECT_EQ(rows[2], (std::vector<std::string>{"maria", "Maria Souza", "Cobrança", "", "Sim"}));
    auto maria = findUser("maria");
    ASSERT_TRUE(maria);

    // Her rights on a declared key.
    w.highlight("Usuário", 2);
    w.press("&Direitos");
    auto r = d.window("Direitos do Usuário - maria");
    EXPECT_EQ(r.rows("Chave"), (std::vector<std::vector<std::string>>{{"Clientes"}}));
    // The 32 slots (found by their slot label) show the key's declared names.
    EXPECT_EQ(r.shows("Direito 2"), "Novo");
    EXPECT_TRUE(r.visible("Direito 2"));
    EXPECT_FALSE(r.visible("Direito 5"));   // slots without a name are not offered
    EXPECT_FALSE(r.checked("Direito 1"));
    // Slot labels count from 1, so "Direito 1" is the first name, Access, and "Direito 3" the
    // third, Editar: together RightOpen | RightChange.
    r.press("Direito 1");
    r.press("Direito 3");
    r.press("&Gravar");
    r.press("&Fechar");
    EXPECT_EQ(storedRights(maria->id, "Clientes"), RightOpen | RightChange);

    // Deleting asks first, and never oneself.
    w.highlight("Usuário", 0);
    w.press("E&xcluir");
    EXPECT_EQ(d.message().text, "Você não pode excluir o próprio usuário.");
    d.answer(rt::ui::Ok);
    w.highlight("Usuário", 2);
    w.press("E&xcluir");
    EXPECT_EQ(d.message().text, "Excluir o usuário maria?");
    d.answer(rt::ui::Yes);
    EXPECT_EQ(w.rows("Usuário").size(), 2u);
    EXPECT_FALSE(findUser("maria"));
    w.press("&Fechar");
}

TEST_F(AccessWindows, PasswordChangeAndLoggedInUsers) {
    users();
    auto joao = login("joao", "senha-joao").op;
    Driver d;
    d.start([&] { ds_changepassword(joao); });
    auto w = d.window("Trocar Senha");
    EXPECT_EQ(w.shows("Usuário:"), "joao");
    w.type("Senha atual:", "errada");
    w.type("Nova senha:", "nova-senha");
    w.type("Confirme a nova senha:", "nova-senha");
    w.press("&Ok");
    EXPECT_EQ(d.message().text, "A senha atual não confere.");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(w.focused(), "Senha atual:");
    w.type("Senha atual:", "senha-joao");
    w.type("Nova senha:", "nova-senha");
    w.type("Confirme a nova senha:", "nova-senha");
    w.press("&Ok");
    EXPECT_EQ(d.message().text, "Senha alterada.");
    d.answer(rt::ui::Ok);
    EXPECT_FALSE(w.open());
    // This login opens a second session for joao beside the one from the start of the test, so the
    // list below has two rows for a single user.
    EXPECT_EQ(login("joao", "nova-senha").status, LoginResult::Ok);

    d.start([&] { ds_CurrentlyLoggedIn(0, 0); });
    auto l = d.window("Usuários no Sistema");
    auto rows = l.rows("Usuário");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "joao");
    ds_Logout(joao);
    // The logout is looked for after "&Atualizar" has read the list again; what remains is the
    // session of the second login.
    l.press("&Atualizar");
    EXPECT_EQ(l.rows("Usuário").size(), 1u);
    l.press("&Fechar");
}
