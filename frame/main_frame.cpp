// SPDX-License-Identifier: GPL-3.0-or-later
// The main frame's life: construction, window creation with the start-up
// log-in, the Log In command, dialing, closing and destruction.
#include "frame/main_frame.h"

#include <cstring>
#include <string.h>

#include "console/oper_view.h"
#include "database/sql_cursor.h"
#include "database/sql_library.h"
#include "dialogs/login_dlg.h"
#include "frame/call_notices.h"
#include "frame/frame_dialogs.h"
#include "frame/messages.h"
#include "frame/start_switches.h"
#include "platform/win/win_memory.h"
#include "settings/settings_session.h"
#include "settings/settings_store.h"
#include "telephony/basic_tapi.h"

namespace {

// The user has chosen a line device: a stored "ID" of 0 or more.
bool DeviceConfigured() {
    return Settings().settingsOpen == 1 &&
           Settings().settingsApi.GetQMSettingFromDBInt(Settings().RecordUser(), "ID", -1) >= 0;
}

}  // namespace

CMainFrame::CMainFrame() {
    win::CoInitialize(nullptr);
    Settings().settingsApi = SettingsApi{};
    std::memset(Settings().loginRecord, 0, sizeof Settings().loginRecord);
    Settings().settingsOpen = 0;
    Settings().librariesLoaded = 0;
    // Initialises the line and tries to open one; the user's settings cannot
    // be read yet (the store opens at window creation).
    tapi = std::make_unique<cBasicTapi>();
    // The client library's start and end are not looked at: a library that
    // did not start fails each connect, which says so.
    static_cast<void>(DbInit(DbInitCallback));
    // The number-format pieces stay empty until a log-in loads them or a
    // cancelled one resets them to their defaults.
    Settings().librariesLoaded = LoadSiblingLibraries();
}

CMainFrame::~CMainFrame() {
    // WM_DESTROY must reach this class's handler while it still exists.
    DestroyFromDestructor();
    static_cast<void>(DbShutdown());  // see DbInit above
    tapi.reset();
}

bool CMainFrame::PreCreateWindow(ui::CreateStruct& cs) {
    loginRequested = 0;
    ParseFrameCommandLine();
    if (Switches().parentWindow != 0) {
        parentWnd = Switches().parentWindow;
        if (win::IsWindow(parentWnd)) cs.owner = parentWnd;
    } else {
        parentWnd = {};
    }
    cs.style &= ~(ui::WS_MAXIMIZEBOX | ui::WS_THICKFRAME);
    cs.className = kDialerClassName;
    return ui::FrameWnd::PreCreateWindow(cs);
}

void CMainFrame::ParseFrameCommandLine() {
    if (ui::GetApp() != nullptr)
        ParseFrameCommandLine(ui::GetApp()->CommandLine());
    else
        ParseFrameCommandLine(std::string());
}

// Tokens are taken whole, however long: a credentials token cut short would
// log in as somebody else or with another password; the cursor refuses a
// log-in too long for its connect text.
void CMainFrame::ParseFrameCommandLine(const std::string& commandLine) {
    bool requested = false;
    ReadLoginSwitches(commandLine, &requested, &cmdDatabase, &cmdUser, &cmdPassword);
    if (requested) loginRequested = 1;
}

bool CMainFrame::ReadLoginSwitches(const std::string& commandLine, bool* requested, std::string* database,
                                   std::string* user, std::string* password) {
    std::string credentials;
    bool haveCredentials = false;
    // A tab belongs to its token, as the Log In dialog reads it.
    std::vector<std::string> tokens = CommandLineTokens(commandLine);
    for (const std::string& token : tokens) {
        if (token.size() < 2 || (token[1] != 'L' && token[1] != 'l')) continue;
        if (CLoginDlg::IsAutoLoginSwitch(token)) {
            *requested = true;
        } else {
            credentials = token;
            haveCredentials = true;
        }
    }
    if (haveCredentials) CLoginDlg::SplitLoginPiece(credentials, database, user, password);
    // The copies of the password go.
    for (std::string& token : tokens) win::SecureZeroText(token);
    win::SecureZeroText(credentials);
    return haveCredentials;
}

