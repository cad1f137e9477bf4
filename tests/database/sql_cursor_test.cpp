// SPDX-License-Identifier: GPL-3.0-or-later
// CSqlCursor against a scripted client library: the remembered log-in, the
// calls a connection makes, the retries of a commit and the four messages.
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/sql_cursor.h"
#include "database/sql_cursor_testing.h"
#include "database/sql_library_testing.h"
#include "tests/support/fixtures.h"

namespace {

// The tests here drive CSqlCursor through a table of fake client-library functions instead of a
// real database. Each test sets the results it wants in a Script; the fakes hand them back through
// the global S and note the calls that the tests later compare. The fixture installs the table and
// forgets the remembered log-in before a test, and takes both away after it. Expected message
// boxes must be announced before the step that shows them, because the cursor reports from inside
// its constructor, ExecuteStatement and CommitWithRetry.
struct Script {
    DbStatus connectResult = 0;
    DbStatus executeResult = 0;
    DbStatus disconnectResult = 0;
    std::deque<DbStatus> commits;  // empty: 0
    char serverKind = 1;
    std::string errorText = "backend says no";
    std::vector<std::string> calls;  // every call, in order, with its text argument
    int commitCalls = 0;
};
// The library table holds plain functions with no argument for a context, so the fakes reach the
// running test's script through this pointer. It is set only between SetUp and TearDown; a fake
// that uses it outside that span would dereference null.
Script* S = nullptr;

DbStatus FInit(DbCallback) { return 0; }
DbStatus FShutdown() { return 0; }
// Success gives the handle 7 and failure gives 0, so a test can tell a connected cursor by its
// handle as well as by IsConnected. The whole log-in text is recorded, password included, which
// lets the tests check exactly what was sent.
DbStatus FConnect(DbHandle* h, const char* text, int) {
    S->calls.push_back(std::string("connect ") + text);
    *h = S->connectResult == 0 ? 7 : 0;
    return S->connectResult;
}
DbStatus FDisconnect(DbHandle) {
    S->calls.push_back("disconnect");
    return S->disconnectResult;
}
DbStatus FCursorMode(DbHandle, int mode) {
    S->calls.push_back("mode " + std::to_string(mode));
    return 0;
}
DbStatus FIsolation(DbHandle, const char* level) {
    S->calls.push_back(std::string("isolation ") + level);
    return 0;
}
DbStatus FSetParameter(DbHandle, int p, const char* text, int) {
    S->calls.push_back("set " + std::to_string(p) + " " + text);
    return 0;
}
// Only the first byte of the area is written, and no terminator follows it; the size test keeps an
// empty area untouched.
DbStatus FGetParameter(DbHandle, int p, char* area, int size) {
    S->calls.push_back("get " + std::to_string(p));
    if (size > 0) area[0] = S->serverKind;
    return 0;
}
DbStatus FExecute(DbHandle, const char* text, int) {
    S->calls.push_back(std::string("execute ") + text);
    return S->executeResult;
}
DbStatus FBind(DbHandle, int, int, void*, int, int, std::int16_t*, void*) { return 0; }
DbStatus FFetch(DbHandle) { return 1; }
// Commits are counted and do not appear in calls. The count goes up before the queue is looked at,
// so a commit that finds no scripted result still counts as an attempt and succeeds with 0.
DbStatus FCommit(DbHandle) {
    ++S->commitCalls;
    if (S->commits.empty()) return 0;
    DbStatus s = S->commits.front();
    S->commits.pop_front();
    return s;
}
// The status is ignored: every error gets the same scripted text, cut to the caller's area with
// its terminator kept.
DbStatus FErrorText(DbStatus, char* area, int size) {
    std::snprintf(area, static_cast<std::size_t>(size), "%s", S->errorText.c_str());
    return 0;
}
DbStatus FFormatDate(char*, int, const void*, int, const char*, int) { return 0; }
DbStatus FList(const char*, char*, int) { return 0; }

// The entries are matched to the table's members by position, so their order here must follow the
// declaration of SqlLibrary.
const SqlLibrary kFake = {FInit,      FShutdown,     FConnect,      FDisconnect, FCursorMode,
                          FIsolation, FSetParameter, FGetParameter, FExecute,    FBind,
                          FFetch,     FCommit,       FErrorText,    FFormatDate, FList};

class SqlCursorTest : public qdtest::WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        // The script must be reachable before a cursor is made, since the constructor already
        // calls the library.
        S = &script;
        SetSqlLibrary(&kFake);
        ForgetCursorLoginForTests();
    }
    void TearDown() override {
        SetSqlLibrary(nullptr);
        ForgetCursorLoginForTests();
        // Cursors local to a test body are destroyed before TearDown runs, so their disconnects
        // still find the script; the pointer can be cleared here.
        S = nullptr;
        WinTest::TearDown();
    }
    // Gives the log-in texts alone, in call order. The prefix must stand at position 0, so
    // "disconnect" is not taken for a connect.
    [[nodiscard]] std::vector<std::string> Connects() const {
        std::vector<std::string> out;
        for (const auto& c : script.calls)
            if (c.rfind("connect ", 0) == 0) out.push_back(c.substr(8));
        return out;
    }
    // Nothing the user saw or the trace got holds the password.
    void ExpectNoPassword(const std::string& password) {
        // The search is case-sensitive. The cursor upper-cases what it sends, so a caller that
        // wants both spellings ruled out has to ask twice.
        for (const auto& box : boxes->Shown()) EXPECT_EQ(box.text.find(password), std::string::npos) << box.text;
        for (const auto& line : trace->Lines()) EXPECT_EQ(line.find(password), std::string::npos) << line;
    }
    Script script;
};

