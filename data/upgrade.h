#pragma once
// Schema upgrade: every start brings the database to the current schema.
//
// Bookkeeping: tov.cfg (versao_bd: the last built-in step applied; seqatual,
// dataatual1, dataatual2 for schema tov) and dulvan.cfg (row id_cfg = 1 with
// seqatual, dataatual1, dataatual2). Five built-in steps, then four scripts
// under sql\ (or $LUMO_SQL_DIR), each run only when the file is newer than the
// stamp recorded for it:
//
//   sql\dulvan01.sql    dulvan  dataatual1      sql\tov0001.sql  tov  dataatual1
//   sql\dulvanfn01.sql  dulvan  dataatual2      sql\funcoes.sql  tov  dataatual2
//
// Script format, read line by line:
//   "--SEQ nnnn"            opens block nnnn (the line is part of its text)
//   "--RUN--"               sends the text collected so far as one statement
//   "--RUN--IGNORE ERRO"    the same, tolerating its failure
// Text before the first "--SEQ" is block 0: sent at every run of its file.
// A numbered block runs once per schema: both files of a schema share its
// seqatual, so block numbers rise across the two files of a schema and a new
// block always takes a number above every block of both.
// Each block runs in a transaction of its own, together with the advance of
// seqatual past it; a block therefore holds no BEGIN/COMMIT of its own. A
// failed block is rolled back and stops its script, whose stamp is then not
// recorded, so the next start runs it again from that block. A block longer
// than 19,999 characters, a line longer than 512, or statements left without
// their run line fail the script rather than run cut or go unsent.
//
// The whole upgrade runs under a database advisory lock, so stations that
// start at once run it one after the other; a station that finds it taken
// says so in a window that offers to cancel (the program then ends). The lock
// is let go while a window waits for the user and taken back after it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct UpgradeReport {
    bool ok = true;                     // nothing failed
    int version = 0;                    // tov.cfg versao_bd at the end
    std::vector<std::string> errors;    // what failed, in the user's words
    std::vector<std::string> scriptsRun;   // files read this time
    int blocksSent = 0;                 // texts sent by the script runner
    bool cancelled = false;             // the user gave up waiting for another station
    void fail(std::string message) {
        ok = false;
        errors.push_back(std::move(message));
    }
};

// The schema upgrade over the calling thread's connection.
UpgradeReport upgradeSchema();

// The script runner: runs `file` (a name under the script folder, such as
// "dulvan01.sql") for `schema`, recording its stamp in dataatual<n>.
// 1 when the file ran to its end (or was unchanged), 0 otherwise.
std::uint8_t runScript(std::string_view file, std::string_view schema, int n,
                       UpgradeReport* report = nullptr);

namespace startup {
// The folder of the scripts: $LUMO_SQL_DIR when set, else sql\ under the
// working folder.
std::string scriptFolder();
// The newest built-in step.
inline constexpr int schemaVersion = 5;
// Longest text the runner collects for one statement.
inline constexpr std::size_t blockLimit = 19999;
}  // namespace startup
