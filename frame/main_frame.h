// SPDX-License-Identifier: GPL-3.0-or-later
// The main frame: the dialer's only top-level window. It owns what lives as
// long as the program (the telephony engine, the database cursor, the
// logged-in user, the call record, the speed-dial slots and the user's
// settings), logs the user in when its window is created, and receives
// every private message, menu command and accelerator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "console/console_host.h"
#include "platform/ui/ui.h"
#include "platform/win/win.h"
#include "records/records.h"

class CSqlCursor;
class cBasicTapi;
class COperView;
class CallNotices;

// What the Log In command says during a call: the user changes only between
// calls.
inline constexpr const char* kCallInProgress = "A call is in progress.\nLog in as another user when it has ended.";

class CMainFrame : public ui::FrameWnd, public ConsoleHost {
public:
    static constexpr int kSpeedDialSlots = 24;
    static constexpr int kSlotTexts = 4;  // label, name, number, extension
    enum SlotText { kSlotLabel = 0, kSlotName = 1, kSlotNumber = 2, kSlotExtension = 3 };
    static constexpr int kRegisteredWindows = 16;
    // Limits on reading a slot back, in characters: the whole value and
    // each piece.
    static constexpr std::size_t kSlotValueLimit = 127;
    static constexpr std::size_t kSlotPieceLimit = 63;

    CMainFrame();
    ~CMainFrame() override;

    // ---- life cycle and log-in
    bool PreCreateWindow(ui::CreateStruct& cs) override;
    // The log-in switches of a command line: requested is set by "/Login",
    // and the values of the last /L piece are given (true) when there is one.
    // main() reads them too, to have the log-in checked ahead.
    static bool ReadLoginSwitches(const std::string& commandLine, bool* requested, std::string* database,
                                  std::string* user, std::string* password);
    // 1 when the call was started or the user chose to configure; 0 when
    // the user declined to configure.
    int DialNumber(const std::string& number) override;
    int SendKeypadDigit(const std::string& digit) override;
    // Is there a call for the keypad's touch tones?
    bool CallTakesTones() const;
    std::string GetCurrentUser() const override { return userName; }

    // ---- routing
    int ShowCallLog() override;  // 1: a new window, 0: the open one re-shown
    int AnswerCurrentCall() override;
    int HangUpCurrentCall() override;
    void ForgetCurrentCall() override { currentCall = {}; }
    int KeyPressDelay() const override { return showKeyPresses; }
    // ---- the desktop: tel: links and later starts of the program
    // Shows the link's number and extension on the console and dials them
    // as the Dial button does; 0 (the operator told why) when the text is
    // no telephone number or a call is in progress.
    int DialLink(const std::string& text);
    // Restores, shows and raises the frame window.
    void BringForward();

    // ---- profile settings and speed dials
    void SpeedDialSlot(int slot) override;
    std::string SpeedDialLabel(int slot) const override;
    // Copies the text up to the separator (or its end) into out: the
    // characters that fit whole in outSize - 1 bytes, and a terminator;
    // returns the bytes consumed: the whole field plus one, 0 for an empty
    // text.
    static int SplitField(const char* text, char separator, char* out, std::size_t outSize);

    // ---- what the class library calls: messages, commands, menu states
    win::LRESULT WindowProc(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) override;
    bool OnCmdMsg(win::UINT id) override;
    bool OnUpdateCmdUI(ui::CmdUI& cmd) override;

    // The close command (WM_CLOSE, menu Exit, UWM_EXIT_DIALER).
    void OnClose() override;
    // The close when the program is asked to end (the session ends): no
    // question, also in start-hidden mode. The call is logged and the line
    // shut down; the window goes, and with it the program.
    void CloseWithoutQuestion();
    // The end when the display is gone: the call in progress is logged and
    // the line shut down; no window is touched any more.
    void EndWithoutDisplay();

    // Titled and shown (or, started hidden, made): only now are other
    // programs' messages taken and the dialer announced.
    void InitialUpdateFrame(bool makeVisible = true) override;

protected:
    int OnCreate() override;
    void OnDestroy() override;

private:
    // Tests reach the frame's own fields and steps through FrameTesting
    // (frame/frame_testing.h).
    friend class FrameTesting;

    // ---- life cycle and log-in
    // Reads "/Login" and the /L credentials from the program's command line.
    void ParseFrameCommandLine();
    void ParseFrameCommandLine(const std::string& commandLine);
    // 1 when the user confirmed the Log In dialog, 0 when cancelled.
    int LoginWithDialog();
    int ShowDeviceSelection();