TEST_F(SqlCursorTest, ConnectsInUpperCaseAndNamesTheConnection) {
    CSqlCursor c("demo", "alice", "secret");
    EXPECT_TRUE(c.IsConnected());
    EXPECT_EQ(c.Handle(), 7);
    // The order counts as well as the content: other tests pick the "set 3024" call as calls[3],
    // which holds only while three calls come before it.
    std::vector<std::string> expected = {"connect DEMO/ALICE/SECRET", "mode 2", "isolation RL", "set 3024 QD_ALICE",
                                         "get 1003"};
    EXPECT_EQ(script.calls, expected);
    EXPECT_EQ(CSqlCursor::GetLoginDatabase(), "DEMO");
    EXPECT_EQ(CSqlCursor::GetLoginUser(), "ALICE");
    EXPECT_EQ(CSqlCursor::GetLoginPassword(), "SECRET");
    EXPECT_TRUE(trace->Contains("Cursor Successfully Connected.\n"));
}

TEST_F(SqlCursorTest, ServerKind31TurnsNullConcatenationOff) {
    // With the default kind of 1 the last call is "get 1003"; with 31 one more statement follows
    // it.
    script.serverKind = 31;
    CSqlCursor c("demo", "alice", "secret");
    EXPECT_EQ(script.calls.back(), "execute Set CONCAT_NULL_YIELDS_NULL OFF");
}

TEST_F(SqlCursorTest, ALogInIsUsedExactlyAsGiven) {
    // Before any log-in the remembered values are placeholders, not empty.
    EXPECT_FALSE(CSqlCursor::GetLoginUser().empty());
    EXPECT_FALSE(CSqlCursor::LoginValid());
    { CSqlCursor first("sales", "bob", "pw"); }
    constexpr const char* kTooShort = "The database name, user name and password need two characters or more each.";
    struct Case {
        const char* db;
        const char* user;
        const char* pw;
        const char* connect;
        const char* shown;
    } cases[] = {
        // A value too short fails the log-in, never borrows the remembered one.
        {"sales", "carol", "x", nullptr, "SALES/CAROL"},
        {"", nullptr, "", nullptr, "/"},
        {"d", "e", "f", nullptr, "D/E"},
        {"hq", "Dan", "Pass/word", "HQ/DAN/PASS/WORD", nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.db) + "/" + (k.user ? k.user : "null") + "/" + k.pw);
        script.calls.clear();
        // The box names database and user but not the password: for "sales", "carol", "x" it ends
        // in "SALES/CAROL", and for an empty database with a null user only the slash is left.
        if (k.shown) boxes->Expect(std::string("Database Error #401\n") + kTooShort + "\n" + k.shown + "\n");
        CSqlCursor c(k.db, k.user, k.pw);
        EXPECT_EQ(c.IsConnected(), k.connect != nullptr);
        EXPECT_EQ(CSqlCursor::LoginValid(), k.connect != nullptr);
        if (k.connect) {
            EXPECT_EQ(Connects(), std::vector<std::string>{k.connect});
        } else {
            EXPECT_TRUE(Connects().empty());
            EXPECT_EQ(c.Status(), kDbLoginFailed);
            // The refused values have replaced the valid log-in of the step before, so a cursor
            // without arguments makes no attempt and shows no second box.
            CSqlCursor later;  // nothing remembered to connect with
            EXPECT_FALSE(later.IsConnected());
            EXPECT_TRUE(Connects().empty());
        }
        EXPECT_TRUE(boxes->Done());
    }
}

