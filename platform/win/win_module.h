// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own file, as the desktop's GetModuleFileName gives it: where
// the dialer looks for the libraries and modules it loads at run time.
#pragma once

#include <string>

namespace win {

// The folder of the running program ("/" for a program at the root), or
// empty when it cannot be read.
std::string ProgramFolder();

}  // namespace win
