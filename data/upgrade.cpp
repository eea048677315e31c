/*
 * Brings a database to the layout the program needs: fixed, numbered SQL steps first, then script
 * files whose modification time is later than the one recorded. upgradeSchema takes a server lock,
 * reads what exists in one query, has bookkeeping complete the progress tables, applies the steps
 * through Upgrade and hands the scripts to Runner. Progress is kept in the database, so the next
 * start resumes after the last committed piece. The thread's lockState ties the parts together:
 * error windows go through whileUnlocked, and when the lock cannot be taken back, the remaining
 * steps and scripts are skipped. Errors gather in the UpgradeReport.
 */
#include "data/upgrade.h"

#include <sys/stat.h>

#include <cerrno>
#include <compare>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>

#include "data/connection.h"
#include "runtime/core/text.h"
#include "runtime/db/table.h"
#include "runtime/ini/path.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/message.h"
#include "runtime/ui/window.h"

namespace {

using namespace startup;

// ---- Built-in steps ---------------------------------------------------------
// Each statement may carry the status text shown before it. The tables are
// created only where missing, so a database that already has them (a copy
// made elsewhere, a step cut short) still advances.
struct Statement {
    // Null leaves the previous status text standing, which suits a statement that continues the
    // work of the one before it.
    const char* status;
    const char* sql;
};
struct Step {
    // Written to tov.cfg.versao_bd in the same transaction as the statements. Versions must rise
    // through the list: once step 5 is applied, a step 4 placed after it would be skipped.
    int version;
    std::vector<Statement> statements;
};

const std::vector<Step>& builtInSteps() {
    // Order matters inside a step as well, since a foreign key needs its target first: pimlote
    // before pimlotexrecria, empresas before tabdesp. A new change belongs in a new step at the
    // end; editing step 2 has no effect on a database already at version 2 or higher.
    static const std::vector<Step> steps{
        {1,
         {{"Criando tabelas de lotes do módulo avícola...", "CREATE SCHEMA IF NOT EXISTS pim;"},
          {nullptr,
           "CREATE TABLE IF NOT EXISTS pim.pimlote (  id SERIAL NOT NULL ,  ativo SMALLINT NOT NULL ,  "
           "cod_alternativo CHAR(9) NULL ,  tipo SMALLINT NOT NULL ,  id_integrado INT NOT NULL ,  aviario "
           "SMALLINT NOT NULL ,  id_parceiro INT NULL ,  lote INT NOT NULL ,  data_inicio DATE NOT NULL ,  "
           "data_aloj DATE NOT NULL ,  id_fornecedor INT NULL ,  qtd_machos INT NOT NULL ,  qtd_femeas INT "
           "NOT NULL ,  id_linhagem INT NOT NULL ,  id_standard INT NOT NULL ,  data_fim DATE NULL ,  "
           "data_fim_prev DATE NULL ,  sem_prevista SMALLINT NOT NULL ,  tab_amort INT NOT NULL ,  "
           "semana_inicial SMALLINT NOT NULL ,  troca_semana SMALLINT NOT NULL ,  dia_sem_racao SMALLINT "
           "NOT NULL,  CONSTRAINT pk_pimlote PRIMARY KEY (id),  CONSTRAINT key_pimlote_cod_alternativo "
           "UNIQUE (cod_alternativo),  CONSTRAINT key_pimlote_id_integrado UNIQUE (id_integrado, aviario, "
           "lote));"},
          {"Criando tabela de lotes de recria...",
           "CREATE TABLE IF NOT EXISTS pim.pimlotexrecria (  id SERIAL NOT NULL ,  id_lote_producao INT NOT "
           "NULL ,  id_lote_recria INT NOT NULL ,  qtd_machos INT NOT NULL ,  qtd_femeas INT NOT NULL ,  "
           "CONSTRAINT pk_pimlotexrecria PRIMARY KEY (id),  CONSTRAINT fk_pimlotexrecria_id_producao "
           "FOREIGN KEY (id_lote_producao) REFERENCES pim.pimlote (id),  CONSTRAINT "
           "fk_pimlotexrecria_id_recria FOREIGN KEY (id_lote_recria) REFERENCES pim.pimlote (id),  "
           "CONSTRAINT key_pimlotexrecria_id_lote UNIQUE (id_lote_producao, id_lote_recria));"}}},
        {2,
         {{"Criando tabela de histórico dos lotes...",
           "CREATE TABLE IF NOT EXISTS pim.pimhist (  id_pimhist SERIAL NOT NULL ,  id_pimlote INT NOT NULL "
           ",  data DATE NOT NULL ,  operador CHAR(20) NOT NULL ,  titulo CHAR(30) NOT NULL ,  detalhar "
           "VARCHAR(1023) NOT NULL,  CONSTRAINT pk_pimhist PRIMARY KEY (id_pimhist),  CONSTRAINT "
           "fk_pimhist_id_pimlote FOREIGN KEY (id_pimlote) REFERENCES pim.pimlote (id));"},
          {nullptr, "CREATE INDEX IF NOT EXISTS key_pimhist_id_pimlote ON pim.pimhist (id_pimlote);"}}},
        {3,
         {{"Criando Tabela de Empresas",
           "CREATE TABLE IF NOT EXISTS tov.empresas (id_empresa INT NOT NULL , nome CHAR(60) NOT NULL , "
           "estado CHAR(2) NOT NULL , cnpj CHAR(18) NOT NULL , ie CHAR(15) NOT NULL , serie_nf CHAR(2) NOT "
           "NULL , num_nf INT NOT NULL , arq_mod_nf CHAR(199) NOT NULL, CONSTRAINT pk_empresas PRIMARY KEY "
           "(id_empresa) );"},
          {"Criando Tabela de Regiões",
           "CREATE TABLE IF NOT EXISTS tov.regiao ( id_regiao SERIAL NOT NULL , descricao CHAR(60) NOT NULL, "
           "CONSTRAINT pk_regiao PRIMARY KEY (id_regiao) );"},
          {"Criando Tabela de Frete x Região",
           "CREATE TABLE IF NOT EXISTS tov.fretexreg ( id_fretexreg SERIAL NOT NULL , id_regiao INT NOT NULL "
           ", data DATE NOT NULL , valor_m3 DECIMAL(12,2) NOT NULL , valor_kg DECIMAL(12,2) NOT NULL , obs "
           "CHAR(60) NOT NULL, CONSTRAINT pk_fretexreg PRIMARY KEY (id_fretexreg), CONSTRAINT "
           "fk_fretexreg_regiao FOREIGN KEY (id_regiao) REFERENCES tov.regiao (id_regiao), CONSTRAINT "
           "key_fretexreg_id_regiao UNIQUE (id_regiao, data) );"},
          {"Criando Tabela de Pesos e Medidas",
           "CREATE TABLE IF NOT EXISTS tov.pesomed ( id_pesomed SERIAL NOT NULL , id_produto INT NOT NULL , "
           "data DATE NOT NULL , larg_cm DECIMAL(7,1) NULL , alt_cm DECIMAL(7,1) NULL , prof_cm DECIMAL(7,1) "
           "NULL , tam_m3 DECIMAL(8,5) NOT NULL , peso_emb DECIMAL(7,3) NULL , peso_liq DECIMAL(7,3) NULL , "
           "peso_bruto DECIMAL(7,3) NULL, CONSTRAINT pk_pesomed PRIMARY KEY (id_pesomed), CONSTRAINT "
           "key_pesomed_id_produto UNIQUE (id_produto, data) );"},
          {"Criando Tabela de Despesas",
           "CREATE TABLE IF NOT EXISTS tov.tabdesp ( id_tabdesp serial, id_empresa int4 NOT NULL, data date "
           "NOT NULL, descricao char(60) NOT NULL, taxa_pis_cofins numeric(6, 2) NOT NULL, taxa_imprevisto "
           "numeric(6, 2) NOT NULL, taxa_cpmf numeric(6, 2) NOT NULL, taxa_adm numeric(6, 2) NOT NULL, "
           "taxa_fin numeric(6, 2) NOT NULL, taxa_perdas numeric(6, 2) NOT NULL, fc_lucro int4 NOT NULL, "
           "fc_frete int4 NOT NULL, cap_padrao_transp numeric(6, 2) NOT NULL, creditar_icms char(1) NOT "
           "NULL, creditar_ipi char(1) NOT NULL, CONSTRAINT pk_tabdesp PRIMARY KEY (id_tabdesp), CONSTRAINT "
           "fk_tabdesp_empresa FOREIGN KEY (id_empresa) REFERENCES tov.empresas (id_empresa), CONSTRAINT "
           "key_tabdesp_id_empresa UNIQUE (id_empresa, data) );"}}},
        {4,
         {{"Criando Tabela de GTA...",
           "CREATE TABLE IF NOT EXISTS pim.gta ( id_gta SERIAL , id_empresa INT NOT NULL , uf CHAR(2) NOT "
           "NULL , serie CHAR(2) NOT NULL , numero INT NOT NULL , sit CHAR(1) NOT NULL , especie_animal "
           "CHAR(3) NOT NULL , num_entrega INT NOT NULL , id_cliente INT NULL , outras_machos INT NOT NULL , "
           "outras_femeas INT NOT NULL , outras_total INT NOT NULL , proc_id_prop INT NULL , proc_id_estab "
           "INT NULL , proc_num CHAR(10) NOT NULL , dest_id_dest INT NULL , dest_id_estab INT NULL , "
           "dest_guia CHAR(10) NOT NULL , finalidade CHAR(3) NOT NULL , meio_transporte CHAR(3) NOT NULL , "
           "atestado CHAR(3) NOT NULL , vac_aftosa SMALLINT NOT NULL , vac_data_aftosa DATE NULL , "
           "vac_peste SMALLINT NOT NULL , vac_data_peste DATE NULL , vac_marek SMALLINT NOT NULL , "
           "vac_data_marek DATE NULL , vac_brucelose SMALLINT NOT NULL , vac_data_brucelose DATE NULL , "
           "vac_outras SMALLINT NOT NULL , vac_data_outras DATE NULL , vac_outras_descr1 CHAR(20) NOT NULL "
           ", vac_outras_descr2 CHAR(20) NOT NULL , vac_outras_descr3 CHAR(20) NOT NULL , emitente SMALLINT "
           "NOT NULL , local CHAR(20) NOT NULL , data DATE NOT NULL , validade DATE NOT NULL , usuario "
           "CHAR(12) NOT NULL, CONSTRAINT pk_gta PRIMARY KEY (id_gta), CONSTRAINT fk_gta_empresa FOREIGN KEY "
           "(id_empresa) REFERENCES tov.empresas (id_empresa), CONSTRAINT key_gta_numero UNIQUE "
           "(uf,serie,numero),  CONSTRAINT chk_gta_sit CHECK (sit IN ('P','E','C')));"}}},
        {5,
         {{"Criando campos fc_icms e taxa_imposto_estadual em Tabdesp...",
           "ALTER TABLE tov.tabdesp ADD COLUMN IF NOT EXISTS fc_icms int4;"},
          {nullptr, "ALTER TABLE tov.tabdesp ADD COLUMN IF NOT EXISTS taxa_imposto_estadual int4;"}}},
    };
    return steps;
}

// Accent-free comparison for databases not created by our scripts: our
// to_ascii over unaccent in schema compat, first on the database's path.
constexpr const char* compatShim = R"(DO $shim$
DECLARE
  dict_schema text;
  rest text;
BEGIN
  CREATE SCHEMA IF NOT EXISTS compat;
  SELECT n.nspname INTO dict_schema
    FROM pg_extension e JOIN pg_namespace n ON n.oid = e.extnamespace
   WHERE e.extname = 'unaccent';
  IF dict_schema IS NULL THEN
    CREATE EXTENSION unaccent SCHEMA compat;
    dict_schema := 'compat';
  END IF;
  EXECUTE format('CREATE OR REPLACE FUNCTION compat.to_ascii(text) RETURNS text '
                 'LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE '
                 'AS $f$ SELECT %I.unaccent(%L::regdictionary, $1) $f$',
                 dict_schema, quote_ident(dict_schema) || '.unaccent');
  IF coalesce((current_schemas(false))[1] <> 'compat', true) THEN
    SELECT string_agg(p, ', ') INTO rest
      FROM (SELECT trim(p) AS p FROM unnest(string_to_array(current_setting('search_path'), ',')) AS p) s
     WHERE p NOT IN ('compat', 'pg_catalog', '');
    rest := 'compat, pg_catalog' || coalesce(', ' || rest, '');
    BEGIN
      EXECUTE format('ALTER DATABASE %I SET search_path = %s', current_database(), rest);
    EXCEPTION WHEN insufficient_privilege THEN
      RAISE WARNING 'search_path of the database not changed: the login does not own it';
    END;
    PERFORM set_config('search_path', rest, false);
  END IF;
END $shim$;)";

