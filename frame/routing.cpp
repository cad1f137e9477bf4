// SPDX-License-Identifier: GPL-3.0-or-later
// The frame's message map and command map: private messages from the
// telephony engine and the main application, menu commands with their
// update rules, accelerators; the registered outside windows and the
// notifications to the main application.
#include <cinttypes>

#include "console/oper_view.h"
#include "frame/call_notices.h"
#include "frame/frame_dialogs.h"
#include "frame/main_frame.h"
#include "frame/messages.h"
#include "frame/start_switches.h"
#include "resources/resource_ids.h"
#include "settings/settings_session.h"
#include "telephony/basic_tapi.h"

namespace {

win::HWND AsWindow(win::WPARAM w) { return static_cast<win::HWND>(w); }

}  // namespace

namespace {

bool IsCallMessage(win::UINT msg) {
    switch (msg) {
    case UWM_CALL_IDLE:
    case UWM_CALL_DIALTONE:
    case UWM_CALL_OFFERING:
    case UWM_CALLER_ID:
    case UWM_CALL_CONNECTED:
    case UWM_CALL_PROCEEDING:
    case UWM_CALL_DISCONNECTED: return true;
    default: return false;
    }
}

}  // namespace

win::LRESULT CMainFrame::WindowProc(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    // The status line follows every call message once its handler is done.
    if (IsCallMessage(msg)) {
        const win::LRESULT result = RouteMessage(msg, wParam, lParam);
        if (Handle() != 0) ShowCallStatus(msg == UWM_CALL_IDLE || msg == UWM_CALL_DISCONNECTED);
        return result;
    }
    return RouteMessage(msg, wParam, lParam);
}

win::LRESULT CMainFrame::RouteMessage(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    switch (msg) {
    case UWM_CALL_IDLE: return OnCallIdle(wParam, lParam);
    case UWM_CALL_DIALTONE: win::OutputDebugString("MF: Dialtone.\n"); return 0;
    case UWM_CALL_OFFERING: return OnCallOffering(wParam, lParam);
    case UWM_CALLER_ID: return OnCallerId(wParam, lParam);
    case UWM_CALL_SPARE: return 0;
    case UWM_CALL_CONNECTED: return OnCallConnected(wParam, lParam);
    case UWM_CALL_PROCEEDING: return OnCallProceeding(wParam, lParam);
    case UWM_CALL_HOLD: win::OutputDebugString("MF: Call Hold.\n"); return 0;
    case UWM_CALL_DISCONNECTED: return OnCallDisconnected(wParam, lParam);
    case UWM_REGISTER_WINDOW: RegisterOutsideWindow(AsWindow(wParam)); return 1;
    case UWM_UNREGISTER_WINDOW:
        win::ReplyMessage(1);
        UnregisterOutsideWindows(AsWindow(wParam));
        return 1;
    case UWM_DIAL_REQUEST: return OnDialRequest(wParam, lParam);
    case UWM_SHOW_DIALER:
        win::ReplyMessage(1);
        ShowWindow(win::SW_SHOW);
        return 1;
    case UWM_OPEN_CALL_LOG: ShowCallLog(); return 1;
    case UWM_OPEN_CONFIG: ShowDialerConfig(); return 1;
    case UWM_EXIT_DIALER:
        win::ReplyMessage(1);
        Switches().startHidden = 0;
        OnClose();
        return 1;
    case UWM_HIDE_DIALER:
        win::ReplyMessage(1);
        ShowWindow(win::SW_HIDE);
        return 1;
    case UWM_QUERY_CALL_ACTIVE: return currentCall != 0 ? 1 : 0;
    case UWM_SWITCH_LOGIN: return OnSwitchLogin(wParam, lParam);
    default: return ui::FrameWnd::WindowProc(msg, wParam, lParam);
    }
}

bool CMainFrame::OnCmdMsg(win::UINT id) {
    switch (id) {
    case ID_SETUP_LOGIN: OnLogIn(); return true;
    case ID_SETUP_VIEW_LOG: ShowCallLog(); return true;
    case ID_SETUP_SPEED_DIAL: SetupSpeedDial(); return true;
    case ID_SETUP_CONFIG: ShowDialerConfig(); return true;
    case ID_SETUP_EXIT: win::SendMessage(Handle(), win::WM_CLOSE, 0, 0); return true;
    case ID_EDIT_CUT: SendToFocus(win::WM_CUT); return true;
    case ID_EDIT_COPY: SendToFocus(win::WM_COPY); return true;
    case ID_EDIT_PASTE: SendToFocus(win::WM_PASTE); return true;
    case ID_PROPERTIES_AUDIBLE_ALERT: ToggleSetting(Toggle::kAudibleAlert); return true;
    case ID_PROPERTIES_OPEN_ON_CALLER_ID: ToggleSetting(Toggle::kOpenOnCallerId); return true;
    case ID_PROPERTIES_SHOW_KEYPRESSES: ToggleSetting(Toggle::kShowKeyPresses); return true;
    case ID_KEYPAD_ENTER: SendToConsole(ui::VK_RETURN); return true;
    case ID_KEYPAD_STAR: SendToConsole(ui::VK_MULTIPLY); return true;
    case ID_KEYPAD_POUND: SendToConsole(kConsolePoundCommand); return true;
    // The document holds no data: new, open and save have nothing to do,
    // and a new document must never make a second console.
    case ID_FILE_NEW:
    case ID_FILE_OPEN:
    case ID_FILE_SAVE: return true;
    default:
        if (id >= ID_KEYPAD_0 && id <= ID_KEYPAD_0 + 9) {
            SendToConsole(ui::VK_NUMPAD0 + (id - ID_KEYPAD_0));
            return true;
        }
        return false;
    }
}

