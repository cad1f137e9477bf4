// SPDX-License-Identifier: GPL-3.0-or-later
// The SIP provider as the line layer has it: its module runs in the SIP
// stack's own process, whose traces are the dialer's; a missing stack or a
// module that does not load is traced once while the other providers'
// devices work.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/line/line.h"
#include "platform/line/line_testing.h"
#include "platform/line/sip/sip_loader.h"
#include "platform/line/sip/sip_supervisor.h"
#include "tests/platform/line/sipp_harness.h"
#include "tests/support/fixtures.h"

namespace {

using namespace line;
using namespace qdtest::sip;

const char kSimSection[] = "[device]\nname = Practice Line\n\n";
const char kSipSection[] =
    "[sip]\nname = Front Desk\nidentity = sip:dialer@127.0.0.1\npassword = hunter2\nregister = no\n"
    "audio = none\nport = 0\n\n";

bool Mapped(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    const std::string mapped(std::istreambuf_iterator<char>(maps), {});
    return mapped.find(name) != std::string::npos;
}

void Ignore(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD) {}

class SipModule : public qdtest::WinTest {
protected:
    void SetUp() override {
        line::ResetForTests();
        WinTest::SetUp();
        UseQtEventLoop();
        ::unsetenv("QD_LINE_PROVIDER");
        ::unsetenv("QD_LINE_MODULE_DIR");
        ::setenv("QD_LINE_SIM_BUS", "0", 1);
    }
    void TearDown() override {
        line::ResetForTests();
        win::SetTaskPoster({});
        for (const char* name : {"QD_LINE_CONFIG", "QD_LINE_PROVIDER", "QD_LINE_MODULE_DIR"}) ::unsetenv(name);
        WinTest::TearDown();
    }
    // The line names of the devices, the layer started afresh.
    std::vector<std::string> Lines(LONG* result = nullptr) {
        line::ResetForTests();
        DWORD devs = 0;
        LONG r = lineInitialize(&app, 0, Ignore, "test", &devs);
        if (result) *result = r;
        std::vector<std::string> names;
        for (DWORD d = 0; r == 0 && d < devs; ++d) {
            struct {
                LINEDEVCAPS caps;
                char room[256];
            } buf{};
            buf.caps.dwTotalSize = sizeof buf;
            EXPECT_EQ(lineGetDevCaps(app, d, kLowestApiVersion, 0, &buf.caps), 0);
            names.push_back(reinterpret_cast<const char*>(&buf) + buf.caps.dwLineNameOffset);
        }
        return names;
    }
    int Unavailable() const {
        const std::vector<std::string>& t = trace->Lines();
        return static_cast<int>(std::count_if(t.begin(), t.end(), [](const std::string& s) {
            return s.rfind("SIP line provider unavailable: ", 0) == 0;
        }));
    }

