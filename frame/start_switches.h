// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up switches the application object reads from its command line
// and the frame acts on: /H (start hidden) and /P<window> (the main
// application's window). The application object holds them and installs
// them here, so the frame reaches them without linking the application.
#pragma once

#include <string>
#include <vector>

#include "platform/win/win_types.h"

struct StartSwitches {
    int startHidden = 0;
    win::HWND parentWindow = {};
};

// The switches of this process: the ones installed, else built-in zeros.
StartSwitches& Switches();
// Installs the switches the call above gives; null restores the built-in ones.
void SetStartSwitches(StartSwitches* switches);

// The tokens of a command line as the application object and the frame read
// them: separated by blanks only (runs of blanks give no empty tokens); a
// tab or a line break belongs to its token. Tokens are taken whole, however
// long.
std::vector<std::string> CommandLineTokens(const std::string& commandLine);
