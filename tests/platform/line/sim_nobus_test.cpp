// SPDX-License-Identifier: GPL-3.0-or-later
// The line simulator without a session bus: the line works, and one trace
// line says that the simulator's bus control is off.
#include <QCoreApplication>

#include <cstdlib>
#include <memory>

#include "platform/line/line.h"
#include "platform/line/sim/sim_provider.h"
#include "tests/support/fixtures.h"

namespace {

class SimWithoutBus : public qdtest::WinTest {};

TEST_F(SimWithoutBus, TracesOnceThatItsBusControlIsOff) {
    // No bus to reach, and no display to start one from.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qd-no-session-bus", 1);
    unsetenv("DISPLAY");
    unsetenv("QD_LINE_SIM_BUS");
    unsetenv("QD_LINE_SIM_CONFIG");
    int argc = 1;
    char name[] = "qd-test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    std::unique_ptr<line::Provider> provider = line::sim::CreateFromEnvironment();
    auto* sim = dynamic_cast<line::sim::SimProvider*>(provider.get());
    ASSERT_NE(sim, nullptr);
    EXPECT_FALSE(sim->BusActive());
    EXPECT_EQ(trace->Count("Line simulator: no session bus; its bus control is off.\n"), 1);
    provider.reset();
}

}  // namespace
