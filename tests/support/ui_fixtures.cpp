// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ui_fixtures.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdlib>

namespace qdtest {

namespace {

// The offscreen platform warns about every fixed-size window; nothing to see.
QtMessageHandler g_previous = nullptr;
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains(QLatin1String("does not support propagateSizeHints"))) return;
    // Everything else goes on to the handler that was installed before.
    if (g_previous) g_previous(type, context, text);
}

}  // namespace

void EnsureQtApp() {
    // Each UiTest calls this in its SetUp, and only the first call in the program makes the
    // application.
    if (qApp) return;
    g_previous = qInstallMessageHandler(QuietHandler);
    // Has to be set before the application is made, since Qt chooses its platform then.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps references to argc and argv for its whole life, so they are static.
    static int argc = 1;
    static char name[] = "qd-test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives as long as the test program
    ui::UseStableFont();
}

void ProcessEvents(int ms) {
    QElapsedTimer t;
    t.start();
    // The test comes at the end, so even with ms 0 one round of events and deletions runs.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ui::FlushDeletes();
    } while (t.elapsed() < ms);
}

ScriptedDialogs::ScriptedDialogs() { ui::SetModalHook(this); }

ScriptedDialogs::~ScriptedDialogs() {
    // A hook set by someone else in the meantime is left in place.
    if (ui::GetModalHook() == this) ui::SetModalHook(nullptr);
    for (const ExpectedDialog& e : script_)
        ADD_FAILURE() << "modal dialog never shown: " << (e.templateId ? std::to_string(e.templateId) : e.title);
}

void ScriptedDialogs::Expect(int templateId, int press, std::function<void(ui::Dialog&)> act) {
    script_.push_back(ExpectedDialog{templateId, "", std::move(act), press});
}

void ScriptedDialogs::ExpectTitle(const std::string& title, int press, std::function<void(ui::Dialog&)> act) {
    // Template id 0 tells RunModal to compare the title instead.
    script_.push_back(ExpectedDialog{0, title, std::move(act), press});
}

void ScriptedDialogs::RunModal(ui::Dialog& dialog) {
    shown_.push_back(dialog.TemplateId());
    std::string title = dialog.GetWindowText();
    if (script_.empty()) {
        ADD_FAILURE() << "unexpected modal dialog " << dialog.TemplateId() << " \"" << title << "\"";
        return;  // left open: it ends with IDCANCEL
    }
    ExpectedDialog e = std::move(script_.front());
    // The entry is taken off before act runs, because act may open another modal dialog; that one
    // comes back into RunModal and must find the next entry.
    script_.pop_front();
    if (e.templateId != 0) {
        EXPECT_EQ(e.templateId, dialog.TemplateId()) << "modal dialog \"" << title << "\"";
    } else {
        EXPECT_EQ(e.title, title) << "modal dialog " << dialog.TemplateId();
    }
    if (e.act) e.act(dialog);
    // When act has already ended the dialog, no button is pressed, even with the default of IDOK.
    if (e.press != 0 && !dialog.Ended()) {
        dialog.PressButton(e.press);
        EXPECT_TRUE(dialog.Ended()) << "dialog \"" << title << "\" stayed open after button " << e.press;
    }
}

void UiTest::SetUp() {
    WinTest::SetUp();
    EnsureQtApp();
    // Follows WinTest::SetUp, which installs the message-box script that must stay in use.
    ui::InstallHooks(false);  // keeps the scripted message boxes
    ownedDialogs_ = std::make_unique<ScriptedDialogs>();
    dialogs = ownedDialogs_.get();
}

void UiTest::TearDown() {
    dialogs = nullptr;
    // Dialogs never shown are reported here, while the test still runs. Pending deletions are then
    // carried out before the window layer is reset.
    ownedDialogs_.reset();
    ui::FlushDeletes();
    WinTest::TearDown();
}

}  // namespace qdtest
