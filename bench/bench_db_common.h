#pragma once
// Shared by the database benchmarks: a database of their own (the test
// server's environment, see tests/support/testdb.h), timing and the bare
// ODBC calls the runtime is compared with.
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "runtime/db/odbc.h"
#include "runtime/db/table.h"
#include "tests/support/testdb.h"

namespace bench {

inline double seconds(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Median of `runs` timings of f.
inline double median(int runs, const std::function<void()>& f) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) t.push_back(seconds(f));
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// Medians of a and b timed alternately (so that load on the machine
// affects both alike).
inline std::pair<double, double> medians(int runs, const std::function<void()>& a, const std::function<void()>& b) {
    std::vector<double> ta, tb;
    for (int i = 0; i < runs; ++i) {
        ta.push_back(seconds(a));
        tb.push_back(seconds(b));
    }
    std::sort(ta.begin(), ta.end());
    std::sort(tb.begin(), tb.end());
    return {ta[ta.size() / 2], tb[tb.size() / 2]};
}

// The median of the ratios a/b of `runs` pairs timed one after the other:
// load that comes and goes on the machine weighs on both runs of a pair.
inline double pairedRatio(int runs, const std::function<void()>& a, const std::function<void()>& b) {
    std::vector<double> r;
    for (int i = 0; i < runs; ++i) {
        double ta = seconds(a);
        r.push_back(ta / seconds(b));
    }
    std::sort(r.begin(), r.end());
    return r[r.size() / 2];
}

inline long residentMb() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, rss = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &rss) != 2) rss = 0;
        std::fclose(f);
    }
    return rss * (sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

// The thread's runtime connection, for bare statements over the same link.
inline SQLHDBC rawConnection() {
    auto c = rt::db::odbc::Connection::current();
    return c ? static_cast<SQLHDBC>(c->dbc()) : nullptr;
}

// Runs `sql` bare and reads every cell as text; returns the row count.
inline long bareQuery(const std::string& sql) {
    SQLHSTMT st;
    SQLAllocHandle(SQL_HANDLE_STMT, rawConnection(), &st);
    long rows = 0;
    if (SQL_SUCCEEDED(SQLExecDirect(st, (SQLCHAR*)sql.c_str(), SQL_NTS))) {
        SQLSMALLINT cols = 0;
        SQLNumResultCols(st, &cols);
        char buf[1024];
        SQLLEN ind;
        while (SQL_SUCCEEDED(SQLFetch(st))) {
            for (SQLSMALLINT c = 1; c <= cols; ++c) SQLGetData(st, c, SQL_C_CHAR, buf, sizeof buf, &ind);
            ++rows;
        }
    } else {
        std::fprintf(stderr, "bare query failed: %s\n", sql.c_str());
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return rows;
}

inline bool bareExec(const std::string& sql) {
    SQLHSTMT st;
    SQLAllocHandle(SQL_HANDLE_STMT, rawConnection(), &st);
    SQLRETURN rc = SQLExecDirect(st, (SQLCHAR*)sql.c_str(), SQL_NTS);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
}

// Connects the runtime to a fresh database as the system does.
inline bool start(lumo::test::Database*& db) {
    if (!lumo::test::Server::available()) {
        std::printf("no database server: eval \"$(scripts/devdb /tmp/db-bench)\" first\n");
        return false;
    }
    db = new lumo::test::Database();
    rt::db::setConnectionString(db->connectionString());
    rt::db::setConnectionOptions("SHOWSYSTEMTABLES=1;UseServerSidePrepare=0;Protocol=7.4-1;");
    return true;
}

}  // namespace bench