std::string codeText(const Outcome& o) { return "Erro (" + std::to_string(o.code) + ")"; }

// ---- Upgrade lock -------------------------------------------------------------
// Stations upgrade one after the other under a session advisory lock ("LUMO",
// 1), which the server drops with a connection that dies. It is never kept
// while a window waits for the user, so one station's failure never holds up
// another: let go before the window, taken back after it.
// Single-row statements carry a LIMIT: the driver then sends each as it is,
// one round trip, rather than describing it and reading it by a cursor.
constexpr const char* tryLockSql = "SELECT pg_try_advisory_lock(1280658767, 1)::int LIMIT 1;";
// Waits on the server until the lock is free, so it is used only where there is no window to keep
// alive. The key pair must be the same in the three lock statements, or stations would no longer
// exclude one another.
constexpr const char* lockSql = "SELECT pg_advisory_lock(1280658767, 1);";
constexpr const char* unlockSql = "SELECT pg_advisory_unlock(1280658767, 1) LIMIT 1;";
constexpr const char* waitCaption = "Atualização do banco de dados";
constexpr const char* waitText = "Aguarde: outra estação está atualizando o banco de dados...";

// Failed means the SQL itself failed and lockState.failure holds the error; Cancelled carries no
// SQL error, so the two are reported differently.
enum class Lock { Taken, Cancelled, Failed };

