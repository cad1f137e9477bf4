// SPDX-License-Identifier: GPL-3.0-or-later
// One dialer a desktop session: the real dialer runs offscreen on the
// simulated line on a private bus; later starts of the same program, as the
// desktop makes them (a tel: link opened, --dial from a shell, the launcher
// clicked again), hand their number to it and end.
#include <unistd.h>

#include <QProcess>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>

#include <filesystem>
#include <string>

#include "platform/bus/desktop_instance.h"
#include "tests/support/bus_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_database.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSecondStartMs = 10000;

bool DesktopNameTaken() {
    QDBusConnectionInterface* names = QDBusConnection::sessionBus().interface();
    return names != nullptr && names->isServiceRegistered(QString::fromLatin1(bus::kDesktopService)).value();
}

class DesktopStartTest : public qdtest::DialerBusTest {
protected:
    // The first dialer, logged in, once it owns the session's dialer name
    // and its console is up.
    void StartFirst() {
        // The simulator lists what it dialed, card numbers and all (a test's own line).
        ASSERT_TRUE(dialer.Start(QStringLiteral(QD_DIALER), QString::fromLatin1(qdtest::kDialerLogin).split(' '),
                                 {QStringLiteral("QD_LINE_SIM_LIST_DIALED=1")}));
        ASSERT_TRUE(qdtest::SpinUntil([] { return DesktopNameTaken(); })) << dialer.ErrorText();
        ASSERT_TRUE(qdtest::SpinUntil([] { return win::FindWindow("DOVODIDO", nullptr) != 0; }));
    }

    // A later start with args: its exit code, -1 when it did not end in time.
    static int SecondStart(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral(QD_DIALER), args);
        if (!p.waitForFinished(kSecondStartMs)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    qdtest::ChildProcess dialer;
};

TEST_F(DesktopStartTest, ALinkOrANumberOfALaterStartIsDialedByTheRunningDialer) {
    StartFirst();
    const win::HWND console = win::FindWindow("DOVODIDO", nullptr);
    struct Case {
        const char* name;
        QStringList args;
        const char* dialed;  // in the simulator's dialed string
    };
    const Case cases[] = {
        {"a tel: link with an extension", {QStringLiteral("tel:+1-612-555-0123;ext=22")}, "5550123"},
        {"--dial from a shell", {QStringLiteral("--dial"), QStringLiteral("212-555-0177")}, "2125550177"},
    };
    int call = 0;
    for (const Case& c : cases) {
        ASSERT_EQ(SecondStart(c.args), 0) << c.name;
        ++call;
        ASSERT_TRUE(dialer.WaitForError("MF: Call Connected.\n")) << c.name << dialer.ErrorText();
        const std::string calls = qdtest::SimulatorCall({QStringLiteral("ListCalls")});
        EXPECT_NE(calls.find(c.dialed), std::string::npos) << c.name << ": " << calls;
        EXPECT_EQ(qdtest::SimulatorCall({QStringLiteral("HangUp"), QStringLiteral("u"), QString::number(call)}),
                  "b true\n");
        ASSERT_TRUE(qdtest::SpinUntil([&] { return dialer.CountInError("MF: Call Idle.\n") >= call; }));
    }
    // Still the one dialer, with its one window.
    EXPECT_TRUE(dialer.Running());
    EXPECT_EQ(win::FindWindow("DOVODIDO", nullptr), console);
}

TEST_F(DesktopStartTest, AStartWithoutANumberBringsTheRunningConsoleForwardAndEnds) {
    StartFirst();
    const win::HWND console = win::FindWindow("DOVODIDO", nullptr);
    win::ShowWindow(console, win::SW_SHOWMINIMIZED);
    ASSERT_TRUE(qdtest::SpinUntil([&] { return win::IsIconic(console); }));
    EXPECT_EQ(SecondStart({}), 0);
    EXPECT_TRUE(qdtest::SpinUntil([&] { return !win::IsIconic(console); }));
    EXPECT_TRUE(dialer.Running());
    // No call was placed.
    EXPECT_EQ(qdtest::SimulatorCall({QStringLiteral("ListCalls")}).find("\"out\""), std::string::npos);
}

TEST_F(DesktopStartTest, ALinkThatIsNoNumberIsRefusedByTheRunningDialerAndTheLaterStartStillEnds) {
    StartFirst();
    // The running dialer tells its operator; the start that brought the
    // link is answered at once and ends.
    EXPECT_EQ(SecondStart({QStringLiteral("tel:not-a-number")}), 0);
    EXPECT_TRUE(dialer.Running());
    EXPECT_EQ(qdtest::SimulatorCall({QStringLiteral("ListCalls")}).find("\"out\""), std::string::npos);
}

}  // namespace
