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
#include <vector>

#include "frame/frame_testing.h"
#include "platform/line/line.h"
#include "platform/ui/ui_testing.h"
#include "resources/call_log_ids.h"
#include "resources/dialer_config_ids.h"
#include "resources/resource_ids.h"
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
        ui::SetModalHook(dialogs);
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
    // The window manager sets the state once it has managed the new window.
    ASSERT_TRUE(SpinUntil([&] { return WmState(window) == "Normal"; })) << "still " << WmState(window);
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

// The numeric keypad's * is the keypad's * key, in a call or not; the main
// keyboard's # is its # key during a call and otherwise text for the field
// with the focus. In the call both go into Number as the keypad's buttons
// do (the focus is in Name) and send their tones; the call's row is the
// caller's, as the call arrived.
TEST_F(X11Keys, StarAndPoundHaveTheirKeys) {
    StartConfigured();
    ClickOn(Control(IDC_NAME));
    XKey("KP_Multiply");
    XKey("numbersign");
    EXPECT_EQ(Fields(), "#|*|") << "outside a call";
    EXPECT_TRUE(sim->Calls().empty());

    const line::DWORD call = ConnectedCall();
    ClickOn(Control(IDC_NAME));
    XKey("KP_Multiply");
    XKey("numbersign");
    EXPECT_EQ(sim->FindCall(call)->digits, "*#");
    EXPECT_EQ(Fields(), "Ann Smith|(612) 555-0123*#|") << "during the call";
    ASSERT_TRUE(sim->FarHangUp(call));
    ASSERT_TRUE(SpinUntil([&] { return CallLogRows() == 1; }));
    EXPECT_EQ(SelectText("select phnum || '|' || name from calllog"), "6125550123|Ann Smith");
}

// A call is dialed again from the Call Log by keys alone: Alt+L opens it
// with the focus on its list, Down selects the newest call, and Return
// dials it as a double-click does.
TEST_F(X11Keys, ReturnOnACallLogLineDialsItAgain) {
    StartConfigured();
    const line::DWORD call = ConnectedCall();
    ASSERT_TRUE(sim->FarHangUp(call));
    ASSERT_TRUE(SpinUntil([&] { return CallLogRows() == 1; }));
    XKey("alt+l");
    ASSERT_TRUE(SpinUntil([&] {
        return QApplication::activeWindow() != nullptr && QApplication::activeWindow()->windowTitle() == "Call Log";
    }));
    XKey("Down");
    XKey("Return");
    ASSERT_TRUE(SpinUntil([&] { return sim->Calls().size() == 2; })) << "nothing was dialed";
    EXPECT_FALSE(sim->Calls()[1].incoming);
    EXPECT_NE(sim->Calls()[1].dialed.find("6125550123"), std::string::npos) << sim->Calls()[1].dialed;
}

// The id of the control with the keyboard focus (-1: none, or no control).
int FocusId() {
    ui::Wnd* w = QApplication::focusWidget() ? ui::Wnd::FromWidget(QApplication::focusWidget()) : nullptr;
    return w ? w->GetDlgCtrlID() : -1;
}

// The controls the focus visits in the active window: where it is, then
// after each Tab, until it is back where it was (or the count is past the
// controls expected).
std::vector<int> TabRound(std::size_t expected) {
    std::vector<int> visited{FocusId()};
    while (visited.size() <= expected) {
        const QWidget* before = QApplication::focusWidget();
        // Not the fixture's xdotool, which waits a while after every key:
        // the focus moving is what is waited for.
        QProcess tab;
        tab.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Tab")});
        EXPECT_TRUE(tab.waitForFinished(5000));
        SpinUntil([&] { return QApplication::focusWidget() != before; }, 2000);
        visited.push_back(FocusId());
        if (visited.back() == visited.front()) break;
    }
    return visited;
}

// Runs act once the next modal dialog is on the screen with the keyboard
// focus, then closes it with Esc (or, should that fail, as cancelled).
void OnNextModal(std::function<void()> act) {
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* dialog = QApplication::activeModalWidget();
        const bool ready = dialog != nullptr && dialog->isActiveWindow();
        if (!ready && clock->elapsed() < 5000) return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (!ready) return;
        act();
        XKey("Escape");
        SpinUntil([&] { return QApplication::activeModalWidget() != dialog; }, 2000);
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
    });
    timer->start(50);
}

std::vector<int> Ids(int first, int count) {
    std::vector<int> ids;
    for (int i = 0; i < count; ++i) ids.push_back(first + i);
    return ids;
}

