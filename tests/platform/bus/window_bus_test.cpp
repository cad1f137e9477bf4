// SPDX-License-Identifier: GPL-3.0-or-later
// The window bus between real processes: this test program joins the
// session bus and works on the windows of quillmont-peer processes with the
// window layer's own operations, as the dialer does with the main
// application's windows.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <memory>
#include <string>

#include "frame/messages.h"
#include "platform/bus/window_bus.h"
#include "tests/support/bus_fixture.h"

namespace {

// The tests work in both directions across the process border. StartPeer launches a peer and gives
// its window handle, win:: calls act on that handle, and the lines the peer prints prove what
// reached it. The other way round, the peer is told to send to a Recorder made here, whose handler
// runs while this program waits. Failed sends are judged by a zero result, the trace text and the
// time taken, measured against this timeout.
constexpr int kTimeoutMs = 1500;
// Compared with the trace as exact text: the window handle comes first, as eight hex digits, then
// the message number in decimal.
constexpr const char* kGone = "Window bus: window %08X is gone; message %u was not delivered.\n";

// Each format passed in must take two unsigned values, handle first and message second. Text
// beyond 199 characters would be cut.
std::string Printf(const char* format, unsigned a, unsigned b) {
    char text[200];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

class WindowBusTest : public qdtest::WindowBusTest {
protected:
    static void SetUpTestSuite() {
        ::setenv("QD_BUS_TIMEOUT_MS", std::to_string(kTimeoutMs).c_str(), 1);
        // Runs after the variable is set, so whatever the base suite starts already finds the
        // short timeout.
        qdtest::WindowBusTest::SetUpTestSuite();
    }
};

// A window of this program that notes what it is sent.
class Recorder : public win::Window {
public:
    std::function<win::LRESULT(win::UINT, win::WPARAM, win::LPARAM)> onMessage;
    int received = 0;
    win::LRESULT WindowProc(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) override {
        // Messages below WM_USER take the default handling and are not counted, so creating or
        // showing a window leaves received at zero.
        if (msg < win::WM_USER) return Window::WindowProc(msg, wParam, lParam);
        // Counted before the handler runs, so received is already 1 while the first handler is
        // still at work.
        ++received;
        return onMessage ? onMessage(msg, wParam, lParam) : 0;
    }
};

TEST_F(WindowBusTest, FindsShowsAndAsksAboutAWindowOfAnotherProcessUntilItEnds) {
    qdtest::ChildProcess peer;
    const win::HWND h = StartPeer(peer);
    ASSERT_NE(h, 0u);
    EXPECT_FALSE(win::IsLocalWindow(h));
    EXPECT_EQ(win::FindWindow("QuillmontPeer", nullptr), h);
    EXPECT_EQ(win::FindWindow(nullptr, "Quillmont Peer"), h);
    EXPECT_EQ(win::FindWindow("QuillmontPeer", "Quillmont Peer"), h);
    EXPECT_EQ(win::FindWindow("DOVODIDO", nullptr), 0u);
    EXPECT_TRUE(win::IsWindow(h));
    EXPECT_FALSE(win::IsWindow(win::HWND{h.Value() + 1})) << "the same process, but no such window";
    EXPECT_EQ(win::GetClassName(h), "QuillmontPeer");
    EXPECT_EQ(win::GetWindowText(h), "Quillmont Peer");
    EXPECT_TRUE(win::SetWindowText(h, "Renamed"));
    EXPECT_EQ(win::FindWindow(nullptr, "Renamed"), h);
    EXPECT_EQ(win::GetWindowText(win::HWND{h.Value() + 1}), "");

    EXPECT_TRUE(win::IsWindowVisible(h));
    // ShowWindow returns whether the window was visible before the call: true here, then false for
    // the minimize below, because this call hid it.
    EXPECT_TRUE(win::ShowWindow(h, win::SW_HIDE)) << "it was visible before";
    EXPECT_FALSE(win::IsWindowVisible(h));
    EXPECT_FALSE(win::ShowWindow(h, win::SW_SHOWMINIMIZED));
    EXPECT_TRUE(win::IsIconic(h));
    win::ShowWindow(h, win::SW_RESTORE);
    EXPECT_FALSE(win::IsIconic(h));
    EXPECT_TRUE(win::BringWindowToTop(h));
    EXPECT_TRUE(win::FlashWindow(h, false));
    win::SetActiveWindow(h);
    win::SetFocus(h);

    peer.Kill();
    EXPECT_FALSE(win::IsWindow(h)) << "a dead process's handles are no windows";
    EXPECT_FALSE(win::IsIconic(h));
    EXPECT_EQ(win::GetWindowText(h), "");
    EXPECT_EQ(win::FindWindow("QuillmontPeer", nullptr), 0u);
    // A send to a dead window returns 0, which a live receiver may also answer, so the trace line
    // below is what tells the two apart.
    EXPECT_EQ(win::SendMessage(h, UWM_QUERY_CALL_ACTIVE, 0, 0), 0);
    EXPECT_TRUE(trace->Contains(Printf(kGone, h.Value(), UWM_QUERY_CALL_ACTIVE)));
}

TEST_F(WindowBusTest, BothSidesServeEachOtherWhileASendWaits) {
    qdtest::ChildProcess peer;
    const win::HWND h = StartPeer(peer);
    ASSERT_NE(h, 0u);

    // This program's atom is read by the receiver during the send.
    win::ATOM atom = win::GlobalAddAtom("6125550123~Ann Smith");
    ASSERT_NE(atom, 0);
    EXPECT_EQ(win::SendMessage(h, UWM_CALLER_ID_NOTIFY, atom, 77), 0);
    EXPECT_EQ(peer.WaitForLine("received 16601"), "received 16601 UWM_CALLER_ID_NOTIFY wParam=" + std::to_string(atom) +
                                                      " lParam=77 text=\"6125550123~Ann Smith\"");
    // The atom's text lives with this program, and the receiver looks it up while handling the
    // message, so it may be deleted only after the send has returned.
    win::GlobalDeleteAtom(atom);

    // The peer's atom is read here while the peer waits, and this handler
    // calls the waiting peer back before it answers.
    Recorder mine;
    ASSERT_NE(mine.Create("Main", "main"), 0u);
    std::string text;
    // Starts at -1 so that the 0 checked later must come from the nested send.
    win::LRESULT callback = -1;
    mine.onMessage = [&](win::UINT msg, win::WPARAM wParam, win::LPARAM) -> win::LRESULT {
        if (msg != UWM_DIAL_REQUEST) return 0;
        char buffer[255] = {};
        win::GlobalGetAtomName(static_cast<win::ATOM>(wParam), buffer, sizeof buffer);
        text = buffer;
        // The peer is still blocked in its own send here, so it can answer only if it serves
        // incoming messages while it waits.
        callback = win::SendMessage(h, UWM_QUERY_CALL_ACTIVE, 3, 4);
        return 42;
    };
    peer.Write("send --to " + std::to_string(mine.Handle().Value()) +
               " --text ~~~5550123~~~~42~$COM$~ UWM_DIAL_REQUEST 0");
    // The peer's request is handled during this wait, and the 42 returned by the handler travels
    // back as its result.
    EXPECT_EQ(peer.WaitForLine("result"), "result 42");
    EXPECT_EQ(text, "~~~5550123~~~~42~$COM$~");
    EXPECT_EQ(callback, 0);
    // A failed send would also give 0, so this line is the proof that the nested message arrived,
    // with its 3 and 4 intact.
    EXPECT_EQ(peer.WaitForLine("received 16671"), "received 16671 UWM_QUERY_CALL_ACTIVE wParam=3 lParam=4");
    EXPECT_EQ(peer.CountLines("received 16671"), 1);
    std::string left;
    EXPECT_FALSE(bus_->GetOwnAtom(atom, &left)) << "the sender deleted its atom";
}

TEST_F(WindowBusTest, ReplyMessageReleasesTheSenderInAnotherProcessAtOnce) {
    qdtest::ChildProcess peer;
    ASSERT_NE(StartPeer(peer), 0u);
    Recorder mine;
    ASSERT_NE(mine.Create("Main", "main"), 0u);
    bool releasedBeforeReturn = false;
    mine.onMessage = [&](win::UINT, win::WPARAM, win::LPARAM) -> win::LRESULT {
        EXPECT_TRUE(win::ReplyMessage(1));
        // The peer prints its result while this handler is still at work.
        releasedBeforeReturn = !peer.WaitForLine("result", 5000).empty();
        return 5;
    };
    peer.Write("send --to " + std::to_string(mine.Handle().Value()) + " UWM_SHOW_DIALER");
    ASSERT_TRUE(qdtest::SpinUntil([&] { return mine.received == 1; }));
    EXPECT_TRUE(releasedBeforeReturn);
    // The sender got the 1 from ReplyMessage; the 5 the handler returned afterwards went nowhere.
    EXPECT_EQ(peer.WaitForLine("result"), "result 1");
}

TEST_F(WindowBusTest, ABroadcastReachesEveryTopLevelWindowOfEveryProcess) {
    qdtest::ChildProcess first, second;
    ASSERT_NE(StartPeer(first), 0u);
    ASSERT_NE(StartPeer(second), 0u);
    Recorder top, child;
    ASSERT_NE(top.Create("Main", "main"), 0u);
    // Created with top as its parent, so it is no top-level window and the broadcast must pass it
    // by.
    ASSERT_NE(child.Create("Child", "", top.Handle()), 0u);
    EXPECT_EQ(win::SendMessage(win::HWND_BROADCAST, UWM_DIALER_CLOSING, 9, 0), 0);
    // Exactly one: the sender's own window is reached too, and not a second time by way of the
    // bus.
    EXPECT_EQ(top.received, 1);
    EXPECT_EQ(child.received, 0);
    for (qdtest::ChildProcess* peer : {&first, &second}) {
        EXPECT_EQ(peer->WaitForLine("received 16617"), "received 16617 UWM_DIALER_CLOSING wParam=9 lParam=0");
        EXPECT_EQ(peer->CountLines("received 16617"), 1);
    }
}

TEST_F(WindowBusTest, AStalledOrKilledReceiverGivesZeroAndATraceNeverAHang) {
    struct Case {
        const char* option;
        const char* trace;
        // A stalled receiver may use up the timeout plus 2000 ms of slack, 3500 ms in all and far
        // below its 20000 ms stall. A dead one must be noticed before the 1500 ms timeout runs
        // out.
        int atMostMs;
    };
    const Case cases[] = {
        {"--stall-on", "Window bus: window %08X did not answer message %u in time.\n", kTimeoutMs + 2000},
        {"--die-on", kGone, kTimeoutMs},
    };
    for (const Case& c : cases) {
        qdtest::ChildProcess peer;
        const win::HWND h = StartPeer(peer, {QString::fromLatin1(c.option), QStringLiteral("UWM_QUERY_CALL_ACTIVE"),
                                             QStringLiteral("--stall-ms"), QStringLiteral("20000")});
        ASSERT_NE(h, 0u) << c.option;
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(win::SendMessage(h, UWM_QUERY_CALL_ACTIVE, 0, 0), 0) << c.option;
        EXPECT_LT(t.elapsed(), c.atMostMs) << c.option;
        EXPECT_EQ(trace->Count(Printf(c.trace, h.Value(), UWM_QUERY_CALL_ACTIVE)), 1) << c.option;
        // Shows that the message was delivered before the peer stalled or died, so the zero is not
        // from a send that never arrived.
        EXPECT_FALSE(peer.WaitForLine("received 16671").empty()) << c.option;
        // Ends a stalled peer now instead of waiting out its 20 seconds.
        peer.Kill();
    }
}

TEST_F(WindowBusTest, WithoutASessionBusAProgramSaysSoOnce) {
    qdtest::ChildProcess peer;
    // The unusable address is given to the child alone; this program stays on its own bus.
    ASSERT_TRUE(peer.Start(QStringLiteral(QD_PEER_TOOL), {QStringLiteral("find")},
                           {QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus")}));
    ASSERT_TRUE(peer.WaitForExit());
    EXPECT_EQ(peer.ExitCode(), 2);
    EXPECT_EQ(peer.CountInError("Window bus: no session bus; this program's windows are its own.\n"), 1)
        << peer.ErrorText();
}

}  // namespace
