// A product database made by the administration tool's own code on either
// backend: a SQLite file in a temporary data directory, or, when
// QD_TEST_PG_HOST names a server (the throwaway cluster of
// scripts/pg-test.sh), a PostgreSQL database of its own with staff roles.
#pragma once

#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/schema.h"
#include "database/sql_cursor.h"
#include "platform/sqlclient/admin.h"
#include "tests/support/fixtures.h"
#include "tools/admin/admin_backend.h"

namespace qdtest {

// Gives each test a fresh database on the backend named by its parameter, so the same test body
// runs against SQLite and PostgreSQL. Setup makes a private directory, points the configuration
// variable into it, creates the database and its tables through the administration backend, and
// only then initialises the client library. Teardown shuts the library down first, then removes
// what was made. On PostgreSQL that includes the accounts a test added, which are remembered for
// this purpose.
enum class Backend { kSqlite, kPostgres };

inline std::string Env(const char* name) {
    const char* v = std::getenv(name);
    // getenv gives null for an unset variable, which a std::string must not be built from. Unset
    // and empty therefore look the same to callers.
    return v ? v : "";
}

inline std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    // These become part of the test names, where GoogleTest takes only letters, digits and
    // underscores.
    return info.param == Backend::kSqlite ? "SQLite" : "PostgreSQL";
}

class BackendTest : public WinTest, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        WinTest::SetUp();
        CSqlCursor::ForgetLoginForTests();
        // Counts the tests of this process, and together with the process id keeps parallel runs
        // apart.
        static int serial = 0;
        ++serial;
        dir_ = std::filesystem::temp_directory_path() /
               ("qd-backend-" + std::to_string(getpid()) + "-" + std::to_string(serial));
        std::filesystem::create_directories(dir_);
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
        sqlclient::SetDataDirectory(dir_.string());
        sqlclient::SetHashStrength(sqlclient::HashStrength::Minimum);
        std::string error;
        std::vector<std::string> statements;
        if (GetParam() == Backend::kPostgres) {
            if (Env("QD_TEST_PG_HOST").empty())
                GTEST_SKIP() << "QD_TEST_PG_HOST not set: no PostgreSQL server to test on";
            // libpq reads PGPASSWORD by itself, so DropDatabase can connect without passing a
            // password.
            if (!Env("QD_TEST_PG_PASSWORD").empty()) setenv("PGPASSWORD", Env("QD_TEST_PG_PASSWORD").c_str(), 1);
            const std::string tag = std::to_string(getpid()) + "_" + std::to_string(serial);
            // Process 4321 in its second test gets qdt_4321_2 and the account prefix T4321_2_. The
            // database name is all lower case, so it means the same unquoted in the drop
            // statement.
            database_ = "qdt_" + tag;
            prefix_ = "T" + tag + "_";
            target_ = PgTarget{Env("QD_TEST_PG_HOST"), Env("QD_TEST_PG_PORT"), Env("QD_TEST_PG_USER")};
            admin_ = MakePgBackend(database_, target_);
            statements = CreateStatements(SchemaBackend::kPostgres);
            std::ofstream conf(dir_ / "databases.conf");
            conf << "[" << database_ << "]\nbackend=postgresql\nhost=" << target_.host << "\n";
            if (!target_.port.empty()) conf << "port=" << target_.port << "\n";
            conf << "dbname=" << database_ << "\n";
            // Closing writes out the buffered text before anything opens the file.
            conf.close();
            setenv("QD_DATABASES_CONF", (dir_ / "databases.conf").c_str(), 1);
        } else {
            database_ = "qdtest";
            prefix_ = "";
            admin_ = MakeSqliteBackend(database_);
            statements = CreateStatements(SchemaBackend::kSqlite);
            // This fixture creates no such file; setting the variable replaces any value inherited
            // from the environment.
            setenv("QD_DATABASES_CONF", (dir_ / "none.conf").c_str(), 1);
        }
        ASSERT_TRUE(admin_->CreateDatabase(&error)) << error;
        ASSERT_TRUE(admin_->Run(statements, &error)) << error;
        DbInit(DbInitCallback);
    }
    void TearDown() override {
        DbShutdown();
        if (admin_ && GetParam() == Backend::kPostgres) {
            std::string error;
            // PostgreSQL roles belong to the server, not to a database, so dropping the database
            // would leave them behind.
            for (const std::string& user : accounts_) admin_->RemoveAccount(user, &error);
            DropDatabase();
        }
        admin_.reset();
        unsetenv("QD_DATABASES_CONF");
        sqlclient::SetDataDirectory("");
        std::error_code ec;
        // The error_code overload reports a failed removal without throwing.
        std::filesystem::remove_all(dir_, ec);
        CSqlCursor::ForgetLoginForTests();
        WinTest::TearDown();
    }

    // A staff account, its name unique on the server; the password is
    // stored as the dialer sends it, in upper case.
    std::string AddAccount(const std::string& name, const std::string& password) {
        // Tests must log in with the returned name, since it differs from the one passed in on
        // PostgreSQL.
        const std::string user = prefix_ + name;
        std::string error;
        EXPECT_TRUE(admin_->AddAccount(user, UpperAscii(password), &error)) << error;
        accounts_.push_back(user);
        return user;
    }

    // The writing usage on a cursor.
    static void Write(CSqlCursor& cursor, const std::string& statement) {
        ASSERT_EQ(cursor.ExecuteStatement(statement.c_str()), 0) << statement;
        ASSERT_EQ(cursor.CommitWithRetry(), 0);
        ASSERT_EQ(cursor.ExecuteStatement("commit"), 0);
        ASSERT_EQ(cursor.CommitWithRetry(), 0);
    }

    // The reading usage, one text column of the first row ("<no row>").
    static std::string Single(CSqlCursor& cursor, const std::string& statement) {
        EXPECT_EQ(cursor.ExecuteStatement(statement.c_str()), 0) << statement;
        EXPECT_EQ(cursor.CommitWithRetry(), 0);
        char value[256] = {};
        // The buffer is bound before the fetch, which fills it. A nonzero fetch result gives "<no
        // row>".
        DbBindColumn(cursor.Handle(), 1, kBindText, value, sizeof value, 0, nullptr, nullptr);
        return DbFetch(cursor.Handle()) == 0 ? std::string(value) : "<no row>";
    }

    bool Pg() const { return GetParam() == Backend::kPostgres; }

    // The server's list of databases stays as short as it was.
    void DropDatabase() {
        const char* keys[] = {"host", "port", "user", "dbname", nullptr};
        // The two arrays run in parallel up to the null key. A null value makes libpq use its
        // default for that key. The connection goes to "postgres" because a database cannot be
        // dropped from a session inside it.
        const char* values[] = {target_.host.c_str(), target_.port.empty() ? nullptr : target_.port.c_str(),
                                target_.adminUser.empty() ? nullptr : target_.adminUser.c_str(), "postgres", nullptr};
        PGconn* c = PQconnectdbParams(keys, values, 0);
        if (PQstatus(c) == CONNECTION_OK)
            PQclear(PQexec(c, ("drop database if exists " + database_ + " with (force)").c_str()));
        // Needed after a failed connection too, as libpq allocates the object either way.
        PQfinish(c);
    }

    std::filesystem::path dir_;
    std::string database_, prefix_;
    PgTarget target_;
    std::unique_ptr<AdminBackend> admin_;
    std::vector<std::string> accounts_;
};

}  // namespace qdtest
