#pragma once
// The user-access library: users, their rights per rights key, the right
// names each window declares (Ctrl+F8), login and logout, password change,
// user maintenance and the list of logged-in users.
//
// Everything lives in the shared database (schema "acesso"), so every station
// sees the same users and rights; a change of rights takes effect at the
// user's next rights check. Passwords are kept only as argon2id hashes, and no
// password is ever logged, shown or put in a message.
//
// Rights are a 32-bit mask per user and key: bit 1 opens the window, the other
// bits are the rights named in the key's declaration (by convention 2 insert,
// 4 change, 8 delete, 16 view). A supervisor has every right of every key.
//
// The operator number returned by the login names this program's login; the
// caller keeps it (AppNumQueue) and passes it to every later call. It has a
// type of its own, so that no call can take it for another number.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/numbers.h"
#include "runtime/core/text.h"

namespace useraccess {

class Operator {
public:
    constexpr Operator() = default;
    constexpr explicit Operator(rt::Long number) : number_(number) {}
    constexpr rt::Long number() const { return number_; }
    constexpr explicit operator bool() const { return number_ != 0; }
    friend constexpr bool operator==(Operator, Operator) = default;

private:
    rt::Long number_ = 0;
};

inline constexpr rt::Long RightOpen = 1;
inline constexpr rt::Long RightInsert = 2;
inline constexpr rt::Long RightChange = 4;
inline constexpr rt::Long RightDelete = 8;
inline constexpr rt::Long RightView = 16;
inline constexpr rt::Long AllRights = -1;   // every bit of the 32
inline constexpr int RightSlots = 32;

// ---- the calls of the system ---------------------------------------------

// Set-up before the login. The store is the program's database, so these
// only keep what they are given; nothing depends on them.
void ds_SetPath(std::string_view prefix, std::string_view path1, std::string_view path2, rt::Long a, rt::Long b,
                rt::Long c);
void ds_SetDatabase(std::string_view kind);
void ds_SetDefaultFont(std::string_view face, rt::Long size, rt::Long weight, rt::Long a = 0, rt::Long b = 0);
// At program end: logs out what this program left logged in.
void ds_CloseTables();

// Shows the login window ("title" as its caption) with the default user
// name filled in; returns the operator number, Operator{} when the user gave
// up. With no user in the store it asks for the first supervisor instead.
Operator ds_LoginText(std::string_view title, std::string_view text, std::string_view defaultUser);
void ds_Logout(Operator op);

// The operator's rights mask for the key; 0 for an unknown operator.
rt::Long ds_Allowed(Operator op, std::string_view key);
// Declares the names of a key's rights: 32 slots separated by "|", slot n
// naming bit 2^(n-1).
void ds_SetAccess(Operator op, std::string_view key, std::string_view names);
// The access-refused message ("AccessRestricted").
void ds_AccessMessage(std::string_view messageKey);
// The operator's login name ("" for an unknown operator).
std::string ds_CurrentLogin(Operator op);

// Windows of the main menu, run on the frame's thread.
void ds_operatorbrowse(Operator op);   // user maintenance (supervisors only)
void ds_changepassword(Operator op);
void ds_CurrentlyLoggedIn(rt::Long a, rt::Long b);

// Groups and users: a group has number -1 and its name in `group`; a user has
// its number, its login in `user` and its group in `group`. Groups first,
// then users, each in name order.
struct UserEntry {
    rt::Long number = 0;
    rt::String<40> group;
    rt::String<128> user;
    UserEntry() = default;
    UserEntry(const UserEntry& o) { *this = o; }
    UserEntry& operator=(const UserEntry& o) {
        number = o.number;
        group = o.group;
        user = o.user;
        return *this;
    }
};
void ds_UsersEx(std::vector<UserEntry>& list);

// ---- services (the library's windows and tests) ---------------------------

// Creates the schema "acesso" and its tables when missing, in one
// transaction, once per process (on first use of the store).
void ensureSchema();

struct User {
    rt::Long id = 0;
    std::string login;
    std::string name;
    std::string group;
    bool supervisor = false;
    bool active = true;
};

std::optional<User> findUser(std::string_view login);   // case does not matter
std::optional<User> userById(rt::Long id);
std::optional<User> userOf(Operator op);
bool anyUser();

// Password rules: at least 6 characters, at most 64 bytes.
inline constexpr std::size_t MinPasswordLength = 6;
// nullopt when acceptable, else the message.
std::optional<std::string> checkNewPassword(std::string_view password, std::string_view confirmation);

// Creates a user (login unique without regard to case). Returns the id, or 0
// with the message in `error`.
rt::Long createUser(const User& user, std::string_view password, std::string* error = nullptr);
// Changes name, group, supervisor and active flags (login stays). A change
// that would leave no active supervisor is refused.
bool updateUser(const User& user, std::string* error = nullptr);
// Deletes a user with its rights. The last active supervisor stays.
bool deleteUser(rt::Long id, std::string* error = nullptr);
// Sets a new password (the supervisor's reset).
bool setPassword(rt::Long id, std::string_view password, std::string* error = nullptr);
// The user's own change: the current password must match.
bool changePassword(rt::Long id, std::string_view current, std::string_view password,
                    std::string_view confirmation, std::string* error = nullptr);

// The first supervisor, only while no user exists (two stations starting at
// once create one). Returns the id or 0 with the message.
rt::Long createFirstSupervisor(std::string_view login, std::string_view name, std::string_view password,
                               std::string_view confirmation, std::string* error = nullptr);

// Login without the window. Failures are counted per user in the store, so
// every station sees them; after `freeFailures` failures in a row the user must
// wait (doubling each time, up to maxLock) before the next try is even checked,
// and every failed try answers only after `failureDelay`.
struct LoginPolicy {
    int freeFailures = 3;
    std::chrono::seconds firstLock{5};
    std::chrono::seconds maxLock{300};
    std::chrono::milliseconds failureDelay{1000};
};
void setLoginPolicy(const LoginPolicy& p);
LoginPolicy loginPolicy();

struct LoginResult {
    enum Status { Ok, Refused, Locked, Inactive, Failed } status = Refused;
    Operator op;
    int waitSeconds = 0;     // Locked: how long before the next try
    std::string message;     // for the user (never names what was wrong with which)
};
LoginResult login(std::string_view login, std::string_view password);
// Checks a password without logging in (for confirmations).
bool verifyPassword(rt::Long userId, std::string_view password);

// Rights masks as stored (a supervisor's stored masks are kept but not used).
rt::Long storedRights(rt::Long userId, std::string_view key);
bool setRights(rt::Long userId, std::string_view key, rt::Long mask, std::string* error = nullptr);
// The 32 names declared for a key (empty names where none).
std::vector<std::string> declaredNames(std::string_view key);
// Declared keys after `after` (exclusive) in key order, at most `count`.
std::vector<std::string> declaredKeys(std::string_view after, int count);

struct Session {
    Operator op;
    rt::Long userId = 0;
    std::string login;
    std::string station;     // computer name
    std::string systemUser;  // the station's user account
    std::int32_t date = 0;   // runtime DATE and TIME of the login
    std::int32_t time = 0;
};
// Logged-in sessions of every station, in login order.
std::vector<Session> loggedIn();

// Texts of the library's messages.
inline constexpr const char* AccessRefusedText =
    "Acesso não permitido.|Você não tem direito de acesso a esta rotina.|Consulte o supervisor do sistema.";
inline constexpr const char* AccessRefusedCaption = "Acesso Restrito";

}  // namespace useraccess
