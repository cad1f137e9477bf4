// SPDX-License-Identifier: GPL-3.0-or-later
// Test fixtures shared by all test programs: a script of expected message
// boxes, a capture of the trace texts, and a fresh window layer per test.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win/win.h"
#include "platform/win/win_testing.h"

namespace qdtest {

// The database client library's callback (DbInit) as the dialer gives it:
// it accepts.
int Accept();

// One expected message box and the button the "user" presses.
struct ExpectedBox {
    std::string text;
    std::string caption;  // empty: any caption
    win::UINT type = 0;   // 0xFFFFFFFF: any type
    int answer = win::IDOK;
};

// Answers message boxes from a script. A box the script does not expect,
// or one whose text differs, fails the running test; boxes left unanswered
// at the end fail it too.
class ScriptedPrompter : public win::Prompter {
public:
    ScriptedPrompter();
    ~ScriptedPrompter() override;
    void Expect(const std::string& text, int answer = win::IDOK, const std::string& caption = "",
                win::UINT type = 0xFFFFFFFF);
    int Ask(win::HWND owner, const std::string& text, const std::string& caption, win::UINT type) override;
    const std::vector<ExpectedBox>& Shown() const { return shown_; }
    bool Done() const { return script_.empty(); }

private:
    std::deque<ExpectedBox> script_;
    std::vector<ExpectedBox> shown_;
};

// Collects every trace text while it lives; keeps standard error quiet.
class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    const std::vector<std::string>& Lines() const { return lines_; }
    bool Contains(const std::string& text) const;
    int Count(const std::string& text) const;
    void Clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
};

// Base fixture: resets the window layer before and after each test and
// installs a script prompter and a trace capture.
class WinTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Made fresh for each test; the plain pointers only name them.
    ScriptedPrompter* boxes = nullptr;
    TraceCapture* trace = nullptr;
    win::ManualClock clock{1700000000};

private:
    std::unique_ptr<ScriptedPrompter> ownedBoxes_;
    std::unique_ptr<TraceCapture> ownedTrace_;
};

}  // namespace qdtest
