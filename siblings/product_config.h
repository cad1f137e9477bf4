// SPDX-License-Identifier: GPL-3.0-or-later
// The product's configuration file, as the security library reads it: lines
// of "Key = Value" (keys in any case; blank lines and lines starting with '#'
// or ';' ignored). The system file /etc/quillmont/quillmont.conf is read
// first, then the user's $XDG_CONFIG_HOME/quillmont/quillmont.conf (default
// ~/.config/quillmont/quillmont.conf), whose values take precedence. When
// QD_CONFIG_FILE is set, that one file is read instead (none when empty).
//
// Keys: Server (the database server's name), and for a log-in given by the
// configuration Database, User and Password. A password is taken only from a
// file that is the user's own and readable by nobody else.
#pragma once

#include <string>

namespace siblings {

struct ProductConfig {
    std::string server;  // empty: none named
    std::string database;
    std::string user;
    std::string password;
    bool hasPassword = false;
};

// Reads one file into 'config', keeping what it already holds for the keys
// the file does not give. False when there is none or the configuration
// files' reader refuses it (not a regular file, too large, unreadable:
// traced).
bool ReadConfigFile(const std::string& path, ProductConfig& config);

// Takes the keys of a configuration file's text into 'config'; a password
// only when the file may hold one.
void ParseConfigText(const std::string& text, bool mayHoldPassword, ProductConfig& config);

// Reads the configuration files as described above.
ProductConfig ReadProductConfig();

}  // namespace siblings
