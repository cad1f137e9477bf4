// SPDX-License-Identifier: GPL-3.0-or-later
// The telephony engine over a fake provider: opening a line, line events to
// window messages, call control, caller information, device lists.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/line/line.h"
#include "platform/line/line_testing.h"
#include "settings/settings_session.h"
#include "telephony/basic_tapi.h"
#include "telephony/call_messages.h"
#include "tests/platform/line/fake_provider.h"
#include "tests/support/fixtures.h"

using namespace line;
using qdtest::Device;

namespace {

// The registered window: records every private message it receives.
class Probe : public win::Window {
public:
    // One received message with the state of things at that moment. The atom text and the released
    // count are taken inside the handler because both change once the engine's send returns.
    struct Got {
        win::UINT msg;
        win::WPARAM wParam;
        win::LPARAM lParam;
        std::string atom;
        std::size_t released;  // how many calls the provider had released at the time
    };
    std::vector<Got> got;
    // Null until StartWithWindow sets it; the released count is then recorded as zero.
    qdtest::FakeProvider* fake = nullptr;

    win::LRESULT WindowProc(win::UINT msg, win::WPARAM wp, win::LPARAM lp) override {
        // Lower message numbers are ordinary window traffic, which the base class handles and the
        // tests do not compare.
        if (msg < UWM_CALL_IDLE) return Window::WindowProc(msg, wp, lp);
        Got g{msg, wp, lp, {}, fake ? fake->released.size() : 0};
        if (msg == UWM_CALLER_ID) {
            char text[256] = {};
            win::GlobalGetAtomName(static_cast<win::ATOM>(wp), text, sizeof text);
            g.atom = text;
        }
        got.push_back(g);
        return 0;
    }
    std::vector<win::UINT> Messages() const {
        std::vector<win::UINT> m;
        for (const Got& g : got) m.push_back(g.msg);
        return m;
    }
};

// Settings store of the test: every key answers from these values.
struct FakeSettings {
    // A device id of -1 means none is configured, which makes the engine scan from device 0.
    int id = -1;
    int privilege = 4;
    bool readable = true;
} g_settings;

// The section name is ignored, and a key not listed here gives back the engine's own default, so a
// test changes only the two values it cares about.
int SettingInt(const char*, const char* key, int def) {
    std::string k = key;
    if (k == "ID") return g_settings.id;
    if (k == "Privilege") return g_settings.privilege;
    return def;
}
// Returns 0 for success and 1 for failure, and leaves the buffer untouched on failure. A key not
// named here gets a 40-digit text, longer than the engine keeps, to show how it is cut.
int SettingText(const char*, const char* key, const char*, char* buffer, int size) {
    if (!g_settings.readable) return 1;
    std::string k = key;
    std::string v = k == "LocalAreaCode"   ? "612"
                    : k == "OutsideLine"   ? "9"
                    : k == "International" ? "011"
                    : k == "LongDistance"  ? "1"
                                           : "0123456789012345678901234567890123456789";
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", v.c_str());
    return 0;
}

class Engine : public qdtest::WinTest {
protected:
    // The two media modes are static and the engine changes them after a successful retry, so
    // without this reset one test's data-modem mode would carry over into the next. The settings
    // globals are put back for the same reason. No engine is built here: each test first chooses
    // its devices and calls Start.
    void SetUp() override {
        line::ResetForTests();
        WinTest::SetUp();
        cBasicTapi::openMediaMode = LINEMEDIAMODE_INTERACTIVEVOICE;
        cBasicTapi::scanMediaMode = LINEMEDIAMODE_INTERACTIVEVOICE;
        Settings().settingsOpen = 0;
        Settings().settingsApi = SettingsApi{};
        g_settings = FakeSettings{};
    }
    void TearDown() override {
        // The engine is destroyed while the line layer and the fake provider are still in place;
        // the globals are put back after it.
        tapi.reset();
        Settings().settingsOpen = 0;
        Settings().settingsApi = SettingsApi{};
        line::ResetForTests();
        WinTest::TearDown();
    }
    // The constructor initializes the line layer and tries to open a line, so the provider must be
    // in place first and its log already holds the opens when Start returns.
    void Start(std::vector<qdtest::FakeDevice> devices) {
        qdtest::UseFakeProvider(std::move(devices));
        tapi = std::make_unique<cBasicTapi>();
        fake = qdtest::LastFake();
    }
    // An ASSERT that fails in here leaves only this helper, not the test that called it.
    void StartWithWindow(std::vector<qdtest::FakeDevice> devices = {Device("Line A", "Fake A")}) {
        Start(std::move(devices));
        ASSERT_NE(probe.Create("Probe", "probe"), 0u);
        // Set before any event arrives, so that each recorded message can note how many calls had
        // been released by then.
        probe.fake = fake;
        ASSERT_EQ(tapi->RegisterWindow(probe.Handle()), 1);
    }
    // The engine needs both the open flag and the entry points; LoadSettings returns 0 when the
    // flag is set alone.
    void OpenSettings() {
        Settings().settingsOpen = 1;
        Settings().settingsApi.GetQMSettingFromDBInt = SettingInt;
        Settings().settingsApi.GetQMSettingFromDB = SettingText;
    }
    // The engine's callback with a call message.
    void Event(DWORD msg, DWORD hCall, DWORD p1) { cBasicTapi::LineCallback(hCall, msg, 0, p1, 0, 4); }
    // An incoming call delivered through the layer; its handle.
    HCALL Offer() {
        // The fake rings on its device 0 and the engine stores the handle once the queue has run.
        // The tests use two numbers for this call: the provider's 100 when they speak to the sink
        // or read the released list, and the handle returned here when they check window messages.
        fake->Offer(0);
        win::RunPending();
        return tapi->hCall;
    }
    std::vector<std::string> TracesFrom(std::size_t from) const {
        return {trace->Lines().begin() + static_cast<std::ptrdiff_t>(from), trace->Lines().end()};
    }

