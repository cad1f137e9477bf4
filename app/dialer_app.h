// The application object: one global instance, theApp, holding what lives
// for the whole run: the start-up switches, the sibling-library entry points,
// the log-in record and the two settings flags.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/win.h"
#include "settings/settings_api.h"

class CDialerApp {
public:
    CDialerApp();

    int startHidden = 0;
    win::HWND parentWindow = 0;
    SettingsApi settingsApi;
    char loginRecord[kLoginRecordSize] = {};
    unsigned char settingsOpen = 0;
    unsigned char librariesLoaded = 0;
    void* docTemplate = nullptr;

    // Reads /H and /P from the command line (the text after the program name).
    int ParseCommandLine(const std::string& commandLine);

    // The login record's user field: the owner of every per-user setting.
    const char* RecordUser() const { return loginRecord + kLoginUser; }
};

extern CDialerApp theApp;
