// SPDX-License-Identifier: GPL-3.0-or-later
// Real calls through the SIP provider against sipp on loopback, each test
// in a network namespace of its own: what the engine sees of them, and
// what went over the wire (sipp's message trace).
#include <QStandardPaths>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/line/line.h"
#include "platform/line/line_testing.h"
#include "platform/line/registry.h"
#include "platform/line/sip/sip_headers.h"
#include "platform/line/sip/sip_provider.h"
#include "platform/line/sip/sip_supervisor.h"
#include "telephony/basic_tapi.h"
#include "telephony/call_messages.h"
#include "tests/platform/line/sipp_harness.h"
#include "tests/support/fixtures.h"

namespace {

using namespace qdtest::sip;

// Each test runs the telephony engine against a sipp scenario and compares up to three records of
// the call: the window messages Frame collected, the engine's trace, and the SIP messages sipp
// logged. SipCalls prepares the process; a test then starts the engine on a configuration, starts
// sipp, places or answers a call, and spins the event loop until a message or trace line shows up.
// Where sipp plays the caller the engine must be up first, to take the INVITE; where it plays the
// registrar sipp must be up first, to take the REGISTER.
class Frame : public win::Window {
public:
    // In order of arrival and never cleared during a test, so comparing the whole vector also
    // catches a repeated, extra or misplaced message.
    std::vector<win::UINT> seen;
    // Number and name joined by a tilde, as in "6125550123~Ann Smith"; a withheld caller gives
    // "Party Blocked~" with nothing after it.
    std::string atom;
    double callerIdAt = 0;
    win::LRESULT WindowProc(win::UINT msg, win::WPARAM wp, win::LPARAM lp) override {
        // Relies on UWM_CALL_IDLE being the lowest of the call messages: one numbered below it
        // would go to the base class and be missing from seen.
        if (msg < UWM_CALL_IDLE) return Window::WindowProc(msg, wp, lp);
        seen.push_back(msg);
        if (msg == UWM_CALLER_ID) {
            callerIdAt = WallSeconds();
            char text[256] = {};
            // The message carries only an atom, so its text is fetched while the message is being
            // handled. The buffer is zeroed, so a lookup that writes nothing leaves atom empty.
            win::GlobalGetAtomName(static_cast<win::ATOM>(wp), text, sizeof text);
            atom = text;
        }
        return 0;
    }
    bool Saw(win::UINT msg) const {
        for (win::UINT m : seen)
            if (m == msg) return true;
        return false;
    }
};

class SipCalls : public qdtest::WinTest {
protected:
    void SetUp() override {
        line::ResetForTests();
        WinTest::SetUp();
        line::sip::UseLinkedProvider();
        // CI sets QD_REQUIRE_SIP: there these tests must run, never skip.
        bool required = std::getenv("QD_REQUIRE_SIP") != nullptr;
        std::string why;
        bool ready = false;
        if (QStandardPaths::findExecutable(QStringLiteral("sipp")).isEmpty())
            why = "sipp is not installed";
        else
            ready = EnterOwnNetwork(&why);
        if (!ready) {
            if (required) FAIL() << why;
            GTEST_SKIP() << why;
        }
        UseQtEventLoop();
        ::unsetenv("QD_LINE_PROVIDER");
        ::setenv("QD_LINE_SIM_BUS", "0", 1);
        ASSERT_FALSE(dir.Path().empty());
    }
    void TearDown() override {
        tapi.reset();
        line::ResetForTests();
        win::SetTaskPoster({});
        ::unsetenv("QD_LINE_CONFIG");
        WinTest::TearDown();
    }
    // The engine on the lines of this configuration, reporting to the frame.
    void StartEngine(const std::string& config) {
        ::setenv("QD_LINE_CONFIG", dir.Write("lines.conf", config).c_str(), 1);
        tapi = std::make_unique<cBasicTapi>();
        if (!frame.Handle()) {
            ASSERT_NE(frame.Create("Frame", "frame"), 0u);
        }
        ASSERT_EQ(tapi->RegisterWindow(frame.Handle()), 1);
        tapi->SetLocation("1", "612", "9", "1", "011");
        ASSERT_NE(line::sip::Current(), nullptr);
        ASSERT_TRUE(line::sip::Current()->Started());
    }
    bool SpinFor(win::UINT msg) {
        return SpinUntil([&] { return frame.Saw(msg); });
    }

