// SPDX-License-Identifier: GPL-3.0-or-later
// The spool's promise that every refused call-log row is written exactly
// once, against the SQLite database and the spool's real files in a data
// folder of the test's own: when the spool file cannot be rewritten after a
// row was written (a full disk), and when a second dialer of the same user
// writes the waiting rows while the first one logs.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/sql_cursor.h"
#include "database/sql_cursor_testing.h"
#include "database/sql_library.h"
#include "database/sql_row.h"
#include "platform/sqlclient/sqlclient_testing.h"
#include "records/records.h"
#include "records/spool_testing.h"
#include "tests/support/fixtures.h"
#include "tests/support/test_database.h"

namespace {

namespace fs = std::filesystem;

// Wider than any name a test logs.
constexpr std::size_t kNameLimit = 255;

constexpr const char* kRefused = "Database Error #3006\nconnection lost\n";

class SpoolTest : public qdtest::WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        static int serial = 0;
        dir_ = fs::temp_directory_path() / ("qd-spool-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
        ASSERT_TRUE(qdtest::MakeDialerDatabase(dir_.string()));
        ForgetCursorLoginForTests();
        ASSERT_EQ(DbInit(DbInitCallback), kDbOk);
        cursor_ = std::make_unique<CSqlCursor>("demo", "demo", "secret");
        ASSERT_TRUE(cursor_->IsConnected());
        // Looked at before a test counts the calls it makes fail.
        records::ForgetCallIdColumns();
        EXPECT_TRUE(records::CallIdColumn(*cursor_));
    }
    void TearDown() override {
        cursor_.reset();
        EXPECT_EQ(DbShutdown(), kDbOk);
        records::FailSpoolRewrites(0);
        records::FailSpoolAppends(0);
        records::SetSpoolRemoveHook({});
        sqlclient::ClearFaults();
        std::error_code ec;
        fs::remove_all(dir_, ec);
        ForgetCursorLoginForTests();
        WinTest::TearDown();
    }

    static records::CallLogRow Row(const std::string& name) {
        records::CallLogRow row;
        row.database = CSqlCursor::GetLoginDatabase();
        row.staffRep = CSqlCursor::GetLoginUser();
        row.name = name;
        row.phnum = "6125550123";
        row.calldate = "3/5/2007";
        row.calltime = "9:5";
        row.origin = records::kOriginIncoming;
        return row;
    }
    // A call the database refuses: it waits in the spool. Its error is
    // shown when it is the first of an outage.
    void Refuse(const std::string& name, bool shown = true) {
        if (shown) boxes->Expect(kRefused);
        sqlclient::InjectFault(sqlclient::FaultOp::Execute, sqlclient::kDbServerUnavailable, 1, "connection lost");
        ASSERT_EQ(records::LogCall(*cursor_, Row(name)), 0);
        ASSERT_TRUE(boxes->Done());
    }
    // How many times each name is in calllog.
    std::map<std::string, int> Logged() {
        std::map<std::string, int> logged;
        SqlRow row({SqlColumn::Text(kNameLimit)});
        EXPECT_EQ(cursor_->Read("select name from calllog", row), kDbOk);
        while (row.Fetch() == kDbOk) ++logged[row.Text(1)];
        return logged;
    }

    fs::path dir_;
    std::unique_ptr<CSqlCursor> cursor_;
};

