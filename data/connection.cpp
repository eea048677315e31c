#include "data/connection.h"

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/local.h"
#include "data/watchdogs.h"
#include "runtime/core/log.h"
#include "runtime/core/text.h"
#include "runtime/db/table.h"
#include "runtime/ini/ini.h"
#include "runtime/ini/path.h"
#include "runtime/proc/registry.h"
#include "runtime/ui/message.h"
#include "runtime/ui/window.h"

namespace startup {
namespace {

using Clock = std::chrono::steady_clock;

State lastState_;

// ---- Folder table ---------------------------------------------------------

// Fields whose empty value becomes the local data folder.
constexpr std::array defaultFolders{"CONTAS",  "PRODUTO",  "NF",        "ST",
                                    "CFOP",    "CFOP2",    "TJUROS",    "TIPCOBR",
                                    "AUXILIAR", "CSTPADRAO", "MUNICIPIO", "CTBCONTA"};
// Fields redirected to the replacement folder unless they point into ..\dados.
constexpr std::array replacedFolders{"CONTAS",  "PRODUTO", "VENDEDOR", "FORMAPAG", "NF",
                                     "ST",      "PORTADOR", "FORNE",   "CFOP",     "CFOP2",
                                     "TJUROS",  "TRANSP",  "TES",      "TIPCOBR",  "AUXILIAR",
                                     "CARGA",   "CSTPADRAO", "MUNICIPIO", "CTBCONTA"};
struct FileName {
    const char* field;
    const char* folderOf;  // the field whose folder it takes
    const char* file;
};
// Physical names of the local files: folder and file name.
constexpr std::array fileNames{
    FileName{"CONTAS", "CONTAS", "contas.tps"},       FileName{"MARCA", "PRODUTO", "marca.tps"},
    FileName{"PRODUTO", "PRODUTO", "produto.tps"},    FileName{"PROXFOR", "PRODUTO", "proxfor.tps"},
    FileName{"NF", "NF", "nf.tps"},                   FileName{"ST", "ST", "st.tps"},
    FileName{"GRUPO", "PRODUTO", "grupo.tps"},        FileName{"STICMS", "ST", "sticms.tps"},
    FileName{"CFOP", "CFOP2", "cfop.tps"},            FileName{"CFOP2", "CFOP2", "cfop2.tps"},
    FileName{"TJUROS", "TJUROS", "tjuros.tps"},       FileName{"TIPCOBR", "TIPCOBR", "tipcobr.tps"},
    FileName{"AUXILIAR", "AUXILIAR", "auxiliar.tps"}, FileName{"CSTPADRAO", "CSTPADRAO", "cstpadra.tps"},
    FileName{"MUNICIPIO", "MUNICIPIO", "municip.tps"}, FileName{"CTBCONTA", "CTBCONTA", "ctbconta.tps"},
    FileName{"CTBLOTES", "CTBCONTA", "ctblotes.tps"}, FileName{"EMACAB", "PRODUTO", "emacab.tps"},
    FileName{"EMVIDRO", "PRODUTO", "emvidro.tps"},    FileName{"EMVISTA", "PRODUTO", "emvista.tps"},
    FileName{"EMINS", "PRODUTO", "emins.tps"},        FileName{"PCPEST", "PRODUTO", "pcpest.tps"},
    FileName{"PCPEST_I", "PRODUTO", "pcpest_i.tps"},  FileName{"NCM", "PRODUTO", "ncm.tps"},
    FileName{"FILIAL", "NF", "filial.tps"},
};
// Tables of the database whose names the folder table carries.
constexpr std::array<std::pair<const char*, const char*>, 23> sqlNames{{
    {"LUMOTEL", "lumo.telefones"},   {"LUMODEST", "lumo.destaques"},
    {"PIMLOTEXRECRIA", "pim.pimlotexrecria"}, {"RECBTOS", "tov.recbtos"},
    {"SOCIOS", "dulvan.socios"},     {"NF_DET", "tov.nfdet"},
    {"PEDITENS", "tov.peditens"},    {"FORMAPAG", "dulvan.formapag"},
    {"VENDEDOR", "dulvan.vendedor"}, {"TES", "tov.tes"},
    {"CARGA", "tov.carga"},          {"PRAZOPAG", "dulvan.prazopag"},
    {"TRANSP", "tov.transp"},        {"OCORRENCIA", "tov.ocorrencia"},
    {"HISTCOBR", "tov.histcobr"},    {"CHEQUES", "tov.cheques"},
    {"FORNE", "tov.forne"},          {"PORTADOR", "tov.portador"},
    {"OCD", "tov.ocd"},              {"ENTRA_I", "dulvan.entradet"},
    {"CTP", "dulvan.ctp"},           {"PAGDET", "dulvan.pagdet"},
    {"CTBLANCT", "calbet.ctblanct"},
}};

// A field of the folder table by its name ("CONTAS"): every one is a CSTRING,
// and an assignment cuts to its width as the runtime's does.
rt::Text& dir(const char* name) { return *static_cast<rt::Text*>(diret.fieldAddress(diret.fieldIndex(name))); }

void tableError(std::string_view suffix) { rt::ui::message(rt::db::error() + std::string(suffix)); }

// The stored row (added when the file has none) with its default folders,
// written back: the file keeps folders only.
void loadFolderTable() {
    rt::db::Table& d = diret;
    d.open();
    d.set();
    int rc = d.next();
    if (rc == rt::db::RecordNotAvailable) {
        d.clear();
        if (d.add() != 0) tableError("-add(diret)");
    } else if (rc != 0) {
        tableError("-next(diret)");
    }
    for (const char* f : defaultFolders)
        if (dir(f).blank()) dir(f) = "..\\dados\\";
    if (d.put() != 0) tableError(" -PUT(diret)");
    d.close();
}

bool pointsIntoDataFolder(std::string_view folder) {
    return rt::upper(rt::charPrefix(folder, 4)) == "..\\D";
}

// Replacement folder and physical names, in memory only.
void buildPhysicalNames(const std::string& replacement) {
    if (!rt::clip(replacement).empty())
        for (const char* f : replacedFolders)
            if (!pointsIntoDataFolder(dir(f).clipped())) dir(f) = replacement;
    // Every folder is taken before any name is built: several names share one.
    std::string folders[std::size(fileNames)];
    for (std::size_t i = 0; i < fileNames.size(); ++i) folders[i] = dir(fileNames[i].folderOf).clipped();
    for (std::size_t i = 0; i < fileNames.size(); ++i) dir(fileNames[i].field) = folders[i] + fileNames[i].file;
}

void setSqlNames() {
    for (auto [f, name] : sqlNames) dir(f) = name;
}

// ---- Connection -----------------------------------------------------------

// ODBC value: braced when it would otherwise end the attribute early.
std::string odbcValue(const std::string& v) {
    if (v.find_first_of(";{}") == std::string::npos && rt::clip(v).size() == v.size() &&
        (v.empty() || v.front() != ' '))
        return v;
    std::string out = "{";
    for (char c : v) {
        out += c;
        if (c == '}') out += '}';
    }
    return out + "}";
}

// With sequential scans priced out, every query that still needs one (small
// tables, the catalogue) costs enough to be compiled by the server's JIT,
// hundreds of milliseconds each time; the JIT is of no use to this system.
constexpr const char* noJit = "SET jit=off;";

// Statements every connection of the process carries from its opening, so
// that procedure threads see the main thread's settings.
std::string connectionSettings(int version) {
    std::string s = "SET enable_seqscan=off;SELECT set_config('vrk.semaforo','0',false);";
    if (version >= 11) s += noJit;
    if (version == 8) s += "SELECT set_curcfg('default');";
    return "ConnSettings={" + s + "};";
}

// "PostgreSQL 15.4 on ...": the digits from the 12th character.
int majorVersion(std::string_view version) {
    int v = 0;
    for (std::size_t i = 11; i < version.size() && i < 13 && version[i] >= '0' && version[i] <= '9'; ++i)
        v = v * 10 + (version[i] - '0');
    return v;
}

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The hourglass over the program's windows while the database is prepared.
struct WaitCursor {
    WaitCursor() { rt::ui::setCursor(rt::ui::Cursor::Wait); }
    ~WaitCursor() { rt::ui::setCursor(rt::ui::Cursor::Normal); }
};

void connectAndPrepare(const Settings& s, State& st) {
    WaitCursor hourglass;
    st.connectionTried = true;
    glo::string_conexao = connectionString(s);
    rt::db::setConnectionOptions({});
    rt::db::disconnect();
    rt::db::setConnectionString(driverConnectionString(s));

    auto t = Clock::now();
    openStatus(StatusWindow::Connecting);
    int rc = rt::db::connect();
    if (rc != 0) {
        std::string driver = rt::db::fileerror();
        if (driver.empty()) driver = rt::db::error();
        st.error = withoutPassword("Erro conexão Postgresql: " + driver, s.password);
        closeStatus(StatusWindow::Connecting);
        log(st.error);
        rt::ui::message(st.error, {}, rt::ui::Icon::Stop);
        throw ConnectionFailed(st.error);
    }
    closeStatus(StatusWindow::Connecting);
    st.connected = true;
    st.timings.emplace_back("conexão", msSince(t));

    t = Clock::now();
    // Each single-row query with a LIMIT: sent as it is, one round trip.
    glo::versao_postgresql = static_cast<rt::Byte>(majorVersion(QUERYSQL("SELECT version() LIMIT 1;")));
    st.timings.emplace_back("versão", msSince(t));

    t = Clock::now();
    QUERYSQL("SELECT SET_CONFIG('vrk.semaforo', '0', FALSE) LIMIT 1;");
    st.timings.emplace_back("semáforo", msSince(t));

    t = Clock::now();
    st.upgrade = upgradeSchema();
    st.timings.emplace_back("atualização", msSince(t));
    if (st.upgrade.cancelled) {
        // The user chose not to wait for another station: the program ends.
        rt::db::disconnect();
        st.connected = false;
        throw ConnectionFailed(st.upgrade.errors.back());
    }

    t = Clock::now();
    if (glo::versao_postgresql == 8) QUERYSQL("SELECT set_curcfg('default');");
    QUERYSQL(glo::versao_postgresql >= 11 ? std::string("SET enable_seqscan=off;") + noJit : "SET enable_seqscan=off;");
    // Connections opened from now on (other threads) start with the same settings.
    rt::db::setConnectionOptions(connectionSettings(glo::versao_postgresql));
    st.timings.emplace_back("configurações", msSince(t));

    t = Clock::now();
    runStartupRepairs();
    st.timings.emplace_back("vigias", msSince(t));
}

// ---- Status windows -----------------------------------------------------------
std::mutex traceLock;
std::vector<std::string>& trace() {
    static std::vector<std::string> v;
    return v;
}
const char* windowCaption(StatusWindow w) {
    switch (w) {
    case StatusWindow::Connecting: return "Inicializando Banco de Dados...";
    case StatusWindow::Upgrade: return "Atualizando BD SQL. Aguarde...";
    case StatusWindow::Script: return "Executando Comando SQL...";
    }
    return "";
}
void note(std::string line) {
    std::lock_guard g(traceLock);
    trace().push_back(std::move(line));
}

// The windows of this thread (a window belongs to the thread that made it).
struct Shown {
    std::unique_ptr<rt::ui::Window> window;
    rt::ui::Prompt status;
    rt::ui::Entry sqlArea;
    std::string sql;
};
thread_local Shown shown[3];

Shown& shownOf(StatusWindow w) { return shown[static_cast<int>(w)]; }

// ---- Quiet channel --------------------------------------------------------------
// A pass-through of the start-up's own over the catalogue, like the system's
// `sql`, so that its reads never disturb a caller's use of `sql`.
struct ChannelRecord {
    rt::CString<256> c1, c2, c3, c4, c5, c6, c7, c8;
    static const rt::db::TableDecl& decl() {
        static const rt::db::TableDecl d =
            rt::db::declare<ChannelRecord>("startupsql", "STARTUPSQL", rt::db::Driver::ODBC)
                .physical("pg_catalog.pg_namespace")
                .column("C1", &ChannelRecord::c1, "nspname")
                .column("C2", &ChannelRecord::c2, "nspname")
                .column("C3", &ChannelRecord::c3, "nspname")
                .column("C4", &ChannelRecord::c4, "nspname")
                .column("C5", &ChannelRecord::c5, "nspname")
                .column("C6", &ChannelRecord::c6, "nspname")
                .column("C7", &ChannelRecord::c7, "nspname")
                .column("C8", &ChannelRecord::c8, "nspname")
                .done();
        return d;
    }
};
thread_local rt::db::TableOf<ChannelRecord> channel;

std::vector<std::string> currentRow() {
    std::vector<std::string> row;
    for (int i = 0; i < channel.fieldCount(); ++i) row.push_back(channel.fieldText(i));
    return row;
}

}  // namespace

// ---- Settings -------------------------------------------------------------------

Settings readSettings(std::string_view file) {
    Settings s;
    const std::string local = rt::path::resolve(file);
    std::error_code ec;
    if (!std::filesystem::exists(local, ec)) {
        s.file = ConfigFile::Missing;
        return s;
    }
    if (!std::filesystem::is_regular_file(local, ec) || !std::ifstream(local).good()) {
        s.file = ConfigFile::Unreadable;
        return s;
    }
    try {
        rt::ini::IniFile ini(file);
        s.replacementFolder = std::string(rt::charPrefix(ini.get("Replicação", "Pasta Subst"), 199));
        s.database = ini.get("Configuração", "DataBase");
        s.server = ini.get("Configuração", "Servidor");
        s.port = ini.get("Configuração", "Porta", "5432");
        s.user = ini.get("Configuração", "Usuário");
        s.password = ini.get("Configuração", "Senha");
    } catch (const std::exception&) {
        Settings unreadable;
        unreadable.file = ConfigFile::Unreadable;
        return unreadable;
    }
    s.file = ConfigFile::Read;
    return s;
}

KerberosPlaces KerberosPlaces::system() {
    // The library's built-in defaults without a krb5.conf; the client keytab
    // is where Debian and where upstream builds keep it.
    const std::string uid = std::to_string(::getuid()), euid = std::to_string(::geteuid());
    return {"/etc/gss/mech", "/etc/gss/mech.d", "/etc/krb5.conf", "/tmp/krb5cc_" + uid,
            {"/etc/krb5/user/" + euid + "/client.keytab", "/var/kerberos/krb5/user/" + euid + "/client.keytab"}};
}

bool gssEncryptionPossible(const KerberosPlaces& p) {
    for (const char* var : {"PGGSSENCMODE", "PGSERVICE", "KRB5_CONFIG", "KRB5CCNAME", "KRB5_CLIENT_KTNAME",
                            "GSS_MECH_CONFIG"})
        if (std::getenv(var)) return true;
    // A path that cannot be looked at counts as present.
    auto present = [](const std::string& path) {
        std::error_code ec;
        return std::filesystem::exists(path, ec) || ec;
    };
    if (present(p.mechFile) || present(p.config) || present(p.cache)) return true;
    for (const auto& keytab : p.clientKeytabs)
        if (present(keytab)) return true;
    std::error_code ec;
    std::filesystem::directory_iterator it(p.mechFolder, ec);
    if (ec) return ec != std::errc::no_such_file_or_directory;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) return true;
        if (it->path().extension() == ".conf") return true;
    }
    return bool(ec);
}