    // ---- routing
    int ShowDialerConfig();  // 1: a new window, 0: the open one re-shown
    void RegisterOutsideWindow(win::HWND w);
    int UnregisterOutsideWindows(win::HWND w);
    win::LRESULT NotifyMainApplication(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    // The message map proper, without the status line.
    win::LRESULT RouteMessage(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);

    // ---- profile settings and speed dials
    void LoadSpeedDials();
    void SaveSpeedDials();
    int SetupSpeedDial();
    // A stored speed-dial value (label, name, number and extension separated
    // by "~", each cut to kSlotPieceLimit characters) into the slot's texts;
    // a piece that is empty leaves the slot's text as it is.
    static void ReadSpeedDialValue(const std::string& value, std::string (&slot)[kSlotTexts]);

    // ---- dialing configuration
    // 1 when a database cursor was available, else 0.
    int LoadDialingConfig();
    void ResetDialingConfig();

    // The console, when the frame has one.
    COperView* Console() const;

    // ---- fields, in this order
    win::HWND parentWnd = {};
    std::uint32_t configured = 0;
    std::unique_ptr<CSqlCursor> cursor;
    std::string userName;
    // The modeless windows own themselves; each clears its pointer here
    // when its window goes.
    ui::Wnd* callLogDialog = nullptr;
    ui::Wnd* configDialog = nullptr;
    std::int64_t callStart = 0;
    std::int64_t callEnd = 0;
    std::int64_t callLength = 0;
    std::string speedDial[kSpeedDialSlots][kSlotTexts];
    std::uint32_t ringing = 0;
    std::uint32_t wasConnected = 0;
    std::unique_ptr<cBasicTapi> tapi;
    line::HCALL currentCall = {};
    win::HWND registeredWindows[kRegisteredWindows] = {};
    std::uint32_t loggedIn = 0;
    std::int32_t audibleRing = 0;
    std::int32_t openOnCallerId = 0;
    std::int32_t callOrigin = 0;
    std::uint32_t loginRequested = 0;
    std::string cmdDatabase;
    std::string cmdUser;
    std::string cmdPassword;
    std::string entityId;
    std::string entityType;
    // Who the call of the call record is with: its row is made of this.
    records::CallParty party;
    // The number-format pieces, from the user's dfltphone row; empty until
    // a log-in loads them or a cancelled one resets them.
    records::NumberFormat numberFormat;
    std::int32_t showKeyPresses = 0;
    // The incoming call that rings on the console, and the callers who wait
    // while the console shows another call.
    records::CallTracker calls;
    // Call-log rows that could be neither written nor kept in the spool (a
    // full disk): held until the spool or the database takes them.
    std::vector<records::CallLogRow> unkeptRows;
    // The log-in of the operator who was on the call in progress when a
    // log-in switch came: that call is logged for them. Empty: the call is
    // the current log-in's.
    std::string callOwnerDatabase;
    std::string callOwnerUser;
    // The close asks nothing (CloseWithoutQuestion).
    bool closingUnasked = false;
    // The desktop notices of the calls the console shows (made at the
    // first ring).
    std::unique_ptr<CallNotices> notices;

    // The status line: what the line does now, from the call record (a
    // call that has just ended says so for a while), with the number of
    // callers waiting.
    void ShowCallStatus(bool callEnded = false);
    // The number being dialed, for the status line until the call is up or over.
    std::string dialingNumber;

    // ---- call records and dial requests (handlers of the private messages)
    win::LRESULT OnCallOffering(win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT OnCallerId(win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT OnCallConnected(win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT OnCallProceeding(win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT OnCallIdle(win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT OnCallDisconnected(win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT OnDialRequest(win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT OnSwitchLogin(win::WPARAM wParam, win::LPARAM lParam);
    // Logs the call in progress when the program exits during it.
    void EndCallAtExit();
    // The call being placed is with whom the console shows: its name,
    // number and extension, and the entity of the last dial request.
    void TakeConsoleParty();
    // Writes the call-log rows that wait in the spool, after a log-in.
    void WriteWaitingCalls();
    CallNotices& Notices();
    // Answer picked on the desktop notice of a call.
    void AnswerFromNotice(line::HCALL call);

    // The Log In command (menu 32771).
    void OnLogIn();
    // The Log In command while somebody is logged in: another user at the
    // same desk logs in, and the dialer switches to them.
    void ChangeUser();
    // A call is up, being placed, or ringing on the console.
    bool CallInProgress() const;
    // Replaces the database log-in (the client library is started again
    // for it); when it connects, everything per user becomes the new
    // user's. True when it connected.
    bool SwitchLogin(const std::string& database, const std::string& user, const std::string& password);
    // Opens the per-user settings store for the log-in just made and reads
    // what depends on it. False when the log-in cannot open it for being
    // too long for the log-in record: the user has been told so.
    bool OpenUserSettings();
    // After a log-in switch: the store again, for the log-in now held, with
    // that user's profile, device and speed dials.
    void SwitchUserSettings();
    // The engine's settings and the Properties settings from the open store.
    void TakeUserSettings();
    // The configuration check of window creation: is a device chosen? When
    // not, and no main application owns the dialer, say so and offer the
    // Device Selection dialog.
    void CheckConfiguration();
    // Reads the three Properties settings (0 each while the store is closed).
    void LoadProfileSettings();
    enum class Toggle { kAudibleAlert, kOpenOnCallerId, kShowKeyPresses };
    void ToggleSetting(Toggle which);
    void SendToConsole(win::WPARAM command);
    void SendToFocus(win::UINT message);
    static bool FocusIsTextField();
    int ShowModelessWindow(ui::Wnd*& slot, int templateId);
    // The number-format pieces to their defaults.
    void DefaultNumberFormat();
    // Does a call message concern the call the frame follows?
    bool FollowsCall(win::LPARAM call) const;
    // Is the console showing a call other than this one (connected, or an
    // incoming call ringing)?
    bool ConsoleBusyWith(line::HCALL call) const;
    // The end of a call that waited while the console showed another one;
    // false when the message is about any other call.
    bool EndWaitingCall(win::LPARAM call);
    // Once the console shows no call: the first caller who waits rings on it.
    void PresentWaitingCall();
    void AnnounceAnotherCall(records::WaitingCall& waiting, const records::CallerId& caller, const std::string& shown,
                             const std::string& name);
    records::CallLogRow OperatorsRow(records::CallLogRow row) const;
    // Logs the row of a call that ended, unless it is never logged.
    void LogRow(const records::CallLogRow& row);
};
