// Reading 1,000,000 rows through send-SQL and next(), against psql's \copy of
// the same query to /dev/null and the driver's own buffered fetch; memory
// must stay flat. Also timed: the same read column by column (what a query
// with columns of other types gets).
#include <cstdlib>

#include "bench/bench_db_common.h"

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
}  // namespace

int main() {
    lumo::test::Database* db = nullptr;
    if (!bench::start(db)) return 0;
    db->exec("CREATE SCHEMA bench");
    db->exec("CREATE TABLE bench.big AS SELECT g AS id, 'Nome ' || g || ' São José' AS nome, "
             "(g % 1000)::numeric(12,2) AS valor, date '2000-01-01' + g % 5000 AS data FROM generate_series(1, 1000000) g");
    db->exec("VACUUM ANALYZE bench.big");
    const std::string query = "SELECT * FROM bench.big";

    TableOf<Big> t;
    if (t.open()) {
        std::printf("open failed: %s\n", fileerror().c_str());
        return 1;
    }
    auto s = lumo::test::Server::fromEnv();
    // The password goes to psql through its environment, never its command line.
    setenv("PGPASSWORD", s.password.c_str(), 1);
    std::string psql = "psql -X -q -h " + s.host + " -p " + s.port + " -U " + s.user + " -d " + db->name() +
                       " -c \"\\copy (" + query + ") TO /dev/null\"";
    long before = bench::residentMb(), peak = before;
    long rows = 0;
    auto ours = [&] {
        rows = 0;
        t.sendSQL(query);
        while (t.next() == 0)
            if (++rows % 100000 == 0) peak = std::max(peak, bench::residentMb());
    };
    auto copy = [&] {
        if (std::system(psql.c_str()) != 0) std::printf("psql failed\n");
    };
    ours();
    auto [tOurs, tCopy] = bench::medians(5, ours, copy);
    double paired = bench::pairedRatio(9, ours, copy);
    long growth = peak - before;
    odbc::Connection::allowRowText(false);
    double tColumns = bench::median(3, ours);
    odbc::Connection::allowRowText(true);
    long bufferedBefore = bench::residentMb();
    double tBuffered = bench::median(3, [&] { bench::bareQuery(query); });
    long bufferedGrowth = bench::residentMb() - bufferedBefore;
    std::printf("1,000,000 rows (4 columns)        seconds   memory growth\n");
    std::printf("send-SQL + next (streamed)        %7.3f   %ld MB (rows read: %ld)\n", tOurs, growth, rows);
    std::printf("send-SQL, column by column        %7.3f\n", tColumns);
    std::printf("psql \\copy to /dev/null          %7.3f\n", tCopy);
    std::printf("driver's buffered fetch (bare)    %7.3f   %ld MB\n", tBuffered, bufferedGrowth);
    std::printf("ratio send-SQL / psql \\copy: %.2f   send-SQL / buffered fetch: %.2f\n", tOurs / tCopy,
                tOurs / tBuffered);
    std::printf("median of 9 paired runs, send-SQL / psql \\copy: %.2f\n", paired);
    t.close();
    disconnect();
    delete db;
    return 0;
}
