/*
 * Checks user creation, login, rights masks, key declarations and sessions against a real test
 * database. One database serves the whole suite and its tables are emptied before each test, so a
 * test creates the first supervisor and then its ordinary users. A login hands back an operator,
 * and the rights checks, the declarations and the logout take that value. Extra threads play the
 * part of other stations; promises or joins fix the order between them where a check depends on
 * it.
 */
#include "platform/access/access.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "platform/access/internal.h"
#include "runtime/db/table.h"
#include "runtime/ui/message.h"
#include "tests/support/testdb.h"

using namespace useraccess;

namespace {

// Fixture holding the suite's database. db_ stays null when no server is available, so SetUp has
// to pass LUMO_REQUIRE_DB before it touches the pointer.
class Access : public ::testing::Test {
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
        // The fresh policy also puts back the lock settings that an earlier test changed; with no
        // delay, refused logins cost no waiting time.
        p.failureDelay = std::chrono::milliseconds(0);
        setLoginPolicy(p);
        rt::ui::clearRecordedMessages();
        // Each test starts from an empty store.
        ensureSchema();
        // An empty acesso.usuario is what makes supervisor() usable again, because
        // createFirstSupervisor refuses once a user exists.
        db_->exec("DELETE FROM acesso.sessao; DELETE FROM acesso.direito; DELETE FROM acesso.declaracao; "
                  "DELETE FROM acesso.usuario");
    }
    static rt::Long supervisor() {
        std::string err;
        rt::Long id = createFirstSupervisor("admin", "Administrador", "segredo1", "segredo1", &err);
        EXPECT_NE(id, 0) << err;
        return id;
    }
    // The password is derived from the login: "joao" gets "senha-joao", and the tests log in by
    // that rule.
    static rt::Long user(const std::string& login, const std::string& group = {}) {
        User u;
        u.login = login;
        u.name = "Nome de " + login;
        u.group = group;
        std::string err;
        rt::Long id = createUser(u, "senha-" + login, &err);
        EXPECT_NE(id, 0) << err;
        return id;
    }
    static lumo::test::Database* db_;
};
lumo::test::Database* Access::db_ = nullptr;

}  // namespace

TEST_F(Access, FirstSupervisorIsCreatedOnceWithEveryRight) {
    EXPECT_FALSE(anyUser());
    // Each row breaks one rule. The error field holds the start of the expected message, so a test
    // with position 0 in rfind is enough.
    struct Case {
        const char *login, *pw, *confirm, *error;
    } bad[] = {
        {"admin", "segredo1", "segredo2", "As senhas digitadas não conferem."},
        {"admin", "curta", "curta", "A senha deve ter pelo menos 6 caracteres."},
        {"", "segredo1", "segredo1", "O nome de acesso deve ter"},
        {"a|b", "segredo1", "segredo1", "O nome de acesso não pode conter"},
    };
    for (auto& c : bad) {
        std::string err;
        EXPECT_EQ(createFirstSupervisor(c.login, "", c.pw, c.confirm, &err), 0);
        EXPECT_EQ(err.rfind(c.error, 0), 0u) << err;
    }
    EXPECT_FALSE(anyUser());

    rt::Long id = supervisor();
    EXPECT_TRUE(anyUser());
    std::string err;
    EXPECT_EQ(createFirstSupervisor("outro", "", "segredo1", "segredo1", &err), 0);
    EXPECT_NE(err.find("Já existe usuário"), std::string::npos);

    auto r = login("ADMIN", "segredo1");   // the login name's case does not matter
    ASSERT_EQ(r.status, LoginResult::Ok) << r.message;
    EXPECT_EQ(ds_CurrentLogin(r.op), "admin");
    EXPECT_EQ(userOf(r.op)->id, id);
    EXPECT_EQ(ds_Allowed(r.op, "Menu VRKLUMO"), AllRights);
    // This key was neither declared nor granted; a supervisor has the rights all the same.
    EXPECT_EQ(ds_Allowed(r.op, "Qualquer chave"), AllRights);
    ds_Logout(r.op);
    // The operator value outlives the logout, but its session is gone, so the same value now
    // yields no rights and an empty login.
    EXPECT_EQ(ds_Allowed(r.op, "Menu VRKLUMO"), 0);
    EXPECT_EQ(ds_CurrentLogin(r.op), "");
}

