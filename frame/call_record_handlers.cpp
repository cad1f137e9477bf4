// SPDX-License-Identifier: GPL-3.0-or-later
// The frame's handlers of the call-state messages, caller ID, dial requests
// and log-in switches: they keep the call record, present the caller on
// the console, log each call and serve the main application's requests.
// The texts and the database work are the call records' (records/).
#include <string.h>

#include "console/oper_view.h"
#include "database/sql_cursor.h"
#include "database/sql_library.h"
#include "frame/call_notices.h"
#include "frame/main_frame.h"
#include "frame/messages.h"
#include "platform/win/win.h"
#include "records/records.h"
#include "telephony/basic_tapi.h"

namespace {

constexpr int kAlertTimes = 3;
constexpr int kAlertPauseCount = 100000;

// The engine sends the call handle in the second message parameter.
line::HCALL CallOf(win::LPARAM lParam) { return line::HCALL{lParam}; }
win::LPARAM CallParam(line::HCALL call) { return static_cast<win::LPARAM>(call.Value()); }

// The pause between two alerts: counted, with no timer and no messages.
void AlertPause() {
    volatile int counted = 0;
    while (counted < kAlertPauseCount) counted = counted + 1;
}

// Audible Alert: the console flashes and the dialer beeps three times.
void Alert(COperView* console) {
    for (int i = 0; i < kAlertTimes; ++i) {
        if (console) win::FlashWindow(console->Handle(), false);
        win::MessageBeep(win::MB_ICONASTERISK);
        AlertPause();
    }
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

// A call is the operator's: a call that was in progress at a log-in switch
// is logged for the operator who was on it; with no user remembered the row
// is kept for the user the dialer shows, to be written when a log-in
// connects again.
records::CallLogRow CMainFrame::OperatorsRow(records::CallLogRow row) const {
    if (!callOwnerUser.empty()) {
        row.database = callOwnerDatabase;
        row.staffRep = callOwnerUser;
    } else if (row.staffRep.empty()) {
        row.staffRep = userName;
    }
    return row;
}

records::NumberFormat CMainFrame::Format() const {
    return records::NumberFormat{countrylead, countrytrail, arealead, areatrail, basepunc};
}

// While a call is connected only its messages count. While an incoming
// call rings on the console, so do only that call's: the end of the call
// the operator has just hung up is not the end of the one now ringing.
// The late messages of a waiting call that has ended count for nothing.
bool CMainFrame::FollowsCall(win::LPARAM call) const {
    const line::HCALL c = CallOf(call);
    if (calls.Ended(c)) return false;
    if (currentCall != 0) return currentCall == c;
    if (ringing && calls.offeredCall != 0 && c != 0) return c == calls.offeredCall;
    return true;
}

bool CMainFrame::ConsoleBusyWith(line::HCALL call) const {
    if (call == 0) return false;
    if (currentCall != 0) return currentCall != call;
    return ringing && calls.offeredCall != 0 && calls.offeredCall != call;
}

void CMainFrame::TakeConsoleParty() {
    party = records::CallParty{};
    if (COperView* console = Console()) {
        console->UpdateData(true);
        party.name = console->nameText;
        party.number = console->numberText;
        party.extension = console->extText;
    }
    party.entityType = entityType;
    party.entityId = entityId;
}

win::LRESULT CMainFrame::OnCallOffering(win::WPARAM, win::LPARAM lParam) {
    const line::HCALL call = CallOf(lParam);
    // Someone else calls while the console shows a call, or while others
    // wait already: the caller waits in turn.
    if (ConsoleBusyWith(call) || calls.Find(call) != nullptr || (!calls.Waiting().empty() && call != 0)) {
        calls.Add(call);
        return 0;
    }
    // A handle the line gives again is a new call.
    calls.Forget(call);
    win::OutputDebugString("MF: Call Offered.\n");
    ringing = 1;
    callOrigin = records::kOriginIncoming;
    calls.offeredCall = call;
    // No caller ID yet: the caller gave none until one arrives.
    party = records::CallParty{};
    party.entityType = entityType;
    party.entityId = entityId;
    COperView* console = Console();
    if (console) console->ClearCallFields();
    if (audibleRing) Alert(console);
    Notices().Ringing(call, "", "", audibleRing != 0);
    return 0;
}

win::LRESULT CMainFrame::OnCallerId(win::WPARAM wParam, win::LPARAM lParam) {
    const line::HCALL call = CallOf(lParam);
    records::WaitingCall* waiting = calls.Find(call);
    // A caller ID is the first word of a call the console does not show.
    if (waiting == nullptr && ConsoleBusyWith(call) && !calls.Ended(call)) waiting = &calls.Add(call);
    if (waiting == nullptr && (!ringing || !FollowsCall(lParam))) return 0;
    win::OutputDebugString("MF: Caller ID.\n");
    const records::CallerId caller = records::ParseCallerId(records::ReadAtomText(wParam));
    const std::string shown = records::ShownNumber(caller.number, Format());
    std::string name = caller.name;
    // A caller without a number is logged without one: looked up, the
    // empty number would find the label of any other such call.
    if (cursor && records::IsCallerNumber(caller.number)) records::LookUpCallerName(*cursor, caller.number, &name);
    if (waiting != nullptr) {
        AnnounceAnotherCall(*waiting, caller, shown, name);
        return 0;
    }
    const records::CallParty identified = records::IncomingParty(caller.number, name);
    party.name = identified.name;
    party.number = identified.number;
    party.extension.clear();
    if (COperView* console = Console()) console->ShowCallParty(name, shown, "");
    Notices().Identified(call, name, shown);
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

// The console and the main application stay with the call the console
// shows; the operator on a call is told once per waiting caller.
void CMainFrame::AnnounceAnotherCall(records::WaitingCall& waiting, const records::CallerId& caller,
                                     const std::string& shown, const std::string& name) {
    waiting.number = caller.number;
    waiting.shownNumber = shown;
    waiting.name = name;
    if (wasConnected && !waiting.noticeShown) {
        waiting.noticeShown = true;
        // Copied: the queue may change while the box is up.
        const std::string notice = records::AnotherCallNotice(name, shown);
        win::MessageBox(Handle(), notice, "", win::MB_OK);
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
    if (notices) notices->Withdraw();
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
    const bool isNew = callEnd != callStart || ringing || wasConnected;
    const bool missed = ringing && callOrigin == records::kOriginIncoming;
    records::CallLogRow row;
    if (isNew) {
        callEnd = win::Now();
        callLength = callEnd - callStart;
        row = OperatorsRow(records::MakeRow(party, callStart, callLength, callOrigin));
        callStart = callEnd;
    }
    // The record is reset before the row is written: the write may wait (a
    // locked record, a question), and a message about this call that
    // arrives meanwhile finds it logged already.
    ringing = 0;
    callOrigin = records::kOriginOther;
    wasConnected = 0;
    entityType.clear();
    entityId.clear();
    callOwnerDatabase.clear();
    callOwnerUser.clear();
    party = records::CallParty{};
    currentCall = 0;
    calls.offeredCall = 0;
    tapi->operatorCall = 0;
    if (console) console->ClearCallFields();
    if (notices) notices->Ended(missed);
    if (isNew) LogRow(row);
    PresentWaitingCall();
    return 0;
}

// A call that waited while the console showed another one and ended before
// it rang there is logged as an unanswered incoming call.
bool CMainFrame::EndWaitingCall(win::LPARAM lParam) {
    const line::HCALL call = CallOf(lParam);
    if (call == currentCall) return false;
    records::WaitingCall waiting;
    if (!calls.End(call, &waiting)) return false;
    win::OutputDebugString("MF: Waiting Call Ended.\n");
    const records::CallLogRow row = OperatorsRow(records::MakeRow(records::IncomingParty(waiting.number, waiting.name),
                                                                  win::Now(), 0, records::kOriginIncoming));
    Notices().Missed(waiting.name, waiting.shownNumber);
    LogRow(row);
    return true;
}

void CMainFrame::PresentWaitingCall() {
    if (currentCall != 0 || ringing) return;
    records::WaitingCall waiting;
    if (!calls.Next(&waiting)) return;
    win::OutputDebugString("MF: Call Offered.\n");
    ringing = 1;
    callOrigin = records::kOriginIncoming;
    calls.offeredCall = waiting.call;
    party = records::IncomingParty(waiting.number, waiting.name);
    party.entityType = entityType;
    party.entityId = entityId;
    COperView* console = Console();
    if (console) console->ShowCallParty(waiting.name, waiting.shownNumber, "");
    if (audibleRing) Alert(console);
    Notices().Ringing(waiting.call, waiting.name, waiting.shownNumber, audibleRing != 0);
}

void CMainFrame::EndCallAtExit() {
    // The line goes down without reporting the end of its calls.
    while (!calls.Waiting().empty() && EndWaitingCall(CallParam(calls.Waiting().front().call))) {}
    if (currentCall != 0 || ringing) OnCallIdle(0, CallParam(currentCall != 0 ? currentCall : calls.offeredCall));
}

void CMainFrame::LogRow(const records::CallLogRow& row) {
    if (!records::ShouldLog(row)) return;
    win::OutputDebugString("MF: Call Logged.\n");
    // A row of another log-in (the call was up when the log-in switched)
    // cannot be written as this one: it waits for its own user; so does a
    // row made without a connection, for the next log-in.
    if (!cursor || (cursor->IsConnected() &&
                    (row.database != CSqlCursor::GetLoginDatabase() || row.staffRep != CSqlCursor::GetLoginUser()))) {
        records::KeepCall(row, &unkeptRows);
        return;
    }
    records::LogCall(*cursor, row, &unkeptRows);
}

void CMainFrame::WriteWaitingCalls() {
    if (cursor && cursor->IsConnected()) records::WriteWaitingRows(*cursor, &unkeptRows);
}

win::LRESULT CMainFrame::OnDialRequest(win::WPARAM wParam, win::LPARAM lParam) {
    win::BringWindowToTop(Handle());
    const records::DialRequest request = records::ParseDialRequest(records::ReadAtomText(wParam));
    // The text is read: the sender may go on (and delete its atom).
    win::ReplyMessage(1);
    // A request that names the entity the console shows leaves what it
    // shows where the request leaves a field empty.
    const bool sameEntity = request.fielded && !request.EntityId().empty() && request.EntityId() == entityId &&
                            (request.EntityType().empty() || request.EntityType() == entityType);
    if (request.fielded) {
        entityId = request.EntityId();
        if (!request.EntityType().empty()) entityType = request.EntityType();
    }
    COperView* console = Console();
    if (!request.LocalNumber().empty() && lParam == 0) {
        const std::string dial = records::DialText(request, tapi->localCountryCode);
        std::string name = request.Name();
        std::string extension = request.Extension();
        if (console && sameEntity) {
            console->UpdateData(true);
            if (name.empty()) name = console->nameText;
            // The extension shown belongs to the number shown.
            if (extension.empty() && console->numberText == records::ConsoleNumber(request, Format()))
                extension = console->extText;
        }
        // The call is logged with the number and name on the console.
        if (console) console->ShowCallParty(name, Trimmed(dial), extension);
        // The extension is dialed after the number's pauses.
        DialNumber(extension.empty() ? dial : dial + "x" + extension);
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
    // A part the text leaves empty is the remembered one: a main application
    // that changes only the database sends only its name. A part given is
    // used as given (one character is refused by the cursor).
    if (CSqlCursor::LoginGiven()) {
        if (login.database.empty()) login.database = CSqlCursor::GetLoginDatabase();
        if (login.user.empty()) login.user = CSqlCursor::GetLoginUser();
        if (login.password.empty()) login.password = CSqlCursor::GetLoginPassword();
    }
    const bool connected = SwitchLogin(login.database, login.user, login.password);
    Wipe(login.password);
    // A switch that did not connect leaves the dialer the previous user's,
    // caption included.
    if (connected) win::SetWindowText(Handle(), login.user + " - Quillmont Dialer");
    return 1;
}

bool CMainFrame::CallInProgress() const {
    return currentCall != 0 || ringing != 0 || tapi->hCall != 0 || tapi->operatorCall != 0;
}

bool CMainFrame::SwitchLogin(const std::string& database, const std::string& user, const std::string& password) {
    // The call in progress stays the operator's who was on it (the first
    // one, when the log-in switches more than once during the call).
    if (CallInProgress() && callOwnerUser.empty() && cursor && cursor->IsConnected()) {
        callOwnerDatabase = CSqlCursor::GetLoginDatabase();
        callOwnerUser = CSqlCursor::GetLoginUser();
    }
    // The Call Log and Dialer Config windows show and keep the user's own
    // calls and settings, on cursors the client's shutdown ends: they go.
    for (ui::Wnd* owned : {callLogDialog, configDialog})
        if (owned != nullptr) win::DestroyWindow(owned->Handle());
    const CSqlCursor::KeptLogin previous;
    cursor.reset();
    // The client library's end and new start are not looked at, as at the
    // frame's construction: the connect below says whether it works.
    static_cast<void>(DbShutdown());
    static_cast<void>(DbInit(DbInitCallback));
    // The frame's cursor even when it did not connect (its error was shown).
    cursor = std::make_unique<CSqlCursor>(database.c_str(), user.c_str(), password.c_str());
    const bool connected = cursor->IsConnected();
    if (!connected) {
        // The dialer stays the previous user's: the calls made meanwhile are
        // kept for that user and log-in (written when it connects again),
        // never for a log-in that was refused.
        previous.Restore();
    } else {
        // Everything per user is the new user's: the name in rows and on the
        // console, the settings store with the Properties, the device and
        // the speed dials, the calling card and the number-format pieces.
        userName = CSqlCursor::GetLoginUser();
        loggedIn = 1;
        SwitchUserSettings();
        LoadDialingConfig();
        if (COperView* console = Console()) console->ShowUser();
    }
    WriteWaitingCalls();
    return connected;
}
