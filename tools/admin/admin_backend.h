// SPDX-License-Identifier: GPL-3.0-or-later
// The two kinds of product database the administration tool looks after:
// SQLite files of the client library and PostgreSQL databases.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "database/schema.h"

struct PgTarget {
    std::string host;       // host name or socket directory
    std::string port;       // empty: the default
    std::string adminUser;  // empty: libpq's default
};

class AdminBackend {
public:
    virtual ~AdminBackend() = default;
    // Each returns false with a message in *error.
    virtual bool CreateDatabase(std::string* error) = 0;
    virtual bool AddAccount(const std::string& user, const std::string& password, std::string* error) = 0;
    virtual bool RemoveAccount(const std::string& user, std::string* error) = 0;
    virtual bool ListAccounts(std::vector<std::string>* users, std::string* error) = 0;
    // Runs the statements in one transaction; nothing stays of a failed run.
    virtual bool Run(const std::vector<std::string>& statements, std::string* error) = 0;
    // The last Run failed because a row with the same key was there already.
    bool RunMetExistingKey() const { return runMetExistingKey_; }
    // Where the database is, for messages.
    virtual std::string Where() const = 0;

protected:
    bool runMetExistingKey_ = false;
};

std::unique_ptr<AdminBackend> MakeSqliteBackend(const std::string& database);
std::unique_ptr<AdminBackend> MakePgBackend(const std::string& database, const PgTarget& target);

// Account names follow the client library's rule, sqlclient::IsValidAccountName.
// Passwords: 2 to 31 printable characters, no blank, "/" or "~" (they
// separate the fields of a log-in on the dialer's command line and in a
// log-in switch).
bool IsValidPassword(const std::string& password);
// PostgreSQL database names the tool creates: lower-case letters, digits
// and "_", starting with a letter, at most 63.
bool IsValidPgDatabaseName(const std::string& name);
std::string UpperAscii(std::string text);

// What "create" runs in a new database: the tables and indexes, then on
// PostgreSQL the rights of the staff group role on the tables.
std::vector<std::string> CreateStatements(SchemaBackend backend);
// What "upgrade" runs in a database made by an earlier version: the
// indexes it lacks and, on PostgreSQL, the current row policies; then the
// statistics. Running it again changes nothing.
std::vector<std::string> UpgradeStatements(SchemaBackend backend);
// Gathers the planner's statistics, after the tool's bulk work: the dialer
// keeps them current for its own writes.
inline constexpr const char* kGatherStatistics = "analyze";
