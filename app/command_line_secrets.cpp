#include "app/command_line_secrets.h"

#include <strings.h>

#include <cstring>

namespace {

// The piece [begin, end) of an argument; its password starts at the third
// part when runs of "/" separate the parts, as the log-in piece is split.
void HidePassword(char* begin, char* end) {
    if (end - begin < 2 || (begin[1] != 'L' && begin[1] != 'l')) return;
    if (end - begin == 6 && ::strncasecmp(begin, "/Login", 6) == 0) return;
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
