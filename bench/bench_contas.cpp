// The financial chart (the local file contas):
// - the import of 2,000 lines beside SQLite inserting the same rows in one
//   transaction into another file of the same declaration (its five keys);
// - the copies of 2,000 accounts to dulvan.natureza beside the same DELETE
//   and one multi-row INSERT ... ON CONFLICT DO NOTHING of the same rows in
//   one transaction on the same ODBC connection (psql's COPY beside it);
// - the list over 100,000 accounts: each tab's first page, page down, end
//   and a locator jump beside the same keyset query sent to the file by
//   SQLite itself.
//   build/bin/bench_contas [rounds]    (server: bench/run-all or scripts/devdb)
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "bench/bench.h"
#include "bench/listread.h"
#include "bench/tablecopy.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/local.h"
#include "registers/accounting/contas_copias.h"
#include "registers/accounting/contas_import.h"
#include "runtime/ui/message.h"

namespace {

constexpr int Lines = 2000;
constexpr int ListRows = 100000;
constexpr int Page = 13;

// A connection of SQLite's own to a local file, opened as the runtime opens
// its tables' files (used by one thread at a time: no lock around each call).
struct Lite {
    sqlite3* db = nullptr;
    explicit Lite(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            bench::fail("sqlite3_open " + path);
        sqlite3_busy_timeout(db, 5000);
    }
    ~Lite() {
        for (auto& [sql, st] : kept) sqlite3_finalize(st);
        sqlite3_close(db);
    }
    // Each statement parsed once and kept, as the program's local files keep theirs.
    std::map<std::string, sqlite3_stmt*> kept;
    void exec(const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string e = err ? err : "?";
            sqlite3_free(err);
            bench::fail("sqlite: " + e + " in " + sql);
        }
    }
    // Every row's cells as text; the first column's texts in `firsts`.
    std::vector<std::vector<std::string>> rows(const std::string& sql, std::vector<std::string>* firsts = nullptr) {
        sqlite3_stmt*& st = kept[sql];
        if (!st && sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            bench::fail(std::string("sqlite: ") + sqlite3_errmsg(db) + " in " + sql);
        std::vector<std::vector<std::string>> out;
        if (firsts) firsts->clear();
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<std::string> r;
            for (int i = 0, n = sqlite3_column_count(st); i < n; ++i) {
                const unsigned char* t = sqlite3_column_text(st, i);
                r.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
            }
            if (firsts) firsts->push_back(r.empty() ? "" : r[0]);
            out.push_back(std::move(r));
        }
        sqlite3_reset(st);
        return out;
    }
    bench::Digest digest(const std::string& sql) {
        bench::Digest d;
        for (const auto& r : rows(sql)) {
            std::string all;
            for (const auto& c : r) all += c + "|";
            d.add(all);
        }
        return d;
    }
    // The rows given inserted in one transaction by one prepared statement.
    void insertAll(const std::vector<std::vector<std::string>>& rows) {
        if (rows.empty()) return;
        std::string marks;
        for (std::size_t i = 0; i < rows[0].size(); ++i) marks += i ? ",?" : "?";
        exec("BEGIN IMMEDIATE");
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, ("INSERT INTO dados VALUES (" + marks + ")").c_str(), -1, &st, nullptr) != SQLITE_OK)
            bench::fail(std::string("sqlite: ") + sqlite3_errmsg(db));
        for (const auto& r : rows) {
            for (std::size_t i = 0; i < r.size(); ++i)
                sqlite3_bind_text(st, static_cast<int>(i + 1), r[i].c_str(), -1, SQLITE_STATIC);
            if (sqlite3_step(st) != SQLITE_DONE) bench::fail(std::string("sqlite insert: ") + sqlite3_errmsg(db));
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        exec("COMMIT");
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (!bench::serverGiven("bench_contas")) return 0;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    bench::Scratch scratch("contas");
    scratch.enterProgramFolder("bench_contas");
    std::filesystem::create_directories("../dados");
    glo::pasta_config = "..\\dados\\config.tps";
    scratch.connectRuntime();
    bench::Psql psql(scratch.db());
    rt::ui::clearRecordedMessages();

    // Two files of the declaration: the program's and the floor's.
    diret.rec.contas = "..\\dados\\piso.tps";
    if (contas.open() != 0) bench::fail("piso.tps: " + rt::db::fileerror());
    contas.close();
    diret.rec.contas = "..\\dados\\contas.tps";
    if (contas.open() != 0) bench::fail("contas.tps: " + rt::db::fileerror());
    contas.close();
    std::string ours, floorFile;
    for (const auto& e : std::filesystem::directory_iterator("../dados")) {
        const std::string n = e.path().filename().string();
        if (n == "contas.tps" || n == "CONTAS.TPS") ours = e.path().string();
        if (n == "piso.tps" || n == "PISO.TPS") floorFile = e.path().string();
    }
    if (ours.empty() || floorFile.empty()) bench::fail("the local files were not made in ../dados");
    Lite program(ours), floor(floorFile);

    // ---- the import ----
    const std::string file = std::filesystem::absolute("contas.txt").string();
    {
        std::ofstream f(file);
        f << "MASCARA;DESCRICAO;GRAU;A/S\r\n";
        for (int i = 1; i <= Lines; ++i)
            f << (i % 50 == 1 ? std::to_string(10 + i / 50) : std::to_string(10 + i / 50) + "." + std::to_string(1000 + i))
              << ";CONTA DE AÇÃO " << i << ";" << (i % 50 == 1 ? "1;S" : "2;A") << "\r\n";
    }
    const std::string all = "SELECT * FROM dados ORDER BY NUMERO";
    auto importOurs = [&] {
        program.exec("DELETE FROM dados");
        return bench::seconds([&] {
            chart::importFile(file);
            auto shown = rt::ui::recordedMessages();
            rt::ui::clearRecordedMessages();
            if (shown.size() != 1 || shown[0].text.find("incluídas: " + std::to_string(Lines) + "|") == std::string::npos)
                bench::fail("the import: " + (shown.empty() ? std::string("no message") : shown.back().text));
        });
    };
    importOurs();
    const auto written = program.rows("SELECT * FROM dados ORDER BY rowid");
    auto importFloor = [&] {
        floor.exec("DELETE FROM dados");
        return bench::seconds([&] { floor.insertAll(written); });
    };
    std::vector<bench::Side> import{{"import", importOurs}, {"SQLite, one transaction", importFloor}};
    bench::interleave(import, rounds, 1);
    bench::sameRows("import", {{"import", program.digest(all)}, {"SQLite", floor.digest(all)}});
    bench::print(std::to_string(Lines) + "-line import into contas", import);

    // ---- the copies to dulvan.natureza ----
    std::string values;
    for (const auto& r : program.rows("SELECT ID, DESCR FROM dados ORDER BY NUMERO"))
        values += (values.empty() ? "(" : ",(") + r[0] + "," + TXTSQL(r[1]) + ")";
    const std::string bare = "BEGIN; DELETE FROM dulvan.natureza; INSERT INTO dulvan.natureza (id_natureza,descricao)"
                             " VALUES " + values + " ON CONFLICT DO NOTHING; COMMIT;";
    const std::string copyFile = std::filesystem::absolute("natureza.copy").string();
    {
        std::ofstream f(copyFile);
        f << "COPY dulvan.natureza (id_natureza, descricao) FROM STDIN;\n";
        for (const auto& r : program.rows(
                 "SELECT ID, DESCR FROM dados WHERE ID > 0 UNION ALL"
                 " SELECT * FROM (SELECT ID, DESCR FROM dados WHERE ID = 0 ORDER BY NUMERO LIMIT 1)")) f << r[0] << "\t" << r[1] << "\n";
        f << "\\.\n";
    }
    std::vector<bench::Side> copies{
        {"copy to dulvan.natureza", bench::wall([] {
             if (!chart::copyToDatabase()) bench::fail("the copy failed");
         })},
        {"DELETE + INSERT ... ON CONFLICT, same ODBC connection", bench::wall([&] { bench::bareExec(bare); })},
        {"DELETE + COPY (psql)", [&] {
             return bench::psqlSteps(psql, {"BEGIN;", "DELETE FROM dulvan.natureza;", "\\i " + copyFile, "COMMIT;"});
         }}};
    auto copied = [] { return bench::rowsOf("SELECT id_natureza, descricao FROM dulvan.natureza", "t.id_natureza"); };
    bench::interleave(copies, rounds, 1);
    chart::copyToDatabase();
    const bench::Digest byCopy = copied();
    bench::bareExec(bare);
    bench::sameRows("copies", {{"copy", byCopy}, {"bare", copied()}});
    bench::print(std::to_string(Lines) + " accounts copied", copies);

    // ---- the list over 100,000 accounts ----
    {
        std::string cols;
        for (const auto& r : program.rows("SELECT name, type FROM pragma_table_info('dados') ORDER BY cid")) {
            std::string v = r[0] == "NUMERO"   ? "printf('%02d.%05d', 10 + i / 1000, i)"
                            : r[0] == "DESCR"  ? "'Conta ' || ((i * 7919) % 100000)"
                            : r[0] == "ANA_SIN" ? "'A'"
                            : r[0] == "ID" || r[0] == "ATIVO" ? (r[0] == "ID" ? "i" : "1")
                            : r[1].find("INT") != std::string::npos || r[1].find("REAL") != std::string::npos ||
                                      r[1].find("NUM") != std::string::npos
                                ? "0"
                                : "''";
            cols += (cols.empty() ? "" : ", ") + v;
        }
        program.exec("DELETE FROM dados");
        program.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                     std::to_string(ListRows) + ") INSERT INTO dados SELECT " + cols + " FROM n");
        program.exec("ANALYZE");
    }
    if (contas.open() != 0) bench::fail("contas: " + rt::db::fileerror());
    struct Tab {
        const char* name;
        const char* key;
        int field;
    } tabs[] = {{"Número", "KEYNUMERO", contas.fieldIndex("NUMERO")},
                {"Descrição", "KEYDESCR", contas.fieldIndex("DESCR")},
                {"Código Reduzido (ID)", "KEYID", contas.fieldIndex("ID")}};
    for (const Tab& t : tabs) {
        bench::PageList l(contas, t.key, t.field, "ATIVO<>0");
        const std::string column = t.field == contas.fieldIndex("NUMERO") ? "\"NUMERO\""
                                   : t.field == contas.fieldIndex("DESCR")  ? "\"DESCR\""
                                                                            : "\"ID\"";
        const bool text = t.field != contas.fieldIndex("ID");
        const std::string where = text ? "(ATIVO<>0)" : "((ATIVO<>0) AND NOT (\"ID\" = 0))";
        const std::string order = text ? column + " COLLATE NOCASE, rowid" : column;
        const std::string orderDesc = text ? column + " COLLATE NOCASE DESC, rowid DESC" : column + " DESC";
        auto lit = [&](const std::string& v) { return text ? "'" + v + "' COLLATE NOCASE" : v; };
        auto plain = [&](const std::string& edge, const std::string& by) {
            return "SELECT *, rowid FROM dados WHERE " + where + edge + " ORDER BY " + by + " LIMIT " +
                   std::to_string(Page + 1);
        };
        l.first(Page);
        const std::string at = l.rows.back().position;
        const std::string atValue = l.src.text(at, t.field);
        const std::string atRowid =
            program.rows("SELECT rowid FROM dados WHERE " + column + " = " + (text ? "'" + atValue + "'" : atValue))
                .at(0)
                .at(0);
        const std::string seekTo = text ? (t.field == contas.fieldIndex("NUMERO") ? "55" : "Conta 5") : "55555";
        struct Read {
            std::string name;
            std::function<void()> read;
            std::string plain;
        };
        std::vector<Read> reads{
            {"first page", [&] { l.first(Page + 1); }, plain("", order)},
            {"page down", [&] { l.rows = l.src.fetch(at, rt::ui::Direction::Forward, Page + 1, false); },
             plain(text ? " AND (" + column + " COLLATE NOCASE, rowid) > (" + lit(atValue) + ", " + atRowid + ")"
                        : " AND " + column + " > " + atValue,
                   order)},
            {"end", [&] { l.rows = l.src.fetch({}, rt::ui::Direction::Backward, Page + 1, true); },
             plain("", orderDesc)},
            {"locator jump",
             [&] {
                 l.rows = l.src.fetch(l.src.seekPosition(t.field, seekTo), rt::ui::Direction::Forward, Page + 1, true);
             },
             plain(" AND " + column + (text ? " COLLATE NOCASE" : "") + " >= " + lit(seekTo), order)}};
        for (auto& r : reads) {
            std::vector<std::string> ids;
            auto check = [&](const char* when) {
                r.read();
                program.rows(r.plain, &ids);
                bench::sameRows(std::string(t.name) + ", " + r.name + when,
                                {{"list", bench::digestOf(l.ids())}, {"SQLite", bench::digestOf(ids)}});
            };
            check("");
            std::vector<bench::Side> sides{{"list", bench::wall(r.read)},
                                           {"same keyset query, SQLite", bench::wall([&] { program.rows(r.plain, &ids); })}};
            bench::interleave(sides, 300, 30);
            check(" (after timing)");
            const std::string title = std::string("contas list ") + t.name + ": " + r.name;
            bench::print(title + " (" + std::to_string(ids.size()) + " rows)", sides, 1, 1e6, "us");
            std::printf("    list:  %s\n    plain: %s\n", l.sent().c_str(), r.plain.c_str());
            const double ratio = sides[0].result.median / sides[1].result.median;
            char name[200];
            std::snprintf(name, sizeof name, "%s / SQLite keyset query (%.0f us vs %.0f us)", title.c_str(),
                          sides[0].result.median * 1e6, sides[1].result.median * 1e6);
            bench::figure(name, ratio, "<= 1.2x", ratio <= 1.2);
        }
    }
    contas.close();

    const double ri = import[0].result.median / import[1].result.median;
    const double rc = copies[0].result.median / copies[1].result.median;
    char name[160];
    std::snprintf(name, sizeof name, "contas import %d lines / SQLite one transaction (%.0f ms vs %.0f ms)", Lines,
                  import[0].result.median * 1e3, import[1].result.median * 1e3);
    bench::figure(name, ri, "<= 3", ri <= 3);
    std::snprintf(name, sizeof name, "contas copy %d accounts / DELETE + INSERT, same connection (%.1f ms vs %.1f ms)",
                  Lines, copies[0].result.median * 1e3, copies[1].result.median * 1e3);
    bench::figure(name, rc, "<= 2", rc <= 2);
    return 0;
}
