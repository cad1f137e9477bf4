// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/backend_dialer_fixture.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>

#include "database/schema.h"
#include "platform/sqlclient/admin.h"
#include "platform/sqlclient/sqlclient.h"
#include "tests/support/fixtures.h"
#include "tests/support/test_database.h"

namespace qdtest {

// Prepares the database a dialer test logs in to, removes it afterwards, and can block writes to
// one of its tables from a second connection. MakeDatabase sets the environment, then builds
// either a PostgreSQL database or a SQLite one; pg_ is filled only on the first path, and the
// later methods test it to choose theirs. The names MakeDatabase stores in user_, database_ and
// tag_ feed the log-in text, further accounts and the clean-up, so it has to run before the
// others.
void TableHold::PgFinish::operator()(pg_conn* c) const { PQfinish(c); }

TableHold::TableHold(const PgTarget* server, const std::string& database, const std::string& connect,
                     const std::string& table, const std::string& sqliteWrite) {
    if (server != nullptr) {
        const char* keys[] = {"host", "port", "user", "dbname", nullptr};
        // An empty port or user is passed as a null value, which leaves libpq to its environment
        // variables or defaults. The final null key ends both arrays.
        const char* values[] = {server->host.c_str(), server->port.empty() ? nullptr : server->port.c_str(),
                                server->adminUser.empty() ? nullptr : server->adminUser.c_str(), database.c_str(),
                                nullptr};
        owner_.reset(PQconnectdbParams(keys, values, 0));
        EXPECT_EQ(PQstatus(owner_.get()), CONNECTION_OK) << PQerrorMessage(owner_.get());
        // PostgreSQL accepts "lock table" only inside a transaction and keeps the lock until that
        // transaction ends. It is therefore left open here, and closing the connection rolls it
        // back. Exclusive mode still lets plain selects read the table.
        PQclear(PQexec(owner_.get(), "begin"));
        PGresult* locked = PQexec(owner_.get(), ("lock table " + table + " in exclusive mode").c_str());
        EXPECT_EQ(PQresultStatus(locked), PGRES_COMMAND_OK) << PQerrorMessage(owner_.get());
        PQclear(locked);
        return;
    }
    EXPECT_EQ(sqlclient::DbConnect(&staff_, connect.c_str(), 0), sqlclient::kDbOk) << connect;
    EXPECT_EQ(sqlclient::DbExecute(staff_, sqliteWrite.c_str(), 0), sqlclient::kDbOk) << sqliteWrite;
}

TableHold::~TableHold() {
    // staff_ stays 0 on the PostgreSQL path; there the lock goes when owner_ is destroyed, after
    // this body.
    if (staff_ != 0) {
        EXPECT_EQ(sqlclient::DbDisconnect(staff_), sqlclient::kDbOk);
    }
}

void BackendDialerTest::MakeDatabase(const std::string& folder, const std::string& userLead,
                                     const std::string& databaseLead) {
    static int serial = 0;
    ++serial;
    // The process id separates test programs running at once and the serial separates calls within
    // one: the second call in process 4242 gives "4242_2".
    tag_ = std::to_string(getpid()) + "_" + std::to_string(serial);
    otherAccounts_.clear();
    dir_ = TempFolder(folder);
    setenv("QD_DATA_DIR", dir_.Path().c_str(), 1);
    sqlclient::SetDataDirectory("");
    setenv("QD_PWHASH", "min", 1);
    setenv("QD_CONFIG_FILE", "", 1);
    setenv("QD_LINE_SIM_BUS", "0", 1);
    // A record another user holds is given up on quickly.
    setenv("QD_LOCK_TIMEOUT_MS", "50", 1);
    unsetenv("QD_LINE_SIM_CONFIG");
    ASSERT_EQ(sqlclient::DbInit(qdtest::Accept), sqlclient::kDbOk);
    if (GetParam() == Backend::kPostgres) {
        // The skip returns from this method only, so the caller must check for it before going on.
        // pg_ is still null then, and RemoveDatabase leaves the server alone.
        if (!TestPgServer(&server_)) GTEST_SKIP() << "QD_TEST_PG_HOST not set: no PostgreSQL server to test on";
        user_ = userLead + tag_;
        database_ = databaseLead + tag_;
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
        // The account has to exist first, because on SQLite Sql logs in with ConnectText(), here
        // "DEMO/DEMO/SECRET".
        Sql(SchemaStatements(SchemaBackend::kSqlite));
    }
}

std::string BackendDialerTest::AddAccount(const std::string& sqliteName, const std::string& userLead) {
    if (!pg_) {
        EXPECT_EQ(sqlclient::AddAccount("demo", sqliteName, "SECRET"), sqlclient::kDbOk) << sqliteName;
        return sqliteName;
    }
    // The tag is the same for the whole test, so each account needs a lead of its own: with tag
    // "4242_2", "ann_" becomes "ann_4242_2". Only server names are recorded for removal.
    const std::string name = userLead + tag_;
    std::string error;
    EXPECT_TRUE(pg_->AddAccount(name, "SECRET", &error)) << error;
    otherAccounts_.push_back(name);
    return name;
}

void BackendDialerTest::RemoveDatabase() {
    if (pg_) {
        std::string error;
        // Results are not checked, so a failed removal does not keep the later steps from running.
        pg_->RemoveAccount(user_, &error);
        for (const std::string& other : otherAccounts_) pg_->RemoveAccount(other, &error);
        otherAccounts_.clear();
        // PostgreSQL refuses to drop a database that still has sessions, so the backend object is
        // released before the drop.
        pg_.reset();
        DropPgDatabase(server_, database_);
    }
    unsetenv("QD_DATABASES_CONF");
    unsetenv("QD_LOCK_TIMEOUT_MS");
    dir_.Remove();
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
