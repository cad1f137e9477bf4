// SPDX-License-Identifier: GPL-3.0-or-later
// The security library: the server name and the log-in from the product's
// configuration file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/sqlclient/sqlclient.h"
#include "settings/settings_api.h"
#include "tests/support/temp_folder.h"

// Drives two functions that fill a fixed-size log-in record from lines of the form key = value,
// and checks which fields they touch. UseConfig writes a file and points QD_CONFIG_FILE at it, the
// function under test reads it during the call, and Field takes the result out of the record at an
// offset. GetLoginInfo answers 0 in each case here, so its outcome shows only in the record, while
// GetServerNameFromRegistry also reports through its return value. The environment is shared by
// the process, so TearDown unsets what the tests set.
extern "C" unsigned char GetLoginInfo(char* loginRecord);
extern "C" unsigned char GetServerNameFromRegistry(char* loginRecord);

namespace {

namespace fs = std::filesystem;

class SecurityLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = qdtest::TempFolder("qd-qmsec");
        setenv("QD_CONFIG_FILE", "", 1);
        std::memset(record_, 0, sizeof record_);
    }
    void TearDown() override {
        unsetenv("QD_CONFIG_FILE");
        unsetenv("XDG_CONFIG_HOME");
        dir_.Remove();
    }

    // Writes a configuration file with that mode and makes it the one read.
    std::string UseConfig(const std::string& text, mode_t mode = 0600) {
        const std::string path = (dir_ / "quillmont.conf").string();
        // The unnamed stream is destroyed at the end of this statement, so the text is flushed and
        // the file closed before the library reads it.
        std::ofstream(path) << text;
        // Sets the exact mode, which creation under the umask would not. The path is the same on
        // each call within a test, so this also undoes the mode of the case before, such as 0644
        // back to 0600.
        chmod(path.c_str(), mode);
        setenv("QD_CONFIG_FILE", path.c_str(), 1);
        return path;
    }
    std::string Field(std::size_t offset) const {
        // The length is bounded by the field size, so a field that lost its terminator cannot run
        // on into what follows it.
        return std::string(record_ + offset, strnlen(record_ + offset, kLoginFieldSize));
    }
    bool RecordIsClear() const {
        for (char c : record_)
            if (c != 0) return false;
        return true;
    }

    qdtest::TempFolder dir_;
    char record_[kLoginRecordSize];
};

TEST_F(SecurityLibraryTest, ServerNameFromTheConfigurationOrTheLocalServer) {
    struct Case {
        const char* name;
        const char* config;  // null: no configuration file at all
        unsigned char filled;
        const char* server;
    } cases[] = {
        {"no file", nullptr, 1, "local"},
        {"no server named", "# nothing here\nDatabase = demo\n", 1, "local"},
        {"named", "Server = sales-db\n", 1, "sales-db"},
        {"key in any case, blanks around", "  sErVeR\t=  hq.example.org  \n", 1, "hq.example.org"},
        {"comment lines skipped", "; Server = old\n# Server = older\nServer=new\n", 1, "new"},
        {"a later line wins", "Server = first\nServer = second\n", 1, "second"},
        {"longest that fits", "Server = 0123456789012345678901234567890\n", 1, "0123456789012345678901234567890"},
        // A cut name would name another server: refused, record untouched.
        {"too long for the field", "Server = 01234567890123456789012345678901\n", 0, ""},
    };
    // The last two cases sit on either side of the limit: 31 characters fit with their terminator,
    // 32 leave no room for it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(record_, 0, sizeof record_);
        std::strcpy(record_ + kLoginUser, "ALICE");
        if (c.config != nullptr)
            UseConfig(c.config);
        else
            setenv("QD_CONFIG_FILE", "", 1);
        EXPECT_EQ(GetServerNameFromRegistry(record_) != 0, c.filled != 0);
        EXPECT_EQ(Field(kLoginServer), c.server);
        EXPECT_EQ(Field(kLoginUser), "ALICE");  // the other fields are left alone
    }
    EXPECT_EQ(GetServerNameFromRegistry(nullptr), 0);
}

