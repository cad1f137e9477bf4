// SPDX-License-Identifier: GPL-3.0-or-later
// Smoke test on a real X11 display (Xvfb) with real key events (xdotool):
// the numeric keypad's 5 reaches the frame as its accelerator command, the
// main keyboard's 5 is typed into the focused edit. Run by run_xvfb.sh.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <memory>
#include <vector>

#include "tests/support/ui_fixtures.h"

using namespace ui;

namespace {

constexpr int kRes = 950;
constexpr int kForm = 951;

class PadForm : public FormView {
public:
    PadForm() : FormView(kForm) {}
    std::vector<UINT> commands;
    bool OnCmdMsg(UINT id) override {
        commands.push_back(id);
        return true;
    }
};

// Sends keys with xdotool to the focused window and lets Qt handle them.
void Keys(const QStringList& args) {
    QProcess p;
    p.start("xdotool", args);
    ASSERT_TRUE(p.waitForFinished(5000)) << "xdotool did not finish";
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    qdtest::ProcessEvents(300);
}

class X11Keypad : public qdtest::UiTest {};

TEST_F(X11Keypad, KeypadDigitIsTheAcceleratorMainDigitIsTyped) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under an X server";
    AddDialogTemplate(
        DialogTemplate{kForm, "", 120, 40, "MS Sans Serif", 8, kDlgChild, {{Kind::Edit, 10, "", 4, 4, 80, 12, 0}}});
    AddAccelerators(AccelTable{kRes, {{0, VK_NUMPAD0 + 5, 4005}, {FKEYPAD, VK_RETURN, 4010}}});
    ui::Document doc;
    FrameWnd frame;
    ASSERT_TRUE(frame.LoadFrame(kRes, &doc, [] { return std::make_unique<PadForm>(); }));
    frame.InitialUpdateFrame(true);
    frame.SetClientSize(300, 100);
    auto* form = dynamic_cast<PadForm*>(frame.GetActiveView());
    ASSERT_NE(form, nullptr);
    QWidget* edit = form->GetDlgItem(10)->Widget();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.Widget()));
    frame.Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.Widget(), 5000));
    edit->setFocus();
    qdtest::ProcessEvents(100);
    ASSERT_TRUE(edit->hasFocus());

    // Num Lock on, so the keypad key is the digit (not the cursor key).
    Keys({"key", "Num_Lock"});
    Keys({"key", "KP_5"});
    Keys({"key", "5"});
    Keys({"key", "KP_Enter"});
    Keys({"key", "Return"});
    Keys({"key", "Num_Lock"});

    EXPECT_EQ(form->commands, (std::vector<UINT>{4005, 4010}));
    EXPECT_EQ(static_cast<QLineEdit*>(edit)->text(), "5");
}

}  // namespace