    std::unique_ptr<cBasicTapi> tapi;
    qdtest::FakeProvider* fake = nullptr;
    Probe probe;
};

// ---------------------------------------------------------------- opening a line

TEST_F(Engine, FirstStartScansFromDeviceZeroAndStopsAtTheFirstThatOpens) {
    Start({Device("A", "PA", 4, LINEERR_ALLOCATED), Device("B", "PB"), Device("C", "PC")});
    EXPECT_EQ(tapi->deviceId, 1);
    EXPECT_NE(tapi->hLine, 0u);
    EXPECT_EQ(g_pBasicTapi, tapi.get());
    // A log entry reads device, media mode, result. Device 0 answers that it is allocated and the
    // scan goes on; device 1 opens and the scan ends, so device 2 has no entry.
    EXPECT_EQ(fake->log, (std::vector<std::string>{"open 0 4 -> -1", "open 1 4 -> 0"}));
    EXPECT_EQ(trace->Lines(),
              (std::vector<std::string>{"g_hLineApp=Null\n", "There are 3 TAPI devices.\n",
                                        "This app is  " +
                                            [&] {
                                                char b[16];
                                                // The usage handle is known only at run time, so its
                                                // expected text is formatted from the engine's own
                                                // value.
                                                std::snprintf(b, sizeof b, "%x", tapi->hLineApp.Value());
                                                return std::string(b);
                                            }() +
                                            ".\n",
                                        "trying Line # 0\n", "LINEERR_ALLOCATED\t\n", "trying Line # 1\n",
                                        "Line Open Successful.\n"}));
}

TEST_F(Engine, TheConfiguredDeviceOpensWithoutAScan) {
    Start({Device("A", "PA"), Device("B", "PB")});
    tapi->ShutdownTapi();
    // A device id set beforehand takes the place of the scan. With the settings store closed
    // nothing overwrites it; an open store would replace it with the ID setting.
    tapi->deviceId = 1;
    trace->Clear();
    EXPECT_EQ(tapi->InitTapi(), 0);  // settings store closed
    EXPECT_EQ(tapi->deviceId, 1);
    // The major version is in the high word and the minor in the low word, so this is 2.1.
    EXPECT_EQ(tapi->apiVersion, 0x00020001u);
    EXPECT_FALSE(trace->Contains("trying Line # 0\n"));
    EXPECT_EQ(trace->Count("Line Open Successful.\n"), 1);
    EXPECT_EQ(qdtest::LastFake()->log.back(), "open 1 4 -> 0");
}

// The layer still starts and gives a usage handle; only the line handle and the device id show
// that nothing was opened.
TEST_F(Engine, ZeroDevicesOpenNothing) {
    Start({});
    EXPECT_EQ(tapi->hLine, 0u);
    EXPECT_EQ(tapi->deviceId, -1);
    EXPECT_NE(tapi->hLineApp, 0u);
    for (const std::string& t : trace->Lines()) EXPECT_EQ(t.find("trying Line"), std::string::npos);
}

TEST_F(Engine, NoProviderMeansNoUsageHandle) {
    // The factory gives back an empty pointer, which the layer reports as a missing driver when
    // the engine initializes.
    line::RegisterProvider("broken", [] { return std::unique_ptr<Provider>(); });
    ASSERT_TRUE(line::SelectProvider("broken"));
    tapi = std::make_unique<cBasicTapi>();
    EXPECT_EQ(tapi->hLineApp, 0u);
    // Two traces from one construction: initialization is attempted a second time before the
    // engine gives up.
    EXPECT_EQ(trace->Count("lineInitialize Error.\n"), 2);
    char expected[64];
    std::snprintf(expected, sizeof expected, "There is no LineApp handle. (%i)\n", LINEERR_NODRIVER);
    EXPECT_TRUE(trace->Contains(expected));
}

TEST_F(Engine, ADataModemOnlyDeviceOpensOnTheRetryAndTheModeIsRemembered) {
    Start({Device("A", "PA", LINEMEDIAMODE_DATAMODEM), Device("B", "PB", LINEMEDIAMODE_DATAMODEM)});
    EXPECT_EQ(tapi->deviceId, 0);
    // Interactive voice (4) is refused with an invalid media mode, and the same device is tried
    // again at once with data modem (16). Device 1 is not reached, because the retry belongs to
    // the device and not to a second scan.
    EXPECT_EQ(fake->log, (std::vector<std::string>{"open 0 4 -> -6", "open 0 16 -> 0"}));
    EXPECT_EQ(cBasicTapi::scanMediaMode, LINEMEDIAMODE_DATAMODEM);
    // The next scan starts with the data-modem mode; OpenLine keeps its own.
    tapi->ShutdownTapi();
    // Back to -1 so that InitTapi scans. The remembered mode now goes first, so this scan needs
    // one open where the first needed two.
    tapi->deviceId = -1;
    tapi->InitTapi();
    EXPECT_EQ(qdtest::LastFake()->log.back(), "open 0 16 -> 0");
    tapi->ShutdownTapi();
    // A set device id takes the direct path, which has a remembered mode of its own. That one is
    // still 4, so the pair of opens is seen once more, and only then does openMediaMode change to
    // data modem.
    tapi->deviceId = 1;
    tapi->InitTapi();
    EXPECT_EQ(qdtest::LastFake()->log,
              (std::vector<std::string>{"open 0 4 -> -6", "open 0 16 -> 0", "close 0", "open 0 16 -> 0", "close 0",
                                        "open 1 4 -> -6", "open 1 16 -> 0"}));
    EXPECT_EQ(cBasicTapi::openMediaMode, LINEMEDIAMODE_DATAMODEM);
}

TEST_F(Engine, APrivilegeOfFourGivesOneRepeatOfTheDeviceAttempt) {
    // A device that accepts nothing the engine offers.
    Start({Device("A", "PA", LINEMEDIAMODE_G3FAX), Device("B", "PB", LINEMEDIAMODE_G3FAX)});
    EXPECT_EQ(tapi->privilege, 0);  // settings store closed: no repeat
    // Two devices with two modes each, voice and then data modem, make four failed opens.
    EXPECT_EQ(fake->log.size(), 4u);
    OpenSettings();
    // Loading here puts the privilege at 4 before the next scan starts, since InitTapi itself
    // reads the store only after it has tried the devices. The ID setting is still -1, so that
    // start scans again.
    EXPECT_EQ(tapi->LoadSettings(), 1);
    EXPECT_EQ(tapi->privilege, 4);
    tapi->ShutdownTapi();
    trace->Clear();
    tapi->InitTapi();  // reads the setting again afterwards
    const auto& t = trace->Lines();
    EXPECT_EQ(trace->Count("trying Line # 0\n"), 1);
    EXPECT_EQ(trace->Count("trying Line # 1\n"), 1);
    // Device 0: the repeat; device 1: none, the flag is spent.
    EXPECT_EQ(trace->Count("LINEERR_INVALMEDIAMODE\t\n"), 3);
    auto at = std::find(t.begin(), t.end(), "trying Line # 0\n");
    ASSERT_NE(at, t.end());
    EXPECT_EQ(*(at + 1), "LINEERR_INVALMEDIAMODE\t\n");
    EXPECT_EQ(*(at + 2), "LINEERR_INVALMEDIAMODE\t\n");
    EXPECT_EQ(*(at + 3), "trying Line # 1\n");
    // Each attempt is two opens but one trace, so the three traces stand for six opens. No close
    // is logged between the two starts, as no line was open.
    EXPECT_EQ(qdtest::LastFake()->log.size(), 4u + 6);  // then 4 opens on device 0 and 2 on device 1
    EXPECT_EQ(tapi->privilege, 4);                      // read again at the end of InitTapi
}

TEST_F(Engine, LoadSettingsReadsTheLocationOnlyFromAnOpenStore) {
    Start({Device("A", "PA")});
    // A marker value: it has to survive a load that reads nothing.
    tapi->localAreaCode = "keep";
    Settings().settingsOpen = 1;  // open, but the entry points are not loaded
    EXPECT_EQ(tapi->LoadSettings(), 0);
    EXPECT_EQ(tapi->localAreaCode, "keep");
    OpenSettings();
    // The id is stored as read although the only device here is number 0; loading does not compare
    // it with the device count.
    g_settings.id = 3;
    EXPECT_EQ(tapi->LoadSettings(), 1);
    EXPECT_EQ(tapi->deviceId, 3);
    EXPECT_EQ(tapi->localAreaCode, "612");
    EXPECT_EQ(tapi->outsideLine, "9");
    EXPECT_EQ(tapi->localCountryCode, "0123456789012345678901234567890");  // 31 characters at most
    EXPECT_EQ(tapi->mediaMode, 4);
    // A read that fails in an open store differs from a closed store: the load still returns 1 and
    // the location text becomes empty, where the closed store kept the old value.
    g_settings.readable = false;
    EXPECT_EQ(tapi->LoadSettings(), 1);
    EXPECT_EQ(tapi->localAreaCode, "");
}

TEST_F(Engine, RegisterWindowKeepsTheOldWindowForANonWindow) {
    StartWithWindow();
    // The handle belongs to no window made here. A refused registration returns 0 and must not
    // cost the engine the window it already has.
    EXPECT_EQ(tapi->RegisterWindow(win::HWND{0x7777}), 0);
    EXPECT_EQ(tapi->notifyWnd, probe.Handle());
    EXPECT_TRUE(trace->Contains("Window Registration Failure.\n"));
    EXPECT_TRUE(trace->Contains("Window Registration Success.\n"));
}

TEST_F(Engine, ShutdownTwiceIsHarmless) {
    Start({Device("A", "PA")});
    trace->Clear();
    // The line is closed before the usage handle it was opened under is shut down. Both handles
    // are then zero, and that is why the second shutdown has nothing to do and traces nothing.
    tapi->ShutdownTapi();
    EXPECT_EQ(trace->Lines(),
              (std::vector<std::string>{"lineClose -> 0.\n", "g_hLineApp=Null\n", "lineShutdown -> 0.\n"}));
    trace->Clear();
    tapi->ShutdownTapi();
    EXPECT_TRUE(trace->Lines().empty());
    EXPECT_EQ(tapi->hLine, 0u);
    EXPECT_EQ(tapi->hLineApp, 0u);
}

// ---------------------------------------------------------------- line events

TEST_F(Engine, EachCallStateTracesAndSendsItsMessage) {
    StartWithWindow();
    struct Case {
        DWORD state;
        const char* trace;
        win::UINT msg;  // 0: none
    } cases[] = {
        {LINECALLSTATE_OFFERING, "Offering.\n", UWM_CALL_OFFERING},
        {LINECALLSTATE_ACCEPTED, "Accepted.\n", 0},
        {LINECALLSTATE_DIALTONE, "Dialtone.\n", UWM_CALL_DIALTONE},
        {LINECALLSTATE_DIALING, "Dialing.\n", 0},
        {LINECALLSTATE_RINGBACK, "Ringback.\n", 0},
        {LINECALLSTATE_BUSY, "Busy.\n", 0},
        {LINECALLSTATE_SPECIALINFO, "Special Info.\n", 0},
        {LINECALLSTATE_CONNECTED, "Connected.\n", UWM_CALL_CONNECTED},
        {LINECALLSTATE_PROCEEDING, "Proceeding.\n", UWM_CALL_PROCEEDING},
        {LINECALLSTATE_ONHOLD, "Onhold.\n", 0},
        {LINECALLSTATE_CONFERENCED, "Conferenced.\n", 0},
        {LINECALLSTATE_ONHOLDPENDCONF, "Onhold Pend Conf.\n", 0},
        {LINECALLSTATE_ONHOLDPENDTRANSFER, "Onhold Pend Transfer.\n", 0},
        {LINECALLSTATE_DISCONNECTED, "Disconnected.\n", UWM_CALL_DISCONNECTED},
        {LINECALLSTATE_UNKNOWN, "Unknown.\n", 0},
        {0x40000000, "Default.\n", 0},
        {LINECALLSTATE_IDLE, "Call Idle.\n", UWM_CALL_IDLE},
    };
    for (const Case& c : cases) {
        probe.got.clear();
        trace->Clear();
        Event(LINE_CALLSTATE, 0x1234, c.state);
        ASSERT_GE(trace->Lines().size(), 2u) << c.trace;
        // The 4 is the last argument that Event passes to the callback; the engine traces it ahead
        // of the state.
        EXPECT_EQ(trace->Lines()[0], "The call ownder is 4.\n");
        EXPECT_EQ(trace->Lines()[1], c.trace);
        if (c.msg) {
            ASSERT_EQ(probe.got.size(), 1u) << c.trace;
            EXPECT_EQ(probe.got[0].msg, c.msg);
            EXPECT_EQ(probe.got[0].wParam, 0u);
            EXPECT_EQ(probe.got[0].lParam, 0x1234);
            EXPECT_TRUE(trace->Contains("Call Handle: 00001234\n"));
        } else {
            EXPECT_TRUE(probe.got.empty()) << c.trace;
        }
    }
    EXPECT_EQ(tapi->hCall, 0u);  // released by IDLE
    // A handle is traced as eight upper-case hexadecimal digits.
    trace->Clear();
    // 0x1234 has no letters among its digits, so this second handle is needed to show that they
    // are upper case.
    Event(LINE_CALLSTATE, 0xC00001, LINECALLSTATE_CONNECTED);
    EXPECT_TRUE(trace->Contains("Call Handle: 00C00001\n"));
}

TEST_F(Engine, IdleReachesTheWindowBeforeTheCallIsDeallocated) {
    StartWithWindow();
    HCALL call = Offer();
    ASSERT_NE(call, 0u);
    // The state goes in through the provider's sink, so it passes the layer's queue like a real
    // event and reaches the engine only in RunPending.
    fake->sink->CallState(0, 100, LINECALLSTATE_IDLE, 0);
    win::RunPending();
    ASSERT_EQ(probe.Messages(), (std::vector<win::UINT>{UWM_CALL_OFFERING, UWM_CALL_IDLE}));
    EXPECT_EQ(probe.got[1].lParam, static_cast<win::LPARAM>(call));
    // The released count was noted while the idle message was being handled. Zero there and call
    // 100 in the list afterwards prove the order: the window can still use the handle during the
    // message, but not after it.
    EXPECT_EQ(probe.got[1].released, 0u);
    EXPECT_EQ(fake->released, std::vector<DWORD>{100});
    EXPECT_EQ(tapi->hCall, 0u);
}

TEST_F(Engine, CallInfoSendsOriginBeforeCallerId) {
    StartWithWindow();
    Offer();
    fake->fillCallInfo = qdtest::CallerInfo(LINECALLPARTYID_ADDRESS | LINECALLPARTYID_NAME, "6125550123", "Ann Smith");
    probe.got.clear();
    trace->Clear();
    // One notification carries both bits. The engine answers with two messages, origin first, so
    // the window knows where the call comes from before it gets the caller's name.
    fake->sink->CallInfoChanged(100, LINECALLINFOSTATE_ORIGIN | LINECALLINFOSTATE_CALLERID);
    win::RunPending();
    ASSERT_EQ(probe.Messages(), (std::vector<win::UINT>{UWM_CALL_ORIGIN, UWM_CALLER_ID}));
    EXPECT_EQ(probe.got[1].atom, "6125550123~Ann Smith");
    EXPECT_EQ(probe.got[1].lParam, static_cast<win::LPARAM>(tapi->hCall));
    // No atom is left after the event, which means a window has to read the text while it handles
    // the message; keeping the atom number for later would not work.
    EXPECT_EQ(win::LiveAtomCount(), 0u);  // deleted after the send
    const auto& t = trace->Lines();
    EXPECT_EQ(t[1], "Call Origin Info.\n, ");
    EXPECT_EQ(t.back(), "Caller ID Info.\n");
}

// The text is number, tilde, name. A number of exactly 16 characters is taken as the full
// international form: characters 5 to 7 and 10 to 16 are kept, so ABCDEFGHIJKLMNOP becomes
// EFGJKLMNOP, while 15 characters pass unchanged. The gateway's name suppresses the message only
// in its exact case. When the query fails, the error text takes the place of the name and the
// number stays empty.
TEST_F(Engine, CallerIdAtomTexts) {
    StartWithWindow();
    Offer();
    struct Case {
        const char* what;
        DWORD flags;
        std::string number, name;
        LONG failure;
        const char* atom;  // null: nothing sent
    } cases[] = {
        {"16 characters", LINECALLPARTYID_ADDRESS, "ABCDEFGHIJKLMNOP", "", 0, "EFGJKLMNOP~"},
        {"15 characters", LINECALLPARTYID_ADDRESS, "ABCDEFGHIJKLMNO", "", 0, "ABCDEFGHIJKLMNO~"},
        {"the gateway's own name", 0, "5551234", "Videzi Link", 0, nullptr},
        {"another case", 0, "5551234", "videzi link", 0, "5551234~videzi link"},
        {"blocked", LINECALLPARTYID_BLOCKED, "5551234", "x", 0, "Party Blocked~"},
        {"long", 0, std::string(100, '1'), std::string(100, 'n'), 0, nullptr},
        {"failure", 0, "", "", LINEERR_INVALCALLHANDLE, "~Invalid Call Handle\n"},
    };
    for (const Case& c : cases) {
        probe.got.clear();
        fake->fillCallInfo = qdtest::CallerInfo(c.flags, c.number, c.name);
        fake->callInfoResult = c.failure;
        // Called directly instead of through the sink, so the message has been sent when the call
        // returns and no queue needs to run.
        tapi->OnCallInfo(tapi->hCall.Value(), LINE_CALLINFO, 0, LINECALLINFOSTATE_CALLERID, 0, 0);
        // This row's null does not mean that nothing is sent; its expected text is built here. 100
        // digits and the tilde leave room for 26 letters of the name within 127.
        if (std::string(c.what) == "long") {
            ASSERT_EQ(probe.got.size(), 1u);
            EXPECT_EQ(probe.got[0].atom, std::string(100, '1') + "~" + std::string(26, 'n'));  // 127 characters
        } else if (!c.atom) {
            EXPECT_TRUE(probe.got.empty()) << c.what;
        } else {
            ASSERT_EQ(probe.got.size(), 1u) << c.what;
            EXPECT_EQ(probe.got[0].atom, c.atom) << c.what;
        }
    }
}

TEST_F(Engine, MonitorMediaAndReplyTraces) {
    Start({});
    // The four media bits are tested one by one, so one event gives four traces, in the engine's
    // order and not in the order of the bit values.
    Event(LINE_MONITORMEDIA, 1,
          LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_G3FAX | LINEMEDIAMODE_G4FAX | LINEMEDIAMODE_DATAMODEM);
    cBasicTapi::LineCallback(0, LINE_REPLY, 0, 7, 0, 0);
    cBasicTapi::LineCallback(0, LINE_REPLY, 0, 8, static_cast<DWORD>(LINEERR_OPERATIONFAILED), 0);
    // Four media traces, an owner trace for each of the two replies, and one error line. The first
    // reply carries result 0 and adds nothing more; the second carries a failure code.
    std::vector<std::string> tail(trace->Lines().end() - 7, trace->Lines().end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{"Interactive Voice Call.\n", "Fax 3 Call.\n", "Fax 4 Call.\n", "Modem Call.\n",
                                        "The call ownder is 0.\n", "The call ownder is 0.\n", "LINE_REPLY error\n"}));
}

