// SPDX-License-Identifier: GPL-3.0-or-later
// The UI layer across Qt applications: a program (or a test program) that
// ends its QApplication and makes another gets the layer's hooks again,
// and nothing of the first application is touched after it is gone.
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/ui/ui.h"
#include "tests/support/fixtures.h"

namespace {

constexpr int kForm = 950;
// The menu and the accelerator table share this one id because LoadFrame is given a single number
// to find both by.
constexpr int kRes = 951;
constexpr ui::UINT kCmdPad5 = 4005;

class PadForm : public ui::FormView {
public:
    PadForm() : ui::FormView(kForm) {}
    std::vector<ui::UINT> commands;
    // Returns true only for the pad command and records it, so the vector gets one entry each time
    // that command is routed to this view.
    bool OnCmdMsg(ui::UINT id) override {
        if (id != kCmdPad5) return false;
        commands.push_back(id);
        return true;
    }
};

class UiAppLifetime : public qdtest::WinTest {};

TEST_F(UiAppLifetime, AcceleratorsWorkInEachOfTwoApplicationsInTurn) {
    // Qt reads this variable while QApplication is constructed, so it has to be set before the
    // loop. A platform already chosen by the caller is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Registered once, outside the loop: round two relies on the template, menu and accelerators
    // outliving the first application.
    ui::AddDialogTemplate(ui::DialogTemplate{kForm,
                                             "",
                                             100,
                                             40,
                                             "MS Sans Serif",
                                             8,
                                             ui::kDlgChild,
                                             {{ui::Kind::Edit, 10, "", 4, 4, 80, 12, ui::kAutoHScroll}}});
    ui::AddMenu(ui::MenuTemplate{kRes, {{"&File", 0, {{"&Pad", kCmdPad5, {}}}}}});
    ui::AddAccelerators(ui::AccelTable{kRes, {{0, ui::VK_NUMPAD0 + 5, kCmdPad5}}});
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // QApplication keeps references to argc and argv, so both must outlive app; they are
        // declared before it in the same round.
        int argc = 1;
        char name[] = "qd-test";
        char* argv[] = {name, nullptr};
        auto app = std::make_unique<QApplication>(argc, argv);
        ui::InstallHooks(false);
        {
            // The inner scope destroys the frame, then the document it was loaded with, while the
            // application still exists.
            ui::Document doc;
            ui::FrameWnd frame;
            ASSERT_TRUE(frame.LoadFrame(kRes, &doc, [] { return std::make_unique<PadForm>(); }));
            auto* form = dynamic_cast<PadForm*>(frame.GetActiveView());
            ASSERT_NE(form, nullptr);
            frame.InitialUpdateFrame(true);
            frame.Widget()->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(frame.Widget()));
            QWidget* edit = form->GetDlgItem(10)->Widget();
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_5, Qt::KeypadModifier);
            // Exactly one entry shows that the key became the command once in this round; the
            // empty text below shows that it was not typed as a 5 too.
            EXPECT_EQ(form->commands, std::vector<ui::UINT>{kCmdPad5});
            EXPECT_EQ(static_cast<QLineEdit*>(edit)->text(), "");
        }
        // Deferred deletions are run before app.reset(), because widgets must not outlive their
        // QApplication.
        ui::FlushDeletes();
        app.reset();
    }
}

}  // namespace
