// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/backend_dialer_fixture.h"

#include <unistd.h>

#include <cstdlib>

#include "database/schema.h"
#include "platform/sqlclient/admin.h"
#include "platform/sqlclient/sqlclient.h"
#include "tests/support/test_database.h"

namespace qdtest {

namespace {
int Accept() { return 1; }
}  // namespace

void BackendDialerTest::MakeDatabase(const std::string& folder, const std::string& userLead,
                                     const std::string& databaseLead) {
    static int serial = 0;
    ++serial;
    const std::string tag = std::to_string(getpid()) + "_" + std::to_string(serial);
    dir_ = std::filesystem::temp_directory_path() / (folder + "-" + tag);
    std::filesystem::create_directories(dir_);
    setenv("QD_DATA_DIR", dir_.c_str(), 1);
    sqlclient::SetDataDirectory("");
    setenv("QD_PWHASH", "min", 1);
    setenv("QD_CONFIG_FILE", "", 1);
    setenv("QD_LINE_SIM_BUS", "0", 1);
    // A record another user holds is given up on quickly.
    setenv("QD_LOCK_TIMEOUT_MS", "50", 1);
    unsetenv("QD_LINE_SIM_CONFIG");
    ASSERT_EQ(sqlclient::DbInit(Accept), sqlclient::kDbOk);
    if (GetParam() == Backend::kPostgres) {
        if (!TestPgServer(&server_)) GTEST_SKIP() << "QD_TEST_PG_HOST not set: no PostgreSQL server to test on";
        user_ = userLead + tag;
        database_ = databaseLead + tag;
        pg_ = MakePgBackend(database_, server_);
        std::string error;
        ASSERT_TRUE(pg_->CreateDatabase(&error)) << error;
        ASSERT_TRUE(pg_->Run(CreateStatements(SchemaBackend::kPostgres), &error)) << error;
        ASSERT_TRUE(pg_->AddAccount(user_, "SECRET", &error)) << error;
        // The dialer's database "demo" is that PostgreSQL database.
        UsePgServiceFile(dir_ / "databases.conf", "demo", server_, database_);
    } else {
        user_ = "DEMO";
        setenv("QD_DATABASES_CONF", "", 1);
        ASSERT_EQ(sqlclient::CreateDatabase("demo"), sqlclient::kDbOk);
        ASSERT_EQ(sqlclient::AddAccount("demo", user_, "SECRET"), sqlclient::kDbOk);
        Sql(SchemaStatements(SchemaBackend::kSqlite));
    }
}

void BackendDialerTest::RemoveDatabase(const std::vector<std::string>& otherAccounts) {
    if (pg_) {
        std::string error;
        pg_->RemoveAccount(user_, &error);
        for (const std::string& other : otherAccounts)
            if (!other.empty()) pg_->RemoveAccount(other, &error);
        pg_.reset();
        DropPgDatabase(server_, database_);
    }
    unsetenv("QD_DATABASES_CONF");
    unsetenv("QD_LOCK_TIMEOUT_MS");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void BackendDialerTest::Sql(const std::vector<std::string>& statements) {
    if (pg_) {
        std::string error;
        ASSERT_TRUE(pg_->Run(statements, &error)) << error;
        return;
    }
    RunSql(statements, ConnectText());
}

}  // namespace qdtest
