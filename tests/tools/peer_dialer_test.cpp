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
#include "tests/support/test_database.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kLogin = qdtest::kDialerLogin;
constexpr const char* kGoneFormat = "Window bus: window %08X is gone; message %u was not delivered.\n";

class PeerDialerTest : public qdtest::WindowBusTest {
protected:
    static void SetUpTestSuite() {
        WindowBusTest::SetUpTestSuite();
        dir_ = fs::temp_directory_path() / ("qd-peer-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        // The dialers started below inherit the database settings.
        ASSERT_TRUE(qdtest::MakeDialerDatabase(dir_.string()));
        unsetenv("QD_BUS_TIMEOUT_MS");
    }
    static void TearDownTestSuite() {
        fs::remove_all(dir_);
        WindowBusTest::TearDownTestSuite();
    }

    // Starts the dialer logged in, with /P naming main; its frame window,
    // taken from the announcement main receives.
    win::HWND StartDialer(qdtest::ChildProcess& owner, win::HWND main) {
        const QString line = QString::fromLatin1(kLogin) + QStringLiteral(" /P") + QString::number(main);
        EXPECT_TRUE(dialer.Start(QStringLiteral(QD_DIALER), line.split(QLatin1Char(' '))));
        const std::string announced = owner.WaitForLine("received 16615 UWM_DIALER_WINDOW");
        EXPECT_FALSE(announced.empty()) << dialer.ErrorText();
        const std::size_t at = announced.find("wParam=");
        return at == std::string::npos ? 0 : static_cast<win::HWND>(std::stoul(announced.substr(at + 7)));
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
    static fs::path dir_;
};
fs::path PeerDialerTest::dir_;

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
    EXPECT_EQ(mainApp.CountLines("received 16615 UWM_DIALER_WINDOW wParam=" + std::to_string(d) + " lParam=1"), 1);
    mainApp.Write("find");
    EXPECT_EQ(mainApp.WaitForLine("found "), "found " + std::to_string(d));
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
              "received 16615 UWM_DIALER_WINDOW wParam=" + std::to_string(d) + " lParam=0");
    EXPECT_TRUE(dialer.WaitForError("Window Registered.\n"));
}

TEST_F(PeerDialerTest, ExitClosesTheDialerAndEveryProgramHearsItClosing) {
    const win::HWND d = StartDialer(mainApp, StartPeer(mainApp));
    ASSERT_NE(d, 0u);
    ASSERT_NE(StartPeer(other), 0u);
    EXPECT_EQ(Send(mainApp, "UWM_EXIT_DIALER"), "result 1");
    const std::string closing = "received 16617 UWM_DIALER_CLOSING wParam=" + std::to_string(d) + " lParam=0";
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
    std::snprintf(gone, sizeof gone, kGoneFormat, dying, UWM_DIALER_WINDOW);
    EXPECT_TRUE(dialer.WaitForError(gone)) << dialer.ErrorText();
    EXPECT_EQ(Send(mainApp, "UWM_SHOW_DIALER"), "result 1");
    EXPECT_EQ(Send(mainApp, "UWM_QUERY_CALL_ACTIVE"), "result 0");
    EXPECT_TRUE(dialer.Running());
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
