// SPDX-License-Identifier: GPL-3.0-or-later
// The status line under the console: what the line does through whole
// calls, the callers waiting, a menu item's status text, and what a screen
// reader is told.
#include <QAccessible>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include <string>

#include "platform/line/line.h"
#include "resources/resource_ids.h"
#include "tests/console/console_fixture.h"

namespace {

using qdtest::ConsoleTest;

class StatusLineTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        win::SetClock(&clock);
    }
    std::string Status() {
        Pump();
        Frame()->RefreshStatusLine();
        return Frame()->StatusText();
    }
    QStatusBar* Bar() const { return qobject_cast<QMainWindow*>(Frame()->Widget())->statusBar(); }
};

TEST_F(StatusLineTest, ItFollowsACallOutAndACallInWithTheCallersWaiting) {
    StartConfigured();
    EXPECT_EQ(Status(), "Simulated Line 1: idle");
    // The frame grew by the line: the console's form is whole above it.
    EXPECT_GE(Bar()->geometry().top(), Console()->Widget()->geometry().bottom());

    sim->SetOutcome(line::sim::Outcome::Ring);
    ClickControl(IDC_NUMBER);
    Type("5550123");
    ClickControl(IDC_DIAL);
    EXPECT_EQ(Status(), "Dialing 5550123");
    ASSERT_TRUE(sim->FarAnswer(sim->Calls().at(0).id));
    EXPECT_EQ(Status(), "Connected 0:00");
    clock.Advance(42000);
    EXPECT_EQ(Status(), "Connected 0:42");

    // A second caller while the operator is on the call is counted.
    boxes->Expect("There is another call from Bob Jones at (715) 555-0199.");
    const line::DWORD waiting = sim->Ring(line::sim::Caller{"7155550199", "Bob Jones"});
    clock.Advance(3000);
    EXPECT_EQ(Status(), "Connected 0:45 - 1 caller waiting");
    ASSERT_TRUE(sim->FarHangUp(waiting));
    EXPECT_EQ(Status(), "Connected 0:45");

    ClickControl(IDC_HANG_UP);
    EXPECT_EQ(Status(), "Call ended");
    clock.Advance(5000);
    EXPECT_EQ(Status(), "Simulated Line 1: idle");

    const line::DWORD incoming = sim->Ring(line::sim::Caller{"6125550123", "Ann Smith"});
    EXPECT_EQ(Status(), "Ringing: (612) 555-0123 Ann Smith");
    ASSERT_TRUE(sim->FarHangUp(incoming));
    EXPECT_EQ(Status(), "Call ended");
}

// While a menu is open the line shows the highlighted item's status text;
// a screen reader reads the line as a status bar whose text is the line's.
TEST_F(StatusLineTest, AMenuItemsTextAndWhatAScreenReaderIsTold) {
    // View Log is enabled while logged in (Log In is not, and Qt highlights
    // no disabled item): it is given a status text for the test.
    ui::AddString(static_cast<int>(ID_SETUP_VIEW_LOG), "Show the calls logged");
    StartConfigured();
    QMenuBar* menus = qobject_cast<QMainWindow*>(Frame()->Widget())->menuBar();
    QMenu* setup = menus->actions().at(0)->menu();
    EXPECT_EQ(setup->actions().at(0)->statusTip().toStdString(), "Log into Database");
    menus->setActiveAction(menus->actions().at(0));  // opened from the menu bar, as by Alt+U
    qdtest::ProcessEvents(50);
    ASSERT_TRUE(setup->isVisible());
    setup->setActiveAction(setup->actions().at(1));  // "&View Log"
    qdtest::ProcessEvents(50);
    EXPECT_EQ(Bar()->currentMessage().toStdString(), "Show the calls logged");
    setup->hide();
    qdtest::ProcessEvents(50);
    EXPECT_EQ(Bar()->currentMessage().toStdString(), "") << "the frame's own text again";

    auto* label = Bar()->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(Bar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::StatusBar);
    QAccessibleInterface* text = QAccessible::queryAccessibleInterface(label);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(QAccessible::Name).toStdString(), "Simulated Line 1: idle");

    // The ring and its caller are told as a notice in the status bar.
    QAccessibleInterface* notice = nullptr;
    for (int i = 0; i < bar->childCount(); ++i)
        if (bar->child(i)->role() == QAccessible::Notification) notice = bar->child(i);
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->state().invisible) << "nothing told yet";
    sim->Ring(line::sim::Caller{"6125550123", "Ann Smith"});
    EXPECT_EQ(Status(), "Ringing: (612) 555-0123 Ann Smith");
    EXPECT_EQ(text->text(QAccessible::Name).toStdString(), "Ringing: (612) 555-0123 Ann Smith");
    EXPECT_EQ(notice->text(QAccessible::Name).toStdString(), "Ringing: (612) 555-0123 Ann Smith");
    EXPECT_FALSE(notice->state().invisible);
    ClickControl(IDC_ANSWER);
    EXPECT_EQ(Status(), "Connected 0:00");
    EXPECT_TRUE(notice->state().invisible) << "the notice is over";
}

}  // namespace
