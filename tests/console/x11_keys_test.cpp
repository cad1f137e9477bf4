// SPDX-License-Identifier: GPL-3.0-or-later
// Keys where the user is, on a real X11 display (Xvfb) with a window
// manager and real key events (xdotool): a menu or a message box keeps
// Return and Esc for itself, and the console's fields and the line stay as
// they were. Run by run_xvfb.sh --wm.
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <functional>
#include <string>

#include "frame/frame_testing.h"
#include "platform/line/line.h"
#include "tests/console/console_fixture.h"
#include "tests/support/spin.h"

namespace {

using qdtest::ConsoleTest;
using qdtest::Xdotool;

using qdtest::SpinUntil;

void XKey(const char* key) { Xdotool({QStringLiteral("key"), QString::fromLatin1(key)}); }

// A click at a point of the screen. (A synchronous move waits for the
// pointer to move, for ever when it is there already: this one pauses.)
void ClickAt(QPoint at) {
    Xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("sleep"),
             QStringLiteral("0.1"), QStringLiteral("click"), QStringLiteral("1")});
}

void ClickOn(QWidget* w) {
    ASSERT_NE(w, nullptr);
    ClickAt(w->mapToGlobal(w->rect().center()));
}

// What happened to the next message box: its text, and whether the key
// closed it.
struct BoxSeen {
    std::string text;
    bool keyed = false;
};

// Watches for the next message box of the dialer; once it is on the screen
// with the keyboard focus, runs `during` (the box still open) and presses
// key on it with xdotool. The watch ends after a few seconds in any case.
void PressOnNextBox(const char* key, BoxSeen* seen, std::function<void()> during = {}) {
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        const bool ready = box != nullptr && box->isActiveWindow();
        if (!ready && clock->elapsed() < 5000) return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (ready) {
            seen->text = box->text().toStdString();
            if (during) during();
            XKey(key);
            seen->keyed = QApplication::activeModalWidget() != box;
        }
        // A box the key left open fails the test rather than wait for ever.
        if (box != nullptr && QApplication::activeModalWidget() == box) box->done(QMessageBox::No);
    });
    timer->start(50);
}

class X11Keys : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under an X server";
        // The layer's own message boxes, answered by keys.
        win::SetPrompter(nullptr);
        ui::InstallHooks(true);
    }
    void TearDown() override {
        win::SetPrompter(boxes);
        ConsoleTest::TearDown();
    }

    // The console's fields, to see that nothing behind a menu or box touched them.
    std::string Fields() const { return Text(IDC_NAME) + "|" + Text(IDC_NUMBER) + "|" + Text(IDC_EXT); }
    void FillFields() {
        Console()->SetDlgItemText(IDC_NAME, "Ann Smith");
        Console()->SetDlgItemText(IDC_NUMBER, "5550777");
        Console()->SetDlgItemText(IDC_EXT, "12");
    }
    QMenu* SetupMenu() const {
        auto* window = qobject_cast<QMainWindow*>(Frame()->Widget());
        return window->menuBar()->actions().at(0)->menu();
    }
    // A connected incoming call, answered on the console.
    line::DWORD ConnectedCall() {
        const line::DWORD call = sim->Ring(line::sim::Caller{"6125550123", "Ann Smith"});
        EXPECT_TRUE(SpinUntil([&] { return FrameTesting(Frame()).ringing == 1 && Text(IDC_NAME) == "Ann Smith"; }));
        ClickOn(Control(IDC_ANSWER));
        EXPECT_TRUE(SpinUntil([&] { return FrameTesting(Frame()).currentCall != 0; }));
        return call;
    }
};