TEST_F(Access, TwoStationsCreatingTheFirstSupervisorAtOnceMakeOne) {
    std::atomic<int> created{0};
    auto station = [&](std::string login) {
        if (createFirstSupervisor(login, "", "segredo1", "segredo1")) ++created;
    };
    std::thread a(station, "ana"), b(station, "bia");
    a.join();
    b.join();
    EXPECT_EQ(created.load(), 1);
    std::vector<UserEntry> list;
    ds_UsersEx(list);
    // Users without a group bring no heading row into the list, so one entry means one user.
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(Access, WrongPasswordUnknownUserAndMissingRightAreRefused) {
    supervisor();
    rt::Long joao = user("joao");
    ASSERT_TRUE(setRights(joao, "Clientes", RightOpen | RightInsert));

    auto wrong = login("joao", "senha-errada");
    auto unknown = login("ninguem", "senha-joao");
    EXPECT_EQ(wrong.status, LoginResult::Refused);
    EXPECT_EQ(unknown.status, LoginResult::Refused);
    EXPECT_FALSE(wrong.op);
    // The answer does not tell which of the two was wrong.
    EXPECT_EQ(wrong.message, unknown.message);
    EXPECT_EQ(wrong.message, "Usuário ou senha inválidos.");

    auto ok = login("joao", "senha-joao");
    ASSERT_EQ(ok.status, LoginResult::Ok);
    EXPECT_EQ(ds_Allowed(ok.op, "Clientes"), RightOpen | RightInsert);
    EXPECT_EQ(ds_Allowed(ok.op, "Vendedor"), 0);      // no right on this key
    EXPECT_EQ(ds_Allowed(Operator(ok.op.number() + 1000), "Clientes"), 0);   // not an operator of ours
    EXPECT_EQ(ds_Allowed(Operator{}, "Clientes"), 0);

    // A user made inactive loses every right at the next check and cannot log in.
    auto u = *userById(joao);
    u.active = false;
    ASSERT_TRUE(updateUser(u));
    // The session was opened before the change, so the active flag has to be looked at when rights
    // are checked and not just at login.
    EXPECT_EQ(ds_Allowed(ok.op, "Clientes"), 0);
    auto again = login("joao", "senha-joao");
    EXPECT_EQ(again.status, LoginResult::Inactive);
    EXPECT_EQ(login("joao", "x-errada").status, LoginResult::Refused);   // wrong password still says only that

    ds_AccessMessage("AccessRestricted");
    auto msgs = rt::ui::recordedMessages();
    // Exactly one message also shows that the refused logins and checks above put up none
    // themselves.
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].caption, AccessRefusedCaption);
    EXPECT_EQ(msgs[0].text, AccessRefusedText);
}

TEST_F(Access, FailedLoginsAreCountedAcrossStationsAndSlowed) {
    supervisor();
    rt::Long maria = user("maria");
    LoginPolicy p;
    // With two free failures, the first and second wrong passwords are still answered as refused,
    // and the next attempt meets a lock of 60 seconds.
    p.freeFailures = 2;
    p.firstLock = std::chrono::seconds(60);
    p.failureDelay = std::chrono::milliseconds(200);
    setLoginPolicy(p);

    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(login("maria", "errada1").status, LoginResult::Refused);
    // There is just a lower bound: a slow machine may add to the 200 ms, but the delay may not be
    // cut short.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(200));
    // The second failure comes from another station.
    std::thread([] { EXPECT_EQ(login("maria", "errada2").status, LoginResult::Refused); }).join();

    // Now even the right password waits for the lock to pass.
    auto locked = login("maria", "senha-maria");
    EXPECT_EQ(locked.status, LoginResult::Locked);
    // The lock began with the second failure, so a little of the 60 seconds is already used; the
    // range leaves a slow run ten seconds.
    EXPECT_GT(locked.waitSeconds, 50);
    EXPECT_LE(locked.waitSeconds, 60);
    EXPECT_NE(locked.message.find("Aguarde"), std::string::npos);

    // The supervisor's new password clears the count.
    ASSERT_TRUE(setPassword(maria, "nova-senha"));
    auto ok = login("maria", "nova-senha");
    EXPECT_EQ(ok.status, LoginResult::Ok) << ok.message;
    // Refused and not Locked: the count was cleared, so this is again a first failure.
    EXPECT_EQ(login("maria", "senha-maria").status, LoginResult::Refused);
}

