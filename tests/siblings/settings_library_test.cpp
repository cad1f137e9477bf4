// SPDX-License-Identifier: GPL-3.0-or-later
// The settings library on a real SQLite database: opening and closing the
// store, values round trip per user, and texts that must not break out of
// their literals or their buffers.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "database/schema.h"
#include "platform/sqlclient/admin.h"
#include "platform/sqlclient/sqlclient.h"
#include "settings/settings_api.h"

extern "C" {
// Opens, uses and closes a settings store that the process shares: the functions take no handle,
// so QMParseLogin decides which database the later reads and saves reach. SetUp opens the store as
// ALICE and TearDown closes it, while StoredRow looks at the same database over a connection of
// its own. The database is made once for the suite, so rows saved by one test are still there for
// the next; a key expected to be missing must not be saved elsewhere. Zero means success, except
// for GetQMSettingFromDBInt, which returns the value or the given default.
int GetQMSettingFromDBInt(const char* user, const char* key, int defaultValue);
int GetQMSettingFromDB(const char* user, const char* key, const char* defaultValue, char* buffer, int bufferSize);
int SaveQMSettingToDB(const char* user, const char* key, const char* value);
int QMParseLogin(char* loginRecord);
int CloseQMParseDLL(void);
}

namespace {

namespace fs = std::filesystem;
using namespace sqlclient;

int Accept() { return 1; }

// A data folder with the database DEMO holding the account ALICE and the
// product's tables, and a second database NOTABLE without them.
class SettingsLibraryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("qd-qmparse-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        setenv("QD_DATA_DIR", dir_.c_str(), 1);
        setenv("QD_DATABASES_CONF", "", 1);
        setenv("QD_PWHASH", "min", 1);
        ASSERT_EQ(DbInit(Accept), kDbOk);
        ASSERT_EQ(CreateDatabase("demo"), kDbOk);
        ASSERT_EQ(AddAccount("demo", "ALICE", "SECRET"), kDbOk);
        ASSERT_EQ(CreateDatabase("notable"), kDbOk);
        ASSERT_EQ(AddAccount("notable", "ALICE", "SECRET"), kDbOk);
        DbHandle h = 0;
        ASSERT_EQ(DbConnect(&h, "DEMO/ALICE/SECRET", 0), kDbOk);
        for (const std::string& statement : SchemaStatements(SchemaBackend::kSqlite))
            ASSERT_EQ(DbExecute(h, statement.c_str(), 0), kDbOk) << statement;
        // The library connects separately in SetUp and sees the tables only once they are
        // committed.
        ASSERT_EQ(DbCommit(h), kDbOk);
        ASSERT_EQ(DbDisconnect(h), kDbOk);
    }
    static void TearDownTestSuite() {
        // The store's connection has to end before DbShutdown, and the files go last, when nothing
        // uses them.
        CloseQMParseDLL();
        EXPECT_EQ(DbShutdown(), kDbOk);
        fs::remove_all(dir_);
    }
    void SetUp() override { ASSERT_EQ(Open("DEMO", "ALICE", "SECRET"), 0); }
    void TearDown() override { CloseQMParseDLL(); }

    static int Open(const char* database, const char* user, const char* password) {
        // Zeroed first, so that fields are terminated. The strcpy calls below check no length:
        // each argument must be shorter than kLoginFieldSize.
        char record[kLoginRecordSize] = {};
        std::strcpy(record + kLoginServer, "local");
        std::strcpy(record + kLoginDatabase, database);
        std::strcpy(record + kLoginUser, user);
        std::strcpy(record + kLoginPassword, password);
        return QMParseLogin(record);
    }
    static std::string Read(const char* user, const char* key) {
        char buffer[2048] = {};
        if (GetQMSettingFromDB(user, key, nullptr, buffer, sizeof buffer) != 0) return "<none>";
        return buffer;
    }
    // The stored text as the database itself holds it.
    static std::string StoredRow(const std::string& whereClause) {
        DbHandle h = 0;
        EXPECT_EQ(DbConnect(&h, "DEMO/ALICE/SECRET", 0), kDbOk);
        // The clause is pasted in as it stands, so the caller writes its own quotes around
        // literals.
        const std::string statement = "select setting_value from usersettings where " + whereClause;
        EXPECT_EQ(DbExecute(h, statement.c_str(), 0), kDbOk);
        char value[1100] = {};
        EXPECT_EQ(DbBindColumn(h, 1, kBindText, value, sizeof value, 0, nullptr, nullptr), kDbOk);
        // Only the first row is fetched, so the clause should single out one row.
        const bool found = DbFetch(h) == kDbOk;
        EXPECT_EQ(DbCommit(h), kDbOk);
        EXPECT_EQ(DbDisconnect(h), kDbOk);
        return found ? value : "<none>";
    }

