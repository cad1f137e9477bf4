// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/backend_database.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "database/schema.h"
#include "database/sql_cursor_testing.h"
#include "database/sql_library.h"
#include "platform/sqlclient/admin.h"

namespace qdtest {

namespace {

// Creates and removes a real database, on SQLite or PostgreSQL, for tests that run on both. Make
// prepares the folder, the environment and the tables before DbInit, and Remove takes it all down
// again, including accounts that live on the server. BackendTest wraps the two around each test,
// and BackendCursorTest adds an account and a connected cursor for Write and Read. The environment
// and the data folder belong to the process, so only one such database can be in use at a time.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

}  // namespace

std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::kSqlite ? "SQLite" : "PostgreSQL";
}

// Returns false, with *server untouched, when no host is set. The password is not part of
// PgTarget: libpq takes it from PGPASSWORD, which is set here.
bool TestPgServer(PgTarget* server) {
    if (Env("QD_TEST_PG_HOST").empty()) return false;
    if (!Env("QD_TEST_PG_PASSWORD").empty()) setenv("PGPASSWORD", Env("QD_TEST_PG_PASSWORD").c_str(), 1);
    *server = PgTarget{Env("QD_TEST_PG_HOST"), Env("QD_TEST_PG_PORT"), Env("QD_TEST_PG_USER")};
    return true;
}

void UsePgServiceFile(const std::filesystem::path& file, const std::string& name, const PgTarget& server,
                      const std::string& dbname) {
    std::ofstream conf(file);
    conf << "[" << name << "]\nbackend=postgresql\nhost=" << server.host << "\n";
    if (!server.port.empty()) conf << "port=" << server.port << "\n";
    conf << "dbname=" << dbname << "\n";
    conf.close();
    // Checked after close, which flushes, so that a write failing only then is noticed too.
    ASSERT_TRUE(conf) << "cannot write " << file;
    setenv("QD_DATABASES_CONF", file.c_str(), 1);
}

void DropPgDatabase(const PgTarget& server, const std::string& database) {
    // The two arrays run in parallel and end at the null key. A null value counts as not given, so
    // libpq falls back to its default. The connection goes to "postgres" because a session cannot
    // drop the database it is connected to.
    const char* keys[] = {"host", "port", "user", "dbname", nullptr};
    const char* values[] = {server.host.c_str(), server.port.empty() ? nullptr : server.port.c_str(),
                            server.adminUser.empty() ? nullptr : server.adminUser.c_str(), "postgres", nullptr};
    PGconn* c = PQconnectdbParams(keys, values, 0);
    // The force option ends sessions still connected, which would otherwise block the drop. The
    // name is pasted in unquoted, so it must be a plain lower-case identifier.
    if (PQstatus(c) == CONNECTION_OK)
        PQclear(PQexec(c, ("drop database if exists " + database + " with (force)").c_str()));
    // Needed after a failed connection as well, to free the object.
    PQfinish(c);
}

void BackendDatabase::Make(Backend backend) {
    backend_ = backend;
    ForgetCursorLoginForTests();
    // Unique on the server among every test program running beside this one.
    static int serial = 0;
    const std::string tag = std::to_string(getpid()) + "_" + std::to_string(++serial);
    // For process 4711 and the second call the tag is 4711_2, giving the folder qd-backend-4711_2,
    // the database qdt_4711_2 and the account prefix T4711_2_.
    dir_ = std::filesystem::temp_directory_path() / ("qd-backend-" + tag);
    std::filesystem::create_directories(dir_);
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
    sqlclient::SetDataDirectory(dir_.string());
    sqlclient::SetHashStrength(sqlclient::HashStrength::Minimum);
    std::vector<std::string> statements;
    if (Pg()) {
        // The skip leaves only Make, with admin_ still unset. Callers must check IsSkipped before
        // using the database.
        if (!TestPgServer(&server_)) GTEST_SKIP() << "QD_TEST_PG_HOST not set: no PostgreSQL server to test on";
        name_ = "qdt_" + tag;
        // PostgreSQL accounts belong to the whole server, not to one database, so their names must
        // be unique too.
        prefix_ = "T" + tag + "_";
        admin_ = MakePgBackend(name_, server_);
        statements = CreateStatements(SchemaBackend::kPostgres);
        UsePgServiceFile(dir_ / "databases.conf", name_, server_, name_);
    } else {
        name_ = "qdtest";
        prefix_ = "";
        admin_ = MakeSqliteBackend(name_);
        statements = CreateStatements(SchemaBackend::kSqlite);
        // No service file of the user's names a database of the test.
        setenv("QD_DATABASES_CONF", (dir_ / "none.conf").c_str(), 1);
    }
    std::string error;
    ASSERT_TRUE(admin_->CreateDatabase(&error)) << error;
    ASSERT_TRUE(admin_->Run(statements, &error)) << error;
    ASSERT_EQ(DbInit(DbInitCallback), kDbOk);
}

