#include "frame/start_switches.h"

namespace {

StartSwitches* g_switches = nullptr;

StartSwitches& BuiltIn() {
    static StartSwitches switches;
    return switches;
}

}  // namespace

StartSwitches& Switches() { return g_switches ? *g_switches : BuiltIn(); }

void SetStartSwitches(StartSwitches* switches) { g_switches = switches; }