std::string connectionString(const Settings& s) {
    return "DRIVER=PostgreSQL ANSI;DATABASE=" + odbcValue(s.database) + ";SERVER=" + odbcValue(s.server) +
           ";PORT=" + odbcValue(s.port) + ";UID=" + odbcValue(s.user) + ";PWD=" + odbcValue(s.password) +
           ";SHOWSYSTEMTABLES=1;UseServerSidePrepare=0;Protocol=7.4-1;";
}

std::string driverConnectionString(const Settings& s) {
    // libpq asks GSSAPI for Kerberos credentials before every connection
    // (reading its configuration, keytab and cache: about a millisecond).
    // Where none can exist the answer is always no, so the connection says
    // so up front and its transport stays the same.
    return connectionString(s) + (gssEncryptionPossible() ? "" : "pqopt={gssencmode=disable};");
}

std::string withoutPassword(std::string text, std::string_view password) {
    if (password.empty()) return text;
    for (std::size_t at = text.find(password); at != std::string::npos; at = text.find(password, at + 3))
        text.replace(at, password.size(), "***");
    return text;
}

const State& lastState() { return lastState_; }

// ---- Log ------------------------------------------------------------------------

void log(std::string_view line) { rt::log(line); }

std::vector<std::string> loggedLines() { return rt::loggedLines(); }

