// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of programs on the session bus: this test program joins a private
// bus with the window layer's bus bridge plugged in, so that it reaches the
// windows of the quillmont-peer processes it starts as the dialer reaches
// the main application's.
#pragma once

#include <QStringList>

#include <string>

#include "platform/bus/window_bus.h"
#include "tests/support/fixtures.h"
#include "tests/support/peer_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_database.h"

namespace qdtest {

// This program's private session bus, shared by the test suites that need
// one: the first call starts the bus daemon and points
// DBUS_SESSION_BUS_ADDRESS at it (a Qt core application is made if there is
// none: the daemon is a child process), later calls find it running; false
// when no daemon starts. StopTestBus ends it (a suite's TearDownTestSuite).
bool StartTestBus();
void StopTestBus();
// The window layer's bus bridge on that bus, made at the first call for the
// program's life (a process keeps its first bus connection); null when no
// bus or no bridge starts.
bus::WindowBus* TestWindowBus();
// Plugs that bridge into the window layer, so that this program's windows
// and atoms are on the bus; false without one. The window layer's reset
// (WinTest::SetUp) unplugs it, so each test joins again.
bool JoinWindowBus();

// A method of the line simulator of the dialer on this test's bus, called
// with busctl --user the way its documentation shows; busctl's output.
std::string SimulatorCall(const QStringList& args);

class WindowBusTest : public WinTest {
protected:
    // A Qt application for the bus, and the private bus; the test is
    // skipped when no bus daemon starts.
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    // Starts a listening peer; its window.
    win::HWND StartPeer(ChildProcess& peer, const QStringList& options = {});

    static bus::WindowBus* bus_;  // TestWindowBus(), once the first test has joined

private:
    static bool busStarted_;
};

// The same with the dialer's database (MakeDialerDatabase) in a data folder
// of the test suite's own, which the dialers a test starts inherit.
class DialerBusTest : public WindowBusTest {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    static TempFolder dir_;
};

}  // namespace qdtest
