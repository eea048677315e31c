/*
 * Gives the benchmarks their shared tools: a scratch database, row digests, bare ODBC statements,
 * a long-lived psql process, and timing with printed results. An error goes through fail, which
 * drops the scratch database itself because the process then ends without running destructors. The
 * database and its registered paths are shared between the main thread and a signal-watching
 * thread, so a mutex guards their removal. Bare statements borrow the runtime's connection, so
 * connectRuntime has to run before them. Timed sides collect samples in seconds, which interleave
 * turns into statistics and print scales for the reader.
 */
#include "bench/bench.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "data/globals.h"
#include "platform/access/access.h"
#include "runtime/db/odbc.h"
#include "runtime/db/table.h"

extern char** environ;

namespace bench {
namespace {

// Held while the database and paths are dropped and while a path is added, since the signal
// watcher may drop them at the same time as the main thread works.
std::mutex dropLock;
// The object that fail and the signal watcher drop. It is null until the database exists and again
// after the destructor, and both test it first.
Scratch* scratch = nullptr;

// Reads just the first diagnostic record of the handle, so it has to run before the handle is
// freed.
std::string diag(SQLSMALLINT type, SQLHANDLE h) {
    SQLCHAR state[6], msg[1024];
    SQLINTEGER native;
    SQLSMALLINT len;
    if (SQLGetDiagRec(type, h, 1, state, &native, msg, sizeof msg, &len) == SQL_SUCCESS)
        return reinterpret_cast<char*>(msg);
    return "unknown ODBC error";
}

}  // namespace

// _Exit runs no destructors and flushes no streams, hence the explicit flush and drop. The message
// goes out before the drop, so it shows even if the drop is slow.
void fail(const std::string& what) {
    std::printf("FAILED: %s\n", what.c_str());
    std::fflush(stdout);
    if (scratch) scratch->drop();
    std::_Exit(1);
}

// ---- Scratch database ------------------------------------------------------------

Scratch::Scratch(const std::string& name) {
    // Blocked before any thread is started here, because a new thread inherits the mask of its
    // creator. A blocked signal stays pending until the watcher's sigwait takes it.
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // An ordinary thread rather than a signal handler, so it may lock the mutex, print and talk to
    // the server. The exit code 130 is the shell's 128 + 2 for SIGINT, used for all three signals.
    std::thread([set] {
        int sig = 0;
        sigwait(&set, &sig);
        std::printf("\ninterrupted: dropping the benchmark's database\n");
        std::fflush(stdout);
        if (scratch) scratch->drop();
        std::_Exit(130);
    }).detach();
    ::setenv("LUMO_TEST_NAME", ("bench_" + name).c_str(), 1);
    try {
        db_ = std::make_unique<lumo::test::Database>();
    } catch (const std::exception& e) {
        // The global pointer is still null here, so fail prints and exits without trying to drop
        // anything.
        fail(std::string("cannot make the benchmark's database: ") + e.what());
    }
    scratch = this;
}

// The runtime's connection is closed before its database goes. The pointer is cleared last: a
// signal during the drop waits on the mutex and then finds nothing left to remove.
Scratch::~Scratch() {
    rt::db::disconnect();
    drop();
    scratch = nullptr;
}

void Scratch::removeWithIt(const std::string& path) {
    std::lock_guard<std::mutex> l(dropLock);
    paths_.push_back(path);
}

// The process id keeps concurrent runs apart: process 4321 with name "x" works in x_4321/bin under
// the temporary folder. The root is registered, not bin, so whatever is written to ../ goes too.
void Scratch::enterProgramFolder(const std::string& name) {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "bin");
    removeWithIt(root.string());
    std::filesystem::current_path(root / "bin");
}

// May run more than once: a second call finds no database and an empty list. The error_code form
// of remove_all does not throw on file system errors, so one path that cannot be removed does not
// stop the others.
void Scratch::drop() {
    std::lock_guard<std::mutex> l(dropLock);
    db_.reset();   // DROP DATABASE ... WITH (FORCE)
    std::error_code ec;
    for (const auto& p : paths_) std::filesystem::remove_all(p, ec);
    paths_.clear();
}