// ---- Quiet SQL ------------------------------------------------------------------

Outcome exec(std::string_view statement) {
    Outcome o;
    if (!channel.isOpen() && channel.open() != 0) {
        o.code = rt::db::errorcode();
        o.state = rt::db::fileerrorcode();
        o.message = rt::db::fileerror().empty() ? rt::db::error() : rt::db::fileerror();
        return o;
    }
    channel.clear();
    int rc = channel.sendSQL(statement);
    o.ok = rc == 0;
    o.code = rc;
    if (!o.ok) {
        o.state = rt::db::fileerrorcode();
        o.message = rt::db::fileerror().empty() ? rt::db::error() : rt::db::fileerror();
    }
    return o;
}

std::vector<std::string> firstRow(std::string_view query, Outcome* out) {
    Outcome o = exec(query);
    std::vector<std::string> row;
    if (o.ok && channel.next() == 0) row = currentRow();
    if (out) *out = o;
    return row;
}

std::vector<std::vector<std::string>> allRows(std::string_view query, Outcome* out) {
    Outcome o = exec(query);
    std::vector<std::vector<std::string>> rows;
    if (o.ok)
        while (channel.next() == 0) rows.push_back(currentRow());
    if (out) *out = o;
    return rows;
}

void showSqlError(const Outcome& o, std::string_view statement) {
    rt::ui::message(o.message + "|Comando SQL: " + std::string(statement),
                    "Erro SQL (" + std::to_string(o.code) + ")", rt::ui::Icon::Stop);
}