TEST_F(SqlCursorTest, FailedLoginLeavesLaterCursorsUnconnectedUntilOneSucceeds) {
    { CSqlCursor ok("demo", "alice", "secret"); }
    script.calls.clear();
    {
        CSqlCursor again;  // remembered log-in is valid
        EXPECT_TRUE(again.IsConnected());
        EXPECT_EQ(Connects(), std::vector<std::string>{"DEMO/ALICE/SECRET"});
    }
    script.connectResult = kDbLoginFailed;
    script.errorText = "wrong user or password";
    boxes->Expect("Database Error #401\nwrong user or password\nDEMO/ALICE\n", win::IDOK, "Quillmont Dialer",
                  win::MB_OK);
    {
        CSqlCursor bad("demo", "alice", "typo1");
        EXPECT_FALSE(bad.IsConnected());
        EXPECT_EQ(bad.Handle(), 0);
    }
    EXPECT_TRUE(trace->Contains("Cursor Not Successfully Connected.\n"));
    script.calls.clear();
    // The library would accept a connect again from here on, so the empty call list below proves
    // that the cursor itself holds back.
    script.connectResult = 0;
    {
        CSqlCursor none;
        EXPECT_FALSE(none.IsConnected());
        EXPECT_EQ(none.ExecuteStatement("select 1"), 1);
        EXPECT_EQ(none.CommitWithRetry(), 1);
    }
    // Checked after the cursor's scope has ended, so it also covers a disconnect, which an
    // unconnected cursor must not send. The streamed front() is evaluated only when the check
    // fails, that is, when the list has an element.
    EXPECT_TRUE(script.calls.empty()) << script.calls.front();
    { CSqlCursor good("demo", "alice", "secret"); }
    CSqlCursor after;
    EXPECT_TRUE(after.IsConnected());
}

TEST_F(SqlCursorTest, PasswordNeverShownOrTraced) {
    script.connectResult = kDbLoginFailed;
    script.errorText = "login refused";
    boxes->Expect("Database Error #401\nlogin refused\nDEMO/ALICE\n");
    CSqlCursor bad("demo", "alice", "zebra42");
    ExpectNoPassword("ZEBRA42");
    ExpectNoPassword("zebra42");
    // The trace: message, statement (empty), end of line.
    EXPECT_TRUE(trace->Contains("Database Error #401\nlogin refused\nDEMO/ALICE\n"));
}

