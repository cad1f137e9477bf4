// SPDX-License-Identifier: GPL-3.0-or-later
// The call log's statements on both backends: a SQLite file and, when
// QD_TEST_PG_HOST names a server, PostgreSQL, where dates are real dates and
// a text must be valid UTF-8. The caller-ID lookup finds the most recent real
// name, names survive quotes and bad bytes, and a refused row waits in the
// spool until it is written once.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "database/sql_cursor.h"
#include "database/sql_row.h"
#include "platform/sqlclient/sqlclient_testing.h"
#include "records/records.h"
#include "records/spool_testing.h"
#include "tests/support/backend_database.h"

namespace {

using qdtest::Backend;

// Wider than any name a test logs.
constexpr std::size_t kNameLimit = 255;

class CallLogDbTest : public qdtest::BackendCursorTest {
protected:
    void SetUp() override {
        // Each test's database is new, whatever its name.
        records::ForgetCallIdColumns();
        BackendCursorTest::SetUp();
        // Looked at before a test counts the calls it makes fail.
        if (cursor) {
            EXPECT_TRUE(records::CallIdColumn(*cursor));
        }
    }
    void TearDown() override {
        records::SetSpoolRemoveHook({});
        sqlclient::ClearFaults();
        BackendCursorTest::TearDown();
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
        records::LookUpCallerName(*cursor, number, &name);
        return name;
    }
    // The names logged, in the order of their time.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        SqlRow row({SqlColumn::Text(kNameLimit)});
        EXPECT_EQ(cursor->Read("select name from calllog order by calldate, calltime, name", row), kDbOk);
        while (row.Fetch() == kDbOk) names.push_back(row.Text(1));
        return names;
    }
};

TEST_P(CallLogDbTest, TheLookupFindsTheMostRecentRealName) {
    // Dates and times whose texts sort otherwise than they do in time.
    for (const records::CallLogRow& r :
         {Row("Old Name", "6125550123", "3/1/2006", "10:0"), Row("ACME CORP", "6125550123", "12/31/2006", "23:59"),
          Row("Name Unavailable", "6125550123", "1/2/2007", "9:5"), Row("", "6125550123", "1/3/2007", "9:5"),
          Row("Morning", "6125550199", "1/5/2007", "9:5"), Row("Later", "6125550199", "1/5/2007", "10:0")}) {
        ASSERT_EQ(records::LogCall(*cursor, r), 1);
    }
    EXPECT_EQ(LookUp("6125550123"), "ACME CORP");
    EXPECT_EQ(LookUp("6125550199"), "Later");
    EXPECT_EQ(LookUp("6125550100"), "NETWORK");
    // Only this user's calls count (another member's is written by the
    // database's owner: a member may write only their own).
    std::string error;
    ASSERT_TRUE(database.RunAsOwner({"insert into calllog (staff_rep, name, phnum, calldate, calltime) values "
                                     "('FRONTDESK', 'Someone Else', '6125550100', '2/1/2007', '8:0')"},
                                    &error))
        << error;
    EXPECT_EQ(LookUp("6125550100"), "NETWORK");
    // A number with a quote is a literal like any other.
    EXPECT_EQ(LookUp("x' or '1'='1"), "NETWORK");
}

TEST_P(CallLogDbTest, NamesKeepTheirQuotesAndLoseOnlyTheirBadBytes) {
    ASSERT_EQ(records::LogCall(*cursor, Row("O'Brien", "6125550123", "3/5/2007", "9:5")), 1);
    // Latin-1 bytes and a cut sequence from a caller-ID name.
    ASSERT_EQ(records::LogCall(*cursor, Row("Jos\xE9 M\xC3", "6125550124", "3/5/2007", "9:6")), 1);
    ASSERT_EQ(records::LogCall(*cursor, Row("Z\xC3\xBCrich \xE2\x82\xAC", "6125550125", "3/5/2007", "9:7")), 1);
    EXPECT_EQ(LookUp("6125550123"), "O'Brien");
    EXPECT_EQ(LookUp("6125550124"), "Jos\xEF\xBF\xBD M\xEF\xBF\xBD");
    EXPECT_EQ(LookUp("6125550125"), "Z\xC3\xBCrich \xE2\x82\xAC");
    EXPECT_TRUE(records::WaitingRows().empty());
}

