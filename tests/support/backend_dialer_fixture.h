// SPDX-License-Identifier: GPL-3.0-or-later
// The dialer as the program runs it (DialerTest) on a product database of
// either backend: a data folder of the test's own holding the database
// "demo", a SQLite file there or, on a PostgreSQL server, a database of its
// own that a service file names "demo"; the product's tables and one staff
// account (DEMO on SQLite, a name unique on the server otherwise).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/sqlclient/sqlclient.h"
#include "tests/support/backend_database.h"
#include "tests/support/dialer_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/admin/admin_backend.h"

struct pg_conn;  // the PostgreSQL client library's connection

namespace qdtest {

// Another connection that keeps every write to a table of the test
// database waiting while it lives: on a server the administrator, who owns
// the tables, locks it in exclusive mode; on SQLite a staff member's write
// (a statement on that table) is left uncommitted, which holds the file.
// When it goes the write is rolled back and the lock given up. A step that
// fails fails the running test.
class TableHold {
public:
    TableHold(const PgTarget* server, const std::string& database, const std::string& connect, const std::string& table,
              const std::string& sqliteWrite);
    ~TableHold();
    TableHold(const TableHold&) = delete;
    TableHold& operator=(const TableHold&) = delete;

private:
    struct PgFinish {
        void operator()(pg_conn* c) const;
    };
    std::unique_ptr<pg_conn, PgFinish> owner_;
    sqlclient::DbHandle staff_ = 0;
};

class BackendDialerTest : public DialerTest, public ::testing::WithParamInterface<Backend> {
protected:
    // Makes the data folder (a temporary folder named from folder) and the
    // database; on a server the staff account is "<userLead><tag>" and the
    // database "<databaseLead><tag>". Skips the test when it needs a server
    // and none is named.
    void MakeDatabase(const std::string& folder, const std::string& userLead, const std::string& databaseLead);
    // Undoes MakeDatabase, taking the accounts AddAccount made on the server too.
    void RemoveDatabase();
    // Another staff account on the test database, its password "SECRET" as
    // the dialer sends it: sqliteName on SQLite, "<userLead><tag>" on a
    // server (the tag MakeDatabase gave the first). Returns its name.
    std::string AddAccount(const std::string& sqliteName, const std::string& userLead);
    // Holds a table of the test database (see TableHold) until the result goes.
    std::unique_ptr<TableHold> Hold(const std::string& table, const std::string& sqliteWrite) const {
        return std::make_unique<TableHold>(pg_ ? &server_ : nullptr, database_, ConnectText(), table, sqliteWrite);
    }

    std::string ConnectText() const { return "DEMO/" + user_ + "/SECRET"; }
    // The log-in on the dialer's command line as a user types it: lower case.
    std::string LoginLine(const std::string& password = "secret") const {
        return "/Login /Ldemo/" + Lower(user_) + "/" + password;
    }
    // An account name as a user types it (the dialer sends it in upper case).
    static std::string Lower(std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return text;
    }
    // Statements on the test database, outside the dialer: as the
    // administrator on PostgreSQL (staff may not write others' rows).
    void Sql(const std::vector<std::string>& statements);

    TempFolder dir_;
    std::string user_, database_;
    PgTarget server_;
    std::unique_ptr<AdminBackend> pg_;

private:
    std::string tag_;
    std::vector<std::string> otherAccounts_;
};

}  // namespace qdtest
