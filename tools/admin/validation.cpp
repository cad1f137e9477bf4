#include "tools/admin/admin_backend.h"

namespace {
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool IsValidAccountName(const std::string& name) {
    if (name.size() < 2 || name.size() > 31 || !IsLetter(name[0])) return false;
    for (char c : name) {
        if (!IsLetter(c) && !IsDigit(c) && c != '_') return false;
    }
    return true;
}

bool IsValidPassword(const std::string& password) {
    if (password.size() < 2 || password.size() > 31) return false;
    for (char c : password) {
        if (c <= ' ' || c == 0x7F || c == '/' || c == '~') return false;
    }
    return true;
}

bool IsValidPgDatabaseName(const std::string& name) {
    if (name.empty() || name.size() > 63 || !(name[0] >= 'a' && name[0] <= 'z')) return false;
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
