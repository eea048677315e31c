// The user-access store: users, rights, declarations and sessions in the
// shared database, through the runtime's table layer (each thread on its own
// connection). Values travel as statement parameters of the table layer; the
// few statements sent as text carry only numbers of ours.
#include <sodium.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <mutex>
#include <thread>

#include "platform/access/access.h"
#include "platform/access/internal.h"
#include "platform/host.h"
#include "runtime/core/datetime.h"
#include "runtime/db/table.h"
#include "runtime/ui/message.h"

namespace useraccess {

// ------------------------------------------------------------ records --

const rt::db::TableDecl& UsuarioRec::decl() {
    // The function-local static builds the declaration once, on first use, and the reference stays
    // good for the rest of the program. ID_USUARIO is read-only here because the serial column
    // supplies it; createUser() picks the number up from the record after add(). LOGIN_CHAVE
    // carries the unique key that getUserByLogin() reads through, so its name and the string
    // "KEYLOGIN" must stay in step.
    static const auto d = rt::db::declare<UsuarioRec>("acesso_usuario", "USU", rt::db::Driver::ODBC)
                              .physical("acesso.usuario")
                              .field("ID_USUARIO", &UsuarioRec::id_usuario, rt::db::readOnly)
                              .field("LOGIN", &UsuarioRec::login)
                              .field("LOGIN_CHAVE", &UsuarioRec::login_chave)
                              .field("NOME", &UsuarioRec::nome)
                              .field("GRUPO", &UsuarioRec::grupo)
                              .field("SENHA", &UsuarioRec::senha)
                              .field("SUPERVISOR", &UsuarioRec::supervisor)
                              .field("ATIVO", &UsuarioRec::ativo)
                              .field("FALHAS", &UsuarioRec::falhas)
                              .key("PK_USUARIO", rt::db::Primary, {"ID_USUARIO"})
                              .key("KEYLOGIN", rt::db::Unique, {"LOGIN_CHAVE"})
                              .done();
    return d;
}

const rt::db::TableDecl& DireitoRec::decl() {
    // The primary key is the pair, so a user has at most one mask for a given right key. A missing
    // row counts as mask 0 in storedRights().
    static const auto d = rt::db::declare<DireitoRec>("acesso_direito", "DIR", rt::db::Driver::ODBC)
                              .physical("acesso.direito")
                              .field("ID_USUARIO", &DireitoRec::id_usuario)
                              .field("CHAVE", &DireitoRec::chave)
                              .field("MASCARA", &DireitoRec::mascara)
                              .key("PK_DIREITO", rt::db::Primary, {"ID_USUARIO", "CHAVE"})
                              .done();
    return d;
}

const rt::db::TableDecl& DeclaracaoRec::decl() {
    static const auto d = rt::db::declare<DeclaracaoRec>("acesso_declaracao", "DCL", rt::db::Driver::ODBC)
                              .physical("acesso.declaracao")
                              .field("CHAVE", &DeclaracaoRec::chave)
                              .field("NOMES", &DeclaracaoRec::nomes)
                              .key("PK_DECLARACAO", rt::db::Primary, {"CHAVE"})
                              .done();
    return d;
}

const rt::db::TableDecl& SessaoRec::decl() {
    // ID_SESSAO is writable, unlike the user's number: openSession() draws it from the sequence
    // first, because the advisory lock on that number must exist before the row does.
    static const auto d = rt::db::declare<SessaoRec>("acesso_sessao", "SES", rt::db::Driver::ODBC)
                              .physical("acesso.sessao")
                              .field("ID_SESSAO", &SessaoRec::id_sessao)
                              .field("ID_USUARIO", &SessaoRec::id_usuario)
                              .field("ESTACAO", &SessaoRec::estacao)
                              .field("USUARIO_SO", &SessaoRec::usuario_so)
                              .field("DATA", &SessaoRec::data)
                              .field("HORA", &SessaoRec::hora)
                              .key("PK_SESSAO", rt::db::Primary, {"ID_SESSAO"})
                              .done();
    return d;
}

// A channel for the statements the table operations do not cover (schema,
// transaction, counters on the server's clock). It is declared over a view
// every PostgreSQL database has, so it opens before our schema exists;
// results come back as texts by position.
const rt::db::TableDecl& CanalRec::decl() {
    // The declared column names serve only to open the view. Statements sent through it fill c1,
    // c2 and c3 by position, so the queries that are read back select three columns and pad with 0
    // where they need fewer.
    static const auto d = rt::db::declare<CanalRec>("acesso_canal", "CAN", rt::db::Driver::ODBC)
                              .physical("pg_catalog.pg_settings")
                              .field("NAME", &CanalRec::c1)
                              .field("SETTING", &CanalRec::c2)
                              .field("CATEGORY", &CanalRec::c3)
                              .done();
    return d;
}

namespace {

// One record buffer per table and thread, shared by all functions below. A lookup leaves its row
// in rec and the next lookup on that table overwrites it, so copy what you need before calling
// another function that reads the same table.
thread_local rt::db::TableOf<UsuarioRec> usuario;
thread_local rt::db::TableOf<DireitoRec> direito;
thread_local rt::db::TableOf<DeclaracaoRec> declaracao;
thread_local rt::db::TableOf<SessaoRec> sessao;
thread_local rt::db::TableOf<CanalRec> canal;

// Tables of this library stay open on their thread once opened; the thread's
// end closes them with its connection.
bool ready(rt::db::Table& t) {
    if (t.isOpen()) return true;
    return t.open() == 0;
}

// Reads the runtime's error state as it stands at the call, so build the message before sending a
// ROLLBACK or any other statement that may replace it.
std::string dbError() {
    std::string m = rt::db::fileerror();
    if (m.empty()) m = rt::db::error();
    return "Erro ao acessar o cadastro de usuários.|" + m;
}

// A null error pointer means the caller does not want the text.
void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Sends a statement over the channel; 0 or the runtime's error code.
int send(const std::string& sql) {
    // When the channel cannot be opened but no error code is set, FileSystemErr stands in, so that
    // 0 keeps meaning that the statement was sent.
    if (!ready(canal)) return rt::db::errorcode() ? rt::db::errorcode() : rt::db::FileSystemErr;
    return canal.sendSQL(sql);
}

// One row of integers from a statement of ours.
bool queryNumbers(const std::string& sql, std::vector<long long>& out) {
    // Puts three numbers in out on success, so callers may index n[0] to n[2] after a true result.
    // An empty column or a text that is no number becomes 0. On failure out is left as it was.
    if (send(sql) != 0) return false;
    canal.clear();
    if (canal.next() != 0) return false;
    out.clear();
    for (auto* f : {&canal.rec.c1, &canal.rec.c2, &canal.rec.c3}) {
        auto t = std::string(f->clipped());
        try {
            out.push_back(t.empty() ? 0 : std::stoll(t));
        } catch (...) {
            out.push_back(0);
        }
    }
    // Reads on to the end of the result, so that the channel is not left in the middle of one when
    // the next statement is sent.
    while (canal.next() == 0) {
    }
    return true;
}

// Serialises the store's own multi-statement changes between stations.
// (A final small LIMIT lets the runtime send a one-row query as it is, without a cursor.)
const char* LockStatement = "SELECT pg_advisory_xact_lock(7105491), 0, 0 LIMIT 1";

// Guards schemaReady for the whole process; the flag goes from false to true once and is not
// reset.
std::mutex schemaLock;
bool schemaReady = false;

// Order matters: the schema comes first, and acesso.usuario precedes the two tables that reference
// it. IF NOT EXISTS leaves an existing table as it is, so a column added to one of these texts
// does not reach a database that already has the table. A new table or index must also be listed
// in SchemaObjects. The column ultima_falha is not in UsuarioRec; login() reads and writes it by
// statements.
const char* const SchemaStatements[] = {
    "CREATE SCHEMA IF NOT EXISTS acesso",
    "CREATE TABLE IF NOT EXISTS acesso.usuario ("
    " id_usuario serial PRIMARY KEY,"
    " login varchar(20) NOT NULL,"
    " login_chave varchar(20) NOT NULL,"
    " nome varchar(60) NOT NULL DEFAULT '',"
    " grupo varchar(40) NOT NULL DEFAULT '',"
    " senha varchar(128) NOT NULL,"
    " supervisor smallint NOT NULL DEFAULT 0,"
    " ativo smallint NOT NULL DEFAULT 1,"
    " falhas integer NOT NULL DEFAULT 0,"
    " ultima_falha timestamp with time zone)",
    "CREATE UNIQUE INDEX IF NOT EXISTS usuario_keylogin ON acesso.usuario (login_chave)",
    "CREATE TABLE IF NOT EXISTS acesso.direito ("
    " id_usuario integer NOT NULL REFERENCES acesso.usuario ON DELETE CASCADE,"
    " chave varchar(60) NOT NULL,"
    " mascara integer NOT NULL DEFAULT 0,"
    " PRIMARY KEY (id_usuario, chave))",
    "CREATE TABLE IF NOT EXISTS acesso.declaracao ("
    " chave varchar(60) PRIMARY KEY,"
    " nomes varchar(1024) NOT NULL DEFAULT '')",
    "CREATE TABLE IF NOT EXISTS acesso.sessao ("
    " id_sessao serial PRIMARY KEY,"
    " id_usuario integer NOT NULL REFERENCES acesso.usuario ON DELETE CASCADE,"
    " estacao varchar(60) NOT NULL DEFAULT '',"
    " usuario_so varchar(60) NOT NULL DEFAULT '',"
    " data date,"
    " hora time)",
    "CREATE INDEX IF NOT EXISTS sessao_usuario ON acesso.sessao (id_usuario, id_sessao)",
};

// ---- sessions of this program ----------------------------------------------

struct Login {
    rt::Long userId = 0;
    std::string login;
};
// Guards the map below, which holds the logins of this process; the table acesso.sessao holds
// those of all stations.
std::mutex sessionLock;
std::map<rt::Long, Login> sessions;   // operator number -> login

// Returns a copy, so the mutex is free again before the caller starts any database work.
std::optional<Login> sessionOf(Operator op) {
    std::lock_guard g(sessionLock);
    auto it = sessions.find(op.number());
    if (it == sessions.end()) return std::nullopt;
    return it->second;
}

// ---- passwords -----------------------------------------------------------------

bool sodiumReady() {
    // sodium_init() gives 0 on the first call, 1 when already initialised and a negative value on
    // failure. The static keeps the first answer for the whole run.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// Returns an empty string on failure, which callers must test before storing it. The result text
// carries the salt and the cost parameters along with the hash, so no separate salt column is
// needed and hashes made with other limits can still be checked.
std::string hashPassword(std::string_view password) {
    if (!sodiumReady()) return {};
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    std::string h(out);
    sodium_memzero(out, sizeof out);
    return h;
}

// An empty stored hash matches no password, not even an empty one.
bool checkHash(const std::string& hash, std::string_view password) {
    if (!sodiumReady() || hash.empty()) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

// A hash to check against when the user is unknown, so that the answer takes
// as long as for a known user.
const std::string& decoyHash() {
    static const std::string h = [] {
        unsigned char r[16];
        randombytes_buf(r, sizeof r);
        return hashPassword(std::string_view(reinterpret_cast<char*>(r), sizeof r));
    }();
    return h;
}

std::mutex policyLock;
LoginPolicy policy;

// The password hash and the failure count are left out on purpose of the copy: User has what
// windows may show.
User toUser(const UsuarioRec& r) {
    User u;
    u.id = r.id_usuario;
    u.login = std::string(r.login.clipped());
    u.name = std::string(r.nome.clipped());
    u.group = std::string(r.grupo.clipped());
    u.supervisor = r.supervisor != 0;
    u.active = r.ativo != 0;
    return u;
}

// Used both when storing and when searching, so the two must go on sharing it. "Ana" and "ana  "
// both become "ANA" and therefore mean the same user.
std::string loginKey(std::string_view login) { return rt::upper(rt::clip(login)); }

// On success the row stays in usuario.rec, password hash included. False covers both a missing row
// and a failed read; a caller that must tell them apart looks at the runtime's error code, as
// login() does.
bool getUserById(rt::Long id) {
    if (!ready(usuario)) return false;
    usuario.clear();
    usuario.rec.id_usuario = id;
    return usuario.get() == 0;
}

bool getUserByLogin(std::string_view login) {
    if (!ready(usuario)) return false;
    usuario.clear();
    usuario.rec.login_chave = loginKey(login);
    return usuario.get("KEYLOGIN") == 0;
}

std::optional<std::string> checkLogin(std::string_view login) {
    std::string_view l = rt::clip(login);
    // Counts characters rather than bytes, so accented letters count once each. The zero test
    // comes first because front() on an empty view is undefined.
    std::size_t n = rt::charCount(l);
    if (n == 0 || n > 20 || l.front() == ' ')
        return "O nome de acesso deve ter de 1 a 20 caracteres e não pode começar com espaço.";
    // The bytes are taken as unsigned; as signed char, the bytes of accented letters would be
    // negative and would pass for control characters.
    for (unsigned char c : l)
        if (c < 0x20 || c == '|') return "O nome de acesso não pode conter o caractere | nem caracteres de controle.";
    return std::nullopt;
}

// Active supervisors other than `except`.
long long otherActiveSupervisors(rt::Long except) {
    // The count goes over the channel, so the row that updateUser() or deleteUser() has loaded in
    // usuario.rec is not disturbed.
    std::vector<long long> n;
    if (!queryNumbers("SELECT count(*), 0, 0 FROM acesso.usuario WHERE supervisor <> 0 AND ativo <> 0 "
                      "AND id_usuario <> " + std::to_string(except),
                      n))
        return -1;
    return n[0];
}

}  // namespace

// ------------------------------------------------------------- schema --

// Every object the statements above make, as to_regclass names them.
const char* const SchemaObjects[] = {"acesso.usuario", "acesso.usuario_keylogin", "acesso.direito",
                                     "acesso.declaracao", "acesso.sessao", "acesso.sessao_usuario"};

// Whether every object of the store is there already: one read instead of
// a locked transaction of schema statements at every start.
bool schemaPresent() {
    // to_regclass gives NULL for a name that does not exist instead of raising an error, so the
    // count is the number of objects found. With six names listed and one missing, the query gives
    // 5 and the result is false. A failed query is false too, which sends ensureSchema() on to the
    // statements.
    std::string sql = "SELECT count(*), 0, 0 FROM (VALUES ";
    for (const char* o : SchemaObjects)
        sql += std::string(o == SchemaObjects[0] ? "" : ", ") + "(to_regclass('" + o + "'))";
    sql += ") AS o (r) WHERE r IS NOT NULL LIMIT 1";
    std::vector<long long> n;
    return queryNumbers(sql, n) && n[0] == static_cast<long long>(std::size(SchemaObjects));
}

// Creates the schema at most once per process and holds the mutex throughout, so other threads
// wait for the outcome. On failure schemaReady stays false, and the next storeReady() tries again.
void ensureSchema() {
    std::lock_guard g(schemaLock);
    if (schemaReady) return;
    if (schemaPresent()) {
        schemaReady = true;
        return;
    }
    if (send("BEGIN") != 0) return;
    bool ok = send(LockStatement) == 0;
    // The first failure skips the remaining statements. PostgreSQL runs schema statements inside
    // the transaction, so the ROLLBACK below removes whatever was already created.
    for (const char* s : SchemaStatements)
        if (ok) ok = send(s) == 0;
    if (ok) ok = send("COMMIT") == 0;
    if (!ok) {
        // The text is saved before the ROLLBACK and put back afterwards, because storeReady()
        // builds its message from the runtime's error state.
        std::string msg = rt::db::fileerror();
        send("ROLLBACK");
        rt::db::setError(rt::db::FileSystemErr, msg);
        return;
    }
    schemaReady = true;
}

namespace detail {

// Public operations call this before touching a table; once the schema is ready it costs just two
// short locks.
bool storeReady(std::string* error) {
    ensureSchema();
    bool ok;
    {
        // ensureSchema() has already released this mutex; it is not recursive, so the two must not
        // be nested.
        std::lock_guard g(schemaLock);
        ok = schemaReady;
    }
    if (!ok) setError(error, dbError());
    return ok;
}

std::string storeError() { return dbError(); }

// Gives the calling thread's own instance, and does not open it. The reference must not be handed
// to another thread.
rt::db::Table& usuarioTable() { return usuario; }
rt::db::Table& declaracaoTable() { return declaracao; }

// Reaches the tables of the calling thread alone; other threads keep theirs.
void closeThreadTables() {
    for (rt::db::Table* t : {static_cast<rt::db::Table*>(&usuario), static_cast<rt::db::Table*>(&direito),
                             static_cast<rt::db::Table*>(&declaracao), static_cast<rt::db::Table*>(&sessao),
                             static_cast<rt::db::Table*>(&canal)})
        if (t->isOpen()) t->forceClose();
}

// Returns a list rather than letting callers walk the map: ds_Logout() takes sessionLock and
// erases from it, which would deadlock or break the iteration.
std::vector<Operator> openOperators() {
    std::lock_guard g(sessionLock);
    std::vector<Operator> ops;
    for (auto& [n, l] : sessions) ops.emplace_back(n);
    return ops;
}

}  // namespace detail

// --------------------------------------------------------------- users --

std::optional<User> findUser(std::string_view login) {
    // No value can mean either an unknown login or a store that could not be read.
    if (!detail::storeReady() || !getUserByLogin(login)) return std::nullopt;
    return toUser(usuario.rec);
}

std::optional<User> userById(rt::Long id) {
    if (!detail::storeReady() || !getUserById(id)) return std::nullopt;
    return toUser(usuario.rec);
}

// The session comes from memory but the user is read again from the database, so changes made
// since the login show up.
std::optional<User> userOf(Operator op) {
    auto s = sessionOf(op);
    if (!s) return std::nullopt;
    return userById(s->userId);
}

bool anyUser() {
    std::vector<long long> n;
    if (!detail::storeReady()) return false;
    // The inner LIMIT 1 stops at the first row, so the count is 0 or 1 and does not grow with the
    // table. A store that cannot be read also gives false.
    return queryNumbers("SELECT count(*), 0, 0 FROM (SELECT 1 FROM acesso.usuario LIMIT 1) AS u LIMIT 1", n) && n[0] > 0;
}

// Returns the message for the first rule broken, or nothing when the password is acceptable.
// Callers without a second typed copy pass the password twice, which makes the last comparison
// pass.
std::optional<std::string> checkNewPassword(std::string_view password, std::string_view confirmation) {
    if (rt::charCount(password) < MinPasswordLength)
        return "A senha deve ter pelo menos " + std::to_string(MinPasswordLength) + " caracteres.";
    if (password.size() > 64) return std::string("A senha pode ter no máximo 64 caracteres.");
    if (password != confirmation) return std::string("As senhas digitadas não conferem.");
    return std::nullopt;
}

// Returns the new user's number, or 0 with the reason in error. It starts no transaction of its
// own, so createFirstSupervisor() can run it inside one.
rt::Long createUser(const User& user, std::string_view password, std::string* error) {
    if (auto e = checkLogin(user.login)) {
        setError(error, *e);
        return 0;
    }
    if (auto e = checkNewPassword(password, password)) {
        setError(error, *e);
        return 0;
    }
    if (!detail::storeReady(error)) return 0;
    std::string hash = hashPassword(password);
    if (hash.empty()) {
        setError(error, "Não foi possível cifrar a senha.");
        return 0;
    }
    if (!ready(usuario)) {
        setError(error, dbError());
        return 0;
    }
    usuario.clear();
    usuario.rec.login = rt::clip(user.login);
    usuario.rec.login_chave = loginKey(user.login);
    usuario.rec.nome = user.name;
    usuario.rec.grupo = user.group;
    usuario.rec.senha = hash;
    usuario.rec.supervisor = user.supervisor ? 1 : 0;
    usuario.rec.ativo = user.active ? 1 : 0;
    usuario.rec.falhas = 0;
    int rc = usuario.add();
    // The hash is removed from the shared record whether add() worked or not; rc is saved first
    // because the outcome is judged below.
    usuario.rec.senha = "";
    // Uniqueness is left to the KEYLOGIN index instead of a search beforehand, so of two stations
    // adding "Ana" and "ANA" at once, one gets this message.
    if (rc == rt::db::DupKeyErr) {
        setError(error, "Já existe um usuário com o nome de acesso " + std::string(rt::clip(user.login)) + ".");
        return 0;
    }
    if (rc != 0) {
        setError(error, dbError());
        return 0;
    }
    return usuario.rec.id_usuario;
}

// Changes name, group and the two flags. The login stays as it is, and the password goes through
// setPassword().
bool updateUser(const User& user, std::string* error) {
    if (!detail::storeReady(error)) return false;
    if (!getUserById(user.id)) {
        setError(error, "Usuário não encontrado.");
        return false;
    }
    // Only a user who is an active supervisor now can lower the number of them. If that user is
    // the last one and the new data has active = false, the change is refused; a supervisor
    // already inactive can be demoted freely.
    bool wasSupervisor = usuario.rec.supervisor && usuario.rec.ativo;
    if (wasSupervisor && !(user.supervisor && user.active) && otherActiveSupervisors(user.id) == 0) {
        setError(error, "Deve permanecer ao menos um supervisor ativo.");
        return false;
    }
    usuario.rec.nome = user.name;
    usuario.rec.grupo = user.group;
    usuario.rec.supervisor = user.supervisor ? 1 : 0;
    usuario.rec.ativo = user.active ? 1 : 0;
    if (usuario.put() != 0) {
        setError(error, dbError());
        return false;
    }
    return true;
}

bool deleteUser(rt::Long id, std::string* error) {
    if (!detail::storeReady(error)) return false;
    if (!getUserById(id)) {
        setError(error, "Usuário não encontrado.");
        return false;
    }
    if (usuario.rec.supervisor && usuario.rec.ativo && otherActiveSupervisors(id) == 0) {
        setError(error, "Deve permanecer ao menos um supervisor ativo.");
        return false;
    }
    // The foreign keys are declared ON DELETE CASCADE, so the database removes the user's rights
    // and session rows along with this row.
    if (usuario.remove() != 0) {
        setError(error, dbError());
        return false;
    }
    return true;
}

// Does not ask for the current password; changePassword() verifies that before coming here.
bool setPassword(rt::Long id, std::string_view password, std::string* error) {
    if (auto e = checkNewPassword(password, password)) {
        setError(error, *e);
        return false;
    }
    if (!detail::storeReady(error)) return false;
    std::string hash = hashPassword(password);
    if (hash.empty()) {
        setError(error, "Não foi possível cifrar a senha.");
        return false;
    }
    if (!getUserById(id)) {
        setError(error, "Usuário não encontrado.");
        return false;
    }
    usuario.rec.senha = hash;
    // A new password also clears the failure count, so earlier wrong attempts no longer add to the
    // waiting time in login().
    usuario.rec.falhas = 0;
    int rc = usuario.put();
    usuario.rec.senha = "";
    if (rc != 0) {
        setError(error, dbError());
        return false;
    }
    return true;
}

bool verifyPassword(rt::Long userId, std::string_view password) {
    if (!detail::storeReady() || !getUserById(userId)) return false;
    // Takes the hash out of the shared record before the slow comparison, so it does not linger
    // there.
    std::string hash(usuario.rec.senha.clipped());
    usuario.rec.senha = "";
    return checkHash(hash, password);
}

bool changePassword(rt::Long id, std::string_view current, std::string_view password,
                    std::string_view confirmation, std::string* error) {
    if (!verifyPassword(id, current)) {
        // Slows down repeated guesses; the calling thread is blocked for the delay.
        std::this_thread::sleep_for(loginPolicy().failureDelay);
        setError(error, "A senha atual não confere.");
        return false;
    }
    // The confirmation must be compared here, since setPassword() passes the password as its own
    // confirmation.
    if (auto e = checkNewPassword(password, confirmation)) {
        setError(error, *e);
        return false;
    }
    return setPassword(id, password, error);
}

rt::Long createFirstSupervisor(std::string_view login, std::string_view name, std::string_view password,
                               std::string_view confirmation, std::string* error) {
    // Input is checked before the transaction starts, so a typing error does not take the lock
    // that other stations wait for.
    if (auto e = checkLogin(login)) {
        setError(error, *e);
        return 0;
    }
    if (auto e = checkNewPassword(password, confirmation)) {
        setError(error, *e);
        return 0;
    }
    // Must come before BEGIN: ensureSchema() may run a transaction of its own, and its COMMIT
    // would end this one and drop the lock.
    if (!detail::storeReady(error)) return 0;
    // Two stations may both find the store empty: the lock makes the second
    // one see the first one's supervisor.
    if (send("BEGIN") != 0 || send(LockStatement) != 0) {
        setError(error, dbError());
        send("ROLLBACK");
        return 0;
    }
    std::vector<long long> n;
    if (!queryNumbers("SELECT count(*), 0, 0 FROM acesso.usuario", n)) {
        setError(error, dbError());
        send("ROLLBACK");
        return 0;
    }
    // If stations A and B start together, A gets the lock, counts 0, adds its supervisor and
    // commits. B has been waiting, and its count then gives 1, so it ends here.
    if (n[0] > 0) {
        send("ROLLBACK");
        setError(error, "Já existe usuário cadastrado. Entre com o seu nome de acesso e senha.");
        return 0;
    }
    User u;
    u.login = std::string(rt::clip(login));
    u.name = std::string(rt::clip(name));
    u.supervisor = true;
    u.active = true;
    // The row is added on this thread's connection and so belongs to the open transaction; other
    // stations see it after COMMIT. On failure createUser() has already filled in error, which is
    // why the branch below only rolls back.
    rt::Long id = createUser(u, password, error);
    if (!id) {
        send("ROLLBACK");
        return 0;
    }
    if (send("COMMIT") != 0) {
        setError(error, dbError());
        send("ROLLBACK");
        return 0;
    }
    return id;
}

// ---------------------------------------------------------------- login --

void setLoginPolicy(const LoginPolicy& p) {
    std::lock_guard g(policyLock);
    policy = p;
}

// Returns a copy, so one login works with the same policy from start to end even if another thread
// sets a new one.
LoginPolicy loginPolicy() {
    std::lock_guard g(policyLock);
    return policy;
}

namespace {

// A session lives as long as its database connection: the connection holds
// an advisory lock keyed by the session's number, which the server drops
// with a connection that ends however it ends (a station killed or cut off).
constexpr const char* SessionLockClass = "1397052243";   // "SESS"
// In pg_locks a two-number advisory lock shows its first number as classid, its second as objid,
// and objsubid 2. The unqualified id_sessao refers to the acesso.sessao row of the surrounding
// statement, so the text fits only where that table is being read. The database test is needed
// because pg_locks lists the whole server.
const std::string SessionAlive =
    std::string("EXISTS (SELECT 1 FROM pg_locks l WHERE l.locktype = 'advisory' AND l.classid = ") +
    SessionLockClass +
    " AND l.objid = id_sessao AND l.objsubid = 2 AND l.granted"
    " AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database()))";

// Returns an empty Operator on failure, which login() tests. The order is number, lock, row, then
// the entry in sessions, so an operator becomes known to the program only when the rest is in
// place.
Operator openSession(rt::Long userId, const std::string& login) {
    if (!ready(sessao)) return {};
    // Rows of sessions whose connection has gone are ghosts.
    send("DELETE FROM acesso.sessao WHERE NOT " + SessionAlive);
    // The lock is taken before the row exists, so no other login takes a
    // new session for a dead one.
    std::vector<long long> id;
    // If the sequence gives 57, the lock is taken on (1397052243, 57) and the row gets id 57. A
    // sequence does not hand the same number to two callers, so this lock is free when asked for.
    // The || matters: id[0] exists only after the query succeeded.
    if (!queryNumbers("SELECT nextval(pg_get_serial_sequence('acesso.sessao', 'id_sessao')), 0, 0", id) ||
        send("SELECT pg_advisory_lock(" + std::string(SessionLockClass) + ", " + std::to_string(id[0]) + ")") != 0)
        return {};
    sessao.clear();
    sessao.rec.id_sessao = static_cast<rt::Long>(id[0]);
    sessao.rec.id_usuario = userId;
    sessao.rec.estacao = host::computerName();
    sessao.rec.usuario_so = host::userName();
    sessao.rec.data = rt::today();
    sessao.rec.hora = rt::clock();
    if (sessao.add() != 0) {
        // Without a row the lock has no purpose, and it would otherwise stay until the connection
        // ends.
        send("SELECT pg_advisory_unlock(" + std::string(SessionLockClass) + ", " + std::to_string(id[0]) + ")");
        return {};
    }
    Operator op(static_cast<rt::Long>(id[0]));
    std::lock_guard g(sessionLock);
    sessions[op.number()] = Login{userId, login};
    return op;
}

}  // namespace

// Goes through the user lookup, the waiting time, the password, the active flag and the session,
// in that order. status tells the outcome, and op is set only when a session was opened.
LoginResult login(std::string_view loginName, std::string_view password) {
    LoginResult r;
    LoginPolicy p = loginPolicy();
    if (!detail::storeReady(&r.message)) {
        r.status = LoginResult::Failed;
        return r;
    }
    // Unknown users and wrong passwords share this delay and message, so the answer does not
    // reveal which logins exist.
    auto refuse = [&] {
        std::this_thread::sleep_for(p.failureDelay);
        r.status = LoginResult::Refused;
        r.message = "Usuário ou senha inválidos.";
        return r;
    };
    if (!getUserByLogin(loginName)) {
        // A database error is reported as Failed, so that a lost connection is not shown to the
        // user as a wrong password.
        if (rt::db::errorcode() != rt::db::RecordNotFound && rt::db::errorcode() != 0) {
            r.status = LoginResult::Failed;
            r.message = dbError();
            return r;
        }
        // The result is ignored; the call is made for the time it takes.
        checkHash(decoyHash(), password);
        return refuse();
    }
    rt::Long id = usuario.rec.id_usuario;
    bool active = usuario.rec.ativo != 0;
    // The session keeps the login as registered, not as typed: typing "ANA" for a user stored as
    // "Ana" gives "Ana".
    std::string name(usuario.rec.login.clipped());
    std::string hash(usuario.rec.senha.clipped());
    usuario.rec.senha = "";

    // Failures so far and the seconds since the last one, on the server's clock.
    std::vector<long long> f;
    if (!queryNumbers("SELECT falhas, COALESCE(CAST(EXTRACT(EPOCH FROM now() - ultima_falha) AS integer), 0), 0 "
                      "FROM acesso.usuario WHERE id_usuario = " + std::to_string(id),
                      f)) {
        r.status = LoginResult::Failed;
        r.message = dbError();
        return r;
    }
    long long failures = f[0], since = f[1];
    // The wait doubles with each failure past the free ones, up to maxLock. With 3 free failures,
    // a first lock of 10 seconds and a maximum of 60, 3 failures give 10, 4 give 20, 5 give 40,
    // and 6 give 80, cut to 60. The loop stops once the maximum is reached, so a large count
    // cannot overflow.
    if (failures >= p.freeFailures) {
        long long lock = p.firstLock.count();
        for (long long k = p.freeFailures; k < failures && lock < p.maxLock.count(); ++k) lock *= 2;
        lock = std::min<long long>(lock, p.maxLock.count());
        // Tested before the password, so even the right one is turned away during the wait. Such
        // an attempt neither raises the count nor restarts the time. With 20 seconds to wait and
        // 15 gone, waitSeconds is 5.
        if (since < lock) {
            r.status = LoginResult::Locked;
            r.waitSeconds = static_cast<int>(lock - since);
            r.message = "Muitas tentativas sem sucesso.|Aguarde " + std::to_string(r.waitSeconds) +
                        " segundos e tente novamente.";
            return r;
        }
    }
    if (!checkHash(hash, password)) {
        // The server does the addition, so failures at two stations at the same moment both count;
        // writing back failures + 1 would lose one.
        send("UPDATE acesso.usuario SET falhas = falhas + 1, ultima_falha = now() WHERE id_usuario = " +
             std::to_string(id));
        return refuse();
    }
    if (failures != 0)
        send("UPDATE acesso.usuario SET falhas = 0, ultima_falha = NULL WHERE id_usuario = " + std::to_string(id));
    // Comes after the password check, so only someone who knows the password learns that the user
    // is inactive.
    if (!active) {
        r.status = LoginResult::Inactive;
        r.message = "Usuário inativo.|Consulte o supervisor do sistema.";
        return r;
    }
    r.op = openSession(id, name);
    if (!r.op) {
        r.status = LoginResult::Failed;
        r.message = dbError();
        return r;
    }
    r.status = LoginResult::Ok;
    return r;
}

// An operator that is unknown or already logged out is ignored, so a second call does no harm.
void ds_Logout(Operator op) {
    {
        std::lock_guard g(sessionLock);
        auto it = sessions.find(op.number());
        if (it == sessions.end()) return;
        // Memory goes first: from here on ds_Allowed() gives this operator no rights, even if the
        // database cannot be reached for the rest. The inner block also frees the mutex before the
        // database work.
        sessions.erase(it);
    }
    if (!detail::storeReady() || !ready(sessao)) return;
    sessao.clear();
    sessao.rec.id_sessao = op.number();
    if (sessao.get() == 0) sessao.remove();
    send("SELECT pg_advisory_unlock(" + std::string(SessionLockClass) + ", " + std::to_string(op.number()) + ")");
}

std::string ds_CurrentLogin(Operator op) {
    auto s = sessionOf(op);
    return s ? s->login : std::string();
}

// ---------------------------------------------------------------- rights --

rt::Long storedRights(rt::Long userId, std::string_view key) {
    if (!detail::storeReady() || !ready(direito)) return 0;
    direito.clear();
    direito.rec.id_usuario = userId;
    direito.rec.chave = rt::clip(key);
    return direito.get() == 0 ? direito.rec.mascara : 0;
}

bool setRights(rt::Long userId, std::string_view key, rt::Long mask, std::string* error) {
    if (!detail::storeReady(error)) return false;
    if (!ready(direito)) {
        setError(error, dbError());
        return false;
    }
    // The second pass is for a race: get() finds nothing, another station adds the row, and our
    // add() reports a duplicate. On the next pass get() finds that row and put() sets our mask.
    for (int attempt = 0; attempt < 2; ++attempt) {
        direito.clear();
        direito.rec.id_usuario = userId;
        direito.rec.chave = rt::clip(key);
        int rc;
        if (direito.get() == 0) {
            direito.rec.mascara = mask;
            rc = direito.put();
        } else {
            // The key fields are set again instead of relying on what the failed get() left in the
            // record.
            direito.rec.id_usuario = userId;
            direito.rec.chave = rt::clip(key);
            direito.rec.mascara = mask;
            rc = direito.add();
            if (rc == rt::db::DupKeyErr) continue;   // another station added it meanwhile
        }
        if (rc != 0) {
            setError(error, dbError());
            return false;
        }
        return true;
    }
    // Reached only when both passes ended in a duplicate key.
    setError(error, dbError());
    return false;
}

namespace {

// Guards knownKeys, which spares a database read for keys already seen. Only success is
// remembered, so a key whose declaration failed is tried again on the next request.
std::mutex knownKeysLock;
std::set<std::string> knownKeys;   // keys seen declared by this program

// A key asked for before any window declared it (Ctrl+F8) is declared with
// its one certain right, "Access", so that the supervisor finds it in the
// rights window at once.
void declareWhenUnknown(std::string_view key) {
    std::string k(rt::clip(key));
    {
        // The mutex is not held during the database work. Two threads may then declare the same
        // key together, which is harmless: the duplicate counts as success and the set keeps one
        // copy.
        std::lock_guard g(knownKeysLock);
        if (knownKeys.count(k)) return;
    }
    if (!ready(declaracao)) return;
    declaracao.clear();
    declaracao.rec.chave = k;
    int rc = declaracao.get();
    if (rc == rt::db::RecordNotFound) {
        declaracao.clear();
        declaracao.rec.chave = k;
        // RightSlots names need RightSlots - 1 bars between them: with 32 slots that is "Access"
        // and 31 bars, leaving the other 31 names empty.
        declaracao.rec.nomes = "Access" + std::string(RightSlots - 1, '|');
        rc = declaracao.add();
        if (rc == rt::db::DupKeyErr) rc = 0;
    }
    if (rc == 0) {
        std::lock_guard g(knownKeysLock);
        knownKeys.insert(k);
    }
}

}  // namespace

// The mask is 0 for an unknown operator, an unreadable store, a missing user or an inactive one.
// The user is read again at each call, so deactivating someone or changing the supervisor flag
// takes effect without a new login.
rt::Long ds_Allowed(Operator op, std::string_view key) {
    auto s = sessionOf(op);
    if (!s || !detail::storeReady()) return 0;
    // Done before the rights are decided, so the key gets declared even when the operator is
    // refused or is a supervisor.
    declareWhenUnknown(key);
    if (!getUserById(s->userId)) return 0;
    usuario.rec.senha = "";
    // The order counts: an inactive supervisor must get 0, not AllRights.
    if (!usuario.rec.ativo) return 0;
    if (usuario.rec.supervisor) return AllRights;
    return storedRights(s->userId, key);
}

// Replaces the names stored for the key, including the lone "Access" that declareWhenUnknown() may
// have put there. It needs a logged-in operator and reports no errors.
void ds_SetAccess(Operator op, std::string_view key, std::string_view names) {
    if (!sessionOf(op) || !detail::storeReady() || !ready(declaracao)) return;
    // Two passes for the same race as in setRights(): a duplicate on add() means the row now
    // exists and can be updated.
    for (int attempt = 0; attempt < 2; ++attempt) {
        declaracao.clear();
        declaracao.rec.chave = rt::clip(key);
        if (declaracao.get() == 0) {
            declaracao.rec.nomes = names;
            declaracao.put();
        } else {
            declaracao.rec.chave = rt::clip(key);
            declaracao.rec.nomes = names;
            if (declaracao.add() == rt::db::DupKeyErr) continue;   // another station declared it meanwhile
        }
        return;
    }
}

// The result has RightSlots entries in all cases, with empty strings for slots without a name, so
// callers can index by slot.
std::vector<std::string> declaredNames(std::string_view key) {
    std::vector<std::string> names(RightSlots);
    if (!detail::storeReady() || !ready(declaracao)) return names;
    declaracao.clear();
    declaracao.rec.chave = rt::clip(key);
    if (declaracao.get() != 0) return names;
    std::string_view all = declaracao.rec.nomes.clipped();
    // "Access|Insert||Delete" gives slot 0 "Access", slot 1 "Insert", slot 2 empty and slot 3
    // "Delete". At the last name find() returns npos, substr() takes the rest and the loop ends.
    // Names beyond the last slot are ignored.
    for (int i = 0; i < RightSlots; ++i) {
        auto bar = all.find('|');
        names[static_cast<std::size_t>(i)] = std::string(rt::clip(all.substr(0, bar)));
        if (bar == std::string_view::npos) break;
        all.remove_prefix(bar + 1);
    }
    return names;
}

// Reads one page of keys in key order: pass the last key of a page to get the next one, or an
// empty text to begin at the start.
std::vector<std::string> declaredKeys(std::string_view after, int count) {
    std::vector<std::string> keys;
    if (!detail::storeReady() || !ready(declaracao)) return keys;
    declaracao.clear();
    declaracao.rec.chave = rt::clip(after);
    if (after.empty())
        declaracao.set();
    else
        declaracao.setFrom();
    // The size is tested first, so no row is read once the page is full.
    while (static_cast<int>(keys.size()) < count && declaracao.next() == 0) {
        std::string k(declaracao.rec.chave.clipped());
        // The starting key itself belongs to the previous page. With keys A, B and C, after = "A"
        // and count = 2, A is skipped and the page is B, C. The skipped row does not use up a
        // place.
        if (!after.empty() && k == rt::clip(after)) continue;
        keys.push_back(std::move(k));
    }
    return keys;
}

// ----------------------------------------------------- lists of users --

void ds_UsersEx(std::vector<UserEntry>& list) {
    // Groups come first, marked by number -1 and an empty user, then the users in order of their
    // capitalised login. If the group query fails, the users are still listed.
    list.clear();
    if (!detail::storeReady() || !ready(usuario)) return;
    // Groups: the distinct group names, read through the channel.
    if (send("SELECT DISTINCT grupo, 0, 0 FROM acesso.usuario WHERE length(grupo) > 0 ORDER BY grupo") == 0) {
        canal.clear();
        while (canal.next() == 0) {
            UserEntry e;
            e.number = -1;
            e.group = canal.rec.c1.clipped();
            list.push_back(e);
        }
    }
    usuario.clear();
    usuario.set("KEYLOGIN");
    while (usuario.next() == 0) {
        UserEntry e;
        e.number = usuario.rec.id_usuario;
        e.group = usuario.rec.grupo.clipped();
        e.user = usuario.rec.login.clipped();
        list.push_back(e);
    }
    // Reading the rows left the last user's hash in the shared record.
    usuario.rec.senha = "";
}

std::vector<Session> loggedIn() {
    std::vector<Session> out;
    if (!detail::storeReady() || !ready(sessao)) return out;
    sessao.clear();
    sessao.setFilter(SessionAlive);   // only sessions whose connection is alive
    sessao.set();
    while (sessao.next() == 0) {
        Session s;
        s.op = Operator(sessao.rec.id_sessao);
        s.userId = sessao.rec.id_usuario;
        s.station = std::string(sessao.rec.estacao.clipped());
        s.systemUser = std::string(sessao.rec.usuario_so.clipped());
        s.date = sessao.rec.data;
        s.time = sessao.rec.hora;
        out.push_back(std::move(s));
    }
    // The table object is shared on this thread, so a filter left behind would also apply to later
    // reads of sessions.
    sessao.setFilter({});
    // The session row holds only the user's number, so the login is looked up afterwards. It stays
    // empty if the user cannot be read.
    for (auto& s : out)
        if (getUserById(s.userId)) s.login = std::string(usuario.rec.login.clipped());
    usuario.rec.senha = "";
    return out;
}

void ds_AccessMessage(std::string_view messageKey) {
    // The library has one refusal message; other keys show it too rather than nothing.
    rt::ui::message(AccessRefusedText, AccessRefusedCaption, rt::ui::Icon::Exclamation);
}

// -------------------------------------------------------------- set-up --

namespace {
std::mutex setupLock;
std::string setupPath, setupDatabase, setupFont;
}  // namespace

void ds_SetPath(std::string_view prefix, std::string_view path1, std::string_view path2, rt::Long, rt::Long,
                rt::Long) {
    std::lock_guard g(setupLock);
    setupPath = std::string(prefix) + std::string(path1) + std::string(path2);
}

void ds_SetDatabase(std::string_view kind) {
    std::lock_guard g(setupLock);
    setupDatabase = std::string(kind);
}

void ds_SetDefaultFont(std::string_view face, rt::Long size, rt::Long weight, rt::Long, rt::Long) {
    std::lock_guard g(setupLock);
    setupFont = std::string(face) + "," + std::to_string(size) + "," + std::to_string(weight);
}

void ds_CloseTables() {
    // Logging out comes first because it needs the session table and the channel; done after the
    // closing, it would open them again.
    for (Operator op : detail::openOperators()) ds_Logout(op);
    detail::closeThreadTables();
}

}  // namespace useraccess