// The upgrade of this thread's connection.
struct LockState {
    // True while this connection owns the lock. It stays false when runScript is called outside an
    // upgrade, and whileUnlocked then shows its window without touching any lock.
    bool held = false;
    bool stopped = false;     // the lock could not be taken back: the upgrade ends
    bool cancelled = false;   // ...because the user gave up waiting
    // Outcome of the latest attempt at the lock, overwritten by each new one.
    Outcome failure;
};
thread_local LockState lockState;

// Takes the lock; while another station holds it, a window says so and polls
// until it is free or the user cancels.
Lock takeLock() {
    LockState& ls = lockState;
    // A false result has two meanings, told apart by ls.failure: ok means the server answered "0"
    // because another station has the lock, not ok means the query failed. Callers must look at it
    // before they go on waiting.
    auto attempt = [&] {
        std::vector<std::string> row = firstRow(tryLockSql, &ls.failure);
        ls.held = ls.failure.ok && !row.empty() && row[0] == "1";
        return ls.held;
    };
    if (attempt()) return Lock::Taken;
    if (!ls.failure.ok) return Lock::Failed;
    if (!rt::ui::backend()) {
        // Nobody to show a window to: wait for the other station.
        ls.failure = exec(lockSql);
        // Without a user interface there is nobody to cancel, so this path ends only as Taken or
        // Failed.
        ls.held = ls.failure.ok;
        return ls.held ? Lock::Taken : Lock::Failed;
    }
    log("Aguardando outra estação atualizar o banco de dados.");
    rt::ui::Window w(waitCaption, 420, 90);
    w.resizable(false);
    w.prompt(waitText);
    rt::ui::PushButton cancel = w.button("&Cancelar");
    cancel.isDefault();
    // The timer event is what drives the next attempt, about one query a second while the other
    // station works.
    w.timer(std::chrono::seconds(1));
    w.open();
    w.select(cancel);
    // Cancelled is the starting value so that the button, the close request and an end of the
    // event stream all leave the loop with the right answer; only an attempt that succeeds or
    // fails replaces it.
    Lock result = Lock::Cancelled;
    while (auto e = w.next()) {
        if (e.pressed(cancel) || e.is(rt::ui::EventKind::CloseRequest)) break;
        if (!e.timer()) continue;
        if (attempt()) result = Lock::Taken;
        else if (!ls.failure.ok) result = Lock::Failed;
        else continue;
        break;
    }
    w.close();
    return result;
}

