// On a real X server: the dialer started with /P naming another program's
// window is owned by it, so the desktop keeps it above that window (its X
// window is transient for the owner's). Run by run_xvfb.sh.
#include <unistd.h>

#include <QApplication>
#include <QProcess>
#include <QWidget>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "frame/messages.h"
#include "platform/bus/window_bus.h"
#include "platform/ui/ui.h"
#include "tests/support/peer_process.h"
#include "tests/support/test_database.h"

namespace {

namespace fs = std::filesystem;

// The main application's window: a real top-level window on the X server.
class MainWindow : public ui::Wnd {
public:
    // 0 until the dialer reports its window; the test polls this field to learn that the dialer is
    // up.
    win::HWND dialer = 0;
    bool Make() { return CreateWithWidget(new QWidget, "QuillmontMain", "Quillmont", 0, 0, 0) != 0; }
    win::LRESULT WindowProc(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) override {
        // The dialer's handle comes in wParam. The message still goes on to the base class like
        // any other.
        if (msg == UWM_DIALER_WINDOW) dialer = static_cast<win::HWND>(wParam);
        return ui::Wnd::WindowProc(msg, wParam, lParam);
    }
};

TEST(X11Owner, TheDialerStartedWithPIsTransientForTheMainApplicationsWindow) {
    // On other Qt platforms winId() is no X window id, and xprop would have nothing to look at.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
    // Started before the window bus joins, so that the test meets no programs of the user's
    // session. Being declared first, it is also destroyed after `windowBus`.
    qdtest::PrivateBus privateBus;
    ASSERT_TRUE(privateBus.Start());
    // The process id keeps runs at the same time out of each other's databases.
    const fs::path dir = fs::temp_directory_path() / ("qd-x11-owner-" + std::to_string(getpid()));
    fs::create_directories(dir);
    ASSERT_TRUE(qdtest::MakeDialerDatabase(dir.string()));
    bus::WindowBus windowBus;
    ASSERT_TRUE(windowBus.Start());

    MainWindow main;
    ASSERT_TRUE(main.Make());
    main.ShowWindow(win::SW_SHOW);
    const WId mainId = main.Widget()->winId();

    qdtest::ChildProcess dialer;
    // The owner's handle follows /P directly, in decimal. The line is split at each space with no
    // quoting, so no single argument may contain one.
    const QString line =
        QString::fromLatin1(qdtest::kDialerLogin) + QStringLiteral(" /P") + QString::number(main.Handle());
    ASSERT_TRUE(dialer.Start(QStringLiteral(QD_DIALER), line.split(QLatin1Char(' '))));
    ASSERT_TRUE(qdtest::SpinUntil([&] { return main.dialer != 0; })) << dialer.ErrorText();
    std::uint64_t dialerId = 0;
    // The handle can be known before its X window exists, so this waits for a nonzero id.
    ASSERT_TRUE(qdtest::SpinUntil([&] { return (dialerId = win::NativeWindowOf(main.dialer)) != 0; }));

    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(dialerId), QStringLiteral("WM_TRANSIENT_FOR")});
    ASSERT_TRUE(xprop.waitForFinished(10000));
    const std::string out = xprop.readAllStandardOutput().toStdString();
    // xprop prints the owner's id in hexadecimal, so the number is converted to match: an id of 31
    // is looked for as 0x1f.
    EXPECT_NE(out.find("window id # 0x" + QString::number(mainId, 16).toStdString()), std::string::npos) << out;

    // The dialer is asked to close and waited for before its database directory is removed.
    win::SendMessage(main.dialer, UWM_EXIT_DIALER, 0, 0);
    EXPECT_TRUE(dialer.WaitForExit());
    fs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
    // Must exist before the tests run, since they create widgets and ask for the platform name.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
