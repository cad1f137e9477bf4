// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/test_database.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "database/schema.h"
#include "platform/sqlclient/admin.h"
#include "platform/sqlclient/sqlclient.h"

namespace qdtest {

namespace {

int Accept() { return 1; }

// Runs the statements and commits them; false at the first that fails, with
// its text in *failed.
bool Execute(const std::string& connect, const std::vector<std::string>& statements, std::string* failed) {
    sqlclient::DbHandle h = 0;
    if (sqlclient::DbInit(Accept) != sqlclient::kDbOk ||
        sqlclient::DbConnect(&h, connect.c_str(), 0) != sqlclient::kDbOk) {
        *failed = "connect as " + connect;
        return false;
    }
    bool ok = true;
    for (const std::string& s : statements) {
        if (sqlclient::DbExecute(h, s.c_str(), 0) != sqlclient::kDbOk) {
            *failed = s;
            ok = false;
            break;
        }
    }
    if (ok && sqlclient::DbCommit(h) != sqlclient::kDbOk) {
        *failed = "commit";
        ok = false;
    }
    if (sqlclient::DbDisconnect(h) != sqlclient::kDbOk) {
        *failed = "disconnect";
        ok = false;
    }
    return ok;
}

}  // namespace

bool MakeDemoDatabase(const std::string& dir) {
    ::setenv("QD_DATA_DIR", dir.c_str(), 1);
    ::setenv("QD_DATABASES_CONF", "", 1);
    ::setenv("QD_PWHASH", "min", 1);
    ::setenv("QD_CONFIG_FILE", "", 1);  // a normal installation: the local server
    if (sqlclient::DbInit(Accept) != sqlclient::kDbOk) return false;
    if (sqlclient::CreateDatabase("demo") != sqlclient::kDbOk) return false;
    if (sqlclient::AddAccount("demo", "DEMO", "SECRET") != sqlclient::kDbOk) return false;
    std::string failed;
    return Execute(kDemoConnect, SchemaStatements(SchemaBackend::kSqlite), &failed);
}

bool MakeDialerDatabase(const std::string& dir) {
    ::unsetenv("QD_LINE_SIM_CONFIG");
    ::unsetenv("QD_LINE_SIM_BUS");
    if (!MakeDemoDatabase(dir)) return false;
    std::string failed;
    return Execute(kDemoConnect, SettingStatements("DEMO", "ID", "0"), &failed);
}

void RunSql(const std::vector<std::string>& statements, const std::string& connect) {
    std::string failed;
    ASSERT_TRUE(Execute(connect, statements, &failed)) << failed;
}

std::string SelectText(const std::string& statement, const std::string& connect) {
    EXPECT_EQ(sqlclient::DbInit(Accept), sqlclient::kDbOk);
    sqlclient::DbHandle h = 0;
    EXPECT_EQ(sqlclient::DbConnect(&h, connect.c_str(), 0), sqlclient::kDbOk);
    EXPECT_EQ(sqlclient::DbExecute(h, statement.c_str(), 0), sqlclient::kDbOk);
    char value[2048] = {};
    EXPECT_EQ(sqlclient::DbBindColumn(h, 1, sqlclient::kBindText, value, sizeof value, 0, nullptr, nullptr),
              sqlclient::kDbOk);
    std::string out = sqlclient::DbFetch(h) == sqlclient::kDbOk ? std::string(value) : std::string("<none>");
    EXPECT_EQ(sqlclient::DbDisconnect(h), sqlclient::kDbOk);
    return out;
}

std::vector<std::string> SettingStatements(const std::string& user, const std::string& key, const std::string& value) {
    return {"delete from usersettings where staff_rep = '" + user + "' and setting_key = '" + key + "'",
            "insert into usersettings (staff_rep, setting_key, setting_value) values ('" + user + "', '" + key +
                "', '" + value + "')"};
}

std::string SettingQuery(const std::string& user, const std::string& key) {
    return "select setting_value from usersettings where staff_rep = '" + user + "' and setting_key = '" + key + "'";
}

}  // namespace qdtest
