// The tax rule and operation type reports over 10,000 rows each, beside
// psql's COPY of the same query to a file (and the query read alone through
// the runtime, the report's floor); the server's own time for the query as
// psql runs it and as the runtime's cursor runs it, with their plans; the
// processor time of each side's server process; the report's processor time
// per row; and resident memory while each prints 100,000 rows of another
// head office.
//   build/bin/bench_fiscal_reports [rounds]   (server: bench/run-all or scripts/devdb)
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "bench/bench.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/all.h"
#include "registers/fiscal/relatorios.h"

namespace {

// The codes of a report's detail lines (six digits and a blank).
bench::Digest detailCodes(const char* file) {
    bench::Digest d;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.size() > 7 && line[6] == ' ' && line.find_first_not_of("0123456789") == 6) d.add(line.substr(0, 6));
    return d;
}

// Processor time (ms) and last processor of a server process on this
// machine; a negative time where it cannot be read (a remote server).
struct Backend {
    long pid = 0;
    std::pair<double, int> now() const {
        std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
        std::string s((std::istreambuf_iterator<char>(f)), {});
        const auto close = s.rfind(')');
        if (pid <= 0 || close == std::string::npos || s.find("(postgres)") == std::string::npos) return {-1, -1};
        std::istringstream in(s.substr(close + 2));
        std::string field;
        long ticks = 0;
        int cpu = -1;
        for (int i = 3; in >> field; ++i) {
            if (i == 14 || i == 15) ticks += std::stol(field);
            if (i == 39) cpu = std::stoi(field);
        }
        return {ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK)), cpu};
    }
};

long backendPid(const std::string& where) {
    if (QUERYSQL("select pid from pg_stat_activity where " + where, &sql) != "1") return 0;
    return std::atol(std::string(sql.rec.c1.clipped()).c_str());
}

