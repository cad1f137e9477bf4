// SPDX-License-Identifier: GPL-3.0-or-later
// The settings library: each user's settings as rows of the product
// database's table usersettings (staff_rep, setting_key, setting_value), so
// that a user's settings follow them to any workstation. QMParseLogin opens
// the store with the database log-in of the log-in record; the other entry
// points read and write one user's values while it is open.
//
// The library keeps a connection of its own, through the process's one
// database client library (which the dialer's cursors use too, so a log-in
// verified by either is not checked again). A connection the program ended
// (DbShutdown ends every one) counts as a closed store.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "database/sql_row.h"
#include "platform/sqlclient/sqlclient.h"
#include "settings/settings_api.h"
#include "siblings/sql_text.h"

#define QM_EXPORT __attribute__((visibility("default")))

extern "C" {
QM_EXPORT int GetQMSettingFromDBInt(const char* user, const char* key, int defaultValue);
QM_EXPORT int GetQMSettingFromDB(const char* user, const char* key, const char* defaultValue, char* buffer,
                                 int bufferSize);
QM_EXPORT int SaveQMSettingToDB(const char* user, const char* key, const char* value);
QM_EXPORT int QMParseLogin(char* loginRecord);
QM_EXPORT int CloseQMParseDLL(void);
}

static_assert(std::is_same_v<decltype(&GetQMSettingFromDBInt), GetQMSettingFromDBIntFn>);
static_assert(std::is_same_v<decltype(&GetQMSettingFromDB), GetQMSettingFromDBFn>);
static_assert(std::is_same_v<decltype(&SaveQMSettingToDB), SaveQMSettingToDBFn>);
static_assert(std::is_same_v<decltype(&QMParseLogin), QMParseLoginFn>);
static_assert(std::is_same_v<decltype(&CloseQMParseDLL), CloseQMParseDLLFn>);