    // Members are destroyed from the bottom up: the engine goes before the window it reports to,
    // and the folder with the configuration goes last.
    TempDir dir;
    Sipp sipp;
    Frame frame;
    std::unique_ptr<cBasicTapi> tapi;
};

TEST_F(SipCalls, AnIncomingCallShowsTheAssertedNumberAndTheDisplayNameAndEndsWithTheFarEndsBye) {
    StartEngine(SipAccountSection());
    ASSERT_TRUE(sipp.Start(dir, CallerScenario("\"Ann Smith\"", "P-Asserted-Identity: <sip:6125550123@127.0.0.1>\n"),
                           {"127.0.0.1:" + std::to_string(kDialerPort)}));
    ASSERT_TRUE(SpinFor(UWM_CALLER_ID)) << sipp.Report();
    EXPECT_EQ(frame.atom, "6125550123~Ann Smith");
    // The full list shows that caller ID comes after the offer and the origin, and that nothing is
    // connected before AnswerCall.
    EXPECT_EQ(frame.seen, (std::vector<win::UINT>{UWM_CALL_OFFERING, UWM_CALL_ORIGIN, UWM_CALLER_ID}));
    EXPECT_TRUE(trace->Contains("Call Origin: External\n"));

    // A positive result means only that the request was accepted; that the call was answered shows
    // in the later UWM_CALL_CONNECTED.
    EXPECT_GT(tapi->AnswerCall(), 0);
    ASSERT_TRUE(SpinFor(UWM_CALL_IDLE)) << sipp.Report();
    EXPECT_EQ(frame.seen, (std::vector<win::UINT>{UWM_CALL_OFFERING, UWM_CALL_ORIGIN, UWM_CALLER_ID, UWM_CALL_CONNECTED,
                                                  UWM_CALL_DISCONNECTED, UWM_CALL_IDLE}));
    // Once the call is idle the engine must have let go of its handle.
    EXPECT_EQ(tapi->hCall, 0u);
    // sipp exits with 0 only when its scenario ran through as written, so this checks the far
    // end's view of the call. Reading the trace after that gives the complete exchange.
    EXPECT_EQ(sipp.Wait(), 0) << sipp.Report();
    std::string wire = sipp.Trace();
    EXPECT_NE(wire.find("SIP/2.0 200 "), std::string::npos) << wire;
    EXPECT_NE(wire.find("BYE sip:"), std::string::npos) << wire;
}

// The Privacy header withholds the identity, so not even the display name "Anonymous" may reach
// the atom: the name after the tilde stays empty.
TEST_F(SipCalls, AWithheldCallerIsOfferedAsBlocked) {
    StartEngine(SipAccountSection());
    ASSERT_TRUE(sipp.Start(dir, CallerScenario("\"Anonymous\"", "Privacy: id\n"),
                           {"127.0.0.1:" + std::to_string(kDialerPort)}));
    ASSERT_TRUE(SpinFor(UWM_CALLER_ID)) << sipp.Report();
    EXPECT_EQ(frame.atom, "Party Blocked~");
    EXPECT_GT(tapi->AnswerCall(), 0);
    ASSERT_TRUE(SpinFor(UWM_CALL_IDLE));
    EXPECT_EQ(sipp.Wait(), 0) << sipp.Report();
}

// The same HangupCall that ends a connected call has to refuse one that was never answered, with
// 603 Decline as the final reply to the INVITE.
TEST_F(SipCalls, HangingUpAnOfferedCallDeclinesIt) {
    StartEngine(SipAccountSection());
    ASSERT_TRUE(sipp.Start(dir, RefusedCallerScenario("603"), {"127.0.0.1:" + std::to_string(kDialerPort)}));
    ASSERT_TRUE(SpinFor(UWM_CALLER_ID)) << sipp.Report();
    EXPECT_EQ(tapi->HangupCall(), 1);
    ASSERT_TRUE(SpinFor(UWM_CALL_IDLE)) << sipp.Report();
    EXPECT_EQ(sipp.Wait(), 0) << sipp.Report();
    EXPECT_NE(sipp.Trace().find("SIP/2.0 603 Decline"), std::string::npos) << sipp.Report();
    EXPECT_FALSE(frame.Saw(UWM_CALL_CONNECTED));
}

// Two accounts, and the engine has the first one's line open: a call for
// the second is refused, not rung on the first.
TEST_F(SipCalls, ACallForAnAccountWhoseLineIsClosedIsRefused) {
    StartEngine(SipAccountSection() + "[sip]\nidentity = sip:back-office@127.0.0.1\nregister = no\n");
    std::string scenario = RefusedCallerScenario("480");
    // The scenario is written for the first account, so each of its addresses is turned to the
    // second. 11 is the length of "sip:dialer@"; the replacement does not contain that text, so
    // searching from the start again comes to an end.
    for (std::size_t at = scenario.find("sip:dialer@"); at != std::string::npos; at = scenario.find("sip:dialer@"))
        scenario.replace(at, 11, "sip:back-office@");
    ASSERT_TRUE(sipp.Start(dir, scenario, {"127.0.0.1:" + std::to_string(kDialerPort)}));
    EXPECT_EQ(sipp.Wait(), 0) << sipp.Report();
    // The condition is never true: this just runs the event loop for 100 ms, so that a message
    // still queued would reach the frame before the list is checked.
    SpinUntil([] { return false; }, 100);
    EXPECT_TRUE(frame.seen.empty());
}

TEST_F(SipCalls, AnOutgoingCallConnectsSendsATouchToneAsInfoAndHangsUpWithBye) {
    StartEngine(SipAccountSection("dtmf = info\n"));
    // The argument matches the number of INFO requests the test expects: 1 here, 2 for the
    // two-digit extension, 0 where tones go as RTP.
    ASSERT_TRUE(sipp.Start(dir, AnsweringScenario(1), {}));
    EXPECT_GT(tapi->MakeCall("555-0123"), 0);
    ASSERT_TRUE(SpinFor(UWM_CALL_CONNECTED)) << sipp.Report();
    EXPECT_EQ(frame.seen, (std::vector<win::UINT>{UWM_CALL_DIALTONE, UWM_CALL_PROCEEDING, UWM_CALL_CONNECTED}));
    EXPECT_TRUE(trace->Contains("Ringback.\n"));
    // During a call the provider iterates the stack at the busy interval; the cancelled call below
    // checks that it falls back to the idle one.
    EXPECT_EQ(line::sip::Current()->IterateInterval(), line::sip::kBusyIterateMs);
    EXPECT_EQ(tapi->SendDigits("7"), 0);
    // SendDigits returns before the tone is on the wire, so the test waits for the INFO; hanging
    // up at once could end the call first.
    ASSERT_TRUE(SpinUntil([&] { return sipp.Trace().find("INFO sip:") != std::string::npos; })) << sipp.Report();
    // One 200 OK answers the INVITE and the second the INFO. The result is ignored on purpose:
    // this only gives the reply up to two seconds to arrive, and the checks below decide.
    SpinUntil([&] { return Sipp::Count(sipp.Trace(), "SIP/2.0 200 OK") >= 2; }, 2000);
    EXPECT_EQ(tapi->HangupCall(), 1);
    ASSERT_TRUE(SpinFor(UWM_CALL_IDLE));
    EXPECT_EQ(sipp.Wait(), 0) << sipp.Report();
    std::string wire = sipp.Trace();
    EXPECT_NE(wire.find("INVITE sip:95550123@127.0.0.1"), std::string::npos) << wire;
    // Exactly one, so a digit sent twice fails as well as one not sent.
    EXPECT_EQ(Sipp::Count(wire, "INFO sip:"), 1) << wire;
    EXPECT_NE(wire.find("Signal=7"), std::string::npos) << wire;
    EXPECT_NE(wire.find("BYE sip:"), std::string::npos) << wire;
    EXPECT_FALSE(frame.Saw(UWM_CALL_DISCONNECTED));  // the dialer hung up: the call only goes idle
}

// sipp's own answering scenario as the far end: rings, answers, takes the
// touch tone (as RTP events, which it ignores) and the dialer's BYE.
TEST_F(SipCalls, AnOutgoingCallToSippsOwnAnsweringScenarioConnectsAndHangsUp) {
    StartEngine(SipAccountSection());
    ASSERT_TRUE(sipp.StartBuiltIn(dir, "uas"));
    EXPECT_GT(tapi->MakeCall("555-0123"), 0);
    ASSERT_TRUE(SpinFor(UWM_CALL_CONNECTED)) << sipp.Report();
    EXPECT_EQ(tapi->SendDigits("5"), 0);
    EXPECT_EQ(tapi->HangupCall(), 1);
    ASSERT_TRUE(SpinFor(UWM_CALL_IDLE));
    EXPECT_EQ(sipp.Wait(), 0) << sipp.Report();
    std::string wire = sipp.Trace();
    EXPECT_NE(wire.find("INVITE sip:95550123@127.0.0.1"), std::string::npos) << wire;
    EXPECT_NE(wire.find("BYE sip:"), std::string::npos) << wire;
}

// By default a touch tone goes as RTP telephone events to the far end's
// media port, which this test listens on itself.
TEST_F(SipCalls, ATouchToneGoesAsRtpEventsByDefault) {
    // The scenario is given the same number to announce as its media port, so the tones arrive at
    // the socket bound here.
    const int mediaPort = 7100;
    // Non-blocking, because the socket is read inside a SpinUntil condition: a recv that waited
    // would stop the event loop the call depends on.
    int rtp = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(rtp, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(mediaPort);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(rtp, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    StartEngine(SipAccountSection());
    ASSERT_TRUE(sipp.Start(dir, AnsweringScenario(0, mediaPort), {}));
    EXPECT_GT(tapi->MakeCall("555-0123"), 0);
    ASSERT_TRUE(SpinFor(UWM_CALL_CONNECTED)) << sipp.Report();
    EXPECT_EQ(tapi->SendDigits("7"), 0);
    int events = 0;
    // The condition does work of its own: each time round it empties the socket and adds to
    // events, until there are three or five seconds have passed.
    SpinUntil(
        [&] {
            unsigned char packet[1500];
            ssize_t n;
            // An RTP header without extras takes 12 bytes and a telephone event 4 more, hence the
            // minimum of 16. The mask drops the marker bit: a first packet with 0xE5 in its second
            // byte still counts as type 101.
            while ((n = ::recv(rtp, packet, sizeof packet, 0)) > 0)
                // RTP: payload type 101 (telephone-event), event 7 first in the payload.
                if (n >= 16 && (packet[1] & 0x7f) == 101 && packet[12] == 7) ++events;
            return events >= 3;
        },
        5000);
    ::close(rtp);
    // One tone makes several packets, since the event is repeated while it lasts and its end is
    // sent more than once. The count therefore has a lower limit and no exact value.
    EXPECT_GE(events, 3);
    EXPECT_EQ(tapi->HangupCall(), 1);
    ASSERT_TRUE(SpinFor(UWM_CALL_IDLE));
    EXPECT_EQ(sipp.Wait(), 0) << sipp.Report();
    // The tone must not go out by both methods.
    EXPECT_EQ(Sipp::Count(sipp.Trace(), "INFO sip:"), 0);
}

TEST_F(SipCalls, ABusyFarEndGivesBusyThenDisconnected) {
    StartEngine(SipAccountSection());
    ASSERT_TRUE(sipp.Start(dir, BusyScenario(), {}));
    EXPECT_GT(tapi->MakeCall("555-0123"), 0);
    ASSERT_TRUE(SpinFor(UWM_CALL_IDLE)) << sipp.Report();
    // A call ended by the far end is reported as disconnected and then idle, while one the dialer
    // hangs up goes straight to idle. UWM_CALL_CONNECTED must not appear.
    EXPECT_EQ(frame.seen,
              (std::vector<win::UINT>{UWM_CALL_DIALTONE, UWM_CALL_PROCEEDING, UWM_CALL_DISCONNECTED, UWM_CALL_IDLE}));
    EXPECT_TRUE(trace->Contains("Busy.\n"));
    EXPECT_EQ(sipp.Wait(), 0) << sipp.Report();
}

// An address is called as an address, never turned into digits, whatever
// the case of its scheme and with or without the leading apostrophe of a
// string dialed as typed.
TEST_F(SipCalls, AnAddressIsCalledAsAnAddress) {
    StartEngine(SipAccountSection());
    struct Row {
        const char* dialed;
        const char* invite;
    } rows[] = {
        {"sip:2000@127.0.0.1", "INVITE sip:2000@127.0.0.1 SIP/2.0"},
        {"'SIP:reception@127.0.0.1", "INVITE sip:reception@127.0.0.1 SIP/2.0"},
        {"2000@127.0.0.1", "INVITE sip:2000@127.0.0.1 SIP/2.0"},
        {"tel:+1-612-555-0123", "INVITE sip:+16125550123@127.0.0.1;user=phone SIP/2.0"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.dialed);
        frame.seen.clear();
        TempDir run;
        Sipp far;
        ASSERT_TRUE(far.Start(run, BusyScenario(), {}));
        EXPECT_GT(tapi->MakeCall(r.dialed), 0);
        ASSERT_TRUE(SpinFor(UWM_CALL_IDLE)) << far.Report();
        EXPECT_EQ(far.Wait(), 0) << far.Report();
        EXPECT_NE(far.Trace().find(r.invite), std::string::npos) << far.Trace();
    }
    EXPECT_TRUE(boxes->Shown().empty());
}

TEST_F(SipCalls, AnOutgoingCallDroppedWhileRingingIsCancelled) {
    StartEngine(SipAccountSection());
    ASSERT_TRUE(sipp.Start(dir, RingingScenario(), {}));
    EXPECT_GT(tapi->MakeCall("555-0123"), 0);
    // Ringback shows that a provisional reply has come in. SIP allows a CANCEL only after one, so
    // hanging up earlier would test something else.
    ASSERT_TRUE(SpinUntil([&] { return trace->Contains("Ringback.\n"); })) << sipp.Report();
    EXPECT_EQ(tapi->HangupCall(), 1);
    ASSERT_TRUE(SpinFor(UWM_CALL_IDLE));
    EXPECT_EQ(sipp.Wait(), 0) << sipp.Report();
    std::string wire = sipp.Trace();
    EXPECT_NE(wire.find("CANCEL sip:95550123@127.0.0.1"), std::string::npos) << wire;
    // BYE ends an established call; one that was never answered has to be ended by CANCEL alone.
    EXPECT_EQ(wire.find("BYE sip:"), std::string::npos) << wire;
    EXPECT_FALSE(frame.Saw(UWM_CALL_CONNECTED));
    // Back to sleeping between iterations once nothing happens.
    EXPECT_TRUE(SpinUntil([] { return line::sip::Current()->IterateInterval() == line::sip::kIdleIterateMs; }, 3000));
}

TEST_F(SipCalls, TheExtensionAfterThePausesGoesAsTouchTonesOnceAnswered) {
    // Set up before the engine starts, so that what the stack logs while starting is captured too.
    StderrCapture err(dir);  // the SIP stack's own log would go there
    StartEngine(SipAccountSection("dtmf = info\n"));
    ASSERT_TRUE(sipp.Start(dir, AnsweringScenario(2), {}));
    EXPECT_GT(tapi->MakeCall("(715) 555-0123 x22"), 0);  // dialed as 917155550123,,,22
    // The three pauses alone take 3 x 2000 ms = 6 s after the answer, so the wait has to be well
    // above that.
    ASSERT_TRUE(SpinUntil([&] { return Sipp::Count(sipp.Trace(), "INFO sip:") >= 2; }, 12000)) << sipp.Report();
    EXPECT_EQ(tapi->HangupCall(), 1);
    ASSERT_TRUE(SpinFor(UWM_CALL_IDLE));
    EXPECT_EQ(sipp.Wait(), 0) << sipp.Report();
    std::string wire = sipp.Trace();
    // The pauses and the extension stay out of the request line.
    EXPECT_NE(wire.find("INVITE sip:917155550123@127.0.0.1 SIP/2.0"), std::string::npos) << wire;
    EXPECT_EQ(Sipp::Count(wire, "Signal=2"), 2) << wire;
    // Three pauses of about two seconds between the answer and the first tone.
    double answered = sipp.TimeOf("ACK sip:");
    double firstTone = sipp.TimeOf("INFO sip:");
    ASSERT_GT(answered, 0);
    // The limits sit around the expected 6 s, leaving room for the time the messages take to be
    // sent and logged.
    EXPECT_GT(firstTone - answered, 5.5);
    EXPECT_LT(firstTone - answered, 8.0);
    // What was dialed (it may hold a calling card) is neither traced nor logged,
    // and what the stack kept on disk goes with it.
    std::string logged = err.Stop();
    // These digits are part of the dialed form 917155550123, so finding them would show that the
    // number had leaked.
    EXPECT_EQ(logged.find("5550123"), std::string::npos) << logged;
    for (const std::string& t : trace->Lines()) EXPECT_EQ(t.find("5550123"), std::string::npos) << t;
    // The path is copied while the provider exists, as the reset below ends it. It must not be
    // empty: every path starts with an empty string, and each entry would then count as left over.
    std::filesystem::path kept = line::sip::Current()->StateFolder();
    ASSERT_FALSE(kept.empty());
    tapi.reset();
    line::ResetForTests();
    // Compares by prefix, which finds the folder itself and also files next to it whose names
    // begin with the folder's name.
    for (const auto& e : std::filesystem::directory_iterator(kept.parent_path()))
        EXPECT_NE(e.path().string().rfind(kept.string(), 0), 0u) << e.path() << " outlived the provider";
}

// The registration state is in the trace and in the device's switch text.
TEST_F(SipCalls, ALineSaysWhetherItsAccountIsRegistered) {
    struct Row {
        const char* status;
        const char* trace;
        const char* caps;
    } rows[] = {
        {"200 OK", "SIP: account dialer@127.0.0.1 registered.\n", "registered"},
        {"403 Forbidden", "SIP: account dialer@127.0.0.1 not registered: Forbidden\n", "not registered: Forbidden"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.status);
        // Each row needs a provider that has not registered yet, and it gets a registrar and a
        // folder of its own.
        tapi.reset();
        line::ResetForTests();
        TempDir run;
        Sipp registrar;
        ASSERT_TRUE(registrar.Start(run, RegistrarScenario(r.status), {}));
        std::string config = SipAccountSection();
        // 13 is the length of "register = no". The section must contain that text: otherwise find
        // gives npos and replace throws.
        config.replace(config.find("register = no"), 13, "register = yes");
        StartEngine(config);
        ASSERT_TRUE(SpinUntil([&] { return trace->Contains(r.trace); }, 10000)) << registrar.Report();
        EXPECT_EQ(registrar.Wait(), 0) << registrar.Report();
        EXPECT_NE(registrar.Trace().find("REGISTER sip:127.0.0.1"), std::string::npos) << registrar.Report();
        // The line layer writes its strings behind the fixed structure and gives their offsets
        // from its start. So caps has to come first, room provides the space, and dwTotalSize
        // states the size of both together.
        struct {
            line::LINEDEVCAPS caps;
            char room[400];
        } buf{};
        buf.caps.dwTotalSize = sizeof buf;
        ASSERT_EQ(line::lineGetDevCaps(tapi->hLineApp, 0, tapi->apiVersion, 0, &buf.caps), 0);
        ASSERT_GT(buf.caps.dwSwitchInfoSize, 0u);
        EXPECT_STREQ(reinterpret_cast<const char*>(&buf) + buf.caps.dwSwitchInfoOffset, r.caps);
    }
}

// The registrar accepts the second REGISTER only with the right digest
// (else it answers 403 and the account is not registered).
TEST_F(SipCalls, TheAccountAnswersTheRegistrarsChallengeWithItsPassword) {
    Sipp registrar;
    ASSERT_TRUE(registrar.Start(dir, AuthRegistrarScenario("dialer", "hunter2"), {}));
    std::string config = SipAccountSection("password = hunter2\n");
    config.replace(config.find("register = no"), 13, "register = yes");
    StartEngine(config);
    ASSERT_TRUE(SpinUntil([&] { return trace->Contains("SIP: account dialer@127.0.0.1 registered.\n"); }, 10000))
        << registrar.Report();
    EXPECT_EQ(registrar.Wait(), 0) << registrar.Report();
    std::string wire = registrar.Trace();
    // The user name is searched for from this header on, so a match elsewhere in the messages does
    // not count.
    std::size_t auth = wire.find("Authorization:");
    ASSERT_NE(auth, std::string::npos) << wire;
    EXPECT_NE(wire.find("username=\"dialer\"", auth), std::string::npos) << wire;
    // Digest authentication sends a hash made with the password, so the password itself must not
    // appear in any message.
    EXPECT_EQ(wire.find("hunter2"), std::string::npos) << wire;
}

// A password is used only from a file nobody else may read; the line's
// properties name the account but never its password.
TEST_F(SipCalls, APasswordIsUsedOnlyFromAPrivateFileAndNeverShown) {
    for (mode_t mode : {mode_t{0600}, mode_t{0644}}) {
        SCOPED_TRACE(mode);
        tapi.reset();
        line::ResetForTests();
        trace->Clear();
        std::string path = dir.Write("lines.conf", SipAccountSection("password = hunter2\n"), mode);
        ::setenv("QD_LINE_CONFIG", path.c_str(), 1);
        tapi = std::make_unique<cBasicTapi>();
        ASSERT_NE(line::sip::Current(), nullptr);
        EXPECT_EQ(trace->Contains("SIP: " + path + " can be read or changed by others; its passwords are not used\n"),
                  mode != 0600);
        boxes->Expect("Front Desk\nsip:dialer@127.0.0.1\nRegistrar: sip:127.0.0.1:" + std::to_string(kSippPort) +
                      " (UDP)\nregistration off\n\nThe account is set up in the line configuration file.");
        EXPECT_EQ(tapi->ShowDeviceProperties(0, 0), 0);
        for (const std::string& t : trace->Lines()) EXPECT_EQ(t.find("hunter2"), std::string::npos) << t;
    }
}

// The stack does not say when it cannot listen; the provider does.
TEST_F(SipCalls, ASipPortInUseIsTraced) {
    int taken = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(kDialerPort);
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ::setenv("QD_LINE_CONFIG", dir.Write("lines.conf", SipAccountSection()).c_str(), 1);
    tapi = std::make_unique<cBasicTapi>();
    EXPECT_TRUE(trace->Contains("SIP: UDP port " + std::to_string(kDialerPort) +
                                " is in use by another program; the SIP lines cannot take calls.\n"));
    ::close(taken);
}

// A dialer that was killed leaves its private folder behind; the next one
// removes it, but not the folder of a dialer still running.
TEST_F(SipCalls, FoldersOfDialersThatAreGoneAreRemoved) {
    // The child exits at once and is waited for below; until then it would remain as a zombie and
    // its process ID would still be in use.
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    std::string stale = "/tmp/quillmont-sip-" + std::to_string(gone) + "-test01";
    std::string live = "/tmp/quillmont-sip-" + std::to_string(::getpid()) + "-test02";
    // The process ID in the name tells whose folder it is. Each gets a file, so removing the stale
    // one means removing its contents too.
    for (const std::string& d : {stale, live}) {
        ASSERT_TRUE(std::filesystem::create_directory(d));
        std::ofstream(d + "/zrtp-secrets.db") << "x";
    }
    StartEngine(SipAccountSection());
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(live));
    // The test made this folder for its own running process and has to remove it itself.
    std::filesystem::remove_all(live);
}

// Which provider's devices come first follows the line configuration file.
TEST_F(SipCalls, SimulatedAndSipDevicesAreNumberedInTheOrderOfTheFile) {
    const std::string sim = "[device]\nname = Desk Sim\n";
    struct Row {
        const char* name;
        std::string config;
        const char* alone;  // QD_LINE_PROVIDER, or null
        std::vector<std::string> lines;
    };
    for (const Row& row : {Row{"sim first", sim + SipAccountSection(), nullptr, {"Desk Sim", "Front Desk"}},
                           Row{"sip first", SipAccountSection() + sim, nullptr, {"Front Desk", "Desk Sim"}},
                           Row{"sip alone", sim + SipAccountSection(), "sip", {"Front Desk"}}}) {
        SCOPED_TRACE(row.name);
        line::ResetForTests();
        ::setenv("QD_LINE_CONFIG", dir.Write("lines.conf", row.config).c_str(), 1);
        // Needed only while the engine is constructed; it is unset straight after, so that the
        // choice does not carry over to the next row.
        if (row.alone) ::setenv("QD_LINE_PROVIDER", row.alone, 1);
        cBasicTapi engine;
        ::unsetenv("QD_LINE_PROVIDER");
        // Stands in for the dialog's list and, like a list box, returns the index of the entry
        // just added.
        struct List : DeviceListControl {
            std::vector<std::string> entries;
            void ResetContent() override { entries.clear(); }
            int AddString(const std::string& text) override {
                entries.push_back(text);
                return static_cast<int>(entries.size()) - 1;
            }
        } selection, configuration;
        // The two listings name the same devices in the same order: selection by line name,
        // configuration by provider and account.
        engine.FillDeviceList(selection, DeviceListing::kSelection);
        engine.FillDeviceList(configuration, DeviceListing::kConfiguration);
        EXPECT_EQ(selection.entries, row.lines);
        ASSERT_EQ(configuration.entries.size(), row.lines.size());
        // "sim first" puts the SIP device at 1, the other two rows at 0; the lookup by name must
        // return that same number.
        int sipAt = row.lines[0] == "Front Desk" ? 0 : 1;
        EXPECT_EQ(configuration.entries[static_cast<std::size_t>(sipAt)], "Quillmont SIP: dialer@127.0.0.1");
        EXPECT_EQ(engine.FindDeviceByName("Quillmont SIP: dialer@127.0.0.1"), sipAt);
    }
}

// The SIP lines as the dialer has them: the stack in its own process.
class SupervisedSipCalls : public SipCalls {
protected:
    void SetUp() override {
        SipCalls::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        line::RegisterBuiltinProviders();
    }
    // The engine on the lines of this configuration, its stack running.
    void StartSupervised(const std::string& config) {
        ::setenv("QD_LINE_CONFIG", dir.Write("lines.conf", config).c_str(), 1);
        tapi = std::make_unique<cBasicTapi>();
        ASSERT_NE(frame.Create("Frame", "frame"), 0u);
        ASSERT_EQ(tapi->RegisterWindow(frame.Handle()), 1);
        stack = line::sip::CurrentSupervised();
        ASSERT_NE(stack, nullptr);
        ASSERT_TRUE(SpinUntil([&] { return stack->StackReady(); })) << Traces();
    }
    std::string Traces() const {
        std::string all;
        for (const std::string& t : trace->Lines()) all += t;
        return all;
    }
    int Count(const std::string& text) const {
        int n = 0;
        for (const std::string& t : trace->Lines()) n += t == text;
        return n;
    }
    // The caller rings, is answered and hangs up.
    void AnOrdinaryCall(Sipp& caller, TempDir& run) {
        frame.seen.clear();
        ASSERT_TRUE(
            caller.Start(run, CallerScenario("\"Ann Smith\"", ""), {"127.0.0.1:" + std::to_string(kDialerPort)}));
        ASSERT_TRUE(SpinFor(UWM_CALLER_ID)) << caller.Report() << Traces();
        EXPECT_EQ(frame.atom, "trunk~Ann Smith");
        EXPECT_GT(tapi->AnswerCall(), 0);
        ASSERT_TRUE(SpinFor(UWM_CALL_IDLE)) << caller.Report();
        EXPECT_EQ(frame.seen, (std::vector<win::UINT>{UWM_CALL_OFFERING, UWM_CALL_ORIGIN, UWM_CALLER_ID,
                                                      UWM_CALL_CONNECTED, UWM_CALL_DISCONNECTED, UWM_CALL_IDLE}));
        EXPECT_EQ(caller.Wait(), 0) << caller.Report();
    }

    line::sip::SupervisedProvider* stack = nullptr;
};

// The stack ends in the middle of a call: the call ends as disconnected,
// the end is traced once, and the stack starts again and registers.
TEST_F(SupervisedSipCalls, AStackThatEndsTakesItsCallsButNotTheDialerAndComesBackRegistered) {
    std::string config = SipAccountSection();
    config.replace(config.find("register = no"), 13, "register = yes");
    {
        Sipp registrar;
        ASSERT_TRUE(registrar.Start(dir, RegistrarScenario(), {}));
        StartSupervised(config);
        const std::string registered = "SIP: account dialer@127.0.0.1 registered.\n";
        ASSERT_TRUE(SpinUntil([&] { return Count(registered) == 1; })) << registrar.Report() << Traces();
        EXPECT_EQ(registrar.Wait(), 0) << registrar.Report();
    }
    {
        TempDir run;
        Sipp caller;
        std::string scenario = CallerScenario("\"Ann Smith\"", "");
        scenario.replace(scenario.find("<pause milliseconds=\"500\"/>"), 28, "<pause milliseconds=\"30000\"/>");
        ASSERT_TRUE(caller.Start(run, scenario, {"127.0.0.1:" + std::to_string(kDialerPort)}));
        ASSERT_TRUE(SpinFor(UWM_CALLER_ID)) << caller.Report();
        EXPECT_GT(tapi->AnswerCall(), 0);
        ASSERT_TRUE(SpinFor(UWM_CALL_CONNECTED)) << caller.Report();
    }
    TempDir again;
    Sipp registrar;
    ASSERT_TRUE(registrar.Start(again, RegistrarScenario(), {}));
    pid_t first = stack->StackProcess();
    ASSERT_GT(first, 0);
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    ASSERT_TRUE(SpinFor(UWM_CALL_IDLE)) << Traces();
    EXPECT_TRUE(frame.Saw(UWM_CALL_DISCONNECTED));
    EXPECT_EQ(tapi->hCall, 0u);
    EXPECT_EQ(Count("SIP: the SIP stack ended (signal SIGKILL); 1 call ended with it; it starts again.\n"), 1)
        << Traces();
    ASSERT_TRUE(SpinUntil([&] { return Count("SIP: account dialer@127.0.0.1 registered.\n") == 2; }))
        << registrar.Report() << Traces();
    EXPECT_EQ(registrar.Wait(), 0) << registrar.Report();
    EXPECT_NE(stack->StackProcess(), first);
    EXPECT_EQ(stack->Restarts(), 1);
}

// A request as a far end at 127.0.0.1:kSippPort sends it, the n-th of its
// calls, each from a number of its own.
std::string Request(const std::string& method, const std::string& fromDisplay, int n) {
    std::string id = std::to_string(n);
    return method + " sip:dialer@127.0.0.1:" + std::to_string(kDialerPort) +
           " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(kSippPort) + ";branch=z9hG4bK-raw" + id +
           "\r\nFrom: " + fromDisplay + " <sip:" + std::to_string(6125550100 + n) + "@127.0.0.1>;tag=raw" + id +
           "\r\nTo: <sip:dialer@127.0.0.1>\r\nCall-ID: raw-" + id + "@127.0.0.1\r\nCSeq: 1 " + method +
           "\r\nContact: <sip:trunk@127.0.0.1:" + std::to_string(kSippPort) +
           ">\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
}

// A far end of raw datagrams at 127.0.0.1:kSippPort: sends requests to the
// dialer and counts the answers that begin with a text.
class FarEnd {
public:
    FarEnd() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(kSippPort);
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
        dialer_ = at;
        dialer_.sin_port = htons(kDialerPort);
    }
    ~FarEnd() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool Ready() const { return bound_; }
    bool Reply(const std::string& m) { return Send(m); }
    std::string All() const {
        std::string all;
        for (const std::string& a : answers_) all += a.substr(0, a.find('\r')) + "\n";
        return all;
    }
    bool Send(const std::string& m) {
        return ::sendto(fd_, m.data(), m.size(), 0, reinterpret_cast<const sockaddr*>(&dialer_), sizeof dialer_) > 0;
    }
    // The next message that comes within the time, or "".
    std::string Next(int ms = 15000) {
        std::string got;
        SpinUntil(
            [&] {
                char m[70000];
                ssize_t n = ::recv(fd_, m, sizeof m, MSG_DONTWAIT);
                if (n > 0) got.assign(m, static_cast<std::size_t>(n));
                return !got.empty();
            },
            ms);
        return got;
    }
    // Reads what has come; how many answers so far begin with the text.
    int Answers(const std::string& start) {
        char answer[70000];
        ssize_t n;
        while ((n = ::recv(fd_, answer, sizeof answer, MSG_DONTWAIT)) > 0) answers_.emplace_back(answer, n);
        int count = 0;
        for (const std::string& a : answers_) count += a.rfind(start, 0) == 0;
        return count;
    }

    // How many calls (by Call-ID) got an answer that begins with the text:
    // an answer the far end does not acknowledge comes again.
    int Calls(const std::string& start) {
        Answers(start);
        std::set<std::string> ids;
        for (const std::string& a : answers_) {
            std::size_t at = a.find("\r\nCall-ID: ");
            if (a.rfind(start, 0) == 0 && at != std::string::npos) ids.insert(a.substr(at, a.find('\r', at + 2) - at));
        }
        return static_cast<int>(ids.size());
    }

private:
    int fd_ = -1;
    bool bound_ = false;
    sockaddr_in dialer_{};
    std::vector<std::string> answers_;
};

// INVITEs whose From display name is far longer than any real one, each
// right behind an ordinary request, are refused before the stack reads
// them (traced once each, answered 400), while the requests around them
// are answered; the stack keeps running and the next call rings.
TEST_F(SupervisedSipCalls, OverLongHeadersAreRefusedBeforeTheStackAndTheLineKeepsTakingCalls) {
    StartSupervised(SipAccountSection());
    {
        FarEnd far;
        ASSERT_TRUE(far.Ready());
        const int rounds = 3;
        for (int i = 0; i < rounds; ++i) {
            ASSERT_TRUE(far.Send(Request("OPTIONS", "\"Ann\"", 2 * i)));
            ASSERT_TRUE(far.Send(Request("INVITE", "\"" + std::string(2048, 'A') + "\"", 2 * i + 1)));
        }
        const std::string refused = "SIP: a message from 127.0.0.1:" + std::to_string(kSippPort) +
                                    " was refused: the From header's display name is longer than 256 characters.\n";
        // The traces come from the stack's process, after its answers.
        SpinUntil([&] {
            return far.Answers("SIP/2.0 200 ") == rounds && far.Answers("SIP/2.0 400 Bad Request\r\n") == rounds &&
                   Count(refused) == rounds;
        });
        EXPECT_EQ(far.Answers("SIP/2.0 200 "), rounds);
        EXPECT_EQ(far.Answers("SIP/2.0 400 Bad Request\r\n"), rounds);
        EXPECT_EQ(Count(refused), rounds) << Traces();
    }
    EXPECT_EQ(stack->Restarts(), 0) << Traces();
    EXPECT_FALSE(frame.Saw(UWM_CALL_OFFERING));
    TempDir run;
    Sipp caller;
    AnOrdinaryCall(caller, run);
}

// While one caller rings unanswered, the others of a burst hear busy: one
// call is offered, and hanging it up declines it.
TEST_F(SipCalls, FurtherCallersHearBusyWhileACallIsOffered) {
    StartEngine(SipAccountSection());
    FarEnd far;
    ASSERT_TRUE(far.Ready());
    const int burst = 20;
    for (int i = 0; i < burst; ++i) ASSERT_TRUE(far.Send(Request("INVITE", "\"Caller " + std::to_string(i) + "\"", i)));
    ASSERT_TRUE(SpinUntil([&] { return far.Calls("SIP/2.0 486 Busy") == burst - 1; })) << far.Calls("SIP/2.0 486 ");
    ASSERT_TRUE(SpinFor(UWM_CALLER_ID));
    EXPECT_EQ(frame.atom, "6125550100~Caller 0");
    EXPECT_EQ(tapi->HangupCall(), 1);
    ASSERT_TRUE(SpinFor(UWM_CALL_IDLE));
    EXPECT_TRUE(SpinUntil([&] { return far.Calls("SIP/2.0 603 ") == 1; }));
    EXPECT_EQ(std::count(frame.seen.begin(), frame.seen.end(), UWM_CALL_OFFERING), 1);
    EXPECT_EQ(far.Calls("SIP/2.0 486 "), burst - 1);
    EXPECT_EQ(far.Calls("SIP/2.0 180 "), 1);
}

// What a caller sends never splits the caller-ID text: a "~" in the user
// part or the display name is not the separator, and a caller without a
// number keeps its name as the name.
TEST_F(SipCalls, TheCallerIdTextIsTheNumberAndTheNameWhateverTheCallerSends) {
    StartEngine(SipAccountSection());
    struct Row {
        const char* from;
        const char* atom;
    } rows[] = {
        {"\"Ann~Smith\" <sip:612~5550123@127.0.0.1>", "612-5550123~Ann-Smith"},
        {"\"Ann Smith\" <sip:127.0.0.1>", "~Ann Smith"},
        {"\"\xff\xfe"
         "Ann\" <sip:6125550123@127.0.0.1>",
         "6125550123~\xEF\xBF\xBD\xEF\xBF\xBD"
         "Ann"},
    };
    FarEnd far;
    ASSERT_TRUE(far.Ready());
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.from);
        frame.seen.clear();
        std::string invite = Request("INVITE", "\"x\"", n++);
        std::size_t from = invite.find("From: ");
        invite.replace(from + 6, invite.find(";tag=", from) - from - 6, r.from);
        ASSERT_TRUE(far.Send(invite));
        ASSERT_TRUE(SpinFor(UWM_CALLER_ID));
        EXPECT_EQ(frame.atom, r.atom);
        EXPECT_EQ(tapi->HangupCall(), 1);
        ASSERT_TRUE(SpinFor(UWM_CALL_IDLE));
    }
    // The trace quotes the names as they are shown.
    for (const std::string& t : trace->Lines()) EXPECT_EQ(line::sip::ValidUtf8(t), t);
    const std::vector<std::string>& lines = trace->Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& t) {
        return t.find(
                   "CallerName -> '\xEF\xBF\xBD\xEF\xBF\xBD"
                   "Ann'\n") != std::string::npos;
    }));
}

