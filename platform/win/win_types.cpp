// SPDX-License-Identifier: GPL-3.0-or-later
#include "win_types.h"

#include <cstdio>
#include <ostream>

namespace win {

// Writes the number through a local buffer, leaving the stream's base and fill untouched.
std::ostream& PrintHandle(std::ostream& out, std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
    return out << text;
}

}  // namespace win
