// SPDX-License-Identifier: GPL-3.0-or-later
// The SQLite backend: one file per database name in the data directory,
// holding the product tables and the staff accounts.
//
// Lock conflicts and time-outs: a statement that has to wait for another
// connection's write lock waits up to the lock time-out (the busy time-out);
// if it still cannot write, the record is locked by another user (1801).
// The same goes for a write that finds its snapshot overtaken by another
// connection's commit, and for a commit that cannot get the lock (the
// transaction stays open, so the commit can be tried again). A statement
// that runs past the statement time-out is interrupted (1805), and so is a
// read-only statement still kept from the file after the lock time-out:
// no record is held against a reader, the server is just slow to answer.
#include <sqlite3.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/sqlclient/admin.h"
#include "platform/sqlclient/backend.h"
#include "platform/sqlclient/collations.h"

namespace sqlclient::detail {
namespace {

using Clock = std::chrono::steady_clock;

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

DbStatus Fail(Failure* failure, DbStatus status, std::string message) {
    failure->status = status;
    failure->message = std::move(message);
    return status;
}

// The status of a SQLite failure; `writes` says whether the statement
// changes the file.
DbStatus StatusOf(int rc, const char* message, bool writes) {
    switch (rc & 0xff) {
    case SQLITE_BUSY:
        if (rc == SQLITE_BUSY_SNAPSHOT || writes) return kDbRecordLocked;
        return kDbTimeout;
    case SQLITE_LOCKED: return kDbRecordLocked;
    case SQLITE_INTERRUPT: return kDbTimeout;
    case SQLITE_CONSTRAINT:
        if (rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_UNIQUE) return kDbDuplicateKey;
        return kDbSqlError;
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_PERM: return kDbIoError;
    default: break;
    }
    if (message && std::strncmp(message, "no such column", 14) == 0) return kDbUnknownColumn;
    if (message && std::strncmp(message, "no such table", 13) == 0) return kDbUnknownTable;
    return kDbSqlError;
}

bool OnlyBlanks(const char* p) {
    for (; *p; ++p) {
        if (!std::isspace(static_cast<unsigned char>(*p)) && *p != ';') return false;
    }
    return true;
}

// Opens an existing file of the data directory with the library's
// collations and time-outs.
DbStatus OpenFile(const std::string& name, DbPtr* out, Failure* failure) {
    if (!IsValidDatabaseName(name)) {
        return Fail(failure, kDbBadDatabaseName,
                    "\"" + name + "\" is not a valid database name (" + kDatabaseNameRule + ")");
    }
    std::string path = DatabaseFilePath(name);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return Fail(failure, kDbUnknownDatabase, "database \"" + name + "\" does not exist");
    }
    sqlite3* raw = nullptr;
    // No mutex of SQLite's own: a connection is only ever used under the
    // client library's lock (or by one administration call), and the lock
    // each value read would take costs more than reading it.
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    DbPtr db(raw);
    if (rc != SQLITE_OK) {
        return Fail(
            failure, kDbIoError,
            std::string("cannot open database \"") + name + "\": " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
    }
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), ConfiguredTimeouts().lockWaitMs);
    if (RegisterCollations(db.get()) != SQLITE_OK) {
        return Fail(failure, kDbIoError, sqlite3_errmsg(db.get()));
    }
    *out = std::move(db);
    return kDbOk;
}

// Runs a statement without rows on a plain handle (administration).
DbStatus Exec(sqlite3* db, const char* sql, Failure* failure) {
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    if (rc == SQLITE_OK) return kDbOk;
    std::string message = error ? error : sqlite3_errstr(rc);
    sqlite3_free(error);
    return Fail(failure, StatusOf(rc, message.c_str(), true), message);
}

class SqliteConnection : public Connection {
public:
    explicit SqliteConnection(DbPtr db) : db_(std::move(db)) {
        statementMs_ = ConfiguredTimeouts().statementMs;
        sqlite3_progress_handler(db_.get(), 1000, &SqliteConnection::Progress, this);
    }