TEST_F(Engine, WithoutARegisteredWindowMessagesGoNowhere) {
    Start({Device("A", "PA")});
    // The result is 0 and nothing is sent, so the engine can be used before any window is
    // registered.
    EXPECT_EQ(tapi->NotifyWindow(UWM_CALL_CONNECTED, 0, 0), 0);
}

// ---------------------------------------------------------------- call control

TEST_F(Engine, MakeCallComposesUnlessTheNumberStartsWithAnApostrophe) {
    Start({Device("A", "PA")});
    tapi->SetLocation("1", "612", "9", "1", "011");
    // An empty number returns 0 without reaching the provider. That is neither a request number,
    // which is positive, nor an error, which is negative.
    EXPECT_EQ(tapi->MakeCall(""), 0);
    EXPECT_TRUE(fake->lastDialed.empty());
    EXPECT_GT(tapi->MakeCall("(715) 555-0123"), 0);
    EXPECT_EQ(fake->lastDialed, "917155550123");
    EXPECT_GT(tapi->MakeCall("'555 0123,#"), 0);
    // The text arrives exactly as typed, apostrophe and punctuation included: the mark only
    // switches composing off and is not removed by the engine.
    EXPECT_EQ(fake->lastDialed, "'555 0123,#");
    win::RunPending();
    EXPECT_NE(tapi->hCall, 0u);  // written by the layer when the request completed
    tapi->ShutdownTapi();
    // Shutdown clears the line handle, so the layer refuses the call right away and gives out no
    // request number.
    EXPECT_EQ(tapi->MakeCall("555-0123"), LINEERR_INVALLINEHANDLE);
}