// The answer of the status to a request, from the request's own headers.
std::string AnswerTo(const std::string& request, const std::string& status) {
    std::string a = line::sip::BadRequestAnswer(request);
    a.replace(0, a.find("\r\n"), "SIP/2.0 " + status);
    if (status.rfind("200", 0) == 0)
        a.insert(a.find("Content-Length:"),
                 "Contact: <sip:dialer@127.0.0.1:" + std::to_string(kDialerPort) + ">;expires=3600\r\n");
    return a;
}

// A registrar that keeps its answer is waited for without spinning; one
// that answers with a failure is tried again later, the wait doubling,
// until it takes the registration.
TEST_F(SipCalls, ARegistrationIsWaitedForSlowlyAndTriedAgainAfterAFailure) {
    FarEnd registrar;
    ASSERT_TRUE(registrar.Ready());
    std::string config = SipAccountSection("retry = 1\n");
    config.replace(config.find("register = no"), 13, "register = yes");
    StartEngine(config);
    std::string first = registrar.Next();
    ASSERT_EQ(first.rfind("REGISTER ", 0), 0u) << first;
    line::sip::SipProvider* sip = line::sip::Current();
    SpinUntil([] { return false; }, 1500);
    const long before = sip->Iterations();
    SpinUntil([] { return false; }, 3000);
    EXPECT_EQ(sip->IterateInterval(), line::sip::kIdleIterateMs);
    EXPECT_LE(sip->Iterations() - before, 3000 / line::sip::kIdleIterateMs + 6);  // the retransmissions wake it too

    // Each new attempt is a request of a higher sequence number; the
    // retransmissions of one already answered are skipped.
    auto cseq = [](const std::string& m) {
        std::size_t at = m.find("\r\nCSeq: ");
        return at == std::string::npos ? 0 : std::atoi(m.c_str() + at + 8);
    };
    int answered = 0;
    double repliedAt = 0;
    std::vector<double> waits;
    for (const char* status : {"503 Service Unavailable", "503 Service Unavailable", "200 OK"}) {
        std::string request;
        do request = registrar.Next();
        while (!request.empty() && cseq(request) <= answered);
        ASSERT_EQ(request.rfind("REGISTER ", 0), 0u) << request;
        if (repliedAt > 0) waits.push_back(WallSeconds() - repliedAt);
        answered = cseq(request);
        ASSERT_TRUE(registrar.Reply(AnswerTo(request, status)));
        repliedAt = WallSeconds();
    }
    // The retry is a coarse timer, which may fire up to 5 % early.
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_GT(waits[0], 0.9);
    EXPECT_GT(waits[1], 1.8);
    EXPECT_GT(waits[1], waits[0] * 1.5);
    for (const char* t : {"SIP: account dialer@127.0.0.1 not registered: Service Unavailable; trying again in 1 s.\n",
                          "SIP: account dialer@127.0.0.1 not registered: Service Unavailable; trying again in 2 s.\n",
                          "SIP: account dialer@127.0.0.1 registering again.\n"})
        EXPECT_TRUE(trace->Contains(t)) << t;
    EXPECT_TRUE(SpinUntil([&] { return sip->Registered(0); })) << registrar.All();
    EXPECT_TRUE(SpinUntil([&] { return trace->Contains("SIP: account dialer@127.0.0.1 registered.\n"); }));
}

