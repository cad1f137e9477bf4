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

namespace qdtest {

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

    static bus::WindowBus* bus_;  // made at the first test, for the program's life

private:
    static PrivateBus privateBus_;
    static bool busStarted_;
};

}  // namespace qdtest