bool CMainFrame::OnUpdateCmdUI(ui::CmdUI& cmd) {
    switch (cmd.Id()) {
    // Also while somebody is logged in: the next user at the desk logs in
    // in place.
    case ID_SETUP_LOGIN: cmd.Enable(true); return true;
    case ID_SETUP_VIEW_LOG: cmd.Enable(loggedIn == 1); return true;
    case ID_EDIT_CUT:
    case ID_EDIT_COPY:
    case ID_EDIT_PASTE: cmd.Enable(FocusIsTextField()); return true;
    case ID_PROPERTIES_AUDIBLE_ALERT: cmd.SetCheck(audibleRing != 0); return true;
    case ID_PROPERTIES_OPEN_ON_CALLER_ID: cmd.SetCheck(openOnCallerId != 0); return true;
    case ID_PROPERTIES_SHOW_KEYPRESSES: cmd.SetCheck(showKeyPresses != 0); return true;
    // The main keyboard's # is the keypad's # key while it sends a tone;
    // otherwise it is typed into the field as any character.
    case ID_KEYPAD_POUND: cmd.Enable(CallTakesTones()); return true;
    default: return false;
    }
}

// The console receives the key code as a command id in WM_COMMAND. Without an active view the key
// is dropped.
void CMainFrame::SendToConsole(win::WPARAM command) {
    if (ui::View* view = GetActiveView()) win::SendMessage(view->Handle(), win::WM_COMMAND, command, 0);
}

void CMainFrame::SendToFocus(win::UINT message) {
    if (win::HWND focus = win::GetFocus()) win::SendMessage(focus, message, 0, 0);
}

// Compares the class name of the focused window, so Cut, Copy and Paste are greyed when nothing
// has the focus or when the focus is on a control of another class.
bool CMainFrame::FocusIsTextField() {
    win::HWND focus = win::GetFocus();
    return focus != 0 && win::GetClassName(focus) == ui::kEditClass;
}

int CMainFrame::ShowCallLog() { return ShowModelessWindow(callLogDialog, IDD_CALL_LOG); }

int CMainFrame::ShowDialerConfig() { return ShowModelessWindow(configDialog, IDD_DIALER_CONFIG); }

// Only a window this frame created counts: its object clears the frame's
// pointer when its window goes, so a window of the same title that belongs
// to someone else is never taken for it.
int CMainFrame::ShowModelessWindow(ui::Wnd*& slot, int templateId) {
    int result = 0;
    if (slot == nullptr || !win::IsWindow(slot->Handle())) {
        // The slot's address goes along because the frame's own member, not a copy of it, has to
        // be cleared when the window goes.
        slot = CreateModelessWindow(templateId, this, tapi.get(), &slot);
        if (slot == nullptr) return 0;
        result = 1;
    }
    // Reached by new and open windows alike, so a minimised one comes back to its normal size
    // before it is activated.
    slot->ShowWindow(win::SW_RESTORE);
    win::SetActiveWindow(slot->Handle());
    return result;
}

int CMainFrame::AnswerCurrentCall() {
    // The call to answer is the one the console shows, though the engine
    // may have heard from another call since: a caller who waits is
    // answered only once it rings on the console.
    if (currentCall != 0) {
        tapi->hCall = currentCall;
    } else if (ringing && calls.offeredCall != 0) {
        tapi->hCall = calls.offeredCall;
    }
    tapi->AnswerCall();
    return 1;
}

int CMainFrame::HangUpCurrentCall() {
    // The call to drop is the one the console shows: a caller who waited
    // and rings there now, though the engine may have heard from another
    // call since.
    if (currentCall == 0 && ringing && calls.offeredCall != 0 && tapi->operatorCall == 0)
        tapi->hCall = calls.offeredCall;
    // The operator ended the call: it was not missed.
    if (notices) notices->Withdraw();
    tapi->HangupCall();
    return 1;
}

void CMainFrame::RegisterOutsideWindow(win::HWND w) {
    win::ReplyMessage(1);
    const bool exists = win::IsWindow(w);
    bool placed = false;
    for (win::HWND& entry : registeredWindows) {
        if (entry != 0 && win::IsWindow(entry)) continue;
        if (exists && !placed) {
            entry = w;
            placed = true;
            win::OutputDebugString("Window Registered.\n");
        } else {
            entry = {};
        }
    }
    if (placed) {
        win::SendMessage(w, UWM_DIALER_WINDOW, Handle().Value(), 0);
    } else {
        win::MessageBox(Handle(), "Window Not Registered", "", win::MB_OK);
    }
}

int CMainFrame::UnregisterOutsideWindows(win::HWND w) {
    int removed = 0;
    for (win::HWND& entry : registeredWindows) {
        if (entry != 0 && (entry == w || !win::IsWindow(entry))) {
            entry = {};
            ++removed;
            win::OutputDebugString("Window Unregistered.\n");
        }
    }
    return removed;
}

win::LRESULT CMainFrame::NotifyMainApplication(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    // A handle is 32 bits, traced as eight upper-case hexadecimal digits.
    win::TraceF("Call Handle: %08X\n", currentCall.Value());
    const win::HWND main = Switches().parentWindow;
    if (win::IsIconic(main) && lParam != 0) {
        win::ShowWindow(main, win::SW_SHOWMAXIMIZED);
    } else {
        win::BringWindowToTop(main);
    }
    win::SendMessage(win::IsWindow(main) ? main : win::HWND_BROADCAST, message, wParam, lParam);
    return 0;
}