void releaseLock() {
    // Makes a second call harmless, which the end of upgradeSchema relies on after a lock that was
    // lost.
    if (!lockState.held) return;
    // An unlock is refused inside an aborted transaction: end it first.
    if (!exec(unlockSql).ok) {
        exec("ROLLBACK;");
        exec(unlockSql);
    }
    // Cleared even if the second unlock failed too, so that later code does not count on a lock in
    // doubt.
    lockState.held = false;
}

// Shows a window that waits for the user without the lock.
void whileUnlocked(const std::function<void()>& show) {
    // Remembered before the release, because releaseLock clears the flag and the lock must be
    // taken back only if it was held on entry. The release may roll back an aborted transaction,
    // so callers must not expect one to survive the window.
    const bool held = lockState.held;
    releaseLock();
    show();
    if (!held || lockState.stopped) return;
    Lock l = takeLock();
    // Both flags are kept rather than returned, because the callers are deep inside a step or
    // script. upgradeSchema reads them between units of work and once more at the end, to choose
    // between the cancelled and the failed report.
    lockState.stopped = l != Lock::Taken;
    lockState.cancelled = l == Lock::Cancelled;
}

// Runs SQL for the built-in part and owns its status window. The window opens with the first
// status text, so a database that needs no step never shows it, and the destructor closes it on
// every way out.
class Upgrade {
public:
    explicit Upgrade(UpgradeReport& r) : rep_(r) {}
    ~Upgrade() {
        if (windowOpen_) closeStatus(StatusWindow::Upgrade);
    }

    void status(const char* text) {
        if (!windowOpen_) {
            openStatus(StatusWindow::Upgrade);
            windowOpen_ = true;
        }
        statusLine(StatusWindow::Upgrade, text);
    }

    // One statement; a failure is shown as the pass-through shows it.
    bool run(std::string_view sql) {
        // The error window is shown with the lock released, and the failure goes into the report
        // after the user has dismissed it. A caller therefore only has to stop; it must not report
        // the error again.
        Outcome o = exec(sql);
        if (!o.ok) {
            whileUnlocked([&] { showSqlError(o, sql); });
            rep_.fail("Erro SQL (" + std::to_string(o.code) + "): " + o.message);
        }
        return o.ok;
    }

    // Statements in one transaction; the first failure rolls it back.
    bool transaction(const std::vector<Statement>& statements, const char* versionUpdate = nullptr) {
        // A failed BEGIN has opened nothing, so this return needs no rollback.
        if (!run("BEGIN;")) return false;
        for (const Statement& s : statements) {
            if (s.status) status(s.status);
            if (!run(s.sql)) return rollback();
        }
        // The version goes last but inside the same transaction, so step and number are kept or
        // lost together. If the second statement of step 4 fails on a database at version 3, the
        // first is undone, the version stays 3 and the next start tries step 4 again.
        if (versionUpdate) {
            status("Gravando nova versão do banco de dados...");
            if (!run(versionUpdate)) return rollback();
        }
        // rollback() returns false, so a failed COMMIT is cleaned up and reported as failure in
        // one expression.
        return run("COMMIT;") || rollback();
    }

private:
    bool rollback() {
        // The driver has rolled back already (Protocol=7.4-1); this makes
        // sure whatever the connection option.
        exec("ROLLBACK;");
        // A lock that run() took back after its error window is still held here, since a session
        // advisory lock is not tied to the transaction.
        return false;
    }
    UpgradeReport& rep_;
    bool windowOpen_ = false;
};

int toInt(const std::vector<std::string>& row, std::size_t i) {
    // A missing column, an empty text and a text that is no number all give 0. The callers count
    // on this: an empty row reads as "not there" or "no rows", never as an index out of range.
    return i < row.size() ? std::atoi(row[i].c_str()) : 0;
}

// The text a script's stamp is read as (its column of its schema's cfg).
std::string stampRead(const std::string& schema, int n) {
    // For schema "tov" and 2 this selects dataatual2 from tov.cfg. The text has no closing
    // semicolon because bookkeeping nests it as a subquery; a caller that sends it alone adds one.
    // The format has to stay the one parseStamp reads.
    return "SELECT to_char(dataatual" + std::to_string(n) + ", 'YYYY-MM-DD HH24:MI:SS') FROM " + schema +
           ".cfg LIMIT 1";
}

// The scripts run at start, in their order.
struct ScriptFile {
    const char* file;
    const char* schema;
    // Chooses the column dataatual1 or dataatual2 of the schema's cfg, so two scripts of one
    // schema need different numbers or they would overwrite each other's stamp.
    int n;
};
constexpr ScriptFile scripts[] = {
    {"dulvan01.sql", "dulvan", 1},
    {"dulvanfn01.sql", "dulvan", 2},
    {"tov0001.sql", "tov", 1},
    {"funcoes.sql", "tov", 2},
};

