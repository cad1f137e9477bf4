// SPDX-License-Identifier: GPL-3.0-or-later
// The dialer and quillmont-peer as two real programs on one session bus:
// the dialer runs offscreen on the simulated line against a SQLite test
// database, the peer plays the main application. This test program joins
// the bus too, to look at the dialer's window the way any program can.
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frame/messages.h"
#include "platform/bus/window_bus.h"
#include "tests/support/bus_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_database.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kLogin = qdtest::kDialerLogin;
constexpr const char* kGoneFormat = "Window bus: window %08X is gone; message %u was not delivered.\n";

class PeerDialerTest : public qdtest::DialerBusTest {
protected:
    static void SetUpTestSuite() {
        DialerBusTest::SetUpTestSuite();
        unsetenv("QD_BUS_TIMEOUT_MS");
    }

    // Starts the dialer logged in, with /P naming main; its frame window,
    // taken from the announcement main receives.
    win::HWND StartDialer(qdtest::ChildProcess& owner, win::HWND main) {
        const QString line = QString::fromLatin1(kLogin) + QStringLiteral(" /P") + QString::number(main.Value());
        // The simulator lists what it dialed, card numbers and all (a test's own line).
        EXPECT_TRUE(dialer.Start(QStringLiteral(QD_DIALER), line.split(QLatin1Char(' ')),
                                 {QStringLiteral("QD_LINE_SIM_LIST_DIALED=1")}));
        const std::string announced = owner.WaitForLine("received 16615 UWM_DIALER_WINDOW");
        EXPECT_FALSE(announced.empty()) << dialer.ErrorText();
        const std::size_t at = announced.find("wParam=");
        return at == std::string::npos ? win::HWND{} : static_cast<win::HWND>(std::stoul(announced.substr(at + 7)));
    }

    std::string Send(qdtest::ChildProcess& peer, const std::string& command) {
        const int before = peer.CountLines("result ");
        peer.Write("send " + command);
        qdtest::SpinUntil([&] { return peer.CountLines("result ") > before; });
        std::string last;
        for (const std::string& l : peer.Lines())
            if (l.rfind("result ", 0) == 0) last = l;
        return last;
    }

    qdtest::ChildProcess mainApp;  // the main application: its window is named by /P
    qdtest::ChildProcess other;    // another program on the same desktop
    qdtest::ChildProcess dialer;   // declared last, so it ends first
};

TEST_F(PeerDialerTest, StartedWithPTheDialerAnnouncesItselfToThatWindowAndIsFoundByClass) {
    const win::HWND main = StartPeer(mainApp);
    ASSERT_NE(StartPeer(other), 0u);
    // A minimised main application is shown maximised by the announcement.
    win::ShowWindow(main, win::SW_SHOWMINIMIZED);
    ASSERT_TRUE(win::IsIconic(main));
    const win::HWND d = StartDialer(mainApp, main);
    ASSERT_NE(d, 0u);
    EXPECT_FALSE(win::IsIconic(main));
    EXPECT_TRUE(win::IsWindowVisible(main));
    EXPECT_EQ(mainApp.CountLines("received 16615 UWM_DIALER_WINDOW wParam=" + std::to_string(d.Value()) + " lParam=1"),
              1);
    mainApp.Write("find");
    EXPECT_EQ(mainApp.WaitForLine("found "), "found " + std::to_string(d.Value()));
    EXPECT_EQ(win::FindWindow("DOVODIDO", nullptr), d);
    // Sent to the main application's window, not broadcast.
    EXPECT_EQ(other.CountLines("received 16615"), 0);
}

TEST_F(PeerDialerTest, QueryCallActiveIsZeroWhileIdleAndWhileACallIsOnlyOffered) {
    const win::HWND d = StartDialer(mainApp, StartPeer(mainApp));
    ASSERT_NE(d, 0u);
    EXPECT_EQ(Send(mainApp, "UWM_QUERY_CALL_ACTIVE"), "result 0");
    EXPECT_EQ(qdtest::SimulatorCall({QStringLiteral("Ring"), QStringLiteral("ss"), QStringLiteral("6125550123"),
                                     QStringLiteral("Ann Smith")}),
              "u 1\n");
    ASSERT_TRUE(dialer.WaitForError("MF: Call Offered.\n")) << dialer.ErrorText();
    EXPECT_EQ(Send(mainApp, "UWM_QUERY_CALL_ACTIVE"), "result 0");
}

