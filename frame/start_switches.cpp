/*
 * Gives the process one set of start-up switches, either an installed object or a built-in one,
 * and cuts command lines at blanks into tokens.
 */
#include "frame/start_switches.h"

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
    std::size_t at = 0;
    while (at < commandLine.size()) {
        const std::size_t blank = commandLine.find(' ', at);
        const std::size_t end = blank == std::string::npos ? commandLine.size() : blank;
        if (end > at) tokens.push_back(commandLine.substr(at, end - at));
        at = end + 1;
    }
    return tokens;
}
