// SPDX-License-Identifier: GPL-3.0-or-later
// A product database made by the administration tool's own code on either
// backend, for tests that run on both: a SQLite file in a temporary data
// directory, or, when QD_TEST_PG_HOST names a server (the throwaway cluster
// of scripts/pg-test.sh), a PostgreSQL database of its own with staff roles;
// and the dialer's two usages of a cursor on it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/sql_cursor.h"
#include "tests/support/fixtures.h"
#include "tests/support/temp_folder.h"
#include "tools/admin/admin_backend.h"

namespace qdtest {

enum class Backend { kSqlite, kPostgres };

// The names of a test's two instances: "SQLite" and "PostgreSQL".
std::string BackendName(const ::testing::TestParamInfo<Backend>& info);

// The server QD_TEST_PG_HOST and QD_TEST_PG_PORT name, with the
// administrator QD_TEST_PG_USER; QD_TEST_PG_PASSWORD becomes libpq's
// password. False when no server is named.
bool TestPgServer(PgTarget* server);
// Writes a service file in which the dialer's database `name` is the
// database dbname on the server, and points QD_DATABASES_CONF at it.
void UsePgServiceFile(const std::filesystem::path& file, const std::string& name, const PgTarget& server,
                      const std::string& dbname);
// Drops a database a test made on the server, as the administrator, so that
// the server's list of databases stays as short as it was.
void DropPgDatabase(const PgTarget& server, const std::string& database);

class BackendDatabase {
public:
    BackendDatabase() = default;
    BackendDatabase(const BackendDatabase&) = delete;
    BackendDatabase& operator=(const BackendDatabase&) = delete;

    // Makes the database with the product's tables, for the running test:
    // its data directory is the client library's, a PostgreSQL database is
    // reached through a service file there, and the database library is
    // open with no log-in remembered. Skips the test when it needs a server
    // and none is named; a failure of the tool fails it (check with
    // IsSkipped() and HasFatalFailure()).
    void Make(Backend backend);
    // Undoes Make, whatever part of it was done: the library is shut, the
    // accounts and the database leave the server, the data directory goes.
    void Remove();

    // A staff account, its name unique on the server; the password is
    // stored as the dialer sends it, in upper case. Returns the user name.
    std::string AddAccount(const std::string& name, const std::string& password);
    // Statements run by the database's owner, who may write other staff
    // members' rows (on a server a staff member writes only their own).
    bool RunAsOwner(const std::vector<std::string>& statements, std::string* error);

    bool Pg() const { return backend_ == Backend::kPostgres; }
    std::filesystem::path Dir() const { return dir_.Path(); }
    const std::string& Name() const { return name_; }  // as the dialer logs in to it
    const PgTarget& Server() const { return server_; }

private:
    Backend backend_ = Backend::kSqlite;
    TempFolder dir_;
    std::string name_, prefix_;
    PgTarget server_;
    std::unique_ptr<AdminBackend> admin_;
    std::vector<std::string> accounts_;
};

// The writing usage on a cursor: the statement, its commit and a "commit".
void Write(CSqlCursor& cursor, const std::string& statement);
// The reading usage, every column bound as text: the rows in order.
std::vector<std::vector<std::string>> Read(CSqlCursor& cursor, const std::string& statement, int columns);
// The first column of the first row; "<no row>" when there is none.
std::string Single(CSqlCursor& cursor, const std::string& statement);

// Test fixture on both backends: the window layer's fixture and a database
// made afresh for each test, with no account yet.
class BackendTest : public WinTest, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override;
    void TearDown() override;
    BackendDatabase database;
};

// The same with a staff member of the test's own logged in (the
// remembered log-in): cursor is theirs.
class BackendCursorTest : public BackendTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The writing and the reading usages on cursor.
    void Write(const std::string& statement) { qdtest::Write(*cursor, statement); }
    std::vector<std::vector<std::string>> Read(const std::string& statement, int columns) {
        return qdtest::Read(*cursor, statement, columns);
    }
    std::string Single(const std::string& statement) { return qdtest::Single(*cursor, statement); }
    std::unique_ptr<CSqlCursor> cursor;
};

}  // namespace qdtest
