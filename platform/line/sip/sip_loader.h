// SPDX-License-Identifier: GPL-3.0-or-later
// The SIP provider's module as the line layer opens it (sip_module.h).
#pragma once

#include <string>
#include <vector>

#include "platform/line/sip/sip_module.h"

namespace line::sip {

// Where the module is looked for, in order: only the folder
// QD_LINE_MODULE_DIR names when it is set; else the program's own folder,
// then the folder the build puts the module in.
std::vector<std::string> ModuleFolders();

// The process's own trace sink, message boxes and line layer, as the
// module is given them.
const Host& DialerHost();

// Opens the module found in ModuleFolders() and hands it the host (kept
// for the rest of the run); its factories, or null with the reason in *why.
const Module* OpenModule(const Host& host, std::string* why);

// The module's factories, the module opened (RTLD_NOW | RTLD_LOCAL) at the
// first call and kept for the rest of the run; null when it is missing or
// broken, which the first call traces.
const Module* LoadModule();

}  // namespace line::sip