    DbStatus Execute(const std::string& statement, std::unique_ptr<Rows>* rows, Failure* failure) override {
        rows->reset();
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        deadline_ = Clock::now() + std::chrono::milliseconds(statementMs_);
        int rc = sqlite3_prepare_v2(db_.get(), statement.c_str(), static_cast<int>(statement.size() + 1), &raw, &tail);
        StmtPtr stmt(raw);
        if (rc != SQLITE_OK) return Failed(rc, false, failure);
        if (!stmt) return Fail(failure, kDbSqlError, "empty statement");
        if (tail && !OnlyBlanks(tail)) {
            RollBack();
            return Fail(failure, kDbSqlError, "only one statement may be run at a time");
        }
        bool writes = !sqlite3_stmt_readonly(stmt.get());
        if (sqlite3_get_autocommit(db_.get())) {
            rc = sqlite3_exec(db_.get(), "BEGIN", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) return Failed(rc, writes, failure);
        }
        // Every row is read now, before the commit that the reading usage
        // makes next: a statement left stepping would keep its read
        // transaction (and the snapshot) open after the commit, for as long
        // as the caller does not read to the end.
        const int columns = sqlite3_column_count(stmt.get());
        auto copied = std::make_unique<CopiedRows>(columns);
        if (columns > 0) copied->Reserve(lastBytes_, lastValues_);
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                // No text is NULL, or no memory to make the text.
                const unsigned char* text = sqlite3_column_text(stmt.get(), c);
                if (text == nullptr && sqlite3_column_type(stmt.get(), c) != SQLITE_NULL) {
                    return Failed(SQLITE_NOMEM, writes, failure);
                }
                if (text == nullptr) {
                    copied->Add(nullptr, 0);
                } else {
                    copied->Add(reinterpret_cast<const char*>(text),
                                static_cast<std::size_t>(sqlite3_column_bytes(stmt.get(), c)));
                }
            }
        }
        if (rc != SQLITE_DONE) return Failed(rc, writes, failure);
        if (columns > 0) {
            // The size of this result, for the next: the dialer runs the same
            // few statements again and again.
            lastBytes_ = std::min<std::size_t>(copied->Bytes(), kMaxReserve);
            lastValues_ = std::min<std::size_t>(copied->Values(), kMaxReserve / 16);
        }
        *rows = std::move(copied);
        return kDbOk;
    }

    DbStatus Commit(Failure* failure) override {
        if (sqlite3_get_autocommit(db_.get())) return kDbOk;
        int rc = sqlite3_exec(db_.get(), "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return kDbOk;
        if ((rc & 0xff) == SQLITE_BUSY) {
            // The transaction is still open: the commit can be tried again.
            return Fail(failure, kDbRecordLocked, sqlite3_errmsg(db_.get()));
        }
        return Failed(rc, true, failure);
    }

    char ServerKind() const override { return kServerKindSqlite; }

    // A file has no session list to show the name in.
    DbStatus SetName(const std::string&, Failure*) override { return kDbOk; }

private:
    static int Progress(void* self) { return Clock::now() > static_cast<SqliteConnection*>(self)->deadline_ ? 1 : 0; }

    DbStatus Failed(int rc, bool writes, Failure* failure) {
        std::string message = sqlite3_errmsg(db_.get());
        DbStatus status = StatusOf(rc, message.c_str(), writes);
        if ((rc & 0xff) == SQLITE_INTERRUPT) message = "statement time-out: " + message;
        RollBack();
        return Fail(failure, status, message);
    }

public:
    void RollBack() override {
        if (!sqlite3_get_autocommit(db_.get())) sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    }

private:
    static constexpr std::size_t kMaxReserve = 1 << 20;

    DbPtr db_;
    std::size_t lastBytes_ = 0, lastValues_ = 0;
    int statementMs_ = 0;
    Clock::time_point deadline_{};
};

}  // namespace

