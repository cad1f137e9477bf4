// The client library's inside: one backend connection behind each cursor,
// the service configuration, the settings the backends read, and the error
// record DbErrorText reads.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sqlclient/sqlclient.h"

namespace sqlclient::detail {

// The rows of one statement, read in full; a missing value is NULL.
struct Rows {
    int columns = 0;
    std::vector<std::vector<std::optional<std::string>>> values;
};

// A failure: the status and the backend's message (password already gone).
struct Failure {
    DbStatus status = kDbOk;
    std::string message;
};

class Connection {
public:
    virtual ~Connection() = default;
    // Runs one statement, beginning a transaction first if none is open. On
    // failure the open transaction is rolled back.
    virtual DbStatus Execute(const std::string& statement, Rows* rows, Failure* failure) = 0;
    // Commits the open transaction, if any.
    virtual DbStatus Commit(Failure* failure) = 0;
    virtual char ServerKind() const = 0;
    virtual DbStatus SetName(const std::string& name, Failure* failure) = 0;
};

// One log-in, already split from the connect text.
struct Login {
    std::string database;
    std::string user;
    std::string password;
};

// One section of the service configuration.
struct ServiceEntry {
    std::string name;
    std::string backend;  // "postgresql" or "sqlite"
    std::string host;
    std::string port;
    std::string dbname;
    std::string user;
    std::string passfile;
};

// The entry for a database name; false when no file lists it.
bool FindService(const std::string& name, ServiceEntry* entry, Failure* failure);
// Every configured name, in file order, per-user file first.
std::vector<ServiceEntry> AllServices();

struct Timeouts {
    int lockWaitMs;
    int statementMs;
};
Timeouts CurrentTimeouts();

std::unique_ptr<Connection> OpenSqlite(const Login& login, Failure* failure);
std::unique_ptr<Connection> OpenPostgres(const ServiceEntry& service, const Login& login, Failure* failure);

// Names of the local SQLite files and of a PostgreSQL server's databases.
DbStatus ListSqliteFiles(std::vector<std::string>* names, Failure* failure);
DbStatus ListPostgresDatabases(const ServiceEntry& server, std::vector<std::string>* names, Failure* failure);

// Keeps a failure's message as the text of its status for DbErrorText.
void RecordFailure(const Failure& failure);

// Replaces every occurrence of secret in text by "********".
std::string Scrub(std::string text, const std::string& secret);

// Password check for the SQLite accounts (constant work for unknown users).
bool HashPassword(const std::string& password, std::string* hash);
bool VerifyPassword(const std::string& hash, const std::string& password);
void BurnVerify(const std::string& password);

std::string Upper(std::string text);
std::string Lower(std::string text);

}  // namespace sqlclient::detail