void Scratch::connectRuntime() const {
    rt::db::setConnectionString(db_->connectionString());
    // The braces around the settings are needed because they contain semicolons, which would
    // otherwise end the ConnSettings value.
    rt::db::setConnectionOptions(std::string("SHOWSYSTEMTABLES=1;UseServerSidePrepare=0;Protocol=7.4-1;ConnSettings={") +
                                 ProgramSettings + "};");
    if (rt::db::connect() != 0) fail("cannot connect the runtime: " + rt::db::fileerror());
}

void Scratch::exec(const std::string& sql) const {
    try {
        db_->exec(sql);
    } catch (const std::exception& e) {
        fail(e.what());
    }
}

// Both a missing server and a finished run let main return 0, so absence of a server counts as a
// skip and not as a failure.
bool serverGiven(const char* program) {
    if (lumo::test::Server::available()) return true;
    std::printf("%s: no database server; run bench/run-all, or eval \"$(scripts/devdb /tmp/db-bench)\" first\n",
                program);
    return false;
}

// ---- Rows ------------------------------------------------------------------------

void Digest::add(std::string_view v) {
    ++rows;
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : v) h = (h ^ c) * 1099511628211ULL;
    // Adding the hashes makes the digest independent of row order, while a repeated row still
    // counts each time. Unsigned overflow simply wraps.
    sum += h;
}

Digest digestOf(const std::vector<std::string>& firsts) {
    Digest d;
    for (const auto& f : firsts) d.add(f);
    return d;
}

// Emptiness is tested before equality, because two sides that both read nothing would otherwise
// compare equal. Each side is held against the first one.
void sameRows(const std::string& what, const std::vector<std::pair<std::string, Digest>>& sides) {
    for (const auto& [name, d] : sides) {
        if (d.rows == 0) fail(what + ": " + name + " read no rows");
        if (!(d == sides.front().second))
            fail(what + ": " + name + " read other rows (" + std::to_string(d.rows) + " rows) than " +
                 sides.front().first + " (" + std::to_string(sides.front().second.rows) + " rows)");
    }
}

// ---- Bare ODBC ----------------------------------------------------------------------

SQLHDBC rawConnection() {
    // The handle stays the runtime's; callers free their own statements and never the connection.
    auto c = rt::db::odbc::Connection::current();
    if (!c) fail("the runtime has no connection on this thread");
    return static_cast<SQLHDBC>(c->dbc());
}

// ANALYZE really executes the query, so a plan printed for an INSERT or UPDATE also leaves its
// changes behind.
void printPlan(const std::string& title, const std::string& query) {
    std::vector<std::string> lines;
    bareRead("EXPLAIN (ANALYZE, COSTS OFF) " + query, &lines);
    std::printf("%s\n", title.c_str());
    for (auto& l : lines) std::printf("    %s\n", l.c_str());
}

