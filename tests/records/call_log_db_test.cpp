// The call log's statements on both backends: a SQLite file and, when
// QD_TEST_PG_HOST names a server, PostgreSQL, where dates are real dates and
// a text must be valid UTF-8. The caller-ID lookup finds the most recent real
// name, names survive quotes and bad bytes, and a refused row waits in the
// spool until it is written once.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/schema.h"
#include "database/sql_cursor.h"
#include "platform/sqlclient/admin.h"
#include "platform/sqlclient/sqlclient_testing.h"
#include "records/records.h"
#include "tests/support/fixtures.h"
#include "tools/admin/admin_backend.h"

namespace {

enum class Backend { kSqlite, kPostgres };

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

class CallLogDbTest : public qdtest::WinTest, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        WinTest::SetUp();
        CSqlCursor::ForgetLoginForTests();
        static int serial = 0;
        ++serial;
        dir_ = std::filesystem::temp_directory_path() /
               ("qd-calllog-" + std::to_string(getpid()) + "-" + std::to_string(serial));
        std::filesystem::create_directories(dir_);
        sqlclient::SetDataDirectory(dir_.string());
        sqlclient::SetHashStrength(sqlclient::HashStrength::Minimum);
        std::string error;
        std::vector<std::string> statements;
        if (GetParam() == Backend::kPostgres) {
            if (Env("QD_TEST_PG_HOST").empty())
                GTEST_SKIP() << "QD_TEST_PG_HOST not set: no PostgreSQL server to test on";
            if (!Env("QD_TEST_PG_PASSWORD").empty()) setenv("PGPASSWORD", Env("QD_TEST_PG_PASSWORD").c_str(), 1);
            database_ = "qdc_" + std::to_string(getpid()) + "_" + std::to_string(serial);
            user_ = "C" + std::to_string(getpid()) + "_" + std::to_string(serial);
            PgTarget target{Env("QD_TEST_PG_HOST"), Env("QD_TEST_PG_PORT"), Env("QD_TEST_PG_USER")};
            admin_ = MakePgBackend(database_, target);
            statements = CreateStatements(SchemaBackend::kPostgres);
            std::ofstream conf(dir_ / "databases.conf");
            conf << "[" << database_ << "]\nbackend=postgresql\nhost=" << target.host << "\n";
            if (!target.port.empty()) conf << "port=" << target.port << "\n";
            conf << "dbname=" << database_ << "\n";
            conf.close();
            setenv("QD_DATABASES_CONF", (dir_ / "databases.conf").c_str(), 1);
        } else {
            database_ = "calls";
            user_ = "TESTER";
            admin_ = MakeSqliteBackend(database_);
            statements = CreateStatements(SchemaBackend::kSqlite);
            unsetenv("QD_DATABASES_CONF");
        }
        ASSERT_TRUE(admin_->CreateDatabase(&error)) << error;
        ASSERT_TRUE(admin_->Run(statements, &error)) << error;
        ASSERT_TRUE(admin_->AddAccount(user_, "SECRET", &error)) << error;
        DbInit(DbInitCallback);
        cursor_ = std::make_unique<CSqlCursor>(database_.c_str(), user_.c_str(), "secret");
        ASSERT_TRUE(cursor_->IsConnected());
    }
    void TearDown() override {
        cursor_.reset();
        DbShutdown();
        sqlclient::ClearFaults();
        if (admin_ && GetParam() == Backend::kPostgres) {
            std::string error;
            admin_->RemoveAccount(user_, &error);
        }
        admin_.reset();
        unsetenv("QD_DATABASES_CONF");
        sqlclient::SetDataDirectory("");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        CSqlCursor::ForgetLoginForTests();
        WinTest::TearDown();
    }

    records::CallLogRow Row(const std::string& name, const std::string& phnum, const std::string& date,
                            const std::string& time) const {
        records::CallLogRow row;
        row.database = CSqlCursor::GetLoginDatabase();
        row.staffRep = CSqlCursor::GetLoginUser();
        row.name = name;
        row.phnum = phnum;
        row.calldate = date;
        row.calltime = time;
        row.origin = records::kOriginIncoming;
        row.calllen = 5;
        return row;
    }
    std::string LookUp(const std::string& number, const std::string& fromNetwork = "NETWORK") {
        std::string name = fromNetwork;
        records::LookUpCallerName(*cursor_, number, &name);
        return name;
    }
    // The names logged, in the order of their time.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        cursor_->ExecuteStatement("select name from calllog order by calldate, calltime, name");
        cursor_->CommitWithRetry();
        char name[256] = {};
        DbBindColumn(cursor_->Handle(), 1, kBindText, name, sizeof name, 0, nullptr, nullptr);
        while (DbFetch(cursor_->Handle()) == 0) names.push_back(name);
        return names;
    }

    std::filesystem::path dir_;
    std::string database_;
    std::string user_;
    std::unique_ptr<AdminBackend> admin_;
    std::unique_ptr<CSqlCursor> cursor_;
};