// The published call control gives signed 32-bit results, whatever the
// width of long on the machine.
TEST(EngineExports, CallControlResultsAreSigned32Bit) {
    // The outer parentheses are needed: without them the macro would split its argument at the
    // comma in the template list. The calls stand in unevaluated operands, so no engine is built
    // and no line is opened.
    EXPECT_TRUE((std::is_same_v<decltype(std::declval<cBasicTapi&>().MakeCall(std::string())), std::int32_t>));
    EXPECT_TRUE((std::is_same_v<decltype(std::declval<cBasicTapi&>().AnswerCall()), std::int32_t>));
    EXPECT_TRUE((std::is_same_v<decltype(std::declval<cBasicTapi&>().HangupCall()), std::int32_t>));
    std::string a, b;
    EXPECT_TRUE((std::is_same_v<decltype(std::declval<cBasicTapi&>().GetCallInfo(a, b)), std::int32_t>));
}

TEST_F(Engine, AnswerHangupAndDigitsActOnTheCurrentCall) {
    StartWithWindow();
    EXPECT_EQ(tapi->AnswerCall(), LINEERR_INVALCALLHANDLE);
    EXPECT_EQ(tapi->SendDigits("1"), LINEERR_INVALCALLHANDLE);
    // Hanging up with no call counts as done: it returns 1 and traces nothing, while answering and
    // sending digits report the missing call.
    EXPECT_EQ(tapi->HangupCall(), 1);
    EXPECT_FALSE(trace->Contains("Hanging Up Call.\n"));
    HCALL call = Offer();
    EXPECT_GT(tapi->AnswerCall(), 0);
    fake->sink->CallState(0, 100, LINECALLSTATE_CONNECTED, 0);
    win::RunPending();
    EXPECT_EQ(tapi->SendDigits("5"), 0);
    EXPECT_EQ(tapi->HangupCall(), 1);
    EXPECT_EQ(tapi->hCall, call);      // cleared only by IDLE
    EXPECT_EQ(tapi->HangupCall(), 1);  // the layer refuses the second drop and both deallocations
    EXPECT_EQ(trace->Count("Hanging Up Call.\n"), 2);
    // Both hang-ups are traced, yet the provider sees a single drop, so a user who hangs up twice
    // does no harm.
    EXPECT_EQ(fake->log, (std::vector<std::string>{"open 0 4 -> 0", "answer 100", "digits 100 5", "drop 100"}));
    // The dropped call still goes idle: the window hears of it, then the call is released.
    probe.got.clear();
    // Until this event the handle stays in hCall even though the drop was accepted. Idle from the
    // provider completes the hang-up: message first, then the release, then the cleared handle.
    fake->sink->CallState(0, 100, LINECALLSTATE_IDLE, 0);
    win::RunPending();
    ASSERT_EQ(probe.Messages(), std::vector<win::UINT>{UWM_CALL_IDLE});
    EXPECT_EQ(probe.got[0].lParam, static_cast<win::LPARAM>(call));
    EXPECT_EQ(fake->released, std::vector<DWORD>{100});
    EXPECT_EQ(tapi->hCall, 0u);
}