    static fs::path dir_;
};
fs::path SettingsLibraryTest::dir_;

TEST_F(SettingsLibraryTest, ValuesRoundTripExactlyAsGiven) {
    const std::string longest(1024, 'v');
    struct Case {
        const char* key;
        std::string value;
    } cases[] = {
        {"ShowKeyPresses", "0"},
        {"AudibleRing", "1"},
        {"ShowKeyPresses", "100"},  // replaces the "0" above
        {"SpeedDial0", "Home~~5551234~"},
        {"SpeedDial1", "~~~"},
        {"SpeedDial2", "O'Brien~Pat O''Neil~555 0199~12"},
        {"SpeedDial3", "x'); delete from usersettings; --"},
        {"SpeedDial4", "back\\slash \"quoted\" 100%"},
        {"Empty", ""},
        {"Longest", longest},
    };
    // The order of the cases matters: ShowKeyPresses is saved as "0" and later as "100", and
    // SpeedDial0 is in place before SpeedDial3 brings its delete statement.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_EQ(SaveQMSettingToDB("ALICE", c.key, c.value.c_str()), 0);
        EXPECT_EQ(Read("ALICE", c.key), c.value);
    }
    EXPECT_EQ(Read("ALICE", "ShowKeyPresses"), "100");
    EXPECT_EQ(Read("ALICE", "SpeedDial0"), "Home~~5551234~");  // nothing was deleted
    // The database holds the apostrophes once each, not doubled.
    EXPECT_EQ(StoredRow("setting_key = 'SpeedDial2'"), "O'Brien~Pat O''Neil~555 0199~12");
}

// The whole text must be a number that fits an int. "12abc" and " 5" give the default, not 12 or
// 5, and 2147483648, one above the largest int, does too.
TEST_F(SettingsLibraryTest, IntegersAndDefaults) {
    struct Case {
        const char* stored;  // null: not stored
        int expected;
    } cases[] = {
        {"0", 0},      {"1", 1}, {"100", 100},  {"-1", -1}, {"2147483647", 2147483647},
        {nullptr, -7}, {"", -7}, {"12abc", -7}, {" 5", -7}, {"2147483648", -7},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own key, Int0 to Int9, so no case reads another's value. The sixth,
        // Int5, is never saved. The default -7 equals none of the stored numbers.
        const std::string key = "Int" + std::to_string(n++);
        SCOPED_TRACE(key);
        if (c.stored != nullptr) {
            ASSERT_EQ(SaveQMSettingToDB("ALICE", key.c_str(), c.stored), 0);
        }
        EXPECT_EQ(GetQMSettingFromDBInt("ALICE", key.c_str(), -7), c.expected);
    }
}

TEST_F(SettingsLibraryTest, EachUserHasTheirOwnValues) {
    ASSERT_EQ(SaveQMSettingToDB("ALICE", "ID", "2"), 0);
    // BOB has no account here: the user argument only selects rows and need not be the one logged
    // in.
    ASSERT_EQ(SaveQMSettingToDB("BOB", "ID", "5"), 0);
    EXPECT_EQ(GetQMSettingFromDBInt("ALICE", "ID", -1), 2);
    EXPECT_EQ(GetQMSettingFromDBInt("BOB", "ID", -1), 5);
    EXPECT_EQ(GetQMSettingFromDBInt("CAROL", "ID", -1), -1);
    EXPECT_EQ(StoredRow("staff_rep = 'BOB' and setting_key = 'ID'"), "5");
}

TEST_F(SettingsLibraryTest, ValuesStayAfterTheStoreIsClosedAndOpenedAgain) {
    ASSERT_EQ(SaveQMSettingToDB("ALICE", "OpenOnCallerID", "1"), 0);
    CloseQMParseDLL();
    // Closed: defaults, no value, nothing saved.
    char buffer[16] = "junk";
    // The stored value is 1, so 0 can only be the default.
    EXPECT_EQ(GetQMSettingFromDBInt("ALICE", "OpenOnCallerID", 0), 0);
    EXPECT_NE(GetQMSettingFromDB("ALICE", "OpenOnCallerID", nullptr, buffer, sizeof buffer), 0);
    // The buffer is emptied even when the read fails, so a caller that ignores the result does not
    // see old text.
    EXPECT_STREQ(buffer, "");
    EXPECT_NE(SaveQMSettingToDB("ALICE", "OpenOnCallerID", "0"), 0);
    // Another workstation opening the same database sees the value.
    ASSERT_EQ(Open("DEMO", "ALICE", "SECRET"), 0);
    EXPECT_EQ(GetQMSettingFromDBInt("ALICE", "OpenOnCallerID", 0), 1);
}

