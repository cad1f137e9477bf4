// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/login_dlg.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "database/sql_cursor.h"
#include "database/sql_library.h"
#include "platform/win/win_memory.h"

namespace {

// The longest server name taken from the command line, and the longest
// database name taken from a server's list. The log-in piece is taken whole,
// as the frame takes it: a cut piece would log in with another password, and
// the cursor refuses a log-in too long for its connect text.
constexpr std::size_t kServerNameMax = 63;
constexpr std::size_t kDatabaseNameMax = 31;
// The database list: an area of 256 bytes of which the library may fill 255.
constexpr int kListAreaSize = 256;
constexpr int kListAreaUsed = 255;
// The Server field's hint while it is empty.
constexpr const char* kServerHint = "local or a server name";

// The text may hold a password: each part is copied once, into a list
// with room for all of them, so that no copy of it is left behind.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    parts.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), separator)) + 1);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t next = text.find(separator, at);
        const std::size_t end = next == std::string::npos ? text.size() : next;
        if (end > at) parts.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

std::string ApplicationCommandLine() {
    ui::App* app = ui::GetApp();
    return app ? app->CommandLine() : std::string();
}

}  // namespace

CLoginDlg::CLoginDlg(ui::Wnd* parent) : CLoginDlg(parent, ApplicationCommandLine()) {}

CLoginDlg::CLoginDlg(ui::Wnd* parent, const std::string& commandLine)
    : ui::Dialog(IDD_LOGIN, parent), commandLine_(commandLine) {}

void CLoginDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.Text(IDC_SERVER, server);
    dx.Text(IDC_USERNAME, userName);
    dx.Text(IDC_PASSWORD, password);
}

std::string CLoginDlg::DatabaseText() const {
    auto* combo = Item<ui::ComboBox>(IDC_DATABASE);
    return combo ? combo->GetText() : std::string();
}

bool CLoginDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    server.clear();
    userName.clear();
    password.clear();
    if (auto* combo = Item<ui::ComboBox>(IDC_DATABASE)) combo->SetText("");
    // An empty server means the local one; the hint says so without
    // becoming a value.
    if (auto* serverEdit = Item<ui::Edit>(IDC_SERVER)) serverEdit->SetCueBanner(kServerHint);
    UpdateData(false);

    ReadCommandLine();
    UpdateData(false);
    // The list offers the databases of the server shown (the local one
    // while it is empty) from the start, not only after the field is left.
    ListDatabases();

    if (autoLogin_) {
        autoLogin_ = false;
        if (autoLoginAllowed_) OnOK();
    }
    return true;
}

// /S<server>, /L<database>/<user>/<password> and /Login, in any order and
// any case; a later log-in piece replaces an earlier one.
void CLoginDlg::ReadCommandLine() {
    std::string loginPiece;
    bool haveLoginPiece = false;
    std::vector<std::string> pieces = Split(commandLine_, ' ');
    for (const std::string& piece : pieces) {
        if (piece.size() < 2) continue;
        char kind = piece[1];
        if (kind == 'L' || kind == 'l') {
            if (IsAutoLoginSwitch(piece)) {
                autoLogin_ = true;
            } else {
                loginPiece = piece;
                haveLoginPiece = true;
            }
        } else if (kind == 'S' || kind == 's') {
            if (piece.size() > 2) server = piece.substr(2);
        }
    }
    // The copies of the password go.
    for (std::string& piece : pieces) win::SecureZeroText(piece);
    if (!haveLoginPiece) return;

    std::string database;
    SplitLoginPiece(loginPiece, &database, &userName, &password);
    win::SecureZeroText(loginPiece);
    if (auto* combo = Item<ui::ComboBox>(IDC_DATABASE)) combo->SetText(database);
}

bool CLoginDlg::IsAutoLoginSwitch(const std::string& piece) {
    return piece.size() == 6 && ::strncasecmp(piece.c_str(), "/Login", 6) == 0;
}

void CLoginDlg::SplitLoginPiece(const std::string& piece, std::string* database, std::string* user,
                                std::string* password) {
    std::vector<std::string> parts = Split(piece, '/');
    *database = parts.size() > 0 ? parts[0].substr(1) : std::string();
    *user = parts.size() > 1 ? parts[1] : std::string();
    win::SecureZeroText(*password);
    *password = parts.size() > 2 ? parts[2] : std::string();
    for (std::string& part : parts) win::SecureZeroText(part);
}

bool CLoginDlg::OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) {
    if (win::LOWORD(wParam) == IDC_SERVER && win::HIWORD(wParam) == ui::EN_KILLFOCUS) {
        OnKillFocusServer();
        return true;
    }
    return ui::Dialog::OnCommand(wParam, lParam);
}

// Leaving the server field offers that server's databases in the drop-down
// list (an empty server is the local one, as its hint says).
void CLoginDlg::OnKillFocusServer() {
    // Focus also leaves the field while the dialog is being closed.
    if (Ended() || Handle() == 0) return;
    ListDatabases();
}

// The list holds the databases of the server named now, each once; a
// failing list leaves it empty. The typed database text stays.
void CLoginDlg::ListDatabases() {
    ui::WaitCursor wait;
    UpdateData(true);
    auto* combo = Item<ui::ComboBox>(IDC_DATABASE);
    if (!combo) return;
    const std::string typed = combo->GetText();
    combo->ResetContent();
    char area[kListAreaSize] = {};
    std::string name = server.substr(0, kServerNameMax);
    if (DbListDatabases(name.c_str(), area, kListAreaUsed) == kDbOk) {
        // Names one after another, each ended by a NUL, the list by an
        // empty name. A name too long for the field is left out: cut, it
        // would name another database or none.
        std::size_t at = 0;
        while (at < static_cast<std::size_t>(kListAreaUsed) && area[at] != '\0') {
            std::size_t length = strnlen(area + at, kListAreaUsed - at);
            const std::string entry(area + at, length);
            if (length <= kDatabaseNameMax && combo->FindStringExact(-1, entry) < 0) combo->AddString(entry);
            at += length + 1;
        }
    }
    combo->SetText(typed);
    UpdateData(true);
}

// Proves the typed log-in with a cursor of its own, which shows any
// database error itself; the dialog closes only when it connected.
void CLoginDlg::OnOK() {
    UpdateData(true);
    std::string database = DatabaseText();
    if (database.empty() || userName.empty() || password.empty()) {
        win::MessageBox(Handle(), "Please fill in the database name, username, and password.", "", win::MB_OK);
        return;
    }

    ui::EnableWindow(GetDlgItemHandle(win::IDOK), false);
    ui::EnableWindow(GetDlgItemHandle(win::IDCANCEL), false);
    bool connected = false;
    {
        ui::WaitCursor wait;
        CSqlCursor test(database.c_str(), userName.c_str(), password.c_str());
        connected = test.IsConnected();
    }
    if (connected) {
        EndDialog(win::IDOK);
        return;
    }
    ui::EnableWindow(GetDlgItemHandle(win::IDOK), true);
    ui::EnableWindow(GetDlgItemHandle(win::IDCANCEL), true);
    // Most often the password was wrong: it is the one to type again.
    win::SetFocus(GetDlgItemHandle(IDC_PASSWORD));
    SendDlgItemMessage(IDC_PASSWORD, ui::EM_SETSEL, 0, -1);
}
