// SPDX-License-Identifier: GPL-3.0-or-later
// Smoke test on a real X11 display (Xvfb) with real mouse clicks and keys
// (xdotool): a call dialed from the console, a call rung over the session
// bus answered, a keypad tone sent and the call hung up, each logged once.
// Run by run_xvfb.sh under the test run's session bus.
#include <QApplication>
#include <QProcess>
#include <QStandardPaths>

#include <cstdlib>
#include <functional>

#include <QWidget>

#include "frame/frame_testing.h"
#include "platform/line/line.h"
#include "platform/line/sim/sim_bus.h"
#include "tests/console/console_fixture.h"
#include "tests/support/spin.h"

namespace {

using qdtest::ConsoleTest;
using qdtest::Xdotool;

using qdtest::SpinUntil;

// A real click in the middle of a widget, by screen coordinates.
void ClickOn(QWidget* w) {
    ASSERT_NE(w, nullptr);
    const QPoint at = w->mapToGlobal(w->rect().center());
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()), QString::number(at.y()),
             QStringLiteral("click"), QStringLiteral("1")});
}

class X11Console : public ConsoleTest {
protected:
    static void SetUpTestSuite() {
        setenv("QD_LINE_SIM_BUS", "1", 1);  // rung from the bus, as from a shell
        ConsoleTest::SetUpTestSuite();
    }
    // busctl --user call on the simulator; our own event loop answers it.
    std::string Busctl(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("busctl"),
                QStringList{QStringLiteral("--user"), QStringLiteral("call"), QString::fromStdString(sim->BusName()),
                            QString::fromLatin1(line::sim::kBusPath), QString::fromLatin1(line::sim::kBusInterface)} +
                    args);
        EXPECT_TRUE(SpinUntil([&] { return p.state() == QProcess::NotRunning; })) << "busctl did not finish";
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return p.readAllStandardOutput().toStdString();
    }
    // The calls logged, oldest first: user, number, origin and name of each.
    static std::string Logged() {
        return SelectText(
            "select group_concat(staff_rep || ' ' || phnum || ' ' || origin || ' ' || name, '; ') from "
            "(select * from calllog where calllen between 0 and 60 order by rowid)");
    }
};

TEST_F(X11Console, DialAnswerKeypadAndHangUpByRealClicksAndKeys) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under an X server";
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus: run under dbus-run-session";
    if (QStandardPaths::findExecutable(QStringLiteral("busctl")).isEmpty()) GTEST_SKIP() << "busctl is missing";
    Setting("LocalCountryCode", "1");
    Setting("LocalAreaCode", "715");
    Setting("OutsideLine", "9");
    Setting("LongDistance", "1");
    StartConfigured();
    ASSERT_TRUE(sim->BusActive());

    // Click into Number (under the frame drawn round the fields), type, Dial.
    ClickOn(Control(IDC_NUMBER));
    ASSERT_TRUE(Control(IDC_NUMBER)->hasFocus());
    Xdotool({QStringLiteral("type"), QStringLiteral("6125550123")});
    EXPECT_EQ(Text(IDC_NUMBER), "6125550123");
    ClickOn(Control(IDC_DIAL));
    ASSERT_TRUE(SpinUntil([&] { return !sim->Calls().empty(); }));
    EXPECT_EQ(sim->Calls()[0].dialed, "916125550123");
    ClickOn(Control(IDC_HANG_UP));
    ASSERT_TRUE(SpinUntil([&] { return sim->Calls()[0].state == line::LINECALLSTATE_IDLE; }));
    EXPECT_EQ(Logged(), "DEMO 6125550123 1 Name Unavailable");

    // Rung from the bus, answered with the Answer button.
    EXPECT_EQ(Busctl({QStringLiteral("Ring"), QStringLiteral("ss"), QStringLiteral("7155550199"),
                      QStringLiteral("Ann Smith")}),
              "u 2\n");
    ASSERT_TRUE(SpinUntil([&] { return sim->Calls().size() == 2 && FrameTesting(Frame()).ringing == 1; }));
    const line::DWORD incoming = sim->Calls()[1].id;
    ClickOn(Control(IDC_ANSWER));
    ASSERT_TRUE(SpinUntil([&] { return sim->FindCall(incoming)->state == line::LINECALLSTATE_CONNECTED; }));

    // The keypad's 5 by the mouse, then the numeric keypad's 6 (Num Lock on).
    ClickOn(Console()->KeypadButton(4).Widget());
    Xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")});
    Xdotool({QStringLiteral("key"), QStringLiteral("KP_6")});
    Xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")});
    EXPECT_EQ(sim->FindCall(incoming)->digits, "56");

    ClickOn(Control(IDC_HANG_UP));
    ASSERT_TRUE(SpinUntil([&] { return sim->FindCall(incoming)->state == line::LINECALLSTATE_IDLE; }));
    EXPECT_EQ(FrameTesting(Frame()).currentCall, 0u);
    EXPECT_EQ(Text(IDC_NUMBER), "");
    // The keys pressed during the call went into Number too, but the row is
    // the caller's.
    EXPECT_EQ(Logged(), "DEMO 6125550123 1 Name Unavailable; DEMO 7155550199 2 Ann Smith");
}

}  // namespace