// The bookkeeping tables, their columns and rows, created where missing.
// `version` gets the last built-in step applied; `stamps` the scripts'
// recorded stamps in their order, read with the rows where every stamp
// column is known to be there (else left empty: each script reads its own).
bool bookkeeping(Upgrade& up, const std::vector<std::string>& state, int& version,
                 std::vector<std::string>& stamps) {
    // The positions in `state` follow the columns of the query in upgradeSchema: 0 and 2 tell
    // whether the two cfg tables exist, 1 and 4 count their progress columns. A change to that
    // query must be matched here.
    const bool tovCfg = toInt(state, 0), dulvanCfg = toInt(state, 2);
    // Three is the full count: seqatual, dataatual1 and dataatual2. A table created just below has
    // them from the start, so only an existing one with fewer is altered.
    const int tovColumns = toInt(state, 1);
    if (!tovCfg) {
        up.status("Criando tabela de configuração...");
        if (!up.transaction({{nullptr, "CREATE SCHEMA IF NOT EXISTS tov;"},
                             {nullptr,
                              "CREATE TABLE IF NOT EXISTS tov.cfg(  versao_bd int2 NOT NULL, seqatual integer, "
                              "dataatual1 timestamp without time zone, dataatual2 timestamp without time zone)"}}))
            return false;
    } else if (tovColumns < 3) {
        // The scripts' progress for schema tov lives in tov.cfg too.
        up.status("Criando tabela de configuração...");
        if (!up.transaction({{nullptr,
                              "ALTER TABLE tov.cfg ADD COLUMN IF NOT EXISTS seqatual integer, "
                              "ADD COLUMN IF NOT EXISTS dataatual1 timestamp without time zone, "
                              "ADD COLUMN IF NOT EXISTS dataatual2 timestamp without time zone;"}}))
            return false;
    }
    if (!dulvanCfg) {
        up.status("Criando tabela de configuração...");
        if (!up.transaction({{nullptr, "CREATE SCHEMA IF NOT EXISTS dulvan;"},
                             {nullptr,
                              "CREATE TABLE IF NOT EXISTS dulvan.cfg                         (                "
                              "                               id_cfg integer NOT NULL,                     "
                              "seqatual integer,                            dataatual1 timestamp without time "
                              "zone,      dataatual2 timestamp without time zone,      CONSTRAINT pk_cfg "
                              "PRIMARY KEY (id_cfg)    );"}}))
            return false;
    }
    // One row each: without it progress would silently not be recorded.
    std::string read = "SELECT (SELECT count(*) FROM tov.cfg), (SELECT count(*) FROM dulvan.cfg WHERE id_cfg=1), "
                       "(SELECT max(versao_bd) FROM tov.cfg)";
    // By now tov.cfg has its stamp columns, and so has a dulvan.cfg just created; one that existed
    // before must have shown both. Naming a missing column would fail the whole query, and the row
    // counts and version would be lost with it.
    const bool withStamps = !dulvanCfg || toInt(state, 4) == 2;
    if (withStamps)
        for (const ScriptFile& f : scripts) read += ", (" + stampRead(f.schema, f.n) + ")";
    // One row with three leading values and then, where asked for, a stamp for each script: column
    // 3 belongs to dulvan01.sql and column 6 to funcoes.sql.
    std::vector<std::string> rows = firstRow(read + " LIMIT 1;");
    version = toInt(rows, 2);
    // With four scripts the row needs at least seven columns. `stamps` thus ends up either empty
    // or with one entry per script, which lets upgradeSchema index it by script number.
    if (withStamps && rows.size() >= 3 + std::size(scripts))
        stamps.assign(rows.begin() + 3, rows.begin() + 3 + std::size(scripts));
    // If the query above failed, the count also reads as 0. The WHERE NOT EXISTS then keeps the
    // insert from adding a second row.
    if (toInt(rows, 0) == 0 &&
        !up.transaction({{nullptr, "INSERT INTO tov.cfg (versao_bd) SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM tov.cfg);"}}))
        return false;
    if (toInt(rows, 1) == 0 &&
        !up.transaction({{nullptr, "INSERT INTO dulvan.cfg (id_cfg) SELECT 1 WHERE NOT EXISTS "
                                   "(SELECT 1 FROM dulvan.cfg WHERE id_cfg=1);"}}))
        return false;
    return true;
}

// ---- Script runner --------------------------------------------------------------

struct Stamp {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Compares the members in the order they are declared, so that order must stay from year down
    // to second: month 1, day 31 comes before month 2, day 1 of the same year.
    auto operator<=>(const Stamp&) const = default;
    std::string text() const {
        char b[64];
        // Zero-padded to the same layout that stampRead asks the server for, so a stamp written
        // from here reads back equal.
        std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
        return b;
    }
};

std::optional<Stamp> parseStamp(std::string_view s) {
    Stamp t;
    // sscanf needs a terminating NUL, which a string_view does not promise. Unless all six numbers
    // are found the result is empty, and that is how a script never recorded, with an empty stamp,
    // comes to be run.
    std::string text(s);
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &t.year, &t.month, &t.day, &t.hour, &t.minute,
                    &t.second) != 6)
        return std::nullopt;
    return t;
}

Stamp fileStamp(const struct stat& st) {
    std::tm tm{};
    localtime_r(&st.st_mtime, &tm);
    // tm counts years from 1900 and months from 0, so a tm_mon of 0 becomes month 1. The time is
    // local and has whole seconds, like the stamps it is compared with.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

bool validSchema(std::string_view s) {
    // The schema is pasted unquoted into SQL text, so only lower-case letters, digits and
    // underscores are let through, with no digit in front: "tov" passes, "Tov" and "1tov" do not.
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return !(s[0] >= '0' && s[0] <= '9');
}

// Characters 7 to 10 of a "--SEQ" line (blank is block 0); -1 when they
// are not a number.
int blockNumber(std::string_view line) {
    // "--SEQ 0012" yields "0012" and so 12; a bare "--SEQ" yields 0, and "--SEQ 12a" ends as -1.
    // At most four characters are read, which limits the number to 9999 and keeps the sum below
    // from overflowing.
    std::string_view digits = rt::clip(line.size() > 6 ? line.substr(6, 4) : std::string_view{});
    while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
    if (digits.empty()) return 0;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Collected text that is more than blank lines and "--" comments.
bool holdsStatements(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + at, end - at);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        line = rt::clip(line);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && !line.starts_with("--")) return true;
        // Steps over the newline; after a last line without one this passes the end of the text,
        // which ends the loop.
        at = end + 1;
    }
    return false;
}

