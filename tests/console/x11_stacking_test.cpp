// SPDX-License-Identifier: GPL-3.0-or-later
// The dialer's windows in the window manager's stacking order, on a real
// X11 display (Xvfb) with a window manager: a ring with Open on Caller ID
// brings the console above the Call Log or Dialer Config that covered it,
// and without it leaves the order as it was. Run by run_xvfb.sh --wm.
#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "frame/frame_testing.h"
#include "platform/line/line.h"
#include "resources/resource_ids.h"
#include "tests/console/console_fixture.h"
#include "tests/support/spin.h"

namespace {

using qdtest::ConsoleTest;

bool SpinUntil(const std::function<bool()>& done, int ms = 5000) { return qdtest::SpinUntil(done, ms); }

// The managed windows from the bottom to the top, as the window manager
// keeps them (_NET_CLIENT_LIST_STACKING of the root window).
std::vector<WId> Stacking() {
    QProcess p;
    p.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    EXPECT_TRUE(p.waitForFinished(5000));
    std::vector<WId> order;
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    static const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = id.globalMatch(out); it.hasNext();) order.push_back(it.next().captured().toULongLong(nullptr, 16));
    return order;
}

// Where a window stands in the order; -1: not managed.
int Place(const std::vector<WId>& order, WId window) {
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] == window) return static_cast<int>(i);
    return -1;
}

QWidget* ShownWindow(const std::string& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle().toStdString() == title) return w;
    return nullptr;
}

class X11Stacking : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under an X server";
    }
    // Properties > Open on Caller ID, as the user sets it.
    void OpenOnCallerId(bool on) {
        if (Frame()->GetMenuState(ID_PROPERTIES_OPEN_ON_CALLER_ID).checked != on) {
            ASSERT_TRUE(Frame()->ChooseMenuItem(ID_PROPERTIES_OPEN_ON_CALLER_ID));
        }
        ASSERT_EQ(Frame()->GetMenuState(ID_PROPERTIES_OPEN_ON_CALLER_ID).checked, on);
    }
};

TEST_F(X11Stacking, ARingBringsTheConsoleAboveTheDialersOtherWindowsOnlyWithOpenOnCallerId) {
    StartConfigured();
    QWidget* console = Frame()->Widget();
    ASSERT_TRUE(SpinUntil([&] { return Place(Stacking(), console->winId()) >= 0; }))
        << "the console " << console->winId() << " is not managed: " << ::testing::PrintToString(Stacking());
    struct Case {
        unsigned command;
        const char* title;
        bool openOnCallerId;
    };
    for (const Case& c :
         {Case{ID_SETUP_VIEW_LOG, "Call Log", true}, Case{ID_SETUP_VIEW_LOG, "Call Log", false},
          Case{ID_SETUP_CONFIG, "Dialer Config", true}, Case{ID_SETUP_CONFIG, "Dialer Config", false}}) {
        SCOPED_TRACE(std::string(c.title) + (c.openOnCallerId ? ", Open on Caller ID" : ", no Open on Caller ID"));
        OpenOnCallerId(c.openOnCallerId);
        ASSERT_TRUE(Frame()->ChooseMenuItem(c.command));
        QWidget* window = nullptr;
        ASSERT_TRUE(SpinUntil([&] { return (window = ShownWindow(c.title)) != nullptr; }));
        // Opened over the console, it covers it.
        ASSERT_TRUE(SpinUntil([&] {
            const std::vector<WId> order = Stacking();
            return Place(order, window->winId()) > Place(order, console->winId());
        })) << "the window is not above the console";
        ASSERT_TRUE(window->frameGeometry().intersects(console->frameGeometry()));
        ASSERT_TRUE(SpinUntil([&] { return window->isActiveWindow(); })) << "the window has not the focus";
        const std::vector<WId> before = Stacking();

        const line::DWORD call = sim->Ring(line::sim::Caller{"6125550123", "Ann Smith"});
        ASSERT_TRUE(SpinUntil([&] { return Text(IDC_NAME) == "Ann Smith"; })) << "no caller ID";
        if (c.openOnCallerId) {
            EXPECT_TRUE(SpinUntil([&] { return Stacking().back() == console->winId(); }))
                << "the console is at " << Place(Stacking(), console->winId()) << " of " << Stacking().size();
        } else {
            SpinUntil([] { return false; }, 500);  // what the window manager would do, it has done
            EXPECT_EQ(Stacking(), before);
        }

        ASSERT_TRUE(sim->FarHangUp(call));
        ASSERT_TRUE(SpinUntil([&] { return FrameTesting(Frame()).ringing == 0; }));
        const WId closed = window->winId();
        window->close();  // the window goes, and its widget with it
        ASSERT_TRUE(SpinUntil([&] { return Place(Stacking(), closed) < 0; })) << "the window stays";
    }
}

}  // namespace
