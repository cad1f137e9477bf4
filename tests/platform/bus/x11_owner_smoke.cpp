// SPDX-License-Identifier: GPL-3.0-or-later
// On a real X server: the dialer started with /P naming another program's
// window is owned by it, so the desktop keeps it above that window (its X
// window is transient for the owner's), and closing whatever it shows never
// ends it. Run by run_xvfb.sh; boxes and dialogs are answered with keys
// (xdotool) as a user answers them.
#include <unistd.h>

#include <QApplication>
#include <QProcess>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/messages.h"
#include "platform/bus/window_bus.h"
#include "platform/sqlclient/admin.h"
#include "platform/ui/ui.h"
#include "tests/support/bus_fixture.h"
#include "tests/support/peer_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_database.h"

namespace {

namespace fs = std::filesystem;

// The main application's window: a real top-level window on the X server.
class MainWindow : public ui::Wnd {
public:
    win::HWND dialer = {};
    int announced = 0;
    int closing = 0;
    bool Make() { return CreateWithWidget(new QWidget, "QuillmontMain", "Quillmont", {}, {}, 0) != 0; }
    win::LRESULT WindowProc(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) override {
        if (msg == UWM_DIALER_WINDOW) {
            dialer = static_cast<win::HWND>(wParam);
            ++announced;
        }
        if (msg == UWM_DIALER_CLOSING) ++closing;
        return ui::Wnd::WindowProc(msg, wParam, lParam);
    }
};

// The test database, for every test of the program; the private bus and
// this program's place on it are the bus fixture's.
struct Desktop {
    qdtest::TempFolder dir;
};
Desktop* g_desktop = nullptr;

// Runs a program to its end while this program goes on serving the bus;
// its standard output.
std::string RunProgram(const QString& program, const QStringList& args, int ms = 10000) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000)) return {};
    qdtest::SpinUntil([&] { return p.state() == QProcess::NotRunning; }, ms);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(2000);
    }
    return p.readAllStandardOutput().toStdString();
}

// The first visible X window whose name matches pattern, waited for; 0 when
// none comes.
unsigned long WaitForXWindow(const std::string& pattern) {
    const std::string out = RunProgram(
        QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--name"), QString::fromStdString(pattern)});
    return out.empty() ? 0 : std::stoul(out);
}

// Clicks into the window, which gives it the keyboard focus, and types keys.
void Keys(unsigned long window, const QStringList& keys) {
    RunProgram(QStringLiteral("xdotool"),
               QStringList{QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
                           QStringLiteral("4"), QStringLiteral("4"), QStringLiteral("click"), QStringLiteral("1"),
                           QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("key"),
                           QStringLiteral("--delay"), QStringLiteral("100")} +
                   keys);
}

// The window named by pattern has left the screen.
bool Gone(unsigned long window, const std::string& pattern) {
    return qdtest::SpinUntil([&] {
        const std::string out =
            RunProgram(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                   QStringLiteral("--name"), QString::fromStdString(pattern)});
        return out.find(std::to_string(window)) == std::string::npos;
    });
}

class X11Owner : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
        ASSERT_NE(g_desktop, nullptr);
        ASSERT_TRUE(main.Make());
        // In a corner, clear of the dialer's windows that are clicked.
        main.Widget()->setGeometry(0, 0, 160, 100);
        main.ShowWindow(win::SW_SHOW);
    }

    // The dialer logged in with login, owned by main; true once it has
    // announced itself and its frame is owned on the X server.
    bool StartDialer(const std::string& login) {
        const QString line =
            QString::fromStdString(login) + QStringLiteral(" /P") + QString::number(main.Handle().Value());
        if (!dialer.Start(QStringLiteral(QD_DIALER), line.split(QLatin1Char(' ')))) return false;
        return qdtest::SpinUntil([&] { return main.dialer != 0 && win::NativeWindowOf(main.dialer) != 0; });
    }

    // Sends a message from another program (the peer tool), which waits
    // for its answer while this one goes on.
    void SendFromPeer(qdtest::ChildProcess& peer, const QStringList& send) {
        ASSERT_TRUE(peer.Start(
            QStringLiteral(QD_PEER_TOOL),
            QStringList{QStringLiteral("send"), QStringLiteral("--to"), QString::number(main.dialer.Value())} + send));
    }

    // The dialer has gone on running (it would have ended at once).
    bool StillRunning() {
        qdtest::SpinUntil([&] { return !dialer.Running(); }, 700);
        return dialer.Running() && main.closing == 0;
    }

    MainWindow main;
    qdtest::ChildProcess dialer;
};

