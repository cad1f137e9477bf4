// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dialer_app.h"

#include <strings.h>

#include <cctype>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "app/about_dlg.h"
#include "console/oper_doc.h"
#include "console/oper_view.h"
#include "frame/main_frame.h"
#include "platform/sqlclient/admin.h"
#include "platform/win/win_memory.h"
#include "resources/resources.h"

CDialerApp theApp;

// Constructed with no application name: the name is string 57344.
CDialerApp::CDialerApp() {
    SetStartSwitches(this);
    SetSettingsSession(this);
}

// Clears both pointers, last installed first, so that neither is left on a destroyed object.
CDialerApp::~CDialerApp() {
    SetSettingsSession(nullptr);
    SetStartSwitches(nullptr);
}

bool CDialerApp::InitApplication() {
    LoadDialerResources();
    win::WindowClass cls;
    cls.name = kDialerClassName;
    cls.style = ui::CS_VREDRAW | ui::CS_HREDRAW | ui::CS_DBLCLKS;
    cls.icon = ui::LoadIcon(IDI_PROGRAM);
    // The Win32 convention for a system colour as class background: index plus one, which keeps 0
    // free for no brush.
    cls.background = ui::COLOR_WINDOW + 1;
    // Registering a class the process already has counts as done.
    return ui::RegisterWindowClass(cls);
}

bool CDialerApp::InitInstance() {
    ui::InitCommonControls();
    // Another local user must not reach the databases, the call logs or the
    // rows waiting to be logged: a data folder that cannot be made private
    // is not used, and the dialer does not start.
    if (std::string why; !sqlclient::MakeDataDirectoryPrivate(&why)) {
        win::MessageBox({}, why, "", win::MB_OK | win::MB_ICONHAND);
        return false;
    }
    ParseCommandLine(CommandLine());
    auto tmpl = std::make_unique<ui::SingleDocTemplate>(
        IDR_MAINFRAME, [] { return std::make_unique<COperDoc>(); }, [] { return std::make_unique<CMainFrame>(); },
        [] { return std::make_unique<COperView>(); });
    docTemplate = tmpl.get();
    AddDocTemplate(std::move(tmpl));
    if (!CommandLine().empty() && startHidden == 1) cmdShow = win::SW_HIDE;
    OnCmdMsg(ID_FILE_NEW);
    consoleUp_ = true;
    std::vector<std::string> links;
    links.swap(pendingLinks_);
    for (const std::string& link : links) DeliverLink(link);
    return true;
}

void CDialerApp::DeliverLink(const std::string& text) {
    auto* frame = dynamic_cast<CMainFrame*>(MainWnd());
    if (!consoleUp_ || frame == nullptr) {
        pendingLinks_.push_back(text);
        return;
    }
    frame->DialLink(text);
}

void CDialerApp::ShowFromDesktop() {
    if (auto* frame = dynamic_cast<CMainFrame*>(MainWnd()); consoleUp_ && frame != nullptr) frame->BringForward();
}

void TakeDesktopArguments(std::vector<std::string>* args, std::string* link, bool* desktopStart) {
    link->clear();
    std::vector<std::string> kept;
    bool others = false;
    for (std::size_t i = 0; i < args->size(); ++i) {
        const std::string& a = (*args)[i];
        if (i == 0) {
            kept.push_back(a);
        } else if (a == "--dial" && i + 1 < args->size()) {
            *link = (*args)[++i];
        } else if (a.size() > 4 &&
                   (strncasecmp(a.c_str(), "tel:", 4) == 0 || strncasecmp(a.c_str(), "callto:", 7) == 0)) {
            *link = a;
        } else {
            kept.push_back(a);
            others = true;
        }
    }
    *desktopStart = !others;
    args->swap(kept);
}

int CDialerApp::ExitInstance() { return ui::App::ExitInstance(); }

bool CDialerApp::OnCmdMsg(win::UINT id) {
    switch (id) {
    case ID_APP_ABOUT: OnAppAbout(); return true;
    default: return ui::App::OnCmdMsg(id);  // 57600 new, 57601 open
    }
}

void CDialerApp::OnAppAbout() {
    CAboutDlg about;
    about.DoModal();
}

namespace {

// A decimal integer as the C library reads one: blanks skipped, an optional
// sign, digits up to the first non-digit; no digits gives 0. A value that
// does not fit 32 bits names no window and also gives 0.
win::HWND ReadWindowHandle(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    bool any = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        any = true;
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(UINT32_MAX)) return {};
    }
    if (!any) return {};
    if (negative) {
        if (value > static_cast<long long>(INT_MAX) + 1) return {};
        return static_cast<win::HWND>(static_cast<std::int32_t>(-value));
    }
    return static_cast<win::HWND>(value);
}

}  // namespace

int CDialerApp::ParseCommandLine(const std::string& commandLine) {
    if (commandLine.empty()) {
        parentWindow = {};
        return 1;
    }
    std::string parentText;
    bool haveParent = false;
    std::vector<std::string> tokens = CommandLineTokens(commandLine);
    for (const std::string& token : tokens) {
        if (token.size() < 2) continue;
        switch (token[1]) {
        case 'H':
        case 'h': startHidden = 1; break;
        case 'P':
        case 'p':
            if (token.size() > 2) {
                parentText = token.substr(2);
                haveParent = true;
            }
            break;
        default: break;
        }
    }
    parentWindow = haveParent ? ReadWindowHandle(parentText) : win::HWND{};
    // A log-in piece among them holds a password.
    for (std::string& token : tokens) win::SecureZeroText(token);
    return 1;
}