// ---- Status windows -------------------------------------------------------------

void openStatus(StatusWindow w) {
    Shown& sh = shownOf(w);
    if (sh.window) return;
    sh.sql.clear();
    switch (w) {
    case StatusWindow::Connecting:
        note(std::string("abre: ") + windowCaption(w) +
             " | Este processo pode demorar alguns segundos... | Aguarde! Conectando banco de dados...");
        sh.window = std::make_unique<rt::ui::Window>(windowCaption(w), 320, 80);
        sh.window->prompt("Este processo pode demorar alguns segundos...");
        sh.status = sh.window->prompt("Aguarde! Conectando banco de dados...");
        break;
    case StatusWindow::Upgrade:
        note(std::string("abre: ") + windowCaption(w));
        sh.window = std::make_unique<rt::ui::Window>(windowCaption(w), 360, 60);
        sh.status = sh.window->prompt("");
        break;
    case StatusWindow::Script:
        note(std::string("abre: ") + windowCaption(w));
        sh.window = std::make_unique<rt::ui::Window>(windowCaption(w), 560, 360);
        sh.sqlArea = sh.window->text("", sh.sql);
        sh.sqlArea.readOnly(true).font(rt::ui::Font{"Courier New", 9});
        sh.status = sh.window->prompt("");
        sh.status.font(rt::ui::Font{"Courier New", 9});
        break;
    }
    sh.window->resizable(false);
    sh.window->cursor(rt::ui::Cursor::Wait);
    sh.window->open();
}