TEST_F(SqlCursorTest, OverlongValuesAreRefusedNotCut) {
    std::string longUser(60, 'u');
    CSqlCursor ok("demo", longUser.c_str(), "secret");
    // The log-in text is 4 + 1 + 60 + 1 + 6 = 72 characters, under the limit of 127, so the long
    // user name is accepted whole and only the connection name is shortened: "QD_" and 44 letters
    // make 47.
    ASSERT_TRUE(ok.IsConnected());
    // The connection name is cut at 47 characters; a name is harmless to cut.
    EXPECT_EQ(script.calls[3], "set 3024 QD_" + std::string(44, 'U'));
    // Characters, not bytes: the cut never splits one.
    std::string wideUser;
    for (int i = 0; i < 50; ++i) wideUser += "\xC3\xA9";
    script.calls.clear();
    CSqlCursor wide("demo", wideUser.c_str(), "secret");
    ASSERT_TRUE(wide.IsConnected());
    // 44 characters of two bytes are 88 bytes. The expected bytes are those typed, so upper-casing
    // leaves these non-ASCII letters as they are.
    EXPECT_EQ(script.calls[3], "set 3024 QD_" + wideUser.substr(0, 2 * 44));

    // A connect text over 127 characters would be cut inside the password.
    script.calls.clear();
    // Now the text would be 4 + 1 + 60 + 1 + 100 = 166 characters, and it is refused before the
    // library is called.
    std::string longPassword(100, 'p');
    boxes->Expect("Database Error #-1\nThe log-in is longer than 127 characters.\n");
    CSqlCursor tooLong("demo", longUser.c_str(), longPassword.c_str());
    EXPECT_FALSE(tooLong.IsConnected());
    EXPECT_TRUE(Connects().empty());
    // A run of 20 letters also finds a piece of the password, not just all 100 of it.
    ExpectNoPassword(std::string(20, 'P'));

    // A statement over 2047 characters is not run at all.
    CSqlCursor cur;
    ASSERT_FALSE(cur.IsConnected());  // the failed log-in is remembered as not valid
    { CSqlCursor relog("demo", "alice", "secret"); }
    CSqlCursor c;
    script.calls.clear();
    std::string statement = "delete from calllog where staff_rep = 'X' and name = '" + std::string(2100, 'n') + "'";
    boxes->Expect("Database Error #-1\nThe statement is longer than 2047 characters.\n");
    EXPECT_EQ(c.ExecuteStatement(statement.c_str()), CSqlCursor::kValueTooLong);
    EXPECT_TRUE(script.calls.empty());
    // The cursor keeps the first 2047 characters for its reports although nothing was sent.
    EXPECT_EQ(std::strlen(c.Statement()), 2047u);
    // A refused statement counts as a failed one, so there is nothing to commit.
    EXPECT_EQ(c.CommitWithRetry(), 1);
}

TEST_F(SqlCursorTest, StatementErrorsAndTheirMessages) {
    CSqlCursor c("demo", "alice", "secret");
    script.calls.clear();
    // The doubled and the single percent sign must both arrive unchanged: the text is not treated
    // as a format.
    EXPECT_EQ(c.ExecuteStatement("select name from calllog where name like 'A%%' and phnum like '5%'"), 0);
    EXPECT_EQ(script.calls.back(), "execute select name from calllog where name like 'A%%' and phnum like '5%'");
    EXPECT_EQ(c.CommitWithRetry(), 0);

    struct Case {
        DbStatus status;
        std::string message;
    } cases[] = {
        {kDbUnknownColumn, "Invalid Column in\nselect nmae from calllog"},
        {kDbTimeout, "Database timeout error,\n"},
        {3001, "Database Error #3001\nbackend says no\n"},
    };
    for (const Case& k : cases) {
        script.executeResult = k.status;
        // Cleared for each case, so that the trace compared below holds this one report: message,
        // statement and line end as three entries.
        trace->Clear();
        boxes->Expect(k.message, win::IDOK, "Quillmont Dialer", win::MB_OK);
        EXPECT_EQ(c.ExecuteStatement("select nmae from calllog"), k.status);
        std::vector<std::string> expected = {k.message, "select nmae from calllog", "\n"};
        EXPECT_EQ(trace->Lines(), expected);
        int before = script.commitCalls;
        EXPECT_EQ(c.CommitWithRetry(), 1);  // after a failed statement: nothing
        EXPECT_EQ(script.commitCalls, before);
    }
}

