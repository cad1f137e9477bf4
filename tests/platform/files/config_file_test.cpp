// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration files' reader against real files, a FIFO with nobody at
// its other end, devices that never end, and a folder.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/files/config_file.h"
#include "tests/support/temp_folder.h"

namespace {

using files::ConfigRead;

// Runs files::ReadConfigFile over paths of different kinds and compares the result code, the text
// handed back and the ownerOnly flag. One test goes through a table at the default size limit, the
// other passes limits of its own and then takes the read permission away. Each test gets its own
// temporary folder from the fixture.
class ConfigFileTest : public ::testing::Test {
protected:
    qdtest::TempFolder dir_{"qd-conf"};
};

TEST_F(ConfigFileTest, OnlyARegularFileWithinTheLimitIsRead) {
    constexpr unsigned kGiveUpSeconds = 30;  // a read that waits ends the test here
    const std::string fifo = (dir_ / "fifo.conf").string();
    // Opening a FIFO for reading normally blocks until a writer comes, and none ever does here, so
    // a reader that simply opened it would hang until the alarm.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::symlink(fifo.c_str(), (dir_ / "link.conf").c_str());
    // A file of exactly kMaxConfigFileSize bytes is read whole, and one byte more is refused with
    // no text. Mode 0600 gives ownerOnly true and 0644 gives false, as does every path that is not
    // read.
    struct Case {
        std::string path;
        ConfigRead result;
        std::string text;
        bool ownerOnly;
    } cases[] = {
        {dir_.Write("private.conf", "Server = a\n", 0600), ConfigRead::kRead, "Server = a\n", true},
        {dir_.Write("shared.conf", "Server = b\n", 0644), ConfigRead::kRead, "Server = b\n", false},
        {dir_.Write("full.conf", std::string(files::kMaxConfigFileSize, '#'), 0600), ConfigRead::kRead,
         std::string(files::kMaxConfigFileSize, '#'), true},
        {dir_.Write("over.conf", std::string(files::kMaxConfigFileSize + 1, '#'), 0600), ConfigRead::kTooLarge, "",
         false},
        {(dir_ / "missing.conf").string(), ConfigRead::kMissing, "", false},
        {"", ConfigRead::kMissing, "", false},
        {dir_.Path(), ConfigRead::kNotRegular, "", false},
        {fifo, ConfigRead::kNotRegular, "", false},
        {(dir_ / "link.conf").string(), ConfigRead::kNotRegular, "", false},
        {"/dev/zero", ConfigRead::kNotRegular, "", false},
        {"/dev/urandom", ConfigRead::kNotRegular, "", false},
    };
    ::alarm(kGiveUpSeconds);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        files::ConfigText read;
        // Filled beforehand so that a refused read has to clear the text, not just leave it alone.
        read.text = "left over";
        EXPECT_EQ(files::ReadConfigFile(c.path, &read), c.result);
        EXPECT_EQ(read.text, c.text);
        EXPECT_EQ(read.ownerOnly, c.ownerOnly);
    }
    ::alarm(0);
    EXPECT_EQ(files::ConfigProblem("/x.conf", ConfigRead::kTooLarge), "/x.conf is larger than 65536 bytes");
    // A missing file gives an empty message, so it counts as no problem to report.
    EXPECT_EQ(files::ConfigProblem("/x.conf", ConfigRead::kMissing), "");
}

TEST_F(ConfigFileTest, ALimitOfItsOwnAndAnUnreadableFile) {
    const std::string path = dir_.Write("small.conf", "12345", 0600);
    files::ConfigText read;
    // The limit is inclusive: five bytes are too many for 4 but fit 5.
    EXPECT_EQ(files::ReadConfigFile(path, &read, 4), ConfigRead::kTooLarge);
    EXPECT_EQ(files::ReadConfigFile(path, &read, 5), ConfigRead::kRead);
    if (::geteuid() != 0) {  // root reads any file
        ::chmod(path.c_str(), 0);
        EXPECT_EQ(files::ReadConfigFile(path, &read), ConfigRead::kUnreadable);
    }
}

}  // namespace
