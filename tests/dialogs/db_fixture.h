// SPDX-License-Identifier: GPL-3.0-or-later
// A window test on a real database made by the administration tool: a
// SQLite file, or, when QD_TEST_PG_HOST names a server, a PostgreSQL
// database of its own. The test's user is logged in (the remembered log-in),
// so the dialogs' own cursors connect; `db` is the test's cursor for
// setting rows up and reading them back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/sql_cursor.h"
#include "tests/support/backend_database.h"
#include "tests/support/ui_fixtures.h"

namespace qdtest {

class DatabaseUiTest : public UiTest, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override;
    void TearDown() override;

    // The writing usage on db.
    void Write(const std::string& statement) { qdtest::Write(*db, statement); }
    // A statement run by the database's owner, who may write other staff
    // members' rows (on a server a staff member writes only their own).
    void WriteAsOwner(const std::string& statement);
    // The reading usage on db, every column as text.
    std::vector<std::vector<std::string>> Read(const std::string& statement, int columns) {
        return qdtest::Read(*db, statement, columns);
    }

    std::unique_ptr<CSqlCursor> db;
    std::string user;  // as logged in: the staff_rep value

private:
    BackendDatabase database_;
};

}  // namespace qdtest
