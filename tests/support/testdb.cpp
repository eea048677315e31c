/*
 * Creates, configures and drops a test's own PostgreSQL database and runs SQL on it through ODBC.
 * Server settings come from environment variables. Both admin() and exec() go through run(), which
 * opens and closes a connection for each call, so session settings do not last from one call to
 * the next; the constructor therefore stores its settings with ALTER DATABASE.
 */
#include "tests/support/testdb.h"

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace lumo::test {
namespace {

std::string env(const char* name, const char* fallback = "") {
    const char* v = std::getenv(name);
    // The fallback covers an unset variable only; one set to nothing comes back empty.
    return v ? v : fallback;
}

std::string odbcError(SQLSMALLINT type, SQLHANDLE h) {
    SQLCHAR state[6], msg[1024];
    SQLINTEGER native;
    SQLSMALLINT len;
    if (SQLGetDiagRec(type, h, 1, state, &native, msg, sizeof msg, &len) == SQL_SUCCESS)
        return reinterpret_cast<char*>(msg);
    return "unknown ODBC error";
}

// Runs one statement on a fresh autocommit connection.
void run(const std::string& conn, const std::string& sql) {
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    SQLHSTMT st = nullptr;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // The ODBC version must be set before a connection handle can be allocated from this
    // environment.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::string err;
    SQLRETURN rc = SQLDriverConnect(dbc, nullptr, (SQLCHAR*)conn.c_str(), SQL_NTS, nullptr, 0,
                                    nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        // The message is read now because the handle that holds it is freed below.
        err = odbcError(SQL_HANDLE_DBC, dbc);
    } else {
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
        rc = SQLExecDirect(st, (SQLCHAR*)sql.c_str(), SQL_NTS);
        // SQL_NO_DATA is no error: an UPDATE or DELETE that touches no row returns it.
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) err = odbcError(SQL_HANDLE_STMT, st);
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        SQLDisconnect(dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    // Thrown only after the handles are freed, so a failing statement leaks none.
    if (!err.empty()) throw std::runtime_error(err + " [" + sql + "]");
}

}  // namespace

bool Server::available() { return !env("LUMO_PGPORT").empty(); }

Server Server::fromEnv() {
    return Server{env("LUMO_PGHOST", "127.0.0.1"), env("LUMO_PGPORT", "5432"),
                  env("LUMO_PGUSER", "lumo"), env("LUMO_PGPASSWORD"),
                  env("LUMO_PGTEMPLATE", "lumo_template")};
}

std::string Server::connectionString(const std::string& database) const {
    return "DRIVER={PostgreSQL ANSI};DATABASE=" + database + ";SERVER=" + host + ";PORT=" + port +
           ";UID=" + user + ";PWD=" + password + ";";
}

void Database::admin(const std::string& sql) {
    run(Server::fromEnv().connectionString("postgres"), sql);
}

Database::Database(bool fromTemplate) : server_(Server::fromEnv()) {
    std::string test = env("LUMO_TEST_NAME", "adhoc");
    // The name goes unquoted into the SQL below, so other characters become underscores:
    // "login.ok" in process 42 gives t_login_ok_42.
    for (auto& c : test)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    name_ = "t_" + test + "_" + std::to_string(getpid());
    admin("DROP DATABASE IF EXISTS " + name_);
    admin("CREATE DATABASE " + name_ + " TEMPLATE " + (fromTemplate ? server_.templ : "template0"));
    // A clone does not inherit the template's database settings.
    admin("ALTER DATABASE " + name_ + " SET search_path = compat, pg_catalog, public");
    // A statement of a test that waits on a lock another connection of the
    // same test holds fails with the server's words instead of hanging.
    admin("ALTER DATABASE " + name_ + " SET lock_timeout = '20s'");
}

Database::~Database() {
    try {
        // FORCE ends connections still open on the database, which would otherwise make the drop
        // fail.
        admin("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (const std::exception& e) {
        // An exception leaving a destructor would end the program, so a failed drop only prints a
        // warning.
        fprintf(stderr, "warning: %s\n", e.what());
    }
}

void Database::exec(const std::string& sql) const { run(connectionString(), sql); }

}  // namespace lumo::test
