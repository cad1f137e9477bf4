// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated provider through the line API: its configuration, the
// progress of outgoing calls per scripted outcome, incoming calls with each
// caller-ID class, and the record of dialed strings and digits.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/line/config.h"
#include "platform/line/line.h"
#include "platform/line/line_testing.h"
#include "platform/line/sim/sim_provider.h"
#include "tests/support/fixtures.h"

using namespace line;

namespace {

// One callback message as the tests compare it. For LINE_CALLSTATE, p1 is the new state and p2 its
// detail, such as the disconnect mode; hDevice then carries the call's handle, which is how a test
// gets hold of an incoming call.
struct Message {
    DWORD hDevice, msg, p1, p2;
};
// Global because Callback is a plain function with no way to reach the fixture. It outlives each
// test, so SetUp() empties it, and tests empty it again wherever they count or index messages.
std::vector<Message> g_messages;

// Only records. Tests call win::RunPending() first and then look at the list, so what they see is
// the order of delivery.
void Callback(DWORD hDevice, DWORD msg, DWORD, DWORD p1, DWORD p2, DWORD) {
    g_messages.push_back({hDevice, msg, p1, p2});
}

// The call states in order of arrival. Replies and LINE_CALLINFO messages are left out, so an
// expected list needs to name states only.
std::vector<DWORD> States() {
    std::vector<DWORD> s;
    for (const Message& m : g_messages)
        if (m.msg == LINE_CALLSTATE) s.push_back(m.p1);
    return s;
}

// SetUp() selects the simulator but does not initialize the line API, so a test can still name a
// device file in QD_LINE_SIM_CONFIG before it calls Start().
class Simulator : public qdtest::WinTest {
protected:
    void SetUp() override {
        line::ResetForTests();
        WinTest::SetUp();
        g_messages.clear();
        ::setenv("QD_LINE_SIM_BUS", "0", 1);
        ::unsetenv("QD_LINE_SIM_CONFIG");
        // A fatal failure here keeps the test body from running without the simulator.
        ASSERT_TRUE(line::SelectProvider("sim"));
    }
    // The variable is removed here too, so that a device file named by one test does not reach the
    // next test in the same process.
    void TearDown() override {
        line::ResetForTests();
        WinTest::TearDown();
        ::unsetenv("QD_LINE_SIM_CONFIG");
    }
    // Fills app and devs, which Open() and the tests rely on. The provider is fetched again on
    // each call because some tests reset the line layer and start a second time.
    void Start() {
        ASSERT_EQ(lineInitialize(&app, 0, Callback, "test", &devs), 0);
        sim = sim::Current();
        ASSERT_NE(sim, nullptr);
    }
    // Returns a value, so it can only use EXPECT: a failed open is recorded and the test goes on.
    // Incoming calls need this first, since Ring() returns 0 while no line is open.
    HLINE Open(DWORD device = 0) {
        HLINE h = 0;
        EXPECT_EQ(lineOpen(app, device, &h, kLowestApiVersion, 0, 0, 6, LINEMEDIAMODE_INTERACTIVEVOICE, nullptr), 0);
        return h;
    }
    HLINEAPP app = 0;
    DWORD devs = 0;
    // Not owned by the fixture, and null until Start() has run.
    sim::SimProvider* sim = nullptr;
};

TEST(SimConfig, ParsesDevicesAndNamesTheLineOfAnError) {
    std::vector<sim::DeviceConfig> d;
    std::string error;
    ASSERT_TRUE(
        sim::ParseConfig("# two lines\n[device]\nname = Front Desk\nprovider = Desk provider\n"
                         "media = voice, datamodem\n\n[device]\nallocated = yes\ncaps = unreadable\n"
                         "properties = no\n",
                         &d, &error))
        << error;
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].lineName, "Front Desk");
    EXPECT_EQ(d[0].providerInfo, "Desk provider");
    EXPECT_EQ(d[0].mediaModes, LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_DATAMODEM);
    // The second section gives no name, so it gets a default one numbered by its place in the
    // file, counted from 1.
    EXPECT_EQ(d[1].lineName, "Simulated Line 2");
    EXPECT_TRUE(d[1].allocated);
    EXPECT_FALSE(d[1].capsReadable);
    EXPECT_FALSE(d[1].properties);

    struct Bad {
        const char* text;
        const char* error;
    } bad[] = {
        {"name = x\n", "line 1: setting before the first [device]"},
        {"[device]\nmedia = smoke\n", "line 2: bad value for 'media'"},
        {"[device]\ncolour = red\n", "line 2: unknown key 'colour'"},
        {"[device]\njust words\n", "line 2: expected key = value"},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(sim::ParseConfig(b.text, &d, &error)) << b.text;
        EXPECT_EQ(error, b.error);
    }
}