// Against another user agent: one call each way, answered, with touch
// tones from the keypad (as SIP INFO, which the peer reports), hung up from
// either side.
TEST_F(SupervisedSipCalls, CallsEachWayWithAnotherUserAgentCarryTouchTones) {
    if (QStandardPaths::findExecutable(QStringLiteral("baresip")).isEmpty()) {
        if (std::getenv("QD_REQUIRE_SIP")) FAIL() << "baresip is not installed";
        GTEST_SKIP() << "baresip is not installed";
    }
    Baresip peer;
    ASSERT_TRUE(peer.Start(dir)) << peer.Output();
    std::string config = SipAccountSection("dtmf = info\n");
    config.replace(config.find(std::to_string(kSippPort)), 4, std::to_string(kBaresipPort));
    StartSupervised(config);

    // The dialer calls: the peer answers, hears the tones, and the dialer hangs up.
    EXPECT_GT(tapi->MakeCall("sip:peer@127.0.0.1:" + std::to_string(kBaresipPort)), 0);
    ASSERT_TRUE(SpinFor(UWM_CALL_CONNECTED)) << peer.Output() << Traces();
    EXPECT_EQ(tapi->SendDigits("7"), 0);
    EXPECT_TRUE(peer.SaysSoon("received DTMF: '7'")) << peer.Output();
    EXPECT_EQ(tapi->HangupCall(), 1);
    ASSERT_TRUE(SpinFor(UWM_CALL_IDLE));
    EXPECT_TRUE(peer.SaysSoon("session closed")) << peer.Output();

    // The peer calls: the dialer answers, sends a tone, and the peer hangs up.
    frame.seen.clear();
    peer.Type("/dial sip:dialer@127.0.0.1:" + std::to_string(kDialerPort) + "\n");
    ASSERT_TRUE(SpinFor(UWM_CALLER_ID)) << peer.Output() << Traces();
    EXPECT_EQ(frame.atom, "peer~");
    EXPECT_GT(tapi->AnswerCall(), 0);
    ASSERT_TRUE(SpinFor(UWM_CALL_CONNECTED)) << peer.Output();
    EXPECT_EQ(tapi->SendDigits("4"), 0);
    EXPECT_TRUE(peer.SaysSoon("received DTMF: '4'")) << peer.Output();
    peer.Type("/hangup\n");
    ASSERT_TRUE(SpinFor(UWM_CALL_IDLE)) << peer.Output();
    EXPECT_TRUE(frame.Saw(UWM_CALL_DISCONNECTED));
}

