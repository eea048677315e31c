#pragma once
// What the product benchmarks share: the server's own time of statements
// (EXPLAIN ANALYZE, inside a transaction rolled back when they write), so
// that a ratio measured under load is printed beside absolute figures.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench.h"

namespace bench::products {

// The server's execution time of one statement, in ms; its plan printed when
// `title` is given. A writing statement runs inside BEGIN / ROLLBACK.
inline double serverMs(const std::string& sql, const std::string& title = {}, bool writes = false) {
    std::vector<std::string> plan;
    if (writes) bareExec("BEGIN");
    bareRead("EXPLAIN (ANALYZE, BUFFERS, COSTS OFF) " + sql, &plan);
    if (writes) bareExec("ROLLBACK");
    double ms = 0;
    for (const auto& line : plan)
        if (auto at = line.find("Execution Time:"); at != std::string::npos) ms = std::stod(line.substr(at + 15));
    if (!title.empty()) {
        std::printf("%s\n    %s\n", title.c_str(), sql.substr(0, 300).c_str());
        for (const auto& l : plan) std::printf("    %s\n", l.c_str());
    }
    return ms;
}

// The sum of the server times of statements (those EXPLAIN takes).
inline double serverMs(const std::vector<std::string>& statements, bool writes) {
    double sum = 0;
    for (const auto& s : statements) sum += serverMs(s, {}, writes);
    return sum;
}

// Runs a query on connection `on` (another thread's, while it waits) and
// gives each row's cells joined by '|'; fails the benchmark on error.
inline std::vector<std::string> readOn(SQLHDBC on, const std::string& sql) {
    SQLHSTMT st;
    SQLAllocHandle(SQL_HANDLE_STMT, on, &st);
    if (!SQL_SUCCEEDED(SQLExecDirect(st, (SQLCHAR*)sql.c_str(), SQL_NTS))) {
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        fail("bare query failed: " + sql.substr(0, 200));
    }
    SQLSMALLINT cols = 0;
    SQLNumResultCols(st, &cols);
    std::vector<std::string> rows;
    char buf[1024];
    SQLLEN ind;
    while (SQL_SUCCEEDED(SQLFetch(st))) {
        std::string row;
        for (SQLSMALLINT c = 1; c <= cols; ++c) {
            if (c > 1) row += '|';
            if (SQL_SUCCEEDED(SQLGetData(st, c, SQL_C_CHAR, buf, sizeof buf, &ind)) && ind != SQL_NULL_DATA) row += buf;
        }
        rows.push_back(std::move(row));
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return rows;
}

// The server's time spent running statements in this database, all sessions
// together, in ms (pg_stat_database.active_time). Each session reports it
// once idle, at most once a second: read after a pause, outside the timing.
inline double activeMs() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    std::vector<std::string> v;
    bareRead("SELECT active_time FROM pg_stat_database WHERE datname=current_database()", &v);
    return v.empty() ? 0 : std::stod(v[0]);
}

// The machine's load average over 1, 5 and 15 minutes.
inline std::string loadAverage() {
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    if (!f) return "?";
    char buf[64] = {};
    std::fgets(buf, sizeof buf, f);
    std::fclose(f);
    std::string s(buf);
    std::size_t cut = 0;
    for (int i = 0; i < 3 && cut != std::string::npos; ++i) cut = s.find(' ', cut + 1);
    return s.substr(0, cut);
}

inline void printServer(const std::string& what, double ms) {
    std::printf("  server time of %s: %.3f ms (EXPLAIN ANALYZE)\n", what.c_str(), ms);
}

}  // namespace bench::products