TEST_P(CallLogDbTest, ARefusedRowWaitsAndIsWrittenOnceWithTheNext) {
    boxes->Expect("Database Error #3006\nconnection lost\n");
    sqlclient::InjectFault(sqlclient::FaultOp::Execute, sqlclient::kDbServerUnavailable, 1, "connection lost");
    EXPECT_EQ(records::LogCall(*cursor, Row("First", "6125550123", "3/5/2007", "9:5")), 0);
    EXPECT_TRUE(boxes->Done());
    // A row of another user waits for that user. The database is still out
    // of reach: the error is traced, not shown again.
    records::CallLogRow other = Row("Theirs", "6125550124", "3/5/2007", "9:6");
    other.staffRep = "FRONTDESK";
    sqlclient::InjectFault(sqlclient::FaultOp::Execute, sqlclient::kDbServerUnavailable, 1, "connection lost");
    EXPECT_EQ(records::LogCall(*cursor, other), 0);
    EXPECT_TRUE(trace->Contains("Database out of reach, errors not shown: 1\n"));
    ASSERT_EQ(records::WaitingRows().size(), 2u);
    EXPECT_TRUE(Names().empty());

    EXPECT_EQ(records::LogCall(*cursor, Row("Second", "6125550125", "3/5/2007", "9:7")), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"First", "Second"}));
    ASSERT_EQ(records::WaitingRows().size(), 1u);
    EXPECT_EQ(records::WaitingRows()[0].staffRep, "FRONTDESK");
    EXPECT_EQ(records::WriteWaitingRows(*cursor), 0);
    EXPECT_EQ(Names().size(), 2u);
}

// A row counts as written only when its insert and the commit after it
// succeeded; the usage's "commit" that follows says nothing about it, but
// for a locked record answered No, whose transaction it commits. A row not
// written waits and is written once with the next call.
TEST_P(CallLogDbTest, ARowIsWrittenOnlyWhenItsInsertAndItsCommitSucceeded) {
    using sqlclient::FaultOp;
    constexpr const char* kLost = "Database Error #3006\nconnection lost\n";
    constexpr const char* kLocked =
        "Another user is using the record you are trying to update.  Would you like to try again?";
    struct Case {
        const char* name;
        FaultOp op;
        int after;  // calls of op that succeed first
        int count;  // calls of op that fail then
        DbStatus status;
        std::vector<std::pair<std::string, int>> boxes;  // text, answer
        int written;
    };
    const Case cases[] = {
        {"the insert fails", FaultOp::Execute, 0, 1, sqlclient::kDbServerUnavailable, {{kLost, win::IDOK}}, 0},
        {"its commit fails", FaultOp::Commit, 0, 1, sqlclient::kDbServerUnavailable, {{kLost, win::IDOK}}, 0},
        {"its commit times out four times",
         FaultOp::Commit,
         0,
         4,
         kDbTimeout,
         {{"Database timeout error,\n", win::IDOK}},
         0},
        {"its commit and the follow-up commit fail",
         FaultOp::Commit,
         0,
         2,
         sqlclient::kDbServerUnavailable,
         {{kLost, win::IDOK}, {kLost, win::IDOK}},
         0},
        {"the usage's \"commit\" fails",
         FaultOp::Execute,
         1,
         1,
         sqlclient::kDbServerUnavailable,
         {{kLost, win::IDOK}},
         1},
        {"the follow-up commit fails", FaultOp::Commit, 1, 1, sqlclient::kDbServerUnavailable, {{kLost, win::IDOK}}, 1},
        {"a locked record answered No, then committed",
         FaultOp::Commit,
         0,
         1,
         kDbRecordLocked,
         {{kLocked, win::IDNO}},
         1},
    };
    int calls = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("Call ") + std::to_string(++calls);
        for (const auto& [text, answer] : c.boxes) boxes->Expect(text, answer);
        sqlclient::InjectFault(c.op, c.status, c.count, "connection lost", c.after);
        EXPECT_EQ(records::LogCall(*cursor, Row(name, "6125550123", "3/5/2007", "9:5")), c.written);
        EXPECT_TRUE(boxes->Done());
        sqlclient::ClearFaults();
        EXPECT_EQ(records::WaitingRows().size(), c.written == 1 ? 0u : 1u);
        EXPECT_EQ(Names().size(), static_cast<std::size_t>(c.written));
        // The next call writes the waiting row with its own, each once.
        EXPECT_EQ(records::LogCall(*cursor, Row("Next", "6125550124", "3/5/2007", "9:6")), 1);
        EXPECT_EQ(Names(), (std::vector<std::string>{name, "Next"}));
        EXPECT_TRUE(records::WaitingRows().empty());
        std::string error;
        ASSERT_TRUE(database.RunAsOwner({"delete from calllog"}, &error)) << error;
    }
}

