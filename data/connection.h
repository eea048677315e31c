#pragma once
// Start-up of the data library. CONFIGDIRET, run once on the main thread
// before the login, prepares everything later table and SQL work relies on:
// the folder table's physical names, the database connection with its
// settings, the schema at its current version, and the watchdogs' repairs.
//
//   try { CONFIGDIRET(); } catch (const startup::ConnectionFailed&) { return 1; }
//
// Nothing in it asks the user anything. The one failure that must end the
// program, a connection that cannot be opened, is shown and then thrown as
// startup::ConnectionFailed; the caller ends the program with exit code 1.
// A missing or unreadable vrktov.cfg, or one without "DataBase", makes no
// connection and shows nothing (the program's log says why); lastState()
// tells the caller what happened. Connections opened later on other threads
// carry the same per-connection settings as the main thread's.
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/upgrade.h"

void CONFIGDIRET();

namespace startup {

// The connection could not be opened. what() is the message shown:
// "Erro conexão Postgresql: " and the driver's words, never the password.
// Also thrown when the user cancels the wait for another station's upgrade.
class ConnectionFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- Settings file ----------------------------------------------------------
enum class ConfigFile { Read, Missing, Unreadable };

// What vrktov.cfg holds for the start-up (defaults where a key is missing).
struct Settings {
    ConfigFile file = ConfigFile::Missing;
    std::string database, server, port = "5432", user, password;
    std::string replacementFolder;  // "Replicação" / "Pasta Subst"
};
// Reads the settings file (Windows-style name, relative to the working folder).
Settings readSettings(std::string_view file = "vrktov.cfg");
// The ODBC connection string of the settings (the one the system keeps in
// its globals).
std::string connectionString(const Settings& s);
// The string the driver is given: connectionString and this machine's
// transport options.
std::string driverConnectionString(const Settings& s);

// Where GSSAPI (MIT Kerberos) looks for credentials and mechanisms when the
// environment names none; tests point them at a scratch folder.
struct KerberosPlaces {
    std::string mechFile, mechFolder, config, cache;
    std::vector<std::string> clientKeytabs;
    static KerberosPlaces system();
};
// Whether a connection could negotiate GSSAPI encryption: the environment
// sets its mode, a service, or a Kerberos setting, or a file that could give
// credentials or another mechanism is in its place.
bool gssEncryptionPossible(const KerberosPlaces& places = KerberosPlaces::system());
// `text` with every occurrence of `password` masked, for anything shown or logged.
std::string withoutPassword(std::string text, std::string_view password);

// ---- What the last CONFIGDIRET did ------------------------------------------
struct State {
    ConfigFile config = ConfigFile::Missing;
    bool connectionTried = false;
    bool connected = false;
    std::string error;              // the connection failure shown, if any
    UpgradeReport upgrade;          // empty unless the connection was made
    // Time of each database step in milliseconds, in order ("conexão",
    // "versão", "configurações", "atualização", "vigias"...).
    std::vector<std::pair<std::string, double>> timings;
};
const State& lastState();

// ---- The program's log ------------------------------------------------------
// Forwarders to the runtime's log (runtime/core/log.h): one stamped line
// appended to $LUMO_LOG or "lumo.log". Never given a password.
void log(std::string_view line);
// The most recent lines logged by this process (oldest first).
std::vector<std::string> loggedLines();

// ---- Quiet SQL of the start-up ----------------------------------------------
// Statements of the upgrade and the watchdogs go over the calling thread's
// connection through a pass-through channel of their own: outcomes come back
// to the caller, nothing is shown.
struct Outcome {
    bool ok = false;
    int code = 0;               // runtime error code (90: driver error)
    std::string state;          // SQLSTATE
    std::string message;        // the database's words
};
Outcome exec(std::string_view statement);
// The first row of a query, each column as text (NULL as ""); empty when the
// query returned no row or failed (`out` tells which).
std::vector<std::string> firstRow(std::string_view query, Outcome* out = nullptr);
// Every row of a query (for short catalogue answers only).
std::vector<std::vector<std::string>> allRows(std::string_view query, Outcome* out = nullptr);
// The SQL error box in the pass-through's form: caption "Erro SQL (90)",
// the database's words and the statement.
void showSqlError(const Outcome& o, std::string_view statement);

// ---- Windows of the start-up ------------------------------------------------
// Small status windows without buttons (the connection's waiting window, the
// upgrade's and the script runner's), on the calling thread. Each call is also
// noted in a trace that tests read.
enum class StatusWindow { Connecting, Upgrade, Script };
void openStatus(StatusWindow w);
void statusLine(StatusWindow w, std::string_view text);
void statusSql(StatusWindow w, std::string_view sql);
// Leaves the window up until the user closes it (at once without a window backend).
void holdStatus(StatusWindow w);
void closeStatus(StatusWindow w);
std::vector<std::string> statusTrace();
void clearStatusTrace();

}  // namespace startup