// The result is made of two bits: 1 for a number, 2 for a name, 3 for both. With 0 there is
// neither, and the class text, such as Party Blocked, goes into the number so that there is still
// something to show. Flags of 0 count as full information, just like name and address together.
TEST_F(Engine, CallerInformationClasses) {
    StartWithWindow();
    Offer();
    struct Case {
        DWORD flags;
        const char* cls;
        const char* name;
        const char* number;
        int result;
        const char* extracted;  // the second trace
    } cases[] = {
        {LINECALLPARTYID_BLOCKED, "Party Blocked", "", "Party Blocked", 0, "Party Blocked"},
        {LINECALLPARTYID_OUTOFAREA, "Out of area", "", "Out of area", 0, "Out of area"},
        {LINECALLPARTYID_NAME, "Name", "Ann Smith", "", 2, "CallerName -> 'Ann Smith'\n"},
        {LINECALLPARTYID_ADDRESS, "Address", "", "6125550123", 1, "CallerIDString -> '6125550123'\n"},
        {LINECALLPARTYID_PARTIAL, "Partial", "", "Partial", 0, "Partial"},
        {LINECALLPARTYID_UNKNOWN, "Unknown", "", "Unknown", 0, "Unknown"},
        {LINECALLPARTYID_UNAVAIL, "Unavailable", "", "Unavailable", 0, "Unavailable"},
        {LINECALLPARTYID_NAME | LINECALLPARTYID_ADDRESS, "Full Info", "Ann Smith", "6125550123", 3,
         "CallerIDString -> '6125550123'\nCallerName -> 'Ann Smith'\n"},
        {0, "Full Info", "Ann Smith", "6125550123", 3, "CallerIDString -> '6125550123'\nCallerName -> 'Ann Smith'\n"},
    };
    for (const Case& c : cases) {
        fake->fillCallInfo = qdtest::CallerInfo(c.flags, "6125550123", "Ann Smith", LINECALLORIGIN_INBOUND);
        // The old texts show that both outputs are overwritten, also when the class supplies
        // nothing for one of them: a name alone leaves the number empty.
        std::string name = "old", number = "old";
        trace->Clear();
        EXPECT_EQ(tapi->GetCallInfo(name, number), c.result) << c.cls;
        EXPECT_EQ(name, c.name) << c.cls;
        EXPECT_EQ(number, c.number) << c.cls;
        // An inbound origin traces nothing.
        EXPECT_EQ(trace->Lines(), (std::vector<std::string>{std::string(c.cls) + "\n", c.extracted})) << c.cls;
    }
}

