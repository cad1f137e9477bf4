// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fixtures.h"

#include <algorithm>

namespace qdtest {

// Runs each test against a queue of expected message boxes and a record of trace texts. Expect
// adds to the end of the queue and Ask takes from its front, reporting differences as failures
// without stopping the test. WinTest::SetUp builds both helpers anew, and TearDown destroys them
// while the test still counts as running, so boxes left in the queue are charged to that test.
int Accept() { return 1; }

ScriptedPrompter::ScriptedPrompter() { win::SetPrompter(this); }

ScriptedPrompter::~ScriptedPrompter() {
    win::SetPrompter(nullptr);
    for (const ExpectedBox& e : script_) ADD_FAILURE() << "message box never shown: \"" << e.text << "\"";
}

void ScriptedPrompter::Expect(const std::string& text, int answer, const std::string& caption, win::UINT type) {
    script_.push_back(ExpectedBox{text, caption, type, answer});
}

int ScriptedPrompter::Ask(win::HWND, const std::string& text, const std::string& caption, win::UINT type) {
    // Recorded before any check, so an unexpected box is listed too; its answer then stays 0,
    // whatever is returned.
    shown_.push_back(ExpectedBox{text, caption, type, 0});
    if (script_.empty()) {
        ADD_FAILURE() << "unexpected message box: \"" << text << "\" caption \"" << caption << "\"";
        // The mask leaves out icon and default-button bits, so a yes/no box with an icon still
        // gets No.
        return (type & win::MB_TYPEMASK) == win::MB_YESNO ? win::IDNO : win::IDOK;
    }
    ExpectedBox e = script_.front();
    // The entry is used up, and its answer given, even when the checks below fail.
    script_.pop_front();
    EXPECT_EQ(e.text, text) << "message box text";
    if (!e.caption.empty()) {
        EXPECT_EQ(e.caption, caption) << "message box caption of \"" << text << "\"";
    }
    if (e.type != 0xFFFFFFFF) {
        EXPECT_EQ(e.type, type) << "message box type of \"" << text << "\"";
    }
    shown_.back().answer = e.answer;
    return e.answer;
}

TraceCapture::TraceCapture() {
    win::SetTraceToStderr(false);
    win::SetTraceObserver([this](std::string_view t) { lines_.emplace_back(t); });
}

TraceCapture::~TraceCapture() {
    win::SetTraceObserver(nullptr);
    win::SetTraceToStderr(true);
}

bool TraceCapture::Contains(const std::string& text) const { return Count(text) > 0; }

int TraceCapture::Count(const std::string& text) const {
    // Whole texts are compared: "line open" does not count for "line".
    return static_cast<int>(std::count(lines_.begin(), lines_.end(), text));
}

void WinTest::SetUp() {
    win::ResetForTests();
    ownedBoxes_ = std::make_unique<ScriptedPrompter>();
    ownedTrace_ = std::make_unique<TraceCapture>();
    boxes = ownedBoxes_.get();
    trace = ownedTrace_.get();
    win::SetClock(&clock);
}

void WinTest::TearDown() {
    trace = nullptr;
    boxes = nullptr;
    ownedTrace_.reset();
    ownedBoxes_.reset();
    win::ResetForTests();
}

}  // namespace qdtest