// Needs the frame's dial request handler: the number is dialed through the
// simulated line, which answers at once.
TEST_F(PeerDialerTest, ADialRequestDialsTheComposedNumberAndTheCallIsActiveWhileConnected) {
    const win::HWND d = StartDialer(mainApp, StartPeer(mainApp));
    ASSERT_NE(d, 0u);
    EXPECT_EQ(Send(mainApp, "UWM_QUERY_CALL_ACTIVE"), "result 0");
    EXPECT_EQ(Send(mainApp, "--text ~~~212-555-0123~~~~42~$COM$~ UWM_DIAL_REQUEST 0"), "result 1");
    ASSERT_TRUE(dialer.WaitForError("MF: Call Connected.\n")) << dialer.ErrorText();
    const std::string calls = qdtest::SimulatorCall({QStringLiteral("ListCalls")});
    EXPECT_NE(calls.find("\"out\" \"connected\""), std::string::npos) << calls;
    // Dialed as composed by the dialing rules: the digits alone.
    EXPECT_NE(calls.find("\"out\" \"connected\" \"2125550123\""), std::string::npos) << calls;
    EXPECT_EQ(Send(mainApp, "UWM_QUERY_CALL_ACTIVE"), "result 1");
    EXPECT_EQ(qdtest::SimulatorCall({QStringLiteral("HangUp"), QStringLiteral("u"), QStringLiteral("1")}), "b true\n");
    ASSERT_TRUE(dialer.WaitForError("MF: Call Idle.\n"));
    EXPECT_EQ(Send(mainApp, "UWM_QUERY_CALL_ACTIVE"), "result 0");
}

// Needs the frame's caller-ID handler, which passes the engine's atom on
// while the engine still holds it.
TEST_F(PeerDialerTest, ARungCallReachesTheMainApplicationAsCallerIdNotifyWithTheAtomsText) {
    const win::HWND d = StartDialer(mainApp, StartPeer(mainApp));
    ASSERT_NE(d, 0u);
    EXPECT_EQ(qdtest::SimulatorCall({QStringLiteral("Ring"), QStringLiteral("ss"), QStringLiteral("6125550123"),
                                     QStringLiteral("Ann Smith")}),
              "u 1\n");
    const std::string notify = mainApp.WaitForLine("received 16601 UWM_CALLER_ID_NOTIFY");
    EXPECT_NE(notify.find(" text=\"6125550123~Ann Smith\""), std::string::npos) << notify;
}

TEST_F(PeerDialerTest, ShowAndHideChangeOnlyVisibilityAndAnswerOneAtOnce) {
    const win::HWND d = StartDialer(mainApp, StartPeer(mainApp));
    ASSERT_NE(d, 0u);
    ASSERT_TRUE(qdtest::SpinUntil([&] { return win::IsWindowVisible(d); }));
    EXPECT_EQ(Send(mainApp, "UWM_HIDE_DIALER"), "result 1");
    EXPECT_FALSE(win::IsWindowVisible(d));
    EXPECT_TRUE(win::IsWindow(d));
    EXPECT_EQ(Send(mainApp, "UWM_SHOW_DIALER"), "result 1");
    EXPECT_TRUE(win::IsWindowVisible(d));
}

TEST_F(PeerDialerTest, ARegisteredWindowReceivesTheDialerWindow) {
    const win::HWND d = StartDialer(mainApp, StartPeer(mainApp));
    ASSERT_NE(d, 0u);
    ASSERT_NE(StartPeer(other, {QStringLiteral("--register")}), 0u);
    EXPECT_EQ(other.WaitForLine("registered "), "registered 1");
    EXPECT_EQ(other.WaitForLine("received 16615"),
              "received 16615 UWM_DIALER_WINDOW wParam=" + std::to_string(d.Value()) + " lParam=0");
    EXPECT_TRUE(dialer.WaitForError("Window Registered.\n"));
}

TEST_F(PeerDialerTest, ExitClosesTheDialerAndEveryProgramHearsItClosing) {
    const win::HWND d = StartDialer(mainApp, StartPeer(mainApp));
    ASSERT_NE(d, 0u);
    ASSERT_NE(StartPeer(other), 0u);
    EXPECT_EQ(Send(mainApp, "UWM_EXIT_DIALER"), "result 1");
    const std::string closing = "received 16617 UWM_DIALER_CLOSING wParam=" + std::to_string(d.Value()) + " lParam=0";
    EXPECT_EQ(mainApp.WaitForLine("received 16617"), closing);
    EXPECT_EQ(other.WaitForLine("received 16617"), closing);
    ASSERT_TRUE(dialer.WaitForExit());
    EXPECT_EQ(dialer.ExitCode(), 0);
    EXPECT_FALSE(win::IsWindow(d));
}

