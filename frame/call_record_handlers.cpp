// The frame's handlers of the call-state messages, caller ID, dial requests
// and log-in switches: they keep the call record, present the caller on
// the console, log each call and serve the main application's requests.
// The texts and the database work are the call records' (records/).
#include <string.h>

#include "console/oper_view.h"
#include "database/sql_cursor.h"
#include "database/sql_library.h"
#include "frame/main_frame.h"
#include "frame/messages.h"
#include "platform/win/win.h"
#include "records/records.h"
#include "telephony/basic_tapi.h"

namespace {

constexpr int kAlertTimes = 3;
constexpr int kAlertPauseCount = 100000;

std::uint32_t CallOf(win::LPARAM lParam) { return static_cast<std::uint32_t>(lParam); }

// The pause between two alerts: counted, with no timer and no messages.
void AlertPause() {
    volatile int counted = 0;
    while (counted < kAlertPauseCount) counted = counted + 1;
}

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A text that held a password, wiped before its memory goes back.
void Wipe(std::string& text) {
    if (!text.empty()) explicit_bzero(text.data(), text.size());
}

}  // namespace

// A call is the operator's: after a log-in switch that named no user the
// row is kept for the user the dialer shows, to be written when a log-in
// connects again.
records::CallLogRow CMainFrame::OperatorsRow(records::CallLogRow row) const {
    if (row.staffRep.empty()) row.staffRep = userName;
    return row;
}

records::NumberFormat CMainFrame::Format() const {
    return records::NumberFormat{countrylead, countrytrail, arealead, areatrail, basepunc};
}

// While a call is connected only its messages count. While a caller who
// waited rings on the console, so do only that call's: the end of the call
// the operator has just hung up is not the end of the one now ringing.
bool CMainFrame::FollowsCall(win::LPARAM call) const {
    const std::uint32_t c = CallOf(call);
    if (currentCall != 0) return currentCall == c;
    if (ringing && calls.offeredCall != 0 && c != 0) return c == calls.offeredCall;
    return true;
}

win::LRESULT CMainFrame::OnCallOffering(win::WPARAM, win::LPARAM lParam) {
    if (!FollowsCall(lParam)) {
        // Someone else calls while the operator is on a call: remembered
        // for the notice, and for when the operator's call ends.
        if (currentCall != 0 && calls.waiting.call != CallOf(lParam)) {
            calls.waiting = records::WaitingCall{};
            calls.waiting.call = CallOf(lParam);
        }
        return 0;
    }
    win::OutputDebugString("MF: Call Offered.\n");
    ringing = 1;
    callOrigin = records::kOriginIncoming;
    COperView* console = Console();
    if (console) console->ClearCallFields();
    if (audibleRing) {
        for (int i = 0; i < kAlertTimes; ++i) {
            if (console) win::FlashWindow(console->Handle(), false);
            win::MessageBeep(win::MB_ICONASTERISK);
            AlertPause();
        }
    }
    return 0;
}

win::LRESULT CMainFrame::OnCallerId(win::WPARAM wParam, win::LPARAM lParam) {
    const std::uint32_t call = CallOf(lParam);
    const bool another = currentCall != 0 && call != currentCall;
    if (!another && (!ringing || !FollowsCall(lParam))) return 0;
    win::OutputDebugString("MF: Caller ID.\n");
    const records::CallerId caller = records::ParseCallerId(records::ReadAtomText(wParam));
    const std::string shown = records::ShownNumber(caller.number, Format());
    std::string name = caller.name;
    if (cursor) records::LookUpCallerName(*cursor, caller.number, &name);
    if (another) {
        AnnounceAnotherCall(call, caller, shown, name);
        return 0;
    }
    if (COperView* console = Console()) console->ShowCallParty(name, shown, "");
    if (openOnCallerId) {
        if (win::IsIconic(Handle())) {
            ShowWindow(win::SW_RESTORE);
        } else if (!win::IsWindowVisible(Handle())) {
            ShowWindow(win::SW_SHOW);  // started hidden: the caller is still worth seeing
        }
        win::BringWindowToTop(Handle());
        win::FlashWindow(Handle(), false);
        win::SetActiveWindow(Handle());
    }
    // Sent while the engine still holds the atom.
    NotifyMainApplication(UWM_CALLER_ID_NOTIFY, wParam, lParam);
    return 0;
}