// Tab visits each window's controls in the order of its template, from
// the first one, where the focus is when the window opens, and back to it;
// a group of radio buttons is entered at its checked button (the card use
// stored is Always), and the console's speed dials follow its buttons.
TEST_F(X11Keys, TabVisitsEachWindowsControlsInTheOrderOfItsTemplate) {
    Setting("SpeedDial0", "Desk~Ann~4411~");
    Setting("SpeedDial7", "Home~Bob~5550100~");
    Sql({"delete from dfltphone", "insert into dfltphone (staff_rep, carduse) values ('DEMO', 1)"});
    StartConfigured();
    ui::SetModalHook(nullptr);  // the dialogs run as for a user
    const win::HWND frame = Frame()->Handle();
    auto command = [frame](unsigned id) { return [frame, id] { win::SendMessage(frame, win::WM_COMMAND, id, 0); }; };
    auto callLog = [this] { return dynamic_cast<ui::Dialog*>(FrameTesting(Frame()).callLogDialog); };

    std::vector<int> setupOrder = Ids(IDC_SETUP_SLOT_FIRST, kSpeedDialSlotCount);
    setupOrder.insert(setupOrder.end(), {IDC_SETUP_LABEL, IDC_SETUP_NAME, IDC_SETUP_NUMBER, IDC_SETUP_EXT,
                                         IDC_SETUP_CLEAR, win::IDCANCEL, win::IDOK});
    struct Case {
        const char* window;
        std::function<void()> openModal;  // runs the dialog; null: the window is open already
        std::vector<int> order;
    } cases[] = {
        {"console",
         nullptr,
         {IDC_NAME, IDC_NUMBER, IDC_EXT, IDC_NUMBER_LIST, IDC_DIAL, IDC_CLEAR, IDC_LOG, IDC_ANSWER, IDC_HANG_UP,
          IDC_EXIT, IDC_SPEED_DIAL_FIRST, IDC_SPEED_DIAL_FIRST + 7}},
        {"Log In",
         command(ID_SETUP_LOGIN),
         {IDC_SERVER, IDC_DATABASE, IDC_USERNAME, IDC_PASSWORD, win::IDOK, win::IDCANCEL}},
        {"Speed Dial Setup", command(ID_SETUP_SPEED_DIAL), setupOrder},
        {"Device Selection",
         [this] { FrameTesting(Frame()).ShowDeviceSelection(); },
         {IDC_DEVICE, IDC_PROPERTIES, win::IDOK, win::IDCANCEL}},
        {"About", command(ID_APP_ABOUT), {win::IDOK}},
        {"Call Log",
         [this] { Frame()->ShowCallLog(); },
         {IDC_CALL_LIST, IDC_ORDER_BY, IDC_QUERY, IDC_REFRESH, IDC_CLOSE}},
        {"Query",
         [&] { callLog()->PressButton(IDC_QUERY); },
         {IDC_QUERY_NAME, IDC_QUERY_PHONE, IDC_QUERY_DATE_FROM, IDC_QUERY_DATE_TO, win::IDCANCEL, win::IDOK}},
        {"Dialer Config",
         [this] { FrameTesting(Frame()).ShowDialerConfig(); },
         {IDC_CONFIG_DEVICE, IDC_CONFIG_PROPERTIES, IDC_COUNTRY_CODE, IDC_AREA_CODE, IDC_OUTSIDE_LINE,
          IDC_LONG_DISTANCE, IDC_INTERNATIONAL, IDC_CARD_ALWAYS, IDC_CARD_ACCESS_NUMBER, IDC_CARD_NUMBER,
          IDC_CARD_LD_PREFIX, IDC_CARD_INTL_PREFIX, IDC_SEQUENCE_2, IDC_SEQUENCE_3, win::IDOK, win::IDCANCEL}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        std::vector<int> expected = c.order;
        expected.push_back(c.order.front());
        std::vector<int> visited;
        const std::string title = c.window;
        const bool modeless = title == "Call Log" || title == "Dialer Config";
        if (c.openModal == nullptr) {
            visited = TabRound(c.order.size());
        } else if (modeless) {
            c.openModal();
            ASSERT_TRUE(SpinUntil([&] {
                return QApplication::activeWindow() != nullptr &&
                       QApplication::activeWindow()->windowTitle().toStdString() == title;
            })) << "the window did not come up";
            visited = TabRound(c.order.size());
        } else {
            OnNextModal([&] { visited = TabRound(c.order.size()); });
            c.openModal();
        }
        EXPECT_EQ(visited, expected);
    }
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