TEST_F(SettingsLibraryTest, ReadingNeverWritesPastTheBuffer) {
    const std::string value(200, 'a');
    ASSERT_EQ(SaveQMSettingToDB("ALICE", "SpeedDial9", value.c_str()), 0);
    char area[140];
    std::memset(area, '#', sizeof area);
    // A longer value is cut: the first 127 characters and the terminator.
    ASSERT_EQ(GetQMSettingFromDB("ALICE", "SpeedDial9", nullptr, area, 128), 0);
    EXPECT_EQ(std::string(area), std::string(127, 'a'));
    // The call was given 128 bytes, indexes 0 to 127; the filler behind them must be intact.
    for (int i = 128; i < 140; ++i) EXPECT_EQ(area[i], '#') << i;

    std::memset(area, '#', sizeof area);
    // One byte has room for the terminator alone. The value was found, so the answer is still 0.
    ASSERT_EQ(GetQMSettingFromDB("ALICE", "SpeedDial9", nullptr, area, 1), 0);
    EXPECT_EQ(area[0], '\0');
    EXPECT_EQ(area[1], '#');
    // With size 0 not even a terminator may be written, and the call reports failure.
    EXPECT_NE(GetQMSettingFromDB("ALICE", "SpeedDial9", nullptr, area, 0), 0);
    EXPECT_EQ(area[1], '#');
    EXPECT_NE(GetQMSettingFromDB("ALICE", "SpeedDial9", nullptr, nullptr, 128), 0);
    // No value: the default, cut the same way, and "no value".
    EXPECT_NE(GetQMSettingFromDB("ALICE", "Nothing", "fallback", area, 5), 0);
    // Size 5 leaves four characters and the terminator.
    EXPECT_STREQ(area, "fall");
}

TEST_F(SettingsLibraryTest, TextsTooLongForTheirColumnsAreRefused) {
    // The value is one character longer than the 1024 that the round trip test stores.
    const std::string value(1025, 'v'), key(65, 'k'), user(33, 'U');
    EXPECT_NE(SaveQMSettingToDB("ALICE", "TooLong", value.c_str()), 0);
    // A value that is too long is refused whole; no shortened version is stored.
    EXPECT_EQ(Read("ALICE", "TooLong"), "<none>");
    EXPECT_NE(SaveQMSettingToDB("ALICE", key.c_str(), "1"), 0);
    EXPECT_NE(SaveQMSettingToDB(user.c_str(), "ID", "1"), 0);
    EXPECT_NE(SaveQMSettingToDB("ALICE", "ID", nullptr), 0);
    EXPECT_NE(SaveQMSettingToDB(nullptr, "ID", "1"), 0);
    EXPECT_EQ(GetQMSettingFromDBInt(user.c_str(), "ID", -3), -3);
}

TEST_F(SettingsLibraryTest, OpeningFailsForABadLogInAndLeavesTheStoreClosed) {
    struct Case {
        const char* name;
        const char* database;
        const char* user;
        const char* password;
    } cases[] = {
        {"wrong password", "DEMO", "ALICE", "WRONG"},       {"unknown user", "DEMO", "MALLORY", "SECRET"},
        {"unknown database", "NOSUCH", "ALICE", "SECRET"},  {"no settings table", "NOTABLE", "ALICE", "SECRET"},
        {"empty database", "", "ALICE", "SECRET"},          {"empty user", "DEMO", "", "SECRET"},
        {"slash in the user", "DEMO", "ALICE/X", "SECRET"},
    };
    // The slash case matters because a connect string has the form DEMO/ALICE/SECRET: with the
    // user ALICE/X it would become DEMO/ALICE/X/SECRET, and its parts would shift.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened anew for each case, because a failed opening leaves the store closed. Without
        // this the save below would fail on account of the case before.
        ASSERT_EQ(Open("DEMO", "ALICE", "SECRET"), 0);
        EXPECT_NE(Open(c.database, c.user, c.password), 0);
        EXPECT_NE(SaveQMSettingToDB("ALICE", "ID", "1"), 0);  // the old store was closed
    }
    // A field without its terminator is refused.
    char record[kLoginRecordSize] = {};
    std::strcpy(record + kLoginDatabase, "DEMO");
    std::memset(record + kLoginUser, 'A', kLoginFieldSize);
    EXPECT_NE(QMParseLogin(record), 0);
    EXPECT_NE(QMParseLogin(nullptr), 0);
}

}  // namespace