    TempDir dir;
    HLINEAPP app = {};
};

TEST_F(SipModule, ItRunsInTheStacksProcessWhoseTracesAreTheDialersAndSipAloneGivesOnlyTheAccounts) {
    // Readable by others: the provider says, through the dialer's trace,
    // that it does not use the password.
    const std::string path = dir.Write("lines.conf", std::string(kSimSection) + kSipSection, 0644);
    ::setenv("QD_LINE_CONFIG", path.c_str(), 1);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Practice Line", "Front Desk"}));
    const std::string unused = "SIP: " + path + " can be read or changed by others; its passwords are not used\n";
    EXPECT_TRUE(SpinUntil([&] { return trace->Contains(unused); }, 10000));
    sip::SupervisedProvider* sip = sip::CurrentSupervised();
    ASSERT_NE(sip, nullptr);
    EXPECT_TRUE(SpinUntil([&] { return sip->StackReady(); }, 10000));
    EXPECT_FALSE(Mapped("libqdline_sip.so"));
    EXPECT_FALSE(Mapped("liblinphone"));
    EXPECT_EQ(Unavailable(), 0);
    boxes->Expect(
        "Front Desk\nsip:dialer@127.0.0.1\nRegistrar: sip:127.0.0.1 (UDP)\nregistration off\n\n"
        "The account is set up in the line configuration file.");
    EXPECT_EQ(lineConfigDialog(1, {}, "tapi/line"), 0);
    EXPECT_EQ(boxes->Shown().size(), 1u);

    ::setenv("QD_LINE_PROVIDER", "sip", 1);
    EXPECT_EQ(Lines(), std::vector<std::string>{"Front Desk"});
}

// The stack's process starts once the event loop runs (in the dialer, the
// window is shown by then), and a call placed before that starts it at
// once rather than ending for a stack that does not run.
TEST_F(SipModule, TheStackStartsWithTheEventLoopOrAtACallPlacedBefore) {
    ::setenv("QD_LINE_CONFIG", dir.Write("lines.conf", kSipSection).c_str(), 1);
    ASSERT_EQ(Lines(), std::vector<std::string>{"Front Desk"});
    sip::SupervisedProvider* sip = sip::CurrentSupervised();
    ASSERT_NE(sip, nullptr);
    EXPECT_EQ(sip->StackProcess(), 0);
    HLINE h = {};
    ASSERT_EQ(lineOpen(app, 0, &h, kLowestApiVersion, 0, 0, 6, LINEMEDIAMODE_INTERACTIVEVOICE, nullptr), 0);
    EXPECT_EQ(sip->StackProcess(), 0);
    HCALL call = {};
    ASSERT_GT(lineMakeCall(h, &call, "2000@127.0.0.1", 0, nullptr), 0);
    EXPECT_GT(sip->StackProcess(), 0);
    EXPECT_TRUE(SpinUntil([&] { return sip->StackReady(); }, 10000));
    EXPECT_EQ(sip->Restarts(), 0);
}

// Without the stack's program there are no SIP lines, said once; the
// other providers' devices work.
TEST_F(SipModule, AMissingStackIsTracedOnceAndTheOtherDevicesWork) {
    ::setenv("QD_LINE_MODULE_DIR", dir.Path().c_str(), 1);
    ::setenv("QD_LINE_CONFIG", dir.Write("lines.conf", std::string(kSipSection) + kSimSection).c_str(), 1);
    EXPECT_EQ(Lines(), std::vector<std::string>{"Practice Line"});
    ASSERT_EQ(Unavailable(), 1);
    EXPECT_EQ(trace->Lines().back(),
              "SIP line provider unavailable: qdline-sip-stack not found in " + dir.Path() + "; no SIP lines.\n");
    // Asked for alone, there is no provider to give.
    ::setenv("QD_LINE_PROVIDER", "sip", 1);
    LONG result = 0;
    EXPECT_TRUE(Lines(&result).empty());
    EXPECT_EQ(result, LINEERR_NODRIVER);
    EXPECT_EQ(Unavailable(), 1);
}

// A module that does not load is found out by the stack's process: said
// once, and the stack is not started again.
TEST_F(SipModule, OneThatDoesNotLoadIsTracedOnceAndTheStackIsNotStartedAgain) {
    const std::string built = sip::ModuleFolders().back() + "/" + sip::kStackProgram;
    ASSERT_EQ(::symlink(built.c_str(), (dir.Path() + "/" + sip::kStackProgram).c_str()), 0) << built;
    dir.Write("libqdline_sip.so", "not a library\n");
    ::setenv("QD_LINE_MODULE_DIR", dir.Path().c_str(), 1);
    ::setenv("QD_LINE_CONFIG", dir.Write("lines.conf", std::string(kSipSection) + kSimSection).c_str(), 1);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Front Desk", "Practice Line"}));
    sip::SupervisedProvider* sip = sip::CurrentSupervised();
    ASSERT_NE(sip, nullptr);
    ASSERT_TRUE(SpinUntil([&] { return Unavailable() == 1; }, 10000));
    EXPECT_EQ(trace->Lines().back().rfind("SIP line provider unavailable: " + dir.Path() + "/libqdline_sip.so", 0), 0u)
        << trace->Lines().back();
    EXPECT_TRUE(SpinUntil([&] { return sip->StackProcess() == 0; }, 5000));
    SpinUntil([] { return false; }, 2 * sip::kFirstRestartMs);
    EXPECT_EQ(sip->StackProcess(), 0);
    EXPECT_EQ(sip->Restarts(), 0);
    EXPECT_EQ(Unavailable(), 1);
}

}  // namespace