int CMainFrame::OnCreate() {
    if (ui::FrameWnd::OnCreate() == -1) return -1;
    CreateStatusLine();

    bool goOn = false;
    if (loginRequested) {
        // A log-in that does not connect shows its database error there.
        cursor = std::make_unique<CSqlCursor>(cmdDatabase.c_str(), cmdUser.c_str(), cmdPassword.c_str());
        // Tried once: the cursor remembers the log-in it connected with.
        win::SecureZeroText(cmdPassword);
        cmdPassword.clear();
        if (cursor->IsConnected()) {
            userName = CSqlCursor::GetLoginUser();
            LoadDialingConfig();
            loggedIn = 1;
            goOn = true;
        }
    }
    if (!goOn) {
        if (LoginWithDialog() == 0) {
            ResetDialingConfig();
        } else {
            goOn = true;
        }
    }
    if (goOn) {
        const bool explained = !OpenUserSettings();
        if (Settings().librariesLoaded == 0) {
            // Without the store no device choice could be kept either: say
            // what is wrong instead of asking to configure at every start.
            // The trace names the library or entry point missing.
            win::MessageBox(Handle(), kSettingsStoreUnavailable, "", win::MB_OK);
        }
        if (!explained) CheckConfiguration();
    }
    WriteWaitingCalls();
    LoadSpeedDials();
    tapi->RegisterWindow(Handle());
    ShowCallStatus();
    return 0;
}

// What a main application does when it hears of the dialer (or did
// before, having found the frame by its class) finds the frame as the user
// sees it: a log-in switch's caption is not written over by the start-up's,
// and its error box has the frame behind it. The waiting messages go first,
// so that a main application that answers the announcement with a message
// of its own is not held while the announcement waits for it.
void CMainFrame::InitialUpdateFrame(bool makeVisible) {
    ui::FrameWnd::InitialUpdateFrame(makeVisible);
    win::ReleaseRemoteMessages();
    // A waiting exit request may have closed the frame already.
    if (Handle() == 0) return;
    NotifyMainApplication(UWM_DIALER_WINDOW, Handle().Value(), 1);
}

void CMainFrame::CheckConfiguration() {
    configured = DeviceConfigured() ? 1 : 0;
    // With the store unavailable the question would come back at every
    // start: start-up has said so already.
    if (Settings().librariesLoaded == 0) return;
    if (configured == 0 && parentWnd == 0) {
        win::MessageBox(Handle(), "Dialer needs to be configured.", "", win::MB_OK);
        ShowDeviceSelection();
    }
}

bool CMainFrame::OpenUserSettings() {
    const std::string database = CSqlCursor::GetLoginDatabase(), user = CSqlCursor::GetLoginUser();
    std::string password = CSqlCursor::GetLoginPassword();
    const bool fits = LogInFitsRecord(database.c_str(), user.c_str(), password.c_str());
    const int opened = fits ? OpenSettingsStore(database.c_str(), user.c_str(), password.c_str()) : 0;
    win::SecureZeroText(password);
    if (!fits && Settings().librariesLoaded == 1) {
        // The store could not have opened for it: that is what the user is
        // told, not that the dialer needs configuring.
        win::MessageBox(Handle(), kLogInTooLongForSettings, "", win::MB_OK);
        return false;
    }
    if (opened == 1) TakeUserSettings();
    return true;
}

// The client library's shutdown before the new log-in ended the store's
// connection as well: the store opens again for the log-in now held, and
// the profile, the device choice and the speed dials become that user's.
void CMainFrame::SwitchUserSettings() {
    std::string password = CSqlCursor::GetLoginPassword();
    const int reopened = ReopenSettingsStore(CSqlCursor::GetLoginDatabase().c_str(), CSqlCursor::GetLoginUser().c_str(),
                                             password.c_str());
    win::SecureZeroText(password);
    if (reopened == 1)
        TakeUserSettings();
    else
        LoadProfileSettings();
    configured = DeviceConfigured() ? 1 : 0;
    for (std::string(&slot)[kSlotTexts] : speedDial)
        for (std::string& text : slot) text.clear();
    LoadSpeedDials();
    if (COperView* console = Console()) console->LayoutSpeedDial();
}

void CMainFrame::TakeUserSettings() {
    // The engine read its settings before the store was open: take the
    // location values and the configured device now, and move to that
    // device when the line open is another one.
    const int openDevice = tapi->hLine != 0 ? tapi->deviceId : -1;
    if (tapi->LoadSettings() == 1) {
        if (tapi->deviceId < 0) {
            tapi->deviceId = openDevice;  // no device configured: keep the line found
        } else if (tapi->deviceId != openDevice && (currentCall != 0 || tapi->hCall != 0)) {
            // A log-in switch never drops the call in progress: the line
            // stays, and the configured device is taken at the next start.
            win::OutputDebugString("MF: Line kept for the call in progress.\n");
            tapi->deviceId = openDevice;
        } else if (tapi->deviceId != openDevice) {
            tapi->ShutdownTapi();
            tapi->InitTapi();
        }
    }
    // The Properties settings are kept in the same store.
    LoadProfileSettings();
}

int CMainFrame::LoginWithDialog() {
    loggedIn = 0;
    // With "/Login" the frame has tried the command line's log-in itself
    // (and shown its error): the dialog must not try it again at once.
    if (RunLoginDialog(this, loginRequested == 0) != win::IDOK) return 0;
    // Connects with the log-in the dialog remembered; the old cursor goes.
    cursor = std::make_unique<CSqlCursor>();
    if (cursor->IsConnected()) {
        userName = CSqlCursor::GetLoginUser();
        LoadDialingConfig();
        loggedIn = 1;
    }
    return 1;
}