TEST_F(Access, RightsMasksRoundTrip) {
    supervisor();
    rt::Long ana = user("ana");
    // A mask has one bit for each right: 32768 is 1 << 15 and 1048576 is 1 << 20. A zero mask must
    // be accepted too.
    struct Case {
        const char* key;
        rt::Long mask;
    } cases[] = {
        {"Clientes", RightOpen},
        {"Correntistas", RightOpen | RightInsert | RightChange | RightDelete | RightView},
        {"Portador", RightOpen | 32768 | 1048576},
        {"Moedas e Índices", static_cast<rt::Long>(0x80000001u)},   // bit 32 too
        {"Nada", 0},
    };
    for (auto& c : cases) ASSERT_TRUE(setRights(ana, c.key, c.mask)) << c.key;
    ASSERT_TRUE(setRights(ana, "Clientes", RightOpen | RightChange));   // a change replaces
    auto op = login("ana", "senha-ana").op;
    ASSERT_TRUE(op);
    for (auto& c : cases) {
        rt::Long want = std::string(c.key) == "Clientes" ? (RightOpen | RightChange) : c.mask;
        EXPECT_EQ(storedRights(ana, c.key), want) << c.key;
        EXPECT_EQ(ds_Allowed(op, c.key), want) << c.key;
    }
    EXPECT_EQ(storedRights(ana, "clientes"), 0);   // keys are exact
}

TEST_F(Access, DeclarationsKeepTheirThirtyTwoSlots) {
    supervisor();
    auto op = login("admin", "segredo1").op;
    std::string names = "Access|Novo|Editar|Excluir";
    // Four names hold three separators; 28 more make 31, which is 32 slots, the last 28 of them
    // empty.
    for (int i = 0; i < 28; ++i) names += "|";
    ds_SetAccess(op, "Estados", names);
    ds_SetAccess(op, "Portador", "Access|Usuários Lançtos|Prefixo Nr|||||||||||||CNAB|||||Bloq. Lançto|||||||||||");
    ds_SetAccess(op, "Estados", names);   // declaring again changes nothing
    ds_SetAccess(Operator(999999), "Intruso", "Access");   // not logged in: ignored

    auto e = declaredNames("Estados");
    ASSERT_EQ(e.size(), 32u);
    EXPECT_EQ(e[0], "Access");
    EXPECT_EQ(e[3], "Excluir");
    EXPECT_EQ(e[4], "");
    auto p = declaredNames("Portador");
    EXPECT_EQ(p[15], "CNAB");          // bit 32768
    EXPECT_EQ(p[20], "Bloq. Lançto");  // bit 1048576
    EXPECT_EQ(declaredNames("Ninguém")[0], "");

    // The arguments are the key to start after and the largest number of keys wanted, so passing
    // the last key received fetches the next batch. Estados appears once despite two declarations.
    EXPECT_EQ(declaredKeys("", 10), (std::vector<std::string>{"Estados", "Portador"}));
    EXPECT_EQ(declaredKeys("Estados", 10), (std::vector<std::string>{"Portador"}));
    EXPECT_EQ(declaredKeys("", 1), (std::vector<std::string>{"Estados"}));

    // A key asked for before any declaration is declared with "Access" alone;
    // a later declaration replaces it.
    EXPECT_EQ(ds_Allowed(op, "Transportador"), AllRights);
    EXPECT_EQ(declaredNames("Transportador")[0], "Access");
    EXPECT_EQ(declaredNames("Transportador")[1], "");
    ds_SetAccess(op, "Transportador", "Access|Novo|Editar|Excluir");
    EXPECT_EQ(declaredNames("Transportador")[3], "Excluir");
    // This check must leave the fuller declaration alone; the automatic "Access" entry is for keys
    // with no declaration yet.
    EXPECT_EQ(ds_Allowed(op, "Transportador"), AllRights);
    EXPECT_EQ(declaredNames("Transportador")[3], "Excluir");
    EXPECT_EQ(declaredKeys("Portador", 10), (std::vector<std::string>{"Transportador"}));
}

