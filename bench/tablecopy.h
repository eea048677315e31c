#pragma once
// What the import benchmarks share: a table's rows as psql's COPY input (so
// that the floor loads exactly the rows the program wrote) and a digest of
// whole rows, so that both sides are proved to leave the same table.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench.h"

namespace bench {

// "(a, b, c)" or "a, b, c" as the names.
inline std::vector<std::string> columnNames(std::string list) {
    std::vector<std::string> v;
    std::string cur;
    for (char c : list) {
        if (c == '(' || c == ')' || c == ' ') continue;
        if (c == ',') {
            v.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) v.push_back(cur);
    return v;
}

// Writes to `path` a psql script that COPYs the rows of `from` (a table or
// "(SELECT ...) q" giving `columns`, in `order`) into `staging`: the texts
// as the server gives them, NULL as \N (the rows hold no tab, newline or
// backslash).
inline void copyScript(const std::string& path, const std::string& staging, const std::vector<std::string>& columns,
                       const std::string& from, const std::string& order) {
    std::string list, row;
    for (const auto& c : columns) {
        list += (list.empty() ? "" : ", ") + c;
        row += (row.empty() ? "" : " || E'\\t' || ") + std::string("coalesce(") + c + "::text, '\\N')";
    }
    std::vector<std::string> lines;
    bareRead("SELECT " + row + " FROM " + from + " ORDER BY " + order, &lines);
    std::ofstream f(path);
    f << "COPY " << staging << " (" << list << ") FROM STDIN;\n";
    for (const auto& l : lines) f << l << "\n";
    f << "\\.\n";
}

// Count and md5 of the whole rows `select` gives, in `order`.
inline Digest rowsOf(const std::string& select, const std::string& order) {
    std::vector<std::string> v;
    bareRead("SELECT count(*) || ':' || coalesce(md5(string_agg(t::text, ',' ORDER BY " + order + ")), '') FROM (" +
                 select + ") t",
             &v);
    Digest d;
    d.add(v.at(0));
    d.rows = std::atol(v.at(0).c_str());
    return d;
}

// psql's own times of the statements, one at a time, added up.
inline double psqlSteps(Psql& psql, const std::vector<std::string>& statements) {
    double t = 0;
    for (const auto& s : statements) t += psql.timed(s);
    return t;
}

}  // namespace bench