TEST_F(X11Keys, ReturnAndEscStayWithAnOpenMenu) {
    StartConfigured();
    struct Case {
        const char* name;
        bool byMouse;
        bool highlightViewLog;
        const char* key;
        bool callLogOpens;
    } cases[] = {
        {"opened by Alt+U, Esc", false, false, "Escape", false},
        {"opened by the mouse, Esc", true, false, "Escape", false},
        {"View Log highlighted, Return", false, true, "Return", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FillFields();
        if (c.byMouse) {
            auto* bar = qobject_cast<QMainWindow*>(Frame()->Widget())->menuBar();
            const QRect title = bar->actionGeometry(bar->actions().at(0));
            ClickAt(bar->mapToGlobal(title.center()));
        } else {
            XKey("alt+u");
        }
        ASSERT_TRUE(SpinUntil([&] { return SetupMenu()->isVisible(); })) << "the Setup menu did not open";
        if (c.highlightViewLog) {
            for (QAction* a : SetupMenu()->actions())
                if (a->text() == "&View Log") SetupMenu()->setActiveAction(a);
            ASSERT_NE(SetupMenu()->activeAction(), nullptr);
        }
        XKey(c.key);
        EXPECT_TRUE(SpinUntil([&] { return !SetupMenu()->isVisible(); })) << "the menu stayed open";
        EXPECT_EQ(Fields(), "Ann Smith|5550777|12");
        EXPECT_TRUE(sim->Calls().empty()) << "nothing was dialed";
        EXPECT_EQ(FrameTesting(Frame()).callLogDialog != nullptr, c.callLogOpens);
        if (FrameTesting(Frame()).callLogDialog != nullptr)
            win::DestroyWindow(FrameTesting(Frame()).callLogDialog->Handle());
        qdtest::ProcessEvents(100);
    }
}

// A line event is not held back while a box is open: the operator's caller
// hangs up while the second caller's notice is still up, and the frame has
// logged that call and shows the second caller ringing before the box is
// answered.
TEST_F(X11Keys, LineEventsReachTheFrameWhileABoxIsOpen) {
    StartConfigured();
    const line::DWORD first = ConnectedCall();
    BoxSeen seen;
    bool endedUnderTheBox = false;
    std::string fieldsUnderTheBox;
    PressOnNextBox("Return", &seen, [&] {
        ASSERT_TRUE(sim->FarHangUp(first));
        endedUnderTheBox = SpinUntil([&] { return FrameTesting(Frame()).currentCall == 0; }, 2000);
        fieldsUnderTheBox = Text(IDC_NAME) + "|" + Text(IDC_NUMBER);
    });
    sim->Ring(line::sim::Caller{"7155550199", "Bob Jones"});
    ASSERT_TRUE(SpinUntil([&] { return seen.keyed; }));
    EXPECT_TRUE(endedUnderTheBox) << "the first call's end waited for the box";
    EXPECT_EQ(fieldsUnderTheBox, "Bob Jones|(715) 555-0199") << "the waiting caller rings on the console";
    EXPECT_EQ(CallLogRows(), 1);
}

// "&Hang Up" and "&Help" share H: the console's button wins, and a letter
// no control has still opens its menu.
TEST_F(X11Keys, AControlsMnemonicWinsOverAMenuTitle) {
    StartConfigured();
    const line::DWORD call = ConnectedCall();
    XKey("alt+h");
    EXPECT_TRUE(SpinUntil([&] { return sim->FindCall(call)->state == line::LINECALLSTATE_IDLE; }))
        << "Alt+H did not hang up";
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu opened";
    XKey("alt+u");
    EXPECT_TRUE(SpinUntil([&] { return SetupMenu()->isVisible(); })) << "Alt+U did not open Setup";
    XKey("Escape");
}

// The window manager's WM_STATE of a window: "Normal", "Iconic" or "Withdrawn".
std::string WmState(QWidget* w) {
    QProcess p;
    p.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w->winId()), QStringLiteral("WM_STATE")});
    EXPECT_TRUE(p.waitForFinished(5000));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const int at = out.indexOf(QStringLiteral("window state: "));
    return at < 0 ? std::string() : out.mid(at + 14).section(QLatin1Char('\n'), 0, 0).trimmed().toStdString();
}