TEST_F(Access, TwoStationsSeeTheSameUsers) {
    supervisor();
    rt::Long id = 0;
    // Station A creates a user and gives rights; station B (its own connection) logs in with them.
    std::thread a([&] {
        id = user("carlos", "Cobrança");
        setRights(id, "Contratos", RightOpen | RightView);
    });
    a.join();
    // loggedInB tells this thread that B has logged in and changed the rights; leaveB holds B, and
    // with it B's connection, until the session list has been read.
    std::promise<void> loggedInB, leaveB;
    std::thread b([&, leave = leaveB.get_future()] {
        auto found = findUser("Carlos");
        EXPECT_TRUE(found);
        if (found) {
            EXPECT_EQ(found->id, id);
            EXPECT_EQ(found->group, "Cobrança");
        }
        auto r = login("carlos", "senha-carlos");
        EXPECT_EQ(r.status, LoginResult::Ok);
        EXPECT_EQ(ds_Allowed(r.op, "Contratos"), RightOpen | RightView);
        // A rights change on this station shows at A's next check.
        setRights(id, "Contratos", RightOpen);
        loggedInB.set_value();
        leave.wait();   // the station stays connected
    });
    loggedInB.get_future().wait();
    EXPECT_EQ(storedRights(id, "Contratos"), RightOpen);

    auto sessions = loggedIn();
    EXPECT_EQ(sessions.size(), 1u);
    // Guarded instead of asserted: an early return here would skip leaveB and b.join(), and
    // destroying a joinable std::thread ends the process.
    if (!sessions.empty()) {
        EXPECT_EQ(sessions[0].login, "carlos");
        EXPECT_NE(sessions[0].date, 0);
    }
    leaveB.set_value();
    b.join();
}

// A station that dies without logging out (killed, cut off) leaves no
// ghost: its session ends with its database connection.
TEST_F(Access, ASessionEndsWithItsConnection) {
    supervisor();
    user("dora");
    user("ivo");
    std::promise<Operator> loggedInX;
    std::promise<void> leaveX;
    std::thread x([&, leave = leaveX.get_future()] {
        auto r = login("dora", "senha-dora");
        EXPECT_EQ(r.status, LoginResult::Ok);
        loggedInX.set_value(r.op);
        leave.wait();
    });
    const Operator dora = loggedInX.get_future().get();
    // The login holds an advisory lock whose objid is the operator's number, which is how the
    // query below finds the server process to end. Its second argument waits up to 10000 ms for
    // that process to be gone, so the next check does not race with it.
    ASSERT_EQ(loggedIn().size(), 1u);
    // Its server process goes, as when the station is killed.
    // pg_locks shows every database of the server: only this test's own.
    db_->exec("SELECT pg_terminate_backend(pid, 10000) FROM pg_locks WHERE locktype = 'advisory' "
              "AND classid = 1397052243 AND objid = " + std::to_string(dora.number()) +
              " AND database = (SELECT oid FROM pg_database WHERE datname = current_database())");
    // The station's thread still runs and its row is still in acesso.sessao, as the count below
    // shows; without its connection the row no longer counts as logged in.
    EXPECT_TRUE(loggedIn().empty());
    // The SQL raises an exception when the count differs, so a mismatch reaches the test as a
    // throw from exec.
    auto expectRows = [](int n) {
        EXPECT_NO_THROW(db_->exec("DO $$ BEGIN IF (SELECT count(*) FROM acesso.sessao) <> " + std::to_string(n) +
                                  " THEN RAISE EXCEPTION 'linhas de sessão'; END IF; END $$"));
    };
    expectRows(1);
    // The next login anywhere clears the dead row.
    auto r = login("ivo", "senha-ivo");
    ASSERT_EQ(r.status, LoginResult::Ok);
    // Still one row, but a different one: the dead session's was removed and the new login's
    // added.
    expectRows(1);
    auto live = loggedIn();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].login, "ivo");
    ds_Logout(r.op);
    expectRows(0);
    EXPECT_TRUE(loggedIn().empty());
    leaveX.set_value();
    x.join();
}