TEST_F(SqlCursorTest, ASecretOfAStatementRunsAsWrittenAndIsHiddenInEveryReport) {
    CSqlCursor c("demo", "alice", "secret");
    // The secret 41'11 stands here as SQL writes it, with its quote doubled, and the second time
    // inside a longer literal. Reports must hide this form as well as the plain one, which the
    // error text below contains.
    const std::string statement = "update dfltphone set ccnumber = '41''11', ccaccesscode = '41''11x'";
    script.errorText = "row (41'11) refused";
    script.executeResult = kDbUnknownColumn;
    boxes->Expect("Invalid Column in\nupdate dfltphone set ccnumber = '****', ccaccesscode = '****x'");
    EXPECT_EQ(c.ExecuteStatement(statement.c_str(), "41'11"), kDbUnknownColumn);
    EXPECT_EQ(script.calls.back(), "execute " + statement);
    script.executeResult = 3001;
    boxes->Expect("Database Error #3001\nrow (****) refused\n");
    EXPECT_EQ(c.ExecuteStatement(statement.c_str(), "41'11"), 3001);
    // Searching for 41' catches both forms. It has to come before the last statement, whose report
    // shows the text openly.
    for (const std::string& line : trace->Lines()) EXPECT_EQ(line.find("41'"), std::string::npos) << line;
    // The next statement without a secret is reported as it is.
    boxes->Expect("Database Error #3001\nrow (41'11) refused\n");
    EXPECT_EQ(c.ExecuteStatement("select 1"), 3001);
}

TEST_F(SqlCursorTest, CommitRetries) {
    // Every box has the application's title as caption; the question has Yes and No.
    struct Box {
        std::string text;
        int answer;
        win::UINT type = win::MB_OK;
    };
    const std::string locked =
        "Another user is using the record you are trying to update.  Would you like to try again?";
    struct Case {
        const char* what;
        // A result left after the expected last attempt is deliberate: in "locked, No" the 0 would
        // turn the outcome into success if a second attempt were made. Three time-outs then 0 make
        // four attempts; a fourth time-out ends the retries.
        std::deque<DbStatus> commits;
        std::vector<Box> boxes;
        DbStatus result;
        int attempts;
    } cases[] = {
        {"plain", {0}, {}, 0, 1},
        {"three time-outs are silent", {1805, 1805, 1805, 0}, {}, 0, 4},
        {"the fourth is shown once", {1805, 1805, 1805, 1805, 0}, {{"Database timeout error,\n", win::IDOK}}, 1805, 4},
        {"locked, No", {1801, 0}, {{locked, win::IDNO, win::MB_YESNO}}, 1801, 1},
        {"locked, Yes",
         {1801, 1801, 0},
         {{locked, win::IDYES, win::MB_YESNO}, {locked, win::IDYES, win::MB_YESNO}},
         0,
         3},
        {"other error", {3001}, {{"Database Error #3001\nbackend says no\n", win::IDOK}}, 3001, 1},
    };
    CSqlCursor c("demo", "alice", "secret");
    for (Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_EQ(c.ExecuteStatement("insert into calllog (name) values ('x')"), 0);
        // Replaces the whole queue, so results that an earlier case did not use cannot reach this
        // one.
        script.commits = k.commits;
        script.commitCalls = 0;
        for (const Box& b : k.boxes) boxes->Expect(b.text, b.answer, "Quillmont Dialer", b.type);
        EXPECT_EQ(c.CommitWithRetry(), k.result);
        EXPECT_EQ(script.commitCalls, k.attempts);
        EXPECT_TRUE(boxes->Done());
    }
}

TEST_F(SqlCursorTest, DisconnectFailureIsOnlyTraced) {
    {
        CSqlCursor c("demo", "alice", "secret");
        // Set only after the connect, so that the failure meets the destructor at the end of this
        // block.
        script.disconnectResult = 3006;
    }  // no box expected
    EXPECT_TRUE(trace->Contains("Cursor Not Successfully Disconnected.\n"));
    EXPECT_TRUE(trace->Contains("Database Error #3006\nbackend says no\n"));
    // The next cursor takes no arguments and still connects: a failed disconnect does not spoil
    // the remembered log-in. Its own disconnect succeeds and leaves the line checked below.
    script.disconnectResult = 0;
    { CSqlCursor c; }
    EXPECT_TRUE(trace->Contains("Cursor Successfully Disconnected.\n"));
}

}  // namespace