std::unique_ptr<Connection> OpenSqlite(const Login& login, Failure* failure) {
    DbPtr db;
    if (OpenFile(login.database, &db, failure) != kDbOk) return nullptr;
    const std::string denied = "log-in failed for user \"" + login.user + "\"";
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db.get(), "select pwhash from staff_accounts where username = ?", -1, &raw, nullptr);
    StmtPtr stmt(raw);
    if (rc != SQLITE_OK) {
        // Only a readable file without the accounts table has no accounts;
        // a file that is no database (or cannot be read) says so.
        const char* message = sqlite3_errmsg(db.get());
        DbStatus status = StatusOf(sqlite3_extended_errcode(db.get()), message, false);
        if (status == kDbUnknownTable) {
            Fail(failure, kDbLoginFailed, denied + ": the database has no staff accounts");
        } else {
            Fail(failure, status, "cannot read database \"" + login.database + "\": " + message);
        }
        return nullptr;
    }
    std::string user = Upper(login.user);
    sqlite3_bind_text(stmt.get(), 1, user.c_str(), static_cast<int>(user.size()), SQLITE_TRANSIENT);
    rc = sqlite3_step(stmt.get());
    bool known = rc == SQLITE_ROW;
    std::string hash = known ? reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)) : "";
    stmt.reset();
    if (!known && rc != SQLITE_DONE) {
        Fail(failure, StatusOf(rc, sqlite3_errmsg(db.get()), false), sqlite3_errmsg(db.get()));
        return nullptr;
    }
    if (!known) BurnVerify(login.password);
    const std::string file = DatabaseFilePath(login.database);
    const bool verified = known && AlreadyVerified(file, user, login.password, hash);
    if (!known || (!verified && !VerifyPassword(hash, login.password))) {
        Fail(failure, kDbLoginFailed, denied);
        return nullptr;
    }
    if (!verified) {
        // A hash of older parameters is replaced now that the password is
        // known to be right; should the file refuse the write, the old one
        // keeps working.
        std::string rehashed;
        if (NeedsRehash(hash) && HashPassword(login.password, &rehashed)) {
            rc = sqlite3_prepare_v2(db.get(), "update staff_accounts set pwhash = ? where username = ?", -1, &raw,
                                    nullptr);
            stmt.reset(raw);
            if (rc == SQLITE_OK) {
                sqlite3_bind_text(stmt.get(), 1, rehashed.c_str(), static_cast<int>(rehashed.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(stmt.get(), 2, user.c_str(), static_cast<int>(user.size()), SQLITE_TRANSIENT);
                if (sqlite3_step(stmt.get()) == SQLITE_DONE && sqlite3_changes(db.get()) == 1) hash = rehashed;
            }
            stmt.reset();
        }
        RememberVerified(file, user, login.password, hash);
    }
    return std::make_unique<SqliteConnection>(std::move(db));
}

DbStatus ListSqliteFiles(std::vector<std::string>* names, Failure*) {
    std::string dir = DataDirectory();
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return kDbOk;  // no directory yet: no files
    std::vector<std::string> found;
    while (dirent* e = ::readdir(d)) {
        std::string file = e->d_name;
        if (file.size() <= 3 || file.compare(file.size() - 3, 3, ".db") != 0) continue;
        std::string name = file.substr(0, file.size() - 3);
        struct stat st;
        if (IsValidDatabaseName(name) && ::stat((dir + "/" + file).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            found.push_back(name);
        }
    }
    ::closedir(d);
    std::sort(found.begin(), found.end());
    names->insert(names->end(), found.begin(), found.end());
    return kDbOk;
}

}  // namespace sqlclient::detail

namespace sqlclient {
namespace {

using detail::Fail;
using detail::Failure;

// Keeps the message of a failure for DbErrorText.
DbStatus Report(Failure failure, DbStatus status) {
    if (status != kDbOk) {
        if (failure.status != status) failure = Failure{status, ""};
        detail::RecordFailure(failure);
    }
    return status;
}

// Reports the failure of a SQLite call on an administration handle, with
// SQLite's own text for it.
DbStatus ReportSqlite(sqlite3* db, int rc, bool writes, const std::string& what) {
    const std::string message = what + ": " + sqlite3_errmsg(db);
    const DbStatus status = detail::StatusOf(rc, sqlite3_errmsg(db), writes);
    return Report({status, message}, status);
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool IsValidAccountName(const std::string& name) {
    if (name.size() < 2 || name.size() > 31 || !IsAsciiLetter(name[0])) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_'; });
}

DbStatus CreateDatabase(const std::string& name) {
    Failure failure;
    if (!IsValidDatabaseName(name)) {
        return Report({kDbBadDatabaseName, "\"" + name + "\" is not a valid database name (" + kDatabaseNameRule + ")"},
                      kDbBadDatabaseName);
    }
    std::string dir = DataDirectory();
    // Each missing folder of the path, private to the user.
    for (std::size_t at = dir.find('/', 1);; at = dir.find('/', at + 1)) {
        std::string part = dir.substr(0, at);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return Report({kDbIoError, "cannot create " + part + ": " + std::strerror(errno)}, kDbIoError);
        }
        if (at == std::string::npos) break;
    }
    // One that exists already open to others is made private first, or the
    // file is not made there.
    if (std::string why; !MakeDataDirectoryPrivate(&why)) return Report({kDbIoError, why}, kDbIoError);
    std::string path = DatabaseFilePath(name);
    int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return Report({kDbDatabaseExists, "database \"" + name + "\" exists already"}, kDbDatabaseExists);
        return Report({kDbIoError, "cannot create " + path + ": " + std::strerror(errno)}, kDbIoError);
    }
    ::close(fd);
    detail::DbPtr db;
    DbStatus status = detail::OpenFile(name, &db, &failure);
    if (status == kDbOk) status = detail::Exec(db.get(), "PRAGMA journal_mode=WAL", &failure);
    if (status == kDbOk) {
        status = detail::Exec(db.get(),
                              "create table staff_accounts (username text primary key not null, "
                              "pwhash text not null)",
                              &failure);
    }
    if (status != kDbOk) {
        // Nothing of a database that could not be made stays behind: the
        // file and the journals SQLite made beside it.
        db.reset();
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) ::unlink((path + suffix).c_str());
    }
    return Report(failure, status);
}

DbStatus AddAccount(const std::string& database, const std::string& user, const std::string& password) {
    if (!IsValidAccountName(user) || password.empty()) {
        return Report({kDbBadArgument,
                       "an account needs a user name of 2 to 31 characters (a letter, then "
                       "letters, digits or \"_\") and a password"},
                      kDbBadArgument);
    }
    Failure failure;
    detail::DbPtr db;
    if (DbStatus s = detail::OpenFile(database, &db, &failure); s != kDbOk) return Report(failure, s);
    std::string hash;
    if (!detail::HashPassword(password, &hash)) {
        return Report({kDbIoError, "cannot hash the password of account " + detail::Upper(user)}, kDbIoError);
    }
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db.get(), "insert into staff_accounts (username, pwhash) values (?, ?)", -1, &raw,
                           nullptr) != SQLITE_OK) {
        return ReportSqlite(db.get(), sqlite3_extended_errcode(db.get()), true,
                            "cannot add an account to staff_accounts");
    }
    detail::StmtPtr stmt(raw);
    std::string upper = detail::Upper(user);
    sqlite3_bind_text(stmt.get(), 1, upper.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt.get(), 2, hash.c_str(), -1, SQLITE_TRANSIENT);
    int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_DONE) return kDbOk;
    DbStatus status = detail::StatusOf(rc, sqlite3_errmsg(db.get()), true);
    if (status == kDbDuplicateKey)
        return Report({kDbAccountExists, "account " + upper + " exists already"}, kDbAccountExists);
    return ReportSqlite(db.get(), rc, true, "cannot add account " + upper);
}

