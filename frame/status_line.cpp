// SPDX-License-Identifier: GPL-3.0-or-later
// The frame's status line: in one line under the console, what the line is
// doing (idle on its device, dialing, ringing with the caller, connected
// with the time counting, a call just ended) and how many callers wait.
#include "console/oper_view.h"
#include "frame/main_frame.h"
#include "resources/control_ids.h"
#include "telephony/basic_tapi.h"

namespace {

// How long "Call ended" stays before the line's idle state shows again.
constexpr int kCallEndedSeconds = 5;

std::string WaitingText(std::size_t waiting) {
    if (waiting == 0) return {};
    return " - " + std::to_string(waiting) + (waiting == 1 ? " caller waiting" : " callers waiting");
}

std::string Joined(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + " " + b;
}

}  // namespace

void CMainFrame::ShowCallStatus(bool callEnded) {
    if (!HasStatusLine()) return;
    const std::string waiting = WaitingText(calls.Waiting().size());
    if (currentCall != 0) {
        dialingNumber.clear();
        SetStatusCounter("Connected", callStart, waiting);
        return;
    }
    if (ringing) {
        dialingNumber.clear();
        COperView* console = Console();
        const std::string caller =
            console ? Joined(console->GetDlgItemText(IDC_NUMBER), console->GetDlgItemText(IDC_NAME)) : std::string();
        const std::string text = (caller.empty() ? std::string("Ringing") : "Ringing: " + caller) + waiting;
        // A ring and its caller are news wherever the operator is: a screen
        // reader is told.
        const bool news = StatusText() != text;
        SetStatusText(text);
        if (news) AnnounceStatus();
        return;
    }
    const std::string lineName = tapi ? tapi->OpenLineName() : std::string();
    const std::string idle = (lineName.empty() ? std::string("No line device open") : lineName + ": idle") + waiting;
    if (callEnded) {
        const bool wasDialing = !dialingNumber.empty();
        dialingNumber.clear();
        // The engine's idle after the console's own end of the call changes nothing.
        if (wasDialing || StatusText().rfind("Call ended", 0) != 0)
            SetStatusText("Call ended" + waiting, kCallEndedSeconds, idle);
        return;
    }
    if (!dialingNumber.empty()) {
        SetStatusText("Dialing " + dialingNumber + waiting);
        return;
    }
    if (StatusText().rfind("Call ended", 0) == 0) return;  // held until its time is up
    SetStatusText(idle);
}
