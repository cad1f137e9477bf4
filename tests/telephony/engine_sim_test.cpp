// SPDX-License-Identifier: GPL-3.0-or-later
// The engine over the simulated line: what the user's actions dial and what
// the registered window sees.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/line/line_testing.h"
#include "platform/line/sim/sim_provider.h"
#include "telephony/basic_tapi.h"
#include "telephony/call_messages.h"
#include "tests/support/fixtures.h"

namespace {

// Stands in for the application's main window and records the private call messages in order, each
// with its lParam.
class Frame : public win::Window {
public:
    std::vector<win::UINT> seen;
    std::vector<win::LPARAM> handles;
    std::string atom;
    win::LRESULT WindowProc(win::UINT msg, win::WPARAM wp, win::LPARAM lp) override {
        // UWM_CALL_IDLE is the lowest of the private messages the tests look for; whatever lies
        // below it is ordinary window traffic and goes to the base class.
        if (msg < UWM_CALL_IDLE) return Window::WindowProc(msg, wp, lp);
        seen.push_back(msg);
        handles.push_back(lp);
        if (msg == UWM_CALLER_ID) {
            char text[256] = {};
            // The atom must be turned into text inside the handler, because the engine deletes it
            // as soon as the send returns.
            win::GlobalGetAtomName(static_cast<win::ATOM>(wp), text, sizeof text);
            atom = text;
        }
        return 0;
    }
};

class EngineOnSimulator : public qdtest::WinTest {
protected:
    // Order matters: the simulator is selected before the engine is built, so the engine's own
    // start opens the simulated line, and the window is created before it is registered. A failed
    // ASSERT here keeps the test body from running.
    void SetUp() override {
        line::ResetForTests();
        WinTest::SetUp();
        ::setenv("QD_LINE_SIM_BUS", "0", 1);
        ::unsetenv("QD_LINE_SIM_CONFIG");
        ASSERT_TRUE(line::SelectProvider("sim"));
        tapi = std::make_unique<cBasicTapi>();
        sim = line::sim::Current();
        ASSERT_NE(sim, nullptr);
        ASSERT_NE(frame.Create("Frame", "frame"), 0u);
        ASSERT_EQ(tapi->RegisterWindow(frame.Handle()), 1);
        tapi->SetLocation("1", "612", "9", "1", "011");
    }
    void TearDown() override {
        tapi.reset();
        line::ResetForTests();
        WinTest::TearDown();
    }
    std::unique_ptr<cBasicTapi> tapi;
    // Borrowed from the line layer, which owns the provider; it must not be used after the reset
    // in TearDown.
    line::sim::SimProvider* sim = nullptr;
    Frame frame;
};

TEST_F(EngineOnSimulator, AnOutgoingCallDialsTheComposedStringAndReportsItsProgress) {
    EXPECT_EQ(tapi->deviceId, 0);
    // A positive result is the number of a request still under way, not a finished call. The
    // progress messages and the call handle arrive when RunPending delivers the queued events.
    EXPECT_GT(tapi->MakeCall("(715) 555-0123 x22"), 0);
    win::RunPending();
    ASSERT_EQ(sim->Calls().size(), 1u);
    // 9 for the outside line, 1 for long distance, the ten digits, then three commas and the
    // extension 22.
    EXPECT_EQ(sim->Calls()[0].dialed, "917155550123,,,22");
    EXPECT_EQ(frame.seen, (std::vector<win::UINT>{UWM_CALL_DIALTONE, UWM_CALL_PROCEEDING, UWM_CALL_CONNECTED}));
    line::HCALL call = tapi->hCall;
    ASSERT_NE(call, 0u);
    // Each progress message carries the call handle in lParam, so a window can tell which call it
    // is about.
    for (win::LPARAM h : frame.handles) EXPECT_EQ(h, static_cast<win::LPARAM>(call));
    EXPECT_EQ(tapi->SendDigits("4"), 0);
    EXPECT_EQ(tapi->SendDigits("2"), 0);
    EXPECT_EQ(sim->Calls()[0].digits, "42");

    // Cleared so that the next comparison sees only what the far end's hang-up causes. The idle
    // state that follows the disconnect is what clears hCall and releases the call.
    frame.seen.clear();
    EXPECT_TRUE(sim->FarHangUp(sim->Calls()[0].id));
    win::RunPending();
    EXPECT_EQ(frame.seen, (std::vector<win::UINT>{UWM_CALL_DISCONNECTED, UWM_CALL_IDLE}));
    EXPECT_EQ(tapi->hCall, 0u);
    EXPECT_TRUE(sim->Calls()[0].released);
}

// Busy itself reaches only the trace; the window learns of it through the disconnect that follows.
// No idle message is expected, as nobody has hung up yet.
TEST_F(EngineOnSimulator, ABusyCallEndsDisconnected) {
    sim->SetOutcome(line::sim::Outcome::Busy);
    tapi->MakeCall("555-0123");
    win::RunPending();
    EXPECT_EQ(frame.seen, (std::vector<win::UINT>{UWM_CALL_DIALTONE, UWM_CALL_PROCEEDING, UWM_CALL_DISCONNECTED}));
    EXPECT_TRUE(trace->Contains("Busy.\n"));
    EXPECT_EQ(sim->Calls()[0].dialed, "95550123");
}

// The simulated line dials telephone numbers only: an address is refused
// with a box that says why, and nothing is dialed.
TEST_F(EngineOnSimulator, AnAddressIsRefusedWithAMessageOnALineWithoutAddresses) {
    // The scheme is matched in either case, a bare user@host counts as an address too, and a
    // leading apostrophe, which otherwise sends the text uncomposed, does not get an address past
    // the check.
    for (const char* address : {"sip:2000@127.0.0.1", "SIPS:desk@pbx.example.com", "tel:+1-612-555-0123",
                                "2000@127.0.0.1", "'sip:2000@127.0.0.1"}) {
        SCOPED_TRACE(address);
        boxes->Expect(kAddressNeedsSipLineText, win::IDOK, "", win::MB_OK | win::MB_ICONEXCLAMATION);
        EXPECT_EQ(tapi->MakeCall(address), line::LINEERR_INVALADDRESS);
        win::RunPending();
        EXPECT_TRUE(sim->Calls().empty());
        EXPECT_TRUE(frame.seen.empty());
    }
    EXPECT_GT(tapi->MakeCall("telephone 555-0123"), 0);  // a number, though it begins like a scheme
    win::RunPending();
    // Exactly one call also shows that none of the refused addresses left a call behind.
    ASSERT_EQ(sim->Calls().size(), 1u);
}

// Ringing alone produces three messages: the offer, then the origin, then the caller ID as number,
// tilde and name. Answering and hanging up are asked for by the program, yet their results still
// come back as messages once the queue runs.
TEST_F(EngineOnSimulator, AnOfferedCallBringsItsCallerIdToTheWindow) {
    line::sim::Caller caller;
    caller.number = "6125550123";
    caller.name = "Ann Smith";
    ASSERT_NE(sim->Ring(caller), 0u);
    win::RunPending();
    EXPECT_EQ(frame.seen, (std::vector<win::UINT>{UWM_CALL_OFFERING, UWM_CALL_ORIGIN, UWM_CALLER_ID}));
    EXPECT_EQ(frame.atom, "6125550123~Ann Smith");
    EXPECT_TRUE(trace->Contains("Call Origin: External\n"));

    frame.seen.clear();
    EXPECT_GT(tapi->AnswerCall(), 0);
    win::RunPending();
    EXPECT_EQ(frame.seen, std::vector<win::UINT>{UWM_CALL_CONNECTED});
    frame.seen.clear();
    EXPECT_EQ(tapi->HangupCall(), 1);
    win::RunPending();
    EXPECT_EQ(sim->Calls()[0].state, line::LINECALLSTATE_IDLE);
    EXPECT_EQ(frame.seen, std::vector<win::UINT>{UWM_CALL_IDLE});  // the hung-up call still reports idle
    EXPECT_EQ(tapi->hCall, 0u);
    EXPECT_TRUE(sim->Calls()[0].released);
}

// The caller-ID text counts characters: the full international form is
// known by its sixteen characters, and the text is cut to its 127 bytes at
// a character, never inside one.
TEST_F(EngineOnSimulator, TheCallerIdTextCountsAndCutsCharacters) {
    // The accented e takes two bytes in UTF-8 and the full-width five takes three, so byte counts
    // and character counts differ in both rows.
    const std::string e = "\xC3\xA9", five = "\xEF\xBC\x95";
    std::string longName;
    for (int i = 0; i < 130; ++i) longName += e;
    struct Case {
        std::string number, name, atom;
    };
    // The first number has 16 characters but 20 bytes; it loses its first four characters and the
    // two after the area code. In the second, nine digits and the tilde take 10 bytes and 58
    // letters take 116, which makes 126. A 59th letter would need 128, so the text stops one byte
    // short of the limit.
    const Case cases[] = {
        {"+1 (" + five + "12) " + five + "550123", "Ann", five + "12" + five + "550123~Ann"},
        {"612555010", longName, "612555010~" + longName.substr(0, 58 * e.size())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        line::sim::Caller caller;
        caller.number = c.number;
        caller.name = c.name;
        const line::DWORD call = sim->Ring(caller);
        ASSERT_NE(call, 0u);
        win::RunPending();
        EXPECT_EQ(frame.atom, c.atom);
        // The call is ended before the next row rings, so each row starts with no call on the
        // line.
        sim->FarHangUp(call);
        win::RunPending();
    }
}

}  // namespace