// The speed-dial panel is rebuilt too: it shows the slots of the user now
// logged in.
void CMainFrame::OnLogIn() {
    if (loggedIn == 1) {
        ChangeUser();
        return;
    }
    LoginWithDialog();
    // The store did not open at start-up (the log-in was cancelled or
    // refused): open it for this log-in as window creation does, or the
    // user could never dial, and nothing of the profile would load.
    if (loggedIn == 1 && Settings().settingsOpen == 0) {
        if (OpenUserSettings()) CheckConfiguration();
        LoadSpeedDials();
    }
    WriteWaitingCalls();
    if (COperView* console = Console()) {
        console->ShowUser();
        console->LayoutSpeedDial();
    }
}

// The dialog starts empty: the command line's log-in is the previous
// user's. A log-in tried in it and given up on leaves the remembered one
// as it was, so the rows and settings stay the current user's.
void CMainFrame::ChangeUser() {
    if (CallInProgress()) {
        win::MessageBox(Handle(), kCallInProgress, "", win::MB_OK);
        return;
    }
    const CSqlCursor::KeptLogin previous;
    if (RunChangeUserDialog(this) != win::IDOK) {
        previous.Restore();
        return;
    }
    std::string password = CSqlCursor::GetLoginPassword();
    if (!SwitchLogin(CSqlCursor::GetLoginDatabase(), CSqlCursor::GetLoginUser(), password)) previous.Restore();
    explicit_bzero(password.data(), password.size());
}

int CMainFrame::DialNumber(const std::string& number) {
    if (configured == 0) {
        if (DeviceConfigured()) {
            configured = 1;
        } else {
            int answer = win::MessageBox(Handle(), "Dialer needs to be configured.\nDo you want to configure it now?",
                                         "Quillmont Dialer", win::MB_YESNO | win::MB_ICONEXCLAMATION);
            if (answer != win::IDYES) return 0;
            ShowDeviceSelection();
            return 1;
        }
    }
    callOrigin = records::kOriginDialed;
    // A call placed while the operator is on another one does not change
    // that call's row.
    if (currentCall == 0) TakeConsoleParty();
    dialingNumber = number;
    tapi->MakeCall(number);
    ShowCallStatus();
    return 1;
}

bool CMainFrame::CallTakesTones() const { return tapi->hCall != 0 || tapi->operatorCall != 0; }

int CMainFrame::SendKeypadDigit(const std::string& digit) {
    if (CallTakesTones()) tapi->SendDigits(digit);
    return 1;
}

int CMainFrame::ShowDeviceSelection() { return RunDeviceSelectionDialog(tapi.get(), this); }

void CMainFrame::OnClose() {
    if (Switches().startHidden == 1) {
        ShowWindow(win::SW_HIDE);
        if (parentWnd != 0) {
            win::SetFocus(parentWnd);
            win::BringWindowToTop(parentWnd);
        }
        return;
    }
    if (currentCall != 0 && !closingUnasked) {
        int answer = win::MessageBox(
            Handle(), "If you exit, the active call may get disconnected.\nAre you sure you want to exit now?",
            "Exit QM Operator", win::MB_YESNO);
        if (answer == win::IDNO) return;
    }
    EndCallAtExit();
    tapi->ShutdownTapi();
    UnregisterOutsideWindows(Handle());
    CloseSettingsStore();
    // Nothing may read or write settings through a closed store.
    Settings().settingsOpen = 0;
    win::CoUninitialize();
    ui::FrameWnd::OnClose();
}

void CMainFrame::CloseWithoutQuestion() {
    Switches().startHidden = 0;
    closingUnasked = true;
    OnClose();
}

void CMainFrame::EndWithoutDisplay() {
    EndCallAtExit();
    tapi->ShutdownTapi();
}

void CMainFrame::OnDestroy() {
    // The modeless windows the frame owns go with it.
    for (ui::Wnd* owned : {callLogDialog, configDialog})
        if (owned != nullptr) win::DestroyWindow(owned->Handle());
    if (Switches().startHidden == 1) {
        ShowWindow(win::SW_HIDE);
    } else {
        if (cursor) cursor->KeepStatisticsCurrent();
        cursor.reset();
        static_cast<void>(DbShutdown());  // its result is not looked at, as at construction
        win::SendMessage(win::HWND_BROADCAST, UWM_DIALER_CLOSING, Handle().Value(), 0);
    }
    ui::FrameWnd::OnDestroy();
}

COperView* CMainFrame::Console() const { return dynamic_cast<COperView*>(GetActiveView()); }
