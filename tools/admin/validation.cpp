// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/admin/admin_backend.h"

#include "platform/sqlclient/admin.h"

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool IsValidPassword(const std::string& password) {
    if (password.size() < 2 || password.size() > 31) return false;
    // Bytes beyond ASCII (letters such as "ü" in UTF-8) are allowed; only
    // blanks, control characters and the log-in separators are not.
    for (unsigned char c : password) {
        if (c <= ' ' || c == 0x7F || c == '/' || c == '~') return false;
    }
    return true;
}

bool IsValidPgDatabaseName(const std::string& name) {
    // The server would take 63; a log-in's database field holds fewer.
    if (name.empty() || name.size() > sqlclient::kMaxDatabaseNameLength || !(name[0] >= 'a' && name[0] <= 'z'))
        return false;
    for (char c : name) {
        if (!(c >= 'a' && c <= 'z') && !IsDigit(c) && c != '_') return false;
    }
    return true;
}

std::string UpperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}
