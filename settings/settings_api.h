// SPDX-License-Identifier: GPL-3.0-or-later
// The per-user settings store is reached through the product's two sibling
// libraries (the settings library and the security library), loaded at run
// time. These are their seven entry points, kept by the application object.
#pragma once

#include <cstddef>

// The settings calls work only while the store is open (QMParseLogin gave
// 0); otherwise reads give the default or "no value" and saves fail.
// GetQMSettingFromDB returns 0 with the value in the buffer, cut to
// bufferSize - 1 characters when longer; nonzero means no value. Saves store
// the text exactly as given and refuse (nonzero) a value over 1024
// characters, a key over 64 or a user over 32.
extern "C" {
typedef int (*GetQMSettingFromDBIntFn)(const char* user, const char* key, int defaultValue);
typedef int (*GetQMSettingFromDBFn)(const char* user, const char* key, const char* defaultValue, char* buffer,
                                    int bufferSize);
typedef int (*SaveQMSettingToDBFn)(const char* user, const char* key, const char* value);
typedef int (*QMParseLoginFn)(char* loginRecord);
typedef int (*CloseQMParseDLLFn)(void);
typedef unsigned char (*GetLoginInfoFn)(char* loginRecord);
typedef unsigned char (*GetServerNameFromRegistryFn)(char* loginRecord);
}

// The log-in record: four 32-byte zero-terminated texts.
inline constexpr std::size_t kLoginFieldSize = 32;
inline constexpr std::size_t kLoginRecordSize = 128;
inline constexpr std::size_t kLoginServer = 0;
inline constexpr std::size_t kLoginDatabase = 32;
inline constexpr std::size_t kLoginUser = 64;
inline constexpr std::size_t kLoginPassword = 96;

struct SettingsApi {
    GetQMSettingFromDBIntFn GetQMSettingFromDBInt = nullptr;
    GetQMSettingFromDBFn GetQMSettingFromDB = nullptr;
    SaveQMSettingToDBFn SaveQMSettingToDB = nullptr;
    QMParseLoginFn QMParseLogin = nullptr;
    CloseQMParseDLLFn CloseQMParseDLL = nullptr;
    GetLoginInfoFn GetLoginInfo = nullptr;
    GetServerNameFromRegistryFn GetServerNameFromRegistry = nullptr;
};
