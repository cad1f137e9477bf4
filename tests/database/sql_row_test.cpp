// SPDX-License-Identifier: GPL-3.0-or-later
// The row reader on a real SQLite file: texts cut to their limit in
// characters, numbers, dates by their picture and NULLs, a column that
// cannot be bound (nothing is fetched then), a fetch the library fails, and
// the reading usage on a cursor whose statement failed.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/sql_cursor.h"
#include "database/sql_cursor_testing.h"
#include "database/sql_library.h"
#include "database/sql_row.h"
#include "platform/sqlclient/admin.h"
#include "platform/sqlclient/sqlclient_testing.h"
#include "tests/support/fixtures.h"

namespace {

// Two characters of two bytes each, and one of three.
const std::string kE = "\xC3\xA9";
const std::string kEuro = "\xE2\x82\xAC";

class SqlRowTest : public qdtest::WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        ForgetCursorLoginForTests();
        static int serial = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("qd-row-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
        std::filesystem::create_directories(dir_);
        const std::filesystem::path conf = dir_ / "databases.conf";
        std::ofstream(conf).close();
        ::setenv("QD_DATABASES_CONF", conf.c_str(), 1);
        sqlclient::SetDataDirectory(dir_.string());
        sqlclient::SetHashStrength(sqlclient::HashStrength::Minimum);
        ASSERT_EQ(sqlclient::CreateDatabase("qdtest"), kDbOk);
        ASSERT_EQ(sqlclient::AddAccount("qdtest", "TESTER", "SECRET"), kDbOk);
        ASSERT_EQ(DbInit(DbInitCallback), kDbOk);
        ASSERT_EQ(DbConnect(&h_, "QDTEST/TESTER/SECRET", 0), kDbOk);
        for (const char* s : {"create table t (k integer, name text, n integer, f real, d varchar(10), c varchar(5))",
                              "insert into t values (1, 'Ann', 42, 2.75, '3/5/2007', '9:5')",
                              "insert into t values (2, NULL, NULL, NULL, NULL, NULL)"})
            ASSERT_EQ(DbExecute(h_, s, 0), kDbOk) << s;
        ASSERT_EQ(DbCommit(h_), kDbOk);
    }
    void TearDown() override {
        sqlclient::ClearFaults();
        if (h_ != 0) {
            EXPECT_EQ(DbDisconnect(h_), kDbOk);
        }
        EXPECT_EQ(DbShutdown(), kDbOk);
        sqlclient::SetDataDirectory("");
        ::unsetenv("QD_DATABASES_CONF");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        ForgetCursorLoginForTests();
        WinTest::TearDown();
    }
    void Select(const std::string& statement) { ASSERT_EQ(DbExecute(h_, statement.c_str(), 0), kDbOk) << statement; }

    std::filesystem::path dir_;
    DbHandle h_ = 0;
};

TEST_F(SqlRowTest, ReadsEachKindOfColumnAndNullsAsEmptyOrZero) {
    Select("select name, n, f, d, c from t order by k");
    SqlRow row(
        {SqlColumn::Text(10), SqlColumn::Integer(), SqlColumn::Float(), SqlColumn::DateTime(), SqlColumn::DateTime()});
    ASSERT_EQ(row.Bind(h_), kDbOk);
    ASSERT_EQ(row.Fetch(), kDbOk);
    EXPECT_EQ(row.Text(1), "Ann");
    EXPECT_EQ(row.Integer(2), 42);
    EXPECT_EQ(row.Float(3), 2.75f);
    EXPECT_EQ(row.Date(4, "mm/dd/yy"), "03/05/07");
    EXPECT_EQ(row.Date(5, "hh:mi"), "09:05");
    // A number that is no column of that kind reads as nothing.
    EXPECT_EQ(row.Integer(1), 0);
    EXPECT_EQ(row.Text(2), "");
    EXPECT_EQ(row.Text(6), "");

    // The row of NULLs: nothing of the row before it is left over.
    ASSERT_EQ(row.Fetch(), kDbOk);
    EXPECT_EQ(row.Text(1), "");
    EXPECT_EQ(row.Integer(2), 0);
    EXPECT_EQ(row.Float(3), 0.0f);
    EXPECT_EQ(row.Date(4, "mm/dd/yy"), "");
    EXPECT_EQ(row.Fetch(), kDbNoMoreRows);
}