// Cuts one script into blocks and sends them. A "--SEQ" line names a block and a "--RUN--" line
// sends the text collected so far; text with statements but no "--RUN--" behind it is an error.
// Numbered blocks are applied once, as recorded in seqatual, while block 0 is run with every pass
// over the file.
class Runner {
public:
    Runner(std::string display, std::string schema, int n, UpgradeReport& rep)
        : display_(std::move(display)), schema_(std::move(schema)), n_(n), rep_(rep) {}

    // Runs the open file; false on a fatal error (reported).
    bool run(std::istream& in) {
        Outcome o;
        std::vector<std::string> row = firstRow("SELECT seqatual FROM " + schema_ + ".cfg LIMIT 1;", &o);
        if (!o.ok) return fatal("Erro SQL (" + std::to_string(o.code) + "): " + o.message);
        // Read once before the loop, so blocks recorded during this pass do not change what it
        // skips. There is one seqatual for each schema, so the numbered blocks of scripts that
        // share a schema share one sequence too. A missing row gives 0 and nothing is skipped.
        const int seqatual = toInt(row, 0);
        int block = 0, lineNo = 0;
        std::string text, line;
        while (std::getline(in, line)) {
            ++lineNo;
            // This also takes off the CR of a CR+LF ending, since the file is opened in binary
            // mode. A CR still present after it lies inside the line, which is what the CR-only
            // check further down looks for.
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
                line.pop_back();
            const std::string at = "a linha " + std::to_string(lineNo);
            if (rt::charCount(line) > 512) return fatal(at + " tem mais de 512 caracteres");
            // The server would read a statement only up to a NUL.
            if (line.find('\0') != std::string::npos) return fatal(at + " contém um caractere nulo");
            if (line.find('\r') != std::string::npos)
                return fatal(at + " termina só com CR: salve o arquivo com finais de linha CR+LF ou LF");
            if (line.starts_with("--SEQ")) {
                // `block` still holds the earlier number at this point, so the error names the
                // block that lacks its "--RUN--".
                if (holdsStatements(text)) return unterminated(block);
                block = blockNumber(line);
                if (block < 0) return fatal(at + " não tem um número de bloco válido depois de --SEQ");
                // The marker stays in the text as a comment: it keeps text lines and file lines in
                // step for error messages, and holdsStatements ignores it.
                text = line + "\r\n";
                textLine_ = lineNo;
                continue;
            }
            // With seqatual at 40, blocks 1 to 40 are passed over together with their "--RUN--"
            // lines, and 41 is sent. A skipped block leaves only its marker in `text`, so it is
            // not taken for an unterminated one.
            if (block != 0 && seqatual >= block) continue;
            if (line.starts_with("--RUN--")) {
                // The eleven characters must follow the marker directly, as in "--RUN--IGNORE
                // ERRO"; with a space between them the block is not tolerant. A bare marker is
                // exactly seven characters long, for which substr gives an empty text.
                if (!send(text, block, line.substr(7, 11) == "IGNORE ERRO")) return false;
                text.clear();
                continue;
            }
            // A block may follow a "--RUN--" without a new "--SEQ"; its first line is then where
            // the error messages count from, and it keeps the number in force.
            if (text.empty()) textLine_ = lineNo;
            text += line;
            text += "\r\n";
        }
        if (holdsStatements(text)) return unterminated(block);
        return true;
    }

private:
    bool send(const std::string& text, int block, bool tolerate) {
        // Shown before the checks, so the text is on screen when one of them rejects it.
        statusSql(StatusWindow::Script, text);
        // A text never has more characters than bytes, so the characters are counted only when the
        // byte size is already over the limit.
        if (text.size() > startup::blockLimit && rt::charCount(text) > startup::blockLimit)
            return fatal("o bloco " + std::to_string(block) + " tem mais de 19.999 caracteres e não foi executado");
        // A block runs whole or not at all: a COMMIT of its own would keep
        // its first part when a later statement fails.
        if (std::size_t at = rt::db::transactionControlAt(text); at != std::string::npos) {
            int line = textLine_;
            for (std::size_t k = 0; k < at; ++k) line += text[k] == '\n';
            return fatal("a linha " + std::to_string(line) + " (bloco " + std::to_string(block) +
                         ") inicia ou encerra uma transação; cada bloco já é executado numa transação só, "
                         "e o bloco não foi executado");
        }
        // The block and its seqatual update share this transaction, so a connection that dies
        // between them leaves neither.
        Outcome o = exec("BEGIN;");
        if (!o.ok) return fatal(codeText(o) + ": " + o.message);
        // Comments alone are nothing to send; the block still counts as run.
        if (holdsStatements(text)) {
            o = exec(text);
            // Counts blocks sent to the server, including those that then fail, but not those made
            // of comments alone.
            ++rep_.blocksSent;
        }
        // If nothing was sent, `o` is still the result of BEGIN, so a block of comments takes this
        // path and its number is recorded.
        if (o.ok) {
            if (block != 0) {
                Outcome u = exec(advance(block));
                if (!u.ok) {
                    // Comes before the window, so that no open transaction waits for the user to
                    // answer.
                    exec("ROLLBACK;");
                    whileUnlocked([&] { rt::ui::message(u.message, codeText(u)); });
                    return fatal(codeText(u) + ": " + u.message);
                }
            }
            Outcome c = exec("COMMIT;");
            if (!c.ok) {
                exec("ROLLBACK;");
                return fatal(codeText(c) + ": " + c.message);
            }
            statusLine(StatusWindow::Script, "OK");
            return true;
        }
        // A failed statement never leaves the connection inside an aborted
        // transaction, whatever the driver did already.
        exec("ROLLBACK;");
        // The server's message is cut to 299 characters for the status line, the log and the
        // report alike.
        const std::string error = codeText(o) + ": " + std::string(rt::charPrefix(o.message, 299));
        statusLine(StatusWindow::Script, error);
        if (!tolerate) return fatal("bloco " + std::to_string(block) + ": " + error);
        log("Script " + display_ + ", bloco " + std::to_string(block) + " (IGNORE ERRO): " + error);
        // The rollback has ended the transaction, so this update stands alone and is kept. It
        // marks the tolerated failure as done, and the block is not tried again; block 0 has no
        // number to record and will be.
        if (block != 0) {
            Outcome u = exec(advance(block));
            if (!u.ok) {
                whileUnlocked([&] { rt::ui::message(u.message, codeText(u)); });
                return fatal(codeText(u) + ": " + u.message);
            }
        }
        return true;
    }