TEST_F(Simulator, DefaultsToTwoDevicesAndReadsTheConfigurationFile) {
    Start();
    EXPECT_EQ(devs, 2u);
    // The first Start() has already loaded the default devices; the reset makes the second one
    // load its devices afresh, from the file.
    line::ResetForTests();
    std::string path = ::testing::TempDir() + "sim_devices.conf";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // Start() reads it.
    std::ofstream(path) << "[device]\nname = Only\nprovider = Only provider\nmedia = datamodem\n";
    ::setenv("QD_LINE_SIM_CONFIG", path.c_str(), 1);
    Start();
    ASSERT_EQ(devs, 1u);
    HLINE h = 0;
    // The only device takes data calls alone, so a voice open is refused. The same open with the
    // data mode succeeds below, which pins the refusal on the media mode.
    EXPECT_EQ(lineOpen(app, 0, &h, kLowestApiVersion, 0, 0, 6, LINEMEDIAMODE_INTERACTIVEVOICE, nullptr),
              LINEERR_INVALMEDIAMODE);
    EXPECT_EQ(lineOpen(app, 0, &h, kLowestApiVersion, 0, 0, 6, LINEMEDIAMODE_DATAMODEM, nullptr), 0);
}

// A device file that gives no devices, or is no file to read at all, is
// reported and the default devices are used; a device read without end
// (/dev/zero) is never read past the bound.
TEST_F(Simulator, AFileWithoutDevicesIsReportedAndTheDefaultsAreUsed) {
    const std::string empty = ::testing::TempDir() + "sim_empty.conf";
    const std::string comments = ::testing::TempDir() + "sim_comments.conf";
    const std::string huge = ::testing::TempDir() + "sim_huge.conf";
    std::ofstream(empty).close();
    std::ofstream(comments) << "# no devices yet\n\n# [device]\n";
    // The header (9 characters), the filler and the newline come to 10 more than the limit. The
    // file starts with a proper [device] section, so only its size can be the reason it is turned
    // down.
    std::ofstream(huge) << "[device]\n" << std::string(line::kMaxLineConfigSize, '#') << "\n";
    struct Case {
        std::string path, says;
    } cases[] = {
        {empty, "no [device] section, so it gives no devices"},
        {comments, "no [device] section, so it gives no devices"},
        {::testing::TempDir(), "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {huge, "larger than 64 KiB"},
        {::testing::TempDir() + "no-such-file.conf", "cannot read it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        line::ResetForTests();
        // Without this, a report left by an earlier case could satisfy the check below.
        trace->Clear();
        ::setenv("QD_LINE_SIM_CONFIG", c.path.c_str(), 1);
        Start();
        EXPECT_EQ(devs, 2u);
        EXPECT_TRUE(trace->Contains("line simulator: " + c.path + ": " + c.says + "; using the default devices\n"));
    }
}

// However many calls come and go, only the latest finished ones are kept,
// beside those in progress.
TEST_F(Simulator, TheCallHistoryIsBounded) {
    Start();
    HLINE h = Open();
    (void)h;
    // Three times the limit, so old calls must be dropped many times over, not just once.
    const std::size_t rings = 3 * sim::SimProvider::kCallHistory;
    DWORD last = 0;
    for (std::size_t i = 0; i < rings; ++i) {
        g_messages.clear();
        last = sim->Ring(sim::Caller{"6125550123", "Ann Smith"});
        ASSERT_NE(last, 0u);
        win::RunPending();
        // The list was emptied before Ring(), so its first message is the offering of this call
        // and carries its handle.
        const HCALL call{g_messages.front().hDevice};
        ASSERT_TRUE(sim->FarHangUp(last));
        win::RunPending();
        ASSERT_EQ(lineDeallocateCall(call), 0);
    }
    const DWORD inProgress = sim->Ring(sim::Caller{"6125550199", "Bo"});
    // The total includes the call still ringing.
    EXPECT_EQ(sim->Calls().size(), sim::SimProvider::kCallHistory);
    EXPECT_NE(sim->FindCall(last), nullptr);
    EXPECT_NE(sim->FindCall(inProgress), nullptr);
    EXPECT_EQ(sim->FindCall(1), nullptr);
}

// No digit of a dialed string is listed: with the card, the access number,
// the card number and the number called follow one another, with or
// without pauses.
TEST(SimMask, NoDigitOfADialedStringIsListed) {
    struct Case {
        const char* dialed;
        const char* listed;
    } cases[] = {
        {"9180055500004111222233334444", "****************************"},  // access number without a pause
        {"9,18005550100,,4111222233334444", "*,***********,,****************"},
        {"95550123,,,22", "********,,,**"},
        {",1a2#*", ",*a*#*"},
        {"", ""},
    };
    // Each character gives one character: digits become "*", everything else stays. So ",1a2#*" is
    // listed as ",*a*#*", where the last "*" was dialed as such.
    for (const Case& c : cases) EXPECT_EQ(sim::MaskDialed(c.dialed), c.listed) << c.dialed;
}

TEST_F(Simulator, AllocatedAndUnreadableDevicesFail) {
    std::string path = ::testing::TempDir() + "sim_bad.conf";
    std::ofstream(path) << "[device]\nallocated = yes\n[device]\ncaps = unreadable\nproperties = no\n";
    ::setenv("QD_LINE_SIM_CONFIG", path.c_str(), 1);
    // Neither fault stops initialization. Each shows only when the device is used: device 0 when
    // it is opened, device 1 when its capabilities or its properties are asked for.
    Start();
    HLINE h = 0;
    EXPECT_EQ(lineOpen(app, 0, &h, kLowestApiVersion, 0, 0, 6, 4, nullptr), LINEERR_ALLOCATED);
    LINEDEVCAPS caps{};
    caps.dwTotalSize = sizeof caps;
    EXPECT_EQ(lineGetDevCaps(app, 1, kLowestApiVersion, 0, &caps), LINEERR_OPERATIONFAILED);
    EXPECT_EQ(lineConfigDialog(1, 0, "tapi/line"), LINEERR_OPERATIONFAILED);
}

TEST_F(Simulator, OutgoingCallsFollowTheScriptedOutcome) {
    struct Case {
        sim::Outcome outcome;
        std::vector<DWORD> states;
    } cases[] = {
        {sim::Outcome::Answer,
         {LINECALLSTATE_DIALTONE, LINECALLSTATE_DIALING, LINECALLSTATE_PROCEEDING, LINECALLSTATE_RINGBACK,
          LINECALLSTATE_CONNECTED}},
        {sim::Outcome::Ring,
         {LINECALLSTATE_DIALTONE, LINECALLSTATE_DIALING, LINECALLSTATE_PROCEEDING, LINECALLSTATE_RINGBACK}},
        {sim::Outcome::Busy,
         {LINECALLSTATE_DIALTONE, LINECALLSTATE_DIALING, LINECALLSTATE_PROCEEDING, LINECALLSTATE_BUSY,
          LINECALLSTATE_DISCONNECTED}},
        {sim::Outcome::NoAnswer,
         {LINECALLSTATE_DIALTONE, LINECALLSTATE_DIALING, LINECALLSTATE_PROCEEDING, LINECALLSTATE_RINGBACK,
          LINECALLSTATE_DISCONNECTED}},
    };
    Start();
    HLINE h = Open();
    for (const Case& c : cases) {
        // All cases share one open line, so each starts with an empty list and must end with its
        // call idle and deallocated.
        g_messages.clear();
        sim->SetOutcome(c.outcome);
        HCALL call = 0;
        // A positive result is the number of an asynchronous request, not success; the LINE_REPLY
        // that answers it comes ahead of the first call state.
        ASSERT_GT(lineMakeCall(h, &call, "95551234", 0, nullptr), 0);
        win::RunPending();
        EXPECT_EQ(States(), c.states) << static_cast<int>(c.outcome);
        EXPECT_EQ(g_messages.front().msg, LINE_REPLY);
        ASSERT_NE(call, 0u);
        if (c.outcome == sim::Outcome::NoAnswer) {
            EXPECT_EQ(g_messages.back().p2, LINEDISCONNECTMODE_NOANSWER);
        }
        EXPECT_EQ(lineDeallocateCall(call), LINEERR_INVALCALLSTATE);  // not idle yet
        // Even a call that is already disconnected, as after Busy or NoAnswer, has to be dropped
        // before it becomes idle and can be deallocated.
        EXPECT_GT(lineDrop(call, nullptr, 0), 0);
        win::RunPending();
        EXPECT_EQ(g_messages.back().p1, LINECALLSTATE_IDLE);
        EXPECT_EQ(lineDeallocateCall(call), 0);
    }
    const auto& calls = sim->Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].dialed, "95551234");
}

