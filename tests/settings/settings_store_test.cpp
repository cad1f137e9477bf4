// SPDX-License-Identifier: GPL-3.0-or-later
// Loading the sibling libraries from stand-in installations, and opening the
// settings store through them.
#include "settings/settings_store.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "settings/settings_session.h"
#include "tests/support/temp_folder.h"

namespace {

// Resets what the frame's construction resets, and points the loader at one
// folder for the test.
class SiblingTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings().settingsApi = SettingsApi{};
        std::memset(Settings().loginRecord, 0, sizeof Settings().loginRecord);
        Settings().settingsOpen = 0;
        Settings().librariesLoaded = 0;
        setenv("QD_CONFIG_FILE", "", 1);
    }
    void TearDown() override { unsetenv("QD_SIBLING_DIR"); }

    static std::string Variant(const std::string& name) { return std::string(FAKE_SIBLINGS_DIR) + "/" + name; }
    static void UseFolder(const std::string& folder) { setenv("QD_SIBLING_DIR", folder.c_str(), 1); }

    // An extra function of a stand-in library already loaded from 'folder'.
    template <typename Fn>
    static Fn FakeFunction(const std::string& folder, const char* file, const char* name) {
        void* handle = dlopen((folder + "/" + file).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle == nullptr) return nullptr;
        Fn fn = reinterpret_cast<Fn>(dlsym(handle, name));
        dlclose(handle);  // drops only the reference taken here
        return fn;
    }
    static std::string Field(std::size_t offset) {
        return std::string(Settings().loginRecord + offset, strnlen(Settings().loginRecord + offset, 32));
    }
};

// Which of the seven entry points are set, in their order, as "1"/"0".
std::string EntryPoints() {
    const SettingsApi& a = Settings().settingsApi;
    std::string set;
    for (bool p : {a.GetQMSettingFromDBInt != nullptr, a.GetQMSettingFromDB != nullptr, a.SaveQMSettingToDB != nullptr,
                   a.QMParseLogin != nullptr, a.CloseQMParseDLL != nullptr, a.GetLoginInfo != nullptr,
                   a.GetServerNameFromRegistry != nullptr})
        set += p ? '1' : '0';
    return set;
}

TEST_F(SiblingTest, LoadsWhatEachInstallationOffers) {
    struct Case {
        const char* variant;
        unsigned char result;
        const char* entryPoints;
    } cases[] = {
        {"full", 1, "1111111"},
        // Without the security library the five settings entry points stay set.
        {"settings_only", 0, "1111100"},
        // The first missing entry point ends the search: CloseQMParseDLL,
        // present in the file, is not taken.
        {"no_parse_login", 0, "1110000"},
        {"no_login_info", 0, "1111100"},
        // The server-name entry point is optional.
        {"no_server_name", 1, "1111110"},
        // It is taken only when GetLoginInfo answers 0.
        {"login_info_refuses", 1, "1111110"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        SetUp();
        UseFolder(Variant(c.variant));
        EXPECT_EQ(LoadSiblingLibraries(), c.result);
        EXPECT_EQ(Settings().librariesLoaded, c.result);
        EXPECT_EQ(EntryPoints(), c.entryPoints);
    }
}

TEST_F(SiblingTest, MissingLibrariesLoadNothing) {
    const qdtest::TempFolder empty("qd-siblings");
    UseFolder(empty.Path());
    EXPECT_EQ(LoadSiblingLibraries(), 0);
    EXPECT_EQ(Settings().librariesLoaded, 0);
    EXPECT_EQ(EntryPoints(), "0000000");
}

TEST_F(SiblingTest, LoadingAsksForTheLogInOnACleanRecord) {
    UseFolder(Variant("full"));
    std::strcpy(Settings().loginRecord, "stale");
    ASSERT_EQ(LoadSiblingLibraries(), 1);
    auto calls = FakeFunction<int (*)()>(Variant("full"), kSecurityLibraryName, "FakeLoginInfoCalls");
    ASSERT_NE(calls, nullptr);
    EXPECT_GE(calls(), 1);
    EXPECT_EQ(Field(kLoginServer), "");
}

TEST_F(SiblingTest, DefaultFoldersAreTheProgramsOwnAndSiblingsBesideIt) {
    unsetenv("QD_SIBLING_DIR");
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::vector<std::string> expected = {program, program + "/siblings"};
    EXPECT_EQ(SiblingLibraryFolders(), expected);
    // The build puts the real libraries in the folder "siblings" beside the
    // dialer's program.
    EXPECT_EQ(std::filesystem::path(REAL_SIBLINGS_DIR).filename(), "siblings");
    EXPECT_TRUE(std::filesystem::exists(std::string(REAL_SIBLINGS_DIR) + "/" + kSecurityLibraryName));
}

TEST_F(SiblingTest, OpeningTheStore) {
    struct Case {
        const char* name;
        const char* variant;
        const char* presetServer;  // the record's server field before opening
        const char* user;
        unsigned char opened;
        bool parseLoginCalled;
    } cases[] = {
        {"normal installation", "full", "", "ALICE", 1, true},
        {"server already in the record", "full", "elsewhere", "ALICE", 1, true},
        {"store refuses the log-in", "full", "", "", 0, true},
        {"log-in info refused", "login_info_refuses", "", "ALICE", 0, false},
        {"no server-name entry point", "no_server_name", "", "ALICE", 0, false},
        {"server name unknown", "server_unknown", "", "ALICE", 0, false},
        {"user too long for its field", "full", "", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 0, false},
        {"libraries not loaded", "no_login_info", "", "ALICE", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const std::string folder = Variant(c.variant);
        UseFolder(folder);
        LoadSiblingLibraries();
        auto calls = FakeFunction<int (*)()>(folder, kSettingsLibraryName, "FakeParseLoginCalls");
        auto record = FakeFunction<const char* (*)()>(folder, kSettingsLibraryName, "FakeLastLoginRecord");
        ASSERT_NE(calls, nullptr);
        const int before = calls();
        // A record that already names a server holds a log-in of its own
        // (from GetLoginInfo at loading), used as it stands.
        const bool preset = c.presetServer[0] != '\0';
        std::strcpy(Settings().loginRecord + kLoginServer, c.presetServer);
        if (preset) std::strcpy(Settings().loginRecord + kLoginUser, "CONFIGURED");

        EXPECT_EQ(OpenSettingsStore("DEMO", c.user, "SECRET"), c.opened);
        EXPECT_EQ(Settings().settingsOpen, c.opened);
        EXPECT_EQ(calls() - before, c.parseLoginCalled ? 1 : 0);
        if (c.opened == 1) {
            const char* given = record();
            EXPECT_STREQ(given + kLoginServer, preset ? c.presetServer : "fakeserver");
            EXPECT_STREQ(given + kLoginDatabase, preset ? "" : "DEMO");
            EXPECT_STREQ(given + kLoginUser, preset ? "CONFIGURED" : "ALICE");
            EXPECT_STREQ(given + kLoginPassword, preset ? "" : "SECRET");
        }
    }
}

TEST_F(SiblingTest, ClosingCallsTheLibraryOnlyForAnOpenStore) {
    static int closes = 0;
    Settings().settingsApi.CloseQMParseDLL = [] { return ++closes; };
    CloseSettingsStore();
    EXPECT_EQ(closes, 0);
    Settings().settingsOpen = 1;
    CloseSettingsStore();
    EXPECT_EQ(closes, 1);
}

}  // namespace