    // seqatual never moves backwards, whatever the order of the blocks.
    std::string advance(int block) const {
        // A seqatual of 40 stays 40 after block 12, and a NULL becomes 12. Without COALESCE the
        // rule would rest on how the server's GREATEST treats NULL.
        return "UPDATE " + schema_ + ".cfg SET seqatual=GREATEST(COALESCE(seqatual,0)," + std::to_string(block) +
               ");";
    }

    bool unterminated(int block) {
        return fatal("o bloco " + std::to_string(block) + " não termina com uma linha --RUN-- e não foi executado");
    }

    bool fatal(const std::string& what) {
        // Writes to the report and the log but opens no window. It returns false so that a caller
        // can report and stop in one statement.
        std::string message = "Script " + display_ + ": " + what;
        rep_.fail(message);
        log(message);
        return false;
    }

    std::string display_, schema_;
    int n_;
    UpgradeReport& rep_;
    int textLine_ = 1;   // the line of the file the block's text starts at
};

}  // namespace

namespace startup {

std::string scriptFolder() {
    const char* env = std::getenv("LUMO_SQL_DIR");
    // A variable that is set but empty counts as not set. The result may lack a closing separator,
    // which runScriptKnowing adds.
    return env && *env ? std::string(env) : std::string("sql\\");
}

}  // namespace startup

// `known`, when given, is the script's stamp as already read.
static std::uint8_t runScriptKnowing(std::string_view file, std::string_view schema, int n, UpgradeReport* report,
                                     const std::string* known) {
    UpgradeReport local;
    // Without a caller's report the errors go into a local one and are dropped, leaving the return
    // value as the only sign of failure.
    UpgradeReport& rep = report ? *report : local;
    // Checked before any SQL is put together, since both values become part of it; only dataatual1
    // and dataatual2 exist as stamp columns.
    if (!validSchema(schema) || (n != 1 && n != 2)) {
        rep.fail("Script " + std::string(file) + ": esquema ou coluna de controle inválidos");
        return 0;
    }
    const std::string folder = scriptFolder();
    const bool windowsFolder = folder.find('\\') != std::string::npos || folder.empty();
    std::string display = folder;
    // The separator follows the style of the folder: "sql\" is complete as it is, while "/srv/sql"
    // gets a "/" before the file name.
    if (!display.empty() && display.back() != '\\' && display.back() != '/') display += windowsFolder ? "\\" : "/";
    display += file;
    const std::string path = rt::path::resolve(display);
    const std::string s(schema);
    const std::string column = "dataatual" + std::to_string(n);

    // Stays empty when there is no row or no readable stamp, and the script then counts as never
    // run.
    std::optional<Stamp> recorded;
    if (known) {
        recorded = parseStamp(*known);
    } else {
        std::vector<std::string> row = firstRow(stampRead(s, n) + ";");
        if (!row.empty()) recorded = parseStamp(row[0]);
    }

    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        const std::string message = "Arquivo não encontrado (" + display + ")!";
        whileUnlocked([&] { rt::ui::message(message, "Aviso", rt::ui::Icon::Exclamation); });
        rep.fail(message);
        return 0;
    }
    const Stamp stamp = fileStamp(st);
    // An equal stamp means this very file was already run to its end. The answer is 1, as after a
    // run, because nothing is left to do.
    if (recorded && stamp <= *recorded) return 1;

    openStatus(StatusWindow::Script);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // errno is read first, before closing the window or building the message can change it.
        const int code = errno == EACCES ? 5 : 2;
        const std::string message = "Erro (" + std::to_string(code) + ") ao abrir o arquivo (" + display + ")!";
        closeStatus(StatusWindow::Script);
        whileUnlocked([&] { rt::ui::message(message, "Aviso", rt::ui::Icon::Exclamation); });
        rep.fail(message);
        return 0;
    }
    // Entered before the run, so a script that fails halfway is listed too. upgradeSchema relies
    // on that to notice that stamps read earlier may be out of date.
    rep.scriptsRun.push_back(display);
    Runner runner(display, s, n, rep);
    if (!runner.run(in)) {
        // The failing text and its error stay for the user to read.
        whileUnlocked([] {
            holdStatus(StatusWindow::Script);
            closeStatus(StatusWindow::Script);
        });
        // The stamp is not recorded, so the next start opens the file again; seqatual then carries
        // it past the numbered blocks already done.
        return 0;
    }
    closeStatus(StatusWindow::Script);
    // The stamp is the file's modification time from before it was opened, not the present time. A
    // file saved again during the run is therefore newer than its record and runs once more.
    const std::string record = "UPDATE " + s + ".cfg SET " + column + "='" + stamp.text() + "';";
    Outcome u = exec(record);
    if (!u.ok) {
        whileUnlocked([&] { rt::ui::message(u.message, codeText(u)); });
        rep.fail("Script " + display + ": " + codeText(u) + ": " + u.message);
        return 0;
    }
    return 1;
}

