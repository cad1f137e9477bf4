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

#include "tests/support/backend_database.h"
#include "tests/support/dialer_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/admin/admin_backend.h"

namespace qdtest {

class BackendDialerTest : public DialerTest, public ::testing::WithParamInterface<Backend> {
protected:
    // Makes the data folder (a temporary folder named from folder) and the
    // database; on a server the staff account is "<userLead><tag>" and the
    // database "<databaseLead><tag>". Skips the test when it needs a server
    // and none is named.
    void MakeDatabase(const std::string& folder, const std::string& userLead, const std::string& databaseLead);
    // Undoes MakeDatabase, taking the other accounts made on the server too.
    void RemoveDatabase(const std::vector<std::string>& otherAccounts = {});

    std::string ConnectText() const { return "DEMO/" + user_ + "/SECRET"; }
    // Statements on the test database, outside the dialer: as the
    // administrator on PostgreSQL (staff may not write others' rows).
    void Sql(const std::vector<std::string>& statements);

    TempFolder dir_;
    std::string user_, database_;
    PgTarget server_;
    std::unique_ptr<AdminBackend> pg_;
};

}  // namespace qdtest
