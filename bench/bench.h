#pragma once
// What every benchmark shares:
// - a scratch database cloned from the project's template (schema and
//   `compat`), dropped at exit, on failure and on Ctrl-C / kill;
// - sides of a comparison timed in interleaved rounds after the same warm-up,
//   each printed with its median and spread (25th-75th percentile);
// - row digests (count and a checksum of the first column's texts)
//   that prove both sides read the same rows; a side that fails or reads
//   nothing ends the benchmark with "FAILED", never with a figure;
// - psql, started once, as the physical reference (its own \timing);
// - the lines bench/run-all gathers: "@ figure|value|target|met".
#include <sql.h>
#include <sqlext.h>
#include <spawn.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/testdb.h"

namespace bench {

// Per-connection settings the program gives every connection it opens.
constexpr const char* ProgramSettings = "SET enable_seqscan=off;SET jit=off;";

// Prints "FAILED: what", drops the scratch database and ends the process.
[[noreturn]] void fail(const std::string& what);

// Logs in an operator "bench" holding each (rights key, mask) given, after
// the first supervisor the user store needs; its session becomes the one
// the program's rights checks read.
void loginOperator(const std::vector<std::pair<std::string, long long>>& rights);

// The scratch database of this benchmark ("t_bench_<name>_<pid>"). Made
// first thing in main(): it blocks SIGINT/SIGTERM/SIGHUP for every thread and
// drops the database when one arrives.
class Scratch {
public:
    explicit Scratch(const std::string& name);
    ~Scratch();
    lumo::test::Database& db() { return *db_; }
    // Connects the runtime as the program does (same driver, same settings).
    void connectRuntime() const;
    // Runs SQL on a separate connection; fails the benchmark on error.
    void exec(const std::string& sql) const;
    // A file or folder of the benchmark's, removed with the database.
    void removeWithIt(const std::string& path);
    // A folder of the benchmark's own, removed with the database, whose bin/
    // becomes the working folder as the program's is (reports go to ../rel).
    void enterProgramFolder(const std::string& name);
    void drop();

private:
    std::unique_ptr<lumo::test::Database> db_;
    std::vector<std::string> paths_;
};
// False (with a line saying so) when no server was given.
bool serverGiven(const char* program);

// ---- Rows --------------------------------------------------------------------
struct Digest {
    long rows = 0;
    std::uint64_t sum = 0;
    void add(std::string_view firstColumn);
    bool operator==(const Digest& o) const { return rows == o.rows && sum == o.sum; }
};
// Fails unless every digest has rows and all are equal.
void sameRows(const std::string& what, const std::vector<std::pair<std::string, Digest>>& sides);

// ---- Bare ODBC over the runtime's own connection ------------------------------
SQLHDBC rawConnection();
// Runs `sql` and reads every cell as text; keeps the texts of one column
// (the first, or `column` counted from 1) in `firsts` when given. Fails the
// benchmark when the statement fails.
long bareRead(const std::string& sql, std::vector<std::string>* firsts = nullptr, int column = 1);
// `on`: another thread's connection (while that thread waits), else this one's.
void bareExec(const std::string& sql, SQLHDBC on = nullptr);
// Prints `title` and the plan EXPLAIN ANALYZE gives for `query`.
void printPlan(const std::string& title, const std::string& query);
Digest digestOf(const std::vector<std::string>& firsts);

// Starts a program (looked up on PATH) with `env` added to this process's
// environment and the usual signal mask; fails the benchmark when it cannot.
pid_t spawn(const std::vector<std::string>& args, posix_spawn_file_actions_t* fa,
            const std::vector<std::string>& env = {});

// ---- psql: one process for the whole run, over TCP as the program connects ----
class Psql {
public:
    explicit Psql(const lumo::test::Database& db);
    ~Psql();
    Psql(const Psql&) = delete;
    // Runs the statement(s) with output discarded; the sum of psql's own
    // times of every statement sent, in seconds (waits for the last one).
    double timed(const std::string& sql);
    // The rows the statement writes (fields split at '|' or tab).
    Digest rows(const std::string& sql);
    void send(const std::string& text);

private:
    std::string line();
    int in_ = -1, out_ = -1, pid_ = 0;
    std::string buffered_;
};

// ---- Timing ------------------------------------------------------------------
struct Stats {
    double median = 0, p25 = 0, p75 = 0, min = 0, max = 0;
    int n = 0;
};
Stats stats(std::vector<double> seconds);
double seconds(const std::function<void()>& f);

struct Side {
    Side(std::string n, std::function<double()> t) : name(std::move(n)), time(std::move(t)) {}
    std::string name;
    std::function<double()> time;     // runs once; seconds it took
    std::vector<double> samples;
    Stats result;
};
// Wall-clock time of f.
std::function<double()> wall(std::function<void()> f);
// `warm` rounds not counted, then `rounds` rounds; each round runs every side
// once, starting with a different side each round.
void interleave(std::vector<Side>& sides, int rounds, int warm);
// "  name   median ms  (p25-p75, min-max)" for each side, and the ratio of
// each other side to sides[base].
void print(const std::string& title, const std::vector<Side>& sides, std::size_t base = 1, double scale = 1e3,
           const char* unit = "ms");

// The server's own time for `statement`, read over the bare connection:
// EXPLAIN (ANALYZE, BUFFERS) run `runs` times, the median of planning plus
// execution in ms; prints `title`, that time and the last run's plan.
double serverMs(const std::string& title, const std::string& statement, int runs = 7);
// serverMs as a figure for run-all, "NAME: server ms" against at most
// `limitMs` (an O(n) plan shows here however well its ratio does).
double serverFigure(const std::string& name, const std::string& statement, double limitMs = 20);

// A figure for bench/run-all's table (and printed for the reader); an empty
// target: printed for information.
void figure(const std::string& name, double value, const std::string& target, bool met);
long residentKb();
// The process's peak resident memory so far.
long peakKb();

}  // namespace bench