long bareRead(const std::string& sql, std::vector<std::string>* firsts, int column) {
    SQLHSTMT st;
    SQLAllocHandle(SQL_HANDLE_STMT, rawConnection(), &st);
    if (!SQL_SUCCEEDED(SQLExecDirect(st, (SQLCHAR*)sql.c_str(), SQL_NTS))) {
        // The diagnostic belongs to the statement handle and must be copied before the handle is
        // freed.
        std::string e = diag(SQL_HANDLE_STMT, st);
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        fail("bare statement failed: " + e + " [" + sql + "]");
    }
    if (firsts) firsts->clear();
    // Statements sent ahead in the same text (a SAVEPOINT ...) give no rows.
    SQLSMALLINT cols = 0;
    SQLNumResultCols(st, &cols);
    while (cols == 0 && SQL_SUCCEEDED(SQLMoreResults(st))) SQLNumResultCols(st, &cols);
    char buf[1024];
    SQLLEN ind;
    long rows = 0;
    while (SQL_SUCCEEDED(SQLFetch(st))) {
        // All columns are fetched even when no texts are wanted, so the cost of reading full rows
        // is part of a measured time.
        for (SQLSMALLINT c = 1; c <= cols; ++c) {
            SQLGetData(st, c, SQL_C_CHAR, buf, sizeof buf, &ind);
            // NULL is kept as an empty text, so a digest cannot tell the two apart.
            if (c == column && firsts) firsts->emplace_back(ind == SQL_NULL_DATA ? "" : buf);
        }
        ++rows;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return rows;
}

void bareExec(const std::string& sql, SQLHDBC on) {
    SQLHSTMT st;
    SQLAllocHandle(SQL_HANDLE_STMT, on ? on : rawConnection(), &st);
    SQLRETURN rc = SQLExecDirect(st, (SQLCHAR*)sql.c_str(), SQL_NTS);
    // SQL_NO_DATA is accepted because ODBC returns it for an UPDATE or DELETE that matches no
    // rows. An empty text stands for success, which lets the handle be freed before fail ends the
    // process.
    std::string e = SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA ? "" : diag(SQL_HANDLE_STMT, st);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    if (!e.empty()) fail("bare statement failed: " + e + " [" + sql.substr(0, 200) + "]");
}

pid_t spawn(const std::vector<std::string>& args, posix_spawn_file_actions_t* fa,
            const std::vector<std::string>& env) {
    std::vector<std::string> all = env;
    for (char** e = environ; *e; ++e) {
        std::string_view v(*e);
        bool replaced = false;
        // The comparison includes the '=' sign, so a given "PATH=..." replaces PATH but leaves
        // PATHEXT alone.
        for (const auto& x : env) replaced |= v.substr(0, v.find('=') + 1) == x.substr(0, x.find('=') + 1);
        if (!replaced) all.emplace_back(v);
    }
    // These pointers refer into the strings of the two vectors, so neither vector may grow or
    // change after its pointers are taken. The arguments are copied because argv needs writable
    // characters.
    std::vector<char*> envp, argv;
    for (auto& e : all) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> a = args;
    for (auto& x : a) argv.push_back(x.data());
    argv.push_back(nullptr);
    // The child gets the usual signals back (they are blocked here for the watcher).
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    // The error comes back as the return value, not through errno; zero means started.
    int rc = ::posix_spawnp(&pid, a[0].c_str(), fa, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    if (rc != 0) fail("cannot start " + a[0]);
    return pid;
}

// ---- psql ----------------------------------------------------------------------------

Psql::Psql(const lumo::test::Database& db) {
    const auto& s = db.server();
    int toPsql[2], fromPsql[2];
    if (::pipe(toPsql) != 0 || ::pipe(fromPsql) != 0) fail("pipe");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // File actions run in the order added, so the pipe ends are duplicated onto stdin and stdout
    // before the originals are closed. Were the child to keep the write end of its own stdin, it
    // would never see end of file. Its stderr is left alone, so psql's messages reach the user.
    posix_spawn_file_actions_adddup2(&fa, toPsql[0], 0);
    posix_spawn_file_actions_adddup2(&fa, fromPsql[1], 1);
    for (int fd : {toPsql[0], toPsql[1], fromPsql[0], fromPsql[1]}) posix_spawn_file_actions_addclose(&fa, fd);
    // The password goes through the environment, never the command line.
    pid_t pid = spawn({"psql", "-X", "-q", "-A", "-t", "-F", "|", "-v", "ON_ERROR_STOP=1", "-h", s.host, "-p", s.port,
                       "-U", s.user, "-d", db.name()},
                      &fa, {"PGPASSWORD=" + s.password});
    posix_spawn_file_actions_destroy(&fa);
    ::close(toPsql[0]);
    ::close(fromPsql[1]);
    in_ = toPsql[1];
    out_ = fromPsql[0];
    pid_ = pid;
    ::signal(SIGPIPE, SIG_IGN);
    // The same settings as the program's connections keep the plans comparable. Timing on is the
    // resting state that timed relies on, and rows restores it after switching it off.
    send(std::string(ProgramSettings) + "\n\\timing on\n");
    rows("SELECT 1");   // connected and answering
}

Psql::~Psql() {
    // Closing psql's stdin is what makes it quit, so this has to come before waitpid, which would
    // otherwise block forever.
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
}

void Psql::send(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // A pipe may accept only part of the text, hence the loop. Because the constructor ignores
        // SIGPIPE, writing to an ended psql returns an error here instead of killing the process
        // before the database is dropped.
        ssize_t n = ::write(in_, text.data() + done, text.size() - done);
        if (n <= 0) fail("psql ended (see its message above)");
        done += static_cast<std::size_t>(n);
    }
}

// One read may bring several lines or part of one. With "a\nb" buffered this returns "a" and keeps
// "b" for the next call.
std::string Psql::line() {
    for (;;) {
        auto nl = buffered_.find('\n');
        if (nl != std::string::npos) {
            std::string l = buffered_.substr(0, nl);
            buffered_.erase(0, nl + 1);
            return l;
        }
        char buf[65536];
        ssize_t n = ::read(out_, buf, sizeof buf);
        if (n <= 0) fail("psql ended (see its message above)");
        buffered_.append(buf, static_cast<std::size_t>(n));
    }
}

// The text must bring its own semicolons, unlike rows, which appends one.
double Psql::timed(const std::string& sql) {
    // Every statement sent prints its own "Time:" line: the sample is their
    // sum, read up to the marker so that none is left for the next call.
    send("\\o /dev/null\n" + sql + "\n\\o\n\\echo @@timed\n");
    double ms = 0;
    int statements = 0;
    for (;;) {
        std::string l = line();
        if (l == "@@timed") break;
        if (l.rfind("Time: ", 0) == 0) {
            // stod stops at the first character that is not part of the number, so "12.345 ms"
            // gives 12.345.
            ms += std::stod(l.substr(6));
            ++statements;
        }
    }
    if (statements == 0) fail("psql timed no statement in: " + sql.substr(0, 200));
    return ms / 1e3;
}

Digest Psql::rows(const std::string& sql) {
    // Timing is off meanwhile, or the "Time:" line would be counted as a row.
    send("\\timing off\n" + sql + ";\n\\echo @@end\n\\timing on\n");
    Digest d;
    for (;;) {
        std::string l = line();
        if (l == "@@end") return d;
        // "17|Ana" is digested as "17"; a line without a separator is taken whole.
        d.add(l.substr(0, l.find_first_of("|\t")));
    }
}

// ---- Timing ---------------------------------------------------------------------------

double seconds(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::function<double()> wall(std::function<void()> f) {
    return [f = std::move(f)] { return seconds(f); };
}

// Taken by value because it is sorted. Five samples give indexes 1, 2 and 3 for p25, median and
// p75. Four give 0, 2 and 3: the quartiles round outward and the median is the upper of the middle
// two. An empty list gives zeros.
Stats stats(std::vector<double> v) {
    Stats s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    const double last = static_cast<double>(v.size() - 1);
    s.median = v[v.size() / 2];
    s.p25 = v[static_cast<std::size_t>(std::floor(0.25 * last))];
    s.p75 = v[static_cast<std::size_t>(std::ceil(0.75 * last))];
    s.min = v.front();
    s.max = v.back();
    s.n = static_cast<int>(v.size());
    return s;
}

// With three sides and one warm-up, round -1 starts at side 0, round 0 at side 1 and round 1 at
// side 2, so no side keeps the same place. The list must not be empty, since its size is the
// divisor.
void interleave(std::vector<Side>& sides, int rounds, int warm) {
    const std::size_t n = sides.size();
    for (int r = -warm; r < rounds; ++r) {
        std::size_t first = static_cast<std::size_t>(r + warm) % n;
        for (std::size_t i = 0; i < n; ++i) {
            Side& s = sides[(first + i) % n];
            double t = s.time();
            if (r >= 0) s.samples.push_back(t);
        }
    }
    for (auto& s : sides) s.result = stats(s.samples);
}

void print(const std::string& title, const std::vector<Side>& sides, std::size_t base, double scale,
           const char* unit) {
    std::printf("%s\n", title.c_str());
    const Side& b = sides.at(base);
    for (const auto& s : sides) {
        std::printf("  %-34s %10.3f %s  (p25-p75 %.3f-%.3f, min-max %.3f-%.3f, n=%d)", s.name.c_str(),
                    s.result.median * scale, unit, s.result.p25 * scale, s.result.p75 * scale, s.result.min * scale,
                    s.result.max * scale, s.result.n);
        // Comparing addresses works because the base is a reference into the same vector. The zero
        // tests avoid dividing by an empty result.
        if (&s != &b && b.result.median > 0 && b.result.min > 0)
            std::printf("  %.2fx %s (minima %.2fx)", s.result.median / b.result.median, b.name.c_str(),
                        s.result.min / b.result.min);
        std::printf("\n");
    }
}

// Only reports: a missed target does not end the benchmark, and met is ignored when the target is
// empty.
void figure(const std::string& name, double value, const std::string& target, bool met) {
    char v[64];
    std::snprintf(v, sizeof v, "%.4g", value);
    std::printf("@ %s|%s|%s|%s\n", name.c_str(), v, target.empty() ? "-" : target.c_str(),
                target.empty() ? "-" : met ? "met" : "NOT MET");
    std::fflush(stdout);
}

double serverMs(const std::string& title, const std::string& statement, int runs) {
    std::vector<double> ms;
    std::vector<std::string> plan;
    for (int i = 0; i < runs; ++i) {
        bareRead("EXPLAIN (ANALYZE, BUFFERS) " + statement, &plan);
        double t = 0;
        for (auto& l : plan)
            if (l.rfind("Planning Time: ", 0) == 0 || l.rfind("Execution Time: ", 0) == 0)
                t += std::stod(l.substr(l.find(':') + 2));
        ms.push_back(t);
    }
    Stats s = stats(ms);
    std::printf("%s: server %.2f ms (median of %d, %.2f-%.2f)\n", title.c_str(), s.median, s.n, s.min, s.max);
    for (auto& l : plan) std::printf("    %s\n", l.c_str());
    return s.median;
}

double serverFigure(const std::string& name, const std::string& statement, double limitMs) {
    double ms = serverMs(name, statement);
    char t[32];
    std::snprintf(t, sizeof t, "<= %g ms", limitMs);
    figure(name + ": server ms", ms, t, ms <= limitMs);
    return ms;
}

long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux gives this value in kilobytes.
    return u.ru_maxrss;
}

long residentKb() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, rss = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &rss) != 2) rss = 0;
        std::fclose(f);
    }
    // The second field of statm counts resident pages: 250 pages of 4096 bytes make 1000 KB. The
    // result is 0 when the file cannot be read.
    return rss * (sysconf(_SC_PAGESIZE) / 1024);
}

void loginOperator(const std::vector<std::pair<std::string, long long>>& rights) {
    useraccess::ensureSchema();
    std::string err;
    useraccess::createFirstSupervisor("admin", "Administrador", "segredo1", "segredo1", &err);
    useraccess::User u;
    u.login = "bench";
    u.name = "bench";
    if (!useraccess::createUser(u, "senha-bench", &err)) fail("user: " + err);
    auto user = useraccess::findUser("bench");
    if (!user) fail("rights");
    for (const auto& [key, mask] : rights)
        if (!useraccess::setRights(user->id, key, mask)) fail("rights");
    auto r = useraccess::login("bench", "senha-bench");
    if (r.status != useraccess::LoginResult::Ok) fail("login: " + r.message);
    // Cleared first, so the operator just logged in is the only entry.
    AppNumQueue.clear();
    AppNumQueue.add({r.op.number()});
}

}  // namespace bench