std::uint8_t runScript(std::string_view file, std::string_view schema, int n, UpgradeReport* report) {
    // With no stamp known, the script's own is read from its schema's cfg. No lock is taken on
    // this way in.
    return runScriptKnowing(file, schema, n, report, nullptr);
}

UpgradeReport upgradeSchema() {
    UpgradeReport rep;
    // The state outlives a call because it belongs to the thread; a `stopped` left from an earlier
    // upgrade would skip the steps and scripts of this one.
    lockState = {};
    // Turns a lock that was not obtained into report entries, both at the start and after one was
    // lost midway. The failed case takes its text from lockState.failure, so no new attempt may
    // come in between.
    auto stopped = [&rep](Lock l) {
        if (l == Lock::Cancelled) {
            rep.cancelled = true;
            rep.fail("Atualização do banco cancelada enquanto outra estação o atualizava.");
            log(rep.errors.back());
        } else {
            const Outcome& o = lockState.failure;
            rep.fail("Erro SQL (" + std::to_string(o.code) + "): " + o.message);
            log("Atualização do banco não feita: " + o.message);
        }
    };
    if (Lock l = takeLock(); l != Lock::Taken) {
        stopped(l);
        return rep;
    }
    {
        // Lives in a block of its own so that its status window is closed before the lock is
        // finally released.
        Upgrade up(rep);
        Outcome o;
        // to_regclass gives NULL for a missing table instead of an error, so one query works on an
        // empty database too, with existence as 0 and column counts as 0. The column order is the
        // one bookkeeping expects, with the accent function's state at position 3.
        std::vector<std::string> state = firstRow(
            "SELECT (to_regclass('tov.cfg') IS NOT NULL)::int, "
            "(SELECT count(*) FROM pg_attribute WHERE attrelid = to_regclass('tov.cfg') "
            "AND attname IN ('seqatual','dataatual1','dataatual2') AND NOT attisdropped), "
            "(to_regclass('dulvan.cfg') IS NOT NULL)::int, "
            "(to_regprocedure('compat.to_ascii(text)') IS NOT NULL "
            "AND coalesce((current_schemas(false))[1] = 'compat', false))::int, "
            "(SELECT count(*) FROM pg_attribute WHERE attrelid = to_regclass('dulvan.cfg') "
            "AND attname IN ('dataatual1','dataatual2') AND NOT attisdropped) LIMIT 1;",
            &o);
        if (!o.ok) {
            whileUnlocked([&] { showSqlError(o, "SELECT to_regclass('tov.cfg') ..."); });
            rep.fail("Erro SQL (" + std::to_string(o.code) + "): " + o.message);
        } else {
            // Not having this function does not hold up the upgrade: the failure is logged and the
            // tables and scripts still get their turn.
            if (!toInt(state, 3) && !up.transaction({{nullptr, compatShim}}))
                log("Comparação sem acentos (compat.to_ascii) não instalada.");
            int version = 0;
            std::vector<std::string> stamps;
            if (bookkeeping(up, state, version, stamps)) {
                for (const Step& step : builtInSteps()) {
                    // Steps at or below the recorded version are done: from version 3, only 4 and
                    // 5 run.
                    if (step.version <= version || lockState.stopped) continue;
                    stamps.clear();   // a step may change what was read
                    const std::string update = "update tov.cfg set versao_bd=" + std::to_string(step.version);
                    // A failed step ends the steps, since later ones may build on it, but not the
                    // scripts that follow.
                    if (!up.transaction(step.statements, update.c_str())) break;
                    version = step.version;
                }
                // The last version actually committed, which is below the newest step if one
                // failed.
                rep.version = version;
                for (std::size_t i = 0; i < std::size(scripts); ++i) {
                    if (lockState.stopped) continue;
                    const std::size_t ran = rep.scriptsRun.size();
                    // The result is not looked at: a script that fails has already reported it,
                    // and the next one runs all the same unless the lock was lost.
                    runScriptKnowing(scripts[i].file, scripts[i].schema, scripts[i].n, &rep,
                                     stamps.empty() ? nullptr : &stamps[i]);
                    // A script that ran may have changed any stamp read before it.
                    if (rep.scriptsRun.size() != ran) stamps.clear();
                }
            }
        }
    }
    // Covers a lock lost behind any of the windows above, whose own errors are in the report
    // already; this adds the reason why the rest was skipped.
    if (lockState.stopped) stopped(lockState.cancelled ? Lock::Cancelled : Lock::Failed);
    releaseLock();
    return rep;
}
