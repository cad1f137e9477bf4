// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/console/console_fixture.h"
#include "frame/frame_testing.h"

#include <QApplication>
#include <QProcess>
#include <QTest>

#include <cstdlib>

namespace qdtest {

// Drives the operator console as a user would: it starts the dialer on an emptied call log, then
// sends mouse and key events through Qt and lets the program process them before returning. Clicks
// go to the widget found under the pointer, and typed text to the one with the keyboard focus, so
// covered controls and wrong focus show up as failures.
void ConsoleTest::SetUp() {
    DemoDialerTest::SetUp();
    Sql({"delete from calllog"});
}

int ConsoleTest::CallLogRows() { return std::atoi(SelectText("select count(*) from calllog").c_str()); }

int ConsoleTest::Start(const std::string& line) {
    const int rc = DemoDialerTest::Start(line);
    // Key events depend on the focus widget, which Qt reports only for an active window, so a
    // successful start waits for activation.
    if (rc == 0 && Frame() != nullptr) {
        QWidget* window = Frame()->Widget();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    return rc;
}

void ConsoleTest::StartConfigured() {
    // The setting is stored before the start so that the dialer finds it when it comes up.
    Setting("ID", "0");
    ASSERT_EQ(Start(kLogin), 0);
    ASSERT_NE(Console(), nullptr);
}

COperView* ConsoleTest::Console() const { return Frame() ? FrameTesting(Frame()).Console() : nullptr; }

QWidget* ConsoleTest::Control(int id) const {
    ui::Wnd* w = Console() ? Console()->GetDlgItem(id) : nullptr;
    EXPECT_NE(w, nullptr) << "no control " << id;
    return w ? w->Widget() : nullptr;
}

// Needs a running console: unlike Control, it does not check for null.
std::string ConsoleTest::Text(int id) const { return Console()->GetDlgItemText(id); }

void ConsoleTest::Click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    Click(widget, widget->rect().center());
}

void ConsoleTest::Click(QWidget* widget, QPoint at) {
    ASSERT_NE(widget, nullptr);
    // A click goes to whatever is under the pointer in the window, as the
    // platform picks it: a control drawn over another one may take it.
    QWidget* window = widget->window();
    // The point is carried into window coordinates for the lookup, then into the target's own
    // coordinates for the click, because the target may differ from widget.
    const QPoint inWindow = widget->mapTo(window, at);
    QWidget* target = window->childAt(inWindow);
    // childAt gives null where no child lies, so the window itself takes the click.
    if (target == nullptr) target = window;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(window, inWindow));
    ProcessEvents();
}

void ConsoleTest::DoubleClick(QWidget* widget, QPoint at) {
    ASSERT_NE(widget, nullptr);
    // Sent straight to the widget, without the lookup that Click makes, so a control covering it
    // goes unnoticed.
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    ProcessEvents();
}

void ConsoleTest::Type(const std::string& text) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "nothing has the keyboard focus";
    QTest::keyClicks(focus, QString::fromStdString(text));
    ProcessEvents();
}

void ConsoleTest::KeypadKey(int digit) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "nothing has the keyboard focus";
    // digit must be 0 to 9: Qt's digit keys are consecutive, so 7 gives Key_7. The modifier marks
    // it as a keypad key.
    QTest::keyClick(focus, static_cast<Qt::Key>(Qt::Key_0 + digit), Qt::KeypadModifier);
    ProcessEvents();
}

void ConsoleTest::Key(int qtKey) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : QApplication::activeWindow(), static_cast<Qt::Key>(qtKey));
    ProcessEvents();
}

void Xdotool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(p.waitForFinished(5000)) << "xdotool did not finish";
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    ProcessEvents(200);
}

}  // namespace qdtest
