// SPDX-License-Identifier: GPL-3.0-or-later
// Test support for windows: a Qt application on the offscreen platform with
// a fixed font, and a script of expected modal dialogs. A modal dialog the
// script does not expect fails the running test.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "platform/ui/ui_testing.h"
#include "tests/support/fixtures.h"

namespace qdtest {

// Makes the one Qt application of the test program (offscreen unless
// QT_QPA_PLATFORM says otherwise) with DejaVu Sans as its font.
void EnsureQtApp();
// Runs Qt's pending events for about ms milliseconds (at least once).
void ProcessEvents(int ms = 0);

// One expected modal dialog: which one (template id, or title when the id
// is 0), what the "user" does in it, and the button pressed at the end (0:
// the action ends the dialog itself).
struct ExpectedDialog {
    int templateId = 0;
    std::string title;
    std::function<void(ui::Dialog&)> act;
    int press = win::IDOK;
};

class ScriptedDialogs : public ui::ModalHook {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;
    void Expect(int templateId, int press = win::IDOK, std::function<void(ui::Dialog&)> act = {});
    void ExpectTitle(const std::string& title, int press = win::IDOK, std::function<void(ui::Dialog&)> act = {});
    void RunModal(ui::Dialog& dialog) override;
    // Template ids of the dialogs that opened, in order.
    const std::vector<int>& Shown() const { return shown_; }
    bool Done() const { return script_.empty(); }

private:
    std::deque<ExpectedDialog> script_;
    std::vector<int> shown_;
};

// Window test fixture: the window layer's fixture (message-box script,
// trace capture, manual clock), a Qt application, the UI layer's hooks and
// a modal-dialog script.
class UiTest : public WinTest {
protected:
    void SetUp() override;
    void TearDown() override;
    ScriptedDialogs* dialogs = nullptr;  // names ownedDialogs_

private:
    std::unique_ptr<ScriptedDialogs> ownedDialogs_;
};

}  // namespace qdtest
