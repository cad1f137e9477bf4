// SPDX-License-Identifier: GPL-3.0-or-later
// Passwords on the dialer's command line: overwritten in the process's
// argument area, which every local user can read, once it has been read.
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/command_line_secrets.h"
#include "tests/support/temp_folder.h"

namespace {

// The arguments laid out one after another as the kernel lays them out,
// each ended by a NUL.
struct ArgumentArea {
    explicit ArgumentArea(const std::vector<std::string>& args) {
        for (const std::string& a : args) text.append(a).push_back('\0');
        for (std::size_t at = 0; at < text.size(); at += std::strlen(text.data() + at) + 1)
            argv.push_back(text.data() + at);
    }
    std::string Visible() const {  // as ps shows it: NULs as blanks
        std::string v = text;
        for (char& c : v)
            if (c == '\0') c = ' ';
        return v;
    }
    std::string text;
    std::vector<char*> argv;
};

TEST(HideLoginPasswords, OverwritesOnlyThePasswordsOfLogInPieces) {
    struct Case {
        std::vector<std::string> args;
        std::string visible;
    } cases[] = {
        {{"dialer", "/Login", "/Ldb/user/secret"}, "dialer /Login /Ldb/user/" + std::string(7, ' ')},
        {{"dialer", "/ldb//user///secret/more", "/H"}, "dialer /ldb//user///" + std::string(12, ' ') + "/H "},
        {{"dialer", "/Lone/a/pw1 /Ltwo/b/pw2"}, "dialer /Lone/a/    /Ltwo/b/    "},  // blanks inside one argument
        {{"dialer", "/Ldb/user", "/Sserver", "/P12", "xldb/u/pw"}, "dialer /Ldb/user /Sserver /P12 xldb/u/   "},
        {{"/Ldb/user/pw"}, "/Ldb/user/pw "},  // the program's own name is not a switch
    };
    for (const Case& c : cases) {
        ArgumentArea area(c.args);
        HideLoginPasswords(static_cast<int>(area.argv.size()), area.argv.data());
        EXPECT_EQ(area.Visible(), c.visible) << c.args.back();
    }
}

// Starts the real dialer with a log-in to a database that does not exist,
// its trace in dir/stderr, as runAs when this test runs as root (0: as
// this user); waits until the failed log-in is traced (the command line has
// been read and the dialer waits in its message box). Its pid, and *trace.
pid_t StartDialerPastItsLogIn(const std::filesystem::path& dir, uid_t runAs, std::string* trace) {
    const std::filesystem::path errors = dir / "stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        if (runAs != 0 && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(runAs) != 0 || ::setuid(runAs) != 0))
            _exit(126);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QD_LINE_SIM_BUS", "0", 1);
        setenv("QD_DATA_DIR", dir.c_str(), 1);
        setenv("QD_DATABASES_CONF", "", 1);
        setenv("QD_CONFIG_FILE", "", 1);
        FILE* err = std::freopen(errors.c_str(), "w", stderr);
        (void)err;
        execl(QD_DIALER, QD_DIALER, "/Login", "/Lnodb/someone/hunter2pw", static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; pid > 0 && i < 300 && trace->find("Cursor Not Successfully Connected.") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(errors);
        trace->assign(std::istreambuf_iterator<char>(in), {});
    }
    return pid;
}

// The running dialer, as another local user sees it in /proc.
TEST(HideLoginPasswords, PsShowsTheRunningDialerWithoutThePassword) {
    namespace fs = std::filesystem;
    const qdtest::TempFolder folder("qd-argv");
    const fs::path dir = folder.Path();
    std::string trace;
    const pid_t pid = StartDialerPastItsLogIn(dir, 0, &trace);
    ASSERT_GT(pid, 0);
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
    std::string shown(std::istreambuf_iterator<char>(cmdline), {});
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ASSERT_NE(trace.find("Cursor Not Successfully Connected."), std::string::npos) << trace;
    EXPECT_NE(shown.find("/Lnodb/someone/"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("hunter2pw"), std::string::npos) << shown;
    EXPECT_EQ(trace.find("hunter2pw"), std::string::npos);
}

// The running dialer cannot be dumped, and the user's other processes may
// not read its memory: its /proc files belong to root, as those of a
// process that is not dumpable do. Run by root, the dialer runs as nobody,
// so that the owner tells.
TEST(ProcessSecrets, TheRunningDialerCannotBeDumpedOrReadByTheUsersOtherProcesses) {
    namespace fs = std::filesystem;
    constexpr uid_t kNobody = 65534;
    const uid_t user = ::geteuid() == 0 ? kNobody : ::geteuid();
    const qdtest::TempFolder folder("qd-dump");
    const fs::path dir = folder.Path();
    ASSERT_EQ(::chown(dir.c_str(), user, static_cast<gid_t>(-1)), 0);
    std::string trace;
    const pid_t pid = StartDialerPastItsLogIn(dir, kNobody, &trace);
    ASSERT_GT(pid, 0);
    struct stat memory {};
    const int found = ::stat(("/proc/" + std::to_string(pid) + "/mem").c_str(), &memory);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ASSERT_NE(trace.find("Cursor Not Successfully Connected."), std::string::npos) << trace;
    ASSERT_EQ(found, 0);
    EXPECT_EQ(memory.st_uid, 0u) << "owned by the dialer's user: it may be dumped and read";
}

}  // namespace
