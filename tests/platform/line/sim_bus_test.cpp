// SPDX-License-Identifier: GPL-3.0-or-later
// The line simulator's session-bus interface, driven by busctl the way the
// documentation shows, while this program runs a Qt event loop.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QtDBus/QDBusConnection>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/line/line.h"
#include "platform/line/line_testing.h"
#include "platform/line/sim/sim_bus.h"
#include "platform/line/sim/sim_provider.h"
#include "tests/support/fixtures.h"

using namespace line;

namespace {

// Puts the line simulator on the session bus and controls it from a separate busctl process,
// checking both the printed replies and the messages the line layer delivers. Caller and service
// live in different processes, so the test must keep Qt's event loop turning while it waits:
// Busctl starts the process and spins through SpinUntil. Line events pass through the same loop,
// by way of a task poster set for the test, and Callback collects them in g_messages. The layer
// and the poster must be reset before the application object goes.
struct Message {
    DWORD hDevice, msg, p1;
};
std::vector<Message> g_messages;

void Callback(DWORD hDevice, DWORD msg, DWORD, DWORD p1, DWORD, DWORD) { g_messages.push_back({hDevice, msg, p1}); }

// Spins the event loop until done() or ten seconds have passed.
bool SpinUntil(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a condition met by the last round of events counts even when the time is
    // up. done must therefore bear being called repeatedly.
    return done();
}

class SimBusTest : public qdtest::WinTest {
protected:
    void SetUp() override {
        line::ResetForTests();
        WinTest::SetUp();
        g_messages.clear();
        ::unsetenv("QD_LINE_SIM_BUS");
        ::unsetenv("QD_LINE_SIM_CONFIG");
    }
    void TearDown() override {
        line::ResetForTests();  // the bus service goes while the application object lives
        WinTest::TearDown();
    }

    // Runs busctl --user with the arguments; returns its standard output.
    std::string Busctl(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("busctl"), QStringList{QStringLiteral("--user")} + args);
        // Our own event loop has to answer the call while busctl waits.
        EXPECT_TRUE(SpinUntil([&] { return p.state() == QProcess::NotRunning; })) << "busctl did not finish";
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return p.readAllStandardOutput().toStdString();
    }
    // The head of a busctl call; the caller appends the D-Bus signature and then the values, "ss"
    // followed by two strings for Ring. service must have been set by then.
    QStringList Call(const char* method) {
        return {QStringLiteral("call"), service, QString::fromLatin1(sim::kBusPath),
                QString::fromLatin1(sim::kBusInterface), QString::fromLatin1(method)};
    }
    QString service;
};

TEST_F(SimBusTest, BusctlRingsTheLineAndListsCallsAndDevices) {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus: run the tests under dbus-run-session";
    if (QStandardPaths::findExecutable(QStringLiteral("busctl")).isEmpty()) GTEST_SKIP() << "busctl is not installed";
    int argc = 1;
    char arg0[] = "sim_bus_test";
    char* argv[] = {arg0, nullptr};
    QCoreApplication app(argc, argv);
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "the session bus cannot be reached";
    // Line events go through Qt's event loop, as in the running dialer.
    win::SetTaskPoster([](win::Task task) {
        // Queued, so a task runs from the event loop and not inside the call that posted it.
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
    });

    ASSERT_TRUE(line::SelectProvider("sim"));
    HLINEAPP hApp = 0;
    DWORD devs = 0;
    ASSERT_EQ(lineInitialize(&hApp, 0, Callback, "test", &devs), 0);
    HLINE hLine = 0;
    ASSERT_EQ(lineOpen(hApp, 0, &hLine, kLowestApiVersion, 0, 0, 6, LINEMEDIAMODE_INTERACTIVEVOICE, nullptr), 0);
    sim::SimProvider* sim = sim::Current();
    ASSERT_NE(sim, nullptr);
    ASSERT_TRUE(sim->BusActive());
    service = QString::fromStdString(sim->BusName());

    EXPECT_EQ(
        Busctl(Call("Ring") << QStringLiteral("ss") << QStringLiteral("6125550123") << QStringLiteral("Ann Smith")),
        "u 1\n");
    ASSERT_TRUE(SpinUntil([] { return g_messages.size() >= 2; }));
    EXPECT_EQ(g_messages[0].msg, LINE_CALLSTATE);
    EXPECT_EQ(g_messages[0].p1, LINECALLSTATE_OFFERING);
    EXPECT_EQ(g_messages[1].msg, LINE_CALLINFO);
    HCALL call{g_messages[0].hDevice};
    struct {
        LINECALLINFO info;
        char room[100];
    } buf{};
    buf.info.dwTotalSize = sizeof buf;
    ASSERT_EQ(lineGetCallInfo(call, &buf.info), 0);
    EXPECT_EQ(buf.info.dwCallerIDFlags, LINECALLPARTYID_ADDRESS | LINECALLPARTYID_NAME);
    EXPECT_STREQ(reinterpret_cast<const char*>(&buf) + buf.info.dwCallerIDNameOffset, "Ann Smith");

    std::string calls = Busctl(Call("ListCalls"));
    // After the type comes the array's length, 1, then the one call: id 1, as Ring returned, on
    // device 0.
    EXPECT_EQ(calls, "a(uussssss) 1 1 0 \"in\" \"offering\" \"\" \"\" \"6125550123\" \"Ann Smith\"\n");
    std::string devices = Busctl(Call("ListDevices"));
    EXPECT_NE(devices.find("\"Simulated Line 1\""), std::string::npos) << devices;
    EXPECT_NE(devices.find("true"), std::string::npos) << devices;

    EXPECT_EQ(Busctl(Call("HangUp") << QStringLiteral("u") << QStringLiteral("1")), "b true\n");
    ASSERT_TRUE(SpinUntil([] { return g_messages.size() >= 4; }));
    EXPECT_EQ(g_messages[2].p1, LINECALLSTATE_DISCONNECTED);
    EXPECT_EQ(g_messages[3].p1, LINECALLSTATE_IDLE);
    // An unknown word is answered with false, not with a bus error, so busctl still exits with 0.
    EXPECT_EQ(Busctl(Call("SetOutcome") << QStringLiteral("s") << QStringLiteral("sometimes")), "b false\n");

    // Calling-card calls, with and without pauses: anyone on the bus sees
    // them without the card.
    for (const char* dialed : {"9,18005550100,,4111222233334444", "9180055500004111222233334444"}) {
        HCALL card = 0;
        ASSERT_GT(lineMakeCall(hLine, &card, dialed, 0, nullptr), 0);
        calls = Busctl(Call("ListCalls"));
        EXPECT_NE(calls.find("\"" + sim::MaskDialed(dialed) + "\""), std::string::npos) << calls;
        // The check above uses MaskDialed itself and would accept whatever it returns; these fixed
        // digits, from the start of the card and of the dialed number, test the masking on their
        // own.
        EXPECT_EQ(calls.find("4111"), std::string::npos) << calls;
        EXPECT_EQ(calls.find("1800"), std::string::npos) << calls;
    }

    // Has to happen here: app is local and is gone by the time TearDown resets the layer.
    line::ResetForTests();
    // The poster uses QCoreApplication::instance(), which is null once app is destroyed.
    win::SetTaskPoster({});
}

}  // namespace