namespace {

using sqlclient::DbHandle;
using sqlclient::DbStatus;

// Column widths of usersettings.
constexpr std::size_t kMaxUser = 32;
constexpr std::size_t kMaxKey = 64;
constexpr std::size_t kMaxValue = 1024;

// Results of the entry points that report one.
constexpr int kOk = 0;
constexpr int kFailed = 1;

int AcceptAll() { return 1; }

// The open store: one connection, 0 while closed.
struct Store {
    bool clientReady = false;
    DbHandle handle = 0;
};
Store store;

void Close() {
    // A connection that will not close is given up on all the same: the
    // store counts as closed, and DbShutdown ends it at the latest.
    if (store.handle != 0) static_cast<void>(sqlclient::DbDisconnect(store.handle));
    store.handle = 0;
}

// After a failed statement: its transaction ends; a connection that is no
// longer there (the program shut the client down) closes the store.
void Forget(DbStatus status) {
    if (status == sqlclient::kDbBadHandle) {
        store.handle = 0;
        return;
    }
    // Only ends the transaction the statement left; the statement's own
    // failure is the one reported.
    static_cast<void>(sqlclient::DbCommit(store.handle));
}

// One field of the log-in record; false when it has no terminating zero
// within its 32 bytes.
bool ReadField(const char* record, std::size_t offset, std::string& out) {
    const char* field = record + offset;
    const std::size_t length = strnlen(field, kLoginFieldSize);
    if (length == kLoginFieldSize) return false;
    out.assign(field, length);
    return true;
}

// Overwrites a text that held a password before it is released.
void Wipe(std::string& text) {
    volatile char* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
    text.clear();
}

enum class Lookup { kFound, kAbsent, kError };

// Reads the stored value of one user's key into 'value' (whole, up to the
// column width).
Lookup ReadValue(const char* user, const char* key, std::string& value) {
    if (store.handle == 0) return Lookup::kError;
    std::string statement = "select setting_value from usersettings where staff_rep = ";
    if (!siblings::AppendLiteral(statement, user, kMaxUser)) return Lookup::kError;
    statement += " and setting_key = ";
    if (!siblings::AppendLiteral(statement, key, kMaxKey)) return Lookup::kError;

    if (const DbStatus s = sqlclient::DbExecute(store.handle, statement.c_str(), 0); s != sqlclient::kDbOk) {
        Forget(s);
        return Lookup::kError;
    }
    SqlRow row({SqlColumn::Text(kMaxValue)});
    const DbStatus fetched = row.Bind(store.handle) == sqlclient::kDbOk ? row.Fetch() : row.BindStatus();
    // Ends the reading's transaction; the value read stands whatever the
    // commit answers.
    static_cast<void>(sqlclient::DbCommit(store.handle));
    if (fetched == sqlclient::kDbNoMoreRows) return Lookup::kAbsent;
    if (fetched != sqlclient::kDbOk) return Lookup::kError;
    value = row.Text(1);
    return Lookup::kFound;
}

// Copies at most bufferSize - 1 characters of 'text' and a terminating zero.
void CopyCut(const char* text, std::size_t length, char* buffer, int bufferSize) {
    const std::size_t n = std::min(length, static_cast<std::size_t>(bufferSize) - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}

// A whole decimal text with an optional sign that fits 32 bits.
bool ParseInt(const std::string& text, int& out) {
    // strtol would skip leading blanks; a stored integer has none.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size()) return false;
    if (value < INT32_MIN || value > INT32_MAX) return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace

// The stored value of the user's key as an integer; the default when the
// store is closed, the key is not stored, or its value is not a decimal
// integer.
int GetQMSettingFromDBInt(const char* user, const char* key, int defaultValue) {
    std::string value;
    int result = 0;
    if (ReadValue(user, key, value) == Lookup::kFound && ParseInt(value, result)) return result;
    return defaultValue;
}

// 0 and the stored value in 'buffer', cut to bufferSize - 1 characters when
// it is longer (the callers' buffers are the limit of what they read back).
// Otherwise nonzero: no value; the buffer then holds the default when one is
// given, else an empty text. Nothing is ever written past bufferSize bytes,
// and nothing at all without a buffer.
int GetQMSettingFromDB(const char* user, const char* key, const char* defaultValue, char* buffer, int bufferSize) {
    if (buffer == nullptr || bufferSize <= 0) return kFailed;
    std::string value;
    if (ReadValue(user, key, value) == Lookup::kFound) {
        CopyCut(value.data(), value.size(), buffer, bufferSize);
        return kOk;
    }
    if (defaultValue != nullptr)
        CopyCut(defaultValue, strnlen(defaultValue, static_cast<std::size_t>(bufferSize)), buffer, bufferSize);
    else
        buffer[0] = '\0';
    return kFailed;
}

// Stores the value exactly as given for the user's key, replacing an earlier
// one. Nonzero, storing nothing, when the store is closed, a text is missing
// or longer than its column, or the database refuses the write.
int SaveQMSettingToDB(const char* user, const char* key, const char* value) {
    if (store.handle == 0) return kFailed;
    std::string statement = "insert into usersettings (staff_rep, setting_key, setting_value) values (";
    if (!siblings::AppendLiteral(statement, user, kMaxUser)) return kFailed;
    statement += ", ";
    if (!siblings::AppendLiteral(statement, key, kMaxKey)) return kFailed;
    statement += ", ";
    if (!siblings::AppendLiteral(statement, value, kMaxValue)) return kFailed;
    statement +=
        ") on conflict (staff_rep, setting_key) do update set setting_value = "
        "excluded.setting_value";
    if (const DbStatus s = sqlclient::DbExecute(store.handle, statement.c_str(), 0); s != sqlclient::kDbOk) {
        Forget(s);
        return kFailed;
    }
    return sqlclient::DbCommit(store.handle) == sqlclient::kDbOk ? kOk : kFailed;
}

// Opens the store with the database, user and password fields of the log-in
// record (the server field names where that database lives; the client
// library's own configuration maps the database name to its server). A store
// already open is closed first. 0: the store is open and its table readable.
int QMParseLogin(char* loginRecord) {
    Close();
    if (loginRecord == nullptr) return kFailed;
    std::string database, user, password;
    if (!ReadField(loginRecord, kLoginDatabase, database) || !ReadField(loginRecord, kLoginUser, user) ||
        !ReadField(loginRecord, kLoginPassword, password))
        return kFailed;
    // The connect text separates its parts with "/": a database or user name
    // holding one would shift the parts.
    if (database.empty() || user.empty() || database.find('/') != std::string::npos ||
        user.find('/') != std::string::npos) {
        Wipe(password);
        return kFailed;
    }
    if (!store.clientReady) {
        // Calling it again is harmless, and a client that did not start
        // fails the connect below.
        static_cast<void>(sqlclient::DbInit(AcceptAll));
        store.clientReady = true;
    }
    std::string connectText = database + "/" + user + "/" + password;
    Wipe(password);
    DbHandle handle = 0;
    const DbStatus connected = sqlclient::DbConnect(&handle, connectText.c_str(), 0);
    Wipe(connectText);
    if (connected != sqlclient::kDbOk || handle == 0) return kFailed;

    // The store counts as open only when its table can be read.
    const DbStatus probed = sqlclient::DbExecute(handle, "select setting_value from usersettings where 1 = 0", 0);
    // The probe's transaction ends here; only the probe's answer counts.
    static_cast<void>(sqlclient::DbCommit(handle));
    if (probed != sqlclient::kDbOk) {
        // Refused either way: a disconnect that fails leaves nothing to do.
        static_cast<void>(sqlclient::DbDisconnect(handle));
        return kFailed;
    }
    store.handle = handle;
    return kOk;
}

// Closes the store; later reads give the defaults and writes fail.
int CloseQMParseDLL(void) {
    Close();
    return kOk;
}