TEST_F(Access, UsersListGroupsAndTheLastSupervisorStays) {
    rt::Long admin = supervisor();
    user("zeca", "Vendas");
    user("bruno", "Cobrança");
    user("carla", "Vendas");
    std::vector<UserEntry> list;
    ds_UsersEx(list);
    // Two group headings and four users make six rows; admin has no group and adds no heading.
    // Headings carry number -1 and come first, sorted by name, followed by the users sorted by
    // login.
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[0].number, -1);
    EXPECT_EQ(list[0].group, "Cobrança");
    EXPECT_EQ(list[1].number, -1);
    EXPECT_EQ(list[1].group, "Vendas");
    std::vector<std::string> users;
    for (std::size_t i = 2; i < list.size(); ++i) {
        EXPECT_GT(list[i].number, 0);
        users.emplace_back(list[i].user.clipped());
    }
    EXPECT_EQ(users, (std::vector<std::string>{"admin", "bruno", "carla", "zeca"}));

    std::string err;
    EXPECT_FALSE(deleteUser(admin, &err));
    EXPECT_EQ(err, "Deve permanecer ao menos um supervisor ativo.");
    auto a = *userById(admin);
    a.supervisor = false;
    EXPECT_FALSE(updateUser(a, &err));
    // With a second supervisor the first may go.
    auto z = *findUser("zeca");
    z.supervisor = true;
    ASSERT_TRUE(updateUser(z));
    EXPECT_TRUE(deleteUser(admin, &err)) << err;
    EXPECT_FALSE(findUser("admin"));

    EXPECT_EQ(createUser(User{0, "ZECA", "", "", false, true}, "segredo1", &err), 0);
    EXPECT_EQ(err, "Já existe um usuário com o nome de acesso ZECA.");
}

namespace {
// Maps the SENHA column of acesso.usuario straight to a record, so the test reads what is stored
// and not what the access functions report. decl() builds the mapping once, on its first call.
struct HashRow {
    rt::CString<129> senha;
    static const rt::db::TableDecl& decl() {
        static const auto d = rt::db::declare<HashRow>("hashes", "H", rt::db::Driver::ODBC)
                                  .physical("acesso.usuario")
                                  .field("SENHA", &HashRow::senha)
                                  .done();
        return d;
    }
};
}  // namespace

TEST_F(Access, PasswordsAreKeptOnlyAsArgon2idHashes) {
    supervisor();
    rt::Long id = user("pedro");
    std::string err;
    EXPECT_FALSE(changePassword(id, "errada", "outra-senha", "outra-senha", &err));
    EXPECT_EQ(err, "A senha atual não confere.");
    EXPECT_FALSE(changePassword(id, "senha-pedro", "outra-senha", "outra-senhx", &err));
    EXPECT_EQ(err, "As senhas digitadas não conferem.");
    ASSERT_TRUE(changePassword(id, "senha-pedro", "outra-senha", "outra-senha", &err)) << err;
    EXPECT_TRUE(verifyPassword(id, "outra-senha"));
    EXPECT_FALSE(verifyPassword(id, "senha-pedro"));

    rt::db::TableOf<HashRow> t;
    ASSERT_EQ(t.open(), 0);
    t.set();
    int rows = 0;
    while (t.next() == 0) {
        ++rows;
        std::string h(t.rec.senha.clipped());
        EXPECT_EQ(h.rfind("$argon2id$", 0), 0u) << h;
        EXPECT_EQ(h.find("segredo1"), std::string::npos);
        EXPECT_EQ(h.find("outra-senha"), std::string::npos);
    }
    // One row for admin and one for pedro. Without this count an empty scan would pass unnoticed.
    EXPECT_EQ(rows, 2);
    for (auto& m : rt::ui::recordedMessages()) EXPECT_EQ(m.text.find("senha-"), std::string::npos);
}
