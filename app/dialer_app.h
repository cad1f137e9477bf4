// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: one global instance, theApp, holding what lives
// for the whole run: the start-up switches, the sibling-library entry points,
// the log-in record and the two settings flags.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/messages.h"  // kDialerClassName
#include "frame/start_switches.h"
#include "platform/ui/ui.h"
#include "platform/win/win.h"
#include "settings/settings_session.h"

// The start-up switches (startHidden, parentWindow) and the settings session
// (settingsApi, loginRecord, settingsOpen, librariesLoaded, RecordUser) are
// the application object's own data; it installs them for the layers below
// the frame, which never link the application.
class CDialerApp : public ui::App, public StartSwitches, public SettingsSession {
public:
    CDialerApp();
    ~CDialerApp() override;

    ui::SingleDocTemplate* docTemplate = nullptr;  // names the template the application base owns

    // Registers the window class "DOVODIDO"; false stops the program (exit code -1).
    bool InitApplication() override;
    // Common controls, the data folder made private (false when it cannot
    // be: the program ends with 1), command line, document template, show
    // state, new document.
    bool InitInstance() override;
    int ExitInstance() override;

    // Reads /H and /P from the command line (the text after the program name).
    int ParseCommandLine(const std::string& commandLine);

    // The command map: About, and the framework's new and open.
    bool OnCmdMsg(win::UINT id) override;
    void OnAppAbout();

    // ---- the desktop (tel: links, later starts of the program)
    // Dials the link's number once the console is up; until then (the Log
    // In dialog may be open) it waits.
    void DeliverLink(const std::string& text);
    // Brings the console forward, once there is one.
    void ShowFromDesktop();

private:
    std::vector<std::string> pendingLinks_;
    bool consoleUp_ = false;
};

// The desktop's part of a command line: "--dial NUMBER", or an argument
// that is a tel: or callto: link (the launcher passes the link it opens).
// They are taken out of args; *link gets the last one. A start without any
// other argument is a desktop start (*desktopStart), which hands its link
// to a dialer already running; a start with the dialer's own switches (the
// main application's) always runs on its own.
void TakeDesktopArguments(std::vector<std::string>* args, std::string* link, bool* desktopStart);

extern CDialerApp theApp;
