// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own folder.
#include <climits>
#include <unistd.h>

#include <string>

#include "win_module.h"

namespace win {

std::string ProgramFolder() {
    char path[PATH_MAX] = {};
    // readlink writes no terminator, so the text is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    std::string text(path, static_cast<std::size_t>(length));
    const std::size_t slash = text.rfind('/');
    // "/opt/app/dialer" has its last slash at 8 and gives "/opt/app"; "/dialer" has it at 0 and
    // keeps one character, "/".
    return slash == std::string::npos ? std::string() : text.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace win
