// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/start_switches.h"

#include <algorithm>

namespace {

StartSwitches* g_switches = nullptr;

StartSwitches& BuiltIn() {
    static StartSwitches switches;
    return switches;
}

}  // namespace

StartSwitches& Switches() { return g_switches ? *g_switches : BuiltIn(); }

// Keeps only the pointer: the object must stay alive while installed.
void SetStartSwitches(StartSwitches* switches) { g_switches = switches; }

std::vector<std::string> CommandLineTokens(const std::string& commandLine) {
    std::vector<std::string> tokens;
    // Room for every token from the start: a token may hold a password,
    // and a growing list would leave copies of the short ones behind.
    tokens.reserve(static_cast<std::size_t>(std::count(commandLine.begin(), commandLine.end(), ' ')) + 1);
    std::size_t at = 0;
    while (at < commandLine.size()) {
        const std::size_t blank = commandLine.find(' ', at);
        const std::size_t end = blank == std::string::npos ? commandLine.size() : blank;
        if (end > at) tokens.push_back(commandLine.substr(at, end - at));
        at = end + 1;
    }
    return tokens;
}