// A full disk: the spool takes nothing and the database refuses the row.
// The row is held in memory, and written once when the database or the
// spool takes rows again.
TEST_F(SpoolTest, ARowNeitherWrittenNorSpooledIsHeldUntilItCanBeWritten) {
    struct Case {
        const char* name;
        int failingAppends;  // the spool stays full for this many appends
    };
    const Case cases[] = {
        {"the spool takes rows again first", 1},
        {"the database takes rows while the spool is still full", 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<records::CallLogRow> unkept;
        records::FailSpoolAppends(c.failingAppends);
        boxes->Expect(kRefused);
        sqlclient::InjectFault(sqlclient::FaultOp::Execute, sqlclient::kDbServerUnavailable, 1, "connection lost");
        EXPECT_EQ(records::LogCall(*cursor_, Row("Held"), &unkept), 0);
        ASSERT_TRUE(boxes->Done());
        ASSERT_EQ(unkept.size(), 1u);
        EXPECT_TRUE(trace->Contains("MF: Call record kept in memory until it can be written.\n"));
        EXPECT_TRUE(trace->Contains("MF: Call Not Logged, 1 waiting.\n"));
        EXPECT_EQ(records::LogCall(*cursor_, Row("Next"), &unkept), 1);
        EXPECT_TRUE(unkept.empty());
        EXPECT_EQ(records::WriteWaitingRows(*cursor_, &unkept), 0);
        const std::map<std::string, int> once = {{"Held", 1}, {"Next", 1}};
        EXPECT_EQ(Logged(), once);
        EXPECT_TRUE(records::WaitingRows().empty());
        records::FailSpoolAppends(0);
        EXPECT_EQ(cursor_->ExecuteStatement("delete from calllog"), kDbOk);
        EXPECT_EQ(cursor_->CommitWithRetry(), kDbOk);
    }
}

// A call that ends while the waiting rows are written (inside a database
// question's event loop, played here by the removal hook) is logged, and
// leaves the waiting rows to the writing already under way.
TEST_F(SpoolTest, ACallLoggedDuringTheWritingOfTheWaitingRowsWritesEachRowOnce) {
    Refuse("A");
    Refuse("B", false);
    bool nested = false;
    records::SetSpoolRemoveHook([&] {
        if (nested) return;
        nested = true;
        EXPECT_EQ(records::LogCall(*cursor_, Row("C")), 1);
    });
    EXPECT_EQ(records::WriteWaitingRows(*cursor_), 2);
    records::SetSpoolRemoveHook({});
    EXPECT_TRUE(nested);
    const std::map<std::string, int> once = {{"A", 1}, {"B", 1}, {"C", 1}};
    EXPECT_EQ(Logged(), once);
    EXPECT_TRUE(records::WaitingRows().empty());
}

TEST_F(SpoolTest, ARowWrittenWhileTheSpoolCannotBeRewrittenIsNotWrittenAgain) {
    struct Case {
        const char* name;
        int after;  // rewrites that succeed first
        int count;  // rewrites that fail then
    };
    const Case cases[] = {
        {"the new row's removal fails", 0, 1},
        {"the waiting row's removal fails", 1, 1},
        {"the disk stays full", 0, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Refuse("Waiting");
        records::FailSpoolRewrites(c.count, c.after);
        for (const char* name : {"First", "Second", "Third"}) EXPECT_EQ(records::LogCall(*cursor_, Row(name)), 1);
        EXPECT_EQ(records::WriteWaitingRows(*cursor_), 0);
        const std::map<std::string, int> once = {{"First", 1}, {"Second", 1}, {"Third", 1}, {"Waiting", 1}};
        EXPECT_EQ(Logged(), once);
        EXPECT_TRUE(records::WaitingRows().empty());
        // Room again: the rows written are gone for good with the next rewrite.
        records::FailSpoolRewrites(0);
        EXPECT_EQ(records::LogCall(*cursor_, Row("Later")), 1);
        EXPECT_FALSE(fs::exists(records::SpoolPath()));
        ASSERT_EQ(Logged().size(), 5u);
        for (const auto& [name, times] : Logged()) EXPECT_EQ(times, 1) << name;
        EXPECT_EQ(cursor_->ExecuteStatement("delete from calllog"), kDbOk);
        EXPECT_EQ(cursor_->CommitWithRetry(), kDbOk);
    }
}

// The text of a file, or empty.
std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A spool another local user could have written (or planted) is not read:
// its rows are not logged, and the file is left as it is.
TEST_F(SpoolTest, ASpoolThatIsNotTheUsersOwnPrivateFileIsNotRead) {
    constexpr uid_t kSelf = static_cast<uid_t>(-1);
    constexpr uid_t kNobody = 65534;
    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner;
        bool read;
    };
    const Case cases[] = {
        {"the user's own and private", 0600, kSelf, true},
        {"readable by the group", 0640, kSelf, false},
        {"writable by others", 0602, kSelf, false},
        {"another user's", 0600, kNobody, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.owner != kSelf && ::geteuid() != 0) continue;  // only root can give a file away
        Refuse("Planted");
        const std::string spool = records::SpoolPath();
        const std::string text = FileText(spool);
        ASSERT_FALSE(text.empty());
        ASSERT_EQ(::chmod(spool.c_str(), c.mode), 0);
        ASSERT_EQ(::chown(spool.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
        EXPECT_EQ(records::WaitingRows().size(), c.read ? 1u : 0u);
        EXPECT_EQ(records::WriteWaitingRows(*cursor_), c.read ? 1 : 0);
        EXPECT_EQ(Logged().count("Planted"), c.read ? 1u : 0u);
        if (!c.read) {
            EXPECT_EQ(FileText(spool), text);
            EXPECT_TRUE(trace->Contains("MF: " + spool + " is not a private file of the user; not used.\n"));
        }
        fs::remove(spool);
        EXPECT_EQ(cursor_->ExecuteStatement("delete from calllog"), kDbOk);
        EXPECT_EQ(cursor_->CommitWithRetry(), kDbOk);
    }
}

// A FIFO in place of any of the spool's files holds nothing up: the
// waiting row is written, set aside or kept, and the next call is logged.
TEST_F(SpoolTest, AFifoInPlaceOfASpoolFileHoldsNothingUp) {
    constexpr unsigned kGiveUpSeconds = 60;  // a hang ends the test here
    ::alarm(kGiveUpSeconds);
    for (const char* file : {"calllog.spool", "calllog.spool.new", "calllog.rejected", "calllog.spool.lock"}) {
        SCOPED_TRACE(file);
        const fs::path fifo = dir_ / file;
        std::error_code ec;
        fs::remove(fifo, ec);  // the lock file stays from the cases before
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::vector<records::CallLogRow> unkept;
        boxes->Expect(kRefused);
        sqlclient::InjectFault(sqlclient::FaultOp::Execute, sqlclient::kDbServerUnavailable, 1, "connection lost");
        EXPECT_EQ(records::LogCall(*cursor_, Row("Waiting"), &unkept), 0);
        // Refused for what it holds: the row is to be set aside.
        boxes->Expect("Database Error #3001\nvalue out of range\n");
        sqlclient::InjectFault(sqlclient::FaultOp::Execute, sqlclient::kDbSqlError, 1, "value out of range");
        records::WriteWaitingRows(*cursor_, &unkept);
        EXPECT_TRUE(boxes->Done());
        EXPECT_EQ(records::LogCall(*cursor_, Row("Next"), &unkept), 1);
        EXPECT_EQ(Logged()["Next"], 1);
        EXPECT_LE(Logged()["Waiting"], 1);
        fs::remove(fifo, ec);
        for (const char* left : {"calllog.spool", "calllog.rejected"}) fs::remove(dir_ / left, ec);
        EXPECT_EQ(cursor_->ExecuteStatement("delete from calllog"), kDbOk);
        EXPECT_EQ(cursor_->CommitWithRetry(), kDbOk);
    }
    ::alarm(0);
}

// Waits up to ms for a byte on fd; false when none came.
bool WaitForByte(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    char byte = 0;
    return ::poll(&p, 1, ms) == 1 && ::read(fd, &byte, 1) == 1;
}

TEST_F(SpoolTest, TwoDialersOfOneUserWriteEachRowOnce) {
    Refuse("Waiting");
    // No connection is open across the fork: each process makes its own.
    cursor_.reset();
    EXPECT_EQ(DbShutdown(), kDbOk);
    int inserted[2];  // the child has written its row and not yet taken it out
    int done[2];      // the parent has written the waiting rows
    ASSERT_EQ(::pipe(inserted), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The first dialer logs a call and stops between its insert and the
        // removal, until the second one is done or has had time enough.
        bool paused = false;
        records::SetSpoolRemoveHook([&paused, toParent = inserted[1], fromParent = done[0]] {
            if (paused) return;
            paused = true;
            (void)!::write(toParent, "i", 1);
            WaitForByte(fromParent, 500);
        });
        if (DbInit(DbInitCallback) != kDbOk) ::_exit(1);
        CSqlCursor cursor("demo", "demo", "secret");
        const int logged = cursor.IsConnected() ? records::LogCall(cursor, Row("Child")) : 0;
        ::_exit(logged == 1 ? 0 : 1);
    }
    // The second dialer writes the waiting rows meanwhile.
    ASSERT_TRUE(WaitForByte(inserted[0], 10000));
    ASSERT_EQ(DbInit(DbInitCallback), kDbOk);
    cursor_ = std::make_unique<CSqlCursor>("demo", "demo", "secret");
    records::WriteWaitingRows(*cursor_);
    (void)!::write(done[1], "d", 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (int fd : {inserted[0], inserted[1], done[0], done[1]}) ::close(fd);
    const std::map<std::string, int> once = {{"Child", 1}, {"Waiting", 1}};
    EXPECT_EQ(Logged(), once);
    EXPECT_TRUE(records::WaitingRows().empty());
}

}  // namespace
