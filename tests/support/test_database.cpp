// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/test_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "database/schema.h"
#include "platform/sqlclient/admin.h"
#include "platform/sqlclient/sqlclient.h"
#include "tests/support/fixtures.h"

namespace qdtest {

namespace {

// Runs the statements and commits them; false at the first that fails, with
// its text in *failed.
bool Execute(const std::string& connect, const std::vector<std::string>& statements, std::string* failed) {
    sqlclient::DbHandle h = 0;
    // When either call fails there is no connection to end, so this returns without a disconnect.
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
            // The later statements and the commit are skipped, but the disconnect below still
            // runs.
            break;
        }
    }
    if (ok && sqlclient::DbCommit(h) != sqlclient::kDbOk) {
        *failed = "commit";
        ok = false;
    }
    // Reached after a failed statement as well, so the handle is given back either way. If this
    // fails too, "disconnect" replaces the earlier text in *failed.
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
    if (sqlclient::DbInit(qdtest::Accept) != sqlclient::kDbOk) return false;
    // The order matters: the account is added to the database just made, and the schema statements
    // then run logged in as that account, so its name and password must agree with kDemoConnect.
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
    // Possible only now that the database, its account and its tables are made, since this logs in
    // and writes a row.
    return Execute(kDemoConnect, SettingStatements("DEMO", "ID", "0"), &failed);
}

void RunSql(const std::vector<std::string>& statements, const std::string& connect) {
    std::string failed;
    // A failed ASSERT leaves only this function; the calling test runs on with the failure noted.
    ASSERT_TRUE(Execute(connect, statements, &failed)) << failed;
}

std::vector<std::vector<std::string>> SelectRows(const std::string& statement, int columns,
                                                 const std::string& connect) {
    // Wider than any text a test stores, with room for the terminator.
    constexpr std::size_t kColumnSize = 2048;
    // The checks are EXPECT and not ASSERT, because ASSERT returns without a value and cannot
    // stand in a function that returns rows.
    EXPECT_EQ(sqlclient::DbInit(qdtest::Accept), sqlclient::kDbOk);
    sqlclient::DbHandle h = 0;
    EXPECT_EQ(sqlclient::DbConnect(&h, connect.c_str(), 0), sqlclient::kDbOk) << connect;
    EXPECT_EQ(sqlclient::DbExecute(h, statement.c_str(), 0), sqlclient::kDbOk) << statement;
    // One buffer for each column, all sized before binding. The library is given their addresses,
    // so they must not be resized or moved while rows are fetched.
    std::vector<std::vector<char>> values(static_cast<std::size_t>(columns), std::vector<char>(kColumnSize));
    // The library counts columns from 1, so buffer 0 is bound as column 1.
    for (int i = 0; i < columns; ++i)
        EXPECT_EQ(sqlclient::DbBindColumn(h, i + 1, sqlclient::kBindText, values[static_cast<std::size_t>(i)].data(),
                                          static_cast<int>(kColumnSize), 0, nullptr, nullptr),
                  sqlclient::kDbOk)
            << "column " << i + 1 << " of " << statement;
    std::vector<std::vector<std::string>> rows;
    // Any result other than kDbOk ends the reading; the rows read so far are returned.
    while (sqlclient::DbFetch(h) == sqlclient::kDbOk) {
        rows.emplace_back();
        for (std::vector<char>& value : values) {
            // The text is taken up to its first zero byte, so a buffer left blank gives an empty
            // string.
            rows.back().emplace_back(value.data());
            std::fill(value.begin(), value.end(), '\0');  // each row is read into clean buffers
        }
    }
    EXPECT_EQ(sqlclient::DbDisconnect(h), sqlclient::kDbOk);
    return rows;
}

std::string SelectText(const std::string& statement, const std::string& connect) {
    const std::vector<std::vector<std::string>> rows = SelectRows(statement, 1, connect);
    return rows.empty() ? std::string("<none>") : rows.front().front();
}

std::vector<std::string> SettingStatements(const std::string& user, const std::string& key, const std::string& value) {
    // The delete comes first, so the pair works whether or not the setting is stored already. For
    // DEMO, ID and 0 it removes DEMO's ID row and then inserts one with the value 0. RunSql
    // commits both together.
    return {"delete from usersettings where staff_rep = '" + user + "' and setting_key = '" + key + "'",
            "insert into usersettings (staff_rep, setting_key, setting_value) values ('" + user + "', '" + key +
                "', '" + value + "')"};
}

std::string SettingQuery(const std::string& user, const std::string& key) {
    return "select setting_value from usersettings where staff_rep = '" + user + "' and setting_key = '" + key + "'";
}

}  // namespace qdtest