TEST_F(Engine, CallOriginsAndFailuresOfGetCallInfo) {
    StartWithWindow();
    Offer();
    struct Origin {
        DWORD origin;
        const char* text;
    } origins[] = {
        {LINECALLORIGIN_OUTBOUND, "Call Origin: Outbound\n"},
        {LINECALLORIGIN_INTERNAL, "Call Origin: Internal\n"},
        {LINECALLORIGIN_EXTERNAL, "Call Origin: External\n"},
        {LINECALLORIGIN_UNKNOWN, "Call Origin: Unknown\n"},
        {LINECALLORIGIN_UNAVAIL, "Call Origin: Unavailable\n"},
        {LINECALLORIGIN_CONFERENCE, "Call Origin: Conference\n"},
    };
    for (const Origin& o : origins) {
        fake->fillCallInfo = qdtest::CallerInfo(LINECALLPARTYID_ADDRESS, "1", "", o.origin);
        std::string name, number;
        trace->Clear();
        tapi->GetCallInfo(name, number);
        // The origin is traced ahead of the caller class, so it is the first line.
        EXPECT_EQ(trace->Lines().at(0), o.text);
    }
    struct Failure {
        LONG result;
        const char* text;
    } failures[] = {
        {LINEERR_INVALPOINTER, "Invalid Pointer\n"},         {LINEERR_NOMEM, "Not enough memory\n"},
        {LINEERR_OPERATIONFAILED, "Operation Failed\n"},     {LINEERR_OPERATIONUNAVAIL, "Operation Unsuccessful\n"},
        {LINEERR_RESOURCEUNAVAIL, "Resource Unavailable\n"}, {LINEERR_STRUCTURETOOSMALL, "Structure too small\n"},
        {LINEERR_UNINITIALIZED, "Line uninitialized\n"},
    };
    for (const Failure& f : failures) {
        fake->callInfoResult = f.result;
        std::string name, number = "kept";
        // On failure the result is 1, the error text is put into the name and the number keeps
        // what the caller had in it. That is how the text gets behind the tilde in the caller-ID
        // atom.
        EXPECT_EQ(tapi->GetCallInfo(name, number), 1);
        EXPECT_EQ(name, f.text);
        EXPECT_EQ(number, "kept");
    }
    // A code that has no text still clears the name, so a text from an earlier call cannot remain
    // there.
    fake->callInfoResult = LINEERR_INVALPARAM;  // a failure without a text
    std::string name = "x", number = "kept";
    EXPECT_EQ(tapi->GetCallInfo(name, number), 1);
    EXPECT_EQ(name, "");
    // The fake is still set to the failure without a text, so the text expected here can only come
    // from the missing handle.
    tapi->hCall = 0;
    EXPECT_EQ(tapi->GetCallInfo(name, number), 1);
    EXPECT_EQ(name, "Invalid Call Handle\n");
}