// Processor time of this process (every thread), in seconds.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::string codes(const std::string& query) {
    return "COPY (SELECT lpad(q.c::text, 6, '0') FROM (" + query + ") q(c)) TO STDOUT";
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::serverGiven("bench_fiscal_reports")) return 0;
    bench::Scratch scratch("fiscal_reports");
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    // Head office 1: 10,000 of each; head office 2: 100,000 of each.
    scratch.exec("INSERT INTO dulvan.st (id_empresa, codigo, descricao, tp_operacao, ativa, uf_emitente, aliq_ipi, "
                 "calc_pis, aliq_pis, calc_cofins, aliq_cofins, agrupamento) "
                 "SELECT CASE WHEN i <= 10000 THEN 1 ELSE 2 END, i, 'Situação tributária de número ' || i, "
                 "CASE WHEN i % 3 = 0 THEN 'E' ELSE 'S' END, (i % 5 > 0)::int, 'SP', i % 20, i % 3, 1.65, i % 3, "
                 "7.6, 'Grupo ' || i % 40 FROM generate_series(1, 110000) i;"
                 "INSERT INTO calbet.tes (id_tes, id_empresa, codigo, ativo, tipo, natureza, descr, cfop_dentro, "
                 "cfop_fora) SELECT i, CASE WHEN i <= 10000 THEN 1 ELSE 2 END, i, (i % 5 > 0)::int, "
                 "CASE WHEN i % 3 = 0 THEN 'E' ELSE 'S' END, CASE WHEN i % 7 = 0 THEN 'D' ELSE 'N' END, "
                 "'Operação de número ' || i, 510201, 610201 FROM generate_series(1, 110000) i");
    for (const char* t : {"dulvan.st", "calbet.tes"}) scratch.exec(std::string("VACUUM ANALYZE ") + t);
    scratch.enterProgramFolder("bench_fiscal_reports");
    std::filesystem::create_directories("../Rel");
    std::filesystem::create_directories("../dados");
    glo::pasta_config = "..\\dados\\config.tps";
    if (tolvamip.open() == 0) {
        tolvamip.clear();
        tolvamip.rec.usuario = "Empresa";
        tolvamip.add();
        tolvamip.close();
    }
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    glo::id_empmatriz = 1;
    bench::Psql psql(scratch.db());
    // The server processes of both sides: how busy each was, and where it ran
    // (the processors of this machine are not equally fast at every moment).
    const Backend ours{backendPid("pid = pg_backend_pid()")},
        psqls{backendPid("application_name = 'psql' and datname = current_database()")};

    const fiscal_report::Choice all{2, "T"};
    struct Report {
        const char* name;
        void (*print)(const fiscal_report::Choice&);
        std::string query;
        const char* file;
        std::vector<bench::Side> sides;
    } reports[] = {
        {"tax rule report", fiscal_report::printRules, fiscal_report::rulesQuery(all), "../Rel/ST.Rel", {}},
        {"operation type report", fiscal_report::printTypes, fiscal_report::typesQuery(all), "../Rel/TES.Rel", {}},
    };
    const std::string copyFile = std::filesystem::absolute("../Rel/copy.txt").string();
    for (auto& r : reports) {
        // Both sides write their rows to a file.
        r.sides = {{std::string(r.name) + " (to its file)", bench::wall([&] { r.print(all); })},
                   {"psql COPY of its query to a file",
                    [&] { return psql.timed("\\o " + copyFile + "\nCOPY (" + r.query + ") TO STDOUT;"); }},
                   {"its query read alone (runtime)", bench::wall([&] {
                        if (QUERYSQL(r.query, &sql) == "1")
                            while (sql.next() == 0) {}
                    })}};
        const auto ours0 = ours.now(), psql0 = psqls.now();
        bench::interleave(r.sides, rounds, 1);
        const auto ours1 = ours.now(), psql1 = psqls.now();
        bench::sameRows(std::string(r.name) + ", 10,000 rows",
                        {{"report", detailCodes(r.file)}, {"psql", psql.rows(codes(r.query))}});
        bench::print(std::string(r.name) + ", 10,000 rows", r.sides);
        std::printf("  bytes written: report %ju, psql %ju\n",
                    static_cast<std::uintmax_t>(std::filesystem::file_size(r.file)),
                    static_cast<std::uintmax_t>(std::filesystem::file_size(copyFile)));
        if (ours0.first >= 0 && psql0.first >= 0)
            std::printf("  server processes, processor time per round: the runtime's %.1f ms (both its sides, last on "
                        "cpu %d), psql's %.1f ms (last on cpu %d)\n",
                        (ours1.first - ours0.first) / (rounds + 1), ours1.second,
                        (psql1.first - psql0.first) / (rounds + 1), psql1.second);
        bench::serverMs("  server's own time for the query (as psql's COPY runs it)", r.query);
        bench::serverMs("  server's own time for the report's cursor (the same query)",
                        "DECLARE lumo_plan NO SCROLL CURSOR WITH HOLD FOR SELECT ROW(lumo_r.*) FROM (" + r.query +
                            ") lumo_r");
        const double t0 = cpuSeconds();
        for (int i = 0; i < 5; ++i) r.print(all);
        const double t1 = cpuSeconds();
        for (int i = 0; i < 5; ++i)
            if (QUERYSQL(r.query, &sql) == "1")
                while (sql.next() == 0) {}
        const double t2 = cpuSeconds();
        std::printf("  processor time per row: report %.2f us, its query read alone %.2f us\n",
                    (t1 - t0) / 5 / 10000 * 1e6, (t2 - t1) / 5 / 10000 * 1e6);
    }

    // Memory: 100,000 rows streamed through each report.
    glo::id_empmatriz = 2;
    long growth = 0;
    for (auto& r : reports) {
        long before = bench::peakKb();
        r.print(all);
        growth = std::max(growth, bench::peakKb() - before);
    }
    std::printf("  resident memory growth while printing 100,000 rows: %ld kB\n", growth);

    for (auto& r : reports) {
        const double ratio = r.sides[0].result.median / r.sides[1].result.median;
        bench::figure(std::string(r.name) + " 10,000 rows / psql COPY", ratio, "<= 1.5x", ratio <= 1.5);
    }
    bench::figure("fiscal reports memory growth over 100,000 rows (MB)", growth / 1024.0, "flat (< 16)",
                  growth < 16 * 1024);
    return 0;
}