TEST_F(Simulator, TheFarEndAnswersAndHangsUpAndDigitsAreRecorded) {
    Start();
    HLINE h = Open();
    sim->SetOutcome(sim::Outcome::Ring);
    HCALL call = 0;
    lineMakeCall(h, &call, "917155550123", 0, nullptr);
    win::RunPending();
    // The simulator's own id for the call, used for the far end's actions; the line API functions
    // take the HCALL instead.
    DWORD id = sim->Calls().back().id;
    g_messages.clear();
    EXPECT_TRUE(sim->FarAnswer(id));
    win::RunPending();
    EXPECT_EQ(lineGenerateDigits(call, LINEDIGITMODE_DTMF, "12", 0), 0);
    EXPECT_EQ(lineGenerateDigits(call, LINEDIGITMODE_DTMF, "#", 0), 0);
    EXPECT_TRUE(sim->FarHangUp(id));
    // The second hang-up fails although no message has been delivered yet: the simulator ends the
    // call at once, and only the notices wait for RunPending().
    EXPECT_FALSE(sim->FarHangUp(id));
    win::RunPending();
    EXPECT_EQ(States(), (std::vector<DWORD>{LINECALLSTATE_CONNECTED, LINECALLSTATE_DISCONNECTED, LINECALLSTATE_IDLE}));
    // A finished call can still be looked up, and the digits of separate requests are joined: "12"
    // and then "#" give "12#".
    EXPECT_EQ(sim->FindCall(id)->digits, "12#");
    EXPECT_EQ(sim->FindCall(id)->dialed, "917155550123");
}

