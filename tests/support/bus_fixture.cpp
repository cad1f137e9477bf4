// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/bus_fixture.h"

#include <QCoreApplication>
#include <QProcess>

#include <memory>
#include <string>

namespace qdtest {

namespace {

// Gives the test program a private bus, a window bridge on it and peer processes to talk to.
// StartTestBus starts the daemon, TestWindowBus builds the bridge on top of it, and JoinWindowBus
// plugs that bridge in for each test. The bus can be stopped and started again between suites,
// while the application object and the bridge stay for the life of the process.
PrivateBus& TheTestBus() {
    static PrivateBus bus;
    return bus;
}
bool g_testBusRunning = false;

}  // namespace

bool StartTestBus() {
    if (g_testBusRunning) return true;
    static int argc = 1;
    static char name[] = "qd-bus-test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);  // lives as long as the test program
    // A failed start leaves the flag false, so the next call tries again.
    g_testBusRunning = TheTestBus().Start();
    return g_testBusRunning;
}

void StopTestBus() {
    TheTestBus().Stop();
    g_testBusRunning = false;
}

bus::WindowBus* TestWindowBus() {
    static bus::WindowBus* windowBus = nullptr;
    if (windowBus == nullptr && StartTestBus()) {
        auto made = std::make_unique<bus::WindowBus>();
        // Ownership is given up only after a successful start. A bridge that fails is deleted and
        // windowBus stays null, so a later call makes a new one.
        if (made->Start()) windowBus = made.release();  // lives as long as the test program
    }
    return windowBus;
}

bool JoinWindowBus() {
    bus::WindowBus* windowBus = TestWindowBus();
    if (windowBus == nullptr) return false;
    win::SetRemote(windowBus);
    win::SetAtomTable(windowBus);
    return true;
}

std::string SimulatorCall(const QStringList& args) {
    const QString simulator = QStringLiteral("org.quillmont.Dialer.LineSimulator");
    QProcess p;
    // The same string serves as both service name and interface name; args then supplies the
    // method and its parameters.
    p.start(QStringLiteral("busctl"), QStringList{QStringLiteral("--user"), QStringLiteral("call"), simulator,
                                                  QStringLiteral("/org/quillmont/Dialer/LineSimulator"), simulator} +
                                          args);
    // Waits at most 10000 ms; the output read so far is returned either way.
    p.waitForFinished(10000);
    return p.readAllStandardOutput().toStdString();
}

bus::WindowBus* WindowBusTest::bus_ = nullptr;
bool WindowBusTest::busStarted_ = false;

void WindowBusTest::SetUpTestSuite() { busStarted_ = StartTestBus(); }

void WindowBusTest::TearDownTestSuite() { StopTestBus(); }

void WindowBusTest::SetUp() {
    WinTest::SetUp();
    if (!busStarted_) GTEST_SKIP() << "no bus daemon could be started for the test";
    ASSERT_TRUE(JoinWindowBus()) << "the window bus bridge did not start";
    bus_ = TestWindowBus();
}

TempFolder DialerBusTest::dir_;

void DialerBusTest::SetUpTestSuite() {
    WindowBusTest::SetUpTestSuite();
    dir_ = TempFolder("qd-dialer-bus");
    ASSERT_TRUE(MakeDialerDatabase(dir_.Path()));
}

void DialerBusTest::TearDownTestSuite() {
    dir_.Remove();
    WindowBusTest::TearDownTestSuite();
}

win::HWND WindowBusTest::StartPeer(ChildProcess& peer, const QStringList& options) {
    EXPECT_TRUE(peer.Start(QStringLiteral(QD_PEER_TOOL), QStringList{QStringLiteral("listen")} + options));
    const std::string line = peer.WaitForLine("window ");
    EXPECT_FALSE(line.empty()) << peer.ErrorText();
    // "window " is 7 characters long, so "window 4660" yields handle 4660. Without a line the
    // result is a zero handle, as EXPECT does not stop the method.
    return line.empty() ? win::HWND{} : static_cast<win::HWND>(std::stoul(line.substr(7)));
}

}  // namespace qdtest
