#pragma once
// A database of the test program's own, cloned from the run's template
// database that ./test built once with the real schema upgrade.
//
// ./test exports LUMO_PGHOST, LUMO_PGPORT, LUMO_PGUSER, LUMO_PGPASSWORD and
// LUMO_PGTEMPLATE. Without them the database tests skip themselves.
#include <string>

namespace lumo::test {

struct Server {
    std::string host, port, user, password, templ;
    static bool available();
    static Server fromEnv();
    // ODBC connection string in the form the connection set-up builds.
    std::string connectionString(const std::string& database) const;
};

class Database {
public:
    // Creates "t_<test name>_<pid>" from the template (or from template0 when
    // `fromTemplate` is false, for tests that build a schema themselves).
    explicit Database(bool fromTemplate = true);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::string& name() const { return name_; }
    std::string connectionString() const { return server_.connectionString(name_); }
    // Runs administrative SQL on the maintenance database (postgres).
    static void admin(const std::string& sql);
    // Runs SQL on this database through a separate connection; throws on error.
    void exec(const std::string& sql) const;
    const Server& server() const { return server_; }

private:
    Server server_;
    std::string name_;
};

}  // namespace lumo::test

// Skips the current test when ./test did not provide a server.
#define LUMO_REQUIRE_DB()                                              \
    do {                                                               \
        if (!::lumo::test::Server::available())                        \
            GTEST_SKIP() << "no test database server (run ./test)";    \
    } while (0)