TEST_P(CallLogDbTest, ARowRefusedForWhatItHoldsIsSetAsideNotTriedAtEveryCall) {
    for (const char* name : {"Bad", "Good"}) {
        // One box for the outage.
        if (std::string(name) == "Bad") boxes->Expect("Database Error #3006\nconnection lost\n");
        sqlclient::InjectFault(sqlclient::FaultOp::Execute, sqlclient::kDbServerUnavailable, 1, "connection lost");
        EXPECT_EQ(records::LogCall(*cursor, Row(name, "6125550123", "3/5/2007", "9:5")), 0);
    }
    // The first waiting row is refused for itself: the next one still goes.
    boxes->Expect("Database Error #3001\nvalue out of range\n");
    sqlclient::InjectFault(sqlclient::FaultOp::Execute, sqlclient::kDbSqlError, 1, "value out of range");
    EXPECT_EQ(records::WriteWaitingRows(*cursor), 1);
    EXPECT_TRUE(boxes->Done());
    EXPECT_EQ(Names(), std::vector<std::string>{"Good"});
    EXPECT_TRUE(records::WaitingRows().empty());
    std::ifstream rejected(database.Dir() / "calllog.rejected");
    std::string line;
    ASSERT_TRUE(std::getline(rejected, line));
    EXPECT_NE(line.find("\tBad\t6125550123\t"), std::string::npos) << line;
    EXPECT_EQ(records::LogCall(*cursor, Row("Later", "6125550124", "3/5/2007", "9:6")), 1);
    EXPECT_EQ(Names().size(), 2u);
}

// The dialer is killed after a row's commit, before the row leaves the
// spool: the next writing of the waiting rows finds the row's call id in
// calllog and skips it.
TEST_P(CallLogDbTest, ARowCommittedByADialerKilledBeforeItLeftTheSpoolIsWrittenOnce) {
    const std::string db = database.Name(), user = CSqlCursor::GetLoginUser();
    const std::string password = CSqlCursor::GetLoginPassword();
    records::CallLogRow row = Row("Killed", "6125550123", "3/5/2007", "9:5");
    row.callId = records::NewCallId();
    // No connection is open across the fork: each process makes its own.
    cursor.reset();
    EXPECT_EQ(DbShutdown(), kDbOk);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        records::SetSpoolRemoveHook([] { ::kill(::getpid(), SIGKILL); });
        if (DbInit(DbInitCallback) != kDbOk) ::_exit(1);
        CSqlCursor own(db.c_str(), user.c_str(), password.c_str());
        if (own.IsConnected()) records::LogCall(own, row);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_EQ(DbInit(DbInitCallback), kDbOk);
    cursor = std::make_unique<CSqlCursor>();
    ASSERT_TRUE(cursor->IsConnected());
    ASSERT_EQ(records::WaitingRows().size(), 1u);
    EXPECT_EQ(Names(), std::vector<std::string>{"Killed"});

    records::WriteWaitingRows(*cursor);
    EXPECT_TRUE(records::WaitingRows().empty());
    EXPECT_EQ(Names(), std::vector<std::string>{"Killed"});
    EXPECT_EQ(Single("select call_id from calllog"), row.callId);
    // Each call's row has an id of its own.
    ASSERT_EQ(
        records::LogCall(*cursor, records::MakeRow(records::CallParty{"Next", "6125550124", "", "", ""}, 0, 5, 2)), 1);
    EXPECT_EQ(Read("select distinct call_id from calllog", 1).size(), 2u);
}

// A calllog made before the call id: where the user may change the table
// (a SQLite file) it gets the column and its index at the first call; on a
// server only its owner may, and rows go in without their id until then.
TEST_P(CallLogDbTest, ACallLogMadeBeforeTheCallIdStillTakesRows) {
    std::string error;
    ASSERT_TRUE(database.RunAsOwner({"drop index calllog_call_id", "alter table calllog drop column call_id"}, &error))
        << error;
    records::ForgetCallIdColumns();
    records::CallLogRow row = Row("Older", "6125550123", "3/5/2007", "9:5");
    row.callId = records::NewCallId();
    EXPECT_EQ(records::LogCall(*cursor, row), 1);
    EXPECT_EQ(records::LogCall(*cursor, Row("Plain", "6125550124", "3/5/2007", "9:6")), 1);
    EXPECT_TRUE(boxes->Done());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Older", "Plain"}));
    EXPECT_EQ(LookUp("6125550123"), "Older");
    if (database.Pg()) {
        EXPECT_TRUE(trace->Contains("MF: calllog has no call_id column: calls are logged without their id.\n"));
        return;
    }
    EXPECT_TRUE(trace->Contains("MF: calllog given its call_id column.\n"));
    EXPECT_EQ(Single("select call_id from calllog where name = 'Older'"), row.callId);
    // The index is unique: the same call is not taken twice.
    EXPECT_EQ(records::LogCall(*cursor, row), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Older", "Plain"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, CallLogDbTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         qdtest::BackendName);

}  // namespace
