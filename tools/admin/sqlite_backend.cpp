// SPDX-License-Identifier: GPL-3.0-or-later
// SQLite files: the client library creates the file and keeps its staff
// accounts; the tables are made through an ordinary connection of the
// library, so that its collations are in place, under a short-lived account
// with a random password that is removed again at once.
#include <sodium.h>

#include <cstdio>

#include "platform/sqlclient/admin.h"
#include "platform/sqlclient/sqlclient.h"
#include "tools/admin/admin_backend.h"

namespace {

std::string StatusText(sqlclient::DbStatus status) {
    char text[256] = {};
    // A text that could not be had stays empty; the number says enough.
    static_cast<void>(sqlclient::DbErrorText(status, text, sizeof text));
    return "error " + std::to_string(status) + ": " + text;
}

class SqliteBackend : public AdminBackend {
public:
    explicit SqliteBackend(std::string database) : database_(std::move(database)) {
        // Not looked at: a client that did not start fails the connects,
        // which say so.
        static_cast<void>(sqlclient::DbInit([] { return 1; }));
    }
    ~SqliteBackend() override { static_cast<void>(sqlclient::DbShutdown()); }  // nothing left to do

    [[nodiscard]] std::string Where() const override { return sqlclient::DatabaseFilePath(database_); }

    bool CreateDatabase(std::string* error) override {
        if (!sqlclient::IsValidDatabaseName(database_)) {
            *error = "\"" + database_ + "\" is not a valid database name (" + sqlclient::kDatabaseNameRule + ")";
            return false;
        }
        sqlclient::DbStatus s = sqlclient::CreateDatabase(database_);
        if (s == sqlclient::kDbDatabaseExists) {
            *error = "database " + database_ + " exists already (" + Where() + ")";
            return false;
        }
        if (s != 0) {
            *error = "cannot create " + Where() + ": " + StatusText(s);
            return false;
        }
        return true;
    }

    bool AddAccount(const std::string& user, const std::string& password, std::string* error) override {
        if (!Exists(error)) return false;
        sqlclient::DbStatus s = sqlclient::AddAccount(database_, user, password);
        if (s == sqlclient::kDbAccountExists) {
            *error = "account " + user + " exists already in " + database_;
            return false;
        }
        if (s != 0) {
            *error = "cannot add account " + user + ": " + StatusText(s);
            return false;
        }
        return true;
    }

    bool RemoveAccount(const std::string& user, std::string* error) override {
        if (!Exists(error)) return false;
        sqlclient::DbStatus s = sqlclient::RemoveAccount(database_, user);
        // A missing account counts as a failure, so a mistyped name does not look like a
        // successful removal.
        if (s == sqlclient::kDbNoSuchAccount) {
            *error = "no account " + user + " in " + database_;
            return false;
        }
        if (s != 0) {
            *error = "cannot remove account " + user + ": " + StatusText(s);
            return false;
        }
        return true;
    }

    bool ListAccounts(std::vector<std::string>* users, std::string* error) override {
        if (!Exists(error)) return false;
        sqlclient::DbStatus s = sqlclient::ListAccounts(database_, users);
        if (s != 0) {
            *error = "cannot list the accounts: " + StatusText(s);
            return false;
        }
        return true;
    }

    bool Run(const std::vector<std::string>& statements, std::string* error) override {
        runMetExistingKey_ = false;
        if (!Exists(error)) return false;
        // A throw-away account with a random name and password nobody sees.
        unsigned char raw[16];
        randombytes_buf(raw, sizeof raw);
        char user[32], password[32];
        std::snprintf(user, sizeof user, "QDADMIN_%02X%02X%02X%02X", raw[0], raw[1], raw[2], raw[3]);
        sodium_bin2hex(password, sizeof password, raw + 4, 12);
        sqlclient::DbStatus s = sqlclient::AddAccount(database_, user, password);
        if (s != 0) {
            *error = "cannot open " + Where() + ": " + StatusText(s);
            return false;
        }
        std::string connect = database_ + "/" + user + "/" + password;
        sodium_memzero(password, sizeof password);
        sqlclient::DbHandle h = 0;
        s = sqlclient::DbConnect(&h, connect.c_str(), 0);
        sodium_memzero(connect.data(), connect.size());
        bool ok = s == 0;
        if (!ok) *error = "cannot open " + Where() + ": " + StatusText(s);
        for (std::size_t i = 0; ok && i < statements.size(); ++i) {
            s = sqlclient::DbExecute(h, statements[i].c_str(), 0);
            if (s != 0) {
                *error = StatusText(s) + "\n  in: " + statements[i];
                runMetExistingKey_ = s == sqlclient::kDbDuplicateKey;
                ok = false;
            }
        }
        if (ok && (s = sqlclient::DbCommit(h)) != 0) {
            *error = "commit failed: " + StatusText(s);
            ok = false;
        }
        // Uncommitted work is discarded. A disconnect or removal that fails
        // leaves an account whose password nobody ever saw: no way in.
        if (h != 0) static_cast<void>(sqlclient::DbDisconnect(h));
        static_cast<void>(sqlclient::RemoveAccount(database_, user));
        return ok;
    }

private:
    bool Exists(std::string* error) {
        if (!sqlclient::IsValidDatabaseName(database_)) {
            *error = "\"" + database_ + "\" is not a valid database name (" + sqlclient::kDatabaseNameRule + ")";
            return false;
        }
        std::FILE* f = std::fopen(Where().c_str(), "rb");
        if (f == nullptr) {
            *error =
                "no database " + database_ + " (" + Where() + "); make it with: quillmont-admin create " + database_;
            return false;
        }
        std::fclose(f);
        return true;
    }

    std::string database_;
};

}  // namespace

// The caller owns the result; destroying it through the base pointer shuts the client library
// down.
std::unique_ptr<AdminBackend> MakeSqliteBackend(const std::string& database) {
    return std::make_unique<SqliteBackend>(database);
}