void statusLine(StatusWindow w, std::string_view text) {
    note(std::string("situação: ") + windowCaption(w) + " | " + std::string(text));
    Shown& sh = shownOf(w);
    if (sh.window) sh.status.text(text);
}

void statusSql(StatusWindow w, std::string_view sql) {
    // The trace keeps the first line, enough to tell which block ran.
    note(std::string("sql: ") + windowCaption(w) + " | " + std::string(sql.substr(0, sql.find('\r'))));
    Shown& sh = shownOf(w);
    if (!sh.window) return;
    sh.sql.assign(sql);
    sh.sqlArea.display();
}

void holdStatus(StatusWindow w) {
    Shown& sh = shownOf(w);
    if (!sh.window) return;
    sh.window->cursor(rt::ui::Cursor::Normal);
    while (sh.window->next()) {
    }
}

void closeStatus(StatusWindow w) {
    note(std::string("fecha: ") + windowCaption(w));
    Shown& sh = shownOf(w);
    if (!sh.window) return;
    sh.window->close();
    sh.window.reset();
}

std::vector<std::string> statusTrace() {
    std::lock_guard g(traceLock);
    return trace();
}
void clearStatusTrace() {
    std::lock_guard g(traceLock);
    trace().clear();
}

}  // namespace startup

// ---- CONFIGDIRET ------------------------------------------------------------------

void CONFIGDIRET() {
    using namespace startup;
    State st;
    loadFolderTable();
    Settings s = readSettings();
    st.config = s.file;
    if (s.file == ConfigFile::Missing)
        log("vrktov.cfg não encontrado: nenhuma conexão com o banco de dados.");
    else if (s.file == ConfigFile::Unreadable)
        log("vrktov.cfg não pôde ser lido: nenhuma conexão com o banco de dados.");
    buildPhysicalNames(s.replacementFolder);
    std::string keysFile;
    if (upgradeLocalKeys(&keysFile) != 0)
        rt::ui::message("As chaves do arquivo " + keysFile +
                            " não puderam ser atualizadas:|" + rt::db::fileerror(),
                        "Erro", rt::ui::Icon::Stop);
    glo::pasta_config = "..\\dados\\config.tps";
    try {
        if (!rt::clip(s.database).empty() && glo::versao_postgresql == 0) connectAndPrepare(s, st);
    } catch (...) {
        lastState_ = st;
        setSqlNames();
        throw;
    }
    setSqlNames();
    lastState_ = std::move(st);
}

namespace {
rt::proc::Registrar registerConfigDiret("CONFIGDIRET", [] { CONFIGDIRET(); });
}
