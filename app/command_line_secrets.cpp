// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line_secrets.h"

#include <string.h>

#include <cstring>
#include <string>

#include "database/sql_cursor.h"
#include "dialogs/login_dlg.h"
#include "frame/main_frame.h"

namespace {

// The piece [begin, end) of an argument; its password starts at the third
// part when runs of "/" separate the parts, as the log-in piece is split.
void HidePassword(char* begin, char* end) {
    if (end - begin < 2 || (begin[1] != 'L' && begin[1] != 'l')) return;
    if (CLoginDlg::IsAutoLoginSwitch(std::string(begin, end))) return;
    int parts = 0;
    bool inPart = false;
    for (char* p = begin; p < end; ++p) {
        if (*p == '/') {
            inPart = false;
            continue;
        }
        if (inPart) continue;
        inPart = true;
        if (++parts == 3) {
            std::memset(p, '\0', static_cast<std::size_t>(end - p));
            return;
        }
    }
}

}  // namespace

void HideLoginPasswords(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        char* arg = argv[i];
        if (arg == nullptr) continue;
        char* const end = arg + std::strlen(arg);
        // Blanks separate the pieces, also inside one argument.
        for (char* at = arg; at < end;) {
            char* blank = static_cast<char*>(std::memchr(at, ' ', static_cast<std::size_t>(end - at)));
            char* pieceEnd = blank ? blank : end;
            HidePassword(at, pieceEnd);
            at = pieceEnd + 1;
        }
    }
}

void VerifyStartLoginAhead(int argc, char** argv) {
    std::size_t length = 0;
    for (int i = 1; i < argc; ++i) length += argv[i] ? std::strlen(argv[i]) + 1 : 0;
    // The command line as the application joins it, grown in place so that
    // one wipe takes the password with it.
    std::string line;
    line.reserve(length);
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr) continue;
        if (!line.empty()) line += ' ';
        line += argv[i];
    }
    bool requested = false;
    std::string database, user, password;
    if (CMainFrame::ReadLoginSwitches(line, &requested, &database, &user, &password) && requested) {
        CSqlCursor::VerifyAhead(database.c_str(), user.c_str(), password.c_str());
    }
    explicit_bzero(password.data(), password.size());
    explicit_bzero(line.data(), line.size());
}
