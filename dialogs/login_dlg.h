// SPDX-License-Identifier: GPL-3.0-or-later
// The "Log In" dialog: server, database, user name and password. It keeps
// no connection: OK proves the typed log-in with a short-lived CSqlCursor,
// which also makes it the remembered log-in; the caller then makes its own
// cursor without arguments. It can fill itself from the program's command
// line (/S server, /L database/user/password) and log in at once ("/Login").
#pragma once

#include <string>

#include "platform/ui/ui.h"
#include "resources/control_ids.h"
#include "resources/resource_ids.h"

class CLoginDlg : public ui::Dialog {
public:
    // Control ids of template 106 (resources/control_ids.h).
    static constexpr int IDC_SERVER = ::IDC_SERVER;
    static constexpr int IDC_DATABASE = ::IDC_DATABASE;
    static constexpr int IDC_USERNAME = ::IDC_USERNAME;
    static constexpr int IDC_PASSWORD = ::IDC_PASSWORD;

    // The command line is the running application's (the text after the
    // program name).
    explicit CLoginDlg(ui::Wnd* parent = nullptr);
    // The same with the command line given (tests, callers with their own).
    CLoginDlg(ui::Wnd* parent, const std::string& commandLine);

    std::string server;
    std::string userName;
    std::string password;

    // The database is not a field: it is the combo box's text.
    std::string DatabaseText() const;

    // Fill the fields from the command line but do not log in at once with
    // "/Login": the caller already tried that log-in itself, and its
    // error was shown then.
    void FillWithoutAutoLogin() { autoLoginAllowed_ = false; }

    // Command-line pieces shared with the frame, which reads the same
    // switches: "/Login" in any case, and a /L<database>/<user>/<password>
    // piece (runs of "/" are one separator; missing parts are empty).
    static bool IsAutoLoginSwitch(const std::string& piece);
    static void SplitLoginPiece(const std::string& piece, std::string* database, std::string* user,
                                std::string* password);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) override;
    void DoDataExchange(ui::DataExchange& dx) override;

private:
    void OnKillFocusServer();
    void ListDatabases();
    void ReadCommandLine();

    std::string commandLine_;
    bool autoLogin_ = false;
    bool autoLoginAllowed_ = true;
};
