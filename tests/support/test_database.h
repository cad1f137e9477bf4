// The SQLite test database the dialer logs in to when a test runs it as a
// program: "demo" with the account DEMO/SECRET, the product's tables and a
// configured line device, in a data directory of its own.
#pragma once

#include <string>

namespace qdtest {

// Makes the database in dir and points this process's environment (which
// the programs a test starts inherit) at it. The log-in is kDialerLogin.
bool MakeDialerDatabase(const std::string& dir);
inline constexpr const char* kDialerLogin = "/Login /Ldemo/demo/secret";

}  // namespace qdtest
