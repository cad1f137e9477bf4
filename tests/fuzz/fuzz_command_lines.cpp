// SPDX-License-Identifier: GPL-3.0-or-later
// The command lines: the application's /H and /P, the frame's "/Login" and
// /L database/user/password, and the Log In dialog's reading of a log-in
// piece.
#include <string>

#include "app/dialer_app.h"
#include "dialogs/login_dlg.h"
#include "frame/main_frame.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(qdfuzz::Text(data, size));
    theApp.startHidden = 0;
    theApp.parentWindow = {};
    QD_FUZZ_CHECK(theApp.ParseCommandLine(line) == 1);
    QD_FUZZ_CHECK(theApp.startHidden == 0 || theApp.startHidden == 1);

    bool requested = false;
    std::string database, user, password;
    const bool credentials = CMainFrame::ReadLoginSwitches(line, &requested, &database, &user, &password);
    // The database and the user are single pieces of one token.
    for (const std::string* piece : {&database, &user}) {
        QD_FUZZ_CHECK(piece->find('/') == std::string::npos && piece->find(' ') == std::string::npos);
        QD_FUZZ_CHECK(line.find(*piece) != std::string::npos);
    }
    QD_FUZZ_CHECK(password.find(' ') == std::string::npos);
    if (!credentials) QD_FUZZ_CHECK(database.empty() && user.empty() && password.empty());

    // The dialog reads a piece as the frame does.
    std::string dlgDatabase, dlgUser, dlgPassword;
    CLoginDlg::SplitLoginPiece(line, &dlgDatabase, &dlgUser, &dlgPassword);
    CLoginDlg::IsAutoLoginSwitch(line);
    return 0;
}
