// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/dialogs/db_fixture.h"

#include <algorithm>
#include <cctype>

namespace qdtest {

void DatabaseUiTest::SetUp() {
    UiTest::SetUp();
    database_.Make(GetParam());
    // A skip or fatal failure inside Make only returns from Make, so SetUp has to stop here itself
    // before it uses the database.
    if (IsSkipped() || HasFatalFailure()) return;
    user = database_.AddAccount("TESTER", "secret");
    db = std::make_unique<CSqlCursor>(database_.Name().c_str(), user.c_str(), "secret");
    ASSERT_TRUE(db->IsConnected());
    // staff_rep holds the upper-case log-in name, so tests must compare rows with this form.
    std::transform(user.begin(), user.end(), user.begin(), [](unsigned char c) { return std::toupper(c); });
    ASSERT_EQ(CSqlCursor::GetLoginUser(), user);
    trace->Clear();
}

void DatabaseUiTest::TearDown() {
    // Disconnected before the database it uses is removed.
    db.reset();
    database_.Remove();
    UiTest::TearDown();
}

void DatabaseUiTest::WriteAsOwner(const std::string& statement) {
    std::string error;
    ASSERT_TRUE(database_.RunAsOwner({statement}, &error)) << error << "\n" << statement;
}

}  // namespace qdtest
