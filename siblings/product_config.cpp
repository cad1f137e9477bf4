// SPDX-License-Identifier: GPL-3.0-or-later
#include "siblings/product_config.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "platform/files/config_file.h"
#include "platform/sqlclient/sqlclient.h"

namespace siblings {

namespace {

constexpr const char* kSystemFile = "/etc/quillmont/quillmont.conf";

std::string Trim(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Gives an empty path when neither variable helps, which the caller takes as no user file. A
// relative XDG_CONFIG_HOME is passed over in favour of HOME.
std::string UserFile() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/') return std::string(configHome) + "/quillmont/quillmont.conf";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') return {};
    return std::string(home) + "/.config/quillmont/quillmont.conf";
}

}  // namespace

bool ReadConfigFile(const std::string& path, ProductConfig& config) {
    files::ConfigText file;
    const files::ConfigRead read = files::ReadConfigFile(path, &file);
    if (read != files::ConfigRead::kRead) {
        // A missing file is normal and stays silent; any other refusal is traced. Either way
        // config is left untouched.
        if (read != files::ConfigRead::kMissing)
            sqlclient::DbTrace(("product config: " + files::ConfigProblem(path, read) + "; not used\n").c_str());
        return false;
    }
    // A file may hold a password only when it belongs to the user running
    // the program and neither its group nor others may read or write it.
    ParseConfigText(file.text, file.ownerOnly, config);
    std::fill(file.text.begin(), file.text.end(), '\0');
    return true;
}

void ParseConfigText(const std::string& text, bool mayHoldPassword, ProductConfig& config) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';') continue;
        // The split is at the first '=', so "User = a=b" gives the value "a=b". A '#' after the
        // value is not a comment but part of it.
        const std::size_t equals = trimmed.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = Lower(Trim(trimmed.substr(0, equals)));
        const std::string value = Trim(trimmed.substr(equals + 1));
        if (key == "server") {
            config.server = value;
        } else if (key == "database") {
            config.database = value;
        } else if (key == "user") {
            // Without permission, a password line falls through every branch and is dropped like
            // an unknown key.
            config.user = value;
        } else if (key == "password" && mayHoldPassword) {
            config.password = value;
            // Set even for an empty value, so "Password =" differs from no password line at all.
            config.hasPassword = true;
        }
    }
    std::fill(line.begin(), line.end(), '\0');
}

ProductConfig ReadProductConfig() {
    ProductConfig config;
    // Set but empty is not the same as unset: it skips both standard files and returns the empty
    // configuration.
    if (const char* only = std::getenv("QD_CONFIG_FILE"); only != nullptr) {
        if (only[0] != '\0') ReadConfigFile(only, config);
        return config;
    }
    ReadConfigFile(kSystemFile, config);
    // Must come second, since later values overwrite earlier ones: a system file with Server = a
    // and Database = b, then a user file with Server = c, gives c and b. An empty "Server =" here
    // also replaces the system's name.
    if (const std::string user = UserFile(); !user.empty()) ReadConfigFile(user, config);
    return config;
}

}  // namespace siblings