DbStatus RemoveAccount(const std::string& database, const std::string& user) {
    Failure failure;
    detail::DbPtr db;
    if (DbStatus s = detail::OpenFile(database, &db, &failure); s != kDbOk) return Report(failure, s);
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db.get(), "delete from staff_accounts where username = ?", -1, &raw, nullptr) != SQLITE_OK) {
        return ReportSqlite(db.get(), sqlite3_extended_errcode(db.get()), true,
                            "cannot remove an account from staff_accounts");
    }
    detail::StmtPtr stmt(raw);
    std::string upper = detail::Upper(user);
    sqlite3_bind_text(stmt.get(), 1, upper.c_str(), -1, SQLITE_TRANSIENT);
    int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_DONE) return ReportSqlite(db.get(), rc, true, "cannot remove account " + upper);
    if (sqlite3_changes(db.get()) == 1) return kDbOk;
    return Report({kDbNoSuchAccount, "no account " + upper}, kDbNoSuchAccount);
}

DbStatus ListAccounts(const std::string& database, std::vector<std::string>* users) {
    users->clear();
    Failure failure;
    detail::DbPtr db;
    if (DbStatus s = detail::OpenFile(database, &db, &failure); s != kDbOk) return Report(failure, s);
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db.get(), "select username from staff_accounts order by username", -1, &raw, nullptr) !=
        SQLITE_OK) {
        return ReportSqlite(db.get(), sqlite3_extended_errcode(db.get()), false,
                            "cannot list the accounts of staff_accounts");
    }
    detail::StmtPtr stmt(raw);
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        users->push_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)));
    }
    if (rc == SQLITE_DONE) return kDbOk;
    users->clear();
    return ReportSqlite(db.get(), rc, false, "cannot list the accounts");
}

}  // namespace sqlclient
