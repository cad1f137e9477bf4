// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop notices of incoming calls: the real dialer frame offscreen on
// the simulated line, on a private session bus with a notification service
// that records what it is asked and plays the user's part.
#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <string>

#include "console/oper_view.h"
#include "frame/frame_testing.h"
#include "frame/main_frame.h"
#include "platform/line/line.h"
#include "platform/line/sim/sim_provider.h"
#include "tests/support/bus_fixture.h"
#include "tests/support/dialer_fixture.h"
#include "tests/support/fake_notifications.h"

namespace {

using qdtest::ProcessEvents;

// Drives a dialer frame through simulated calls and checks the desktop notices it asks for. Calls
// enter through the simulator's Ring and FarHangUp, the frame reacts as events are pumped, and the
// fake service keeps the count of requests and the open notices that the tests compare. User
// choices go back through the service's Invoke. The bus is shared by the suite, while each test
// has its own service, which has to be running before the dialer starts if notices are to be seen.
constexpr int kWaitMs = 5000;
// Actions travel as a flat list of key and label pairs; the keys are what the tests pass to
// Invoke.
const QStringList kRingActions{"answer", "Answer", "dismiss", "Dismiss"};

class CallNoticesTest : public qdtest::DemoDialerTest {
protected:
    static void SetUpTestSuite() {
        DemoDialerTest::SetUpTestSuite();
        qdtest::EnsureQtApp();  // the dialer's windows want a full Qt application
        busStarted_ = qdtest::StartTestBus();
    }
    static void TearDownTestSuite() {
        qdtest::StopTestBus();
        DemoDialerTest::TearDownTestSuite();
    }
    void SetUp() override {
        DemoDialerTest::SetUp();
        // Skipping here leaves SetUp before the service exists, and the test body is not run.
        // TearDown still runs, and resetting the empty pointer there does nothing.
        if (!busStarted_) GTEST_SKIP() << "no bus daemon could be started for the test";
        service = std::make_unique<qdtest::FakeNotifications>();
        ASSERT_TRUE(service->Start());
    }
    void TearDown() override {
        // The base teardown goes first, so the service is still there while it runs.
        DemoDialerTest::TearDown();
        service.reset();
    }

    // The settings are written before Start, and the outcome is set after it, once sim is known to
    // be there. A failed ASSERT leaves only this helper, not the test that called it.
    void StartWithAlert(bool audible) {
        Setting("ID", "0");
        Setting("AudibleRing", audible ? "1" : "0");
        ASSERT_EQ(Start(kLogin), 0);
        ASSERT_NE(sim, nullptr);
        sim->SetOutcome(line::sim::Outcome::Ring);
    }
    // Line events and bus calls go through until done.
    static bool Until(const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < kWaitMs) Pump();
        // Asked once more after the loop, so a condition met by the last Pump before the time
        // limit still counts. The condition may therefore run many times and must not change
        // anything.
        return done();
    }
    // The one open notice, once the service has been asked calls times.
    bool OneOpenAfter(int calls) {
        // The count covers the whole life of the service, not the time since the last check: a
        // ring takes two requests, so a missed call's notice after it is number three.
        return Until([&] { return service->NotifyCalls() >= calls && service->Open().size() == 1; });
    }
    // The simulator's call is connected and the frame follows it.
    bool Connected(line::DWORD call) const {
        // Both sides are asked because the line and the frame need not change together. The
        // frame's call is only checked for being nonzero, and the simulator must still know the
        // call, since the result of FindCall is used directly.
        return FrameTesting(Frame()).currentCall != 0 && sim->FindCall(call)->state == line::LINECALLSTATE_CONNECTED;
    }
    // Needs at least one open notice, so the tests wait for one first.
    qdtest::FakeNotifications::Shown Shown() const { return service->Open().front(); }

    std::unique_ptr<qdtest::FakeNotifications> service;

private:
    static bool busStarted_;
};
bool CallNoticesTest::busStarted_ = false;

TEST_F(CallNoticesTest, ARingShowsTheCallerAndAnswerOnTheNoticeAnswersAndWithdrawsIt) {
    StartWithAlert(true);
    const line::DWORD call = sim->Ring(line::sim::Caller{"6125550123", "Pat Doe"});
    ASSERT_NE(call, 0u);
    // Shown at the ring, then told who calls when the caller ID comes.
    ASSERT_TRUE(OneOpenAfter(2));
    EXPECT_EQ(Shown().summary, "Incoming call");
    EXPECT_EQ(Shown().body, "Pat Doe\n(612) 555-0123");
    EXPECT_EQ(Shown().actions, kRingActions);
    EXPECT_EQ(Shown().hints.value(QStringLiteral("category")).toString(), QStringLiteral("call.incoming"));
    EXPECT_TRUE(Shown().hints.value(QStringLiteral("resident")).toBool());
    EXPECT_FALSE(service->Notices().begin()->second.hints.contains(QStringLiteral("suppress-sound")))
        << "the ring sounds with Audible Alert on";

    service->Invoke(Shown().id, QStringLiteral("answer"));
    ASSERT_TRUE(Until([&] { return Connected(call); })) << "answered as the console's Answer does";
    EXPECT_TRUE(Until([&] { return service->Open().empty(); }));
    // A call that was answered leaves nothing behind when it ends.
    ASSERT_TRUE(sim->FarHangUp(call));
    ASSERT_TRUE(Until([&] { return FrameTesting(Frame()).currentCall == 0; }));
    // That no further notice comes can't be waited for as a condition, so events run for a fixed
    // time before the check.
    ProcessEvents(200);
    EXPECT_TRUE(service->Open().empty());
    EXPECT_EQ(service->NotifyCalls(), 2);
}

