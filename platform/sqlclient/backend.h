// SPDX-License-Identifier: GPL-3.0-or-later
// The client library's inside: one backend connection behind each cursor,
// the service configuration, the settings the backends read, and the error
// record DbErrorText reads.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/sqlclient/sqlclient.h"
#include "platform/win/win_memory.h"

namespace sqlclient::detail {

// The rows of one statement, read in full when it ran, so that they stay
// readable after the transaction ends. Values are read in place: no copy per
// value or per row.
class Rows {
public:
    virtual ~Rows() = default;
    virtual int Columns() const = 0;
    virtual std::size_t Count() const = 0;
    // Row r, column c (both from 0): the value as NUL-terminated text and its
    // length, or nullptr for NULL.
    virtual const char* Value(std::size_t r, int c, std::size_t* length) const = 0;
};

// Rows copied into one block of text, for a backend whose own values do not
// outlive the statement. Adding a row costs no allocation of its own.
class CopiedRows final : public Rows {
public:
    explicit CopiedRows(int columns) : columns_(columns) {}
    // Room for a block of `bytes` and `values` values, so that a statement
    // like the one before needs no growing.
    void Reserve(std::size_t bytes, std::size_t values) {
        text_.reserve(bytes);
        slots_.reserve(values);
    }
    std::size_t Bytes() const { return text_.size(); }
    std::size_t Values() const { return slots_.size(); }
    // Appends one value to the row being built; nullptr for NULL.
    void Add(const char* text, std::size_t length) {
        if (text == nullptr) {
            slots_.push_back({0, kNull});
            return;
        }
        slots_.push_back({text_.size(), length});
        text_.append(text, length);
        text_.push_back('\0');
    }
    int Columns() const override { return columns_; }
    std::size_t Count() const override { return columns_ ? slots_.size() / static_cast<std::size_t>(columns_) : 0; }
    const char* Value(std::size_t r, int c, std::size_t* length) const override {
        const Slot& s = slots_[r * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(c)];
        if (s.length == kNull) return nullptr;
        *length = s.length;
        return text_.data() + s.start;
    }

private:
    static constexpr std::size_t kNull = static_cast<std::size_t>(-1);
    struct Slot {
        std::size_t start, length;
    };
    int columns_;
    // The values may be secrets (a calling-card number): the memory is
    // wiped when it is given back, as the rows go or grow.
    std::basic_string<char, std::char_traits<char>, win::WipingAllocator<char>> text_;
    std::vector<Slot> slots_;
};

// A failure: the status and the backend's message (password already gone).
struct Failure {
    DbStatus status = kDbOk;
    std::string message;
};

class Connection {
public:
    virtual ~Connection() = default;
    // Runs one statement, beginning a transaction first if none is open (a
    // backend may end at once a transaction that only read). On failure the
    // open transaction is rolled back.
    // rows receives the statement's rows (nullptr for a statement without).
    virtual DbStatus Execute(const std::string& statement, std::unique_ptr<Rows>* rows, Failure* failure) = 0;
    // Commits the open transaction, if any.
    virtual DbStatus Commit(Failure* failure) = 0;
    virtual char ServerKind() const = 0;
    virtual DbStatus SetName(const std::string& name, Failure* failure) = 0;
    // The connection is lost (the server went away, restarted, or did not
    // answer in time): nothing more can run on it.
    virtual bool Broken() const { return false; }
    // A transaction is open, holding work a new connection would not have.
    virtual bool InTransaction() const { return false; }
    // Ends the open transaction, if any, without its work: what a failed
    // commit does to it.
    virtual void RollBack() {}
};

// One log-in, already split from the connect text.
struct Login {
    std::string database;
    std::string user;
    std::string password;  // wiped when the log-in goes
    Login() = default;
    Login(std::string database_, std::string user_, std::string password_)
        : database(std::move(database_)), user(std::move(user_)), password(std::move(password_)) {}
    Login(const Login&) = default;
    Login(Login&&) = default;
    Login& operator=(const Login& other) {
        if (this == &other) return *this;
        win::SecureZeroText(password);
        database = other.database;
        user = other.user;
        password = other.password;
        return *this;
    }
    Login& operator=(Login&& other) noexcept {
        win::SecureZeroText(password);
        database = std::move(other.database);
        user = std::move(other.user);
        password = std::move(other.password);
        return *this;
    }
    ~Login() { win::SecureZeroText(password); }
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
// The sections of one file's text, appended in order.
void ParseServiceText(const std::string& text, std::vector<ServiceEntry>* out);

struct Timeouts {
    int lockWaitMs;
    int statementMs;
    int connectMs;
};
// How much longer than statementMs a server may take to answer before the
// client gives the statement up itself: the server's own time-out comes
// first whenever the server still answers.
inline constexpr int kClientGraceMs = 1000;
// The time-outs configured for the process (what a connection is set up
// with), and those in force on this thread: the configured ones, each cut to
// the wait of the cursor whose call is running (WaitCap).
Timeouts ConfiguredTimeouts();
Timeouts CurrentTimeouts();
// How long a client waits for a server's answer before it gives the
// statement up itself: the statement time-out and the grace, or the
// cursor's wait when that is shorter.
int AnswerWaitMs();
// While it lives, this thread's calls wait at most `ms` for a server, its
// connects included (0: no cap).
class WaitCap {
public:
    explicit WaitCap(int ms);
    ~WaitCap();
    WaitCap(const WaitCap&) = delete;
    WaitCap& operator=(const WaitCap&) = delete;

private:
    int saved_;
};

std::unique_ptr<Connection> OpenSqlite(const Login& login, Failure* failure);
// PostgreSQL through the backend module, opened at the first use; a module
// that cannot be loaded is kDbServerUnavailable, saying why.
std::unique_ptr<Connection> OpenPostgres(const ServiceEntry& service, const Login& login, Failure* failure);

// Names of the local SQLite files and of a PostgreSQL server's databases.
DbStatus ListSqliteFiles(std::vector<std::string>* names, Failure* failure);
DbStatus ListPostgresDatabases(const ServiceEntry& server, std::vector<std::string>* names, Failure* failure);

// What the PostgreSQL module gives the library: its entry point
// QdSqlclientPostgresBackend returns this table.
inline constexpr int kPostgresBackendVersion = 1;
struct PostgresBackend {
    int version;
    std::unique_ptr<Connection> (*open)(const ServiceEntry& service, const Login& login, Failure* failure);
    DbStatus (*list)(const ServiceEntry& server, std::vector<std::string>* names, Failure* failure);
};
inline constexpr const char* kPostgresModuleName = "libqdsqlclient_pg.so";

// Keeps a failure's message as the text of its status for DbErrorText.
void RecordFailure(const Failure& failure);

// Replaces every occurrence of secret in text by "********".
std::string Scrub(std::string text, const std::string& secret);

// Password check for the SQLite accounts (constant work for unknown users).
bool HashPassword(const std::string& password, std::string* hash);
bool VerifyPassword(const std::string& hash, const std::string& password);
void BurnVerify(const std::string& password);
// The stored hash was made with other parameters than the current strength.
bool NeedsRehash(const std::string& hash);
// Log-ins verified before in this process, by a keyed digest of the
// database file, user, password and stored hash.
bool AlreadyVerified(const std::string& file, const std::string& user, const std::string& password,
                     const std::string& hash);
void RememberVerified(const std::string& file, const std::string& user, const std::string& password,
                      const std::string& hash);

// A log-in verified ahead of its connect (VerifyAhead), on a worker thread
// that has its own copy of the log-in and wipes the password when done; one
// at a time. The worker runs VerifyLoginAhead, which checks the log-in as a
// connect does and so remembers it as verified when, and only when, it is
// right. False when no worker was started.
bool StartVerifyAhead(const Login& login);
void VerifyLoginAhead(Login* login);
// A connect's wait: returns once the verify ahead of this very log-in (if
// one is running) is done and its worker joined; never waits for another
// log-in's.
void AwaitVerifyAhead(const Login& login);
// Waits for any verify ahead and joins its worker.
void EndVerifyAhead();

std::string Upper(std::string text);
std::string Lower(std::string text);

}  // namespace sqlclient::detail