// The limit counts characters, whatever their bytes; a cut never splits one.
TEST_F(SqlRowTest, ATextIsCutToItsLimitInCharacters) {
    const struct {
        std::string stored;
        std::size_t limit;
        std::string read;
    } cases[] = {
        {"abcdef", 3, "abc"},
        {"abc", 3, "abc"},
        {kE + kE + kE + kE, 3, kE + kE + kE},
        {kEuro + "a" + kEuro + kEuro, 2, kEuro + "a"},
        {"", 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_EQ(DbExecute(h_, ("update t set name = '" + c.stored + "' where k = 1").c_str(), 0), kDbOk);
        Select("select name from t where k = 1");
        SqlRow row({SqlColumn::Text(c.limit)});
        ASSERT_EQ(row.Bind(h_), kDbOk);
        ASSERT_EQ(row.Fetch(), kDbOk);
        EXPECT_EQ(row.Text(1), c.read);
    }
}

// A column that cannot be bound would read as empty: the row fetches
// nothing, though the statement has a row, and says which column failed.
TEST_F(SqlRowTest, AColumnThatCannotBeBoundFetchesNothing) {
    Select("select name, n from t where k = 1");
    SqlRow row({SqlColumn::Text(10), SqlColumn::Integer(), SqlColumn::Text(10)});
    EXPECT_EQ(row.Bind(h_), sqlclient::kDbBadArgument);
    EXPECT_EQ(row.FailedColumn(), 3);
    EXPECT_EQ(row.BindStatus(), sqlclient::kDbBadArgument);
    EXPECT_EQ(row.Fetch(), sqlclient::kDbBadArgument);
    EXPECT_EQ(row.Text(1), "");
    // The row is still there for a row that binds.
    SqlRow fits({SqlColumn::Text(10), SqlColumn::Integer()});
    ASSERT_EQ(fits.Bind(h_), kDbOk);
    EXPECT_EQ(fits.FailedColumn(), 0);
    ASSERT_EQ(fits.Fetch(), kDbOk);
    EXPECT_EQ(fits.Text(1), "Ann");
}

TEST_F(SqlRowTest, AFailedFetchEndsTheReadingWithItsStatus) {
    Select("select name from t order by k");
    SqlRow row({SqlColumn::Text(10)});
    ASSERT_EQ(row.Bind(h_), kDbOk);
    sqlclient::InjectFault(sqlclient::FaultOp::Fetch, sqlclient::kDbServerUnavailable);
    EXPECT_EQ(row.Fetch(), sqlclient::kDbServerUnavailable);
    EXPECT_EQ(row.Text(1), "");
}

// The cursor's reading usage: a statement that failed (and was shown) leaves
// the row unbound, so it fetches no rows and no bind is tried on the failure.
TEST_F(SqlRowTest, TheCursorsReadBindsOnlyAfterAStatementThatRan) {
    CSqlCursor cursor("qdtest", "tester", "secret");
    ASSERT_TRUE(cursor.IsConnected());
    SqlRow row({SqlColumn::Integer()});
    ASSERT_EQ(cursor.Read("select n from t where k = 1", row), kDbOk);
    ASSERT_EQ(row.Fetch(), kDbOk);
    EXPECT_EQ(row.Integer(1), 42);
    EXPECT_EQ(row.Fetch(), kDbNoMoreRows);

    sqlclient::InjectFault(sqlclient::FaultOp::Execute, sqlclient::kDbSqlError, 1, "refused");
    boxes->Expect("Database Error #3001\nrefused\n");
    SqlRow failed({SqlColumn::Integer()});
    EXPECT_EQ(cursor.Read("select n from t where k = 1", failed), sqlclient::kDbSqlError);
    EXPECT_EQ(failed.FailedColumn(), 0);
    EXPECT_EQ(failed.Fetch(), kDbNoMoreRows);
    EXPECT_TRUE(boxes->Done());
}

}  // namespace