TEST_F(CallNoticesTest, ACallThatEndsUnansweredLeavesAMissedCallNotice) {
    StartWithAlert(false);
    const line::DWORD call = sim->Ring(line::sim::Caller{"6125550123", "Pat Doe"});
    ASSERT_TRUE(OneOpenAfter(2));
    EXPECT_TRUE(Shown().hints.value(QStringLiteral("suppress-sound")).toBool()) << "silent without Audible Alert";
    const uint ringing = Shown().id;
    ASSERT_TRUE(sim->FarHangUp(call));
    // The count is exact here: two requests for the ring and one for the missed call, with still
    // one notice open because the third replaced the first.
    ASSERT_TRUE(Until([&] { return service->NotifyCalls() == 3 && service->Open().size() == 1; }));
    EXPECT_EQ(Shown().id, ringing) << "the ringing notice turns into the missed call's";
    EXPECT_EQ(Shown().summary, "Missed call from Pat Doe (612) 555-0123");
    EXPECT_TRUE(Shown().actions.isEmpty());
    EXPECT_FALSE(Shown().hints.value(QStringLiteral("resident")).toBool());
    EXPECT_EQ(Shown().hints.value(QStringLiteral("category")).toString(), QStringLiteral("call.unanswered"));

    // The next caller has a notice of its own; the missed one stays.
    const line::DWORD next = sim->Ring(line::sim::Caller{"7155550199", ""});
    // Three requests from the first caller plus two from this one make five; the open notices are
    // the missed call's and the new ring's.
    ASSERT_TRUE(Until([&] { return service->NotifyCalls() == 5 && service->Open().size() == 2; }));
    EXPECT_EQ(service->Open().back().body, "(715) 555-0199");
    // Picking Answer on a notice of a call that ended does nothing.
    service->Invoke(ringing, QStringLiteral("answer"));
    ProcessEvents(200);
    // The new call is still ringing, so an answer meant for the old notice would show up here as a
    // current call.
    EXPECT_EQ(FrameTesting(Frame()).currentCall, 0u);
    EXPECT_EQ(FrameTesting(Frame()).ringing, 1u);
    static_cast<void>(next);
}

TEST_F(CallNoticesTest, DismissOnlyWithdrawsTheNoticeAndACallTheOperatorEndsIsNotMissed) {
    StartWithAlert(true);
    const line::DWORD call = sim->Ring(line::sim::Caller{"6125550123", "Pat Doe"});
    ASSERT_TRUE(OneOpenAfter(2));
    service->Invoke(Shown().id, QStringLiteral("dismiss"));
    ASSERT_TRUE(Until([&] { return service->Open().empty(); }));
    EXPECT_EQ(FrameTesting(Frame()).ringing, 1u) << "the call rings on";
    EXPECT_EQ(FrameTesting(Frame()).currentCall, 0u);
    // The operator turns the caller away with Hang Up: no missed call.
    ASSERT_NE(FrameTesting(Frame()).Console(), nullptr);
    FrameTesting(Frame()).Console()->OnHangUp();
    ASSERT_TRUE(Until([&] { return sim->FindCall(call)->state == line::LINECALLSTATE_IDLE; }));
    ProcessEvents(200);
    EXPECT_TRUE(service->Open().empty());
    // Still the two requests of the ring; a missed call notice would have made a third.
    EXPECT_EQ(service->NotifyCalls(), 2);
}

TEST_F(CallNoticesTest, ACallerWhoWaitedAndEndedUnansweredLeavesAMissedCallNotice) {
    StartWithAlert(false);
    const line::DWORD first = sim->Ring(line::sim::Caller{"6125550123", "Pat Doe"});
    ASSERT_TRUE(OneOpenAfter(2));
    service->Invoke(Shown().id, QStringLiteral("answer"));
    ASSERT_TRUE(Until([&] { return Connected(first) && service->Open().empty(); }));
    // The message box is expected before the second ring, because it may come up as soon as events
    // are pumped.
    boxes->Expect("There is another call from Bo Lee at (715) 555-0199.");
    const line::DWORD second = sim->Ring(line::sim::Caller{"7155550199", "Bo Lee"});
    // Lets the frame take in the second call before its caller hangs up.
    Pump();
    ASSERT_TRUE(sim->FarHangUp(second));
    // The first caller's two requests are already counted and that notice is closed, so the one
    // open now belongs to the second caller.
    ASSERT_TRUE(OneOpenAfter(3));
    EXPECT_EQ(Shown().summary, "Missed call from Bo Lee (715) 555-0199");
    EXPECT_TRUE(Connected(first)) << "the call in progress goes on";
}

TEST_F(CallNoticesTest, WithoutANotificationServiceACallRingsAsBeforeAndNothingIsTraced) {
    // Gone before the dialer starts, so the frame finds no service at any point of the call.
    service.reset();
    StartWithAlert(false);
    const line::DWORD call = sim->Ring(line::sim::Caller{"6125550123", "Pat Doe"});
    Pump();
    ProcessEvents(300);
    EXPECT_EQ(FrameTesting(Frame()).ringing, 1u);
    FrameTesting(Frame()).Console()->OnAnswer();
    ASSERT_TRUE(Until([&] { return Connected(call); }));
    ASSERT_TRUE(sim->FarHangUp(call));
    ASSERT_TRUE(Until([&] { return FrameTesting(Frame()).currentCall == 0; }));
    // Leaves time for anything the end of the call might still trace before the lines are read.
    ProcessEvents(300);
    for (const std::string& line : trace->Lines()) EXPECT_EQ(line.find("Notifications"), std::string::npos) << line;
}

}  // namespace