TEST_F(SecurityLibraryTest, TheUsersOwnFileIsReadFromTheConfigurationFolder) {
    unsetenv("QD_CONFIG_FILE");
    setenv("XDG_CONFIG_HOME", dir_.Path().c_str(), 1);
    // An ofstream creates the file but not its folder.
    fs::create_directories(dir_ / "quillmont");
    std::ofstream(dir_ / "quillmont" / "quillmont.conf") << "Server = my-office\n";
    ASSERT_NE(GetServerNameFromRegistry(record_), 0);
    EXPECT_EQ(Field(kLoginServer), "my-office");
}

TEST_F(SecurityLibraryTest, LogInOnlyFromAWholeLogInInAPrivateFile) {
    // The password holds a slash, which separates the parts of a connect string, and an
    // apostrophe, which ends an SQL literal. Both must arrive unchanged.
    const std::string whole = "Server = hq\nDatabase = DEMO\nUser = ALICE\nPassword = S/E'CRET\n";
    struct Case {
        const char* name;
        std::string config;  // empty: no file
        mode_t mode;
        bool filled;
    } cases[] = {
        {"no configuration", "", 0600, false},
        {"whole log-in, private file", whole, 0600, true},
        {"server defaults to the local one", "Database = DEMO\nUser = ALICE\nPassword = X\n", 0600, true},
        // A password others can read is not used, so there is no log-in.
        {"file readable by the group", whole, 0640, false},
        {"file readable by everyone", whole, 0644, false},
        {"no password", "Server = hq\nDatabase = DEMO\nUser = ALICE\n", 0600, false},
        {"no user", "Database = DEMO\nPassword = X\n", 0600, false},
        {"user too long", "Database = DEMO\nUser = ABCDEFGHIJKLMNOPQRSTUVWXYZ012345\nPassword = X\n", 0600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(record_, 0, sizeof record_);
        if (c.config.empty())
            setenv("QD_CONFIG_FILE", "", 1);
        else
            UseConfig(c.config, c.mode);
        // Always "go on": the caller then asks for the server name.
        EXPECT_EQ(GetLoginInfo(record_), 0);
        if (c.filled) {
            EXPECT_FALSE(Field(kLoginServer).empty());
            EXPECT_EQ(Field(kLoginDatabase), "DEMO");
            EXPECT_EQ(Field(kLoginUser), "ALICE");
        } else {
            // Nothing is filled in by halves: the case without a password names the server hq, yet
            // even the server field stays zero.
            EXPECT_TRUE(RecordIsClear());
        }
    }
    UseConfig(whole);
    ASSERT_EQ(GetLoginInfo(record_), 0);
    EXPECT_EQ(Field(kLoginServer), "hq");
    EXPECT_EQ(Field(kLoginPassword), "S/E'CRET");
    EXPECT_EQ(GetLoginInfo(nullptr), 0);
}

// A configuration that is no file to read (a FIFO nobody writes to, a
// device without end) is traced and skipped: the local server is named.
TEST_F(SecurityLibraryTest, AConfigurationThatIsNoRegularFileIsTracedAndSkipped) {
    constexpr unsigned kGiveUpSeconds = 30;  // a read that waits ends the test here
    // Static, so that the lambda below can use it without a capture; only a lambda without
    // captures converts to a plain function pointer.
    static std::string traced;
    traced.clear();
    sqlclient::DbSetTraceSink([](const char* text) { traced += text; });
    const std::string fifo = (dir_ / "fifo.conf").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::alarm(kGiveUpSeconds);
    // Opening a FIFO for reading normally waits for a writer, and the two devices never report an
    // end of file, so the kind of file has to be found out before reading.
    for (const std::string& conf : {fifo, std::string("/dev/zero"), std::string("/dev/urandom")}) {
        SCOPED_TRACE(conf);
        setenv("QD_CONFIG_FILE", conf.c_str(), 1);
        std::memset(record_, 0, sizeof record_);
        EXPECT_EQ(GetLoginInfo(record_), 0);
        EXPECT_TRUE(RecordIsClear());
        EXPECT_EQ(GetServerNameFromRegistry(record_), 1);
        EXPECT_EQ(Field(kLoginServer), "local");
        // The text gathers over all three files; the path in the message ties it to the current
        // one.
        EXPECT_NE(traced.find("product config: " + conf + " is not a regular file; not used\n"), std::string::npos)
            << traced;
    }
    ::alarm(0);
    // Otherwise later tests in this process would go on adding to the text.
    sqlclient::DbSetTraceSink(nullptr);
}

}  // namespace
