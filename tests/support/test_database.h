// SPDX-License-Identifier: GPL-3.0-or-later
// The SQLite test database the dialer logs in to: "demo" with the account
// DEMO/SECRET and the product's tables, in a data directory of its own; and
// statements on it run outside the dialer, through the client library.
#pragma once

#include <string>
#include <vector>

namespace qdtest {

// The log-in of the demo account on the dialer's command line, and as the
// client library connects with it.
inline constexpr const char* kDialerLogin = "/Login /Ldemo/demo/secret";
inline constexpr const char* kDemoConnect = "DEMO/DEMO/SECRET";

// Makes the database in dir and points this process's environment (which
// the programs a test starts inherit) at it: no service file, quick
// password hashes, a normal installation's local server.
bool MakeDemoDatabase(const std::string& dir);
// The same with a configured line device, so that dialing asks nothing, and
// the line simulator as it is by default, for the dialer run as a program.
bool MakeDialerDatabase(const std::string& dir);

// Runs statements in one transaction, logged in with connect; a statement
// that fails fails the running test.
void RunSql(const std::vector<std::string>& statements, const std::string& connect = kDemoConnect);
// The rows a statement returns, logged in with connect, each column read as
// text (a NULL as an empty one, as the library gives it), in the order the statement gives them. A
// connect, execute or bind that fails fails the running test.
std::vector<std::vector<std::string>> SelectRows(const std::string& statement, int columns,
                                                 const std::string& connect = kDemoConnect);
// The first column of the first row a statement returns, as text; "<none>"
// when it returns no row.
std::string SelectText(const std::string& statement, const std::string& connect = kDemoConnect);
// What stores a staff member's setting in place of the one stored, and what
// reads its value.
std::vector<std::string> SettingStatements(const std::string& user, const std::string& key, const std::string& value);
std::string SettingQuery(const std::string& user, const std::string& key);

}  // namespace qdtest
