// SPDX-License-Identifier: GPL-3.0-or-later
// The dialer's own sibling libraries, loaded as installed beside the
// program, opening the settings store for a user logged in to a real
// SQLite database.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "database/schema.h"
#include "platform/sqlclient/admin.h"
#include "platform/sqlclient/sqlclient.h"
#include "settings/settings_session.h"
#include "settings/settings_store.h"

namespace {

namespace fs = std::filesystem;
using namespace sqlclient;

// Builds one SQLite database for the whole suite, in a folder named after the process, and runs
// each test on freshly loaded libraries. The suite's own connection creates the tables and one
// setting, then commits and disconnects before a test opens the store with the same account. The
// tests reach the libraries through the function table in Settings(). That table, the log-in
// record and the open flag are shared state, so SetUp resets them before loading again.
int Accept() { return 1; }

class InstalledSiblingsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("qd-store-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        setenv("QD_DATA_DIR", dir_.c_str(), 1);
        setenv("QD_DATABASES_CONF", "", 1);
        setenv("QD_PWHASH", "min", 1);
        setenv("QD_CONFIG_FILE", "", 1);  // a normal installation: no server named
        setenv("QD_SIBLING_DIR", REAL_SIBLINGS_DIR, 1);
        ASSERT_EQ(DbInit(Accept), kDbOk);
        ASSERT_EQ(CreateDatabase("demo"), kDbOk);
        ASSERT_EQ(AddAccount("demo", "ALICE", "SECRET"), kDbOk);
        DbHandle h = 0;
        ASSERT_EQ(DbConnect(&h, "DEMO/ALICE/SECRET", 0), kDbOk);
        for (const std::string& statement : SchemaStatements(SchemaBackend::kSqlite))
            ASSERT_EQ(DbExecute(h, statement.c_str(), 0), kDbOk) << statement;
        // Kept as the text '3'. The first test reads it as the integer 3 with a default of -1, so
        // a missing row would show.
        ASSERT_EQ(DbExecute(h, "insert into usersettings values ('ALICE', 'ID', '3')", 0), kDbOk);
        // Another connection sees only committed rows.
        ASSERT_EQ(DbCommit(h), kDbOk);
        ASSERT_EQ(DbDisconnect(h), kDbOk);
    }
    static void TearDownTestSuite() {
        EXPECT_EQ(DbShutdown(), kDbOk);
        unsetenv("QD_SIBLING_DIR");
        fs::remove_all(dir_);
    }
    void SetUp() override {
        // Must come before the resets: closing goes through the function table and happens only
        // while settingsOpen is set.
        CloseSettingsStore();
        Settings().settingsApi = SettingsApi{};
        std::memset(Settings().loginRecord, 0, sizeof Settings().loginRecord);
        Settings().settingsOpen = 0;
        Settings().librariesLoaded = LoadSiblingLibraries();
    }
    void TearDown() override { CloseSettingsStore(); }

    static fs::path dir_;
};
fs::path InstalledSiblingsTest::dir_;

TEST_F(InstalledSiblingsTest, ASuccessfulLogInOpensTheUsersStore) {
    ASSERT_EQ(Settings().librariesLoaded, 1);
    ASSERT_EQ(OpenSettingsStore("DEMO", "ALICE", "SECRET"), 1);
    EXPECT_STREQ(Settings().loginRecord + kLoginServer, "local");
    EXPECT_STREQ(Settings().RecordUser(), "ALICE");

    const SettingsApi& api = Settings().settingsApi;
    EXPECT_EQ(api.GetQMSettingFromDBInt(Settings().RecordUser(), "ID", -1), 3);
    ASSERT_EQ(api.SaveQMSettingToDB(Settings().RecordUser(), "SpeedDial5", "Desk~~4411~"), 0);
    char slot[128] = {};
    ASSERT_EQ(api.GetQMSettingFromDB(Settings().RecordUser(), "SpeedDial5", nullptr, slot, sizeof slot), 0);
    EXPECT_STREQ(slot, "Desk~~4411~");
}

TEST_F(InstalledSiblingsTest, AFailedLogInLeavesTheStoreClosed) {
    ASSERT_EQ(Settings().librariesLoaded, 1);
    EXPECT_EQ(OpenSettingsStore("DEMO", "ALICE", "WRONG"), 0);
    EXPECT_EQ(Settings().settingsOpen, 0);
    // The row holding 3 exists, so getting the default -1 shows that the closed store was not
    // read.
    EXPECT_EQ(Settings().settingsApi.GetQMSettingFromDBInt(Settings().RecordUser(), "ID", -1), -1);
}

}  // namespace
