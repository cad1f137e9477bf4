// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/bus_fixture.h"

#include <QCoreApplication>
#include <QProcess>

#include <string>

namespace qdtest {

std::string SimulatorCall(const QStringList& args) {
    const QString simulator = QStringLiteral("org.quillmont.Dialer.LineSimulator");
    QProcess p;
    p.start(QStringLiteral("busctl"), QStringList{QStringLiteral("--user"), QStringLiteral("call"), simulator,
                                                  QStringLiteral("/org/quillmont/Dialer/LineSimulator"), simulator} +
                                          args);
    p.waitForFinished(10000);
    return p.readAllStandardOutput().toStdString();
}

bus::WindowBus* WindowBusTest::bus_ = nullptr;
PrivateBus WindowBusTest::privateBus_;
bool WindowBusTest::busStarted_ = false;

void WindowBusTest::SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "qd-bus-test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    busStarted_ = privateBus_.Start();
}

void WindowBusTest::TearDownTestSuite() { privateBus_.Stop(); }

void WindowBusTest::SetUp() {
    WinTest::SetUp();
    if (!busStarted_) GTEST_SKIP() << "no bus daemon could be started for the test";
    if (!bus_) {
        bus_ = new bus::WindowBus;
        ASSERT_TRUE(bus_->Start());
    }
    // The fixture's reset of the window layer unplugs the bridge.
    win::SetRemote(bus_);
    win::SetAtomTable(bus_);
}

win::HWND WindowBusTest::StartPeer(ChildProcess& peer, const QStringList& options) {
    EXPECT_TRUE(peer.Start(QStringLiteral(QD_PEER_TOOL), QStringList{QStringLiteral("listen")} + options));
    const std::string line = peer.WaitForLine("window ");
    EXPECT_FALSE(line.empty()) << peer.ErrorText();
    return line.empty() ? win::HWND{} : static_cast<win::HWND>(std::stoul(line.substr(7)));
}

}  // namespace qdtest
