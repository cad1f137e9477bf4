// SPDX-License-Identifier: GPL-3.0-or-later
// The line layer over a fake provider: asynchronous delivery, request
// completion order, handle checks, structure filling.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/line/config.h"
#include "platform/line/line.h"
#include "platform/line/line_testing.h"
#include "tests/platform/line/fake_provider.h"
#include "tests/support/fixtures.h"

using namespace line;

namespace {

// Exercises the line layer's calls against scripted providers and checks return codes, the
// messages delivered and what reached the provider. The layer queues its messages, so a test makes
// a request or feeds an event into the provider's sink, then calls win::RunPending and looks at
// g_messages, which Callback fills. The globals are shared between tests, so the fixtures that use
// g_messages empty it in SetUp and reset the layer before and after. LineLayer works with one fake
// of two devices, LineLayerProviders with two providers from a configuration file, and the last
// fixture tests reading that file alone.
struct Message {
    DWORD hDevice, msg, p1, p2, p3;
};
std::vector<Message> g_messages;
HCALL* g_watched = nullptr;  // a variable whose value each callback records
std::vector<HCALL> g_watchedSeen;
bool g_pumpInside = false;  // each callback pumps the event loop again

void Callback(DWORD hDevice, DWORD msg, DWORD, DWORD p1, DWORD p2, DWORD p3) {
    g_messages.push_back({hDevice, msg, p1, p2, p3});
    // Copies the value at this moment; a check after the pump could not tell whether the variable
    // was written before or after the message.
    if (g_watched) g_watchedSeen.push_back(*g_watched);
    if (g_pumpInside) win::RunPending();
}

class LineLayer : public qdtest::WinTest {
protected:
    void SetUp() override {
        line::ResetForTests();
        WinTest::SetUp();
        g_messages.clear();
        g_watched = nullptr;
        g_watchedSeen.clear();
        g_pumpInside = false;
        // The devices accept different modes, so device 0 can be asked for a mode it refuses.
        qdtest::UseFakeProvider({qdtest::Device("Line A", "Fake A", LINEMEDIAMODE_INTERACTIVEVOICE),
                                 qdtest::Device("Line B", "Fake B", LINEMEDIAMODE_DATAMODEM)});
        ASSERT_EQ(lineInitialize(&app, 0, Callback, "test", &devs), 0);
        // The factory runs inside lineInitialize, so LastFake points at this test's fake only from
        // here on.
        fake = qdtest::LastFake();
    }
    void TearDown() override {
        line::ResetForTests();
        WinTest::TearDown();
    }
    HLINE Open(DWORD device = 0, DWORD mode = LINEMEDIAMODE_INTERACTIVEVOICE) {
        HLINE h = 0;
        EXPECT_EQ(lineOpen(app, device, &h, kLowestApiVersion, 0, 0, 6, mode, nullptr), 0);
        return h;
    }
    // An incoming call on device 0, delivered; returns its handle.
    HCALL Incoming() {
        fake->Offer(0);
        win::RunPending();
        // For a call state message hDevice is the call's handle. The tests open device 0 first;
        // with no message delivered the result is the null handle.
        return g_messages.empty() ? HCALL{} : HCALL{g_messages.back().hDevice};
    }