// The console and the main application stay with the operator's call; the
// operator is told once per ringing call.
void CMainFrame::AnnounceAnotherCall(std::uint32_t call, const records::CallerId& caller, const std::string& shown,
                                     const std::string& name) {
    records::WaitingCall& waiting = calls.waiting;
    if (waiting.call != call) {
        waiting = records::WaitingCall{};
        waiting.call = call;
    }
    waiting.number = caller.number;
    waiting.shownNumber = shown;
    waiting.name = name;
    if (wasConnected && !waiting.noticeShown) {
        waiting.noticeShown = true;
        win::MessageBox(Handle(), records::AnotherCallNotice(name, shown), "", win::MB_OK);
    }
}

win::LRESULT CMainFrame::OnCallConnected(win::WPARAM, win::LPARAM lParam) {
    if (!FollowsCall(lParam)) return 0;
    win::OutputDebugString("MF: Call Connected.\n");
    callStart = win::Now();
    ringing = 0;
    wasConnected = 1;
    currentCall = CallOf(lParam);
    calls.offeredCall = 0;
    // Hang Up ends this call, whichever call the engine heard from last.
    tapi->operatorCall = currentCall;
    return 0;
}

win::LRESULT CMainFrame::OnCallProceeding(win::WPARAM, win::LPARAM lParam) {
    if (!FollowsCall(lParam)) return 0;
    win::OutputDebugString("MF: Call Proceeding.\n");
    ringing = 0;
    return 0;
}

win::LRESULT CMainFrame::OnCallDisconnected(win::WPARAM wParam, win::LPARAM lParam) {
    if (EndWaitingCall(lParam)) return 0;
    if (!FollowsCall(lParam)) return 0;
    win::OutputDebugString("MF: Call Disconnected.\n");
    return OnCallIdle(wParam, lParam);
}

win::LRESULT CMainFrame::OnCallIdle(win::WPARAM, win::LPARAM lParam) {
    if (EndWaitingCall(lParam)) return 0;
    if (!FollowsCall(lParam)) return 0;
    win::OutputDebugString("MF: Call Idle.\n");
    COperView* console = Console();
    if (ringing) callStart = win::Now();
    // A call that connected is new even when it connected in the second the
    // last one ended (its start then equals the last end).
    if (callEnd != callStart || ringing || wasConnected) {
        callEnd = win::Now();
        callLength = callEnd - callStart;
        const std::string number = console ? console->GetLogNumber() : std::string();
        const std::string name = console ? console->GetLogName() : std::string(records::kNameUnavailable);
        const records::CallLogRow row =
            OperatorsRow(records::MakeRow(name, number, callStart, callLength, entityType, entityId, callOrigin));
        LogRow(row);
        callStart = callEnd;
    }
    ringing = 0;
    callOrigin = records::kOriginOther;
    wasConnected = 0;
    entityType.clear();
    entityId.clear();
    currentCall = 0;
    calls.offeredCall = 0;
    tapi->operatorCall = 0;
    if (console) console->ClearCallFields();
    PresentWaitingCall();
    return 0;
}

// A call that rang while the operator was on another one and ended before
// it was answered is logged as an unanswered incoming call.
bool CMainFrame::EndWaitingCall(win::LPARAM lParam) {
    const std::uint32_t call = CallOf(lParam);
    if (call == 0 || call != calls.waiting.call || call == currentCall) return false;
    const records::WaitingCall waiting = calls.waiting;
    calls.waiting = records::WaitingCall{};
    win::OutputDebugString("MF: Waiting Call Ended.\n");
    const std::string name = waiting.name.empty() ? std::string(records::kNameUnavailable) : waiting.name;
    const records::CallLogRow row =
        OperatorsRow(records::MakeRow(name, waiting.number, win::Now(), 0, "", "", records::kOriginIncoming));
    LogRow(row);
    return true;
}

