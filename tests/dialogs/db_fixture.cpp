#include "tests/dialogs/db_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <libpq-fe.h>

#include "database/schema.h"
#include "database/sql_library.h"
#include "platform/sqlclient/admin.h"
#include "tools/admin/admin_backend.h"

namespace qdtest {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Drops a test's PostgreSQL database once nobody uses it, so that the
// server's list of databases does not grow with every test.
void DropPgDatabase(const std::string& database) {
    std::string conninfo = "dbname=postgres host='" + Env("QD_TEST_PG_HOST") + "'";
    if (!Env("QD_TEST_PG_PORT").empty()) conninfo += " port=" + Env("QD_TEST_PG_PORT");
    if (!Env("QD_TEST_PG_USER").empty()) conninfo += " user=" + Env("QD_TEST_PG_USER");
    PGconn* conn = PQconnectdb(conninfo.c_str());
    if (PQstatus(conn) == CONNECTION_OK) PQclear(PQexec(conn, ("drop database if exists " + database).c_str()));
    PQfinish(conn);
}

}  // namespace

std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::kPostgres ? "Postgres" : "Sqlite";
}

void DatabaseUiTest::SetUp() {
    UiTest::SetUp();
    CSqlCursor::ForgetLoginForTests();
    static int serial = 0;
    ++serial;
    const std::string tag = std::to_string(getpid()) + "_" + std::to_string(serial);
    dir_ = std::filesystem::temp_directory_path() / ("qd-dialogs-" + tag);
    std::filesystem::create_directories(dir_);
    sqlclient::SetDataDirectory(dir_.string());
    sqlclient::SetHashStrength(sqlclient::HashStrength::Minimum);
    std::vector<std::string> statements;
    if (GetParam() == Backend::kPostgres) {
        if (Env("QD_TEST_PG_HOST").empty()) GTEST_SKIP() << "QD_TEST_PG_HOST not set: no PostgreSQL server to test on";
        if (!Env("QD_TEST_PG_PASSWORD").empty()) setenv("PGPASSWORD", Env("QD_TEST_PG_PASSWORD").c_str(), 1);
        database_ = "qdd_" + tag;
        user = "D" + tag;
        PgTarget target{Env("QD_TEST_PG_HOST"), Env("QD_TEST_PG_PORT"), Env("QD_TEST_PG_USER")};
        admin_ = MakePgBackend(database_, target);
        statements = CreateStatements(SchemaBackend::kPostgres);
        std::ofstream conf(dir_ / "databases.conf");
        conf << "[" << database_ << "]\nbackend=postgresql\nhost=" << target.host << "\n";
        if (!target.port.empty()) conf << "port=" << target.port << "\n";
        conf << "dbname=" << database_ << "\n";
        conf.close();
        setenv("QD_DATABASES_CONF", (dir_ / "databases.conf").c_str(), 1);
    } else {
        database_ = "qdtest";
        user = "TESTER";
        admin_ = MakeSqliteBackend(database_);
        statements = CreateStatements(SchemaBackend::kSqlite);
        unsetenv("QD_DATABASES_CONF");
    }
    std::string error;
    ASSERT_TRUE(admin_->CreateDatabase(&error)) << error;
    ASSERT_TRUE(admin_->Run(statements, &error)) << error;
    ASSERT_TRUE(admin_->AddAccount(user, "SECRET", &error)) << error;
    DbInit(DbInitCallback);
    db = std::make_unique<CSqlCursor>(database_.c_str(), user.c_str(), "secret");
    ASSERT_TRUE(db->IsConnected());
    std::transform(user.begin(), user.end(), user.begin(), [](unsigned char c) { return std::toupper(c); });
    ASSERT_EQ(CSqlCursor::GetLoginUser(), user);
    trace->Clear();
}

void DatabaseUiTest::TearDown() {
    db.reset();
    DbShutdown();
    const bool madePg = admin_ && GetParam() == Backend::kPostgres;
    if (madePg) {
        std::string error;
        admin_->RemoveAccount(user, &error);
    }
    admin_.reset();
    if (madePg) DropPgDatabase(database_);
    unsetenv("QD_DATABASES_CONF");
    sqlclient::SetDataDirectory("");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    CSqlCursor::ForgetLoginForTests();
    UiTest::TearDown();
}

void DatabaseUiTest::Write(const std::string& statement) {
    ASSERT_EQ(db->ExecuteStatement(statement.c_str()), 0) << statement;
    ASSERT_EQ(db->CommitWithRetry(), 0);
    ASSERT_EQ(db->ExecuteStatement("commit"), 0);
    ASSERT_EQ(db->CommitWithRetry(), 0);
}

void DatabaseUiTest::WriteAsOwner(const std::string& statement) {
    std::string error;
    ASSERT_TRUE(admin_->Run({statement}, &error)) << error << "\n" << statement;
}

std::vector<std::vector<std::string>> DatabaseUiTest::Read(const std::string& statement, int columns) {
    std::vector<std::vector<std::string>> rows;
    EXPECT_EQ(db->ExecuteStatement(statement.c_str()), 0) << statement;
    EXPECT_EQ(db->CommitWithRetry(), 0);
    constexpr int kSize = 1100;
    std::vector<std::vector<char>> buf(static_cast<std::size_t>(columns), std::vector<char>(kSize));
    for (int i = 0; i < columns; ++i)
        DbBindColumn(db->Handle(), i + 1, kBindText, buf[static_cast<std::size_t>(i)].data(), kSize, 0, nullptr,
                     nullptr);
    while (DbFetch(db->Handle()) == 0) {
        rows.emplace_back();
        for (auto& b : buf) {
            rows.back().emplace_back(b.data());
            std::fill(b.begin(), b.end(), '\0');
        }
    }
    return rows;
}

}  // namespace qdtest
