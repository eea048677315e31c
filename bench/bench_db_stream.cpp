// Reading 1,000,000 rows through send-SQL and next(), beside psql's COPY of
// the same query (psql started once; only the copy is timed, by psql) and
// the driver's own fetch of it over the same connection; resident memory
// must stay flat while streaming. Beside the times, the processor time of
// the server process serving each side and of our threads, and how long our
// server process sat waiting for us (not running, not ready to run).
//   build/bin/bench_db_stream [rounds]  (server: bench/run-all or scripts/devdb)
#include <time.h>

#include <cstdlib>
#include <fstream>

#include "bench/bench.h"
#include "runtime/db/odbc.h"
#include "runtime/db/table.h"

using namespace rt::db;

namespace {
struct Big {
    rt::Long id = 0;
    rt::String<40> nome;
    rt::Dec<12, 2> valor;
    rt::Date data;
    static const TableDecl& decl() {
        static const TableDecl d = declare<Big>("big", "BIG", rt::db::Driver::ODBC)
                                       .physical("bench.big")
                                       .field("ID", &Big::id)
                                       .field("NOME", &Big::nome)
                                       .field("VALOR", &Big::valor)
                                       .field("DATA", &Big::data)
                                       .key("PK_BIG", Primary, {"ID"})
                                       .done();
        return d;
    }
};
// The scheduler's counts for a process, in seconds: time run, and time
// ready to run but waiting for a processor (other programs' load).
struct Sched {
    double run = 0, ready = 0;
};
Sched schedOf(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    double run = 0, ready = 0;
    in >> run >> ready;
    return {run / 1e9, ready / 1e9};
}
double cpuNow(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}
double median(const std::vector<double>& v) { return v.empty() ? 0.0 : bench::stats(v).median; }
}  // namespace

int main(int argc, char** argv) {
    if (!bench::serverGiven("bench_db_stream")) return 0;
    bench::Scratch scratch("db_stream");
    scratch.exec("CREATE SCHEMA bench;"
                 "CREATE TABLE bench.big AS SELECT g AS id, 'Nome ' || g || ' São José' AS nome, "
                 "(g % 1000)::numeric(12,2) AS valor, date '2000-01-01' + g % 5000 AS data "
                 "FROM generate_series(1, 1000000) g");
    scratch.exec("VACUUM ANALYZE bench.big");
    scratch.connectRuntime();
    const std::string query = "SELECT * FROM bench.big";
    TableOf<Big> t;
    if (t.open()) bench::fail("open failed: " + fileerror());
    bench::Psql psql(scratch.db());

    long start = 0, peak = 0;
    bool tracking = false;
    bench::Digest ours;
    // The rows checked and the memory watched on runs of their own: the
    // timed runs only read, as psql's COPY only writes them out.
    auto checked = [&] {
        ours = {};
        t.sendSQL(query);
        while (t.next() == 0) {
            ours.add(std::to_string(t.rec.id));
            if (tracking && ours.rows % 100000 == 0) peak = std::max(peak, bench::residentKb());
        }
    };
    auto stream = [&] {
        t.sendSQL(query);
        while (t.next() == 0) {}
    };
    // Memory first, before the driver's fetch has held a whole result.
    checked();
    tracking = true;
    start = peak = bench::residentKb();
    checked();
    tracking = false;
    std::vector<std::string> bareIds;
    // The server processes serving the stream and psql.
    std::vector<std::string> pids;
    bench::bareRead("SELECT pg_backend_pid()", &pids);
    const long ourServer = std::atol(pids.at(0).c_str());
    pids.clear();
    bench::bareRead("SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND application_name = 'psql'",
                    &pids);
    if (pids.size() != 1) bench::fail("psql's server process not found");
    const long psqlServer = std::atol(pids[0].c_str());
    std::vector<double> ourRun, ourIdle, reading, others, psqlRun;
    std::vector<bench::Side> sides{
        {"send-SQL + next (streamed)",
         [&] {
             Sched s0 = schedOf(ourServer);
             double t0 = cpuNow(CLOCK_THREAD_CPUTIME_ID), p0 = cpuNow(CLOCK_PROCESS_CPUTIME_ID);
             double wall = bench::seconds(stream);
             double t1 = cpuNow(CLOCK_THREAD_CPUTIME_ID), p1 = cpuNow(CLOCK_PROCESS_CPUTIME_ID);
             Sched s1 = schedOf(ourServer);
             ourRun.push_back(s1.run - s0.run);
             ourIdle.push_back(wall - (s1.run - s0.run) - (s1.ready - s0.ready));
             reading.push_back(t1 - t0);
             others.push_back((p1 - p0) - (t1 - t0));
             return wall;
         }},
        {"psql COPY (...) TO STDOUT",
         [&] {
             double s0 = schedOf(psqlServer).run;
             double t = psql.timed("COPY (" + query + ") TO STDOUT;");
             psqlRun.push_back(schedOf(psqlServer).run - s0);
             return t;
         }},
        {"driver's fetch, same connection", bench::wall([&] { bench::bareRead(query, &bareIds); })},
    };
    bench::interleave(sides, argc > 1 ? std::max(1, std::atoi(argv[1])) : 5, 1);
    long growth = peak - start;
    bench::sameRows("1,000,000 rows", {{"send-SQL + next", ours},
                                       {"psql COPY", psql.rows("COPY (" + query + ") TO STDOUT")},
                                       {"driver's fetch", bench::digestOf(bareIds)}});
    bench::print("1,000,000 rows (4 columns)", sides, 1, 1, "s");
    std::printf("  processor time (medians): server %.3f s for the stream (idle, waiting for us, %.3f s), %.3f s for "
                "psql's COPY; our reading thread %.3f s, our other threads %.3f s\n",
                median(ourRun), median(ourIdle), median(psqlRun), median(reading), median(others));
    std::printf("  resident memory growth while streaming: %ld kB\n", growth);
    const double ratio = sides[0].result.median / sides[1].result.median;
    bench::figure("streaming 1,000,000 rows / psql COPY", ratio, "<= 1.5x", ratio <= 1.5);
    bench::figure("memory growth while streaming (MB)", growth / 1024.0, "flat (< 16)", growth < 16 * 1024);
    t.close();
    return 0;
}