TEST_F(PeerDialerTest, APeerKilledInTheMiddleOfASendLeavesTheDialerRunning) {
    const win::HWND d = StartDialer(mainApp, StartPeer(mainApp));
    ASSERT_NE(d, 0u);
    // The dialer's answer to a registration kills the registering program
    // while the dialer waits for it.
    const win::HWND dying = StartPeer(
        other, {QStringLiteral("--register"), QStringLiteral("--die-on"), QStringLiteral("UWM_DIALER_WINDOW")});
    ASSERT_NE(dying, 0u);
    ASSERT_TRUE(other.WaitForExit());
    char gone[200];
    std::snprintf(gone, sizeof gone, kGoneFormat, dying.Value(), UWM_DIALER_WINDOW);
    EXPECT_TRUE(dialer.WaitForError(gone)) << dialer.ErrorText();
    EXPECT_EQ(Send(mainApp, "UWM_SHOW_DIALER"), "result 1");
    EXPECT_EQ(Send(mainApp, "UWM_QUERY_CALL_ACTIVE"), "result 0");
    EXPECT_TRUE(dialer.Running());
}

// The main application played by this program: it answers the dialer's
// announcement with a log-in switch, as a main application that logs the
// dialer in as its own user does.
class SwitchingMain : public win::Window {
public:
    win::HWND dialer = {};
    bool visibleWhenAnnounced = false;
    std::string captionWhenAnnounced;
    win::LRESULT switched = -1;
    win::LRESULT WindowProc(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) override {
        if (msg != UWM_DIALER_WINDOW || lParam != 1) return Window::WindowProc(msg, wParam, lParam);
        dialer = static_cast<win::HWND>(wParam);
        visibleWhenAnnounced = win::IsWindowVisible(dialer);
        captionWhenAnnounced = win::GetWindowText(dialer);
        const win::ATOM login = win::GlobalAddAtom("demo~demo~secret");
        switched = win::SendMessage(dialer, UWM_SWITCH_LOGIN, login, 0);
        win::GlobalDeleteAtom(login);
        return 0;
    }
};

TEST_F(PeerDialerTest, TheDialerAnnouncesItselfOnlyOnceItsFrameIsShownAndTitled) {
    SwitchingMain main;
    ASSERT_NE(main.Create("QuillmontMain", "Quillmont"), 0u);
    const QString line = QString::fromLatin1(kLogin) + QStringLiteral(" /P") + QString::number(main.Handle().Value());
    ASSERT_TRUE(dialer.Start(QStringLiteral(QD_DIALER), line.split(QLatin1Char(' '))));
    ASSERT_TRUE(qdtest::SpinUntil([&] { return main.switched != -1; })) << dialer.ErrorText();
    EXPECT_TRUE(main.visibleWhenAnnounced);
    EXPECT_EQ(main.captionWhenAnnounced, "Quillmont Dialer - DEMO");
    EXPECT_EQ(main.switched, 1);
    // The switch's caption stays: nothing of the start-up comes after it.
    ASSERT_TRUE(dialer.WaitForError("Cursor Successfully Connected.\n"));
    qdtest::SpinUntil([&] { return dialer.CountInError("Cursor Successfully Connected.\n") >= 2; }, 3000);
    EXPECT_EQ(win::GetWindowText(main.dialer), "demo - Quillmont Dialer");
    EXPECT_TRUE(win::IsWindowVisible(main.dialer));
}

