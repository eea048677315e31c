#pragma once
// The main program vrklumo: the start-up (IniciaSistema), the frame with its
// login and menu (main), the backup and the one-time conversion of the local
// editions and contracts. Everything here runs on the program's main
// procedure thread; menu entries start the libraries' procedures by name on
// threads of their own.
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/numbers.h"

namespace shell {

inline constexpr const char* Version = "1.0.0";

// ---- start-up ------------------------------------------------------------------
// The program after the window system is up: settings of the user-access
// library, the data and report folders, the runtime's texts, the frame.
// Returns the exit code: 0, or 1 when the start failed.
int IniciaSistema();

// Steps of the start, for the start-up benchmark: called with the step's
// name as each one ends ("pastas", "CONFIGDIRET", "login").
void onStartStep(std::function<void(std::string_view)> hook);

// ---- the frame ---------------------------------------------------------------------
// The frame procedure: station-close test, connection, login, rights, company
// settings, conversion, then the frame's event loop. Returns the exit code.
int main();

// Rights key of the menu and its bits.
inline constexpr const char* MenuRightsKey = "Menu VRKLUMO";
inline constexpr rt::Long BitAccess = 1, BitTabelas = 2, BitAssinantes = 4, BitMovimento = 8;
// The right names declared on Ctrl+F8: four names and 28 empty ones.
std::string menuRightNames();

// The frame's title from the company settings record's version, link flag
// and company name: "VRKLUMO 0015 - Nome" ("VRKLUMO * 0015 - ..." when linked).
std::string frameTitle(std::string_view versao, rt::Byte vinc2base_a, std::string_view usuario);
// "VRKLUMO 0015": the printer library's system name.
std::string systemName(std::string_view versao);
// Status zone 3: "Quinta-Feira, 03/08/2017".
std::string statusDate(std::int32_t day);

// ---- menu --------------------------------------------------------------------------
enum class Action {
    Submenu,        // a menu holding the rows below it
    Separator,
    Nothing,
    NewThread,      // the procedure by name, on a thread of its own
    FrameThread,    // the procedure by name, called on the frame's thread
    Backup,
    Users,          // user maintenance
    ChangePassword,
    LoggedIn,
    Exit,
    Cut, Copy, Paste,
    Tile, Cascade, Arrange,
};

struct MenuEntry {
    int level;                 // 0 the menu bar, 1 its entries, 2 and 3 submenus
    const char* caption;
    Action action;
    const char* procedure = nullptr;
    const char* help = nullptr;
};
// The whole menu, in order.
const std::vector<MenuEntry>& menuTable();

// Control id of an entry of the open frame's menu by its captions joined
// with "/" ("&Assinantes/&Assinantes"); 0 when no frame is open.
int frameMenuId(std::string_view path);

// Stack size asked for the procedures started from the menu.
inline constexpr std::size_t MenuStackSize = 25000;

// ---- station-close signal ------------------------------------------------------------
// "voar.sys" in the working folder: 20-character records, the first holding
// a clock value (hundredths of a second since midnight plus one).
inline constexpr const char* SignalFile = "voar.sys";
// Two minutes in clock units.
inline constexpr std::int32_t SignalWindow = 12000;
// True when the signal is within two minutes of `now` either way.
bool signalIsFresh(std::int32_t stored, std::int32_t now);
enum class SignalAtStart { None, Fresh, Removed };
// Start: a fresh signal means "do not start"; a stale one is deleted.
SignalAtStart checkSignalAtStart();
// While running: the file can be opened.
bool signalPresent();

// ---- backup ----------------------------------------------------------------------------
// The backup password: an installation setting (LEREGISTRO "vrklumo",
// "Cópia de Segurança", "Senha") whose default is the delivered one.
std::string backupPassword();
// backup.cfg from vrktov.cfg's connection keys, mode 0600. False when it
// could not be written.
bool writeBackupConfig(std::string_view from = "vrktov.cfg", std::string_view to = "backup.cfg");
// The file list from the folder table's folders in memory.
std::string backupFileList();
// The menu entry: backup.cfg, the list, COPIADESEGURANCA; backup.cfg is
// removed again whatever happened. True when the copy was made.
bool copiaDeSeguranca();

// ---- one-time conversion -----------------------------------------------------------------
// A failure that ends the program: the message is shown, the exit code is 1.
class Fatal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// Moves the local editions and contracts into the database once. Throws
// Fatal after rolling back whatever the interrupted step had sent.
void converte();
// Value of the progress bar for the n-th record (1..999, then 1 again).
int conversionProgress(long count);

// ---- window commands of the frame ------------------------------------------------------------
// Tile, cascade, arrange the child windows; cut, copy, paste at the focused
// field. Without a window system only counted (tests).
void windowCommand(Action a);
std::vector<Action> windowCommandsSent();

// ---- sample data ---------------------------------------------------------------------------
// "vrklumo --exemplo FILE": connects (bringing the schema up to date), sends
// the blocks of FILE ("--RUN--" ends each) in one transaction, and fills an
// empty company settings file with the first company. Exit code.
int seedSample(const std::string& sqlFile);

}  // namespace shell
