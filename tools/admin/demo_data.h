// SPDX-License-Identifier: GPL-3.0-or-later
// Demo contents for a new database: persons, companies and their numbers,
// calling-card rows for two users and a month of calls ending today.
#pragma once

#include <ctime>
#include <string>
#include <vector>

// The staff members the demo call history belongs to.
inline constexpr const char* kDemoUsers[] = {"DEMO", "FRONTDESK"};

// Insert statements, texts by the literal rule; call dates "m/d/yyyy" and
// times "h:m" as the dialer writes them, counted back from `today`.
std::vector<std::string> DemoDataStatements(std::time_t today);