TEST_P(CallLogDbTest, TheLookupFindsTheMostRecentRealName) {
    // Dates and times whose texts sort otherwise than they do in time.
    for (const records::CallLogRow& r :
         {Row("Old Name", "6125550123", "3/1/2006", "10:0"), Row("ACME CORP", "6125550123", "12/31/2006", "23:59"),
          Row("Name Unavailable", "6125550123", "1/2/2007", "9:5"), Row("", "6125550123", "1/3/2007", "9:5"),
          Row("Morning", "6125550199", "1/5/2007", "9:5"), Row("Later", "6125550199", "1/5/2007", "10:0")}) {
        ASSERT_EQ(records::LogCall(*cursor_, r), 1);
    }
    EXPECT_EQ(LookUp("6125550123"), "ACME CORP");
    EXPECT_EQ(LookUp("6125550199"), "Later");
    EXPECT_EQ(LookUp("6125550100"), "NETWORK");
    // Only this user's calls count (another member's is written by the
    // database's owner: a member may write only their own).
    std::string error;
    ASSERT_TRUE(admin_->Run({"insert into calllog (staff_rep, name, phnum, calldate, calltime) values "
                             "('FRONTDESK', 'Someone Else', '6125550100', '2/1/2007', '8:0')"},
                            &error))
        << error;
    EXPECT_EQ(LookUp("6125550100"), "NETWORK");
    // A number with a quote is a literal like any other.
    EXPECT_EQ(LookUp("x' or '1'='1"), "NETWORK");
}

TEST_P(CallLogDbTest, NamesKeepTheirQuotesAndLoseOnlyTheirBadBytes) {
    ASSERT_EQ(records::LogCall(*cursor_, Row("O'Brien", "6125550123", "3/5/2007", "9:5")), 1);
    // Latin-1 bytes and a cut sequence from a caller-ID name.
    ASSERT_EQ(records::LogCall(*cursor_, Row("Jos\xE9 M\xC3", "6125550124", "3/5/2007", "9:6")), 1);
    ASSERT_EQ(records::LogCall(*cursor_, Row("Z\xC3\xBCrich \xE2\x82\xAC", "6125550125", "3/5/2007", "9:7")), 1);
    EXPECT_EQ(LookUp("6125550123"), "O'Brien");
    EXPECT_EQ(LookUp("6125550124"), "Jos\xEF\xBF\xBD M\xEF\xBF\xBD");
    EXPECT_EQ(LookUp("6125550125"), "Z\xC3\xBCrich \xE2\x82\xAC");
    EXPECT_TRUE(records::WaitingRows().empty());
}

TEST_P(CallLogDbTest, ARefusedRowWaitsAndIsWrittenOnceWithTheNext) {
    boxes->Expect("Database Error #3006\nconnection lost\n");
    sqlclient::InjectFault(sqlclient::FaultOp::Execute, sqlclient::kDbServerUnavailable, 1, "connection lost");
    EXPECT_EQ(records::LogCall(*cursor_, Row("First", "6125550123", "3/5/2007", "9:5")), 0);
    EXPECT_TRUE(boxes->Done());
    // A row of another user waits for that user.
    records::CallLogRow other = Row("Theirs", "6125550124", "3/5/2007", "9:6");
    other.staffRep = "FRONTDESK";
    boxes->Expect("Database Error #3006\nconnection lost\n");
    sqlclient::InjectFault(sqlclient::FaultOp::Execute, sqlclient::kDbServerUnavailable, 1, "connection lost");
    EXPECT_EQ(records::LogCall(*cursor_, other), 0);
    ASSERT_EQ(records::WaitingRows().size(), 2u);
    EXPECT_TRUE(Names().empty());

    EXPECT_EQ(records::LogCall(*cursor_, Row("Second", "6125550125", "3/5/2007", "9:7")), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"First", "Second"}));
    ASSERT_EQ(records::WaitingRows().size(), 1u);
    EXPECT_EQ(records::WaitingRows()[0].staffRep, "FRONTDESK");
    EXPECT_EQ(records::WriteWaitingRows(*cursor_), 0);
    EXPECT_EQ(Names().size(), 2u);
}

TEST_P(CallLogDbTest, ARowRefusedForWhatItHoldsIsSetAsideNotTriedAtEveryCall) {
    for (const char* name : {"Bad", "Good"}) {
        boxes->Expect("Database Error #3006\nconnection lost\n");
        sqlclient::InjectFault(sqlclient::FaultOp::Execute, sqlclient::kDbServerUnavailable, 1, "connection lost");
        EXPECT_EQ(records::LogCall(*cursor_, Row(name, "6125550123", "3/5/2007", "9:5")), 0);
    }
    // The first waiting row is refused for itself: the next one still goes.
    boxes->Expect("Database Error #3001\nvalue out of range\n");
    sqlclient::InjectFault(sqlclient::FaultOp::Execute, sqlclient::kDbSqlError, 1, "value out of range");
    EXPECT_EQ(records::WriteWaitingRows(*cursor_), 1);
    EXPECT_TRUE(boxes->Done());
    EXPECT_EQ(Names(), std::vector<std::string>{"Good"});
    EXPECT_TRUE(records::WaitingRows().empty());
    std::ifstream rejected(dir_ / "calllog.rejected");
    std::string line;
    ASSERT_TRUE(std::getline(rejected, line));
    EXPECT_NE(line.find("\tBad\t6125550123\t"), std::string::npos) << line;
    EXPECT_EQ(records::LogCall(*cursor_, Row("Later", "6125550124", "3/5/2007", "9:6")), 1);
    EXPECT_EQ(Names().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Backends, CallLogDbTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                             return info.param == Backend::kSqlite ? "SQLite" : "PostgreSQL";
                         });

}  // namespace