void BackendDatabase::Remove() {
    EXPECT_EQ(DbShutdown(), kDbOk);
    const bool madePg = admin_ && Pg();
    if (madePg) {
        std::string error;
        // Dropping the database would leave these accounts on the server. They are removed while
        // admin_ still exists.
        for (const std::string& user : accounts_) admin_->RemoveAccount(user, &error);
    }
    accounts_.clear();
    admin_.reset();
    if (madePg) DropPgDatabase(server_, name_);
    unsetenv("QD_DATABASES_CONF");
    sqlclient::SetDataDirectory("");
    std::error_code ec;
    // With an error code this does not throw if something cannot be deleted.
    std::filesystem::remove_all(dir_, ec);
    ForgetCursorLoginForTests();
}

std::string BackendDatabase::AddAccount(const std::string& name, const std::string& password) {
    const std::string user = prefix_ + name;
    std::string error;
    EXPECT_TRUE(admin_->AddAccount(user, UpperAscii(password), &error)) << error;
    // Remembered for Remove. The caller must log in with the returned name, which carries the
    // prefix.
    accounts_.push_back(user);
    return user;
}

bool BackendDatabase::RunAsOwner(const std::vector<std::string>& statements, std::string* error) {
    return admin_->Run(statements, error);
}

void Write(CSqlCursor& cursor, const std::string& statement) {
    ASSERT_EQ(cursor.ExecuteStatement(statement.c_str()), 0) << statement;
    ASSERT_EQ(cursor.CommitWithRetry(), 0);
    ASSERT_EQ(cursor.ExecuteStatement("commit"), 0);
    ASSERT_EQ(cursor.CommitWithRetry(), 0);
}

std::vector<std::vector<std::string>> Read(CSqlCursor& cursor, const std::string& statement, int columns) {
    std::vector<std::vector<std::string>> rows;
    EXPECT_EQ(cursor.ExecuteStatement(statement.c_str()), 0) << statement;
    EXPECT_EQ(cursor.CommitWithRetry(), 0);
    constexpr int kSize = 1100;
    std::vector<std::vector<char>> buf(static_cast<std::size_t>(columns), std::vector<char>(kSize));
    for (int i = 0; i < columns; ++i)
        EXPECT_EQ(DbBindColumn(cursor.Handle(), i + 1, kBindText, buf[static_cast<std::size_t>(i)].data(), kSize, 0,
                               nullptr, nullptr),
                  kDbOk);
    while (DbFetch(cursor.Handle()) == 0) {
        rows.emplace_back();
        for (auto& b : buf) {
            rows.back().emplace_back(b.data());
            // The buffers serve every row, so old text must not show through in the next.
            std::fill(b.begin(), b.end(), '\0');
        }
    }
    return rows;
}

std::string Single(CSqlCursor& cursor, const std::string& statement) {
    const auto rows = Read(cursor, statement, 1);
    return rows.empty() ? "<no row>" : rows.front()[0];
}

void BackendTest::SetUp() {
    WinTest::SetUp();
    database.Make(GetParam());
}

void BackendTest::TearDown() {
    database.Remove();
    WinTest::TearDown();
}

void BackendCursorTest::SetUp() {
    BackendTest::SetUp();
    // ASSERT and GTEST_SKIP inside Make return only from Make, so this function would otherwise
    // run on and use an unset admin_.
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string user = database.AddAccount("TESTER", "secret");
    cursor = std::make_unique<CSqlCursor>(database.Name().c_str(), user.c_str(), "secret");
    ASSERT_TRUE(cursor->IsConnected());
}

void BackendCursorTest::TearDown() {
    // The cursor goes before Remove shuts the client down and deletes its account.
    cursor.reset();
    BackendTest::TearDown();
}

}  // namespace qdtest