// The expected text begins only where the offset lies past the fixed structure and inside the
// buffer. It then ends at the size less one for the terminator, or at the end of the buffer,
// whichever comes first: size 4 gives three letters, and 100 bytes asked for four bytes before the
// end give four. 0xFFFFFFF0 plus 0x20 wraps to 0x10 in 32 bits, so a check on the sum alone would
// accept it.
TEST_F(Engine, HostileOffsetsAndSizesNeverReadOutsideTheBuffer) {
    StartWithWindow();
    Offer();
    const DWORD fixed = sizeof(LINECALLINFO);
    struct Case {
        const char* what;
        DWORD offset, size;
        std::string expected;
    } cases[] = {
        {"beyond the buffer", 5000, 10, ""},
        {"just past the end", kCallInfoBufferSize, 1, ""},
        {"huge size", fixed, 0xFFFFFFFF, std::string(kCallInfoBufferSize - fixed, 'A')},
        {"runs off the end", kCallInfoBufferSize - 4, 100, "AAAA"},
        {"into the fixed part", 4, 10, ""},
        {"wrapping offset", 0xFFFFFFF0, 0x20, ""},
        {"size zero", fixed, 0, ""},
        {"size one", fixed, 1, ""},
        {"no terminator, cut by size", fixed, 4, "AAA"},
    };
    for (const Case& c : cases) {
        // Capturing the row by reference is fine, because the fake calls this function only during
        // the GetCallInfo below, while the row still exists.
        fake->fillCallInfo = [&c](LINECALLINFO* info) {
            // Fill the whole variable part with text and no terminator.
            std::memset(reinterpret_cast<char*>(info) + sizeof(LINECALLINFO), 'A',
                        kCallInfoBufferSize - sizeof(LINECALLINFO));
            info->dwCallerIDFlags = LINECALLPARTYID_ADDRESS | LINECALLPARTYID_NAME;
            info->dwCallerIDOffset = c.offset;
            info->dwCallerIDSize = c.size;
            info->dwCallerIDNameOffset = c.offset;
            info->dwCallerIDNameSize = c.size;
            info->dwTotalSize = 0xFFFFFFFF;  // lies about the buffer too
        };
        std::string name, number;
        // The result stays 3 even where both texts come out empty: it follows the flags, not what
        // could be extracted.
        EXPECT_EQ(tapi->GetCallInfo(name, number), 3) << c.what;
        EXPECT_EQ(number, c.expected) << c.what;
        EXPECT_EQ(name, c.expected) << c.what;
    }

    // The same for device capabilities.
    tapi->ShutdownTapi();
    // The engine lets go of the old provider before the layer is reset; the fixture's fake pointer
    // refers to that old provider and is not used below this point.
    line::ResetForTests();
    auto bad = Device("Bad", "PBad");
    // The provider name starts two bytes before the end of the buffer, so two letters of it can be
    // read. The line name lies far outside and comes out empty.
    bad.fillCaps = [](LINEDEVCAPS* caps) {
        std::memset(reinterpret_cast<char*>(caps) + sizeof(LINEDEVCAPS), 'B', kDevCapsBufferSize - sizeof(LINEDEVCAPS));
        caps->dwProviderInfoOffset = kDevCapsBufferSize - 2;
        caps->dwProviderInfoSize = 500;
        caps->dwLineNameOffset = 0x7FFFFFFF;
        caps->dwLineNameSize = 9;
    };
    qdtest::UseFakeProvider({bad});
    tapi->InitTapi();
    struct List : DeviceListControl {
        std::vector<std::string> entries;
        void ResetContent() override { entries.clear(); }
        int AddString(const std::string& t) override {
            entries.push_back(t);
            return static_cast<int>(entries.size()) - 1;
        }
    } list;
    tapi->FillDeviceList(list, DeviceListing::kSelection);
    // With no readable line name the selection list falls back to the provider name, here its two
    // letters. Finding a device by name reads the same field within the same limits.
    EXPECT_EQ(list.entries, std::vector<std::string>{"BB"});
    EXPECT_EQ(tapi->FindDeviceByName("BB"), 0);
}

