// The call-state handlers' bookkeeping of the followed call, and the
// handlers of caller ID, dial requests and log-in switches. Presenting the
// caller, writing the call-log row and serving dial requests come with the
// call records; until then these keep the call record straight and answer
// their senders with the results they expect.
#include "console/oper_view.h"
#include "frame/main_frame.h"
#include "platform/win/win.h"

bool CMainFrame::FollowsCall(win::LPARAM call) const {
    return currentCall == 0 || currentCall == static_cast<std::uint32_t>(call);
}

win::LRESULT CMainFrame::OnCallOffering(win::WPARAM, win::LPARAM lParam) {
    if (!FollowsCall(lParam)) return 0;
    win::OutputDebugString("MF: Call Offered.\n");
    ringing = 1;
    callOrigin = 2;
    if (COperView* console = Console()) console->ClearCallFields();
    return 0;
}

win::LRESULT CMainFrame::OnCallerId(win::WPARAM, win::LPARAM) { return 0; }

win::LRESULT CMainFrame::OnCallConnected(win::WPARAM, win::LPARAM lParam) {
    if (!FollowsCall(lParam)) return 0;
    win::OutputDebugString("MF: Call Connected.\n");
    callStart = win::Now();
    ringing = 0;
    wasConnected = 1;
    currentCall = static_cast<std::uint32_t>(lParam);
    return 0;
}

win::LRESULT CMainFrame::OnCallProceeding(win::WPARAM, win::LPARAM lParam) {
    if (!FollowsCall(lParam)) return 0;
    win::OutputDebugString("MF: Call Proceeding.\n");
    ringing = 0;
    return 0;
}

win::LRESULT CMainFrame::OnCallDisconnected(win::WPARAM wParam, win::LPARAM lParam) {
    if (!FollowsCall(lParam)) return 0;
    win::OutputDebugString("MF: Call Disconnected.\n");
    return OnCallIdle(wParam, lParam);
}

win::LRESULT CMainFrame::OnCallIdle(win::WPARAM, win::LPARAM lParam) {
    if (!FollowsCall(lParam)) return 0;
    win::OutputDebugString("MF: Call Idle.\n");
    if (ringing) callStart = win::Now();
    if (callEnd != callStart || ringing) {
        callEnd = win::Now();
        callLength = callEnd - callStart;
        callStart = callEnd;
    }
    ringing = 0;
    callOrigin = 0;
    wasConnected = 0;
    entityType.clear();
    entityId.clear();
    currentCall = 0;
    if (COperView* console = Console()) console->ClearCallFields();
    return 0;
}

win::LRESULT CMainFrame::OnDialRequest(win::WPARAM, win::LPARAM) { return 1; }

win::LRESULT CMainFrame::OnSwitchLogin(win::WPARAM, win::LPARAM) { return 1; }