TEST_F(X11Owner, TheDialerStartedWithPIsTransientForTheMainApplicationsWindow) {
    ASSERT_TRUE(StartDialer(qdtest::kDialerLogin)) << dialer.ErrorText();
    const WId mainId = main.Widget()->winId();
    const std::string out = RunProgram(
        QStringLiteral("xprop"),
        {QStringLiteral("-id"), QString::number(win::NativeWindowOf(main.dialer)), QStringLiteral("WM_TRANSIENT_FOR")});
    EXPECT_NE(out.find("window id # 0x" + QString::number(mainId, 16).toStdString()), std::string::npos) << out;

    win::SendMessage(main.dialer, UWM_EXIT_DIALER, 0, 0);
    EXPECT_TRUE(dialer.WaitForExit());
}

// Only Exit, the exit message and the frame's own close end the dialer:
// closing the last window it showed never does, though its frame, a tool
// window of another program's, is no main window to the toolkit.
TEST_F(X11Owner, AnOwnedDialerOutlivesEveryBoxAndDialogItShows) {
    // A user with no line device configured, so that dialing asks.
    ASSERT_EQ(sqlclient::AddAccount("demo", "NODEVICE", "SECRET"), sqlclient::kDbOk);
    ASSERT_TRUE(StartDialer("/Login /Ldemo/nodevice/secret")) << dialer.ErrorText();
    const unsigned long frame = WaitForXWindow("^Quillmont Dialer - NODEVICE$");
    ASSERT_NE(frame, 0u);

    qdtest::ChildProcess peer;  // a sender waiting while a box is up
    struct Case {
        const char* what;
        std::function<void()> open;
        const char* window;  // its title, as a pattern
        const char* key;     // what closes it
        bool sentByPeer = false;
    };
    const Case cases[] = {
        {"About, from the Help menu",
         [&] {
             // The menu bar's Help, then its one item, clicked.
             RunProgram(
                 QStringLiteral("xdotool"),
                 {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(frame),
                  QStringLiteral("186"), QStringLiteral("8"), QStringLiteral("click"), QStringLiteral("1"),
                  QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("mousemove"),
                  QStringLiteral("--window"), QString::number(frame), QStringLiteral("270"), QStringLiteral("29"),
                  QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("click"), QStringLiteral("1")});
         },
         "^About Quillmont Dialer$", "Return"},
        {"Call Log", [&] { win::SendMessage(main.dialer, UWM_OPEN_CALL_LOG, 0, 0); }, "^Call Log$", "Escape"},
        {"Dialer Config", [&] { win::SendMessage(main.dialer, UWM_OPEN_CONFIG, 0, 0); }, "^Dialer Config$", "Escape"},
        {"the configuration question",
         [&] {
             SendFromPeer(peer, {QStringLiteral("--text"), QStringLiteral("~~~5550123~~~~~~"),
                                 QStringLiteral("UWM_DIAL_REQUEST"), QStringLiteral("0")});
         },
         "^Quillmont Dialer$", "alt+n", true},  // No
        {"the log-in switch's error",
         [&] {
             SendFromPeer(peer, {QStringLiteral("--text"), QStringLiteral("demo~nodevice~wrong"),
                                 QStringLiteral("UWM_SWITCH_LOGIN")});
         },
         "^Quillmont Dialer$", "Return", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        const unsigned long window = WaitForXWindow(c.window);
        ASSERT_NE(window, 0u) << dialer.ErrorText();
        Keys(window, {QString::fromLatin1(c.key)});
        EXPECT_TRUE(Gone(window, c.window));
        if (c.sentByPeer) {
            EXPECT_TRUE(peer.WaitForExit());
        }
        EXPECT_TRUE(StillRunning()) << dialer.ErrorText();
    }
    // Still the dialer the main application knows.
    EXPECT_EQ(win::FindWindow(kDialerClassName, nullptr), main.dialer);
    EXPECT_EQ(win::SendMessage(main.dialer, UWM_QUERY_CALL_ACTIVE, 0, 0), 0);

    win::SendMessage(main.dialer, UWM_EXIT_DIALER, 0, 0);
    EXPECT_TRUE(dialer.WaitForExit());
    EXPECT_EQ(main.closing, 1);
}

// Another program that finds the frame by its class while the start-up
// still waits for the user (here in the Log In dialog) has its message held
// until the frame is shown and titled: the log-in switch it sends is
// handled then, and its caption stays.
TEST_F(X11Owner, AMessageSentWhileTheDialerStartsWaitsForItsFrame) {
    const QString line = QStringLiteral("/Ldemo/demo/secret /P") + QString::number(main.Handle().Value());
    ASSERT_TRUE(dialer.Start(QStringLiteral(QD_DIALER), line.split(QLatin1Char(' '))));
    const unsigned long login = WaitForXWindow("^Log In$");
    ASSERT_NE(login, 0u) << dialer.ErrorText();
    const win::HWND frame = win::FindWindow(kDialerClassName, nullptr);
    ASSERT_NE(frame, 0u);
    EXPECT_FALSE(win::IsWindowVisible(frame));

    qdtest::ChildProcess peer;
    ASSERT_TRUE(peer.Start(QStringLiteral(QD_PEER_TOOL),
                           {QStringLiteral("--timeout-ms"), QStringLiteral("30000"), QStringLiteral("send"),
                            QStringLiteral("--to"), QString::number(frame.Value()), QStringLiteral("--text"),
                            QStringLiteral("demo~demo~secret"), QStringLiteral("UWM_SWITCH_LOGIN")}));
    EXPECT_FALSE(qdtest::SpinUntil([&] { return !peer.Running(); }, 1500)) << "answered before the frame was up";
    EXPECT_EQ(main.dialer, 0u);

    Keys(login, {QStringLiteral("Return")});  // Log In, with the switch's log-in filled in
    ASSERT_TRUE(peer.WaitForExit(15000));
    EXPECT_EQ(peer.Lines(), std::vector<std::string>{"1"});
    ASSERT_TRUE(qdtest::SpinUntil([&] { return main.dialer == frame; })) << dialer.ErrorText();
    EXPECT_TRUE(win::IsWindowVisible(frame));
    qdtest::SpinUntil([&] { return dialer.CountInError("Cursor Successfully Connected.\n") >= 3; }, 3000);
    EXPECT_EQ(win::GetWindowText(frame), "demo - Quillmont Dialer");

    win::SendMessage(frame, UWM_EXIT_DIALER, 0, 0);
    EXPECT_TRUE(dialer.WaitForExit());
}

// An exit request that waited for the start-up ends the dialer as soon as
// its frame is up, and nothing announces a frame that is gone.
TEST_F(X11Owner, AnExitRequestSentWhileTheDialerStartsEndsItOnceItsFrameIsUp) {
    const QString line = QStringLiteral("/Ldemo/demo/secret /P") + QString::number(main.Handle().Value());
    ASSERT_TRUE(dialer.Start(QStringLiteral(QD_DIALER), line.split(QLatin1Char(' '))));
    const unsigned long login = WaitForXWindow("^Log In$");
    ASSERT_NE(login, 0u) << dialer.ErrorText();
    const win::HWND frame = win::FindWindow(kDialerClassName, nullptr);
    ASSERT_NE(frame, 0u);
    qdtest::ChildProcess peer;
    ASSERT_TRUE(
        peer.Start(QStringLiteral(QD_PEER_TOOL),
                   {QStringLiteral("--timeout-ms"), QStringLiteral("30000"), QStringLiteral("send"),
                    QStringLiteral("--to"), QString::number(frame.Value()), QStringLiteral("UWM_EXIT_DIALER")}));
    EXPECT_FALSE(qdtest::SpinUntil([&] { return !peer.Running(); }, 1000)) << "answered before the frame was up";

    Keys(login, {QStringLiteral("Return")});
    ASSERT_TRUE(peer.WaitForExit(15000));
    EXPECT_EQ(peer.Lines(), std::vector<std::string>{"1"});
    ASSERT_TRUE(dialer.WaitForExit());
    EXPECT_EQ(dialer.ExitCode(), 0);
    qdtest::SpinUntil([&] { return main.closing > 0; }, 2000);
    EXPECT_EQ(main.closing, 1);
    EXPECT_EQ(main.announced, 0);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    Desktop desktop;
    // A window manager, as on a desktop: it activates the windows keys are
    // typed into.
    qdtest::ChildProcess windowManager;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (!windowManager.Start(QStringLiteral("openbox"), {})) {
            std::printf("skipped: openbox is not installed (scripts/install-deps.sh installs it)\n");
            return 77;
        }
        if (!qdtest::StartTestBus()) return 1;
        desktop.dir = qdtest::TempFolder("qd-x11-owner");
        if (!qdtest::MakeDialerDatabase(desktop.dir.Path())) return 1;
        if (qdtest::TestWindowBus() == nullptr) return 1;
        g_desktop = &desktop;
    }
    const int rc = RUN_ALL_TESTS();
    qdtest::StopTestBus();
    desktop.dir.Remove();
    return rc;
}