void CMainFrame::PresentWaitingCall() {
    if (calls.waiting.call == 0) return;
    const records::WaitingCall waiting = calls.waiting;
    calls.waiting = records::WaitingCall{};
    win::OutputDebugString("MF: Call Offered.\n");
    ringing = 1;
    callOrigin = records::kOriginIncoming;
    calls.offeredCall = waiting.call;
    if (COperView* console = Console()) console->ShowCallParty(waiting.name, waiting.shownNumber, "");
}

void CMainFrame::EndCallAtExit() {
    // The line goes down without reporting the end of its calls.
    if (calls.waiting.call != 0) EndWaitingCall(calls.waiting.call);
    if (currentCall != 0 || ringing) OnCallIdle(0, currentCall);
}

void CMainFrame::LogRow(const records::CallLogRow& row) {
    if (!records::ShouldLog(row)) return;
    win::OutputDebugString("MF: Call Logged.\n");
    if (cursor) records::LogCall(*cursor, row, &unkeptRows);
}

void CMainFrame::WriteWaitingCalls() {
    if (cursor && cursor->IsConnected()) records::WriteWaitingRows(*cursor, &unkeptRows);
}

win::LRESULT CMainFrame::OnDialRequest(win::WPARAM wParam, win::LPARAM lParam) {
    win::BringWindowToTop(Handle());
    const records::DialRequest request = records::ParseDialRequest(records::ReadAtomText(wParam));
    // The text is read: the sender may go on (and delete its atom).
    win::ReplyMessage(1);
    if (request.fielded) {
        entityId = request.EntityId();
        if (!request.EntityType().empty()) entityType = request.EntityType();
    }
    COperView* console = Console();
    if (!request.LocalNumber().empty() && lParam == 0) {
        const std::string dial = records::DialText(request, tapi->localCountryCode);
        // The call is logged with the number and name on the console.
        if (console) console->ShowCallParty(request.Name(), Trimmed(dial), request.Extension());
        DialNumber(dial);
        return 1;
    }
    if (entityId.empty()) {
        if (console) {
            console->ClearCallFields();
            console->ClearNumberList();
        }
        ShowWindow(win::SW_SHOW);
        return 1;
    }
    const records::Entity entity = records::LookUpEntity(
        cursor.get(), entityId, entityType, records::ConsoleNumber(request, Format()), request.Extension());
    if (console) {
        if (entity.listed) {
            console->ClearNumberList();
            for (const std::string& line : entity.lines) console->AddNumberLine(line);
        }
        console->ShowCallParty(entity.name, entity.number, entity.extension);
    }
    ShowWindow(win::SW_SHOW);
    return 1;
}

win::LRESULT CMainFrame::OnSwitchLogin(win::WPARAM wParam, win::LPARAM) {
    std::string text = records::ReadAtomText(wParam);
    win::ReplyMessage(1);
    if (text.empty()) {
        // No log-in at all (no atom, or an empty one): the connection stays.
        win::OutputDebugString("MF: Log-in switch without a log-in.\n");
        return 1;
    }
    records::LoginSwitch login = records::ParseLoginSwitch(text);
    Wipe(text);
    cursor.reset();
    DbShutdown();
    DbInit(DbInitCallback);
    // The frame's cursor even when it did not connect (its error was shown).
    cursor = std::make_unique<CSqlCursor>(login.database.c_str(), login.user.c_str(), login.password.c_str());
    Wipe(login.password);
    win::SetWindowText(Handle(), login.user + " - Quillmont Dialer");
    if (cursor->IsConnected()) SwitchUserSettings();
    WriteWaitingCalls();
    return 1;
}