    HLINEAPP app = 0;
    DWORD devs = 0;
    qdtest::FakeProvider* fake = nullptr;
};

TEST_F(LineLayer, InitializeReportsTheProvidersDevicesAndRejectsAnUnknownProvider) {
    EXPECT_NE(app, 0u);
    EXPECT_EQ(devs, 2u);
    EXPECT_FALSE(line::SelectProvider("no-such-provider"));
    HLINEAPP none{1};
    EXPECT_EQ(lineInitialize(&none, 0, nullptr, "x", &devs), LINEERR_INVALPOINTER);
    EXPECT_EQ(none, 0u);
}

TEST_F(LineLayer, NegotiationGivesTheHighestCommonVersion) {
    DWORD v = 0;
    LINEEXTENSIONID ext;
    // The range offered runs past the layer's highest version, so that one is chosen; in the next
    // call the range ends at 0x00020001, which is chosen instead.
    EXPECT_EQ(lineNegotiateAPIVersion(app, 0, 0x00010000, 0x00030001, &v, &ext), 0);
    EXPECT_EQ(v, kHighestApiVersion);
    EXPECT_EQ(lineNegotiateAPIVersion(app, 0, 0x00010003, 0x00020001, &v, &ext), 0);
    EXPECT_EQ(v, 0x00020001u);
    v = 7;
    // The whole range lies above kHighestApiVersion, so there is no common version.
    EXPECT_EQ(lineNegotiateAPIVersion(app, 0, 0x00030000, 0x00030001, &v, &ext), LINEERR_INCOMPATIBLEAPIVERSION);
    EXPECT_EQ(lineNegotiateAPIVersion(app, 5, 0x00010000, 0x00030001, &v, &ext), LINEERR_BADDEVICEID);
    EXPECT_EQ(lineNegotiateAPIVersion(HLINEAPP{app.Value() + 99}, 0, 0x00010000, 0x00030001, &v, &ext),
              LINEERR_INVALAPPHANDLE);
    EXPECT_EQ(v, 7u);  // untouched by a failure
}

// Each case spoils one argument and keeps the others valid, so the error code can be tied to that
// argument. With modes 0 the fake's own mask test would pass (0 & ~4 = 0), so that refusal has to
// come from the layer; the data modem bit is outside device 0's set, which the fake refuses.
TEST_F(LineLayer, OpenChecksEveryArgument) {
    struct Case {
        const char* what;
        HLINEAPP app;
        DWORD device, version, ext, privileges, modes;
        LONG expected;
    } cases[] = {
        {"unknown usage handle", HLINEAPP{app.Value() + 100}, 0, kLowestApiVersion, 0, 6, 4, LINEERR_INVALAPPHANDLE},
        {"device out of range", app, 2, kLowestApiVersion, 0, 6, 4, LINEERR_BADDEVICEID},
        {"no negotiated version", app, 0, 0, 0, 6, 4, LINEERR_INCOMPATIBLEAPIVERSION},
        {"extension version", app, 0, kLowestApiVersion, 1, 6, 4, LINEERR_INCOMPATIBLEEXTVERSION},
        {"privileges", app, 0, kLowestApiVersion, 0, 0x10, 4, LINEERR_INVALPRIVSELECT},
        {"no media mode", app, 0, kLowestApiVersion, 0, 6, 0, LINEERR_INVALMEDIAMODE},
        {"mode the device refuses", app, 0, kLowestApiVersion, 0, 6, LINEMEDIAMODE_DATAMODEM, LINEERR_INVALMEDIAMODE},
    };
    for (const Case& c : cases) {
        HLINE h = 0;
        EXPECT_EQ(lineOpen(c.app, c.device, &h, c.version, c.ext, 0, c.privileges, c.modes, nullptr), c.expected)
            << c.what;
        EXPECT_EQ(h, 0u) << c.what;
    }
    HLINE h = Open();
    EXPECT_NE(h, 0u);
    HLINE again = 0;
    // Device 0 is still held by h, so a second open is refused even with the same arguments.
    EXPECT_EQ(lineOpen(app, 0, &again, kLowestApiVersion, 0, 0, 6, 4, nullptr), LINEERR_ALLOCATED);
    EXPECT_EQ(lineClose(h), 0);
    EXPECT_EQ(lineClose(h), LINEERR_INVALLINEHANDLE);
}

TEST_F(LineLayer, MakeCallCompletesLaterWithTheHandleWrittenBeforeTheReply) {
    HLINE h = Open();
    HCALL call = 0;
    g_watched = &call;
    LONG request = lineMakeCall(h, &call, "5551234", 0, nullptr);
    // A positive result is a request id, not yet success; the outcome comes with the LINE_REPLY
    // whose p1 carries this id.
    ASSERT_GT(request, 0);
    EXPECT_EQ(call, 0u);
    // The provider reports its first state from inside MakeCall.
    fake->sink->CallState(0, fake->nextCall - 1, LINECALLSTATE_DIALTONE, 0);
    EXPECT_TRUE(g_messages.empty());  // nothing inside the call that caused it
    win::RunPending();
    // The reply comes first, although both were queued before the pump: the application must know
    // the handle before a message names it.
    ASSERT_EQ(g_messages.size(), 2u);
    EXPECT_EQ(g_messages[0].msg, LINE_REPLY);
    EXPECT_EQ(g_messages[0].p1, static_cast<DWORD>(request));
    EXPECT_EQ(g_messages[0].p2, 0u);
    EXPECT_NE(g_watchedSeen[0], 0u);  // the handle was there when the reply came
    EXPECT_EQ(g_messages[1].msg, LINE_CALLSTATE);
    EXPECT_EQ(g_messages[1].hDevice, call);
    EXPECT_EQ(g_messages[1].p1, LINECALLSTATE_DIALTONE);
    EXPECT_EQ(g_messages[1].p3, LINECALLPRIVILEGE_OWNER);
    EXPECT_EQ(fake->lastDialed, "5551234");
}

TEST_F(LineLayer, ClosingTheLineCancelsWhatIsStillQueued) {
    HLINE h = Open();
    HCALL call = 0;
    ASSERT_GT(lineMakeCall(h, &call, "5551234", 0, nullptr), 0);
    // The fake counts nextCall up after giving out an id, so nextCall - 1 is the call just made,
    // here 100.
    fake->sink->CallState(0, fake->nextCall - 1, LINECALLSTATE_DIALTONE, 0);
    // Shutting down with the line still open has to drop both queued items, the reply and the dial
    // tone, and hand the provider's call back once. The fake is read afterwards, so it must
    // outlive lineShutdown.
    EXPECT_EQ(lineShutdown(app), 0);
    win::RunPending();
    EXPECT_TRUE(g_messages.empty());
    EXPECT_EQ(call, 0u);  // never written after the line went away
    EXPECT_EQ(fake->released.size(), 1u);
    EXPECT_EQ(lineShutdown(app), LINEERR_INVALAPPHANDLE);
}

TEST_F(LineLayer, CallbacksRunOneAtATimeEvenFromANestedLoop) {
    Open();
    g_pumpInside = true;
    DWORD id = fake->Offer(0);
    fake->sink->CallInfoChanged(id, LINECALLINFOSTATE_CALLERID);
    // The first callback pumps while the second message is still queued. Two messages in the end
    // show that the nested loop neither lost nor repeated it.
    win::RunPending();
    ASSERT_EQ(g_messages.size(), 2u);
    EXPECT_EQ(g_messages[0].msg, LINE_CALLSTATE);
    EXPECT_EQ(g_messages[1].msg, LINE_CALLINFO);
}

TEST_F(LineLayer, StaleAndUnknownCallHandlesAreRefused) {
    Open();
    HCALL call = Incoming();
    ASSERT_NE(call, 0u);
    EXPECT_GT(lineAnswer(call, nullptr, 0), 0);
    // 100 is the id Incoming's offer took from the new fake. The pump delivers the answer's reply
    // as well as the connected state.
    fake->sink->CallState(0, 100, LINECALLSTATE_CONNECTED, 0);
    win::RunPending();
    EXPECT_EQ(lineGenerateDigits(call, LINEDIGITMODE_DTMF, "12#", 0), 0);
    EXPECT_EQ(lineGenerateDigits(call, LINEDIGITMODE_DTMF, "1x", 0), LINEERR_INVALDIGITS);
    EXPECT_GT(lineDrop(call, nullptr, 0), 0);
    // Dropped: no second drop, answer or digits, and kept by its owner until
    // its idle state has been delivered.
    EXPECT_EQ(lineDrop(call, nullptr, 0), LINEERR_INVALCALLHANDLE);
    EXPECT_EQ(lineAnswer(call, nullptr, 0), LINEERR_INVALCALLHANDLE);
    EXPECT_EQ(lineGenerateDigits(call, LINEDIGITMODE_DTMF, "1", 0), LINEERR_INVALCALLHANDLE);
    // A different error from the ones above: the handle is still known here, but the call is not
    // idle yet.
    EXPECT_EQ(lineDeallocateCall(call), LINEERR_INVALCALLSTATE);
    EXPECT_TRUE(fake->released.empty());
    fake->sink->CallState(0, 100, LINECALLSTATE_IDLE, 0);
    win::RunPending();
    EXPECT_EQ(g_messages.back().p1, LINECALLSTATE_IDLE);
    EXPECT_EQ(lineDeallocateCall(call), 0);
    EXPECT_EQ(fake->released, std::vector<DWORD>{100});
    LINECALLINFO info{};
    info.dwTotalSize = sizeof info;
    for (HCALL h : {call, HCALL{0}, HCALL{0x1234}}) {
        EXPECT_EQ(lineDeallocateCall(h), LINEERR_INVALCALLHANDLE);
        EXPECT_EQ(lineDrop(h, nullptr, 0), LINEERR_INVALCALLHANDLE);
        EXPECT_EQ(lineAnswer(h, nullptr, 0), LINEERR_INVALCALLHANDLE);
        EXPECT_EQ(lineGetCallInfo(h, &info), LINEERR_INVALCALLHANDLE);
    }
    // Events the provider still reports for the released call go nowhere.
    std::size_t before = g_messages.size();
    fake->sink->CallState(0, 100, LINECALLSTATE_IDLE, 0);
    win::RunPending();
    EXPECT_EQ(g_messages.size(), before);
}

TEST_F(LineLayer, StructuresAreFilledOnlyWithinTheCallersBuffer) {
    Open();
    HCALL call = Incoming();
    fake->fillCallInfo = qdtest::CallerInfo(LINECALLPARTYID_ADDRESS, "5551234", "A Rather Long Caller Name");
    LINECALLINFO small{};
    small.dwTotalSize = sizeof small - 1;
    EXPECT_EQ(lineGetCallInfo(call, &small), LINEERR_STRUCTURETOOSMALL);

    // Room for the number only: the name is left out, the needed size says why.
    struct {
        LINECALLINFO info;
        char room[10];
    } buf{};
    // Not sizeof buf, which may include padding at the end: the room must be exactly 10 bytes. The
    // number takes 7 + 1 = 8 with its terminator, leaving 2, and the name needs 25 + 1 = 26.
    buf.info.dwTotalSize = sizeof buf.info + 10;
    ASSERT_EQ(lineGetCallInfo(call, &buf.info), 0);
    EXPECT_EQ(buf.info.dwTotalSize, sizeof buf.info + 10);
    EXPECT_EQ(buf.info.dwCallerIDSize, 8u);
    EXPECT_EQ(buf.info.dwCallerIDOffset, sizeof buf.info);
    EXPECT_STREQ(buf.room, "5551234");
    EXPECT_EQ(buf.info.dwCallerIDNameSize, 0u);
    // Needed counts both texts, 8 + 26 = 34 bytes past the structure; used counts just the 8
    // written. A caller can compare the two to learn how large a second buffer must be.
    EXPECT_EQ(buf.info.dwNeededSize, sizeof buf.info + 8 + 26);
    EXPECT_EQ(buf.info.dwUsedSize, sizeof buf.info + 8);
    EXPECT_EQ(buf.info.dwCallStates, LINECALLSTATE_OFFERING);

    LINEDEVCAPS caps{};
    caps.dwTotalSize = sizeof caps - 4;
    EXPECT_EQ(lineGetDevCaps(app, 0, kLowestApiVersion, 0, &caps), LINEERR_STRUCTURETOOSMALL);
    // caps is still 4 bytes short here, so these two results show that the device and the version
    // are checked before the size.
    EXPECT_EQ(lineGetDevCaps(app, 9, kLowestApiVersion, 0, &caps), LINEERR_BADDEVICEID);
    EXPECT_EQ(lineGetDevCaps(app, 0, 0, 0, &caps), LINEERR_INCOMPATIBLEAPIVERSION);
}

TEST_F(LineLayer, ConfigDialogWantsTheLineDeviceClass) {
    EXPECT_EQ(lineConfigDialog(1, 0, "tapi/line"), 0);
    EXPECT_EQ(lineConfigDialog(1, 0, "comm"), LINEERR_INVALDEVICECLASS);
    EXPECT_EQ(lineConfigDialog(7, 0, "tapi/line"), LINEERR_BADDEVICEID);
    lineShutdown(app);
    EXPECT_EQ(lineConfigDialog(1, 0, "tapi/line"), LINEERR_UNINITIALIZED);
    // Device 7 was turned away by the layer itself: had it reached the fake, the log would end
    // with "config 7".
    EXPECT_EQ(fake->log.back(), "config 1");
}

// Two providers from the line configuration file: devices numbered in the
// order the file names them, each call routed to its own provider with that
// provider's device number, equal provider call ids kept apart.
class LineLayerProviders : public qdtest::WinTest {
protected:
    void SetUp() override {
        line::ResetForTests();
        WinTest::SetUp();
        g_messages.clear();
    }
    void TearDown() override {
        line::ResetForTests();
        ::unsetenv("QD_LINE_CONFIG");
        WinTest::TearDown();
    }
};

TEST_F(LineLayerProviders, DevicesOfSeveralProvidersAreNumberedInFileOrderAndCallsReachTheirOwn) {
    // The factories stay registered after the test: what they fill is static.
    static std::vector<qdtest::FakeProvider*> made;
    made.assign(2, nullptr);
    auto reg = [](const std::string& name, int slot, std::vector<qdtest::FakeDevice> devices) {
        // slot and devices are captured by value because the factory outlives this call of reg;
        // made needs no capture, being static.
        line::RegisterConfiguredProvider(name, name, [slot, devices](const LineConfig&, const ProviderSections&) {
            auto p = std::make_unique<qdtest::FakeProvider>(devices);
            made[static_cast<std::size_t>(slot)] = p.get();
            return std::unique_ptr<line::Provider>(std::move(p));
        });
    };
    reg("alpha", 0, {qdtest::Device("A0", "Alpha 0")});
    reg("beta", 1, {qdtest::Device("B0", "Beta 0"), qdtest::Device("B1", "Beta 1")});
    char dir[] = "/tmp/qd-lines-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/lines.conf";
    // beta has two sections but is made once, with two devices: 2 + 1 = 3 in all, where a second
    // beta would give 5. alpha is registered first but named last, so numbering by registration
    // would show.
    std::ofstream(path) << "[beta]\n[beta]\n[alpha]\n";
    ::setenv("QD_LINE_CONFIG", path.c_str(), 1);
    ::unsetenv("QD_LINE_PROVIDER");

    HLINEAPP app = 0;
    DWORD devs = 0;
    ASSERT_EQ(lineInitialize(&app, 0, Callback, "test", &devs), 0);
    EXPECT_EQ(devs, 3u);
    qdtest::FakeProvider* alpha = made[0];
    qdtest::FakeProvider* beta = made[1];
    ASSERT_TRUE(alpha && beta);
    std::vector<std::string> names;
    for (DWORD d = 0; d < devs; ++d) {
        struct {
            LINEDEVCAPS caps;
            char room[64];
        } buf{};
        buf.caps.dwTotalSize = sizeof buf;
        ASSERT_EQ(lineGetDevCaps(app, d, kLowestApiVersion, 0, &buf.caps), 0);
        names.push_back(reinterpret_cast<const char*>(&buf) + buf.caps.dwLineNameOffset);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"B0", "B1", "A0"}));

    HLINE onAlpha = 0, onBeta = 0;
    // The layer's device 2 is alpha's 0, after beta's two; the layer's 1 is beta's own 1. The logs
    // below hold the provider's numbers.
    ASSERT_EQ(lineOpen(app, 2, &onAlpha, kLowestApiVersion, 0, 0, 6, LINEMEDIAMODE_INTERACTIVEVOICE, nullptr), 0);
    ASSERT_EQ(lineOpen(app, 1, &onBeta, kLowestApiVersion, 0, 0, 6, LINEMEDIAMODE_INTERACTIVEVOICE, nullptr), 0);
    EXPECT_EQ(alpha->log, std::vector<std::string>{"open 0 4 -> 0"});
    EXPECT_EQ(beta->log, std::vector<std::string>{"open 1 4 -> 0"});

    HCALL out = 0;
    EXPECT_GT(lineMakeCall(onAlpha, &out, "5550123", 0, nullptr), 0);  // alpha's call 100
    win::RunPending();
    ASSERT_NE(out, 0u);
    EXPECT_EQ(alpha->lastDialed, "5550123");
    EXPECT_TRUE(beta->lastDialed.empty());
    g_messages.clear();
    beta->nextCall = 100;  // the same provider call id as alpha's call
    beta->Offer(1);
    win::RunPending();
    ASSERT_EQ(g_messages.size(), 1u);
    HCALL in{g_messages[0].hDevice};
    // Both calls are 100 to their providers, so the layer can't build its handle from that id
    // alone.
    EXPECT_NE(in, out);
    EXPECT_GT(lineAnswer(in, nullptr, 0), 0);
    EXPECT_EQ(beta->log.back(), "answer 100");
    EXPECT_NE(alpha->log.back(), "answer 100");
    EXPECT_EQ(lineConfigDialog(2, 0, "tapi/line"), 0);
    EXPECT_EQ(alpha->log.back(), "config 0");

    // The call on this line was still up. The log ends with the close, so the release came before
    // it.
    EXPECT_EQ(lineClose(onBeta), 0);
    EXPECT_EQ(beta->log.back(), "close 1");
    EXPECT_EQ(beta->released, std::vector<DWORD>{100});
    EXPECT_TRUE(alpha->released.empty());

    std::remove(path.c_str());
    ::rmdir(dir);
}

// A line configuration file that is no file to read (a FIFO nobody writes
// to, a device without end, a folder) is traced and not used.
class LineConfigRead : public qdtest::WinTest {};

TEST_F(LineConfigRead, ALineConfigurationThatIsNoRegularFileIsTracedAndNotUsed) {
    constexpr unsigned kGiveUpSeconds = 30;  // a read that waits ends the test here
    char tmpl[] = "/tmp/qd-lines-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string fifo = std::string(tmpl) + "/lines.conf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::alarm(kGiveUpSeconds);
    // Opening a FIFO for reading normally waits for a writer, and /dev/zero has no end, so the
    // kind of file has to be found out before any ordinary read.
    for (const std::string& path : {fifo, std::string("/dev/zero"), std::string(tmpl)}) {
        SCOPED_TRACE(path);
        line::LineConfig config;
        EXPECT_FALSE(line::ReadLineConfig(path, &config));
        EXPECT_TRUE(trace->Contains("line config: " + path + " is not a regular file; not used\n"));
    }
    ::alarm(0);
    ::unlink(fifo.c_str());
    ::rmdir(tmpl);
}

}  // namespace