TEST_F(Simulator, IncomingCallsCarryEveryCallerIdClass) {
    struct Case {
        const char* cls;
        DWORD flags;
        const char* number;  // what the call information holds
        const char* name;
    } cases[] = {
        {"both", LINECALLPARTYID_ADDRESS | LINECALLPARTYID_NAME, "6125550123", "Ann Smith"},
        {"address", LINECALLPARTYID_ADDRESS, "6125550123", ""},
        {"name", LINECALLPARTYID_NAME, "", "Ann Smith"},
        {"blocked", LINECALLPARTYID_BLOCKED, "", ""},
        {"outofarea", LINECALLPARTYID_OUTOFAREA, "", ""},
        {"unavailable", LINECALLPARTYID_UNAVAIL, "", ""},
    };
    Start();
    EXPECT_EQ(sim->Ring(sim::Caller{}), 0u);  // no line open: nobody to ring
    Open();
    for (const Case& c : cases) {
        g_messages.clear();
        sim::Caller caller;
        caller.number = "6125550123";
        caller.name = "Ann Smith";
        // Only the flags are filled in; the caller keeps its number and name even for "blocked".
        // The empty texts expected below therefore show that the call information withholds them.
        ASSERT_TRUE(sim::ParseCallerIdClass(c.cls, caller.number, caller.name, &caller.flags));
        ASSERT_TRUE(sim::ParseOrigin("internal", &caller.origin));
        ASSERT_NE(sim->Ring(caller), 0u);
        win::RunPending();
        ASSERT_EQ(g_messages.size(), 2u);
        EXPECT_EQ(g_messages[0].p1, LINECALLSTATE_OFFERING);
        EXPECT_EQ(g_messages[1].msg, LINE_CALLINFO);
        EXPECT_EQ(g_messages[1].p1, LINECALLINFOSTATE_ORIGIN | LINECALLINFOSTATE_CALLERID);
        HCALL call{g_messages[0].hDevice};
        // The texts lie behind the fixed structure, at offsets from its start, so the buffer has
        // spare room and dwTotalSize covers both parts.
        struct {
            LINECALLINFO info;
            char room[200];
        } buf{};
        buf.info.dwTotalSize = sizeof buf;
        ASSERT_EQ(lineGetCallInfo(call, &buf.info), 0);
        EXPECT_EQ(buf.info.dwCallerIDFlags, c.flags) << c.cls;
        EXPECT_EQ(buf.info.dwOrigin, LINECALLORIGIN_INTERNAL);
        // A size of 0 means the text is absent, and its offset is then not followed.
        auto text = [&](DWORD off, DWORD size) {
            return size ? std::string(reinterpret_cast<const char*>(&buf) + off) : std::string();
        };
        EXPECT_EQ(text(buf.info.dwCallerIDOffset, buf.info.dwCallerIDSize), c.number) << c.cls;
        EXPECT_EQ(text(buf.info.dwCallerIDNameOffset, buf.info.dwCallerIDNameSize), c.name) << c.cls;
        EXPECT_GT(lineAnswer(call, nullptr, 0), 0);
        win::RunPending();  // the request's reply comes before the state it leads to
        // The list was not emptied after the offering, so its two messages are still at 0 and 1,
        // and the reply and the new state follow at 2 and 3.
        ASSERT_EQ(g_messages.size(), 4u);
        EXPECT_EQ(g_messages[2].msg, LINE_REPLY);
        EXPECT_EQ(g_messages[3].p1, LINECALLSTATE_CONNECTED);
        EXPECT_GT(lineDrop(call, nullptr, 0), 0);
        win::RunPending();
        EXPECT_EQ(lineDeallocateCall(call), 0);
    }
    DWORD flags = 0;
    // With no class, number or name given, the caller counts as unavailable; an unknown class name
    // is an error instead.
    EXPECT_TRUE(sim::ParseCallerIdClass("", "", "", &flags));
    EXPECT_EQ(flags, LINECALLPARTYID_UNAVAIL);
    EXPECT_FALSE(sim::ParseCallerIdClass("hidden", "", "", &flags));
}

}  // namespace
