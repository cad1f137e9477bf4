// SPDX-License-Identifier: GPL-3.0-or-later
// What the desktop asks of the running dialer: a tel: or callto: link, or
// the number of a second start, is shown on the console and dialed as the
// Dial button dials it; a second start without one brings the console
// forward.
#include <string>

#include "console/oper_view.h"
#include "frame/main_frame.h"
#include "records/dial_link.h"
#include "telephony/basic_tapi.h"

void CMainFrame::BringForward() {
    if (win::IsIconic(Handle())) {
        ShowWindow(win::SW_RESTORE);
    } else if (!win::IsWindowVisible(Handle())) {
        ShowWindow(win::SW_SHOW);
    }
    win::BringWindowToTop(Handle());
    win::SetActiveWindow(Handle());
}

int CMainFrame::DialLink(const std::string& text) {
    BringForward();
    records::DialLink link;
    std::string why;
    if (!records::ParseDialLink(text, tapi ? tapi->localCountryCode : std::string(), &link, &why)) {
        win::MessageBox(Handle(), why, "", win::MB_OK | win::MB_ICONEXCLAMATION);
        return 0;
    }
    COperView* console = Console();
    if (console == nullptr) return 0;
    // The fields of a call in progress stay as they are.
    if (currentCall != 0) {
        win::MessageBox(Handle(), "A call is in progress: " + link.number + " was not dialed.", "",
                        win::MB_OK | win::MB_ICONEXCLAMATION);
        return 0;
    }
    console->ShowCallParty("", link.number, link.extension);
    console->OnDial();
    return 1;
}
