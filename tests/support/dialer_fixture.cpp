// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/dialer_fixture.h"

#include <unistd.h>

#include <cstdlib>

#include "app/dialer_app.h"
#include "database/sql_cursor.h"
#include "database/sql_cursor_testing.h"
#include "platform/line/line.h"
#include "platform/line/line_testing.h"
#include "tests/support/temp_folder.h"

namespace qdtest {

namespace fs = std::filesystem;

// Runs the dialer's application object inside a test and resets the global state it shares with
// other tests. SetUp clears the line, the remembered log-in and the start-up window values; Start
// then launches the program, and TearDown shuts it down before resetting the line. The demo
// variant adds one database per suite, emptied of settings before each test.
void DialerTest::SetUp() {
    line::ResetForTests();
    UiTest::SetUp();
    setenv("QD_SIBLING_DIR", REAL_SIBLINGS_DIR, 1);
    ForgetCursorLoginForTests();
    theApp.startHidden = 0;
    theApp.parentWindow = {};
    theApp.cmdShow = win::SW_SHOWNORMAL;
}

void DialerTest::TearDown() {
    theApp.Shutdown();
    line::ResetForTests();
    UiTest::TearDown();
}

int DialerTest::Start(const std::string& line) {
    const int rc = theApp.Start(line);
    // Read after the program has started, since starting is what sets up its line.
    sim = line::sim::Current();
    return rc;
}

// Null when there is no main window or it is of another type; SendText uses the result unchecked,
// so it needs a running program.
CMainFrame* DialerTest::Frame() const { return dynamic_cast<CMainFrame*>(theApp.MainWnd()); }

win::LRESULT DialerTest::SendText(win::UINT msg, const std::string& text, win::LPARAM lParam) const {
    const win::ATOM atom = win::GlobalAddAtom(text.c_str());
    const win::LRESULT result = win::SendMessage(Frame()->Handle(), msg, atom, lParam);
    // SendMessage returns only after the frame has handled the message, so the atom can go now; a
    // posted message would still need it.
    win::GlobalDeleteAtom(atom);
    return result;
}

void DialerTest::Pump() {
    win::RunPending();
    ProcessEvents();
}

qdtest::TempFolder DemoDialerTest::dir_;

void DemoDialerTest::SetUpTestSuite() {
    dir_ = qdtest::TempFolder("qd-dialer");
    // A value already in the environment is kept.
    if (!std::getenv("QD_LINE_SIM_BUS")) setenv("QD_LINE_SIM_BUS", "0", 1);
    unsetenv("QD_LINE_SIM_CONFIG");
    ASSERT_TRUE(MakeDemoDatabase(dir_.Path()));
}

void DemoDialerTest::TearDownTestSuite() { dir_.Remove(); }

void DemoDialerTest::SetUp() {
    DialerTest::SetUp();
    Sql({"delete from usersettings", "delete from dfltphone"});
}

void DemoDialerTest::Setting(const std::string& key, const std::string& value) {
    RunSql(SettingStatements("DEMO", key, value));
}

std::string DemoDialerTest::Stored(const std::string& key) { return SelectText(SettingQuery("DEMO", key)); }

}  // namespace qdtest
