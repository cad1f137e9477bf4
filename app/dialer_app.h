// The application object: one global instance, theApp, holding what lives
// for the whole run: the start-up switches, the sibling-library entry points,
// the log-in record and the two settings flags.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/ui.h"
#include "platform/win/win.h"
#include "settings/settings_api.h"

class CDialerApp : public ui::App {
public:
    CDialerApp();

    int startHidden = 0;
    win::HWND parentWindow = 0;
    SettingsApi settingsApi;
    char loginRecord[kLoginRecordSize] = {};
    unsigned char settingsOpen = 0;
    unsigned char librariesLoaded = 0;
    ui::SingleDocTemplate* docTemplate = nullptr;   // owned by the application base

    // Registers the window class "DOVODIDO"; false stops the program (exit code -1).
    bool InitApplication() override;
    // Common controls, command line, document template, show state, new document.
    bool InitInstance() override;
    int ExitInstance() override;

    // Reads /H and /P from the command line (the text after the program name).
    int ParseCommandLine(const std::string& commandLine);

    // The command map: About, and the framework's new and open.
    bool OnCmdMsg(win::UINT id) override;
    void OnAppAbout();

    // The login record's user field: the owner of every per-user setting.
    const char* RecordUser() const { return loginRecord + kLoginUser; }
};

extern CDialerApp theApp;

// The window class other programs find the dialer by.
inline constexpr const char* kDialerClassName = "DOVODIDO";