// Another program may send only the main application's messages, and only
// to the dialer's top-level windows: the engine's call-state messages, the
// window messages of its own windows and anything for a child window are
// refused with 0 and one trace line, never handled.
TEST_F(PeerDialerTest, OnlyThePublishedMessagesReachTheDialerFromAnotherProgram) {
    const win::HWND d = StartDialer(mainApp, StartPeer(mainApp));
    ASSERT_NE(d, 0u);
    const std::string caption = win::GetWindowText(d);
    const win::HWND child{d.Value() + 1};  // the console, made right after the frame
    const std::string refused = "Window bus: message %u to window %08X from another program refused.\n";
    const std::string childRefused = "Window bus: %s on window %08X from another program refused.\n";
    struct Case {
        std::string send;    // quillmont-peer's send arguments
        std::string result;  // its answer
        std::string trace;   // the dialer's trace line, empty when taken
    };
    auto line = [](const std::string& format, unsigned a, unsigned b) {
        char text[200];
        std::snprintf(text, sizeof text, format.c_str(), a, b);
        return std::string(text);
    };
    auto opLine = [&](const char* op, win::HWND h) {
        char text[200];
        std::snprintf(text, sizeof text, childRefused.c_str(), op, h.Value());
        return std::string(text);
    };
    const std::string to = "--to " + std::to_string(d.Value()) + " ";
    const Case cases[] = {
        {"UWM_CALL_OFFERING 0 1", "result 0", line(refused, UWM_CALL_OFFERING, d.Value())},
        {"--text \"6665550000~Spoofed Caller\" UWM_CALLER_ID 1", "result 0", line(refused, UWM_CALLER_ID, d.Value())},
        {"UWM_CALL_CONNECTED 0 1", "result 0", line(refused, UWM_CALL_CONNECTED, d.Value())},
        {"UWM_CALL_IDLE 0 1", "result 0", line(refused, UWM_CALL_IDLE, d.Value())},
        {"WM_CLOSE", "result 0", line(refused, win::WM_CLOSE, d.Value())},
        {"WM_COMMAND 32774", "result 0", line(refused, win::WM_COMMAND, d.Value())},  // Exit
        {"--to " + std::to_string(child.Value()) + " UWM_QUERY_CALL_ACTIVE", "result 0", opLine("SendMessage", child)},
        {"--to 65535 UWM_CALL_CONNECTED 0 1", "result 0",  // HWND_BROADCAST
         line("Window bus: broadcast message %u from another program refused.\n", UWM_CALL_CONNECTED, 0)},
        {"UWM_QUERY_CALL_ACTIVE", "result 0", ""},
        {"UWM_SHOW_DIALER", "result 1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.send);
        EXPECT_EQ(Send(mainApp, c.send.rfind("--to", 0) == 0 ? c.send : to + c.send), c.result);
        if (!c.trace.empty()) {
            EXPECT_TRUE(dialer.WaitForError(c.trace, 3000)) << dialer.ErrorText();
            EXPECT_EQ(dialer.CountInError(c.trace), 1);
        }
    }
    // The window operations too reach top-level windows only.
    EXPECT_FALSE(win::SetWindowText(child, "5550199"));
    EXPECT_FALSE(win::IsWindow(child));
    EXPECT_TRUE(win::IsWindow(d));
    EXPECT_TRUE(dialer.WaitForError(opLine("IsWindow", child)));
    EXPECT_EQ(dialer.CountInError(opLine("SetWindowText", child)), 1);
    EXPECT_EQ(dialer.CountInError("from another program refused"), 10) << dialer.ErrorText();
    // Nothing of it was handled: no call, no caller, the dialer runs on.
    EXPECT_EQ(win::GetWindowText(d), caption);
    EXPECT_EQ(dialer.CountInError("MF: "), 0) << dialer.ErrorText();
    EXPECT_EQ(Send(mainApp, "UWM_QUERY_CALL_ACTIVE"), "result 0");
    EXPECT_TRUE(dialer.Running());
}

// Only 0xC000 to 0xFFFE are atoms: a first parameter beyond them is no
// text, though its low 16 bits name an atom the sender holds.
TEST_F(PeerDialerTest, AParameterBeyondTheAtomNumbersIsNoText) {
    const win::HWND d = StartDialer(mainApp, StartPeer(mainApp));
    ASSERT_NE(d, 0u);
    // This program is the sender: it holds the atom during both sends.
    const win::ATOM atom = win::GlobalAddAtom("~~~5550199~~~~~~");
    ASSERT_TRUE(win::IsAtom(atom));
    EXPECT_EQ(win::SendMessage(d, UWM_DIAL_REQUEST, atom + 0x10000u, 0), 1);
    EXPECT_EQ(win::SendMessage(d, UWM_DIAL_REQUEST, atom, 0), 1);
    win::GlobalDeleteAtom(atom);
    ASSERT_TRUE(dialer.WaitForError("MF: Call Connected.\n")) << dialer.ErrorText();
    // One call, the second request's: the first dialed nothing.
    const std::string calls = qdtest::SimulatorCall({QStringLiteral("ListCalls")});
    const std::size_t first = calls.find("5550199");
    ASSERT_NE(first, std::string::npos) << calls;
    EXPECT_EQ(calls.find("5550199", first + 1), std::string::npos) << calls;
}

TEST_F(PeerDialerTest, WithoutASessionBusTheDialerRunsOnItsOwnAndSaysSoOnce) {
    ASSERT_TRUE(dialer.Start(QStringLiteral(QD_DIALER), QString::fromLatin1(kLogin).split(QLatin1Char(' ')),
                             {QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus")}));
    ASSERT_TRUE(dialer.WaitForError("Window Registration Success.\n")) << dialer.ErrorText();
    EXPECT_TRUE(dialer.WaitForError("Cursor Successfully Connected.\n"));
    EXPECT_EQ(dialer.CountInError("Window bus: no session bus; this program's windows are its own.\n"), 1)
        << dialer.ErrorText();
    EXPECT_EQ(dialer.CountInError("Window bus:"), 1);
    EXPECT_TRUE(dialer.Running());
}

}  // namespace