// A burst of OPTIONS, more than the socket's buffer holds, with an INVITE
// among them: the call is offered, and the OPTIONS behind a backlog are
// answered at once, without the stack (some of the burst is lost on the
// way, as any flood is).
TEST_F(SipCalls, ACallAmongAFloodOfOptionsIsOffered) {
    StartEngine(SipAccountSection());
    FarEnd far;
    ASSERT_TRUE(far.Ready());
    const int burst = 200;
    for (int i = 0; i < burst; ++i) {
        if (i == burst / 2) {
            ASSERT_TRUE(far.Send(Request("INVITE", "\"Ann Smith\"", burst)));
        }
        ASSERT_TRUE(far.Send(Request("OPTIONS", "\"Prober\"", i)));
    }
    ASSERT_TRUE(SpinFor(UWM_CALLER_ID)) << far.All();
    EXPECT_EQ(frame.atom, "6125550300~Ann Smith");
    EXPECT_EQ(far.Calls("SIP/2.0 180 "), 1);
    // The stack's own answer says "200 Ok"; the one given at a backlog, "200 OK".
    EXPECT_GT(far.Calls("SIP/2.0 200 OK\r\n"), 0) << far.All();
    EXPECT_EQ(tapi->HangupCall(), 1);
    ASSERT_TRUE(SpinFor(UWM_CALL_IDLE));
}

}  // namespace