// With Open on Caller ID a ring brings a minimised dialer back: the window
// manager shows it again, and the layer no longer takes it for iconic.
TEST_F(X11Keys, ACallerBringsBackAMinimisedDialer) {
    Setting("OpenOnCallerID", "1");
    StartConfigured();
    QWidget* window = Frame()->Widget();
    ASSERT_EQ(WmState(window), "Normal");
    Xdotool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), QString::number(window->winId())});
    ASSERT_TRUE(SpinUntil([&] { return WmState(window) == "Iconic"; })) << "the window manager did not iconify it";
    EXPECT_TRUE(SpinUntil([&] { return win::IsIconic(Frame()->Handle()); })) << "the layer did not see it minimised";

    const line::DWORD call = sim->Ring(line::sim::Caller{"6125550123", "Ann Smith"});
    ASSERT_TRUE(SpinUntil([&] { return Text(IDC_NAME) == "Ann Smith"; }));
    EXPECT_TRUE(SpinUntil([&] { return WmState(window) == "Normal"; })) << "still " << WmState(window);
    EXPECT_FALSE(win::IsIconic(Frame()->Handle()));
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(sim->FarHangUp(call));
    SpinUntil([&] { return FrameTesting(Frame()).ringing == 0; });

    // Brought to the top by the layer, a minimised window is shown again.
    Xdotool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), QString::number(window->winId())});
    ASSERT_TRUE(SpinUntil([&] { return WmState(window) == "Iconic"; }));
    win::BringWindowToTop(Frame()->Handle());
    EXPECT_TRUE(SpinUntil([&] { return WmState(window) == "Normal"; })) << "still " << WmState(window);
}

TEST_F(X11Keys, EveryBoxOfACallTakesReturnAndEscForItsButtons) {
    StartConfigured();
    const line::DWORD first = ConnectedCall();
    const std::string onCall = Fields();

    // The notice of a second caller: Return and Esc each close it; the
    // operator's call and the waiting caller stay as they were.
    for (const char* key : {"Return", "Escape"}) {
        SCOPED_TRACE(key);
        BoxSeen seen;
        PressOnNextBox(key, &seen);
        const line::DWORD second = sim->Ring(line::sim::Caller{"7155550199", "Bob Jones"});
        ASSERT_TRUE(SpinUntil([&] { return seen.keyed; })) << "the box did not close on " << key;
        EXPECT_NE(seen.text.find("Bob Jones"), std::string::npos) << seen.text;
        EXPECT_EQ(Fields(), onCall);
        EXPECT_EQ(sim->FindCall(first)->state, line::LINECALLSTATE_CONNECTED);
        EXPECT_EQ(sim->FindCall(second)->state, line::LINECALLSTATE_OFFERING);
        ASSERT_TRUE(sim->FarHangUp(second));
        ASSERT_TRUE(SpinUntil([&] { return FrameTesting(Frame()).calls.Waiting().empty(); }));
    }

    // The Exit question: Esc answers No, and the dialer stays on the call.
    BoxSeen no;
    PressOnNextBox("Escape", &no);
    ClickOn(Control(IDC_EXIT));
    ASSERT_TRUE(SpinUntil([&] { return no.keyed; }));
    EXPECT_EQ(no.text, "If you exit, the active call may get disconnected.\nAre you sure you want to exit now?");
    ASSERT_NE(Frame(), nullptr);
    EXPECT_EQ(Fields(), onCall);
    EXPECT_EQ(sim->FindCall(first)->state, line::LINECALLSTATE_CONNECTED);

    // Return answers Yes: the dialer closes. (Its application has then
    // quit, and no later modal loop of this program would run: this comes
    // last.)
    BoxSeen yes;
    PressOnNextBox("Return", &yes);
    ClickOn(Control(IDC_EXIT));
    ASSERT_TRUE(SpinUntil([&] { return yes.keyed && Frame() == nullptr; })) << "Return did not answer Yes";
}

}  // namespace