// ---------------------------------------------------------------- device lists

struct RecordingList : DeviceListControl {
    std::vector<std::string> entries{"stale"};
    int resets = 0;
    void ResetContent() override {
        entries.clear();
        ++resets;
    }
    int AddString(const std::string& t) override {
        entries.push_back(t);
        return static_cast<int>(entries.size()) - 1;
    }
};

// The configuration list shows provider names, duplicates included; the selection list shows line
// names and falls back to the provider name when there is none. Because an unreadable device is
// left out, a position in a list is not a device id: Prov C is entry 1 but device 2, and
// FindDeviceByName returns the 2.
TEST_F(Engine, DeviceListsSkipADeviceWhoseCapabilitiesCannotBeRead) {
    Start({Device("Line A", "Prov A"), Device("Line B", "Prov B", 4, 0, LINEERR_NODRIVER), Device("", "Prov C"),
           Device("Line D", "Prov A")});
    RecordingList config, selection;
    trace->Clear();
    tapi->FillDeviceList(config, DeviceListing::kConfiguration);
    EXPECT_EQ(config.entries, (std::vector<std::string>{"Prov A", "Prov C", "Prov A"}));
    EXPECT_EQ(trace->Lines(), (std::vector<std::string>{"Type->'Prov A'\n", "LINEERR_NODRIVER\n", "Type->'Prov C'\n",
                                                        "Type->'Prov A'\n"}));
    tapi->FillDeviceList(selection, DeviceListing::kSelection);
    EXPECT_EQ(selection.entries, (std::vector<std::string>{"Line A", "Prov C", "Line D"}));
    EXPECT_EQ(tapi->FindDeviceByName("Prov A"), 0);  // the lower of two
    EXPECT_EQ(tapi->FindDeviceByName("Prov C"), 2);
    // The comparison is exact in case and looks at provider names only, so a line name is not
    // found either.
    EXPECT_EQ(tapi->FindDeviceByName("prov c"), -1);
    EXPECT_EQ(tapi->FindDeviceByName("Line A"), -1);
}

TEST_F(Engine, DeviceListsWithoutTheLineLayer) {
    Start({Device("Line A", "Prov A")});
    tapi->ShutdownTapi();
    RecordingList config, selection;
    trace->Clear();
    tapi->FillDeviceList(selection, DeviceListing::kSelection);
    // Without a usage handle the selection list returns before it resets the control, so the old
    // entries stay. The configuration list resets first and ends up empty.
    EXPECT_EQ(selection.entries, std::vector<std::string>{"stale"});
    EXPECT_EQ(selection.resets, 0);
    tapi->FillDeviceList(config, DeviceListing::kConfiguration);
    EXPECT_TRUE(config.entries.empty());
    EXPECT_EQ(tapi->FindDeviceByName("Prov A"), -1);
    // One trace for each of the three calls: two fills and one search.
    EXPECT_EQ(trace->Count("No App Handle.\n"), 3);
}

TEST_F(Engine, PropertiesShowTheProvidersDialogOrAnError) {
    Start({Device("Line A", "Prov A")});
    EXPECT_EQ(tapi->ShowDeviceProperties(0, 0), 0);
    // The engine hands the request to the provider, which shows its own dialog; the log entry
    // proves that it got there.
    EXPECT_EQ(fake->log.back(), "config 0");
    boxes->Expect("There was an error retrieving the configuration information.", win::IDOK, "Quillmont Dialer",
                  win::MB_OK);
    // No device has the id -1. The error code is returned to the caller as well as being reported
    // to the user in the box.
    EXPECT_EQ(tapi->ShowDeviceProperties(-1, 0), LINEERR_BADDEVICEID);
}

}  // namespace
