// SPDX-License-Identifier: GPL-3.0-or-later
// The dialer as the program runs it, for tests of its windows: the
// application object starts the frame with the real sibling libraries and
// the simulated line, and message boxes and modal dialogs are answered by
// script.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "frame/main_frame.h"
#include "platform/line/sim/sim_provider.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_database.h"
#include "tests/support/ui_fixtures.h"

namespace qdtest {

// The running program; which database it logs in to is each test's own
// business.
class DialerTest : public UiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program with a command line; 0 when it runs.
    int Start(const std::string& line);
    CMainFrame* Frame() const;
    // Line events reach the frame through the event loop.
    static void Pump();
    // A text in a global atom, sent to the frame as the main application
    // sends it (the atom is the message's wParam); the frame's answer.
    win::LRESULT SendText(win::UINT msg, const std::string& text, win::LPARAM lParam = 0) const;

    line::sim::SimProvider* sim = nullptr;  // the program's line, once started
};

// On the demo database, made once for the test suite in dir_; the line
// simulator is not on the bus unless QD_LINE_SIM_BUS says so. Each test
// begins with no settings and no calling-card rows.
class DemoDialerTest : public DialerTest {
protected:
    static constexpr const char* kLogin = kDialerLogin;

    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    // Runs statements on the test database, outside the dialer.
    static void Sql(const std::vector<std::string>& statements) { RunSql(statements); }
    // Stores a setting of the demo user, outside the dialer.
    static void Setting(const std::string& key, const std::string& value);
    // The stored value of a setting; "<none>" when there is none.
    static std::string Stored(const std::string& key);
    // The first column of the first row a query gives; "<none>" without one.
    static std::string SelectText(const std::string& statement) { return qdtest::SelectText(statement); }

    static qdtest::TempFolder dir_;
};

}  // namespace qdtest
