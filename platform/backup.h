#pragma once
// The backup copy of the utility library.
//
// COPIADESEGURANCA asks the user for a destination folder and writes there one
// zip archive named with the date and time ("copia-seguranca-2024-05-31-174502.zip"),
// every entry encrypted with AES-256 under the backup password, holding:
//   - the local files the list names, under their folder's name beside the
//     program folder ("dados/diret.tps", "bin/vrktov.cfg", "doctos/...");
//     files outside that parent folder go under "outros/" with their full path;
//   - "banco/<database>.dump": a pg_dump custom-format dump of the database
//     named in backup.cfg (section "Backup": Host, Port, User, Database,
//     Password), written by the caller just before.
//
// pg_dump runs without a shell; the connection goes through its environment
// (PGHOST, PGPORT, PGUSER, PGDATABASE) and the password through a password
// file of mode 0600 in a private temporary folder, never on a command line.
// Local tables (SQLite files) are copied through SQLite's online backup, so a
// station writing meanwhile never leaves a torn copy in the archive.
//
// Any failure is told to the user and leaves no archive (not even a partial
// one) behind.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace utils {

// The list: patterns separated by blanks, each a folder (Windows-style,
// relative to the working folder) and a file mask ("..\dados\*.tps",
// "*.cfg", "..\doctos\*.*"); a pattern in double quotes may hold blanks.
// "*.*" takes the whole folder, subfolders too. 1 when the archive was made.
std::uint8_t COPIADESEGURANCA(std::string_view fileList, std::string_view password);

namespace backup {

// What a backup is made from, for callers that do not ask the user.
struct Options {
    std::string folder;                   // destination folder (local path)
    std::string configFile = "backup.cfg";
    std::string pgDump = "pg_dump";       // the program run for the dump (PATH is searched)
};

struct Result {
    bool ok = false;
    std::string archive;                  // local path of the archive written
    std::string error;                    // why not, in the user's words
    std::vector<std::string> entries;     // names inside the archive, in order
};

// Progress: a status text and 0..100.
using Progress = std::function<void(std::string_view status, int percent)>;

// Makes the archive without asking anything (COPIADESEGURANCA's work).
Result make(std::string_view fileList, std::string_view password, const Options& options,
            const Progress& progress = {});

// The patterns of a list, in order (quotes removed).
std::vector<std::string> splitList(std::string_view list);

// The files one pattern names: local path and the name it gets in the
// archive, sorted by that name. Missing folders give nothing.
struct File {
    std::string local;
    std::string entry;
};
std::vector<File> expand(std::string_view pattern);

// Archive names start with this, so that a backup never copies an earlier one.
inline constexpr std::string_view ArchivePrefix = "copia-seguranca-";

}  // namespace backup
}  // namespace utils
