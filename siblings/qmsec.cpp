// SPDX-License-Identifier: GPL-3.0-or-later
// The security library: the log-in information of the product's
// configuration file. GetServerNameFromRegistry names the database server
// (the local server when the configuration names none); GetLoginInfo gives
// a whole log-in only when the configuration holds one.

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/sqlclient/sqlclient.h"
#include "settings/settings_api.h"
#include "siblings/product_config.h"

#define QM_EXPORT __attribute__((visibility("default")))

extern "C" {
QM_EXPORT unsigned char GetLoginInfo(char* loginRecord);
QM_EXPORT unsigned char GetServerNameFromRegistry(char* loginRecord);
}

static_assert(std::is_same_v<decltype(&GetLoginInfo), GetLoginInfoFn>);
static_assert(std::is_same_v<decltype(&GetServerNameFromRegistry), GetServerNameFromRegistryFn>);

namespace {

bool Fits(const std::string& text) { return text.size() < kLoginFieldSize; }

void PutField(char* record, std::size_t offset, const std::string& text) {
    std::memset(record + offset, 0, kLoginFieldSize);
    std::memcpy(record + offset, text.data(), text.size());
}

std::string ServerName(const siblings::ProductConfig& config) {
    return config.server.empty() ? std::string(sqlclient::kLocalServer) : config.server;
}

}  // namespace

// Always 0: the caller goes on to ask for the server name. When the
// configuration gives a whole log-in (database, user and a password from a
// private file, each fitting its field), all four fields of the record are
// filled; otherwise the record is left as it is.
unsigned char GetLoginInfo(char* loginRecord) {
    if (loginRecord == nullptr) return 0;
    siblings::ProductConfig config = siblings::ReadProductConfig();
    const std::string server = ServerName(config);
    if (!config.database.empty() && !config.user.empty() && config.hasPassword && Fits(server) &&
        Fits(config.database) && Fits(config.user) && Fits(config.password)) {
        PutField(loginRecord, kLoginServer, server);
        PutField(loginRecord, kLoginDatabase, config.database);
        PutField(loginRecord, kLoginUser, config.user);
        PutField(loginRecord, kLoginPassword, config.password);
    }
    std::fill(config.password.begin(), config.password.end(), '\0');
    return 0;
}

// Nonzero with the server field filled: the configured server, else the
// local one. 0, leaving the record alone, when the configured name does not
// fit the field (a cut name would name another server).
unsigned char GetServerNameFromRegistry(char* loginRecord) {
    if (loginRecord == nullptr) return 0;
    const siblings::ProductConfig config = siblings::ReadProductConfig();
    const std::string server = ServerName(config);
    if (!Fits(server)) return 0;
    PutField(loginRecord, kLoginServer, server);
    return 1;
}
