// SPDX-License-Identifier: GPL-3.0-or-later
// The per-user settings session: the sibling libraries' entry points, the
// log-in record and the two flags. The application object holds it for the
// whole run and installs it here, so the settings store and the telephony
// engine reach it without linking the application.
#pragma once

#include "settings/settings_api.h"

struct SettingsSession {
    SettingsApi settingsApi;
    char loginRecord[kLoginRecordSize] = {};
    unsigned char settingsOpen = 0;
    unsigned char librariesLoaded = 0;

    // The login record's user field: the owner of every per-user setting.
    const char* RecordUser() const { return loginRecord + kLoginUser; }
};

// The session of this process: the one installed, else a built-in empty one
// (store closed, no entry points).
SettingsSession& Settings();
// Installs the session the calls above use; null restores the built-in one.
void SetSettingsSession(SettingsSession* session);
